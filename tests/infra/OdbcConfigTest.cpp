// The private ODBC configuration and the fresh SQLite databases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "OdbcProbe.h"
#include "support/TestSupport.h"

namespace zephrin::test {
namespace {

namespace fs = std::filesystem;

// Checks the ODBC configuration that the tests run under and the SQLite databases made on demand
// within it. The first tests compare what the driver manager lists, and what odbc.ini holds, with
// the private setup. The later ones call FreshSqlite, then write and read through ExecSql and
// QuerySql to show that each data source reaches its own file, also when it is added late or from
// several threads. OdbcProbe supplies the view of one long-lived environment, which the late
// addition needs.
bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(OdbcConfig, DriverManagerReadsOnlyThePrivateFiles) {
  EnsureOdbcConfig();
  const std::string dir = OdbcConfigDir();
  ASSERT_NE(std::getenv("ODBCSYSINI"), nullptr);
  ASSERT_NE(std::getenv("ODBCINI"), nullptr);
  EXPECT_EQ(dir, std::getenv("ODBCSYSINI"));
  EXPECT_EQ(dir + "/odbc.ini", std::getenv("ODBCINI"));
  EXPECT_TRUE(fs::exists(dir + "/odbcinst.ini"));

  OdbcProbe odbc;
  // Exactly the three drivers of the private odbcinst.ini, none of the
  // machine's own entries.
  auto drivers = odbc.Drivers();
  // The driver manager promises no order, so the names are sorted before they are compared with a
  // sorted list.
  std::sort(drivers.begin(), drivers.end());
  EXPECT_EQ(drivers, (std::vector<std::string>{"Zephrin MariaDB", "Zephrin PostgreSQL", "Zephrin SQLite3"}));
  auto sources = odbc.DataSources();
  for (const char* dsn : {"zephrin_pg", "zephrin_pg_noupd", "zephrin_mariadb"})
    EXPECT_TRUE(Contains(sources, dsn)) << dsn;
  // rfind with start position 0 can match at the beginning only, so this is a prefix test:
  // "zephrin_pg" gives 0, a foreign name gives npos.
  for (const auto& dsn : sources)
    EXPECT_EQ(dsn.rfind("zephrin_", 0), 0u) << "data source from outside the private files: " << dsn;
}

TEST(OdbcConfig, PasswordsAreNotWrittenToTheConfiguration) {
  EnsureOdbcConfig();
  auto pg = Postgres();
  // An empty password has to skip the test: find("") returns 0, never npos, and the last check
  // would fail.
  if (pg.password.empty()) GTEST_SKIP() << "no test password configured";
  std::ifstream in(OdbcConfigDir() + "/odbc.ini");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Shows that the file was really read; an empty text would pass the password check without
  // proving anything.
  EXPECT_NE(text.find("[zephrin_pg]"), std::string::npos);
  EXPECT_EQ(text.find(pg.password), std::string::npos);
}

TEST(FreshSqlite, EveryCallGetsItsOwnEmptyDatabase) {
  auto first = FreshSqlite();
  auto second = FreshSqlite();
  EXPECT_EQ(first.kind, "sqlite");
  EXPECT_NE(first.dsn, second.dsn);
  EXPECT_NE(first.file, second.file);
  EXPECT_EQ(fs::path(first.file).parent_path(), fs::path(OdbcConfigDir()));

  ExecSql(first, {"CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20))", "INSERT INTO t VALUES (1, 'one')",
                  "INSERT INTO t VALUES (2, NULL)"});
  EXPECT_EQ(QuerySql(first, "SELECT id, name FROM t ORDER BY id"),
            (std::vector<std::vector<std::string>>{{"1", "one"}, {"2", "<null>"}}));
  // Rows that come back prove only that some database was used; the file's size ties them to this
  // path.
  EXPECT_GT(fs::file_size(first.file), 0u) << "the data source did not use " << first.file;

  // sqlite_master lists the tables of a database, so a count of 0 shows that the first database's
  // table did not turn up here.
  EXPECT_EQ(QuerySql(second, "SELECT count(*) FROM sqlite_master"), (std::vector<std::vector<std::string>>{{"0"}}));
  EXPECT_THROW(QuerySql(second, "SELECT * FROM t"), std::runtime_error);
}

// A data source added after the driver manager has read the configuration
// is found, also by an environment that was allocated before it was added.
TEST(FreshSqlite, AddedDataSourceIsSeenByALiveEnvironment) {
  OdbcProbe odbc;
  auto before = FreshSqlite();
  ASSERT_EQ(odbc.Connect(before), "");
  // This list is taken before the second data source exists, and the same environment is asked
  // again afterwards. The pair shows that the new name appears without allocating another
  // environment.
  auto sources = odbc.DataSources();
  auto after = FreshSqlite();
  EXPECT_FALSE(Contains(sources, after.dsn));
  EXPECT_TRUE(Contains(odbc.DataSources(), after.dsn));
  ASSERT_EQ(odbc.Connect(after), "");
  EXPECT_EQ(odbc.InfoText(SQL_DATABASE_NAME), after.file);
}

// A value of 5000 characters must come back whole, and an error must name both the missing table
// and the data source it happened on.
TEST(FreshSqlite, LongValuesAndErrorsThroughPlainOdbc) {
  auto db = FreshSqlite();
  const std::string longText(5000, 'x');
  ExecSql(db, {"CREATE TABLE m (v TEXT)", "INSERT INTO m VALUES ('" + longText + "')"});
  EXPECT_EQ(QuerySql(db, "SELECT v FROM m"), (std::vector<std::vector<std::string>>{{longText}}));
  try {
    ExecSql(db, {"INSERT INTO no_such_table VALUES (1)"});
    FAIL() << "a statement on a missing table succeeded";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("no_such_table"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(db.dsn), std::string::npos) << e.what();
  }
}

TEST(FreshSqlite, CallsFromThreadsGetDistinctReachableDatabases) {
  constexpr int kThreads = 8;
  // Both vectors get their full size before the threads start. Each thread writes to its own
  // index, so nothing reallocates and no lock is needed.
  std::vector<DataSource> sources(kThreads);
  std::vector<std::string> errors(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    // The index is captured by value because the loop changes it while threads run. An exception
    // leaving a thread would end the process, so its text is kept for the main thread to check.
    threads.emplace_back([&, i] {
      try {
        sources[i] = FreshSqlite();
        ExecSql(sources[i], {"CREATE TABLE t (n INTEGER)", "INSERT INTO t VALUES (" + std::to_string(i) + ")"});
      } catch (const std::exception& e) {
        errors[i] = e.what();
      }
    });
  }
  for (auto& t : threads) t.join();
  std::set<std::string> names;
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_EQ(errors[i], "");
    names.insert(sources[i].dsn);
    // Thread 3 stored 3, so its data source must give exactly that row; a shared database would
    // already have failed at the second CREATE TABLE.
    EXPECT_EQ(QuerySql(sources[i], "SELECT n FROM t"), (std::vector<std::vector<std::string>>{{std::to_string(i)}}));
  }
  EXPECT_EQ(names.size(), static_cast<size_t>(kThreads));
}

}  // namespace
}  // namespace zephrin::test
