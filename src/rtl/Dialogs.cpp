// Message dialogs and the modal result of each button. A dialog is shown by
// the installed presenter; when that fails, the text goes to standard error and
// the answer is Cancel, so that showing a dialog never raises.
#include "zephrin/rtl/Dialogs.h"

#include <cstdio>

#include "zephrin/rtl/Presenter.h"

namespace zephrin {

TModalResult ModalResultOf(TMsgDlgBtn Button) {
  switch (Button) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOk;
    case mbCancel: return mrCancel;
    case mbAbort: return mrAbort;
    case mbRetry: return mrRetry;
    case mbIgnore: return mrIgnore;
    case mbAll: return mrAll;
    case mbNoToAll: return mrNoToAll;
    case mbYesToAll: return mrYesToAll;
    case mbHelp: return mrNone;
  }
  return mrNone;
}

TModalResult MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx) {
  try {
    return GetPresenter()->MessageDlg(Msg, DlgType, Buttons, HelpCtx);
  } catch (const std::exception& E) {
    std::fprintf(stderr, "message dialog failed: %s\n%s\n", E.what(), Msg.c_str());
  } catch (...) {
    std::fprintf(stderr, "message dialog failed\n%s\n", Msg.c_str());
  }
  return mrCancel;
}

void ShowMessage(const std::string& Msg) { MessageDlg(Msg, mtCustom, {mbOK}, 0); }

}  // namespace zephrin
