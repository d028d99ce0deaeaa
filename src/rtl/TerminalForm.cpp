// A modal form worked on the terminal.
//
// The form is drawn once as text (caption, a line per row of labels and per
// control, the status bar, a line of keys), and again after a button press,
// a page change or Ctrl+L. Then the focused control gets a line of its own,
// starting with "> ", and takes the keys until one moves the focus: Tab and
// Shift+Tab (or Down and Up) go through the focusable controls in tab order,
// Enter presses the default button (in a text field it moves to the next
// text field first), Escape presses the cancel button. Lists, memos and trees
// show their entries, at most a page at a time, under their line; entries
// are chosen by number.
#include "rtl/TerminalForm.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "rtl/TerminalDraw.h"
#include "zephrin/rtl/Application.h"
#include "zephrin/rtl/ComControls.h"
#include "zephrin/rtl/StdControls.h"

namespace zephrin::terminal {

namespace {

// Columns an edited text keeps however long its prompt is.
constexpr std::size_t MinTextRoom = 20;

// What a key does to the focus or the form.
enum TMove {
  mvNone,       // the key means nothing here
  mvStay,       // handled; the control's line is shown again
  mvNext,       // focus the next control in tab order
  mvPrev,       // focus the previous one
  mvNextField,  // focus the next text field, or press the default button
  mvDefault,    // press the default button
  mvCancel,     // press the cancel button
  mvRedraw,     // draw the form again
};

TMove MoveOf(int Key) {
  if (Key == KeyTab || Key == KeyDown) return mvNext;
  if (Key == KeyShiftTab || Key == KeyUp) return mvPrev;
  if (IsEnter(Key)) return mvDefault;
  if (IsCancel(Key)) return mvCancel;
  if (Key == KeyCtrlL) return mvRedraw;
  return mvNone;
}

// Keys that end the editing of a text.
bool EndsText(int Key) {
  return IsEnter(Key) || IsCancel(Key) || Key == KeyTab || Key == KeyShiftTab || Key == KeyCtrlL || Key == KeyUp ||
         Key == KeyDown || Key == KeyPageUp || Key == KeyPageDown;
}

bool IsDigit(int Key) { return Key >= '0' && Key <= '9'; }

// The number typed, or 0 for none (or one too large to be an entry).
int NumberOf(const std::string& Digits) {
  if (Digits.empty() || Digits.size() > 6) return 0;
  return std::stoi(Digits);
}

bool IsTextField(const TWinControl* W) {
  if (dynamic_cast<const TEdit*>(W) != nullptr) return true;
  auto* C = dynamic_cast<const TComboBox*>(W);
  return C != nullptr && C->Style() != csDropDownList;
}

bool IsReadOnlyMemo(const TMemo& M) { return M.ReadOnly() || dynamic_cast<const TRichEdit*>(&M) != nullptr; }

class TFormSession {
 public:
  TFormSession(const TTerminalIO& IO, TForm& Form) : FIO(IO), FForm(Form), FView(Form) {}

  TModalResult Run() {
    Draw();
    for (;;) {
      if (FForm.ModalResult() != mrNone) break;
      TWinControl* W = FForm.ActiveControl();
      if (W == nullptr || !IsFocusable(W)) {
        std::vector<TWinControl*> List = Focusable();
        if (!List.empty()) {
          if (W == nullptr)
            FForm.SetActiveControl(List.front());
          else
            FForm.FocusControl(List.front());
          continue;
        }
        Apply(WorkNothing(), nullptr);
        continue;
      }
      TMove M = Work(*W);
      if (FForm.ModalResult() != mrNone) break;
      Apply(M, W);
    }
    FIO.NewLine();
    return FForm.ModalResult();
  }

 private:
  // --- Moving the focus ----------------------------------------------------------

