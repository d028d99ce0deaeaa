// The designer's screen and keyboard: lines out, lines in.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace designer {

/// Columns a line may fill on the 80-column screen the designer lays out
/// for (one is kept free for the cursor).
inline constexpr std::size_t LineWidth = 79;

/// `S` made fit for one line: control characters become blanks, a longer
/// text is cut (at a UTF-8 character boundary) and ends in "...".
std::string Fit(const std::string& S, std::size_t Width = LineWidth);
/// `S` padded with blanks (or cut) to `Width` columns.
std::string Column(const std::string& S, std::size_t Width);

/// Writes to standard output and reads lines from standard input, both
/// unbuffered, so that the terminal presenter (which reads and writes the
/// same descriptors while a form is shown) never finds input read ahead.
class TConsole {
 public:
  /// Writes `S` cut to the line width, then a line break.
  void Line(const std::string& S = std::string()) const;
  /// Writes `Prompt` and reads one line (without its line break); none at
  /// the end of input. A line is at most 4096 bytes; the rest is dropped.
  std::optional<std::string> ReadLine(const std::string& Prompt) const;

 private:
  void Write(const std::string& S) const;
};

}  // namespace designer
