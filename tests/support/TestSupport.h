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
// It also runs while the test program starts, so the driver manager never
// sees the machine's own configuration.
//
// The files live in a folder of their own per process ($TMPDIR or /tmp,
// "zephrin-test-XXXXXX"), removed at exit unless ZEPHRIN_KEEP_TEST_FILES is
// set. Drivers: "Zephrin SQLite3", "Zephrin PostgreSQL" (psqlodbca.so, ANSI),
// "Zephrin MariaDB", from ZEPHRIN_ODBC_DRIVER_DIR or the Debian folder.
// Data sources:
//   zephrin_pg         PostgreSQL, UpdatableCursors=1, BoolsAsChar=0
//   zephrin_pg_noupd   PostgreSQL, UpdatableCursors=0, BoolsAsChar=0
//   zephrin_mariadb    MariaDB
//   zephrin_sqlite_N   one per FreshSqlite() call
//   zephrin_pg_base, zephrin_mariadb_base   the servers' shared test database
//
// On the servers every test process works in a database of its own,
// "<test database>_t<pid>" (see DatabaseName), so tests that run side by side
// never meet in a table of the same name. Postgres() and MariaDB() create it
// on first use (dropping a stale one of the same name); it is dropped after
// the last test of the program, and `scripts/servers start` removes any a
// crashed process left. ZEPHRIN_TEST_SHARED_DATABASE=1 makes the data sources
// use the shared test database instead.
// BoolsAsChar=0 makes PostgreSQL booleans arrive as SQL_BIT. No password is
// written to the files: DataSource carries it for SQLConnect.
//
// Server settings (host, port, user, password, database) come from the
// variables ZEPHRIN_PG_* and ZEPHRIN_MARIADB_* (see scripts/servers), else
// from the settings file that `scripts/servers start` writes
// ($ZEPHRIN_SERVER_DIR/settings, default /tmp/zephrin-servers/settings), else
// the defaults of scripts/servers; the password has no built-in default.
void EnsureOdbcConfig();

// The folder holding the private ODBC configuration.
std::string OdbcConfigDir();

// A fresh, empty SQLite database file for the calling test, reachable
// through the returned data source name. Thread-safe.
//
// Every call adds a new data source entry (zephrin_sqlite_N, file
// sqlite-N.db) and rewrites odbc.ini in one rename; entries are never changed
// afterwards. unixODBC caches the values it has read from odbc.ini, so an
// entry whose value changed could be read stale, while an entry not read
// before is always read from the file, also by an environment that was
// allocated before the entry was added.
DataSource FreshSqlite();
// The same with the data source name `dsn` (not used before in the process)
// and `description` in its entry, for listings of names of any length.
DataSource FreshSqlite(const std::string& dsn, const std::string& description);

// PostgreSQL through psqlODBC with UpdatableCursors=1 (true) or =0 (false).
DataSource Postgres(bool updatableCursors = true);

// MariaDB through its ODBC connector.
DataSource MariaDB();

// The database a data source works in: the process's own database on a
// server, the database file for SQLite.
std::string DatabaseName(const DataSource& ds);

// Whether the server behind a data source answers: connects with the data
// source's user and password. When it does not, *why says which server, where
// it was looked for (host:port, database, user, data source, where the
// password came from) and what the driver said. A success is remembered for
// the rest of the process. With CI set, a server that does not answer is a
// failure (ZEPHRIN_REQUIRE_SERVER); otherwise tests skip.
bool ServerAvailable(const DataSource& ds, std::string* why = nullptr);

// Runs statements through plain ODBC (no Zephrin code), for fixtures, on one
// connection in autocommit mode. Throws std::runtime_error with the data
// source, the statement and the driver's diagnostic on failure.
void ExecSql(const DataSource& ds, const std::vector<std::string>& statements);
// Runs a query through plain ODBC and returns the rows as text ("" for NULL
// is indistinguishable; NULL reads as "<null>").
std::vector<std::vector<std::string>> QuerySql(const DataSource& ds, const std::string& sql);

/// The first column of the first row of `sql`, read whole through plain ODBC
/// as bytes (`binary`) or as text; "<null>" for NULL, "<none>" without a row.
std::string QueryValue(const DataSource& ds, const std::string& sql, bool binary);

/// Inserts the row (`id`, `memo`, `binary`) into columns id, m and b of
/// `table`, the long values passed as parameters (null where a pointer is
/// null). Throws std::runtime_error with the driver's diagnostics on failure.
void InsertLongValues(const DataSource& ds, const std::string& table, int id, const std::string* memo,
                      const std::string* binary);

}  // namespace zephrin::test

// Inside a TEST: skips (or, with CI set, fails) when the data source's server
// is not reachable, saying which server and how it was looked for.
#define ZEPHRIN_REQUIRE_SERVER(ds)                                \
  do {                                                            \
    std::string zephrin_why_;                                     \
    if (!::zephrin::test::ServerAvailable((ds), &zephrin_why_)) { \
      if (::getenv("CI")) {                                       \
        FAIL() << zephrin_why_;                                   \
      } else {                                                    \
        GTEST_SKIP() << zephrin_why_;                             \
      }                                                           \
    }                                                             \
  } while (0)
