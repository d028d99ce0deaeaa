// The presenter: what shows modal forms and message dialogs to the user.
#pragma once

#include <memory>
#include <string>

#include "zephrin/rtl/Dialogs.h"

namespace zephrin {

class TForm;

/// Shows modal forms and message dialogs. One presenter is installed per
/// process; the library never talks to a screen or terminal itself.
class TPresenter {
 public:
  virtual ~TPresenter() = default;
  /// Shows `Form` modally; returns how it was closed.
  virtual TModalResult ShowModal(TForm& Form) = 0;
  /// Shows a message dialog; returns the button chosen.
  virtual TModalResult MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx) = 0;
};

/// The caption a presenter shows for a message dialog of `DlgType`:
/// "Warning", "Error", "Information", "Confirm" or "Message".
const char* MsgDlgTypeCaption(TMsgDlgType DlgType);

/// The presenter installed when nothing else is: writes message dialogs to
/// standard error and answers `mrOk` when OK is offered (or no button);
/// otherwise the most cautious button offered: Cancel, No, Abort, Ignore,
/// else the first. Forms are not shown and answer `mrCancel`. Never raises.
class TStandardErrorPresenter : public TPresenter {
 public:
  TModalResult ShowModal(TForm& Form) override;
  TModalResult MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx) override;
};

/// The installed presenter (never null).
std::shared_ptr<TPresenter> GetPresenter();
/// Installs `Presenter` (null: the standard-error presenter); returns the one
/// installed before. Safe to call from any thread.
std::shared_ptr<TPresenter> SetPresenter(std::shared_ptr<TPresenter> Presenter);

/// Installs a presenter for the lifetime of the scope, then puts back the
/// one before.
class TPresenterScope {
 public:
  explicit TPresenterScope(std::shared_ptr<TPresenter> Presenter) : FPrevious(SetPresenter(std::move(Presenter))) {}
  TPresenterScope(const TPresenterScope&) = delete;
  TPresenterScope& operator=(const TPresenterScope&) = delete;
  ~TPresenterScope() { SetPresenter(std::move(FPrevious)); }

 private:
  std::shared_ptr<TPresenter> FPrevious;
};

}  // namespace zephrin
