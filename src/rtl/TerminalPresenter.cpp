// The terminal presenter.
#include "zephrin/rtl/TerminalPresenter.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <vector>

namespace zephrin {

namespace {

constexpr int KeyEnd = -1;
constexpr int KeyCtrlC = 0x03;
constexpr int KeyCtrlD = 0x04;
constexpr int KeyBackspace = 0x08;
constexpr int KeyTab = 0x09;
constexpr int KeyEscape = 0x1b;
constexpr int KeyDelete = 0x7f;

// Single keys without echo for the lifetime of the guard; the terminal's
// settings come back on every way out.
class TRawMode {
 public:
  explicit TRawMode(int Fd) : FFd(Fd) {
    // If the settings can't be read, as when Fd is no terminal, FActive stays false and the
    // destructor restores nothing.
    if (tcgetattr(Fd, &FSaved) != 0) return;
    termios Raw = FSaved;
    // Without ICANON keys arrive one by one instead of by line, and without ISIG Ctrl-C arrives as
    // a byte instead of raising a signal that could end the program with echo still off.
    Raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG));
    // With ICRNL off Enter arrives as CR, which is why the readers below accept both CR and LF.
    // IXON off lets Ctrl-S and Ctrl-Q through as keys.
    Raw.c_iflag &= static_cast<tcflag_t>(~(ICRNL | IXON));
    // A read blocks until one byte is there, with no timeout.
    Raw.c_cc[VMIN] = 1;
    Raw.c_cc[VTIME] = 0;
    FActive = tcsetattr(Fd, TCSANOW, &Raw) == 0;
  }
  TRawMode(const TRawMode&) = delete;
  TRawMode& operator=(const TRawMode&) = delete;
  ~TRawMode() {
    if (FActive) tcsetattr(FFd, TCSANOW, &FSaved);
  }

 private:
  int FFd;
  termios FSaved{};
  bool FActive = false;
};

struct TAbsPos {
  int Left = 0;
  int Top = 0;
};

// Sums the offsets up to, but not including, the form, which makes labels in different containers
// comparable: Top 10 inside a panel at Top 40 gives 50.
TAbsPos AbsolutePosition(const TControl* C) {
  TAbsPos P;
  for (; C != nullptr && dynamic_cast<const TForm*>(C) == nullptr; C = C->Parent()) {
    P.Left += C->Left();
    P.Top += C->Top();
  }
  return P;
}

// Walks depth first and lists a container ahead of its own children.
void Collect(const TWinControl* W, std::vector<TControl*>& Out) {
  for (int I = 0; I < W->ControlCount(); ++I) {
    TControl* C = W->Controls(I);
    Out.push_back(C);
    if (auto* Inner = dynamic_cast<TWinControl*>(C)) Collect(Inner, Out);
  }
}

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

TTerminalPresenter::TTerminalPresenter(int InFd, int OutFd) : FInFd(InFd), FOutFd(OutFd) {}

// A write may take only part of the data, so the loop goes on from where it stopped. An
// interrupted call is repeated; on another error the rest is dropped without notice.
void TTerminalPresenter::Write(const std::string& S) const {
  const char* P = S.data();
  std::size_t Left = S.size();
  while (Left > 0) {
    ssize_t N = ::write(FOutFd, P, Left);
    if (N < 0) {
      if (errno == EINTR) continue;
      return;
    }
    P += N;
    Left -= static_cast<std::size_t>(N);
  }
}

int TTerminalPresenter::ReadKey() const {
  unsigned char C = 0;
  for (;;) {
    ssize_t N = ::read(FInFd, &C, 1);
    if (N == 1) return C;
    if (N < 0 && errno == EINTR) continue;
    // End of input and read errors both become KeyEnd, which can't collide with a real byte, as
    // those are 0 to 255.
    return KeyEnd;
  }
}

// Returns true when the field is accepted and false when the user cancels or input ends. Keys go
// straight into Edit, so its current text is the starting point and is shown after the prompt
// unless it is secret.
bool TTerminalPresenter::EditField(TEdit& Edit, const std::string& Prompt) {
  const bool Secret = Edit.PasswordChar() != 0;
  Write(Prompt);
  if (!Secret) Write(Edit.Text());
  for (;;) {
    int Key = ReadKey();
    switch (Key) {
      case KeyEnd:
      case KeyCtrlC:
      case KeyCtrlD:
      case KeyEscape: Write("\r\n"); return false;
      case '\r':
      case '\n':
      case KeyTab: Write("\r\n"); return true;
      case KeyBackspace:
      case KeyDelete:
        if (!Edit.Text().empty()) {
          Edit.Backspace();
          // Steps back, overwrites the character with a space and steps back again, since "\b"
          // alone only moves the cursor. Secret fields echo nothing, so there is nothing to wipe.
          if (!Secret) Write("\b \b");
        }
        break;
      default:
        if (Key < 0x20) break;
        if (!Edit.TypeChar(static_cast<char>(Key))) {
          Write("\a");
        } else if (!Secret) {
          Write(std::string(1, static_cast<char>(Key)));
        }
    }
  }
}

