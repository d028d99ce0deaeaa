// The terminal presenter's keyboard and screen: single keys (with the
// escape sequences of the arrow and Shift+Tab keys decoded), writing, and
// texts cut to the width of an 80-column screen.
#pragma once

#include <termios.h>

#include <cstddef>
#include <string>

namespace zephrin::terminal {

/// The screen the presenter lays its output out for.
inline constexpr std::size_t ScreenWidth = 80;
inline constexpr std::size_t ScreenHeight = 24;
/// Columns a line may fill: one is kept free so that the cursor after the
/// last character stays on the line.
inline constexpr std::size_t LineWidth = ScreenWidth - 1;

/// Keys. Printable characters and the control characters come as their byte
/// (0..255); the keys sent as escape sequences have codes of their own.
enum TKey : int {
  KeyEnd = -1,  ///< the end of input
  KeyCtrlC = 0x03,
  KeyCtrlD = 0x04,
  KeyBackspace = 0x08,
  KeyTab = 0x09,
  KeyLineFeed = 0x0a,
  KeyCtrlL = 0x0c,
  KeyReturn = 0x0d,
  KeyEscape = 0x1b,
  KeyDelete = 0x7f,
  KeyShiftTab = 0x100,
  KeyUp,
  KeyDown,
  KeyRight,
  KeyLeft,
  KeyPageUp,
  KeyPageDown,
  KeyUnknown,  ///< an escape sequence of another key
};

inline bool IsEnter(int Key) { return Key == KeyReturn || Key == KeyLineFeed; }
/// The keys that leave a form as Escape does.
inline bool IsCancel(int Key) { return Key == KeyEnd || Key == KeyEscape || Key == KeyCtrlC || Key == KeyCtrlD; }
inline bool IsBackspace(int Key) { return Key == KeyBackspace || Key == KeyDelete; }
inline bool IsPrintable(int Key) { return Key >= 0x20 && Key <= 0xff && Key != KeyDelete; }

/// Single keys without echo for the lifetime of the guard; the terminal's
/// settings come back on every way out. Does nothing on a file or pipe.
class TRawMode {
 public:
  explicit TRawMode(int Fd);
  TRawMode(const TRawMode&) = delete;
  TRawMode& operator=(const TRawMode&) = delete;
  ~TRawMode();

 private:
  int FFd;
  termios FSaved{};
  bool FActive = false;
};

/// Reads keys from one descriptor and writes to another.
class TTerminalIO {
 public:
  TTerminalIO(int InFd, int OutFd) : FInFd(InFd), FOutFd(OutFd) {}
  int InFd() const { return FInFd; }

  /// Writes all of `S` (a failed write is dropped: the screen is gone).
  void Write(const std::string& S) const;
  /// Writes `S` cut to the line width, then a line break.
  void Line(const std::string& S) const;
  /// Ends the line being written, if any: what comes next starts a line.
  void NewLine() const;
  /// Reads one key. An Escape byte followed within a moment by "[" or "O"
  /// starts an escape sequence; on its own it is the Escape key.
  int ReadKey() const;

 private:
  int ReadByte(int TimeoutMs) const;  // -1: end of input; -2: nothing within the timeout
  int FInFd;
  int FOutFd;
  mutable int FPending = -2;         // a byte read after a lone Escape, given out next
  mutable bool FAtLineStart = true;  // the last byte written ended a line
};

/// `S` with its control characters (line breaks, tabs, escapes) made blanks,
/// so that a text from outside cannot move the cursor or change the screen.
std::string Clean(const std::string& S);
/// `S` made fit for one screen line of at most `Width` columns: control
/// characters become blanks, and a longer text is cut (at a character
/// boundary of UTF-8) and ends in "...".
std::string Fit(const std::string& S, std::size_t Width = LineWidth);
/// How many columns `S` fills (UTF-8 characters counted once).
std::size_t Columns(const std::string& S);
/// The end of `S` that fills at most `Width` columns.
std::string Tail(const std::string& S, std::size_t Width);

}  // namespace zephrin::terminal
