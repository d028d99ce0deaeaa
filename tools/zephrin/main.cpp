// zephrin: a data tool on the Zephrin library.
//
//   zephrin sql    (--dsn NAME | --connect STRING) [--user U] [-c SQL]...
//   zephrin browse (--dsn NAME | --connect STRING) [--user U] TABLE
//   zephrin export (--dsn NAME | --connect STRING) [--user U] (TABLE | --query SQL) --csv FILE
//
// The password comes from ZEPHRIN_PASSWORD or is asked for on the terminal
// without echo, never from the command line.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "Browse.h"
#include "Connection.h"
#include "Errors.h"
#include "Export.h"
#include "LineInput.h"
#include "Shell.h"
#include "zephrin/components/Database.h"

namespace {

using namespace zephrin::tool;

// Options of the connection, shared by every command.
void AddConnectOptions(CLI::App& Command, ConnectOptions& Options) {
  // Every subcommand binds these options to the same ConnectOptions object. That works because
  // main requires exactly one subcommand per run, so only one of them fills it in.
  auto* Dsn = Command.add_option("--dsn", Options.Dsn, "ODBC data source name");
  auto* Connect = Command.add_option("--connect", Options.ConnectionString,
                                     "ODBC connection string (DRIVER=...;SERVER=...), without a password");
  // Giving both is a parse error from CLI11. Giving neither passes the parser and is caught by
  // CheckConnectGiven.
  Dsn->excludes(Connect);
  Command.add_option("--user", Options.User, "user name to log on as");
}

// Tests the values, not whether the options appeared, so --dsn "" counts as not given.
void CheckConnectGiven(const ConnectOptions& Options) {
  if (Options.Dsn.empty() && Options.ConnectionString.empty())
    throw UsageError("give --dsn NAME or --connect STRING");
}

// name=value pairs of --param.
std::map<std::string, std::string> ParamMap(const std::vector<std::string>& Pairs) {
  std::map<std::string, std::string> Map;
  for (const std::string& P : Pairs) {
    const auto Eq = P.find('=');
    // A missing '=' or an empty name is refused, but an empty value is allowed: "x=" binds x to
    // the empty string.
    if (Eq == std::string::npos || Eq == 0) throw UsageError("--param takes name=value, not '" + P + "'");
    std::string Name = P.substr(0, Eq);
    // The leading colon is optional: ":id=5" and "id=5" both store 5 under "id".
    if (Name[0] == ':') Name.erase(0, 1);
    // Only the first '=' splits, so "f=a=b" gives f the value "a=b". A name given twice keeps its
    // last value.
    Map[Name] = P.substr(Eq + 1);
  }
  return Map;
}

// A password on the command line is refused before anything else: every
// user of the machine can read a process's arguments.
void RefusePasswordArguments(int argc, char** argv) {
  for (int I = 1; I < argc; ++I) {
    const std::string A = argv[I];
    // Matches the bare option and the "=value" form, so a longer name such as --passwordless is
    // left to the parser. The message doesn't repeat the argument, which would put the password on
    // the screen.
    if (A == "--password" || A.rfind("--password=", 0) == 0 || A == "--pwd" || A.rfind("--pwd=", 0) == 0)
      throw UsageError(
          "a password is not taken from the command line (others can read it there); "
          "set ZEPHRIN_PASSWORD or let zephrin ask for it");
  }
}

int RunSql(const ConnectOptions& Connection, const std::vector<std::string>& Commands,
           const std::vector<std::string>& Params, bool Csv, bool Json, bool Timing) {
  CheckConnectGiven(Connection);
  ShellOptions Options;
  Options.Format = Csv ? OutputFormat::Csv : Json ? OutputFormat::Json : OutputFormat::Table;
  Options.Params = ParamMap(Params);
  // Commands given with -c switch the prompt off even on a terminal. Otherwise a terminal on stdin
  // means a session, and a pipe or file is read as a script.
  const bool Interactive = Commands.empty() && ::isatty(STDIN_FILENO) == 1;
  Options.Timing = Timing || Interactive;
  // In and Db are declared before the Shell, which gets a raw pointer to one and the other itself,
  // so both are destroyed after it. Keep that order.
  std::unique_ptr<LineInput> In =
      Interactive ? LineInput::Terminal(DefaultHistoryFile()) : std::unique_ptr<LineInput>(LineInput::Script());
  zephrin::TODBCDatabase Db(nullptr);
  OpenDatabase(Db, Connection);
  Shell S(Db, Options, In.get());
  if (!Commands.empty()) {
    // All -c texts are split before the first statement runs, and their items form one list in
    // command-line order.
    std::vector<ScriptItem> Items;
    for (const std::string& C : Commands)
      for (ScriptItem& Item : SplitScript(C)) Items.push_back(std::move(Item));
    return S.RunItems(Items);
  }
  // Printed only once OpenDatabase has returned, and only in a session, so script output gets no
  // extra line.
  if (Interactive) WriteAll(STDOUT_FILENO, "Connected. \\? lists the commands, \\q quits.\n");
  return S.RunInput(*In);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App App{"zephrin: an SQL shell, a table browser and a CSV export over ODBC", "zephrin"};
  App.require_subcommand(1);
  App.footer("The password comes from ZEPHRIN_PASSWORD or is asked for on the terminal.");

  ConnectOptions Connection;
  std::vector<std::string> Commands, Params;
  bool Csv = false, Json = false, Timing = false;
  CLI::App* Sql = App.add_subcommand("sql", "interactive SQL shell, or run -c statements or a script on stdin");
  AddConnectOptions(*Sql, Connection);
  Sql->add_option("-c,--command", Commands, "statements to run (may be given more than once)");
  Sql->add_option("--param", Params, "value of a :name parameter, as name=value");
  auto* CsvFlag = Sql->add_flag("--csv", Csv, "results as CSV");
  Sql->add_flag("--json", Json, "results as JSON")->excludes(CsvFlag);
  Sql->add_flag("--timing", Timing, "print how long each statement took");

  std::string BrowseTable;
  CLI::App* BrowseCmd = App.add_subcommand("browse", "full-screen table browser");
  AddConnectOptions(*BrowseCmd, Connection);
  BrowseCmd->add_option("TABLE", BrowseTable, "the table to browse")->required();

  ExportOptions Export;
  std::vector<std::string> ExportParams;
  CLI::App* ExportCmd = App.add_subcommand("export", "stream a table or a query's result to a CSV file");
  AddConnectOptions(*ExportCmd, Connection);
  auto* TableArg = ExportCmd->add_option("TABLE", Export.Table, "the table to export");
  auto* QueryOpt = ExportCmd->add_option("--query", Export.Query, "an SQL query to export instead of a table");
  TableArg->excludes(QueryOpt);
  ExportCmd->add_option("--csv", Export.File, "the CSV file to write ('-': standard output)")->required();
  ExportCmd->add_option("--param", ExportParams, "value of a :name parameter of --query, as name=value");
  ExportCmd->add_flag("--crlf", Export.Crlf, "end lines with CR LF");

  try {
    // Must run before parse, and inside the try so that its UsageError becomes a message and
    // ExitUsage.
    RefusePasswordArguments(argc, argv);
    App.parse(argc, argv);
    // RunSql makes its own connection check and database object; the code below serves browse and
    // export only.
    if (Sql->parsed()) return RunSql(Connection, Commands, Params, Csv, Json, Timing);
    CheckConnectGiven(Connection);
    zephrin::TODBCDatabase Db(nullptr);
    if (BrowseCmd->parsed()) {
      // Both ends must be terminals, and this is tested before connecting, so a redirected run
      // fails without opening the database.
      if (::isatty(STDIN_FILENO) != 1 || ::isatty(STDOUT_FILENO) != 1)
        throw UsageError("browse needs a terminal");
      OpenDatabase(Db, Connection);
      Browse(Db, BrowseTable);
      return 0;
    }
    // The parser only rules out TABLE together with --query, so having neither is caught here.
    if (Export.Table.empty() && Export.Query.empty()) throw UsageError("give a TABLE or --query SQL");
    if (!Export.Table.empty() && !ExportParams.empty()) throw UsageError("--param goes with --query");
    Export.Params = ParamMap(ExportParams);
    OpenDatabase(Db, Connection);
    ExportCsv(Db, Export);
    return 0;
  } catch (const CLI::ParseError& E) {
    // App.exit prints the help or the error text. It returns 0 for --help, which stays a success,
    // while CLI11's various error codes all become ExitUsage. This handler must stay ahead of the
    // std::exception one, because ParseError derives from it.
    const int Code = App.exit(E);
    return Code == 0 ? 0 : ExitUsage;
  } catch (const UsageError& E) {
    std::fprintf(stderr, "zephrin: %s\n", E.what());
    return ExitUsage;
  } catch (const std::exception& E) {
    ReportError(E);
    return ExitFailure;
  }
}
