// Which field class serves which field type.
#pragma once

#include "zephrin/db/FieldType.h"

namespace zephrin {

class TComponent;
class TField;

/// Whether `Type` has a field class (every type but `ftUnknown` and `ftCursor`).
bool HasFieldClass(TFieldType Type);

/// Creates a field of the class for `Type`, owned by `Owner`: `ftString`
/// `TStringField`, `ftSmallint` `TSmallintField`, `ftInteger`
/// `TIntegerField`, `ftWord` `TWordField`, `ftAutoInc` `TAutoIncField`,
/// `ftBoolean` `TBooleanField`, `ftFloat` `TFloatField`, `ftCurrency`
/// `TCurrencyField`, `ftBCD` `TBCDField`, `ftFMTBcd` `TFMTBCDField`,
/// `ftDate` `TDateField`, `ftTime` `TTimeField`, `ftDateTime`
/// `TDateTimeField`, `ftBytes` `TBytesField`, `ftVarBytes` `TVarBytesField`,
/// `ftBlob` `TBlobField`, `ftMemo` and `ftFmtMemo` `TMemoField`, `ftGraphic`
/// `TGraphicField`, `ftParadoxOle`, `ftDBaseOle` and `ftTypedBinary`
/// `TBlobField` of that type. Null for a type without a class.
TField* CreateFieldOfType(TFieldType Type, TComponent* Owner);

}  // namespace zephrin
