// Test support: the private ODBC configuration, fresh SQLite databases and
// the server data sources. This is the only test code that calls ODBC itself
// (for fixtures and checks that must not depend on the library).
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sql.h>
#include <sqlext.h>

#include <dlfcn.h>
#include <unistd.h>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <tuple>

namespace zephrin::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDefaultDriverDir = "/usr/lib/x86_64-linux-gnu/odbc";
constexpr const char* kDefaultServerDir = "/tmp/zephrin-servers";

// Driver entries of the private odbcinst.ini.
constexpr const char* kSqliteDriver = "Zephrin SQLite3";
constexpr const char* kPostgresDriver = "Zephrin PostgreSQL";
constexpr const char* kMariaDriver = "Zephrin MariaDB";

constexpr const char* kPostgresDsn = "zephrin_pg";
constexpr const char* kPostgresNoUpdDsn = "zephrin_pg_noupd";
constexpr const char* kMariaDsn = "zephrin_mariadb";
// The servers' shared test databases, where a process creates and drops its own.
constexpr const char* kPostgresBaseDsn = "zephrin_pg_base";
constexpr const char* kMariaBaseDsn = "zephrin_mariadb_base";

// Connection settings of one server: from the environment, else from the
// settings file that scripts/servers writes when it starts the servers, else
// the defaults that scripts/servers uses. The password has no default here.
struct ServerSettings {
  std::string host, port, user, password, database;
  std::string passwordSource;  // where the password came from, for messages
};

std::map<std::string, std::string> ReadSettingsFile(const std::string& path) {
  std::map<std::string, std::string> values;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    auto eq = line.find('=');
    if (eq == std::string::npos || line.empty() || line[0] == '#') continue;
    values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return values;
}

std::string ServerDir() {
  const char* dir = std::getenv("ZEPHRIN_SERVER_DIR");
  return dir && *dir ? dir : kDefaultServerDir;
}

std::string SettingsFile() { return ServerDir() + "/settings"; }

ServerSettings LoadSettings(const std::string& prefix, const std::string& defaultPort) {
  auto file = ReadSettingsFile(SettingsFile());
  auto pick = [&](const std::string& key, const std::string& fallback, std::string* source) {
    std::string name = prefix + key;
    if (const char* v = std::getenv(name.c_str()); v && *v) {
      if (source) *source = "environment variable " + name;
      return std::string(v);
    }
    if (auto it = file.find(name); it != file.end() && !it->second.empty()) {
      if (source) *source = name + " in " + SettingsFile();
      return it->second;
    }
    if (source) *source = "nowhere (" + name + " unset, no " + SettingsFile() + ")";
    return fallback;
  };
  ServerSettings s;
  s.host = pick("HOST", "127.0.0.1", nullptr);
  s.port = pick("PORT", defaultPort, nullptr);
  s.user = pick("USER", "zephrin", nullptr);
  s.database = pick("DATABASE", "zephrin", nullptr);
  s.password = pick("PASSWORD", "", &s.passwordSource);
  return s;
}

const ServerSettings& PostgresSettings() {
  static const ServerSettings s = LoadSettings("ZEPHRIN_PG_", "54329");
  return s;
}

const ServerSettings& MariaSettings() {
  static const ServerSettings s = LoadSettings("ZEPHRIN_MARIADB_", "33069");
  return s;
}

// Whether every process works in the servers' shared test database instead
// of a database of its own (for looking at a test's tables afterwards).
bool SharedDatabase() {
  const char* v = std::getenv("ZEPHRIN_TEST_SHARED_DATABASE");
  return v && *v;
}

// The database this process works in on a server: the test database's name
// with "_t" and the process id, so that test processes running side by side
// never see each other's tables.
std::string ProcessDatabase(const ServerSettings& s) {
  if (SharedDatabase()) return s.database;
  return s.database + "_t" + std::to_string(::getpid());
}

std::string DriverPath(const char* library) {
  const char* dir = std::getenv("ZEPHRIN_ODBC_DRIVER_DIR");
  return std::string(dir && *dir ? dir : kDefaultDriverDir) + "/" + library;
}

