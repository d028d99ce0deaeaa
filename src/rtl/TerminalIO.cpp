// The terminal presenter's keyboard and screen.
#include "rtl/TerminalIO.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace zephrin::terminal {

namespace {

// How long the bytes of one escape sequence may be apart.
constexpr int SequenceTimeoutMs = 50;
// Longest escape sequence read; the rest of a longer one is dropped.
constexpr std::size_t MaxSequence = 16;

bool IsContinuation(unsigned char C) { return (C & 0xC0) == 0x80; }

}  // namespace

TRawMode::TRawMode(int Fd) : FFd(Fd) {
  if (tcgetattr(Fd, &FSaved) != 0) return;
  termios Raw = FSaved;
  Raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG));
  Raw.c_iflag &= static_cast<tcflag_t>(~(ICRNL | IXON));
  Raw.c_cc[VMIN] = 1;
  Raw.c_cc[VTIME] = 0;
  FActive = tcsetattr(Fd, TCSANOW, &Raw) == 0;
}

TRawMode::~TRawMode() {
  if (FActive) tcsetattr(FFd, TCSANOW, &FSaved);
}

void TTerminalIO::Write(const std::string& S) const {
  if (!S.empty()) FAtLineStart = S.back() == '\n';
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

void TTerminalIO::Line(const std::string& S) const { Write(Fit(S) + "\r\n"); }

void TTerminalIO::NewLine() const {
  if (!FAtLineStart) Write("\r\n");
}

int TTerminalIO::ReadByte(int TimeoutMs) const {
  if (FPending != -2) {
    int C = FPending;
    FPending = -2;
    return C;
  }
  if (TimeoutMs >= 0) {
    pollfd P{FInFd, POLLIN, 0};
    int R = 0;
    do {
      R = ::poll(&P, 1, TimeoutMs);
    } while (R < 0 && errno == EINTR);
    if (R == 0) return -2;
  }
  unsigned char C = 0;
  for (;;) {
    ssize_t N = ::read(FInFd, &C, 1);
    if (N == 1) return C;
    if (N < 0 && errno == EINTR) continue;
    return -1;
  }
}

int TTerminalIO::ReadKey() const {
  int C = ReadByte(-1);
  if (C != KeyEscape) return C;
  int Intro = ReadByte(SequenceTimeoutMs);
  if (Intro != '[' && Intro != 'O') {
    // A lone Escape; a key that came right after it is the next one.
    if (Intro != -2) FPending = Intro;
    return KeyEscape;
  }
  std::string Seq;
  for (;;) {
    int B = ReadByte(SequenceTimeoutMs);
    if (B < 0) return KeyUnknown;
    if (Seq.size() < MaxSequence) Seq += static_cast<char>(B);
    // The final byte of a sequence lies in 0x40..0x7e ("O" takes exactly one).
    if (Intro == 'O' || (B >= 0x40 && B <= 0x7e)) break;
  }
  if (Seq == "A") return KeyUp;
  if (Seq == "B") return KeyDown;
  if (Seq == "C") return KeyRight;
  if (Seq == "D") return KeyLeft;
  if (Seq == "Z") return KeyShiftTab;
  if (Seq == "5~") return KeyPageUp;
  if (Seq == "6~") return KeyPageDown;
  return KeyUnknown;
}

std::size_t Columns(const std::string& S) {
  std::size_t N = 0;
  for (char C : S)
    if (!IsContinuation(static_cast<unsigned char>(C))) ++N;
  return N;
}

std::string Clean(const std::string& S) {
  std::string R = S;
  for (char& C : R)
    if (static_cast<unsigned char>(C) < 0x20 || C == 0x7f) C = ' ';
  return R;
}

std::string Fit(const std::string& S, std::size_t Width) {
  const std::string Text = Clean(S);
  if (Columns(Text) <= Width) return Text;
  const std::string Ellipsis = "...";
  std::size_t Keep = Width > Ellipsis.size() ? Width - Ellipsis.size() : 0;
  std::size_t Cols = 0;
  std::size_t I = 0;
  for (; I < Text.size(); ++I) {
    if (!IsContinuation(static_cast<unsigned char>(Text[I]))) {
      if (Cols == Keep) break;
      ++Cols;
    }
  }
  return Text.substr(0, I) + Ellipsis.substr(0, Width - Cols);
}

std::string Tail(const std::string& S, std::size_t Width) {
  std::size_t Cols = 0;
  std::size_t I = S.size();
  while (I > 0) {
    std::size_t Start = I - 1;
    while (Start > 0 && IsContinuation(static_cast<unsigned char>(S[Start]))) --Start;
    if (Cols == Width) break;
    ++Cols;
    I = Start;
  }
  return S.substr(I);
}

}  // namespace zephrin::terminal
