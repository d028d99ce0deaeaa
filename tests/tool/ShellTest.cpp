// `zephrin sql` driven as a process on every engine: results in the three
// formats, scripts on standard input with parameters and transactions,
// catalog commands, and the first error ending the run with status 1 and
// the server's own SQLSTATE and text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ToolFixture.h"

namespace zephrin::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Five rows that exercise quoting: a comma and quotes, an empty text beside
// a NULL, a line break, negative and whole decimals.
void CreateItems(const DataSource& ds) {
  ExecSql(ds, {"DROP TABLE IF EXISTS tool_items",
               "CREATE TABLE tool_items (id INTEGER PRIMARY KEY, name VARCHAR(20), amount DECIMAL(10,2))",
               "INSERT INTO tool_items VALUES (1, 'plain', 1.5)",
               "INSERT INTO tool_items VALUES (2, 'a,b \"q\"', NULL)",
               "INSERT INTO tool_items VALUES (3, '', -2.25)",
               "INSERT INTO tool_items VALUES (4, NULL, 10)",
               "INSERT INTO tool_items VALUES (5, 'two\nlines', 0)"});
}

class Shell : public EngineTest {};

TEST_P(Shell, PrintsResultsAsTableCsvAndJson) {
  CreateItems(ds_);
  const std::string select = "SELECT id, name, amount FROM tool_items ORDER BY id";
  struct Case {
    std::vector<std::string> args;
    std::string out, err;
  } cases[] = {
      {{"-c", select},
       " id | name       | amount\n"
       "----+------------+--------\n"
       "  1 | plain      |    1.5\n"
       "  2 | a,b \"q\"    |   NULL\n"
       "  3 |            |  -2.25\n"
       "  4 | NULL       |     10\n"
       "  5 | two\\nlines |      0\n"
       "(5 rows)\n",
       ""},
      {{"--csv", "-c", select},
       "id,name,amount\n"
       "1,plain,1.5\n"
       "2,\"a,b \"\"q\"\"\",\n"
       "3,\"\",-2.25\n"
       "4,,10\n"
       "5,\"two\nlines\",0\n",
       "(5 rows)\n"},
      {{"--json", "-c", select},
       "[\n"
       "{\"id\":1,\"name\":\"plain\",\"amount\":1.5},\n"
       "{\"id\":2,\"name\":\"a,b \\\"q\\\"\",\"amount\":null},\n"
       "{\"id\":3,\"name\":\"\",\"amount\":-2.25},\n"
       "{\"id\":4,\"name\":null,\"amount\":10},\n"
       "{\"id\":5,\"name\":\"two\\nlines\",\"amount\":0}\n"
       "]\n",
       "(5 rows)\n"},
      // A result without rows keeps its column names.
      {{"--csv", "-c", "SELECT id, name FROM tool_items WHERE id > 99"}, "id,name\n", "(0 rows)\n"},
      {{"--json", "-c", "SELECT id FROM tool_items WHERE id > 99"}, "[]\n", "(0 rows)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    ToolResult r = Zephrin("sql", ds_, c.args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

// Dates and times are written as the engines' clients write them, whatever
// the display settings: a timestamp keeps its time at midnight, and a
// fraction of a second is shown (to the millisecond) only when there is one.
TEST_P(Shell, WritesDatesAndTimesInIsoForm) {
  ExecSql(ds_, {"DROP TABLE IF EXISTS tool_times",
                "CREATE TABLE tool_times (id INTEGER PRIMARY KEY, d DATE, t TIME, ts TIMESTAMP NULL)",
                "INSERT INTO tool_times VALUES (1, '2024-02-29', '23:59:59', '2024-01-01 00:00:00')",
                "INSERT INTO tool_times VALUES (2, '0001-01-01', '00:00:00', '2024-02-29 13:45:59')"});
  ToolResult r = Zephrin("sql", ds_, {"--csv", "-c", "SELECT id, d, t, ts FROM tool_times ORDER BY id"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "id,d,t,ts\n"
            "1,2024-02-29,23:59:59,2024-01-01 00:00:00\n"
            "2,0001-01-01,00:00:00,2024-02-29 13:45:59\n");
}

TEST_P(Shell, RunsAScriptWithParametersAndTransactions) {
  ExecSql(ds_, {"DROP TABLE IF EXISTS tool_script",
                "CREATE TABLE tool_script (id INTEGER PRIMARY KEY, note VARCHAR(40))"});
  const std::string script =
      "-- a comment; it is not a statement\n"
      "INSERT INTO tool_script VALUES (:id, 'semi;colon');\n"
      "\\begin\n"
      "INSERT INTO tool_script VALUES (2, 'rolled back');\n"
      "\\rollback\n"
      "\\begin\n"
      "INSERT INTO tool_script VALUES (3, 'it''s kept');\n"
      "\\commit\n"
      "SELECT id, note\n"
      "  FROM tool_script /* both kept rows */ ORDER BY id;\n"
      "SELECT count(*) AS n FROM tool_script WHERE note = :note";
  ToolResult r = Zephrin("sql", ds_, {"--param", "id=1", "--param", "note=semi;colon"}, script);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "1 row affected\n"
            "BEGIN\n"
            "1 row affected\n"
            "ROLLBACK\n"
            "BEGIN\n"
            "1 row affected\n"
            "COMMIT\n"
            " id | note\n"
            "----+------------\n"
            "  1 | semi;colon\n"
            "  3 | it's kept\n"
            "(2 rows)\n"
            " n\n"
            "---\n"
            " 1\n"
            "(1 row)\n");
  EXPECT_EQ(r.err, "");
  // The committed rows are there for every other connection, the rolled
  // back one is not.
  EXPECT_EQ(QuerySql(ds_, "SELECT id FROM tool_script ORDER BY id"), (Rows{{"1"}, {"3"}}));
}

TEST_P(Shell, StopsAtTheFirstErrorWithTheServersStateAndText) {
  struct Expected {
    const char* state;
    const char* text;
  };
  const Expected e = GetParam() == "sqlite"     ? Expected{"HY000", "no such table: tool_missing"}
                     : GetParam() == "mariadb" ? Expected{"42S02", "tool_missing' doesn't exist"}
                                               : Expected{"42P01", "relation \"tool_missing\" does not exist"};
  const std::string statements[] = {"INSERT INTO tool_err VALUES (10)", "SELECT * FROM tool_missing",
                                    "INSERT INTO tool_err VALUES (11)"};
  // The same three statements as a script on standard input and as -c
  // arguments.
  for (bool script : {true, false}) {
    SCOPED_TRACE(script ? "script" : "-c");
    ExecSql(ds_, {"DROP TABLE IF EXISTS tool_err", "CREATE TABLE tool_err (id INTEGER PRIMARY KEY)"});
    std::vector<std::string> args;
    std::string input;
    for (const std::string& s : statements) {
      if (script) {
        input += s + ";\n";
      } else {
        args.push_back("-c");
        args.push_back(s);
      }
    }
    ToolResult r = Zephrin("sql", ds_, args, input);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "1 row affected\n");
    EXPECT_EQ(r.err.rfind(std::string("zephrin: ERROR ") + e.state + ": ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(e.text), std::string::npos) << r.err;
    EXPECT_EQ(QuerySql(ds_, "SELECT id FROM tool_err"), (Rows{{"10"}}));
  }
}

// Engines with a log-on.
class ServerShell : public EngineTest {};

// A single-precision column shows the digits it holds, not those of its
// value widened to a double (MariaDB's connector hands 1.1f over as
// 1.10000002384186).
TEST_P(ServerShell, SinglePrecisionColumnsShowTheirOwnDigits) {
  const std::string single = GetParam() == "mariadb" ? "FLOAT" : "REAL";
  ExecSql(ds_, {"DROP TABLE IF EXISTS tool_single",
                "CREATE TABLE tool_single (id INTEGER PRIMARY KEY, f " + single + ", d DOUBLE PRECISION)",
                "INSERT INTO tool_single VALUES (1, 1.1, 0.1)", "INSERT INTO tool_single VALUES (2, 1234.5, 1.23456789)"});
  ToolResult r = Zephrin("sql", ds_, {"--csv", "-c", "SELECT id, f, d FROM tool_single ORDER BY id"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "id,f,d\n1,1.1,0.1\n2,1234.5,1.23456789\n");
}

TEST_P(ServerShell, AWrongPasswordFailsWithTheLogOnError) {
  // psqlODBC passes the server's sentence on; for MariaDB's rejection
  // (28000) the database raises its own log-on text.
  const std::string expected =
      GetParam() == "mariadb"
          ? "zephrin: ERROR 28000: Could not log on due to an invalid username or password\n"
          : "password authentication failed for user \"" + ds_.user + "\"";
  auto env = ToolEnv(ds_);
  env["ZEPHRIN_PASSWORD"] = ds_.password + "-wrong";
  std::vector<std::string> argv{ZEPHRIN_TOOL, "sql"};
  for (const auto& a : ConnectArgs(ds_)) argv.push_back(a);
  argv.insert(argv.end(), {"-c", "SELECT 1"});
  ToolResult r = RunTool(argv, {}, env);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  if (GetParam() == "mariadb") {
    EXPECT_EQ(r.err, expected);
  } else {
    EXPECT_EQ(r.err.rfind("zephrin: ERROR 08001: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(expected), std::string::npos) << r.err;
  }
}

TEST_P(Shell, ListsTablesAndProceduresAndDescribesATable) {
  ExecSql(ds_, {"DROP TABLE IF EXISTS tool_cat", "CREATE TABLE tool_cat (id INTEGER PRIMARY KEY, label VARCHAR(10))"});
  std::string procedure;
  if (GetParam() == "mariadb") {
    ExecSql(ds_, {"DROP PROCEDURE IF EXISTS tool_proc", "CREATE PROCEDURE tool_proc() BEGIN SELECT 1; END"});
    procedure = "tool_proc";
  } else if (GetParam() != "sqlite") {
    ExecSql(ds_, {"CREATE OR REPLACE FUNCTION tool_fn() RETURNS integer AS 'SELECT 1' LANGUAGE sql"});
    procedure = "tool_fn";
  }
  ToolResult r = Zephrin("sql", ds_, {"-c", "\\tables", "-c", "\\procs", "-c", "\\describe tool_cat"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("tool_cat\n"), std::string::npos) << r.out;
  if (!procedure.empty()) {
    EXPECT_NE(r.out.find(procedure), std::string::npos) << r.out;
  }
  // The description: a header, a rule, one line per column, the count.
  const std::size_t header = r.out.find(" column | type");
  ASSERT_NE(header, std::string::npos) << r.out;
  const std::string description = r.out.substr(header);
  EXPECT_NE(description.find("\n id     | Integer"), std::string::npos) << description;
  EXPECT_NE(description.find("\n label  | String"), std::string::npos) << description;
  EXPECT_EQ(description.substr(description.size() - 12), "(2 columns)\n");

  ToolResult missing = Zephrin("sql", ds_, {"-c", "\\describe tool_nosuch"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("tool_nosuch"), std::string::npos) << missing.err;
}

TEST_P(Shell, ParametersTakeGivenValuesAndRefuseMissingOnes) {
  ExecSql(ds_, {"DROP TABLE IF EXISTS tool_params", "CREATE TABLE tool_params (id INTEGER, word VARCHAR(10))",
                "INSERT INTO tool_params VALUES (1, 'hello')", "INSERT INTO tool_params VALUES (2, 'world')"});
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string out, errPart;
  } cases[] = {
      {{"--param", "word=world", "-c", "SELECT id FROM tool_params WHERE word = :word"},
       0,
       " id\n----\n  2\n(1 row)\n",
       ""},
      // A name used twice takes one value; the name matches in any case.
      {{"--param", "N=1", "-c", "SELECT word FROM tool_params WHERE id >= :n AND id <= :n"},
       0,
       " word\n-------\n hello\n(1 row)\n",
       ""},
      // Without a terminal there is nobody to ask.
      {{"-c", "SELECT id FROM tool_params WHERE word = :word"}, 1, "", "No value for parameter 'word'"},
      {{"--param", "novalue", "-c", "SELECT 1"}, 2, "", "--param takes name=value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    ToolResult r = Zephrin("sql", ds_, c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_NE(r.err.find(c.errPart), std::string::npos) << r.err;
  }
  if (GetParam() == "postgres") {
    // A cast keeps its double colon.
    ToolResult r = Zephrin("sql", ds_, {"-c", "SELECT '12'::integer + 1 AS n"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, " n\n----\n 13\n(1 row)\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, Shell, ::testing::Values("sqlite", "postgres", "mariadb"), EngineName);
// PostgreSQL's uuid and interval columns have no field type of their own:
// they are read as the driver's text instead of being left out, and a
// fraction of a second is kept.
TEST(PostgresShell, ShowsUuidIntervalAndFractionsOfSeconds) {
  const DataSource ds = SourceFor("postgres");
  ZEPHRIN_REQUIRE_SERVER(ds);
  ExecSql(ds, {"DROP TABLE IF EXISTS tool_pg_types",
               "CREATE TABLE tool_pg_types (id INTEGER PRIMARY KEY, u UUID, iv INTERVAL, ts TIMESTAMP(3), t TIME(3))",
               "INSERT INTO tool_pg_types VALUES (1, 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', '1 day 02:03:04.5', "
               "'2024-02-29 13:45:59.123', '23:59:59.5')"});
  ToolResult r = Zephrin("sql", ds, {"--csv", "-c", "SELECT id, u, iv, ts, t FROM tool_pg_types"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The GUID as psql shows it, in small letters (psqlODBC hands over
  // capitals).
  EXPECT_EQ(r.out,
            "id,u,iv,ts,t\n"
            "1,a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11,1 day 02:03:04.5,2024-02-29 13:45:59.123,23:59:59.5\n");
}

INSTANTIATE_TEST_SUITE_P(Engines, ServerShell, ::testing::Values("postgres", "mariadb"), EngineName);

// The command line, without any server.
TEST(ShellCommandLine, RefusesPasswordsAndIncompleteConnections) {
  struct Case {
    std::vector<std::string> args;
    std::string errPart;
  } cases[] = {
      {{"sql", "--dsn", "x", "--password", "secret"}, "a password is not taken from the command line"},
      {{"sql", "--dsn", "x", "--password=secret"}, "a password is not taken from the command line"},
      {{"sql", "--connect", "DRIVER={x};Pwd=secret", "-c", "SELECT 1"}, "the connection string holds a password"},
      {{"sql", "--connect", "DRIVER={x;y};SERVER=h; PASSWORD = s"}, "the connection string holds a password"},
      {{"sql", "-c", "SELECT 1"}, "give --dsn NAME or --connect STRING"},
      {{"sql", "--dsn", "a", "--connect", "DRIVER=x"}, "excludes"},
      {{"export", "--dsn", "x", "--csv", "out.csv"}, "give a TABLE or --query SQL"},
      {{"export", "--dsn", "x", "t", "--param", "a=1", "--csv", "out.csv"}, "--param goes with --query"},
      {{"browse", "--dsn", "x"}, "TABLE is required"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv{ZEPHRIN_TOOL};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.args.back());
    ToolResult r = RunTool(argv);
    EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find(c.errPart), std::string::npos) << r.out << r.err;
  }
}

TEST(ShellCommandLine, ConnectsWithAConnectionStringWithoutADataSource) {
  const DataSource ds = FreshSqlite();
  ExecSql(ds, {"CREATE TABLE tool_cs (id INTEGER)", "INSERT INTO tool_cs VALUES (42)"});
  ToolResult r = RunTool({ZEPHRIN_TOOL, "sql", "--connect", "DRIVER={Zephrin SQLite3};DATABASE=" + ds.file, "--csv",
                          "-c", "SELECT id FROM tool_cs"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "id\n42\n");
}

}  // namespace
}  // namespace zephrin::test
