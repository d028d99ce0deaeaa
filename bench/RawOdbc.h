// What the benchmarks' raw ODBC ways share: stopping with a message, timing,
// checking a call, and a connection and a statement of plain ODBC with the
// driver's own cursors.
#pragma once

#include <errno.h>
#include <sql.h>
#include <sqlext.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/TestSupport.h"

namespace bench {

using Clock = std::chrono::steady_clock;

/// Stops the benchmark with `Text`, named after the program.
[[noreturn]] inline void Die(const std::string& Text) {
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, Text.c_str());
  std::exit(1);
}

inline double Seconds(Clock::time_point From) { return std::chrono::duration<double>(Clock::now() - From).count(); }

/// Stops with the first diagnostic record when `Rc` is a failure.
inline void Check(SQLRETURN Rc, SQLSMALLINT Type, SQLHANDLE Handle, const char* What) {
  if (SQL_SUCCEEDED(Rc)) return;
  SQLCHAR State[6] = {0}, Message[512] = {0};
  SQLINTEGER Native = 0;
  SQLSMALLINT Length = 0;
  SQLGetDiagRec(Type, Handle, 1, State, &Native, Message, sizeof Message, &Length);
  Die(std::string(What) + ": " + reinterpret_cast<char*>(State) + " " + reinterpret_cast<char*>(Message));
}

inline SQLCHAR* Text(const std::string& S) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(S.c_str())); }

/// A raw ODBC connection with the driver's own cursors.
struct RawConnection {
  SQLHENV Env = SQL_NULL_HENV;
  SQLHDBC Dbc = SQL_NULL_HDBC;
  explicit RawConnection(const zephrin::test::DataSource& Ds) {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &Env);
    SQLSetEnvAttr(Env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, Env, &Dbc);
    SQLSetConnectAttr(Dbc, SQL_ATTR_ODBC_CURSORS, reinterpret_cast<SQLPOINTER>(SQL_CUR_USE_DRIVER), 0);
    Check(SQLConnect(Dbc, Text(Ds.dsn), SQL_NTS, Text(Ds.user), SQL_NTS, Text(Ds.password), SQL_NTS), SQL_HANDLE_DBC,
          Dbc, "connect");
  }
  ~RawConnection() {
    SQLDisconnect(Dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, Dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, Env);
  }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  /// Autocommit off: the work until `Commit` is one transaction.
  void Begin() {
    Check(SQLSetConnectAttr(Dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
          SQL_HANDLE_DBC, Dbc, "autocommit off");
  }
  void Commit() {
    Check(SQLEndTran(SQL_HANDLE_DBC, Dbc, SQL_COMMIT), SQL_HANDLE_DBC, Dbc, "commit");
    Check(SQLSetConnectAttr(Dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0),
          SQL_HANDLE_DBC, Dbc, "autocommit on");
  }
};

/// A statement handle freed when the scope ends.
struct RawStatement {
  SQLHSTMT S = SQL_NULL_HSTMT;
  explicit RawStatement(SQLHDBC Dbc) { SQLAllocHandle(SQL_HANDLE_STMT, Dbc, &S); }
  ~RawStatement() { SQLFreeHandle(SQL_HANDLE_STMT, S); }
  RawStatement(const RawStatement&) = delete;
  RawStatement& operator=(const RawStatement&) = delete;
  void Check(SQLRETURN Rc, const char* What) const { bench::Check(Rc, SQL_HANDLE_STMT, S, What); }
  /// Sets a statement attribute of kind `Kind` (0: an integer).
  void SetAttr(SQLINTEGER Attribute, SQLULEN Value, SQLINTEGER Kind, const char* What) const {
    Check(SQLSetStmtAttr(S, Attribute, reinterpret_cast<SQLPOINTER>(Value), Kind), What);
  }
  void SetAttr(SQLINTEGER Attribute, SQLULEN Value, const char* What) const { SetAttr(Attribute, Value, 0, What); }
};

}  // namespace bench
