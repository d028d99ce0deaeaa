// How the terminal presenter draws a form: the lines of its controls, the
// names it gives them, and the numbered entries of lists.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "rtl/TerminalIO.h"
#include "zephrin/rtl/ComControls.h"
#include "zephrin/rtl/Forms.h"

namespace zephrin::terminal {

/// Entries of a list, lines of a memo or nodes of a tree shown at a time:
/// with the control's line and the prompt under them they fill 18 lines.
inline constexpr std::size_t PageSize = 16;

/// Pages that `Count` entries take (at least one).
std::size_t PageCount(std::size_t Count);
/// Whether `W` takes the focus: a tab stop, showing and enabled, and on the
/// shown page of every page control around it.
bool IsFocusable(const TWinControl* W);
/// "Pages: [Options]  SQL ": the page control's tabs, the shown one in brackets.
std::string PagesText(const TPageControl& P);
/// "3 entries", "1 entry" (or of another noun, "lines", "nodes").
std::string CountNote(std::size_t Count, const std::string& Noun = "entries");
/// "(3 entries)"; "(40 entries, page 2 of 3, ...)" when they take pages.
std::string PageNote(std::size_t Page, std::size_t Count, const std::string& Noun = "entries");
/// A numbered entry of a list: "  7 " + `Mark` + `Text`.
std::string Entry(std::size_t Index, const std::string& Mark, const std::string& Text);
/// The nodes of a tree, one a line, indented two blanks a level.
void Flatten(const std::vector<TTreeNode>& Nodes, int Depth, std::vector<std::string>& Out);

/// A form as the terminal shows it.
class TFormView {
 public:
  explicit TFormView(const TForm& Form) : FForm(Form) {}

  /// The controls that take the focus, in tab order.
  std::vector<TWinControl*> Focusable() const;
  /// The text that names a control, ending in ": ": the caption of the label
  /// that focuses it, else its own name.
  std::string Prompt(const TWinControl& W) const;
  /// A control's state on one line.
  std::string Summary(const TWinControl& W) const;
  /// Writes the form: a blank line, the caption, a line per row of labels
  /// and per control, the status bar and the line of keys, at most
  /// `ScreenHeight` - 1 lines in all.
  void Draw(const TTerminalIO& IO) const;

 private:
  struct TRow;
  void CollectRows(const TWinControl& W, std::vector<TRow>& Rows, std::vector<std::string>& Status, int& Seq) const;
  std::string KeysLine() const;

  const TForm& FForm;
};

}  // namespace zephrin::terminal
