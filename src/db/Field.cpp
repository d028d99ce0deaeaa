// TField: the value of one column of the current record.
#include "zephrin/db/Field.h"

#include <cstring>

#include "zephrin/db/DataSet.h"
#include "zephrin/db/DbMessages.h"
#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/Published.h"

namespace zephrin {

using namespace DbMessages;

namespace {

// States in which a field may be written.
bool IsWriteState(TDataSetState State) {
  // SetData relies on this list: a state missing from it, such as dsBrowse, makes the write raise.
  switch (State) {
    case dsEdit:
    case dsInsert:
    case dsSetKey:
    case dsCalcFields:
    case dsFilter:
    case dsNewValue: return true;
    default: return false;
  }
}

// Restores the validation flags of a field, also when the handler raises.
class TValidatingScope {
 public:
  // Keeps references to the field's own members, so the scope must end before the field does. From
  // here on GetData answers from Value.
  TValidatingScope(bool& Flag, const void*& Slot, const void* Value) : FFlag(Flag), FSlot(Slot) {
    FFlag = true;
    FSlot = Value;
  }
  ~TValidatingScope() {
    FFlag = false;
    FSlot = nullptr;
  }
  // A copy would clear the flag when destroyed, while the first scope was still in use.
  TValidatingScope(const TValidatingScope&) = delete;
  TValidatingScope& operator=(const TValidatingScope&) = delete;

