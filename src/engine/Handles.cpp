// Environment and statement handles.
#include "zephrin/engine/Handles.h"

#include <limits>
#include <string>

#include "CursorName.h"
#include "zephrin/engine/Diagnostics.h"

namespace zephrin {

// Creates and frees ODBC environment and statement handles, runs prepared statements and reads
// their row counts. The free functions pass driver results to the shared diagnostics, while
// TStatement owns one statement handle and gives it up through Release, which its moves and both
// ways of freeing go through.
SQLRETURN AllocEnvironment(SQLHENV& Env) {
  SQLHENV NewEnv = SQL_NULL_HENV;
  SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &NewEnv);
  if (!Succeeded(rc)) {
    std::string State;
    ReportDiagnostics(SQL_HANDLE_ENV, NewEnv, rc, State, TAfterReport::KeepHandle, "SQLAllocHandle");
    return rc;
  }
  // ODBC wants the version set before any connection is allocated on the environment.
  rc = SQLSetEnvAttr(NewEnv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(SQL_OV_ODBC3)), 0);
  if (!Succeeded(rc)) {
    // The half-made environment is released with the report, so a failed
    // start leaves nothing behind.
    std::string State;
    ReportDiagnostics(SQL_HANDLE_ENV, NewEnv, rc, State, TAfterReport::FreeHandle, "SQLSetEnvAttr");
    return rc;
  }
  // Assigned only after both calls succeed, so a failure leaves the caller's variable untouched.
  Env = NewEnv;
  return rc;
}

SQLRETURN FreeEnvironment(SQLHENV Env) {
  SQLRETURN rc = SQLFreeHandle(SQL_HANDLE_ENV, Env);
  return CheckResult(rc, SQL_HANDLE_ENV, Env, "SQLFreeHandle");
}

SQLHSTMT AllocStatement(SQLHDBC Dbc) {
  SQLHSTMT Stmt = SQL_NULL_HSTMT;
  SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, Dbc, &Stmt);
  // No statement exists after a failure, so the driver's records are read from the connection.
  CheckResult(rc, SQL_HANDLE_DBC, Dbc, "SQLAllocHandle");
  return Stmt;
}

SQLRETURN FreeStatement(SQLHSTMT& Stmt) {
  SQLRETURN rc = SQLFreeHandle(SQL_HANDLE_STMT, Stmt);
  return CheckResult(rc, SQL_HANDLE_STMT, Stmt, "SQLFreeHandle");
}

// --- The owning statement handle ------------------------------------------------

TStatement::TStatement(SQLHDBC Connection) : FHandle(AllocStatement(Connection)) {}

TStatement TStatement::Adopt(SQLHSTMT Handle) noexcept {
  TStatement Owner;
  Owner.FHandle = Handle;
  return Owner;
}

TStatement::TStatement(TStatement&& Other) noexcept : FHandle(Other.Release()) {}

TStatement& TStatement::operator=(TStatement&& Other) noexcept {
  // Without this test, a self-move would free the handle it is meant to keep.
  if (this != &Other) {
    FreeQuietly();
    FHandle = Other.Release();
  }
  return *this;
}

TStatement::~TStatement() { FreeQuietly(); }

SQLHSTMT TStatement::Release() noexcept {
  SQLHSTMT Handle = FHandle;
  FHandle = SQL_NULL_HSTMT;
  return Handle;
}

void TStatement::Free() {
  // The member is emptied first, so the destructor cannot free the handle again, however the
  // report below ends.
  SQLHSTMT Handle = Release();
  if (Handle == SQL_NULL_HSTMT) return;
  ForgetCursorName(Handle);
  FreeStatement(Handle);
}

// Serves the destructor and move assignment, which must not throw, so the driver's result is
// dropped.
void TStatement::FreeQuietly() noexcept {
  SQLHSTMT Handle = Release();
  if (Handle == SQL_NULL_HSTMT) return;
  ForgetCursorName(Handle);
  SQLFreeHandle(SQL_HANDLE_STMT, Handle);
}

// --- Execution ---------------------------------------------------------------------

SQLRETURN ExecuteStatement(SQLHSTMT Stmt, TExecute How) {
  if (How == TExecute::CloseCursorFirst) SQLCloseCursor(Stmt);
  SQLRETURN rc = SQLExecute(Stmt);
  // No rows changed, or data still to be sent, is an answer for the caller and is not reported.
  if (rc == SQL_NO_DATA || rc == SQL_NEED_DATA) return rc;
  return CheckResult(rc, SQL_HANDLE_STMT, Stmt, "SQLExecute");
}

SQLRETURN GetRowsAffected(SQLHSTMT Stmt, std::int32_t& Count) {
  if (Stmt == SQL_NULL_HSTMT) return -1;
  SQLLEN Rows = -1;
  SQLRowCount(Stmt, &Rows);
  // Where SQLLEN has 64 bits, 3000000000 rows become 2147483647 instead of wrapping negative; -1
  // stays as unknown.
  if (Rows > std::numeric_limits<std::int32_t>::max()) Rows = std::numeric_limits<std::int32_t>::max();
  if (Rows < -1) Rows = -1;
  Count = static_cast<std::int32_t>(Rows);
  return 0;
}

}  // namespace zephrin
