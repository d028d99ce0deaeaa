// Standard controls of the form model.
#include "zephrin/rtl/StdControls.h"

#include "zephrin/rtl/Exceptions.h"

namespace zephrin {

TCheckBox::TCheckBox(TComponent* AOwner) : TWinControl(AOwner) {
  SetTabStop(true);
  SetBounds(0, 0, 97, 17);
}

void TCheckBox::Toggle() {
  if (!IsShowingEnabled()) return;
  FChecked = !FChecked;
  Click();
}

// --- TComboBox ------------------------------------------------------------------

TComboBox::TComboBox(TComponent* AOwner) : TWinControl(AOwner) {
  SetTabStop(true);
  SetBounds(0, 0, 145, 21);
}

int TComboBox::ItemIndex() const { return FItems.IndexOf(FText); }

void TComboBox::SetItemIndex(int Value) {
  FText = Value >= 0 && Value < FItems.Count() ? FItems.Strings(Value) : std::string();
}

void TComboBox::SetText(const std::string& Value) {
  if (FStyle == csDropDownList && FItems.IndexOf(Value) < 0)
    FText.clear();
  else
    FText = Value;
}

void TComboBox::DropDown() {
  if (FOnDropDown) FOnDropDown(this);
}

void TComboBox::Select(int Index) {
  if (!IsShowingEnabled() || Index < 0 || Index >= FItems.Count()) return;
  FText = FItems.Strings(Index);
  Click();
}

// --- TListBox -------------------------------------------------------------------

TListBox::TListBox(TComponent* AOwner) : TWinControl(AOwner) {
  SetTabStop(true);
  SetBounds(0, 0, 121, 97);
  FItems.SetOnChange([this](TObject*) { ItemsChanged(); });
}

void TListBox::ItemsChanged() {
  FSelected.resize(static_cast<std::size_t>(FItems.Count()), false);
  if (FItemIndex >= FItems.Count()) FItemIndex = -1;
}

int TListBox::ItemIndex() const { return FItemIndex; }

void TListBox::SetItemIndex(int Value) {
  if (Value < 0 || Value >= FItems.Count()) {
    FItemIndex = -1;
    if (!FMultiSelect) FSelected.assign(FSelected.size(), false);
    return;
  }
  FItemIndex = Value;
  if (!FMultiSelect) SetSelected(Value, true);
}

bool TListBox::Selected(int Index) const {
  return Index >= 0 && Index < FItems.Count() && FSelected[static_cast<std::size_t>(Index)];
}

void TListBox::SetSelected(int Index, bool Value) {
  if (Index < 0 || Index >= FItems.Count())
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  if (!FMultiSelect && Value) {
    FSelected.assign(FSelected.size(), false);
    FItemIndex = Index;
  }
  FSelected[static_cast<std::size_t>(Index)] = Value;
}

int TListBox::SelCount() const {
  int N = 0;
  for (bool B : FSelected) N += B ? 1 : 0;
  return N;
}

void TListBox::ClickItem(int Index) {
  if (!IsShowingEnabled() || Index < 0 || Index >= FItems.Count()) return;
  FItemIndex = Index;
  SetSelected(Index, FMultiSelect ? !Selected(Index) : true);
  Click();
}

// --- Memo and buttons -----------------------------------------------------------

TMemo::TMemo(TComponent* AOwner) : TWinControl(AOwner) {
  SetTabStop(true);
  SetBounds(0, 0, 185, 89);
}

void TBitBtn::SetKind(TBitBtnKind Value) {
  FKind = Value;
  switch (Value) {
    case bkOK:
      SetCaption("OK");
      SetModalResult(mrOk);
      SetDefault(true);
      break;
    case bkCancel:
      SetCaption("Cancel");
      SetModalResult(mrCancel);
      SetCancel(true);
      break;
    case bkYes:
      SetCaption("&Yes");
      SetModalResult(mrYes);
      SetDefault(true);
      break;
    case bkNo:
      SetCaption("&No");
      SetModalResult(mrNo);
      SetCancel(true);
      break;
    case bkClose:
      SetCaption("&Close");
      break;
    case bkCustom:
      break;
  }
}

}  // namespace zephrin
