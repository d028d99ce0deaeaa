// The field class of each field type.
#include "zephrin/db/FieldClasses.h"

#include "zephrin/db/BinaryFields.h"
#include "zephrin/db/BlobField.h"
#include "zephrin/db/BooleanField.h"
#include "zephrin/db/DateTimeFields.h"
#include "zephrin/db/FMTBcdField.h"
#include "zephrin/db/NumericFields.h"
#include "zephrin/db/StringField.h"

namespace zephrin {

// Ties each field type to the class that represents it. HasFieldClass answers from the value
// alone, while CreateFieldOfType builds the object and answers null for a type it has no case for.
// The two have to agree: a new type below FieldTypeCount passes the first test at once and so
// needs its own case in the switch.
bool HasFieldClass(TFieldType Type) {
  return Type != ftUnknown && Type != ftCursor && static_cast<int>(Type) < FieldTypeCount;
}

TField* CreateFieldOfType(TFieldType Type, TComponent* Owner) {
  switch (Type) {
    case ftString: return new TStringField(Owner);
    case ftSmallint: return new TSmallintField(Owner);
    case ftInteger: return new TIntegerField(Owner);
    case ftWord: return new TWordField(Owner);
    case ftAutoInc: return new TAutoIncField(Owner);
    case ftBoolean: return new TBooleanField(Owner);
    case ftFloat: return new TFloatField(Owner);
    case ftCurrency: return new TCurrencyField(Owner);
    case ftBCD: return new TBCDField(Owner);
    case ftFMTBcd: return new TFMTBCDField(Owner);
    case ftDate: return new TDateField(Owner);
    case ftTime: return new TTimeField(Owner);
    case ftDateTime: return new TDateTimeField(Owner);
    case ftBytes: return new TBytesField(Owner);
    case ftVarBytes: return new TVarBytesField(Owner);
    case ftBlob: return new TBlobField(Owner);
    case ftMemo: return new TMemoField(Owner);
    case ftGraphic: return new TGraphicField(Owner);
    // TMemoField serves ftMemo as well and its constructor takes only the owner, so the formatted
    // type has to be set afterwards.
    case ftFmtMemo: {
      auto* Field = new TMemoField(Owner);
      Field->SetBlobType(ftFmtMemo);
      return Field;
    }
    // These three types share TBlobField; passing Type on is what keeps them apart once the field
    // exists.
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary: {
      auto* Field = new TBlobField(Owner);
      Field->SetBlobType(Type);
      return Field;
    }
    // ftUnknown and ftCursor end here. TFieldDef::CreateField turns the null into a database
    // error.
    default: return nullptr;
  }
}

}  // namespace zephrin
