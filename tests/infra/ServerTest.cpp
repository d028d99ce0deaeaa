// The private test servers, reached through their ODBC drivers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "OdbcProbe.h"
#include "RunProgram.h"
#include "support/TestSupport.h"

namespace zephrin::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// The process id keeps test processes running side by side off each other's tables: process 4711
// turns "infra_pg" into "infra_pg_4711". The same stem gives the same name again within one
// process.
std::string UniqueName(const std::string& stem) { return stem + "_" + std::to_string(::getpid()); }

// The parameter goes to Postgres() to pick the data source and is also the expected value of both
// update bits.
class PostgresShape : public ::testing::TestWithParam<bool> {};

// Both PostgreSQL data sources log on as the test user; only the one with
// UpdatableCursors=1 offers positioned updates on its static cursors, and
// booleans arrive as SQL_BIT in both.
TEST_P(PostgresShape, LogsOnWithTheCursorShapeOfItsDataSource) {
  const bool updatable = GetParam();
  auto ds = Postgres(updatable);
  ZEPHRIN_REQUIRE_SERVER(ds);
  EXPECT_EQ(QuerySql(ds, "SELECT current_user"), (Rows{{ds.user}}));

  OdbcProbe odbc;
  // An empty string means connected. ASSERT ends the test here because every later call on the
  // probe needs the connection.
  ASSERT_EQ(odbc.Connect(ds), "");
  SQLUINTEGER attrs = odbc.InfoUInt(SQL_STATIC_CURSOR_ATTRIBUTES1);
  EXPECT_NE(attrs & SQL_CA1_ABSOLUTE, 0u);
  // A masked bit is not 1 but the bit's own value, so it is compared with 0 first to give a bool
  // that matches the parameter.
  EXPECT_EQ((attrs & SQL_CA1_POS_UPDATE) != 0, updatable) << std::hex << attrs;
  EXPECT_EQ((attrs & SQL_CA1_BULK_ADD) != 0, updatable) << std::hex << attrs;
  EXPECT_EQ(odbc.ColumnTypes("SELECT true, 1::int4"), (std::vector<SQLSMALLINT>{SQL_BIT, SQL_INTEGER}));
}

