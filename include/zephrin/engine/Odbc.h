// The engine's one door to the ODBC driver manager (unixODBC, ANSI entry
// points). Every engine source that calls an SQL... function includes this
// header, and nothing outside the engine includes it.
//
// Conventions:
// - Texts handed to the driver are zero-terminated 8-bit strings passed with
//   length SQL_NTS.
// - Values passed by pointer use ODBC's own types: lengths and indicators are
//   SQLLEN (8 bytes here), sizes SQLULEN, handles SQLHANDLE and friends; a
//   32-bit variable in their place corrupts memory.
// - Every return code is judged with `Succeeded` (SQL_SUCCESS and
//   SQL_SUCCESS_WITH_INFO); SQL_NO_DATA ends data, SQL_NEED_DATA asks for
//   long data, and every failure goes through the diagnostics routine.
#pragma once

#include <sql.h>
#include <sqlext.h>

static_assert(sizeof(SQLLEN) == 8, "the engine expects 64-bit ODBC lengths");
static_assert(sizeof(SQLRETURN) == 2, "ODBC return codes are 16 bits");

namespace zephrin {

/// Whether an ODBC call succeeded (SQL_SUCCESS or SQL_SUCCESS_WITH_INFO).
constexpr bool Succeeded(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

}  // namespace zephrin
