// A pseudo-terminal for tests of the terminal presenter: the code under test
// reads from and writes to the slave side, the test types on the master side
// and reads what was shown.
#pragma once

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace zephrin::test {

class PseudoTerminal {
 public:
  PseudoTerminal() {
    winsize Size{};
    Size.ws_row = 24;
    Size.ws_col = 80;
    if (openpty(&Master, &Slave, nullptr, nullptr, &Size) != 0) Master = Slave = -1;
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;
  ~PseudoTerminal() {
    CloseMaster();
    if (Slave >= 0) close(Slave);
  }

  void Type(const std::string& Keys) const {
    std::size_t Done = 0;
    while (Done < Keys.size()) {
      ssize_t N = write(Master, Keys.data() + Done, Keys.size() - Done);
      if (N <= 0) return;
      Done += static_cast<std::size_t>(N);
    }
  }

  // Reads what was written until `Until` appears after the part already
  // looked at (or 5 seconds pass); returns everything read so far.
  std::string ReadUntil(const std::string& Until) {
    auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Output.find(Until, Seen) == std::string::npos && std::chrono::steady_clock::now() < Deadline) ReadSome(50);
    std::size_t At = Output.find(Until, Seen);
    if (At != std::string::npos) Seen = At + Until.size();
    return Output;
  }
  // Reads until nothing more comes for a moment.
  std::string Drain() {
    while (ReadSome(150)) {
    }
    return Output;
  }
  // The slave side reads the end of input from now on.
  void CloseMaster() {
    if (Master >= 0) close(Master);
    Master = -1;
  }

  int Master = -1;
  int Slave = -1;
  std::string Output;

 private:
  bool ReadSome(int TimeoutMs) {
    if (Master < 0) return false;
    pollfd P{Master, POLLIN, 0};
    if (poll(&P, 1, TimeoutMs) <= 0) return false;
    char Buf[512];
    ssize_t N = read(Master, Buf, sizeof Buf);
    if (N <= 0) return false;
    Output.append(Buf, static_cast<std::size_t>(N));
    return true;
  }
  std::size_t Seen = 0;  // where the next ReadUntil starts looking
};

// The lines of terminal output as a terminal shows them: line breaks split,
// a carriage return goes back to the line's start (what follows overwrites),
// a backspace goes back one column, "ESC [ K" clears to the end of the line;
// other escape sequences and the bell show nothing.
inline std::vector<std::string> ScreenLines(const std::string& Output) {
  std::vector<std::string> Lines(1);
  std::size_t Col = 0;
  for (std::size_t I = 0; I < Output.size(); ++I) {
    char C = Output[I];
    std::string& Line = Lines.back();
    if (C == '\n') {
      Lines.emplace_back();
      Col = 0;
    } else if (C == '\r') {
      Col = 0;
    } else if (C == '\b') {
      if (Col > 0) --Col;
    } else if (C == '\x1b' && I + 1 < Output.size() && Output[I + 1] == '[') {
      I += 2;
      while (I < Output.size() && !(Output[I] >= 0x40 && Output[I] <= 0x7e)) ++I;
      if (I < Output.size() && Output[I] == 'K') Line.resize(std::min(Line.size(), Col));
    } else if (C != '\a') {
      if (Col < Line.size())
        Line[Col] = C;
      else
        Line += C;
      ++Col;
    }
  }
  return Lines;
}

}  // namespace zephrin::test
