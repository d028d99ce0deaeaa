// Test support: a private ODBC configuration, fresh SQLite databases and the
// server data sources that the test command starts.
#pragma once

#include <string>
#include <vector>

namespace zephrin::test {

// One ODBC data source that a test may connect to.
struct DataSource {
  std::string kind;      // "sqlite", "postgres", "postgres-noupd", "mariadb"
  std::string dsn;       // name in the private odbc.ini
  std::string user;      // empty for SQLite
  std::string password;  // empty for SQLite
  std::string file;      // SQLite: the database file; empty otherwise
};

// Writes the private odbcinst.ini and odbc.ini (drivers by absolute path)
// once per process and points ODBCSYSINI/ODBCINI at them. Every function
// below calls it; call it yourself before using the driver manager directly.
void EnsureOdbcConfig();

// The folder holding the private ODBC configuration.
std::string OdbcConfigDir();

// A fresh, empty SQLite database file for the calling test, reachable
// through the returned data source name.
DataSource FreshSqlite();

// PostgreSQL through psqlODBC with UpdatableCursors=1 (true) or =0 (false).
DataSource Postgres(bool updatableCursors = true);

// MariaDB through its ODBC connector.
DataSource MariaDB();

// Whether the server behind a data source answers. With CI set, a server
// that does not answer is a failure; otherwise tests skip.
bool ServerAvailable(const DataSource& ds, std::string* why = nullptr);

// Runs statements through plain ODBC (no Zephrin code), for fixtures.
// Throws std::runtime_error with the driver's diagnostic on failure.
void ExecSql(const DataSource& ds, const std::vector<std::string>& statements);
// Runs a query through plain ODBC and returns the rows as text ("" for NULL
// is indistinguishable; NULL reads as "<null>").
std::vector<std::vector<std::string>> QuerySql(const DataSource& ds, const std::string& sql);

}  // namespace zephrin::test

// Inside a TEST: skips (or, with CI set, fails) when the data source's server
// is not reachable, saying which server and how it was looked for.
#define ZEPHRIN_REQUIRE_SERVER(ds)                                       \
  do {                                                                   \
    std::string zephrin_why_;                                            \
    if (!::zephrin::test::ServerAvailable((ds), &zephrin_why_)) {        \
      if (::getenv("CI")) { FAIL() << zephrin_why_; }                    \
      else { GTEST_SKIP() << zephrin_why_; }                             \
    }                                                                    \
  } while (0)