// The private configuration of this process. The DSN entries are kept in
// memory and the whole odbc.ini is rewritten (to a new file, renamed into
// place) whenever one is added, so a reader never sees half a file.
// Entries are only ever added, never changed: unixODBC caches the values it
// has read from odbc.ini, so a changed entry could be read stale, while an
// entry never read before is always read from the file.
class Config {
 public:
  Config() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zephrin-test-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data()))
      throw std::runtime_error("cannot create a private ODBC folder from " + pattern + ": " + std::strerror(errno));
    FDir = buf.data();

    // DontDLClose keeps a driver loaded once the last connection to it is
    // gone: the memory it and its libraries hold stays reachable (a leak
    // check reports none of it) and later connections need not load it again.
    WriteFile(FDir + "/odbcinst.ini",
              Section(kSqliteDriver, {{"Driver", DriverPath("libsqlite3odbc.so")}, {"DontDLClose", "1"}}) +
                  Section(kPostgresDriver, {{"Driver", DriverPath("psqlodbca.so")}, {"DontDLClose", "1"}}) +
                  Section(kMariaDriver, {{"Driver", DriverPath("libmaodbc.so")}, {"DontDLClose", "1"}}));
    // The SQLite driver opens the installer library (libodbcinst) itself for
    // every data source it reads and closes it again, dropping the values
    // that library caches. Holding it open for the whole process keeps one
    // cache, reachable to the end.
    FInstaller = ::dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_GLOBAL);

    // Booleans arrive as SQL_BIT (BoolsAsChar=0), as the field type maps expect.
    const auto& pg = PostgresSettings();
    auto pgEntry = [&](const char* dsn, const char* description, const std::string& database, const char* updatable) {
      FEntries += Section(dsn, {{"Driver", kPostgresDriver},
                                {"Description", description},
                                {"Servername", pg.host},
                                {"Port", pg.port},
                                {"Database", database},
                                {"UpdatableCursors", updatable},
                                {"BoolsAsChar", "0"}});
    };
    pgEntry(kPostgresDsn, "Zephrin tests: PostgreSQL, updatable cursors", ProcessDatabase(pg), "1");
    pgEntry(kPostgresNoUpdDsn, "Zephrin tests: PostgreSQL, read-only cursors", ProcessDatabase(pg), "0");
    pgEntry(kPostgresBaseDsn, "Zephrin tests: PostgreSQL, shared test database", pg.database, "1");
    const auto& ma = MariaSettings();
    auto maEntry = [&](const char* dsn, const char* description, const std::string& database) {
      FEntries += Section(dsn, {{"Driver", kMariaDriver},
                                {"Description", description},
                                {"Server", ma.host},
                                {"Port", ma.port},
                                {"Database", database}});
    };
    maEntry(kMariaDsn, "Zephrin tests: MariaDB", ProcessDatabase(ma));
    maEntry(kMariaBaseDsn, "Zephrin tests: MariaDB, shared test database", ma.database);
    WriteOdbcIni();

    // Both the system and the user data sources are this process's file, so
    // neither /etc/odbc.ini nor ~/.odbc.ini is read.
    ::setenv("ODBCSYSINI", FDir.c_str(), 1);
    ::setenv("ODBCINI", (FDir + "/odbc.ini").c_str(), 1);
    ::unsetenv("ODBCINSTINI");
  }

  ~Config() {
    const char* keep = std::getenv("ZEPHRIN_KEEP_TEST_FILES");
    if (keep && *keep) return;
    std::error_code ec;
    fs::remove_all(FDir, ec);
  }

  const std::string& Dir() const { return FDir; }

  DataSource AddSqlite(const std::string& dsn = {}, const std::string& description = {}) {
    std::lock_guard<std::mutex> lock(FMutex);
    int n = ++FSqliteCount;
    DataSource ds;
    ds.kind = "sqlite";
    ds.dsn = dsn.empty() ? "zephrin_sqlite_" + std::to_string(n) : dsn;
    ds.file = FDir + "/sqlite-" + std::to_string(n) + ".db";
    // An empty file is an empty SQLite database.
    WriteFile(ds.file, "");
    const std::string text = description.empty() ? "Zephrin tests: fresh SQLite database" : description;
    FEntries += Section(ds.dsn, {{"Driver", kSqliteDriver}, {"Description", text}, {"Database", ds.file}});
    WriteOdbcIni();
    return ds;
  }

 private:
  static std::string Section(const std::string& name, const std::vector<std::pair<std::string, std::string>>& keys) {
    std::string s = "[" + name + "]\n";
    for (const auto& [k, v] : keys) s += k + "=" + v + "\n";
    return s + "\n";
  }

  static void WriteFile(const std::string& path, const std::string& text) {
    std::string tmp = path + ".new";
    {
      std::ofstream out(tmp, std::ios::trunc);
      out << text;
      if (!out.flush()) throw std::runtime_error("cannot write " + tmp);
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    if (ec) throw std::runtime_error("cannot rename " + tmp + " to " + path + ": " + ec.message());
  }

  void WriteOdbcIni() { WriteFile(FDir + "/odbc.ini", FEntries); }

  std::string FDir;
  std::string FEntries;
  void* FInstaller = nullptr;  // held to the end of the process, never closed
  std::mutex FMutex;
  int FSqliteCount = 0;
};

