// The form model: a form with its controls and their properties, shown
// modally by the installed presenter.
//
// Positions are (left, top) in pixels relative to the parent control; sizes
// are width × height. Captions mark their accelerator character with "&".
// Text widths follow a fixed font metric (`TextWidth`), so that layouts can
// be computed and tested without a screen.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "zephrin/rtl/Component.h"
#include "zephrin/rtl/Dialogs.h"

namespace zephrin {

class TWinControl;
class TForm;

/// Width in pixels of one character of the default font.
inline constexpr int DefaultCharWidth = 6;
/// Height in pixels of a line of the default font.
inline constexpr int DefaultLineHeight = 13;

/// Width of `Text` in the default font; with `AccelChar`, a "&" that marks
/// an accelerator takes no room ("&&" shows one "&").
int TextWidth(const std::string& Text, bool AccelChar = false);
/// `Caption` without its accelerator marks ("&User Name:" → "User Name:").
std::string StripAccelChar(const std::string& Caption);
/// The accelerator character of `Caption` (lower case), or 0.
char AccelCharOf(const std::string& Caption);

/// The font a control draws its text in.
struct TFont {
  std::string Name;  ///< empty: the parent's font
  int Size = 8;      ///< in points
  bool Bold = false;
  bool Italic = false;
};

/// A control: a component with a parent, a position and a size.
class TControl : public TComponent {
 public:
  explicit TControl(TComponent* AOwner) : TComponent(AOwner) {}
  ~TControl() override;

  TWinControl* Parent() const { return FParent; }
  /// Moves the control into `Value`'s controls (null: none).
  void SetParent(TWinControl* Value);

  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetLeft(int Value) { FLeft = Value; }
  void SetTop(int Value) { FTop = Value; }
  virtual void SetWidth(int Value) { FWidth = Value; }
  void SetHeight(int Value) { FHeight = Value; }
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);

  /// Size of the area inside the control's border.
  virtual int ClientWidth() const { return FWidth; }
  virtual int ClientHeight() const { return FHeight; }

  bool Visible() const { return FVisible; }
  void SetVisible(bool Value) { FVisible = Value; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value) { FEnabled = Value; }

  const std::string& Caption() const { return FCaption; }
  virtual void SetCaption(const std::string& Value) { FCaption = Value; }

  /// The help text shown when the pointer rests on the control; lines are
  /// separated by "\n".
  const std::string& Hint() const { return FHint; }
  void SetHint(const std::string& Value) { FHint = Value; }
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool Value) { FShowHint = Value; }
  TFont& Font() { return FFont; }
  const TFont& Font() const { return FFont; }

  /// Fired when the user clicks the control (for a list: picks an entry).
  const TNotifyEvent& OnClick() const { return FOnClick; }
  void SetOnClick(TNotifyEvent Value) { FOnClick = std::move(Value); }
  /// Fires `OnClick`, as a click of the user does.
  virtual void Click();

  /// Whether the control and all its parents are visible and enabled.
  bool IsShowingEnabled() const;
  /// The form the control is on, or null.
  TForm* ParentForm() const;

 private:
  TWinControl* FParent = nullptr;
  int FLeft = 0;
  int FTop = 0;
  int FWidth = 0;
  int FHeight = 0;
  bool FVisible = true;
  bool FEnabled = true;
  bool FShowHint = false;
  std::string FCaption;
  std::string FHint;
  TFont FFont;
  TNotifyEvent FOnClick;
};

