// A presenter for tests: records what was shown and answers from a script.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "zephrin/rtl/Presenter.h"

namespace zephrin {

/// Records message dialogs and forms instead of showing them. Message
/// dialogs are answered from the scripted results in order, then with
/// `DefaultMessageResult`; forms are handed to `FormHandler` (which may fill
/// in the form and returns the modal result) or answered `mrCancel`.
class TRecordingPresenter : public TPresenter {
 public:
  struct MessageRecord {
    std::string Msg;
    TMsgDlgType DlgType;
    TMsgDlgButtons Buttons;
    int HelpCtx;
  };
  using TFormHandler = std::function<TModalResult(TForm& Form)>;

  TModalResult ShowModal(TForm& Form) override;
  TModalResult MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx) override;

  /// Queues the answer of the next message dialog.
  void ScriptMessageResult(TModalResult Result);
  void SetDefaultMessageResult(TModalResult Result);
  void SetFormHandler(TFormHandler Handler);

  /// Copies of what was recorded so far.
  std::vector<MessageRecord> Messages() const;
  /// Only the texts of the message dialogs.
  std::vector<std::string> MessageTexts() const;
  /// How many forms were shown.
  int FormCount() const;
  void ClearRecords();

 private:
  mutable std::mutex FMutex;
  std::vector<MessageRecord> FMessages;
  std::deque<TModalResult> FScript;
  TModalResult FDefaultMessageResult = mrOk;
  TFormHandler FFormHandler;
  int FFormCount = 0;
};

}  // namespace zephrin
