// The showcase on a data source of the ODBC configuration, run as a
// process: it connects, lists the tables and shows the first rows of a
// table, or says why it cannot, with exit status 1.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "RunProgram.h"
#include "support/TestSupport.h"

namespace zephrin::test {
namespace {

using Env = std::map<std::string, std::optional<std::string>>;

// Puts the program's path in front of `args`, because RunProgram hands argv[0] to execve as it
// stands, with no search of PATH. The result's output holds standard error too, so the tests find
// error messages in the same string as the table.
ProgramResult Showcase(const std::vector<std::string>& args, const Env& env) {
  std::vector<std::string> argv{ZEPHRIN_SHOWCASE};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv, env);
}

// The part of the output from `from` on.
std::string From(const std::string& output, const std::string& from) {
  const auto at = output.find(from);
  // Without the check, substr would throw std::out_of_range when `from` is missing. Returning the
  // whole output with a note makes the caller's EXPECT_EQ fail and show what the program printed
  // instead.
  return at == std::string::npos ? "(no \"" + from + "\" in)\n" + output : output.substr(at);
}

TEST(ShowcaseTest, BrowsesTheFirstRowsOfATable) {
  const DataSource Ds = FreshSqlite();
  ExecSql(Ds, {"CREATE TABLE fruit (id INTEGER PRIMARY KEY, name VARCHAR(20), note VARCHAR(20))",
               "INSERT INTO fruit VALUES (1, 'apple', 'red'), (2, 'banana', NULL), (3, 'cherry', 'dark'), "
               "(10, 'fig', 'dried')"});
  // std::nullopt takes the variable out of the child's environment, so a password set in the shell
  // that runs the tests does not reach the program.
  const Env env{{"ZEPHRIN_PASSWORD", std::nullopt}};

  auto first = Showcase({"--dsn", Ds.dsn, "--table", "fruit", "--rows", "3"}, env);
  EXPECT_EQ(first.exitCode, 0) << first.output;
  EXPECT_NE(first.output.find("Connected:     rows change through the driver's cursor\n"), std::string::npos)
      << first.output;
  EXPECT_NE(first.output.find("Tables:        fruit\n"), std::string::npos) << first.output;
  // Compares everything from the heading to the end of the output, so a fourth row or any text
  // after the summary fails the test. Columns are padded to the widest entry plus two spaces:
  // "banana" has 6 characters, so "name" is followed by 4 spaces.
  EXPECT_EQ(From(first.output, "Table fruit:"),
            "Table fruit:\n"
            "  id  name    note\n"
            "  1   apple   red\n"
            "  2   banana  NULL\n"
            "  3   cherry  dark\n"
            "(the first 3 rows)\n");

  auto all = Showcase({"--dsn", Ds.dsn, "--table", "fruit"}, env);
  EXPECT_EQ(all.exitCode, 0) << all.output;
  // Without --rows the row with id 10 appears as well, and the summary says "all" instead of "the
  // first".
  EXPECT_NE(all.output.find("  10  fig     dried\n(all 4 rows)\n"), std::string::npos) << all.output;

  auto tables = Showcase({"--dsn", Ds.dsn}, env);
  EXPECT_EQ(tables.exitCode, 0) << tables.output;
  EXPECT_NE(tables.output.find("Give --table NAME to browse one of them."), std::string::npos) << tables.output;
}

TEST(ShowcaseTest, LogsOnWithThePasswordFromTheEnvironment) {
  const DataSource Ds = Postgres(true);
  ZEPHRIN_REQUIRE_SERVER(Ds);
  // The table name is fixed, so a table left by an earlier run has to be dropped before CREATE
  // TABLE can succeed.
  ExecSql(Ds, {"DROP TABLE IF EXISTS showcase_rows", "CREATE TABLE showcase_rows (id INTEGER PRIMARY KEY, v TEXT)",
               "INSERT INTO showcase_rows VALUES (1, 'one'), (2, 'two')"});
  auto r =
      Showcase({"--dsn", Ds.dsn, "--user", Ds.user, "--table", "showcase_rows"}, {{"ZEPHRIN_PASSWORD", Ds.password}});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("User:          " + Ds.user + " (password from ZEPHRIN_PASSWORD, not shown)"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(From(r.output, "Table showcase_rows:"),
            "Table showcase_rows:\n"
            "  id  v\n"
            "  1   one\n"
            "  2   two\n"
            "(all 2 rows)\n");
}

TEST(ShowcaseTest, FailuresNameTheReasonAndExitWithStatusOne) {
  const DataSource Sqlite = FreshSqlite();
  const DataSource Pg = Postgres(true);
  const DataSource Ma = MariaDB();
  const struct {
    const char* What;
    // Points at the locals above, which outlive the array. The cases with null come first, so they
    // are checked before any server is required.
    const DataSource* Ds;  // a server to wait for, or null
    std::vector<std::string> Args;
    std::string Password;
    std::vector<std::string> Shown;
  } Cases[] = {
      {"unknown data source",
       nullptr,
       {"--dsn", "zephrin_no_such_source"},
       "",
       {"cannot connect to zephrin_no_such_source", "IM002", "Data source name not found"}},
      {"missing table",
       nullptr,
       {"--dsn", Sqlite.dsn, "--table", "no_such_table"},
       "",
       {"cannot browse no_such_table", "no such table"}},
      {"wrong password, PostgreSQL",
       &Pg,
       {"--dsn", Pg.dsn, "--user", Pg.user},
       "wrong-pw",
       {"cannot connect to " + Pg.dsn, "password authentication failed"}},
      {"wrong password, MariaDB",
       &Ma,
       {"--dsn", Ma.dsn, "--user", Ma.user},
       "wrong-pw",
       {"cannot connect to " + Ma.dsn, "28000", "Could not log on"}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    if (C.Ds != nullptr) {
      ZEPHRIN_REQUIRE_SERVER(*C.Ds);
    }
    auto r = Showcase(C.Args, {{"ZEPHRIN_PASSWORD", C.Password}});
    // Status 1 has to come from the program itself: RunProgram gives 127 when the program cannot
    // be started and -1 when a signal ends it.
    EXPECT_EQ(r.exitCode, 1) << r.output;
    for (const std::string& S : C.Shown) EXPECT_NE(r.output.find(S), std::string::npos) << S << "\n" << r.output;
    // Searching for an empty string finds it at position 0 in any output, so the check that the
    // password is not printed only works for cases that have one.
    if (!C.Password.empty()) {
      EXPECT_EQ(r.output.find(C.Password), std::string::npos) << r.output;
    }
  }
}

}  // namespace
}  // namespace zephrin::test
