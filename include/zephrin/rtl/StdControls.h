// Standard controls of the form model beyond labels, edits and buttons: group
// boxes, check boxes, combo boxes, list boxes, memos, rich-text areas and the
// speed and bitmap buttons.
//
// Each control keeps its state as the program sets it; the methods named for
// what a user does (`Toggle`, `DropDown`, `Select`, `ClickItem`) also fire the
// control's events, so that presenters and test scripts work a form the way
// its user would.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zephrin/rtl/Forms.h"
#include "zephrin/rtl/Strings.h"

namespace zephrin {

/// A framed group of controls with a caption.
class TGroupBox : public TWinControl {
 public:
  explicit TGroupBox(TComponent* AOwner) : TWinControl(AOwner) { SetBounds(0, 0, 185, 105); }
};

/// A check box: a caption with an on/off state.
class TCheckBox : public TWinControl {
 public:
  explicit TCheckBox(TComponent* AOwner);
  bool Checked() const { return FChecked; }
  /// Sets the state as the program does (no event fires).
  void SetChecked(bool Value) { FChecked = Value; }
  /// Flips the state as a click of the user does, then fires `OnClick`.
  /// A disabled check box does nothing.
  void Toggle();

 private:
  bool FChecked = false;
};

/// How a combo box takes its text.
enum TComboBoxStyle : std::uint8_t {
  csDropDown,      ///< an edit field with a drop-down list: any text may be typed
  csSimple,        ///< an edit field with the list always shown
  csDropDownList,  ///< a drop-down list only: the text is the chosen item's
};

/// A combo box: a text with a list of items to choose from.
class TComboBox : public TWinControl {
 public:
  explicit TComboBox(TComponent* AOwner);

  TComboBoxStyle Style() const { return FStyle; }
  void SetStyle(TComboBoxStyle Value) { FStyle = Value; }
  TStringList& Items() { return FItems; }
  const TStringList& Items() const { return FItems; }

  /// The chosen item (−1: none). Setting it shows that item's text.
  int ItemIndex() const;
  void SetItemIndex(int Value);
  /// The text shown: the chosen item's, or what was typed (`csDropDown`).
  const std::string& Text() const { return FText; }
  /// Sets the text as the program does. In `csDropDownList` only an item's
  /// text is taken (it chooses that item); any other text clears the choice.
  void SetText(const std::string& Value);

  /// Fired before the list drops down, so that its items can be filled.
  const TNotifyEvent& OnDropDown() const { return FOnDropDown; }
  void SetOnDropDown(TNotifyEvent Value) { FOnDropDown = std::move(Value); }
  /// Opens the list as the user does: fires `OnDropDown`.
  void DropDown();
  /// Chooses item `Index` as the user does: shows its text, fires `OnClick`.
  void Select(int Index);

 private:
  TComboBoxStyle FStyle = csDropDown;
  TStringList FItems;
  std::string FText;
  TNotifyEvent FOnDropDown;
};

/// A list box: a list of items, one or several of them selected.
class TListBox : public TWinControl {
 public:
  explicit TListBox(TComponent* AOwner);

  TStringList& Items() { return FItems; }
  const TStringList& Items() const { return FItems; }
  /// Whether several items can be selected at once.
  bool MultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(bool Value) { FMultiSelect = Value; }

  /// The item with the focus (−1: none); in a single-selection list it is
  /// the selected item.
  int ItemIndex() const;
  void SetItemIndex(int Value);
  /// Whether item `Index` is selected (false for an index out of range).
  bool Selected(int Index) const;
  /// Selects or deselects item `Index`; in a single-selection list selecting
  /// one deselects the others. An index out of range raises `EListError`.
  void SetSelected(int Index, bool Value);
  /// How many items are selected.
  int SelCount() const;

  /// Clicks item `Index` as the user does: in a single-selection list it
  /// becomes the selection, in a multi-selection list its state flips; then
  /// `OnClick` fires. A disabled list does nothing.
  void ClickItem(int Index);

 private:
  // Follows a change of the items: the selection keeps one flag per item by
  // position, so emptying the list clears it.
  void ItemsChanged();

  TStringList FItems;
  bool FMultiSelect = false;
  int FItemIndex = -1;                // −1, or an index into FItems
  std::vector<bool> FSelected;        // size == FItems.Count()
};

/// A memo: a text of several lines.
class TMemo : public TWinControl {
 public:
  explicit TMemo(TComponent* AOwner);
  TStringList& Lines() { return FLines; }
  const TStringList& Lines() const { return FLines; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }

 private:
  TStringList FLines;
  bool FReadOnly = false;
};

/// A rich-text area; the model keeps its plain lines.
class TRichEdit : public TMemo {
 public:
  explicit TRichEdit(TComponent* AOwner) : TMemo(AOwner) {}
};

/// A flat button that belongs to a tool group; it clicks like a button.
class TSpeedButton : public TButton {
 public:
  explicit TSpeedButton(TComponent* AOwner) : TButton(AOwner) { SetBounds(0, 0, 23, 22); }
};

/// Kinds of bitmap buttons: each sets its caption and modal result.
enum TBitBtnKind : std::uint8_t { bkCustom, bkOK, bkCancel, bkYes, bkNo, bkClose };

/// A button with a glyph. Its kind gives the usual caption, modal result,
/// and default or cancel role.
class TBitBtn : public TButton {
 public:
  explicit TBitBtn(TComponent* AOwner) : TButton(AOwner) {}
  TBitBtnKind Kind() const { return FKind; }
  void SetKind(TBitBtnKind Value);

 private:
  TBitBtnKind FKind = bkCustom;
};

}  // namespace zephrin