Config& TheConfig() {
  static Config config;
  return config;
}

// Set the configuration up while the test program starts, before any test
// or library code can reach the driver manager. A failure here is reported
// again by the first test that asks for the configuration.
[[maybe_unused]] const bool kConfiguredAtStart = [] {
  try {
    TheConfig();
  } catch (...) {
  }
  return true;
}();

// --- plain ODBC -------------------------------------------------------------

// One ODBC handle, freed with its owner.
class Handle {
 public:
  Handle(SQLSMALLINT type, SQLHANDLE parent) : FType(type) {
    if (!SQL_SUCCEEDED(SQLAllocHandle(type, parent, &FHandle))) {
      FHandle = SQL_NULL_HANDLE;
      throw std::runtime_error("cannot allocate an ODBC handle");
    }
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (FHandle != SQL_NULL_HANDLE) SQLFreeHandle(FType, FHandle);
  }
  SQLHANDLE get() const { return FHandle; }
  SQLSMALLINT type() const { return FType; }

 private:
  SQLSMALLINT FType;
  SQLHANDLE FHandle = SQL_NULL_HANDLE;
};

std::string Diagnostics(const Handle& h) {
  std::string text;
  for (SQLSMALLINT i = 1;; ++i) {
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRec(h.type(), h.get(), i, state, &native, nullptr, 0, &len))) break;
    std::vector<SQLCHAR> msg(static_cast<size_t>(len) + 1);
    SQLGetDiagRec(h.type(), h.get(), i, state, &native, msg.data(), static_cast<SQLSMALLINT>(msg.size()), &len);
    if (!text.empty()) text += "; ";
    text += reinterpret_cast<const char*>(state);
    text += " ";
    std::string line(reinterpret_cast<const char*>(msg.data()));
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    text += line;
  }
  return text.empty() ? "no diagnostic" : text;
}

// The driver manager's installer library reads the configuration through
// shared static buffers, so connecting and disconnecting from several threads
// at once races inside it. Connections of the test support take turns, as the
// library's own connects do under its session lock.
std::mutex& ConnectMutex() {
  static std::mutex m;
  return m;
}