INSTANTIATE_TEST_SUITE_P(Servers, PostgresShape, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Updatable" : "ReadOnly"; });

TEST(Servers, PostgresKeepsDataBetweenConnections) {
  auto ds = Postgres();
  ZEPHRIN_REQUIRE_SERVER(ds);
  const std::string table = UniqueName("infra_pg");
  // Process ids are reused, so a run that ended early may have left a table of this very name;
  // dropping it first keeps CREATE from failing.
  ExecSql(ds,
          {"DROP TABLE IF EXISTS " + table, "CREATE TABLE " + table + " (id INTEGER, amount NUMERIC(10,2), note TEXT)",
           "INSERT INTO " + table + " VALUES (1, 12.50, 'a'), (2, NULL, NULL)"});
  // ORDER BY fixes the row order that the comparison relies on. NUMERIC(10,2) keeps its trailing
  // zero, and a NULL comes back as the text "<null>". A mismatch does not end the test, so the
  // table is still dropped.
  EXPECT_EQ(QuerySql(ds, "SELECT id, amount, note FROM " + table + " ORDER BY id"),
            (Rows{{"1", "12.50", "a"}, {"2", "<null>", "<null>"}}));
  ExecSql(ds, {"DROP TABLE " + table});
}

TEST(Servers, MariaDBThroughItsConnector) {
  auto ds = MariaDB();
  ZEPHRIN_REQUIRE_SERVER(ds);
  auto version = QuerySql(ds, "SELECT version()");
  // The cell is indexed below, so an empty result must stop the test here.
  ASSERT_EQ(version.size(), 1u);
  EXPECT_NE(version[0][0].find("MariaDB"), std::string::npos) << version[0][0];

  OdbcProbe odbc;
  ASSERT_EQ(odbc.Connect(ds), "");
  // The driver's own idea of the current database is held against the server's answer.
  EXPECT_EQ(odbc.InfoText(SQL_DATABASE_NAME), QuerySql(ds, "SELECT database()")[0][0]);

  const std::string table = UniqueName("infra_ma");
  ExecSql(ds, {"DROP TABLE IF EXISTS " + table, "CREATE TABLE " + table + " (id INTEGER, name VARCHAR(20))",
               "INSERT INTO " + table + " VALUES (1, 'eins'), (2, NULL)"});
  EXPECT_EQ(QuerySql(ds, "SELECT id, name FROM " + table + " ORDER BY id"), (Rows{{"1", "eins"}, {"2", "<null>"}}));
  ExecSql(ds, {"DROP TABLE " + table});
}

// One case for each server. The sources are plain function pointers, so no data source is made
// while the cases are registered, only once a test body calls one.
struct OwnDatabase {
  const char* name;
  DataSource (*source)();
  const char* currentDatabase;  // the server's name for the connection's database
  const char* databaseExists;   // counts databases named by the one parameter
};

// GoogleTest finds this by argument lookup and prints the name where it would otherwise dump the
// bytes of the struct.
void PrintTo(const OwnDatabase& p, std::ostream* os) { *os << p.name; }

class OwnDatabaseTest : public ::testing::TestWithParam<OwnDatabase> {};

// Test processes running side by side work in databases of their own: a
// table of the same name in another process does not meet this one's, and a
// process's database is gone once it has ended.
TEST_P(OwnDatabaseTest, EachProcessHasItsOwnDatabaseDroppedAtItsEnd) {
  const auto& p = GetParam();
  auto ds = p.source();
  ZEPHRIN_REQUIRE_SERVER(ds);
  const std::string mine = DatabaseName(ds);
  // The database name must carry the process id: process 4711 needs "_t4711" somewhere in it.
  EXPECT_NE(mine.find("_t" + std::to_string(::getpid())), std::string::npos) << mine;
  EXPECT_EQ(QuerySql(ds, p.currentDatabase), (Rows{{mine}}));
  // This table name has no process id on purpose of the check: another process creating it in the
  // same database would collide with it.
  ExecSql(ds, {"CREATE TABLE infra_probe_table (id INTEGER)", "INSERT INTO infra_probe_table VALUES (7)"});

  // The filter limits the child to one test. CI is set so that an absent server fails it; a skip
  // would also exit with 0 but report no database.
  auto child = RunProgram({ZEPHRIN_REQUIRE_PROBE, "--gtest_filter=Probe.WorksInItsOwnDatabases"}, {{"CI", "true"}});
  ASSERT_EQ(child.exitCode, 0) << child.output;
  const std::string tag = ds.kind + "-database: ";
  auto at = child.output.find(tag);
  ASSERT_NE(at, std::string::npos) << child.output;
  // Takes the rest of the line after the tag. With a tag of 12 characters found at 20 and the line
  // ending at 40, it starts at 32 and takes 40 - 20 - 12 = 8 characters. Without a line end the
  // count is huge and substr stops at the end of the output.
  const std::string theirs = child.output.substr(at + tag.size(), child.output.find('\n', at) - at - tag.size());
  EXPECT_NE(theirs, mine);

  // The child has ended by now, so its work and its cleanup have both left this row alone.
  EXPECT_EQ(QuerySql(ds, "SELECT id FROM infra_probe_table"), (Rows{{"7"}}));
  std::string exists = p.databaseExists;
  // The name is put into the text as a quoted literal, because QuerySql is given a finished
  // statement here. Both queries contain exactly one question mark.
  exists.replace(exists.find('?'), 1, "'" + theirs + "'");
  EXPECT_EQ(QuerySql(ds, exists), (Rows{{"0"}})) << theirs << " was not dropped";
}

INSTANTIATE_TEST_SUITE_P(
    Servers, OwnDatabaseTest,
    ::testing::Values(OwnDatabase{"PostgreSQL", [] { return Postgres(); }, "SELECT current_database()",
                                  "SELECT count(*) FROM pg_database WHERE datname = ?"},
                      OwnDatabase{"MariaDB", [] { return MariaDB(); }, "SELECT database()",
                                  "SELECT count(*) FROM information_schema.schemata WHERE schema_name = ?"}),
    [](const auto& info) { return info.param.name; });

// The two drivers report the refusal under different states, 08001 and 28000, so each case carries
// its own state and a fragment of the server's message.
struct WrongPassword {
  const char* name;
  DataSource (*source)();
  const char* sqlState;
  const char* text;
};

void PrintTo(const WrongPassword& p, std::ostream* os) { *os << p.name; }

class WrongPasswordTest : public ::testing::TestWithParam<WrongPassword> {};

// The servers check the password: the right one was accepted above, a wrong
// one is refused with the driver's log-on diagnostic.
TEST_P(WrongPasswordTest, IsRefused) {
  auto ds = GetParam().source();
  ZEPHRIN_REQUIRE_SERVER(ds);
  // The server was required with the right password first, so a refusal from here on is due to the
  // password and not to a missing server.
  ds.password += "-wrong";
  OdbcProbe odbc;
  std::string diag = odbc.Connect(ds);
  // The state is the first five characters. Had the log-on succeeded, the diagnostic would be
  // empty, and substr would give an empty string that fails the comparison.
  EXPECT_EQ(diag.substr(0, 5), GetParam().sqlState) << diag;
  EXPECT_NE(diag.find(GetParam().text), std::string::npos) << diag;

  std::string why;
  EXPECT_FALSE(ServerAvailable(ds, &why));
  EXPECT_NE(why.find(ds.dsn), std::string::npos) << why;
  EXPECT_NE(why.find(GetParam().text), std::string::npos) << why;
}

INSTANTIATE_TEST_SUITE_P(
    Servers, WrongPasswordTest,
    ::testing::Values(WrongPassword{"PostgreSQL", [] { return Postgres(); }, "08001", "password authentication failed"},
                      WrongPassword{"MariaDB", [] { return MariaDB(); }, "28000", "Access denied"}),
    [](const auto& info) { return info.param.name; });

// The port variable is overridden for the child program, the filter picks the child's test, and
// the server text is what its message must contain.
struct Unreachable {
  const char* name;
  const char* portVariable;
  const char* filter;
  const char* server;
};

void PrintTo(const Unreachable& p, std::ostream* os) { *os << p.name; }

class UnreachableServer : public ::testing::TestWithParam<Unreachable> {};

// A test that needs a server nobody listens for fails under CI with a message
// naming the server and where it was looked for, and is skipped otherwise.
TEST_P(UnreachableServer, FailsUnderCiAndIsSkippedOtherwise) {
  const auto& p = GetParam();
  std::vector<std::string> argv{ZEPHRIN_REQUIRE_PROBE, std::string("--gtest_filter=") + p.filter};
  auto ci = RunProgram(argv, {{p.portVariable, "1"}, {"CI", "true"}});
  EXPECT_EQ(ci.exitCode, 1) << ci.output;
  EXPECT_NE(ci.output.find(std::string(p.server) + " is not reachable"), std::string::npos) << ci.output;
  // The comma pins the port to exactly 1; without it, a port such as 15432 would match as well.
  EXPECT_NE(ci.output.find("127.0.0.1:1,"), std::string::npos) << ci.output;
  EXPECT_NE(ci.output.find("scripts/servers start"), std::string::npos) << ci.output;

  // The variable is removed, not just left unset, since this test may itself run under CI and the
  // child would inherit it.
  auto local = RunProgram(argv, {{p.portVariable, "1"}, {"CI", std::nullopt}});
  EXPECT_EQ(local.exitCode, 0) << local.output;
  // A skipped test exits with 0 just like a passed one, so only the output tells them apart.
  EXPECT_NE(local.output.find("SKIPPED"), std::string::npos) << local.output;
  EXPECT_NE(local.output.find(std::string(p.server) + " is not reachable"), std::string::npos) << local.output;
}

INSTANTIATE_TEST_SUITE_P(Servers, UnreachableServer,
                         ::testing::Values(Unreachable{"PostgreSQL", "ZEPHRIN_PG_PORT", "Probe.NeedsPostgres",
                                                       "PostgreSQL (psqlODBC, UpdatableCursors=1)"},
                                           Unreachable{"MariaDB", "ZEPHRIN_MARIADB_PORT", "Probe.NeedsMariaDB",
                                                       "MariaDB (MariaDB Connector/ODBC)"}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace zephrin::test
