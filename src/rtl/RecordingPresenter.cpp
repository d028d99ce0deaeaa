// The recording presenter for tests: it keeps every message dialog shown,
// answers from its script and then with a default result, and hands forms to a
// handler, run outside the lock since it may show dialogs itself.
#include "zephrin/rtl/RecordingPresenter.h"

namespace zephrin {

TModalResult TRecordingPresenter::ShowModal(TForm& Form) {
  TFormHandler Handler;
  {
    std::lock_guard Lock(FMutex);
    ++FFormCount;
    Handler = FFormHandler;
  }
  // The handler runs unlocked: it may show message dialogs itself.
  return Handler ? Handler(Form) : mrCancel;
}

TModalResult TRecordingPresenter::MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                                             int HelpCtx) {
  std::lock_guard Lock(FMutex);
  FMessages.push_back(MessageRecord{Msg, DlgType, Buttons, HelpCtx});
  if (FScript.empty()) return FDefaultMessageResult;
  TModalResult R = FScript.front();
  FScript.pop_front();
  return R;
}

void TRecordingPresenter::ScriptMessageResult(TModalResult Result) {
  std::lock_guard Lock(FMutex);
  FScript.push_back(Result);
}

void TRecordingPresenter::SetDefaultMessageResult(TModalResult Result) {
  std::lock_guard Lock(FMutex);
  FDefaultMessageResult = Result;
}

void TRecordingPresenter::SetFormHandler(TFormHandler Handler) {
  std::lock_guard Lock(FMutex);
  FFormHandler = std::move(Handler);
}

std::vector<TRecordingPresenter::MessageRecord> TRecordingPresenter::Messages() const {
  std::lock_guard Lock(FMutex);
  return FMessages;
}

std::vector<std::string> TRecordingPresenter::MessageTexts() const {
  std::lock_guard Lock(FMutex);
  std::vector<std::string> R;
  for (const MessageRecord& M : FMessages) R.push_back(M.Msg);
  return R;
}

int TRecordingPresenter::FormCount() const {
  std::lock_guard Lock(FMutex);
  return FFormCount;
}

void TRecordingPresenter::ClearRecords() {
  std::lock_guard Lock(FMutex);
  FMessages.clear();
  FFormCount = 0;
}

}  // namespace zephrin
