// The terminal presenter.
#include "zephrin/rtl/TerminalPresenter.h"

#include <unistd.h>

#include <vector>

#include "rtl/TerminalForm.h"
#include "rtl/TerminalIO.h"

namespace zephrin {

using namespace terminal;

namespace {

// The captions serve twice: MessageDlg prints them in the prompt and takes their first letter as
// the key that picks the button, so rewording one changes its key.
const char* ButtonCaption(TMsgDlgBtn B) {
  switch (B) {
    case mbYes: return "Yes";
    case mbNo: return "No";
    case mbOK: return "OK";
    case mbCancel: return "Cancel";
    case mbAbort: return "Abort";
    case mbRetry: return "Retry";
    case mbIgnore: return "Ignore";
    case mbAll: return "All";
    case mbNoToAll: return "No to All";
    case mbYesToAll: return "Yes to All";
    case mbHelp: return "Help";
  }
  return "";
}

}  // namespace

TTerminalPresenter::TTerminalPresenter(int InFd, int OutFd) : FIO(std::make_unique<TTerminalIO>(InFd, OutFd)) {}

TTerminalPresenter::~TTerminalPresenter() = default;

TModalResult TTerminalPresenter::ShowModal(TForm& Form) {
  // Held until the dialog ends, so dialogs from several threads take turns. Raw is declared after
  // it and so restores the terminal before the lock is released.
  std::lock_guard Lock(FMutex);
  TRawMode Raw(FIO->InFd());
  return RunForm(*FIO, Form);
}

TModalResult TTerminalPresenter::MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int) {
  std::lock_guard Lock(FMutex);
  std::string Text = std::string(MsgDlgTypeCaption(DlgType)) + ": " + Msg;
  if (Text.empty() || Text.back() != '\n') Text += "\n";
  std::vector<TMsgDlgBtn> Offered;
  // Collects the buttons in enum order, which fixes both the prompt's order and the default,
  // Offered.front().
  for (int B = mbYes; B <= mbHelp; ++B)
    if (Buttons.Contains(static_cast<TMsgDlgBtn>(B))) Offered.push_back(static_cast<TMsgDlgBtn>(B));
  FIO->NewLine();
  // With nothing to choose, the message is written and the call returns without waiting for a key.
  if (Offered.empty() || (Offered.size() == 1 && Offered[0] == mbOK)) {
    FIO->Write(Text);
    return mrOk;
  }
  std::string Choice;
  // Yes and No give "[Yes / No] ".
  for (TMsgDlgBtn B : Offered) Choice += std::string(Choice.empty() ? "" : " / ") + ButtonCaption(B);
  FIO->Write(Text + "[" + Choice + "] ");
  TRawMode Raw(FIO->InFd());
  for (;;) {
    int Key = FIO->ReadKey();
    // The end of input counts as cancel, so a closed terminal ends the loop. The answer is Cancel
    // if offered, else No, else the first button.
    if (IsCancel(Key)) {
      FIO->Write("\r\n");
      if (Buttons.Contains(mbCancel)) return mrCancel;
      if (Buttons.Contains(mbNo)) return mrNo;
      return ModalResultOf(Offered.front());
    }
    if (IsEnter(Key)) {
      FIO->Write("\r\n");
      return ModalResultOf(Offered.front());
    }
    // Letters match in either case: 'Y' (0x59) becomes 'y' (0x79).
    char K = static_cast<char>(Key >= 'A' && Key <= 'Z' ? Key - 'A' + 'a' : Key);
    for (TMsgDlgBtn B : Offered) {
      char First = ButtonCaption(B)[0];
      First = static_cast<char>(First >= 'A' && First <= 'Z' ? First - 'A' + 'a' : First);
      if (First == K) {
        FIO->Write("\r\n");
        return ModalResultOf(B);
      }
    }
    FIO->Write("\a");
  }
}

bool InstallTerminalPresenterIfInteractive() {
  if (isatty(STDIN_FILENO) == 0) return false;
  // With standard output redirected, prompts go to standard error and stay out of the redirected
  // output.
  int Out = isatty(STDOUT_FILENO) != 0 ? STDOUT_FILENO : STDERR_FILENO;
  SetPresenter(std::make_shared<TTerminalPresenter>(STDIN_FILENO, Out));
  return true;
}

namespace {
// The library's start-up: a terminal user is asked on the terminal.
[[maybe_unused]] const bool TerminalPresenterInstalled = InstallTerminalPresenterIfInteractive();
}  // namespace

}  // namespace zephrin