 private:
  bool& FFlag;
  const void*& FSlot;
};

}  // namespace

TField::TField(TComponent* AOwner) : TComponent(AOwner) {}

TField::~TField() {
  // Leaves the dataset's list, which would otherwise keep a pointer to a destroyed field.
  if (FDataSet != nullptr) FDataSet->FFields.Remove(this);
  FDataSet = nullptr;
}

// Both the old and the new dataset must be inactive. If either check or the Add raises, the field
// still belongs to the old dataset; null only detaches it.
void TField::SetDataSet(TDataSet* Value) {
  if (Value == FDataSet) return;
  if (FDataSet != nullptr) FDataSet->CheckInactive();
  if (Value != nullptr) {
    Value->CheckInactive();
    Value->FFields.Add(this);  // refuses a duplicate name before anything changes
  }
  if (FDataSet != nullptr) FDataSet->FFields.Remove(this);
  FDataSet = Value;
}

void TField::SetFieldName(const std::string& Value) {
  CheckInactive();
  if (FDataSet != nullptr) {
    TField* Other = FDataSet->FindField(Value);
    // Finding this same field is no clash, so setting its present name again passes.
    if (Other != nullptr && Other != this) DatabaseErrorFmt(SDuplicateFieldName, {Value}, FDataSet);
  }
  FFieldName = Value;
}

void TField::SetDisplayLabel(const std::string& Value) {
  FDisplayLabel = Value;
  // An inactive dataset gets no layout event; the new label is simply stored.
  if (FDataSet != nullptr && FDataSet->GetActive()) FDataSet->DataEvent(deLayoutChange, 0);
}

// Error messages use this too, so they show the label where there is one and the field name
// otherwise.
const std::string& TField::DisplayName() const { return FDisplayLabel.empty() ? FFieldName : FDisplayLabel; }

void TField::SetFieldKind(TFieldKind Value) {
  CheckInactive();
  FFieldKind = Value;
}

void TField::SetSize(int Value) {
  CheckInactive();
  if (Value < 0) DatabaseError(SInvalidFieldSize, FDataSet);
  FSize = Value;
}

void TField::SetReadOnly(bool Value) { FReadOnly = Value; }

void TField::SetVisible(bool Value) {
  FVisible = Value;
  if (FDataSet != nullptr && FDataSet->GetActive()) FDataSet->DataEvent(deLayoutChange, 0);
}

// Data and internally calculated fields follow the dataset's own answer. The other kinds,
// calculated and lookup, can be written only while the dataset is computing them, in dsCalcFields.
bool TField::CanModify() const {
  if (FReadOnly || FDataSet == nullptr) return false;
  if (FFieldKind == fkData || FFieldKind == fkInternalCalc) return FDataSet->CanModify();
  return FDataSet->State() == dsCalcFields;
}

// Returns false for null. A null Buffer asks just that question and copies nothing; any other must
// have room for DataSize() bytes in the field's native form.
bool TField::GetData(void* Buffer) const {
  if (FValidating) {
    // OnValidate reads the value that is about to be written.
    if (FValueBuffer == nullptr) return false;
    if (Buffer != nullptr) std::memcpy(Buffer, FValueBuffer, static_cast<std::size_t>(DataSize()));
    return true;
  }
  if (FDataSet == nullptr) CheckDataSet();  // raises
  return FDataSet->GetFieldData(const_cast<TField*>(this), Buffer);
}

// A null Buffer stores null, which is how Clear works. The typed setters of the derived classes
// end here, so this state check covers them as well.
void TField::SetData(const void* Buffer) {
  CheckDataSet();
  if (!IsWriteState(FDataSet->State())) DatabaseError(SNotEditing, FDataSet);
  FDataSet->SetFieldData(this, Buffer);
}

// While the handler runs, the field's ordinary accessors return the value in Buffer, because
// GetData is diverted to it; a null Buffer reads as null. If the handler raises, the scope still
// ends the diversion and the exception goes on to the caller.
void TField::Validate(const void* Buffer) {
  if (!FOnValidate) return;
  TValidatingScope Scope(FValidating, FValueBuffer, Buffer);
  FOnValidate(this);
}

void TField::Change() {
  if (FOnChange) FOnChange(this);
}

// Raises without a dataset, whereas FocusControl quietly does nothing in that case.
void TField::DataChanged() {
  CheckDataSet();
  FDataSet->DataEvent(deFieldChange, FieldInfo(this));
}

void TField::FocusControl() {
  if (FDataSet != nullptr && FDataSet->GetActive()) FDataSet->DataEvent(deFocusControl, FieldInfo(this));
}

// Goes through GetData, so inside OnValidate it tells whether the proposed value is null, not the
// stored one.
bool TField::GetIsNull() const { return !GetData(nullptr); }

void TField::Clear() { SetData(nullptr); }

void TField::Bind(bool /*Binding*/) {}

// The base class has no native type, so this accessor and those below raise until a derived class
// overrides them. AccessError does not return, which is why no value follows it.
std::string TField::GetAsString() const { AccessError("String"); }
void TField::SetAsStringValue(const std::string&) { AccessError("String"); }
int TField::GetAsInteger() const { AccessError("Integer"); }
void TField::SetAsIntegerValue(int) { AccessError("Integer"); }
double TField::GetAsFloat() const { AccessError("Float"); }
void TField::SetAsFloatValue(double) { AccessError("Float"); }
Currency TField::GetAsCurrency() const { AccessError("Currency"); }
void TField::SetAsCurrencyValue(Currency) { AccessError("Currency"); }
bool TField::GetAsBoolean() const { AccessError("Boolean"); }
void TField::SetAsBooleanValue(bool) { AccessError("Boolean"); }
TDateTime TField::GetAsDateTime() const { AccessError("DateTime"); }
void TField::SetAsDateTimeValue(TDateTime) { AccessError("DateTime"); }
Variant TField::GetAsVariant() const { AccessError("Variant"); }

void TField::SetAsVariantValue(const Variant& Value) {
  // Dispatch by the variant's kind to the typed setters of the class.
  switch (Value.VType()) {
    case varEmpty:
    case varNull: Clear(); break;
    case varSmallint:
    case varInteger:
    case varByte: SetAsInteger(Value.AsInteger()); break;
    case varSingle:
    case varDouble: SetAsFloat(Value.AsDouble()); break;
    case varCurrency: SetAsCurrency(Value.AsCurrency()); break;
    case varBoolean: SetAsBoolean(Value.AsBoolean()); break;
    case varDate: SetAsDateTime(Value.AsDateTime()); break;
    // Strings arrive here, along with kinds not listed above, which are stored through their text
    // form. The variant of a TFMTBCDField is text as well, so it avoids a detour through double.
    default: SetAsString(Value.AsString()); break;
  }
}

// Makes no difference between display and edit text; a class with a display format overrides this.
void TField::GetText(std::string& Text, bool /*DisplayText*/) const { Text = GetAsString(); }

// OldValue, NewValue and CurValue differ only in the state they name to the dataset. The cast is
// needed because the dataset takes a non-const field.
Variant TField::OldValue() const {
  CheckDataSet();
  return FDataSet->GetStateFieldValue(dsOldValue, const_cast<TField*>(this));
}

Variant TField::NewValue() const {
  CheckDataSet();
  return FDataSet->GetStateFieldValue(dsNewValue, const_cast<TField*>(this));
}

void TField::SetNewValue(const Variant& Value) {
  CheckDataSet();
  FDataSet->SetStateFieldValue(dsNewValue, this, Value);
}

Variant TField::CurValue() const {
  CheckDataSet();
  return FDataSet->GetStateFieldValue(dsCurValue, const_cast<TField*>(this));
}

// Gives the text for editing, by passing false for DisplayText. A handler replaces GetText
// altogether, and if it leaves Result alone the text is empty.
std::string TField::Text() const {
  std::string Result;
  if (FOnGetText)
    FOnGetText(const_cast<TField*>(this), Result, false);
  else
    GetText(Result, false);
  return Result;
}

// With a handler set, nothing is stored here; the handler must write the value itself.
void TField::SetText(const std::string& Value) {
  if (FOnSetText)
    FOnSetText(this, Value);
  else
    SetAsString(Value);
}

// Differs from Text only in passing true, which lets GetText apply a display format.
std::string TField::DisplayText() const {
  std::string Result;
  if (FOnGetText)
    FOnGetText(const_cast<TField*>(this), Result, true);
  else
    GetText(Result, true);
  return Result;
}

void TField::Assign(TPersistent* Source) {
  if (Source == nullptr) {
    Clear();
    return;
  }
  if (auto* Field = dynamic_cast<TField*>(Source)) {
    // Null is tested first because typed reads can turn it into an ordinary value, as
    // TDateTimeField gives 0, and the copy would no longer be null.
    if (Field->IsNull())
      Clear();
    else
      SetValue(Field->Value());
    return;
  }
  TComponent::Assign(Source);
}

void TField::AccessError(const char* TypeName) const { DatabaseErrorFmt(SFieldAccessError, {DisplayName(), TypeName}); }

void TField::RangeError(const std::string& Value, const std::string& Min, const std::string& Max) const {
  DatabaseErrorFmt(SFieldRangeError, {Value, DisplayName(), Min, Max});
}

void TField::CheckDataSet() const {
  if (FDataSet == nullptr) DatabaseErrorFmt(SDataSetMissing, {DisplayName()});
}

void TField::CheckInactive() const {
  // A field without a dataset has nothing to disturb, so its name, kind and size can be changed
  // freely.
  if (FDataSet != nullptr) FDataSet->CheckInactive();
}

namespace {

// Published properties, for form files. A persistent field is written under
// its dataset and linked to it again when read.
[[maybe_unused]] const bool FieldPublished =
    TPublished<TField>("TField")
        .Prop("FieldName", &TField::FieldName, &TField::SetFieldName)
        .Prop("DisplayLabel", &TField::DisplayLabel, &TField::SetDisplayLabel)
        .Enum("FieldKind", &TField::FieldKind, &TField::SetFieldKind,
              {"fkData", "fkCalculated", "fkLookup", "fkInternalCalc"}, fkData)
        .Prop("Size", &TField::Size, &TField::SetSize, 0)
        .Prop("ReadOnly", &TField::ReadOnly, &TField::SetReadOnly, false)
        .Prop("Required", &TField::Required, &TField::SetRequired, false)
        .Prop("Visible", &TField::Visible, &TField::SetVisible, true)
        .Prop("Transliterate", &TField::Transliterate, &TField::SetTransliterate, false)
        .Parent([](TField& F) -> TComponent* { return F.DataSet(); },
                [](TField& F, TComponent& Parent) { F.SetDataSet(ObjectAs<TDataSet>(&Parent)); })
        .Done();

}  // namespace

}  // namespace zephrin