// An open connection to a data source, disconnected with its owner.
class Connection {
 public:
  explicit Connection(const DataSource& ds) {
    std::lock_guard<std::mutex> lock(ConnectMutex());
    FEnv = std::make_unique<Handle>(SQL_HANDLE_ENV, SQLHANDLE{SQL_NULL_HANDLE});
    SQLSetEnvAttr(FEnv->get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    FDbc = std::make_unique<Handle>(SQL_HANDLE_DBC, FEnv->get());
    SQLSetConnectAttr(FDbc->get(), SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(10), 0);
    auto* dsn = const_cast<SQLCHAR*>(reinterpret_cast<const SQLCHAR*>(ds.dsn.c_str()));
    auto* user = const_cast<SQLCHAR*>(reinterpret_cast<const SQLCHAR*>(ds.user.c_str()));
    auto* pw = const_cast<SQLCHAR*>(reinterpret_cast<const SQLCHAR*>(ds.password.c_str()));
    SQLRETURN rc = SQLConnect(FDbc->get(), dsn, SQL_NTS, user, SQL_NTS, pw, SQL_NTS);
    if (!SQL_SUCCEEDED(rc)) {
      std::string diag = Diagnostics(*FDbc);
      FDbc.reset();
      FEnv.reset();
      throw std::runtime_error(diag);
    }
    FConnected = true;
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() {
    std::lock_guard<std::mutex> lock(ConnectMutex());
    if (FConnected) SQLDisconnect(FDbc->get());
    FDbc.reset();
    FEnv.reset();
  }
  const Handle& dbc() const { return *FDbc; }

 private:
  std::unique_ptr<Handle> FEnv;
  std::unique_ptr<Handle> FDbc;  // freed before the environment
  bool FConnected = false;
};

std::runtime_error SqlError(const DataSource& ds, const std::string& sql, const Handle& h) {
  return std::runtime_error("on " + ds.dsn + ": " + sql + ": " + Diagnostics(h));
}

void ExecOn(const DataSource& ds, const Handle& stmt, const std::string& sql) {
  auto* text = const_cast<SQLCHAR*>(reinterpret_cast<const SQLCHAR*>(sql.c_str()));
  SQLRETURN rc = SQLExecDirect(stmt.get(), text, SQL_NTS);
  if (rc != SQL_NO_DATA && !SQL_SUCCEEDED(rc)) throw SqlError(ds, sql, stmt);
}

std::string ServerName(const std::string& kind) {
  if (kind == "postgres") return "PostgreSQL (psqlODBC, UpdatableCursors=1)";
  if (kind == "postgres-noupd") return "PostgreSQL (psqlODBC, UpdatableCursors=0)";
  if (kind == "mariadb") return "MariaDB (MariaDB Connector/ODBC)";
  if (kind == "sqlite") return "SQLite (SQLite3 ODBC driver)";
  return kind;
}

// --- the process's own server databases -------------------------------------

// One server's database of this process: created on first use through the
// shared test database, dropped after the last test.
class ProcessDatabaseOf {
 public:
  ProcessDatabaseOf(bool postgres) : FPostgres(postgres) {}

  // Creates the database unless that was done; false (and the reason in
  // Error()) when the server could not be reached or refused.
  bool Prepare() {
    if (SharedDatabase()) return true;
    std::lock_guard<std::mutex> lock(FMutex);
    if (FCreated) return true;
    const std::string name = ProcessDatabase(Settings());
    try {
      Connection c(Base());
      // A database of the same name left by an earlier process of the same
      // id is stale.
      if (FPostgres) {
        Exec(c, "DROP DATABASE IF EXISTS \"" + name + "\" WITH (FORCE)");
        Exec(c, "CREATE DATABASE \"" + name + "\"");
      } else {
        Exec(c, "DROP DATABASE IF EXISTS `" + name + "`");
        Exec(c, "CREATE DATABASE `" + name + "`");
      }
      FCreated = true;
      FError.clear();
    } catch (const std::exception& e) {
      FError = e.what();
    }
    return FCreated;
  }

  // Drops the database if this process created it. A failure leaves it to
  // the sweep at the server's next start.
  void Drop() noexcept {
    std::lock_guard<std::mutex> lock(FMutex);
    if (!FCreated) return;
    FCreated = false;
    const std::string name = ProcessDatabase(Settings());
    try {
      Connection c(Base());
      if (FPostgres) {
        Exec(c, "DROP DATABASE IF EXISTS \"" + name + "\" WITH (FORCE)");
      } else {
        // Do not wait for ever on a transaction a test left open.
        Exec(c, "SET SESSION lock_wait_timeout = 10");
        Exec(c, "DROP DATABASE IF EXISTS `" + name + "`");
      }
    } catch (const std::exception&) {
    }
  }

  std::string Error() {
    std::lock_guard<std::mutex> lock(FMutex);
    return FError;
  }

  const ServerSettings& Settings() const { return FPostgres ? PostgresSettings() : MariaSettings(); }

  DataSource Base() const {
    const auto& s = Settings();
    return DataSource{FPostgres ? "postgres" : "mariadb", FPostgres ? kPostgresBaseDsn : kMariaBaseDsn, s.user,
                      s.password, ""};
  }

 private:
  static void Exec(const Connection& c, const std::string& sql) {
    Handle stmt(SQL_HANDLE_STMT, c.dbc().get());
    auto* text = const_cast<SQLCHAR*>(reinterpret_cast<const SQLCHAR*>(sql.c_str()));
    SQLRETURN rc = SQLExecDirect(stmt.get(), text, SQL_NTS);
    if (rc != SQL_NO_DATA && !SQL_SUCCEEDED(rc)) throw std::runtime_error(sql + ": " + Diagnostics(stmt));
  }

  bool FPostgres;
  std::mutex FMutex;
  bool FCreated = false;
  std::string FError;
};

ProcessDatabaseOf& PostgresDatabase() {
  static ProcessDatabaseOf db(true);
  return db;
}

ProcessDatabaseOf& MariaDatabase() {
  static ProcessDatabaseOf db(false);
  return db;
}

ProcessDatabaseOf* DatabaseOf(const DataSource& ds) {
  if (ds.kind == "postgres" || ds.kind == "postgres-noupd") return &PostgresDatabase();
  if (ds.kind == "mariadb") return &MariaDatabase();
  return nullptr;
}

// Drops the process's server databases once the last test has run, while
// everything the tests made still exists.
class DropProcessDatabases : public ::testing::Environment {
 public:
  void TearDown() override {
    PostgresDatabase().Drop();
    MariaDatabase().Drop();
  }
};

[[maybe_unused]] ::testing::Environment* const kDropAtEnd =
    ::testing::AddGlobalTestEnvironment(new DropProcessDatabases);

}  // namespace

void EnsureOdbcConfig() { TheConfig(); }

std::string OdbcConfigDir() { return TheConfig().Dir(); }

DataSource FreshSqlite() { return TheConfig().AddSqlite(); }

DataSource FreshSqlite(const std::string& dsn, const std::string& description) {
  return TheConfig().AddSqlite(dsn, description);
}

DataSource Postgres(bool updatableCursors) {
  EnsureOdbcConfig();
  PostgresDatabase().Prepare();
  const auto& s = PostgresSettings();
  return DataSource{updatableCursors ? "postgres" : "postgres-noupd",
                    updatableCursors ? kPostgresDsn : kPostgresNoUpdDsn, s.user, s.password, ""};
}

DataSource MariaDB() {
  EnsureOdbcConfig();
  MariaDatabase().Prepare();
  const auto& s = MariaSettings();
  return DataSource{"mariadb", kMariaDsn, s.user, s.password, ""};
}

bool ServerAvailable(const DataSource& ds, std::string* why) {
  EnsureOdbcConfig();
  // A server that let these credentials in once is taken to stay up for the
  // rest of the run.
  static std::mutex mutex;
  static std::set<std::tuple<std::string, std::string, std::string>> answered;
  const auto key = std::make_tuple(ds.dsn, ds.user, ds.password);
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (answered.count(key)) return true;
  }
  ProcessDatabaseOf* db = DatabaseOf(ds);
  try {
    // The process's database first: without it the data source leads nowhere.
    if (db && !db->Prepare()) throw std::runtime_error(db->Error());
    Connection c(ds);
  } catch (const std::exception& e) {
    if (why) {
      std::ostringstream msg;
      msg << ServerName(ds.kind) << " is not reachable: ";
      if (!db) {
        msg << "data source " << ds.dsn << " (file " << ds.file << ")";
      } else {
        const auto& s = db->Settings();
        const bool created = db->Error().empty();
        msg << "looked for at " << s.host << ":" << s.port << ", database "
            << (created ? ProcessDatabase(s) : s.database) << ", user " << (created ? ds.user : s.user)
            << " (password from " << s.passwordSource << ")";
        msg << ", through data source " << (created ? ds.dsn : db->Base().dsn);
        if (!created) msg << " (to create this process's database " << ProcessDatabase(s) << ")";
      }
      msg << " in " << OdbcConfigDir() << "/odbc.ini; the driver said: " << e.what();
      if (ds.kind != "sqlite")
        msg << ". Start the test servers with scripts/servers start (settings: ZEPHRIN_"
            << (ds.kind == "mariadb" ? "MARIADB" : "PG") << "_* variables or " << SettingsFile() << ").";
      *why = msg.str();
    }
    return false;
  }
  std::lock_guard<std::mutex> lock(mutex);
  answered.insert(key);
  return true;
}

