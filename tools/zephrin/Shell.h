// The SQL shell: runs statements on a query component and the shell's
// backslash commands, and prints what they produce.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "LineInput.h"
#include "Output.h"
#include "Script.h"

namespace zephrin {
class TODBCDatabase;
class TODBCQuery;
}  // namespace zephrin

namespace zephrin::tool {

struct ShellOptions {
  OutputFormat Format = OutputFormat::Table;
  /// Values of ":name" parameters, by name.
  std::map<std::string, std::string> Params;
  /// Whether each statement's time is printed.
  bool Timing = false;
};

/// Runs statements and commands on one connected database. Results go to
/// standard output; row counts and times too for tables, to standard error
/// for CSV and JSON (so that standard output holds only data).
class Shell {
 public:
  /// `Asker`, when given and interactive, is asked for parameter values that
  /// `Options` does not hold.
  Shell(TODBCDatabase& Db, ShellOptions Options, LineInput* Asker);

  /// Runs one item; raises the failure of a statement or command. Returns
  /// false when the item asks the shell to end (\q).
  bool Run(const ScriptItem& Item);

  /// Runs the items of a script in order; stops at the first failure,
  /// reports it and answers 1; 0 when every item ran.
  int RunItems(const std::vector<ScriptItem>& Items);
  /// Reads statements from `In` and runs each as soon as it is complete. A
  /// script stops at its first failure (status 1); at a terminal a failure
  /// is reported and the next statement is read.
  int RunInput(LineInput& In);

 private:
  void RunSql(const std::string& Text);
  void RunCommand(const std::string& Line);
  void SetParams(TODBCQuery& Query);
  void Describe(const std::string& TableName);
  void ListNames(bool Procedures);
  void Status(const std::string& Line);
  void Finished(double Started);

  TODBCDatabase& FDb;
  ShellOptions FOptions;
  LineInput* FAsker;
};

/// The name of a field type with its size ("String(20)", "BCD(10,2)").
std::string FieldTypeName(int FieldType, int Size, int Precision);
/// The name of an ODBC SQL data type ("VARCHAR"), or its number.
std::string SqlTypeName(int SqlType);

}  // namespace zephrin::tool
