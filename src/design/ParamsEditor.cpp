// The parameter editor forms.
#include "zephrin/design/ParamsEditor.h"

#include <array>
#include <utility>

#include "rtl/FormBuilding.h"
#include "zephrin/components/Params.h"
#include "zephrin/components/Query.h"
#include "zephrin/components/StoredProc.h"
#include "zephrin/rtl/StrUtils.h"

namespace zephrin {

using form_building::Make;
using form_building::MakeLabel;

namespace {

// The items of `TypeChoice`, in their order, with the data type of each.
constexpr std::array<std::pair<const char*, TFieldType>, 11> TypeItems = {{
    {"Blob", ftBlob},
    {"Boolean", ftBoolean},
    {"Date", ftDate},
    {"Datetime", ftDateTime},
    {"Float", ftFloat},
    {"Integer", ftInteger},
    {"Memo", ftMemo},
    {"SmallInt", ftSmallint},
    {"String", ftString},
    {"Time", ftTime},
    {"Word", ftWord},
}};

// The item for `Type`; −1 for a type without one.
int TypeItemOf(TFieldType Type) {
  for (std::size_t I = 0; I < TypeItems.size(); ++I)
    if (TypeItems[I].second == Type) return static_cast<int>(I);
  // A type such as `ftBCD` has no item and ends up here; as an item index, −1 selects nothing.
  return -1;
}

// The data type an item text names, ignoring case; `ftUnknown` for any
// other text.
TFieldType TypeNamed(const std::string& Text) {
  // Both sides are put in upper case, so "datetime" finds the item "Datetime".
  const std::string Upper = UpperCase(Text);
  for (const auto& [Name, Type] : TypeItems)
    if (Upper == UpperCase(Name)) return Type;
  return ftUnknown;
}

}  // namespace

// Lays out the controls both parameter editors share. The handlers reach the parameters through
// `WorkParams`, which each derived form supplies; they call it only on user events, when the
// derived form is complete.
TParamsEditForm::TParamsEditForm(TComponent* AOwner, const char* Name, const char* GroupCaption) : TForm(AOwner) {
  SetName(Name);
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(402);
  SetClientHeight(258);

  FParamsGroup = Make<TGroupBox>(this, this, "ParamsGroup", 8, 8, 386, 188);
  FParamsGroup->SetCaption(GroupCaption);
  MakeLabel(this, FParamsGroup, "NameLabel", 12, 20, "Parameter name:");
  MakeLabel(this, FParamsGroup, "TypeLabel", 200, 20, "Data Type:");
  MakeLabel(this, FParamsGroup, "ValueLabel", 200, 70, "Value");

  FParamsList = Make<TListBox>(this, FParamsGroup, "ParamsList", 12, 36, 176, 140);
  FParamsList->SetEnabled(false);
  FParamsList->SetTabOrder(0);
  FParamsList->SetHint(
      "For changing parameter values, select one\n"
      "parameter from the list and assign new values\n"
      "in the edit fields on this right");
  FParamsList->SetShowHint(true);
  FParamsList->SetOnClick([this](TObject* Sender) { ParamsListClick(Sender); });

  FTypeChoice = Make<TComboBox>(this, FParamsGroup, "TypeChoice", 200, 36, 174, 21);
  // With this style the user can pick an item but not type one, so the text is either a name from
  // `TypeItems` or empty.
  FTypeChoice->SetStyle(csDropDownList);
  // Added in table order, so that an index from `TypeItemOf` is also the index of the item in the
  // box.
  for (const auto& Item : TypeItems) FTypeChoice->Items().Add(Item.first);
  FTypeChoice->SetTabOrder(1);
  FTypeChoice->SetHint("Please select a parameter type");
  FTypeChoice->SetShowHint(true);
  FTypeChoice->SetOnClick([this](TObject* Sender) { SaveChanges(Sender); });
  // Saving on exit as well as on click also covers a choice made without the mouse.
  FTypeChoice->SetOnExit([this](TObject* Sender) { SaveChanges(Sender); });

  FValueEdit = Make<TEdit>(this, FParamsGroup, "ValueEdit", 200, 86, 174, 21);
  FValueEdit->SetTabOrder(2);
  FValueEdit->SetHint(
      "Please enter a default value for this parameter\n"
      "If you wish to have a NULL value, leave this\n"
      "field blank");
  FValueEdit->SetShowHint(true);
  FValueEdit->SetOnExit([this](TObject* Sender) { SaveChanges(Sender); });

  FOKBtn = Make<TBitBtn>(this, this, "OKBtn", 238, 204, 75, 25);
  FOKBtn->SetKind(bkOK);
  FOKBtn->SetTabOrder(1);

  // The bar fills the bottom edge: 239 plus 19 gives the client height of 258.
  FParmsBar = Make<TStatusBar>(this, this, "ParmsBar", 0, 239, 402, 19);
  FParmsBar->Panels() = {"Please select a Parameter from the list"};
  // The parameter list starts disabled and cannot take the focus, so it goes to the OK button.
  SetActiveControl(FOKBtn);
}

void TParamsEditForm::ParamsListClick(TObject*) {
  TODBCParams* Params = WorkParams();
  const int Index = FParamsList->ItemIndex();
  // The row number doubles as the parameter index, so the list must show the parameters in their
  // own order. With no row selected the index is −1 and nothing happens.
  if (Params == nullptr || Index < 0 || Index >= Params->Count()) return;
  TODBCParam* P = Params->GetParam(static_cast<std::uint16_t>(Index));
  FTypeChoice->SetItemIndex(TypeItemOf(P->DataType()));
  // Reading the value as text can raise; the error stays here, so that a click on the list never
  // ends in an exception.
  try {
    if (P->Bound()) FValueEdit->SetText(P->GetAsString());
  } catch (const std::exception&) {
    // A value that cannot be shown as text leaves the field as it was.
  }
}

void TParamsEditForm::SaveChanges(TObject*) {
  TODBCParams* Params = WorkParams();
  const int Index = FParamsList->ItemIndex();
  // An edit is written only while a row is really selected; otherwise there is no parameter to
  // receive it.
  if (Params == nullptr || Index < 0 || Index >= Params->Count() || !FParamsList->Selected(Index)) return;
  TODBCParam* P = Params->GetParam(static_cast<std::uint16_t>(Index));
  // The old value goes before the type changes, so it is never held under a type it was not made
  // for. With "Integer" and "42" the parameter is cleared, typed `ftInteger` and then given the
  // text.
  P->Clear();
  P->SetDataType(TypeNamed(FTypeChoice->Text()));
  // An empty field means NULL, as its hint tells the user, so no text is handed over for
  // conversion.
  if (FValueEdit->Text().empty()) {
    P->Clear();
    return;
  }
  // Text that does not fit the type, such as "abc" for an integer, may raise. This runs when a
  // control loses the focus, so the error is not passed on.
  try {
    P->SetText(FValueEdit->Text());
  } catch (const std::exception&) {
    // The parameter keeps the text as its value.
  }
}

TParamsEdit::TParamsEdit(TComponent* AOwner)
    : TParamsEditForm(AOwner, "ParamsEdit", "Define Zephrin Query Parameters") {
  SetCaption("ParamsEdit");
  // Both inputs start disabled, like the list, so nothing can be edited in a freshly built form.
  ValueEdit()->SetEnabled(false);
  TypeChoice()->SetEnabled(false);
}

// Null without a query, which makes the shared handlers return at once. Otherwise they change the
// parameters of the work query directly, not a copy.
TODBCParams* TParamsEdit::WorkParams() const { return FWorkQuery != nullptr ? &FWorkQuery->Params() : nullptr; }

TPParamsEdit::TPParamsEdit(TComponent* AOwner)
    : TParamsEditForm(AOwner, "PParamsEdit", "Define Zephrin Stored Procedure Parameters") {
  SetCaption("PParamsEdit");
  // The base constructor has already run, so its group box exists. The new pair goes below the
  // value field, which ends at 107.
  MakeLabel(this, ParamsGroup(), "ParamTypeLabel", 200, 120, "Parameter Type");
  FParamType = Make<TComboBox>(this, ParamsGroup(), "ParamType", 200, 136, 174, 21);
  FParamType->SetStyle(csDropDownList);
  for (const char* Item : {"Input", "Input/Output", "Output", "Result"}) FParamType->Items().Add(Item);
  FParamType->SetTabOrder(3);

  FAddBtn = Make<TButton>(this, this, "AddBtn", 8, 204, 60, 25);
  FAddBtn->SetCaption("Add");
  FDeleteBtn = Make<TButton>(this, this, "DeleteBtn", 74, 204, 60, 25);
  FDeleteBtn->SetCaption("Delete");
  FClearBtn = Make<TButton>(this, this, "ClearBtn", 140, 204, 60, 25);
  FClearBtn->SetCaption("Clear");
  // The three buttons start disabled, and no click handler is attached to them here.
  for (TButton* B : {FAddBtn, FDeleteBtn, FClearBtn}) B->SetEnabled(false);

  // Placed to the right of the shared OK button, which ends at 313.
  FCancelBtn = Make<TBitBtn>(this, this, "CancelBtn", 319, 204, 75, 25);
  FCancelBtn->SetKind(bkCancel);
  FCancelBtn->SetTabOrder(2);
}

// The counterpart for stored procedures: the same handlers then work on the parameters of
// `FWorkProc`, or do nothing while it is null.
TODBCParams* TPParamsEdit::WorkParams() const { return FWorkProc != nullptr ? &FWorkProc->Params() : nullptr; }

}  // namespace zephrin
