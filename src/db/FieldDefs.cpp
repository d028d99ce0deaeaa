// Field definitions of a dataset.
#include "zephrin/db/FieldDefs.h"

#include "zephrin/db/BlobField.h"
#include "zephrin/db/DataSet.h"
#include "zephrin/db/DbMessages.h"
#include "zephrin/db/FMTBcdField.h"
#include "zephrin/db/Field.h"
#include "zephrin/db/FieldClasses.h"
#include "zephrin/db/NumericFields.h"
#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/StrUtils.h"

namespace zephrin {

using namespace DbMessages;

// Keeps the ordered column definitions of a dataset and turns each definition into a field object.
// The list owns its definitions, and each points back to the list, which is how it finds its own
// index. `Update` has the dataset refill the list through `InitFieldDefs`; `CreateField` then
// builds a field from what a definition holds. Adding, clearing and assigning all reset
// `FUpdated`, and only an `Update` that succeeds sets it.
const char* FieldTypeName(TFieldType Type) {
  static const char* const Names[FieldTypeCount] = {
      "Unknown", "String",  "SmallInt", "Integer",    "Word",     "Boolean",     "Float",   "Currency",
      "BCD",     "Date",    "Time",     "DateTime",   "Bytes",    "VarBytes",    "AutoInc", "Blob",
      "Memo",    "Graphic", "FmtMemo",  "ParadoxOle", "DBaseOle", "TypedBinary", "Cursor",  "FMTBcd"};
  auto Index = static_cast<int>(Type);
  // The names are looked up by enum value, so their order must follow `TFieldType`. A value past
  // the table reads "Unknown".
  return Index < FieldTypeCount ? Names[Index] : "Unknown";
}

TFieldDef::TFieldDef(TFieldDefs* AOwner, std::string AName, TFieldType ADataType, int ASize, bool ARequired,
                     int AFieldNo)
    : FOwner(AOwner),
      FName(std::move(AName)),
      FDataType(ADataType),
      FSize(ASize),
      FRequired(ARequired),
      FFieldNo(AFieldNo) {}

// Gives −1 both for a definition without a list and for one its list does not hold.
int TFieldDef::Index() const {
  if (FOwner == nullptr) return -1;
  for (int I = 0; I < FOwner->Count(); ++I)
    if (FOwner->Items(I) == this) return I;
  return -1;
}

TField* TFieldDef::CreateField(TComponent* Owner, TDataSet* DataSet) const {
  TField* Field = CreateFieldOfType(FDataType, Owner);
  if (Field == nullptr) DatabaseErrorFmt(SUnknownFieldType, {FName}, DataSet);
  try {
    // Only these types take the size of the definition. For the others, such as an integer,
    // `FSize` is ignored.
    switch (FDataType) {
      case ftString:
      case ftBytes:
      case ftVarBytes:
      case ftBCD:
      case ftFMTBcd:
      case ftBlob:
      case ftMemo:
      case ftGraphic:
      case ftFmtMemo:
      case ftParadoxOle:
      case ftDBaseOle:
      case ftTypedBinary: Field->SetSize(FSize); break;
      default: break;
    }
    // The unchecked casts rely on `CreateFieldOfType` returning exactly these classes for the two
    // BCD types. A precision of 0 leaves the field's own default.
    if (FDataType == ftBCD && FPrecision > 0) static_cast<TBCDField*>(Field)->SetPrecision(FPrecision);
    if (FDataType == ftFMTBcd && FPrecision > 0) static_cast<TFMTBCDField*>(Field)->SetPrecision(FPrecision);
    if (FDataType == ftFloat && FPrecision > 0)
      if (auto* Float = dynamic_cast<TFloatField*>(Field)) Float->SetPrecision(FPrecision);
    Field->SetFieldName(FName);
    Field->SetRequired(FRequired);
    if (FInternalCalcField) Field->SetFieldKind(fkInternalCalc);
    // The dataset is attached last, so that it receives a field whose name, size and kind are
    // already set.
    Field->SetDataSet(DataSet);
  } catch (...) {
    // A field that fails halfway, for instance on a rejected size or name, is freed here, since
    // the caller never gets its pointer.
    delete Field;
    throw;
  }
  return Field;
}

void TFieldDef::Assign(TPersistent* Source) {
  auto* Def = dynamic_cast<TFieldDef*>(Source);
  if (Def == nullptr) {
    TPersistent::Assign(Source);
    return;
  }
  // Everything but `FOwner` is copied: the definition stays in its own list.
  FName = Def->FName;
  FDataType = Def->FDataType;
  FSize = Def->FSize;
  FPrecision = Def->FPrecision;
  FRequired = Def->FRequired;
  FInternalCalcField = Def->FInternalCalcField;
  FFieldNo = Def->FFieldNo;
}

TFieldDefs::TFieldDefs(TDataSet* ADataSet) : FDataSet(ADataSet) {}

TFieldDefs::~TFieldDefs() = default;

TFieldDef* TFieldDefs::Items(int Index) const {
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  return FItems[static_cast<std::size_t>(Index)].get();
}

TFieldDef* TFieldDefs::Add(const std::string& Name, TFieldType DataType, int Size, bool Required) {
  // Field numbers count from 1, so the definition added to a list of three gets number 4.
  return AddFieldDef(Name, DataType, Size, Required, Count() + 1);
}

TFieldDef* TFieldDefs::AddFieldDef(const std::string& Name, TFieldType DataType, int Size, bool Required, int FieldNo) {
  FItems.push_back(std::make_unique<TFieldDef>(this, Name, DataType, Size, Required, FieldNo));
  FUpdated = false;
  // The pointer survives later additions, because the vector moves only the owning pointers.
  // `Clear` and `Assign` end its life.
  return FItems.back().get();
}

void TFieldDefs::Clear() {
  FItems.clear();
  FUpdated = false;
}

// Ignores case and returns the first match, so a later definition with the same name is reached
// only by index.
int TFieldDefs::IndexOf(const std::string& Name) const {
  for (int I = 0; I < Count(); ++I)
    if (SameText(FItems[static_cast<std::size_t>(I)]->Name(), Name)) return I;
  return -1;
}

TFieldDef* TFieldDefs::FindDef(const std::string& Name) const {
  int I = IndexOf(Name);
  return I < 0 ? nullptr : FItems[static_cast<std::size_t>(I)].get();
}

TFieldDef* TFieldDefs::Find(const std::string& Name) const {
  TFieldDef* Def = FindDef(Name);
  // Differs from `FindDef` in raising an error for an unknown name instead of returning null.
  if (Def == nullptr) DatabaseErrorFmt(SFieldNotFound, {Name}, FDataSet);
  return Def;
}

void TFieldDefs::Update() {
  if (FDataSet == nullptr) return;
  FDataSet->DisableControls();
  try {
    FDataSet->InitFieldDefs();
  } catch (...) {
    FDataSet->EnableControls();
    throw;
  }
  FDataSet->EnableControls();
  // Set after `InitFieldDefs`, because the clearing and adding done there reset the mark.
  FUpdated = true;
}

void TFieldDefs::Assign(TPersistent* Source) {
  auto* Defs = dynamic_cast<TFieldDefs*>(Source);
  if (Defs == nullptr) {
    TPersistent::Assign(Source);
    return;
  }
  // Assigning a list to itself would otherwise empty the source before it is copied.
  if (Defs == this) return;
  FItems.clear();
  for (const auto& Def : Defs->FItems) {
    // The arguments are placeholders that `Assign` overwrites, field number included; only the
    // owner, this list, remains.
    auto Copy = std::make_unique<TFieldDef>(this, "", ftUnknown, 0, false, 0);
    Copy->Assign(Def.get());
    FItems.push_back(std::move(Copy));
  }
  FUpdated = false;
}

}  // namespace zephrin
