// A presenter that shows forms and message dialogs on a terminal.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "zephrin/rtl/Forms.h"
#include "zephrin/rtl/Presenter.h"

namespace zephrin {

namespace terminal {
class TTerminalIO;
}

/// Shows a modal form as lines of text for an 80 × 24 terminal and lets the
/// user work every control of the form model with the keyboard.
///
/// The form is drawn first: its caption; a line per row of labels (a label
/// that names a control is that control's prompt instead), group box
/// captions as "-- Caption --", the pages of a page control with the shown
/// one in brackets (only the controls of shown pages appear), a line per
/// control with its state, "Status: " and the status bar's panels, and a
/// line of keys. Every line is cut to the screen width.
///
/// Then the focused control (the form's `ActiveControl`, else the first in
/// tab order) gets a line starting with "> " and takes the keys:
///
/// - everywhere: Tab or Down moves the focus to the next focusable control
///   in tab order, Shift+Tab or Up to the previous one (through
///   `TForm::FocusControl`, so the control left fires `OnExit`); Enter
///   presses the default button (without one the form closes with `mrOk`);
///   Escape, Ctrl+C, Ctrl+D or the end of input press the cancel button and
///   close the form (`mrCancel` unless the button set another result);
///   Ctrl+L draws the form again;
/// - an edit: typed characters and Backspace edit the text, refused beyond
///   `MaxLength` (the bell sounds); a field with a password character echoes
///   nothing and its text is never written out; Enter moves to the next
///   edit or editable combo box after it in tab order, and presses the
///   default button from the last one;
/// - a combo box: an editable one takes text like an edit; Down (or Space in
///   a drop-down list) opens its list (`DropDown`, which fires `OnDropDown`),
///   shows the entries numbered and chooses the one whose number is typed
///   with Enter (`Select`); Enter alone or Escape keeps the text;
/// - a check box: Space toggles it (`Toggle`); a button: Space or Enter
///   presses it (`Click`), then the form is drawn again;
/// - a list box: its entries are shown numbered with their selection; a
///   number and Enter clicks that entry (`ClickItem`: in a multi-selection
///   list it flips the entry's selection);
/// - a memo: its lines are shown numbered; "n" and Enter edits line n (the
///   number after the last adds a line), "dn" deletes it, "in" inserts an
///   empty line before it; Escape while editing a line keeps it as it was.
///   A read-only memo and a rich-text area are only shown;
/// - a tree view: its nodes are shown indented;
/// - a page control: Space or Right shows the next page, Left the previous,
///   a digit the page of that number; then the form is drawn again.
///
/// Lists, memos and trees show at most 16 entries at a time; PgDn/PgUp (or
/// "+" and "-") page through longer ones. An exception from an event handler
/// is reported through `Application->HandleException` and the form stays
/// open.
///
/// Message dialogs print their text; with more than an OK button the user
/// picks one by its first letter (Enter: the first offered; end of input or
/// Escape: Cancel when offered, else No, else the first).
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
  ~TTerminalPresenter() override;

  TModalResult ShowModal(TForm& Form) override;
  TModalResult MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx) override;

 private:
  // Recursive: a form's event handler may show a message or another form.
  std::recursive_mutex FMutex;
  std::unique_ptr<terminal::TTerminalIO> FIO;
};

/// Installs a `TTerminalPresenter` when standard input is a terminal and no
/// other presenter was chosen; returns whether it did. Runs once when the
/// library starts.
bool InstallTerminalPresenterIfInteractive();

}  // namespace zephrin
