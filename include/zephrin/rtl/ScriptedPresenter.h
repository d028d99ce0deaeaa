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
/// Steps act on the form as its keyboard would: typed characters go to the
/// focused edit and are refused beyond its `MaxLength`; Tab moves the focus
/// in tab order; Enter clicks the default button, Escape the cancel button.
class TScriptedPresenter : public TPresenter {
 public:
  using TStep = std::function<void(TForm& Form)>;

  /// What was seen when a form was shown (before the script ran).
  struct TShown {
    std::string FormName;
    std::string Caption;
    std::string FocusedControl;  ///< name of the focused control, or ""
  };

  /// Types `Text` into the focused edit, character by character.
  TScriptedPresenter& Type(const std::string& Text);
  /// Focuses the named control.
  TScriptedPresenter& Focus(const std::string& ControlName);
  /// Presses Tab (or Shift+Tab).
  TScriptedPresenter& Tab(bool Forward = true);
  /// Presses Enter: clicks the default button.
  TScriptedPresenter& Enter();
  /// Presses Escape: clicks the cancel button.
  TScriptedPresenter& Escape();
  /// Clicks the named button.
  TScriptedPresenter& Click(const std::string& ButtonName);
  /// Closes the window without a button (modal result Cancel).
  TScriptedPresenter& CloseWindow();
  /// Runs `Step` on the form (for looking at it mid-script).
  TScriptedPresenter& Then(TStep Step);

  TModalResult ShowModal(TForm& Form) override;
  TModalResult MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx) override;

  std::vector<TShown> Shown() const;
  std::vector<std::string> Messages() const;

 private:
  mutable std::mutex FMutex;
  std::vector<TStep> FSteps;
  std::vector<TShown> FShown;
  std::vector<std::string> FMessages;
};

}  // namespace zephrin
