// How the terminal presenter draws a form.
#include "rtl/TerminalDraw.h"

#include <algorithm>
#include <functional>
#include <tuple>

#include "zephrin/rtl/StdControls.h"

namespace zephrin::terminal {

namespace {

// Lines the drawn form may take besides the blank line, the caption, the line
// of keys and the focused control's line.
constexpr std::size_t MaxFormRows = ScreenHeight - 4;

struct TPos {
  int Left = 0;
  int Top = 0;
};

TPos AbsolutePosition(const TControl* C) {
  TPos P;
  for (; C != nullptr && dynamic_cast<const TForm*>(C) == nullptr; C = C->Parent()) {
    P.Left += C->Left();
    P.Top += C->Top();
  }
  return P;
}

// Whether every tab sheet around `C` is the page its page control shows.
bool OnShownPage(const TControl* C) {
  for (; C != nullptr; C = C->Parent())
    if (auto* Sheet = dynamic_cast<const TTabSheet*>(C))
      if (Sheet->PageControl() != nullptr && Sheet->PageControl()->ActivePage() != Sheet) return false;
  return true;
}

void WalkLabels(const TWinControl* W, const std::function<void(const TLabel&)>& Visit) {
  for (int I = 0; I < W->ControlCount(); ++I) {
    TControl* C = W->Controls(I);
    if (auto* L = dynamic_cast<TLabel*>(C)) Visit(*L);
    if (auto* Inner = dynamic_cast<TWinControl*>(C)) WalkLabels(Inner, Visit);
  }
}

}  // namespace

// A line of the drawn form, at the position of what it shows.
struct TFormView::TRow {
  enum TKind { rLabel, rButton, rControl };
  int Top;
  int Left;
  int Seq;  // order of the walk through the controls
  TKind Kind;
  std::string Text;
};

bool IsFocusable(const TWinControl* W) { return W->TabStop() && W->CanFocus() && OnShownPage(W); }

std::size_t PageCount(std::size_t Count) { return Count == 0 ? 1 : (Count + PageSize - 1) / PageSize; }

void Flatten(const std::vector<TTreeNode>& Nodes, int Depth, std::vector<std::string>& Out) {
  for (const TTreeNode& N : Nodes) {
    Out.push_back(std::string(static_cast<std::size_t>(Depth) * 2, ' ') + N.Text);
    Flatten(N.Children, Depth + 1, Out);
  }
}

std::string CountNote(std::size_t Count, const std::string& Noun) {
  std::string Name = Noun;
  if (Count == 1) Name = Name == "entries" ? "entry" : Name.substr(0, Name.size() - 1);
  return std::to_string(Count) + " " + Name;
}
std::string PageNote(std::size_t Page, std::size_t Count, const std::string& Noun) {
  std::string S = "(" + CountNote(Count, Noun);
  if (PageCount(Count) > 1)
    S += ", page " + std::to_string(Page + 1) + " of " + std::to_string(PageCount(Count)) + ", PgUp/PgDn or -/+";
  return S + ")";
}

std::string Entry(std::size_t Index, const std::string& Mark, const std::string& Text) {
  std::string N = std::to_string(Index + 1);
  return std::string(N.size() < 3 ? 3 - N.size() : 0, ' ') + N + " " + Mark + Text;
}

std::vector<TWinControl*> TFormView::Focusable() const {
  std::vector<TWinControl*> List = FForm.TabList();
  List.erase(std::remove_if(List.begin(), List.end(), [](const TWinControl* W) { return !IsFocusable(W); }),
             List.end());
  return List;
}

std::string TFormView::Prompt(const TWinControl& W) const {
  std::string P;
  WalkLabels(&FForm, [&](const TLabel& L) {
    if (P.empty() && L.FocusControl() == &W) P = StripAccelChar(L.Caption());
  });
  if (P.empty()) P = W.Name();
  if (P.empty() || P.back() != ':') P += ':';
  return P + " ";
}

std::string PagesText(const TPageControl& P) {
  std::string S = "Pages:";
  for (int I = 0; I < P.PageCount(); ++I) {
    std::string Caption = StripAccelChar(P.Pages(I)->Caption());
    S += P.Pages(I) == P.ActivePage() ? " [" + Caption + "]" : "  " + Caption + " ";
  }
  return S;
}

std::string TFormView::Summary(const TWinControl& W) const {
  if (auto* E = dynamic_cast<const TEdit*>(&W)) return Prompt(W) + E->DisplayText();
  if (auto* C = dynamic_cast<const TComboBox*>(&W)) return Prompt(W) + C->Text() + " [v]";
  if (auto* C = dynamic_cast<const TCheckBox*>(&W))
    return std::string(C->Checked() ? "[x] " : "[ ] ") + StripAccelChar(C->Caption());
  if (auto* B = dynamic_cast<const TButton*>(&W)) return "[ " + StripAccelChar(B->Caption()) + " ]";
  if (auto* L = dynamic_cast<const TListBox*>(&W)) {
    std::string Chosen;
    for (int I = 0; I < L->Items().Count(); ++I)
      if (L->Selected(I)) Chosen += (Chosen.empty() ? "" : ", ") + L->Items().Strings(I);
    return Prompt(W) + "(" + CountNote(static_cast<std::size_t>(L->Items().Count())) + ") " + Chosen;
  }
  if (auto* M = dynamic_cast<const TMemo*>(&W)) {
    std::string First = M->Lines().Count() > 0 ? M->Lines().Strings(0) : std::string();
    return Prompt(W) + "(" + CountNote(static_cast<std::size_t>(M->Lines().Count()), "lines") + ") " + First;
  }
  if (auto* T = dynamic_cast<const TTreeView*>(&W)) {
    std::string Top;
    for (const TTreeNode& N : T->Items()) Top += (Top.empty() ? "" : ", ") + N.Text;
    return Prompt(W) + Top;
  }
  if (auto* P = dynamic_cast<const TPageControl*>(&W)) return PagesText(*P);
  return W.Name();
}

void TFormView::CollectRows(const TWinControl& W, std::vector<TRow>& Rows, std::vector<std::string>& Status,
                            int& Seq) const {
  for (int I = 0; I < W.ControlCount(); ++I) {
    TControl* C = W.Controls(I);
    if (!C->Visible()) continue;
    TPos P = AbsolutePosition(C);
    auto Add = [&](TRow::TKind Kind, std::string Text) {
      Rows.push_back({P.Top, P.Left, Seq++, Kind, std::move(Text)});
    };
    if (auto* L = dynamic_cast<TLabel*>(C)) {
      std::string Text = StripAccelChar(L->Caption());
      if (L->FocusControl() == nullptr && !Text.empty()) Add(TRow::rLabel, Text);
      continue;
    }
    auto* Inner = dynamic_cast<TWinControl*>(C);
    if (Inner == nullptr) continue;
    std::string Off = Inner->Enabled() ? "" : " (disabled)";
    if (auto* S = dynamic_cast<TStatusBar*>(C)) {
      std::string Text;
      for (const std::string& Panel : S->Panels()) Text += (Text.empty() ? "" : " | ") + Panel;
      if (!Text.empty()) Status.push_back(Text);
    } else if (auto* Pages = dynamic_cast<TPageControl*>(C)) {
      Add(TRow::rControl, "  " + PagesText(*Pages));
      if (TTabSheet* Active = Pages->ActivePage(); Active != nullptr && Active->Visible())
        CollectRows(*Active, Rows, Status, Seq);
    } else if (dynamic_cast<TGroupBox*>(C) != nullptr) {
      std::string Caption = StripAccelChar(C->Caption());
      while (!Caption.empty() && Caption.back() == ' ') Caption.pop_back();
      if (!Caption.empty()) Add(TRow::rLabel, "-- " + Caption + " --");
      CollectRows(*Inner, Rows, Status, Seq);
    } else if (dynamic_cast<TButton*>(C) != nullptr) {
      Add(TRow::rButton, Summary(*Inner) + Off);
    } else if (dynamic_cast<TEdit*>(C) || dynamic_cast<TComboBox*>(C) || dynamic_cast<TCheckBox*>(C) ||
               dynamic_cast<TListBox*>(C) || dynamic_cast<TMemo*>(C) || dynamic_cast<TTreeView*>(C)) {
      Add(TRow::rControl, "  " + Summary(*Inner) + Off);
    } else {
      CollectRows(*Inner, Rows, Status, Seq);  // panels, sheets: only what they hold
    }
  }
}

std::string TFormView::KeysLine() const {
  bool Press = false;
  bool Lists = false;
  for (TWinControl* W : Focusable()) {
    Press = Press || dynamic_cast<TButton*>(W) || dynamic_cast<TCheckBox*>(W) || dynamic_cast<TPageControl*>(W);
    Lists = Lists || dynamic_cast<TComboBox*>(W);
  }
  std::string Enter = "OK";
  if (TButton* B = FForm.DefaultButton()) Enter = StripAccelChar(B->Caption());
  std::string Escape = "Cancel";
  if (TButton* B = FForm.CancelButton()) Escape = StripAccelChar(B->Caption());
  std::vector<std::string> Hints{"Tab/Shift+Tab: move", "Enter: " + Enter, "Esc: " + Escape};
  if (Press) Hints.push_back("Space: press");
  if (Lists) Hints.push_back("Down: list");
  Hints.push_back("Ctrl+L: redraw");
  std::string Line = "Keys:";
  for (const std::string& H : Hints) {
    if (Columns(Line) + 2 + Columns(H) > LineWidth) break;
    Line += (Line.size() > 5 ? ", " : " ") + H;
  }
  return Line;
}

void TFormView::Draw(const TTerminalIO& IO) const {
  std::vector<TRow> Rows;
  std::vector<std::string> Status;
  int Seq = 0;
  CollectRows(FForm, Rows, Status, Seq);
  std::stable_sort(Rows.begin(), Rows.end(), [](const TRow& A, const TRow& B) {
    return std::tie(A.Top, A.Left, A.Seq) < std::tie(B.Top, B.Left, B.Seq);
  });
  // Labels of one row make one line, as do buttons of one row.
  std::vector<std::string> Lines;
  for (std::size_t I = 0; I < Rows.size();) {
    std::string Line = Rows[I].Kind == TRow::rButton ? "  " + Rows[I].Text : Rows[I].Text;
    std::size_t J = I + 1;
    if (Rows[I].Kind != TRow::rControl)
      for (; J < Rows.size() && Rows[J].Kind == Rows[I].Kind && Rows[J].Top == Rows[I].Top; ++J)
        Line += (Rows[I].Kind == TRow::rButton ? "  " : " ") + Rows[J].Text;
    Lines.push_back(Line);
    I = J;
  }
  // The status bar stays at the bottom; what does not fit above it is
  // reached with Tab.
  if (Status.size() > MaxFormRows / 2) Status.resize(MaxFormRows / 2);
  std::size_t Room = MaxFormRows - Status.size();
  if (Lines.size() > Room) {
    std::size_t More = Lines.size() - (Room - 1);
    Lines.resize(Room - 1);
    Lines.push_back("  ... " + std::to_string(More) + " more lines: Tab shows each control");
  }
  for (const std::string& S : Status) Lines.push_back("Status: " + S);

  IO.NewLine();
  IO.Write("\r\n");
  IO.Line(FForm.Caption());
  for (const std::string& L : Lines) IO.Line(L);
  IO.Line(KeysLine());
}

}  // namespace zephrin::terminal