  void Apply(TMove M, TWinControl* From) {
    switch (M) {
      case mvNext:
      case mvPrev: {
        std::vector<TWinControl*> List = Focusable();
        if (List.empty()) return;
        auto It = std::find(List.begin(), List.end(), From);
        auto N = static_cast<std::ptrdiff_t>(List.size());
        std::ptrdiff_t I = It == List.end() ? (M == mvNext ? -1 : 0) : It - List.begin();
        I = ((I + (M == mvNext ? 1 : -1)) % N + N) % N;
        FForm.FocusControl(List[static_cast<std::size_t>(I)]);
        return;
      }
      case mvNextField: {
        std::vector<TWinControl*> List = Focusable();
        auto It = std::find(List.begin(), List.end(), From);
        if (It != List.end()) {
          auto Next = std::find_if(It + 1, List.end(), IsTextField);
          if (Next != List.end()) {
            FForm.FocusControl(*Next);
            return;
          }
        }
        PressDefault();
        return;
      }
      case mvDefault: PressDefault(); return;
      case mvCancel: PressCancel(); return;
      case mvRedraw: Draw(); return;
      case mvNone:
      case mvStay: return;
    }
  }

  void PressDefault() {
    TButton* B = FForm.DefaultButton();
    if (B == nullptr) {
      FForm.SetModalResult(mrOk);
      return;
    }
    Guard([B] { B->Click(); });
    if (FForm.ModalResult() == mrNone) Draw();
  }

  void PressCancel() {
    if (TButton* B = FForm.CancelButton()) Guard([B] { B->Click(); });
    if (FForm.ModalResult() == mrNone) FForm.SetModalResult(mrCancel);
  }

  // Runs what a user action triggers; an exception is reported and the form
  // stays open.
  void Guard(const std::function<void()>& Action) {
    try {
      Action();
    } catch (...) {
      FIO.NewLine();
      Application->HandleException(&FForm);
    }
  }

  // --- Keys for one control ----------------------------------------------------

  // Edits a text on the current line: `Head`, then the text (nothing of a
  // secret one). Printable keys go to `Type` (refused: the bell sounds),
  // Backspace to `Back`; returns the first key that `Ends` the editing. A
  // text too long for the line shows its end after "<".
  int EditText(const std::string& Head, const std::function<std::string()>& Text, const std::function<bool(char)>& Type,
               const std::function<void()>& Back, bool Secret, const std::function<bool(int)>& Ends = EndsText) const {
    const std::string Shown = Fit(Head, LineWidth - MinTextRoom);
    const std::size_t Room = LineWidth - Columns(Shown);
    bool Scrolled = false;
    auto Render = [&] {
      std::string T = Secret ? std::string() : Clean(Text());
      Scrolled = Columns(T) > Room;
      return Shown + (Scrolled ? "<" + Tail(T, Room - 1) : T);
    };
    FIO.Write(Render());
    for (;;) {
      int Key = FIO.ReadKey();
      if (Ends(Key)) {
        FIO.Write("\r\n");
        return Key;
      }
      if (IsPrintable(Key)) {
        if (!Type(static_cast<char>(Key))) {
          FIO.Write("\a");
        } else if (!Secret) {
          if (!Scrolled && Columns(Text()) <= Room)
            FIO.Write(std::string(1, static_cast<char>(Key)));
          else
            FIO.Write("\r" + Render() + "\x1b[K");
        }
      } else if (IsBackspace(Key)) {
        std::string Before = Text();
        if (Before.empty()) continue;
        Back();
        if (Secret) continue;
        if (!Scrolled && static_cast<unsigned char>(Before.back()) < 0x80)
          FIO.Write("\b \b");
        else
          FIO.Write("\r" + Render() + "\x1b[K");
      }
    }
  }

  // Shows `Lines` (the last one without a line break: the cursor stays
  // after it) and reads keys: `Act` handles those it knows (mvNone: not
  // known), the rest move the focus. After a handled key the lines are shown
  // again, unless the form closed.
  TMove Keys(const std::function<std::vector<std::string>()>& Lines, const std::function<TMove(int)>& Act) {
    auto Show = [&] {
      std::vector<std::string> L = Lines();
      for (std::size_t I = 0; I < L.size(); ++I) FIO.Write(Fit(L[I]) + (I + 1 < L.size() ? "\r\n" : ""));
    };
    Show();
    for (;;) {
      int Key = FIO.ReadKey();
      TMove M = Act ? Act(Key) : mvNone;
      if (M == mvNone) M = MoveOf(Key);
      if (M == mvNone) {
        if (IsPrintable(Key)) FIO.Write("\a");  // nothing to type into
        continue;
      }
      if (FForm.ModalResult() != mrNone) return mvStay;
      FIO.NewLine();
      if (M != mvStay) return M;
      Show();
    }
  }

