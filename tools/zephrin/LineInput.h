// Where the shell's input lines come from: the terminal, with line editing
// and history (libedit), or a script on standard input.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace zephrin::tool {

class LineInput {
 public:
  virtual ~LineInput() = default;
  /// The next line without its line break; nothing at the end of the input.
  virtual std::optional<std::string> ReadLine(const std::string& Prompt) = 0;
  /// Keeps an entry (a whole statement or command) in the history.
  virtual void Remember(const std::string& /*Entry*/) {}
  /// Whether a person types the input (prompts are shown, questions asked).
  virtual bool Interactive() const = 0;

  /// The terminal, with history kept in `HistoryFile` (created readable by
  /// its owner only; empty: history for this run only).
  static std::unique_ptr<LineInput> Terminal(const std::string& HistoryFile);
  /// Standard input, read as a script: no prompts.
  static std::unique_ptr<LineInput> Script();
};

/// The history file: ZEPHRIN_HISTORY when set (empty: none), else
/// ~/.zephrin_history; empty without a home folder.
std::string DefaultHistoryFile();

}  // namespace zephrin::tool
