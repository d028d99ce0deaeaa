// The Qt presenter: shows the library's modal forms as Qt dialogs and its
// message dialogs as message boxes.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "zephrin/rtl/Presenter.h"

class QDialog;

namespace zephrin {
class TForm;
}

namespace zephrin::qt {

/// Called once a dialog is on the screen, before the user acts on it: the
/// dialog and the form it shows (null for a message dialog). Applications
/// can adjust the window here; tests look at it and close it.
using TDialogShownEvent = std::function<void(QDialog& Dialog, TForm* Form)>;

/// Shows every form as a modal `QDialog` built from the form's controls:
/// their positions and sizes (scaled from the form model's font metric to
/// the dialog's font), captions with their "&" accelerators, hints as tool
/// tips, tab order, item lists, the focused control and the default and
/// cancel buttons. What the user does goes back into the form model as it
/// happens, so that the form's own events run: typed texts, check boxes
/// (`Toggle`), combo boxes (`DropDown` before the list opens, `Select`),
/// list boxes (`ClickItem`), memo lines, pages, focus changes
/// (`TForm::FocusControl`, which fires `OnExit`) and button clicks
/// (`Click`); the dialog closes when the form's modal result is set. Escape
/// clicks the cancel button; closing the window answers `mrCancel`.
///
/// Message dialogs become `QMessageBox`es with the type's icon and caption
/// and one button per button asked for.
///
/// Dialogs are made in the thread of the `QApplication`; a form shown from
/// another thread waits there for the answer.
class TQtPresenter : public TPresenter {
 public:
  TQtPresenter();
  ~TQtPresenter() override;

  TModalResult ShowModal(TForm& Form) override;
  TModalResult MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx) override;

  const TDialogShownEvent& OnDialogShown() const { return FOnDialogShown; }
  void SetOnDialogShown(TDialogShownEvent Value) { FOnDialogShown = std::move(Value); }

 private:
  TModalResult ShowModalHere(TForm& Form);
  TModalResult MessageDlgHere(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons);
  void Shown(QDialog& Dialog, TForm* Form);

  TDialogShownEvent FOnDialogShown;
};

/// Installs a `TQtPresenter` as the process's presenter and returns it. A
/// `QApplication` must exist; without one raises `EInvalidOperation`.
std::shared_ptr<TQtPresenter> InstallPresenter();

}  // namespace zephrin::qt