  TMove WorkNothing() {
    return Keys([] { return std::vector<std::string>{"> (nothing to focus)"}; }, nullptr);
  }

  TMove Work(TWinControl& W) {
    if (auto* E = dynamic_cast<TEdit*>(&W)) return WorkEdit(*E);
    if (auto* C = dynamic_cast<TComboBox*>(&W)) return WorkCombo(*C);
    if (auto* C = dynamic_cast<TCheckBox*>(&W)) return WorkCheck(*C);
    if (auto* B = dynamic_cast<TButton*>(&W)) return WorkButton(*B);
    if (auto* L = dynamic_cast<TListBox*>(&W)) return WorkList(*L);
    if (auto* M = dynamic_cast<TMemo*>(&W)) return WorkMemo(*M);
    if (auto* T = dynamic_cast<TTreeView*>(&W)) return WorkTree(*T);
    if (auto* P = dynamic_cast<TPageControl*>(&W)) return WorkPages(*P);
    return Keys([&W] { return std::vector<std::string>{"> " + W.Name()}; }, nullptr);
  }

  TMove WorkEdit(TEdit& E) {
    int Key = EditText(
        "> " + Prompt(E), [&E] { return E.Text(); }, [&E](char C) { return E.TypeChar(C); }, [&E] { E.Backspace(); },
        E.PasswordChar() != 0);
    return IsEnter(Key) ? mvNextField : MoveOf(Key);
  }

  TMove WorkCombo(TComboBox& C) {
    if (C.Style() == csDropDownList)
      return Keys([&] { return std::vector<std::string>{"> " + Summary(C) + "  (Space: list)"}; },
                  [&](int Key) { return Key == ' ' || Key == KeyDown ? OpenList(C) : mvNone; });
    for (;;) {
      int Key = EditText(
          "> " + Prompt(C), [&C] { return C.Text(); },
          [&C](char Ch) {
            C.SetText(C.Text() + Ch);
            return true;
          },
          [&C] {
            std::string T = C.Text();
            T.pop_back();
            C.SetText(T);
          },
          false);
      if (Key != KeyDown) return IsEnter(Key) ? mvNextField : MoveOf(Key);
      OpenList(C);
      if (FForm.ModalResult() != mrNone) return mvStay;
    }
  }

  // Drops the combo's list down (its OnDropDown fills it) and lets the user
  // choose an entry by number.
  TMove OpenList(TComboBox& C) {
    FIO.NewLine();
    Guard([&C] { C.DropDown(); });
    if (FForm.ModalResult() != mrNone) return mvStay;
    const TStringList& Items = C.Items();
    std::size_t Page = C.ItemIndex() > 0 ? static_cast<std::size_t>(C.ItemIndex()) / PageSize : 0;
    for (;;) {
      std::size_t Count = static_cast<std::size_t>(Items.Count());
      Page = std::min(Page, PageCount(Count) - 1);
      FIO.Line("  " + Prompt(C) + (Count == 0 ? "(no entries)" : PageNote(Page, Count)));
      for (std::size_t I = Page * PageSize; I < Count && I < (Page + 1) * PageSize; ++I) {
        int Index = static_cast<int>(I);
        FIO.Line(Entry(I, Index == C.ItemIndex() ? "* " : "  ", Items.Strings(Index)));
      }
      std::string Digits;
      int Key = EditText(
          "  Number and Enter: choose; Enter alone: keep: ", [&] { return Digits; },
          [&](char Ch) { return TypeDigit(Digits, Ch); }, [&] { Digits.pop_back(); }, false,
          [](int K) { return EndsText(K) || K == '+' || K == '-'; });
      if (Key == KeyPageDown || Key == '+') {
        ++Page;
      } else if (Key == KeyPageUp || Key == '-') {
        Page = Page > 0 ? Page - 1 : 0;
      } else if (IsEnter(Key) && !Digits.empty()) {
        int N = NumberOf(Digits);
        if (N >= 1 && N <= static_cast<int>(Count)) {
          Guard([&C, N] { C.Select(N - 1); });
          return mvStay;
        }
        FIO.Write("\a");
      } else {
        return mvStay;  // Enter alone, Escape and the rest keep the text
      }
    }
  }

