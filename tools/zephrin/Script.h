// Cutting SQL input into statements and shell commands.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zephrin::tool {

/// One piece of input ready to run: an SQL statement (without its
/// terminating ';') or a shell command line starting with a backslash.
struct ScriptItem {
  enum Kind { Sql, Command } What = Sql;
  std::string Text;
};

/// Collects input line by line and hands out complete items.
///
/// A statement ends at a ';' outside quotes ('...', "...", `...`,
/// PostgreSQL's $tag$...$tag$) and comments (-- to the end of the line,
/// /* ... */). A line whose first non-blank character is a backslash, met
/// while no statement is being collected, is a command. Text that holds
/// nothing but blanks and comments is dropped; line comments are left out
/// of the statements.
class ScriptSplitter {
 public:
  /// Adds one line (without its line break).
  void AddLine(const std::string& Line);
  /// The items completed so far, in input order; they are handed out once.
  std::vector<ScriptItem> TakeItems();
  /// At the end of the input: the statement still being collected, if it
  /// has any content (a statement may end without ';').
  std::optional<ScriptItem> Finish();
  /// Whether a statement has been started and not yet ended.
  bool Pending() const { return FHasContent; }

 private:
  void Scan(const std::string& Line);
  void EndStatement();

  std::string FText;
  bool FHasContent = false;
  char FQuote = 0;  // the open quote character, 0 outside quotes
  bool FBlockComment = false;
  std::string FDollarTag;  // the open $tag$, empty outside
  bool FInDollar = false;
  std::vector<ScriptItem> FItems;
};

/// Splits a whole text into items; the last statement may end without ';'.
std::vector<ScriptItem> SplitScript(const std::string& Text);

/// Doubles every "::" that lies outside quotes, so that a PostgreSQL cast
/// (x::int) reaches the server as written: the query component reads ":Name"
/// as a parameter and "::" as one colon. Quotes are followed the way the
/// query component follows them (' and " toggle one flag).
std::string KeepDoubleColons(const std::string& Sql);

}  // namespace zephrin::tool
