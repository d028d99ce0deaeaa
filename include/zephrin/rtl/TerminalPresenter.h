// A presenter that shows forms and message dialogs on a terminal.
#pragma once

#include <mutex>
#include <string>

#include "zephrin/rtl/Forms.h"
#include "zephrin/rtl/Presenter.h"

namespace zephrin {

/// Shows a modal form as text: its caption, its labels (a line per row of
/// labels), then one prompt per enabled edit in tab order, starting at the
/// focused control; edits before it are shown with their text. Keys: Enter
/// or Tab moves on (Enter in the last field clicks the default button);
/// Backspace deletes; Escape, Ctrl+C, Ctrl+D or the end of input click the
/// cancel button (Cancel). A field refuses characters beyond its
/// `MaxLength` (the terminal bell sounds). A field with a password character
/// echoes nothing, and its text is never written out.
///
/// Message dialogs print their text; with more than an OK button the user
/// picks one by its first letter (end of input: Cancel when offered).
///
/// When standard input is a terminal, this presenter is installed when the
/// library starts (prompts go to standard output, or standard error when
/// standard output is not a terminal).
class TTerminalPresenter : public TPresenter {
 public:
  /// Reads keys from `InFd` and writes to `OutFd`. When `InFd` is a
  /// terminal it is switched to reading single keys without echo while a
  /// form or dialog is shown, and restored afterwards.
  explicit TTerminalPresenter(int InFd = 0, int OutFd = 1);

  TModalResult ShowModal(TForm& Form) override;
  TModalResult MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx) override;

 private:
  void Write(const std::string& S) const;
  /// Reads one key; -1 at the end of input.
  int ReadKey() const;
  /// Edits one field; false when the user cancelled.
  bool EditField(TEdit& Edit, const std::string& Prompt);

  std::mutex FMutex;
  int FInFd;
  int FOutFd;
};

/// Installs a `TTerminalPresenter` when standard input is a terminal and no
/// other presenter was chosen; returns whether it did. Runs once when the
/// library starts.
bool InstallTerminalPresenterIfInteractive();

}  // namespace zephrin