  static bool TypeDigit(std::string& Digits, char C) {
    if (!IsDigit(C) || Digits.size() >= 6) return false;
    Digits += C;
    return true;
  }

  TMove WorkCheck(TCheckBox& C) {
    return Keys([&] { return std::vector<std::string>{"> " + Summary(C) + "  (Space: toggle)"}; },
                [&](int Key) {
                  if (Key != ' ') return mvNone;
                  Guard([&C] { C.Toggle(); });
                  return mvStay;
                });
  }

  TMove WorkButton(TButton& B) {
    return Keys([&] { return std::vector<std::string>{"> " + Summary(B) + "  (Space or Enter: press)"}; },
                [&](int Key) {
                  if (Key != ' ' && !IsEnter(Key)) return mvNone;
                  FIO.NewLine();
                  Guard([&B] { B.Click(); });
                  return mvRedraw;
                });
  }

  TMove WorkPages(TPageControl& P) {
    return Keys([&] { return std::vector<std::string>{"> " + PagesText(P) + "  (Space: next page, 1-9: page)"}; },
                [&](int Key) {
                  int N = P.PageCount();
                  if (N == 0) return mvNone;
                  int I = 0;
                  while (I < N && P.Pages(I) != P.ActivePage()) ++I;
                  if (Key == ' ' || Key == KeyRight)
                    I = (I + 1) % N;
                  else if (Key == KeyLeft)
                    I = (I + N - 1) % N;
                  else if (Key >= '1' && Key <= '9' && Key - '1' < N)
                    I = Key - '1';
                  else
                    return mvNone;
                  P.SetActivePage(P.Pages(I));
                  return mvRedraw;
                });
  }

  TMove WorkTree(TTreeView& T) {
    std::size_t Page = 0;
    return Keys(
        [&] {
          std::vector<std::string> Nodes;
          Flatten(T.Items(), 0, Nodes);
          Page = std::min(Page, PageCount(Nodes.size()) - 1);
          std::vector<std::string> L{"> " + Prompt(T) +
                                     (Nodes.empty() ? "(empty)" : PageNote(Page, Nodes.size(), "nodes"))};
          for (std::size_t I = Page * PageSize; I < Nodes.size() && I < (Page + 1) * PageSize; ++I)
            L.push_back("    " + Nodes[I]);
          L.emplace_back("  ");
          return L;
        },
        [&](int Key) {
          if (Key == KeyPageDown || Key == '+') {
            ++Page;
            return mvStay;
          }
          if (Key == KeyPageUp || Key == '-') {
            Page = Page > 0 ? Page - 1 : 0;
            return mvStay;
          }
          return mvNone;
        });
  }

  TMove WorkList(TListBox& L) {
    std::size_t Page = L.ItemIndex() > 0 ? static_cast<std::size_t>(L.ItemIndex()) / PageSize : 0;
    for (;;) {
      std::size_t Count = static_cast<std::size_t>(L.Items().Count());
      Page = std::min(Page, PageCount(Count) - 1);
      FIO.Line("> " + Prompt(L) + (Count == 0 ? "(no entries)" : PageNote(Page, Count)));
      for (std::size_t I = Page * PageSize; I < Count && I < (Page + 1) * PageSize; ++I) {
        int Index = static_cast<int>(I);
        std::string Mark =
            L.MultiSelect() ? (L.Selected(Index) ? "[x] " : "[ ] ") : (L.Selected(Index) ? "(*) " : "( ) ");
        FIO.Line(Entry(I, Mark, L.Items().Strings(Index)));
      }
      std::string Digits;
      int Key = EditText(
          L.MultiSelect() ? "  Number and Enter: select or deselect: " : "  Number and Enter: select: ",
          [&] { return Digits; }, [&](char Ch) { return TypeDigit(Digits, Ch); }, [&] { Digits.pop_back(); }, false,
          [](int K) { return EndsText(K) || K == '+' || K == '-'; });
      if (Key == KeyPageDown || Key == '+') {
        ++Page;
      } else if (Key == KeyPageUp || Key == '-') {
        Page = Page > 0 ? Page - 1 : 0;
      } else if (IsEnter(Key) && !Digits.empty()) {
        int N = NumberOf(Digits);
        if (N >= 1 && N <= static_cast<int>(Count)) {
          Guard([&L, N] { L.ClickItem(N - 1); });
          if (FForm.ModalResult() != mrNone) return mvStay;
          Page = static_cast<std::size_t>(N - 1) / PageSize;
        } else {
          FIO.Write("\a");
        }
      } else {
        return MoveOf(Key);
      }
    }
  }