/// A control that holds other controls and can take the focus.
class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* AOwner) : TControl(AOwner) {}
  ~TWinControl() override;

  /// The child controls, in the order they were parented.
  int ControlCount() const { return static_cast<int>(FControls.size()); }
  TControl* Controls(int Index) const;

  /// Position among the parent's focusable children (0 first).
  int TabOrder() const { return FTabOrder; }
  void SetTabOrder(int Value) { FTabOrder = Value; }
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool Value) { FTabStop = Value; }
  /// Whether the control can take the focus (showing, enabled, tab stop).
  bool CanFocus() const { return IsShowingEnabled(); }

  /// The focusable controls inside this one, in tab order, depth first.
  std::vector<TWinControl*> TabList() const;

  /// Fired when the focus leaves the control (`TForm::FocusControl`, Tab).
  const TNotifyEvent& OnExit() const { return FOnExit; }
  void SetOnExit(TNotifyEvent Value) { FOnExit = std::move(Value); }

 private:
  friend class TControl;
  TNotifyEvent FOnExit;
  std::vector<TControl*> FControls;
  int FTabOrder = 0;
  bool FTabStop = false;
};

/// Bevel edges of a panel.
enum TBevelCut : std::uint8_t { bvNone, bvLowered, bvRaised, bvSpace };

/// A panel: a raised or lowered area that groups controls.
class TPanel : public TWinControl {
 public:
  explicit TPanel(TComponent* AOwner);
  TBevelCut BevelInner() const { return FBevelInner; }
  void SetBevelInner(TBevelCut Value) { FBevelInner = Value; }
  TBevelCut BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut Value) { FBevelOuter = Value; }
  int BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(int Value) { FBevelWidth = Value; }

 private:
  TBevelCut FBevelInner = bvNone;
  TBevelCut FBevelOuter = bvRaised;
  int FBevelWidth = 1;
};

/// A text label. With `AutoSize` its width follows its caption.
class TLabel : public TControl {
 public:
  explicit TLabel(TComponent* AOwner);
  void SetCaption(const std::string& Value) override;
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  /// The control that the caption's accelerator focuses.
  TWinControl* FocusControl() const { return FFocusControl; }
  void SetFocusControl(TWinControl* Value) { FFocusControl = Value; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void AdjustBounds();
  bool FAutoSize = true;
  TWinControl* FFocusControl = nullptr;
};

/// Shape of a bevel.
enum TBevelShape : std::uint8_t {
  bsBox,
  bsFrame,
  bsTopLine,
  bsBottomLine,
  bsLeftLine,
  bsRightLine,
  bsSpacer,
};

/// A line or frame drawn for grouping.
class TBevel : public TControl {
 public:
  explicit TBevel(TComponent* AOwner) : TControl(AOwner) {}
  TBevelShape Shape() const { return FShape; }
  void SetShape(TBevelShape Value) { FShape = Value; }

 private:
  TBevelShape FShape = bsBox;
};

/// A picture area; `Picture` names the picture shown, empty for none.
class TImage : public TControl {
 public:
  explicit TImage(TComponent* AOwner) : TControl(AOwner) {}
  const std::string& Picture() const { return FPicture; }
  void SetPicture(const std::string& Value) { FPicture = Value; }

 private:
  std::string FPicture;
};

/// A one-line text field.
class TEdit : public TWinControl {
 public:
  explicit TEdit(TComponent* AOwner);
  const std::string& Text() const { return FText; }
  /// Sets the text as the program does (not limited by `MaxLength`).
  void SetText(const std::string& Value) { FText = Value; }
  /// Most characters the user may type; 0 for no limit.
  int MaxLength() const { return FMaxLength; }
  void SetMaxLength(int Value) { FMaxLength = Value; }
  /// Character shown for each typed character (0: the text is shown).
  char PasswordChar() const { return FPasswordChar; }
  void SetPasswordChar(char Value) { FPasswordChar = Value; }
  /// The text as it is displayed (password characters in place of a secret).
  std::string DisplayText() const;

  /// Appends a character as the user types it; refused (false) when the
  /// text already holds `MaxLength` characters or the field is disabled.
  bool TypeChar(char C);
  /// Types each character of `S`; returns how many were taken.
  int TypeText(const std::string& S);
  /// Removes the last character, as the backspace key does.
  void Backspace();

