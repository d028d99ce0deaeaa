// A presenter for tests that works a modal form the way a user would: a
// script of steps (typing into the focused field, pressing Tab, Enter or
// Escape, clicking a button) run each time a form is shown.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "zephrin/rtl/Forms.h"
#include "zephrin/rtl/Presenter.h"

namespace zephrin {

/// Runs its script on every form it is asked to show, then answers the
/// form's modal result (`mrCancel` when the script closed nothing). Message
/// dialogs are recorded and answered `mrOk`, or the first button offered
/// when OK is not.
///
/// Steps act on the form as its keyboard and mouse would: typed characters
/// go to the focused edit and are refused beyond its `MaxLength`; Tab moves
/// the focus in tab order; Enter clicks the default button, Escape the
/// cancel button. The steps that name a control (check, choose, fill, click
/// an item, set lines) focus it first, as a click into it does, so that the
/// control left fires its exit event; a disabled or hidden control cannot be
/// worked and the step does nothing. A step naming a control the form does
/// not have (or an item a list does not hold) raises `std::invalid_argument`
/// out of `ShowModal`: the script is wrong.
class TScriptedPresenter : public TPresenter {
 public:
  using TStep = std::function<void(TForm& Form)>;

  /// What was seen when a form was shown (before the script ran).
  struct TShown {
    std::string FormName;
    std::string Caption;
    std::string FocusedControl;  ///< name of the focused control, or ""
  };

  /// A message dialog as it was asked for.
  struct TMessage {
    std::string Msg;
    TMsgDlgType DlgType = mtCustom;
    TMsgDlgButtons Buttons;
  };

  /// Types `Text` into the focused edit (or editable combo box), character
  /// by character.
  TScriptedPresenter& Type(const std::string& Text);
  /// Focuses the named control.
  TScriptedPresenter& Focus(const std::string& ControlName);
  /// Presses Tab (or Shift+Tab).
  TScriptedPresenter& Tab(bool Forward = true);
  /// Presses Enter: clicks the default button.
  TScriptedPresenter& Enter();
  /// Presses Escape: clicks the cancel button.
  TScriptedPresenter& Escape();
  /// Clicks the named button. A button that takes the focus gets it first
  /// (a speed button does not).
  TScriptedPresenter& Click(const std::string& ButtonName);
  /// Clicks the named check box when its state is not `Checked`.
  TScriptedPresenter& Check(const std::string& CheckBoxName, bool Checked = true);
  /// Opens the list of the named combo box (its drop-down event fires).
  TScriptedPresenter& DropDown(const std::string& ComboBoxName);
  /// Opens the list of the named combo box and picks `Item` in it.
  TScriptedPresenter& Choose(const std::string& ComboBoxName, const std::string& Item);
  /// Replaces the text of the named edit or editable combo box with `Text`,
  /// as selecting all and typing does (an edit takes up to its `MaxLength`).
  TScriptedPresenter& Fill(const std::string& ControlName, const std::string& Text);
  /// Clicks entry `Index` (or the entry `Item`) of the named list box.
  TScriptedPresenter& ClickItem(const std::string& ListBoxName, int Index);
  TScriptedPresenter& ClickItem(const std::string& ListBoxName, const std::string& Item);
  /// Replaces the lines of the named memo with those of `Text` (lines
  /// separated by line breaks).
  TScriptedPresenter& SetLines(const std::string& MemoName, const std::string& Text);
  /// Brings the named page (tab sheet) of a page control to the front.
  TScriptedPresenter& ShowPage(const std::string& PageName);
  /// Closes the window without a button (modal result Cancel).
  TScriptedPresenter& CloseWindow();
  /// Runs `Step` on the form (for looking at it mid-script).
  TScriptedPresenter& Then(TStep Step);

  TModalResult ShowModal(TForm& Form) override;
  TModalResult MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx) override;

  std::vector<TShown> Shown() const;
  std::vector<std::string> Messages() const;
  /// The message dialogs with their types and buttons.
  std::vector<TMessage> MessageDetails() const;

 private:
  mutable std::mutex FMutex;
  std::vector<TStep> FSteps;
  std::vector<TShown> FShown;
  std::vector<TMessage> FMessages;
};

}  // namespace zephrin
