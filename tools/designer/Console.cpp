// The designer's screen and keyboard.
#include "Console.h"

#include <unistd.h>

#include <cerrno>

namespace designer {

namespace {

// Lays text out by columns, counting each UTF-8 character as one, and moves it through the raw
// descriptors, retrying calls that a signal interrupts.
constexpr std::size_t MaxLine = 4096;

bool IsContinuation(char C) { return (static_cast<unsigned char>(C) & 0xC0) == 0x80; }

std::size_t Columns(const std::string& S) {
  std::size_t N = 0;
  for (char C : S)
    if (!IsContinuation(C)) ++N;
  return N;
}

}  // namespace

// With Width 6, "abcdefgh" keeps three characters and gives "abc..."; with Width 2 nothing is kept
// and the dots are cut to "..".
std::string Fit(const std::string& S, std::size_t Width) {
  std::string Text = S;
  for (char& C : Text)
    if (static_cast<unsigned char>(C) < 0x20 || C == 0x7f) C = ' ';
  if (Columns(Text) <= Width) return Text;
  const std::string Ellipsis = "...";
  std::size_t Keep = Width > Ellipsis.size() ? Width - Ellipsis.size() : 0;
  std::size_t Cols = 0;
  std::size_t I = 0;
  for (; I < Text.size(); ++I) {
    // Skipped before the limit is tested, so the last kept character retains all its bytes.
    if (IsContinuation(Text[I])) continue;
    if (Cols == Keep) break;
    ++Cols;
  }
  return Text.substr(0, I) + Ellipsis.substr(0, Width - Cols);
}

std::string Column(const std::string& S, std::size_t Width) {
  std::string T = Fit(S, Width);
  // Fit returns at most Width columns, so the subtraction cannot wrap.
  return T + std::string(Width - Columns(T), ' ');
}

void TConsole::Write(const std::string& S) const {
  const char* P = S.data();
  std::size_t Left = S.size();
  while (Left > 0) {
    ssize_t N = ::write(STDOUT_FILENO, P, Left);
    if (N < 0) {
      if (errno == EINTR) continue;
      return;
    }
    P += N;
    Left -= static_cast<std::size_t>(N);
  }
}

void TConsole::Line(const std::string& S) const { Write(Fit(S) + "\n"); }

std::optional<std::string> TConsole::ReadLine(const std::string& Prompt) const {
  Write(Fit(Prompt, LineWidth / 2));
  std::string Line;
  for (;;) {
    char C = 0;
    ssize_t N = ::read(STDIN_FILENO, &C, 1);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) {
      // Text before the end of input is still returned as a line; an empty line gives an empty
      // string, not std::nullopt.
      if (Line.empty()) {
        Write("\n");
        return std::nullopt;
      }
      return Line;
    }
    if (C == '\n') break;
    if (C != '\r' && Line.size() < MaxLine) Line += C;
  }
  return Line;
}

}  // namespace designer