 private:
  std::string FText;
  int FMaxLength = 0;
  char FPasswordChar = 0;
};

/// A push button. Clicking it closes its form with `ModalResult` when that
/// is not `mrNone`.
class TButton : public TWinControl {
 public:
  explicit TButton(TComponent* AOwner);
  /// The button that the Enter key clicks.
  bool Default() const { return FDefault; }
  void SetDefault(bool Value) { FDefault = Value; }
  /// The button that the Escape key clicks.
  bool Cancel() const { return FCancel; }
  void SetCancel(bool Value) { FCancel = Value; }
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult Value) { FModalResult = Value; }
  /// Sets the form's modal result (when not `mrNone`), then fires `OnClick`.
  /// A disabled or hidden button does nothing.
  void Click() override;

 private:
  bool FDefault = false;
  bool FCancel = false;
  TModalResult FModalResult = mrNone;
};

/// Border of a form.
enum TFormBorderStyle : std::uint8_t {
  bsNone,
  bsSingle,
  bsSizeable,
  bsDialog,
  bsToolWindow,
  bsSizeToolWin,
};

/// Where a form appears.
enum TPosition : std::uint8_t {
  poDesigned,
  poDefault,
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter,
};

/// What a form being designed tells its designer.
class IDesignerNotify {
 public:
  virtual ~IDesignerNotify() = default;
  /// The form's components or their properties were changed.
  virtual void Modified() = 0;
};

/// A form: a window with controls, shown modally by the presenter.
class TForm : public TWinControl {
 public:
  explicit TForm(TComponent* AOwner);

  /// The designer editing this form and the components it owns (null when
  /// the form is not being designed). The designer outlives its hook.
  IDesignerNotify* Designer() const { return FDesigner; }
  void SetDesigner(IDesignerNotify* Value) { FDesigner = Value; }

  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle Value) { FBorderStyle = Value; }
  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition Value) { FPosition = Value; }
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool Value) { FParentFont = Value; }
  /// Names the form's icon; empty for none.
  const std::string& Icon() const { return FIcon; }
  void SetIcon(const std::string& Value) { FIcon = Value; }

  /// The client area is the form's own size here (no frame is drawn).
  int ClientWidth() const override { return Width(); }
  int ClientHeight() const override { return Height(); }
  void SetClientWidth(int Value) { SetWidth(Value); }
  void SetClientHeight(int Value) { SetHeight(Value); }

  /// The control that has the focus.
  TWinControl* ActiveControl() const { return FActiveControl; }
  /// Sets the focused control as the program does (no event fires).
  void SetActiveControl(TWinControl* Value) { FActiveControl = Value; }
  /// Moves the focus as the user does: the control losing it fires `OnExit`.
  void FocusControl(TWinControl* Value);
  /// Focuses the next (or previous) control in tab order, wrapping around;
  /// the control left fires `OnExit`.
  void SelectNext(bool Forward = true);
  /// The control whose label has `Key` as its accelerator (ignoring case).
  TWinControl* AccelTarget(char Key) const;
  /// The buttons clicked by Enter and Escape, or null.
  TButton* DefaultButton() const;
  TButton* CancelButton() const;

  /// How the modal form was closed; setting a value other than `mrNone`
  /// while shown ends `ShowModal`.
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult Value) { FModalResult = Value; }

  /// Fired when the form is shown.
  const TNotifyEvent& OnShow() const { return FOnShow; }
  void SetOnShow(TNotifyEvent Value) { FOnShow = std::move(Value); }

  /// Shows the form modally: resets `ModalResult`, fires `OnShow`, hands
  /// the form to the installed presenter and returns how it was closed
  /// (`mrCancel` when the presenter set nothing).
  TModalResult ShowModal();

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TFormBorderStyle FBorderStyle = bsSizeable;
  TPosition FPosition = poDesigned;
  bool FParentFont = false;
  std::string FIcon;
  TWinControl* FActiveControl = nullptr;
  IDesignerNotify* FDesigner = nullptr;
  TModalResult FModalResult = mrNone;
  TNotifyEvent FOnShow;
};

}  // namespace zephrin
