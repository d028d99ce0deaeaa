// The installed presenter, and the one used when none is: it writes message
// dialogs to standard error, answers OK where offered and otherwise the most
// cautious button, and cancels every form.
#include "zephrin/rtl/Presenter.h"

#include <cstdio>
#include <mutex>

namespace zephrin {

namespace {

struct PresenterSlot {
  std::mutex Mutex;
  std::shared_ptr<TPresenter> Current;
};

// Never destroyed: message dialogs may be shown while the process exits.
PresenterSlot& Slot() {
  static PresenterSlot& S = *new PresenterSlot;
  return S;
}

}  // namespace

const char* MsgDlgTypeCaption(TMsgDlgType DlgType) {
  switch (DlgType) {
    case mtWarning: return "Warning";
    case mtError: return "Error";
    case mtInformation: return "Information";
    case mtConfirmation: return "Confirm";
    case mtCustom: break;
  }
  return "Message";
}

TModalResult TStandardErrorPresenter::ShowModal(TForm&) { return mrCancel; }

TModalResult TStandardErrorPresenter::MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                                                 int) {
  std::fprintf(stderr, "%s: %s\n", MsgDlgTypeCaption(DlgType), Msg.c_str());
  std::fflush(stderr);
  if (Buttons.Empty() || Buttons.Contains(mbOK)) return mrOk;
  for (TMsgDlgBtn B : {mbCancel, mbNo, mbAbort, mbIgnore})
    if (Buttons.Contains(B)) return ModalResultOf(B);
  for (int B = mbYes; B <= mbHelp; ++B)
    if (Buttons.Contains(static_cast<TMsgDlgBtn>(B))) return ModalResultOf(static_cast<TMsgDlgBtn>(B));
  return mrOk;
}

std::shared_ptr<TPresenter> GetPresenter() {
  PresenterSlot& S = Slot();
  std::lock_guard Lock(S.Mutex);
  if (!S.Current) S.Current = std::make_shared<TStandardErrorPresenter>();
  return S.Current;
}

std::shared_ptr<TPresenter> SetPresenter(std::shared_ptr<TPresenter> Presenter) {
  if (!Presenter) Presenter = std::make_shared<TStandardErrorPresenter>();
  PresenterSlot& S = Slot();
  std::lock_guard Lock(S.Mutex);
  std::shared_ptr<TPresenter> Previous = std::move(S.Current);
  S.Current = std::move(Presenter);
  if (!Previous) Previous = std::make_shared<TStandardErrorPresenter>();
  return Previous;
}

}  // namespace zephrin