  TMove WorkMemo(TMemo& M) {
    const bool ReadOnly = IsReadOnlyMemo(M);
    std::size_t Page = 0;
    for (;;) {
      TStrings& Lines = M.Lines();
      std::size_t Count = static_cast<std::size_t>(Lines.Count());
      Page = std::min(Page, PageCount(Count) - 1);
      FIO.Line("> " + Prompt(M) + (Count == 0 ? "(no lines)" : PageNote(Page, Count, "lines")) +
               (ReadOnly ? " read only" : ""));
      for (std::size_t I = Page * PageSize; I < Count && I < (Page + 1) * PageSize; ++I)
        FIO.Line(Entry(I, "", Lines.Strings(static_cast<int>(I))));
      std::string Command;
      int Key = EditText(
          ReadOnly ? "  " : "  n: edit line n (last+1 adds), dn: delete, in: insert: ", [&] { return Command; },
          [&](char Ch) {
            if (ReadOnly) return false;
            bool Letter = Command.empty() && (Ch == 'd' || Ch == 'i');
            if (!Letter && !TypeDigit(Command, Ch)) return false;
            if (Letter) Command += Ch;
            return true;
          },
          [&] { Command.pop_back(); }, false, [](int K) { return EndsText(K) || K == '+' || K == '-'; });
      if (Key == KeyPageDown || Key == '+') {
        ++Page;
        continue;
      }
      if (Key == KeyPageUp || Key == '-') {
        Page = Page > 0 ? Page - 1 : 0;
        continue;
      }
      if (!IsEnter(Key) || Command.empty()) return IsEnter(Key) ? mvDefault : MoveOf(Key);
      char Op = IsDigit(Command[0]) ? 'e' : Command[0];
      int N = NumberOf(IsDigit(Command[0]) ? Command : Command.substr(1));
      int Last = static_cast<int>(Count) + (Op == 'd' ? 0 : 1);
      if (N < 1 || N > Last) {
        FIO.Write("\a");
        continue;
      }
      Page = static_cast<std::size_t>(N - 1) / PageSize;
      if (Op == 'd') {
        Lines.Delete(N - 1);
        continue;
      }
      if (Op == 'i') Lines.Insert(N - 1, "");
      std::string Text = N <= Lines.Count() ? Lines.Strings(N - 1) : std::string();
      int End = EditText(
          "  " + std::to_string(N) + ": ", [&] { return Text; },
          [&](char Ch) {
            Text += Ch;
            return true;
          },
          [&] { Text.pop_back(); }, false);
      if (End == KeyEnd || End == KeyCtrlD) return mvCancel;
      if (End == KeyEscape || End == KeyCtrlC) {
        if (Op == 'i') Lines.Delete(N - 1);  // the inserted line goes again
        continue;
      }
      if (N <= Lines.Count())
        Lines.Put(N - 1, Text);
      else
        Lines.Add(Text);
    }
  }

  std::vector<TWinControl*> Focusable() const { return FView.Focusable(); }
  std::string Prompt(const TWinControl& W) const { return FView.Prompt(W); }
  std::string Summary(const TWinControl& W) const { return FView.Summary(W); }
  void Draw() const { FView.Draw(FIO); }

  const TTerminalIO& FIO;
  TForm& FForm;
  TFormView FView;
};

}  // namespace

TModalResult RunForm(const TTerminalIO& IO, TForm& Form) { return TFormSession(IO, Form).Run(); }

}  // namespace zephrin::terminal
