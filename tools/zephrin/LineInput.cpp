// Input lines. The terminal reader is libedit's readline interface; a
// script is read from standard input as it is, line by line.
#include "LineInput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

// libedit's readline interface; its header needs stdio first.
#include <editline/readline.h>

namespace zephrin::tool {

namespace {

constexpr int HistoryLength = 1000;

class TerminalInput : public LineInput {
 public:
  explicit TerminalInput(std::string HistoryFile) : FHistoryFile(std::move(HistoryFile)) {
    using_history();
    stifle_history(HistoryLength);
    if (!FHistoryFile.empty()) {
      // Statements may hold private data: the file is its owner's alone.
      const int Fd = ::open(FHistoryFile.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
      if (Fd >= 0) ::close(Fd);
      read_history(FHistoryFile.c_str());
    }
  }
  ~TerminalInput() override {
    if (!FHistoryFile.empty()) write_history(FHistoryFile.c_str());
  }

  std::optional<std::string> ReadLine(const std::string& Prompt) override {
    char* Line = readline(Prompt.c_str());
    if (Line == nullptr) return std::nullopt;
    std::string Text(Line);
    std::free(Line);
    return Text;
  }

  void Remember(const std::string& Entry) override {
    if (!Entry.empty()) add_history(Entry.c_str());
  }

  bool Interactive() const override { return true; }

 private:
  std::string FHistoryFile;
};

class ScriptInput : public LineInput {
 public:
  std::optional<std::string> ReadLine(const std::string&) override {
    std::string Line;
    if (!std::getline(std::cin, Line)) return std::nullopt;
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    return Line;
  }
  bool Interactive() const override { return false; }
};

}  // namespace

std::unique_ptr<LineInput> LineInput::Terminal(const std::string& HistoryFile) {
  return std::make_unique<TerminalInput>(HistoryFile);
}

std::unique_ptr<LineInput> LineInput::Script() { return std::make_unique<ScriptInput>(); }

std::string DefaultHistoryFile() {
  if (const char* File = std::getenv("ZEPHRIN_HISTORY")) return File;
  if (const char* Home = std::getenv("HOME"); Home != nullptr && *Home != 0)
    return std::string(Home) + "/.zephrin_history";
  return {};
}

}  // namespace zephrin::tool