TModalResult TTerminalPresenter::ShowModal(TForm& Form) {
  // Held for the whole dialog so that prompts and keys of two threads don't mix. It is declared
  // before Raw, so the terminal's settings are back before the next dialog can start.
  std::lock_guard Lock(FMutex);
  TRawMode Raw(FInFd);

  Write("\r\n" + Form.Caption() + "\r\n");

  std::vector<TControl*> All;
  Collect(&Form, All);

  // Labels that name no field, a line per row (by their top position).
  std::map<int, std::vector<std::pair<int, std::string>>> Rows;
  std::map<const TWinControl*, std::string> Prompts;
  for (TControl* C : All) {
    auto* L = dynamic_cast<TLabel*>(C);
    if (L == nullptr || !L->IsShowingEnabled()) continue;
    std::string Text = StripAccelChar(L->Caption());
    // A label tied to a control becomes that control's prompt and is kept out of the text rows.
    if (L->FocusControl() != nullptr) {
      Prompts[L->FocusControl()] = Text;
      continue;
    }
    if (Text.empty()) continue;
    TAbsPos P = AbsolutePosition(L);
    Rows[P.Top].push_back({P.Left, Text});
  }
  for (auto& [Top, Items] : Rows) {
    // Pairs sort by their left position first, so a row reads from left to right whatever order
    // the controls were collected in: "b" at 80 and "a" at 8 print as "a b".
    std::sort(Items.begin(), Items.end());
    std::string Line;
    for (const auto& Item : Items) Line += (Line.empty() ? "" : " ") + Item.second;
    Write(Line + "\r\n");
  }

  std::vector<TEdit*> Edits;
  for (TWinControl* W : Form.TabList())
    if (auto* E = dynamic_cast<TEdit*>(W); E != nullptr && E->CanFocus()) Edits.push_back(E);

  auto PromptOf = [&](TEdit* E) {
    auto It = Prompts.find(E);
    // A field without a label is prompted by its component name.
    std::string P = It != Prompts.end() ? It->second : E->Name();
    return P + " ";
  };

  std::size_t Start = 0;
  // Input begins at the active control if it is one of the fields, otherwise at the first. Fields
  // ahead of it are only displayed.
  if (auto It = std::find(Edits.begin(), Edits.end(), Form.ActiveControl()); It != Edits.end())
    Start = static_cast<std::size_t>(It - Edits.begin());
  for (std::size_t I = 0; I < Start; ++I) Write(PromptOf(Edits[I]) + Edits[I]->DisplayText() + "\r\n");

  // Clicking the cancel button lets its handler run and choose the result; mrCancel fills in when
  // there is no button or no result was set.
  auto Cancel = [&Form]() {
    if (TButton* B = Form.CancelButton()) B->Click();
    if (Form.ModalResult() == mrNone) Form.SetModalResult(mrCancel);
    return Form.ModalResult();
  };

  for (std::size_t I = Start; I < Edits.size(); ++I) {
    Form.SetActiveControl(Edits[I]);
    if (!EditField(*Edits[I], PromptOf(Edits[I]))) return Cancel();
  }
  // Accepting the last field stands for pressing the default button.
  if (TButton* B = Form.DefaultButton()) B->Click();
  if (Form.ModalResult() == mrNone) Form.SetModalResult(mrOk);
  return Form.ModalResult();
}

TModalResult TTerminalPresenter::MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int) {
  std::lock_guard Lock(FMutex);
  std::string Text = std::string(MsgDlgTypeCaption(DlgType)) + ": " + Msg;
  if (Text.empty() || Text.back() != '\n') Text += "\n";
  std::vector<TMsgDlgBtn> Offered;
  for (int B = mbYes; B <= mbHelp; ++B)
    if (Buttons.Contains(static_cast<TMsgDlgBtn>(B))) Offered.push_back(static_cast<TMsgDlgBtn>(B));
  // With nothing to choose, the message is printed and answered at once without waiting for a key.
  if (Offered.empty() || (Offered.size() == 1 && Offered[0] == mbOK)) {
    Write(Text);
    return mrOk;
  }
  std::string Choice;
  for (TMsgDlgBtn B : Offered) Choice += std::string(Choice.empty() ? "" : " / ") + ButtonCaption(B);
  Write(Text + "[" + Choice + "] ");
  TRawMode Raw(FInFd);
  for (;;) {
    int Key = ReadKey();
    if (Key == KeyEnd || Key == KeyCtrlC || Key == KeyCtrlD || Key == KeyEscape) {
      Write("\r\n");
      // Leaving without an answer picks Cancel, then No, and failing both the first offered
      // button, which is also what Enter picks.
      if (Buttons.Contains(mbCancel)) return mrCancel;
      if (Buttons.Contains(mbNo)) return mrNo;
      return ModalResultOf(Offered.front());
    }
    if ((Key == '\r' || Key == '\n')) {
      Write("\r\n");
      return ModalResultOf(Offered.front());
    }
    // Key and caption are both lowered within A to Z, so "Y" and "y" each select "Yes".
    char K = static_cast<char>(Key >= 'A' && Key <= 'Z' ? Key - 'A' + 'a' : Key);
    for (TMsgDlgBtn B : Offered) {
      char First = ButtonCaption(B)[0];
      First = static_cast<char>(First >= 'A' && First <= 'Z' ? First - 'A' + 'a' : First);
      if (First == K) {
        Write("\r\n");
        return ModalResultOf(B);
      }
    }
    Write("\a");
  }
}

bool InstallTerminalPresenterIfInteractive() {
  if (isatty(STDIN_FILENO) == 0) return false;
  // With standard output redirected, dialogs go to standard error and stay out of the redirected
  // data.
  int Out = isatty(STDOUT_FILENO) != 0 ? STDOUT_FILENO : STDERR_FILENO;
  SetPresenter(std::make_shared<TTerminalPresenter>(STDIN_FILENO, Out));
  return true;
}

namespace {
// The library's start-up: a terminal user is asked on the terminal.
[[maybe_unused]] const bool TerminalPresenterInstalled = InstallTerminalPresenterIfInteractive();
}  // namespace

}  // namespace zephrin