std::string DatabaseName(const DataSource& ds) {
  if (ds.kind == "sqlite") return ds.file;
  if (ProcessDatabaseOf* db = DatabaseOf(ds)) return ProcessDatabase(db->Settings());
  return "";
}

void ExecSql(const DataSource& ds, const std::vector<std::string>& statements) {
  EnsureOdbcConfig();
  Connection c(ds);
  for (const auto& sql : statements) {
    Handle stmt(SQL_HANDLE_STMT, c.dbc().get());
    ExecOn(ds, stmt, sql);
    while (SQL_SUCCEEDED(SQLMoreResults(stmt.get()))) {
    }
  }
}

void InsertLongValues(const DataSource& ds, const std::string& table, int id, const std::string* memo,
                      const std::string* binary) {
  EnsureOdbcConfig();
  Connection c(ds);
  Handle stmt(SQL_HANDLE_STMT, c.dbc().get());
  SQLINTEGER idValue = id;
  SQLLEN idInd = 0;
  SQLLEN memoInd = memo ? static_cast<SQLLEN>(memo->size()) : SQL_NULL_DATA;
  SQLLEN binInd = binary ? static_cast<SQLLEN>(binary->size()) : SQL_NULL_DATA;
  static char none = 0;
  SQLBindParameter(stmt.get(), 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &idValue, 0, &idInd);
  SQLBindParameter(stmt.get(), 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_LONGVARCHAR, memo ? memo->size() + 1 : 1, 0,
                   memo ? const_cast<char*>(memo->data()) : &none, memo ? memoInd : 0, &memoInd);
  SQLBindParameter(stmt.get(), 3, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_LONGVARBINARY, binary ? binary->size() + 1 : 1, 0,
                   binary ? const_cast<char*>(binary->data()) : &none, binary ? binInd : 0, &binInd);
  const std::string sql = "INSERT INTO " + table + " (id, m, b) VALUES (?, ?, ?)";
  if (!SQL_SUCCEEDED(SQLExecDirect(stmt.get(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS)))
    throw SqlError(ds, sql, stmt);
}

std::vector<std::vector<std::string>> QuerySql(const DataSource& ds, const std::string& sql) {
  EnsureOdbcConfig();
  Connection c(ds);
  Handle stmt(SQL_HANDLE_STMT, c.dbc().get());
  ExecOn(ds, stmt, sql);
  SQLSMALLINT cols = 0;
  if (!SQL_SUCCEEDED(SQLNumResultCols(stmt.get(), &cols))) throw SqlError(ds, sql, stmt);
  std::vector<std::vector<std::string>> rows;
  for (;;) {
    SQLRETURN rc = SQLFetch(stmt.get());
    if (rc == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(rc)) throw SqlError(ds, sql, stmt);
    std::vector<std::string> row;
    for (SQLUSMALLINT col = 1; col <= static_cast<SQLUSMALLINT>(cols); ++col) {
      // Read the value in pieces: a long value comes back truncated (01004)
      // with the rest left for the next call.
      std::string value;
      bool isNull = false;
      std::vector<char> buf(256);
      for (;;) {
        SQLLEN ind = 0;
        rc = SQLGetData(stmt.get(), col, SQL_C_CHAR, buf.data(), static_cast<SQLLEN>(buf.size()), &ind);
        if (rc == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(rc)) throw SqlError(ds, sql, stmt);
        if (ind == SQL_NULL_DATA) {
          isNull = true;
          break;
        }
        size_t room = buf.size() - 1;
        bool truncated = ind == SQL_NO_TOTAL || static_cast<size_t>(ind) > room;
        value.append(buf.data(), truncated ? room : static_cast<size_t>(ind));
        if (!truncated) break;
      }
      row.push_back(isNull ? "<null>" : value);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string QueryValue(const DataSource& ds, const std::string& sql, bool binary) {
  EnsureOdbcConfig();
  Connection c(ds);
  Handle stmt(SQL_HANDLE_STMT, c.dbc().get());
  ExecOn(ds, stmt, sql);
  SQLRETURN rc = SQLFetch(stmt.get());
  if (rc == SQL_NO_DATA) return "<none>";
  if (!SQL_SUCCEEDED(rc)) throw SqlError(ds, sql, stmt);
  const SQLSMALLINT type = binary ? SQL_C_BINARY : SQL_C_CHAR;
  const std::size_t terminator = binary ? 0 : 1;
  std::string value;
  std::vector<char> buf(65536);
  for (;;) {
    SQLLEN ind = 0;
    rc = SQLGetData(stmt.get(), 1, type, buf.data(), static_cast<SQLLEN>(buf.size()), &ind);
    if (rc == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(rc)) throw SqlError(ds, sql, stmt);
    if (ind == SQL_NULL_DATA) return "<null>";
    const std::size_t room = buf.size() - terminator;
    const bool more = ind == SQL_NO_TOTAL || static_cast<std::size_t>(ind) > room;
    value.append(buf.data(), more ? room : static_cast<std::size_t>(ind));
    if (!more) break;
  }
  return value;
}

}  // namespace zephrin::test
