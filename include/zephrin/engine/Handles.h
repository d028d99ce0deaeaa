// Environment and statement handles: allocation, release, execution and the
// affected-row count. Every failure goes through `ReportDiagnostics`.
#pragma once

#include <cstdint>

#include "zephrin/engine/Odbc.h"

namespace zephrin {

/// Allocates an ODBC environment and asks for ODBC 3 behaviour
/// (`SQL_ATTR_ODBC_VERSION` = `SQL_OV_ODBC3`). On success `Env` holds the
/// new handle; on failure it stays null (a handle allocated before a failed
/// attribute call is released) and `EODBCError` is raised.
SQLRETURN AllocEnvironment(SQLHENV& Env);

/// Releases an environment handle; a failure raises `EODBCError`.
SQLRETURN FreeEnvironment(SQLHENV Env);

/// Allocates a statement on a connection and returns it; a failure raises
/// `EODBCError` with the connection's diagnostics.
SQLHSTMT AllocStatement(SQLHDBC Dbc);

/// Releases a statement handle; the caller clears its copy. A failure
/// raises `EODBCError` with the statement's diagnostics.
SQLRETURN FreeStatement(SQLHSTMT& Stmt);

/// Executes a prepared statement, closing its open cursor first when
/// `CloseFirst` is set (that close's own result does not matter). Returns
/// the code of `SQLExecute`: `SQL_NO_DATA` (a searched statement that
/// touched no row) and `SQL_NEED_DATA` (long data asked for) are handed back;
/// a failure raises `EODBCError`.
SQLRETURN ExecuteStatement(SQLHSTMT Stmt, bool CloseFirst);

/// The number of rows the last statement changed, into `Count` (a count
/// that the driver does not know reads -1). Returns -1 without touching
/// `Count` when `Stmt` is null, else 0.
SQLRETURN GetRowsAffected(SQLHSTMT Stmt, std::int32_t& Count);

}  // namespace zephrin
