// Fixtures for the engine cursor's tests: a connection through the engine on
// each installed driver, statements prepared the way datasets prepare them
// (static cursor for the modifying modes, forward-only for unidirectional
// ones), tables of numbered rows, and a cursor opened on a query.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "zephrin/engine/Connect.h"
#include "zephrin/engine/Cursor.h"
#include "zephrin/engine/Handles.h"

namespace zephrin::test {

/// The data source of a test parameter: "sqlite", "postgres",
/// "postgres-noupd" or "mariadb".
inline DataSource SourceOf(const std::string& Kind) {
  if (Kind == "sqlite") return FreshSqlite();
  if (Kind == "postgres") return Postgres(true);
  if (Kind == "postgres-noupd") return Postgres(false);
  return MariaDB();
}

inline const std::vector<std::string>& AllKinds() {
  static const std::vector<std::string> Kinds{"sqlite", "postgres", "postgres-noupd", "mariadb"};
  return Kinds;
}

/// A table name of this process, so that parallel test runs on the shared
/// servers do not meet.
inline std::string TableName(const std::string& Stem) { return "zc_" + Stem + "_" + std::to_string(::getpid()); }

/// One connection through the engine and the statements of a test.
class CursorConnection {
 public:
  explicit CursorConnection(const DataSource& Ds) : FSource(Ds) {
    EnsureOdbcConfig();
    AllocEnvironment(FEnv);
    Connect(FDbc, FEnv, Ds.dsn, Ds.user, Ds.password, FMode);
  }
  ~CursorConnection() {
    FCursors.clear();
    for (SQLHSTMT S : FStatements) SQLFreeHandle(SQL_HANDLE_STMT, S);
    if (FDbc != SQL_NULL_HDBC) {
      SQLDisconnect(FDbc);
      SQLFreeHandle(SQL_HANDLE_DBC, FDbc);
    }
    if (FEnv != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, FEnv);
  }
  CursorConnection(const CursorConnection&) = delete;
  CursorConnection& operator=(const CursorConnection&) = delete;

  SQLHDBC Dbc() const { return FDbc; }
  TCursorMode Mode() const { return FMode; }
  const DataSource& Source() const { return FSource; }

  /// Prepares `Sql` as a dataset cursor statement: bound by column, a static
  /// cursor (forward-only when `ForwardOnly`), updatable by values unless
  /// `ReadOnly`, no bookmarks.
  SQLHSTMT Prepare(const std::string& Sql, bool ForwardOnly = false, bool ReadOnly = false) {
    SQLHSTMT S = AllocStatement(FDbc);
    FStatements.push_back(S);
    SQLSetStmtAttr(S, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), SQL_IS_INTEGER);
    SQLSetStmtAttr(S, SQL_ATTR_CURSOR_TYPE,
                   reinterpret_cast<SQLPOINTER>(ForwardOnly ? SQL_CURSOR_FORWARD_ONLY : SQL_CURSOR_STATIC),
                   SQL_IS_UINTEGER);
    SQLSetStmtAttr(S, SQL_ATTR_CONCURRENCY,
                   reinterpret_cast<SQLPOINTER>(ReadOnly ? SQL_CONCUR_READ_ONLY : SQL_CONCUR_VALUES), SQL_IS_INTEGER);
    SQLSetStmtAttr(S, SQL_ATTR_USE_BOOKMARKS, reinterpret_cast<SQLPOINTER>(SQL_UB_OFF), SQL_IS_INTEGER);
    const SQLRETURN Rc = SQLPrepare(S, reinterpret_cast<SQLCHAR*>(const_cast<char*>(Sql.c_str())), SQL_NTS);
    EXPECT_TRUE(Succeeded(Rc)) << "prepare " << Sql;
    return S;
  }

  /// A cursor created on `Sql` (prepared, described, executed) with a row
  /// set of `RowSetSize`; `Mode` defaults to the connection's cursor mode.
  TODBC& Open(const std::string& Sql, std::int16_t RowSetSize = 20, bool UniDirectional = false, int Mode = -1,
              const std::string& Name = {}) {
    const TCursorMode M = Mode < 0 ? FMode : static_cast<TCursorMode>(Mode);
    SQLHSTMT S = Prepare(Sql, UniDirectional || M == cmNone);
    auto Cursor = std::make_unique<TODBC>(FDbc, S, Name, M);
    ExecuteStatement(S);
    Cursor->SetRowSet(RowSetSize, Cursor->Props().RecordSize(), TRowSetStart::AllocateAndFetch,
                      UniDirectional ? TCursorDirection::ForwardOnly : TCursorDirection::Scrollable);
    FCursors.push_back(std::move(Cursor));
    return *FCursors.back();
  }

  /// A cursor created on a prepared statement, which is then executed
  /// without setting up a row set. (psqlODBC leaks a statement that is
  /// described and freed without ever running.)
  TODBC& Describe(const std::string& Sql, const std::string& Name = {}, bool ReadOnly = false) {
    SQLHSTMT S = Prepare(Sql, false, ReadOnly);
    FCursors.push_back(std::make_unique<TODBC>(FDbc, S, Name, FMode));
    ExecuteStatement(S);
    return *FCursors.back();
  }

 private:
  DataSource FSource;
  SQLHENV FEnv = SQL_NULL_HENV;
  SQLHDBC FDbc = SQL_NULL_HDBC;
  TCursorMode FMode = cmNone;
  std::vector<SQLHSTMT> FStatements;
  std::vector<std::unique_ptr<TODBC>> FCursors;
};

/// Creates table `Name` (id INTEGER, tag VARCHAR(10)) holding rows 0 to
/// `Rows` - 1 with tag "r" + id.
inline void MakeNumberedTable(const DataSource& Ds, const std::string& Name, int Rows) {
  ExecSql(Ds, {"DROP TABLE IF EXISTS " + Name, "CREATE TABLE " + Name + " (id INTEGER, tag VARCHAR(10))"});
  std::vector<std::string> Inserts;
  for (int First = 0; First < Rows; First += 500) {
    std::string Sql = "INSERT INTO " + Name + " (id, tag) VALUES ";
    for (int I = First; I < std::min(Rows, First + 500); ++I) {
      if (I > First) Sql += ", ";
      Sql += "(" + std::to_string(I) + ", 'r" + std::to_string(I) + "')";
    }
    Inserts.push_back(Sql);
  }
  if (!Inserts.empty()) ExecSql(Ds, Inserts);
}

/// Drops a table when the test ends.
struct TableDropper {
  TableDropper(DataSource Source, std::string Table) : Ds(std::move(Source)), Name(std::move(Table)) {}
  TableDropper(const TableDropper&) = delete;
  TableDropper& operator=(const TableDropper&) = delete;
  DataSource Ds;
  std::string Name;
  ~TableDropper() {
    try {
      ExecSql(Ds, {"DROP TABLE IF EXISTS " + Name});
    } catch (...) {
    }
  }
};

}  // namespace zephrin::test
