// Property editors: the base and the editors for each kind of property.
#include "zephrin/design/PropertyEditor.h"

#include <charconv>
#include <cstdio>
#include <memory>

#include "zephrin/rtl/StdControls.h"
#include "zephrin/rtl/StrUtils.h"

namespace zephrin {

namespace {

// Turns property values into text for display and parses edited text back into the selected
// components. The base editor reads from the first component and writes to every one, going
// through the accessors of the property description; derived editors replace the parts that differ
// for names, references, string lists and objects. Setters check the text first, then write, then
// call Modified() to tell the designer, so refused text throws EPropertyError from here and
// changes nothing.
[[noreturn]] void InvalidValue() { throw EPropertyError("Invalid property value"); }

// The whole trimmed text must be one decimal number within Min and Max, both included. " 42 "
// gives 42; "12a" stops before the end, "" has no digits, and "+5" fails because from_chars takes
// no plus sign. A number too large for 64 bits sets Err and is refused as well.
std::int64_t ParseInteger(const std::string& Text, const TPropInfo& Prop) {
  std::string T = Trim(Text);
  std::int64_t V = 0;
  auto [End, Err] = std::from_chars(T.data(), T.data() + T.size(), V);
  if (T.empty() || Err != std::errc() || End != T.data() + T.size() || V < Prop.Min || V > Prop.Max) InvalidValue();
  return V;
}

// Floats are shown and read with a point whatever the locale.
double ParseFloat(const std::string& Text) {
  std::string T = Trim(Text);
  double V = 0;
  auto [End, Err] = std::from_chars(T.data(), T.data() + T.size(), V);
  // The end check refuses a decimal comma: "1,5" stops after the 1, while "1.5" is read whole.
  if (T.empty() || Err != std::errc() || End != T.data() + T.size()) InvalidValue();
  return V;
}

std::string FloatText(double V) {
  char Buf[32];
  // Without a precision, to_chars writes the shortest text that reads back as the same double, so
  // 0.1 shows as "0.1". That never needs more than 24 characters, so 32 are enough.
  auto [End, Err] = std::to_chars(Buf, Buf + sizeof Buf, V);
  return Err == std::errc() ? std::string(Buf, End) : std::string();
}

std::string SetText(const TPropInfo& Prop, std::uint64_t Bits) {
  std::string S = "[";
  // The limit of 64 keeps the shift below the width of Bits; shifting by 64 would be undefined.
  for (std::size_t I = 0; I < Prop.Names.size() && I < 64; ++I)
    if ((Bits >> I) & 1U) S += (S.size() > 1 ? "," : "") + Prop.Names[I];
  return S + "]";
}

}  // namespace

TPropertyEditor::TPropertyEditor(IFormDesigner* Designer, std::vector<TPersistent*> Components, const TPropInfo& Prop)
    : FDesigner(Designer), FComponents(std::move(Components)), FProp(Prop) {
  // Readers use FComponents.front() without testing it again, so they depend on this check.
  if (FComponents.empty() || FComponents.front() == nullptr)
    throw EPropertyError("A property editor needs a component");
}

TPropertyAttributes TPropertyEditor::GetAttributes() { return {paRevertable}; }

std::string TPropertyEditor::GetValue() {
  TPersistent& Obj = *FComponents.front();
  switch (FProp.Kind) {
    case TPropKind::Integer:
      return std::to_string(FProp.GetOrd(Obj));
    case TPropKind::Boolean:
      return FProp.GetOrd(Obj) != 0 ? "True" : "False";
    case TPropKind::Enum: {
      std::int64_t V = FProp.GetOrd(Obj);
      // An ordinal without a name is shown as a number: with three names, 5 gives "5" and -1 gives
      // "-1".
      return V >= 0 && static_cast<std::size_t>(V) < FProp.Names.size() ? FProp.Names[static_cast<std::size_t>(V)]
                                                                       : std::to_string(V);
    }
    case TPropKind::Set:
      return SetText(FProp, static_cast<std::uint64_t>(FProp.GetOrd(Obj)));
    case TPropKind::Float:
      return FloatText(FProp.GetFloat(Obj));
    case TPropKind::String:
      return FProp.GetString(Obj);
    case TPropKind::Strings:
      return "(TStrings)";
    case TPropKind::Component: {
      TComponent* C = FProp.GetComponent(Obj);
      // An unset reference shows as empty text, which TComponentProperty::SetValue turns back into
      // null.
      return C != nullptr ? C->Name() : std::string();
    }
    case TPropKind::Object:
    case TPropKind::Collection:
      return "(" + FProp.Name + ")";
  }
  return {};
}

// Takes text for integers, floats and strings only; the other kinds throw unless a derived editor
// overrides this. Parsing comes before the first write, so bad text leaves all selected components
// as they were.
void TPropertyEditor::SetValue(const std::string& Value) {
  switch (FProp.Kind) {
    case TPropKind::Integer:
      SetOrdValue(ParseInteger(Value, FProp));
      break;
    case TPropKind::Float: {
      double V = ParseFloat(Value);
      for (TPersistent* Obj : FComponents) FProp.SetFloat(*Obj, V);
      break;
    }
    case TPropKind::String:
      SetStrValue(Value);
      break;
    default:
      InvalidValue();
  }
  Modified();
}

void TPropertyEditor::GetValues(const TGetStrProc&) {}

void TPropertyEditor::Edit() {}

TPersistent* TPropertyEditor::GetComponent(int Index) const {
  // The negative test must come before the cast below, which would turn -1 into a huge index.
  if (Index < 0 || Index >= PropCount()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return FComponents[static_cast<std::size_t>(Index)];
}

void TPropertyEditor::Modified() {
  // An editor may work without a designer; the change is then stored but not reported.
  if (FDesigner != nullptr) FDesigner->Modified();
}

std::string TPropertyEditor::GetStrValue() const { return FProp.GetString(*FComponents.front()); }

void TPropertyEditor::SetStrValue(const std::string& Value) {
  for (TPersistent* Obj : FComponents) FProp.SetString(*Obj, Value);
}

std::int64_t TPropertyEditor::GetOrdValue() const { return FProp.GetOrd(*FComponents.front()); }

// Writes to every selected component but does not report it. Callers call Modified() once
// afterwards, which gives one notice however many components are selected.
void TPropertyEditor::SetOrdValue(std::int64_t Value) {
  for (TPersistent* Obj : FComponents) FProp.SetOrd(*Obj, Value);
}

// --- Enumerations and Booleans --------------------------------------------------------

TPropertyAttributes TEnumProperty::GetAttributes() { return {paMultiSelect, paValueList, paSortList, paRevertable}; }

std::string TEnumProperty::GetValue() { return TPropertyEditor::GetValue(); }

void TEnumProperty::GetValues(const TGetStrProc& Proc) {
  for (const std::string& N : Prop().Names) Proc(N);
}

// The position of the matching name is the stored ordinal: with names A, B, C the text "B" stores
// 1. The first match wins.
void TEnumProperty::SetValue(const std::string& Value) {
  const auto& Names = Prop().Names;
  for (std::size_t I = 0; I < Names.size(); ++I)
    if (SameText(Names[I], Trim(Value))) {
      SetOrdValue(static_cast<std::int64_t>(I));
      Modified();
      return;
    }
  InvalidValue();
}

std::string TBoolProperty::GetValue() { return GetOrdValue() != 0 ? "True" : "False"; }

void TBoolProperty::GetValues(const TGetStrProc& Proc) {
  Proc("False");
  Proc("True");
}

void TBoolProperty::SetValue(const std::string& Value) {
  if (SameText(Trim(Value), "True"))
    SetOrdValue(1);
  else if (SameText(Trim(Value), "False"))
    SetOrdValue(0);
  else
    InvalidValue();
  // Reached only after a write, since InvalidValue() throws for any other text.
  Modified();
}

// --- Component references -------------------------------------------------------------

TPropertyAttributes TComponentProperty::GetAttributes() {
  return {paMultiSelect, paValueList, paSortList, paRevertable};
}

std::string TComponentProperty::GetValue() { return TPropertyEditor::GetValue(); }

void TComponentProperty::GetValues(const TGetStrProc& Proc) {
  // Candidate names come from the designer, so without one the list is empty.
  if (Designer() == nullptr) return;
  for (const std::string& N : Designer()->ComponentNames(Prop().Accepts)) Proc(N);
}

// Empty text clears the reference. Any other name must be found on the designer's form and pass
// Accepts, so without a designer every name is refused.
void TComponentProperty::SetValue(const std::string& Value) {
  std::string Name = Trim(Value);
  TComponent* Target = nullptr;
  if (!Name.empty()) {
    if (Designer() != nullptr) Target = Designer()->Form().FindComponent(Name);
    if (Target == nullptr || !Prop().Accepts(Target)) InvalidValue();
  }
  // The target has been checked by now, so a refused name leaves every component unchanged.
  for (int I = 0; I < PropCount(); ++I) Prop().SetComponent(*GetComponent(I), Target);
  Modified();
}

// --- String lists and objects ---------------------------------------------------------

TPropertyAttributes TStringListProperty::GetAttributes() { return {paDialog, paRevertable}; }

std::string TStringListProperty::GetValue() { return "(TStrings)"; }

// The lines are edited in a memo on a small form of their own; OK stores
// them into every selected component.
void TStringListProperty::Edit() {
  // The form lives on the stack and owns the controls created below, so they go with it on either
  // way out.
  TForm Form(nullptr);
  Form.SetName("StringsEditor");
  Form.SetCaption("String List Editor");
  Form.SetBounds(0, 0, 436, 307);
  Form.SetPosition(poScreenCenter);
  auto* Memo = new TMemo(&Form);
  Memo->SetName("Memo");
  Memo->SetParent(&Form);
  Memo->SetBounds(8, 8, 412, 233);
  auto* OK = new TBitBtn(&Form);
  OK->SetName("OKButton");
  OK->SetParent(&Form);
  OK->SetKind(bkOK);
  OK->SetBounds(264, 250, 75, 25);
  auto* Cancel = new TBitBtn(&Form);
  Cancel->SetName("CancelButton");
  Cancel->SetParent(&Form);
  Cancel->SetKind(bkCancel);
  Cancel->SetBounds(345, 250, 75, 25);
  // The memo starts with the lines of the first component only; OK then replaces the lines of the
  // others with the result.
  Prop().GetStrings(*GetComponent(0), Memo->Lines());
  Form.SetActiveControl(Memo);
  if (Form.ShowModal() != mrOk) return;
  for (int I = 0; I < PropCount(); ++I) Prop().SetStrings(*GetComponent(I), Memo->Lines());
  Modified();
}

TPropertyAttributes TClassProperty::GetAttributes() { return {paSubProperties, paReadOnly}; }

// Shows the class of the object the first component holds, looked up by its runtime type, so an
// object of a derived class shows the derived name. The property name stands in when there is no
// getter, no object or no class information.
std::string TClassProperty::GetValue() {
  const TClassInfo* Info = nullptr;
  if (Prop().GetObject)
    if (TPersistent* Obj = Prop().GetObject(*GetComponent(0))) Info = FindClassInfo(typeid(*Obj));
  return "(" + (Info != nullptr ? Info->Name : Prop().Name) + ")";
}

}  // namespace zephrin
