// Starting and ending transactions.
#include "zephrin/engine/Transactions.h"

#include <atomic>

#include "zephrin/engine/Diagnostics.h"

namespace zephrin {

namespace {

// One count serves every connection, so a change tells that some connection may have crossed a
// boundary, not which one.
std::atomic<std::uint64_t> Boundaries{0};

// Counts a boundary when the call that may have crossed it returns, failed
// or not: a failed commit may still have ended the transaction.
struct TCountBoundary {
  TCountBoundary() = default;
  // A copy would count the same boundary again when it is destroyed.
  TCountBoundary(const TCountBoundary&) = delete;
  TCountBoundary& operator=(const TCountBoundary&) = delete;
  ~TCountBoundary() { Boundaries.fetch_add(1, std::memory_order_relaxed); }
};

}  // namespace

std::uint64_t TransactionBoundaries() noexcept { return Boundaries.load(std::memory_order_relaxed); }

SQLUINTEGER IsolationLevel(ODBCXType Level) {
  switch (Level) {
    case ODBCXType::tiDirtyRead: return SQL_TXN_READ_UNCOMMITTED;
    case ODBCXType::tiReadCommitted: return SQL_TXN_READ_COMMITTED;
    case ODBCXType::tiRepeatableRead: return SQL_TXN_REPEATABLE_READ;
  }
  return SQL_TXN_READ_COMMITTED;
}

// Options is a bit mask with one bit per level. With Options 10 (read committed 2, serializable
// 8), a request for dirty read (1) finds no bit and gets Default, not the nearest level offered.
SQLUINTEGER ChooseIsolation(ODBCXType Requested, SQLUINTEGER Options, SQLUINTEGER Default) {
  SQLUINTEGER Level = IsolationLevel(Requested);
  if ((Options & Level) != 0) return Level;
  return Default;
}

SQLRETURN StartTran(SQLHDBC Dbc, ODBCXType Isolation) {
  const TCountBoundary Count;
  // ODBC refuses a new isolation level while a transaction is open, so the pending work is
  // committed first.
  SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, Dbc, SQL_COMMIT);
  CheckResult(rc, SQL_HANDLE_DBC, Dbc, "SQLEndTran");

  // Both start at 0, so an answer the driver does not fill in leads to level 0, which leaves the
  // connection's isolation as it is.
  SQLUINTEGER Options = 0;
  SQLUINTEGER Default = 0;
  SQLGetInfo(Dbc, SQL_TXN_ISOLATION_OPTION, &Options, sizeof(Options), nullptr);
  SQLGetInfo(Dbc, SQL_DEFAULT_TXN_ISOLATION, &Default, sizeof(Default), nullptr);
  SQLUINTEGER Level = ChooseIsolation(Isolation, Options, Default);
  if (Level != 0) {
    rc = SQLSetConnectAttr(Dbc, SQL_ATTR_TXN_ISOLATION, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(Level)), 0);
    CheckResult(rc, SQL_HANDLE_DBC, Dbc, "SQLSetConnectAttr");
  }
  // SetAutoCommit counts a boundary of its own, so a start that gets this far adds two.
  return SetAutoCommit(Dbc, false);
}

// False also covers a failed query: it means "not known to be dead".
bool ConnectionDead(SQLHDBC Dbc) {
  SQLUINTEGER Dead = SQL_CD_FALSE;
  const SQLRETURN rc = SQLGetConnectAttr(Dbc, SQL_ATTR_CONNECTION_DEAD, &Dead, SQL_IS_UINTEGER, nullptr);
  return Succeeded(rc) && Dead == SQL_CD_TRUE;
}

SQLRETURN EndTran(SQLHDBC Dbc, ODBCXEnd XEnd) {
  SQLSMALLINT Completion;
  switch (XEnd) {
    case xendCOMMIT: Completion = SQL_COMMIT; break;
    case xendABORT: Completion = SQL_ROLLBACK; break;
    // Returns before the counter object exists, so an unknown XEnd neither reaches the driver nor
    // counts.
    default: return -1;
  }
  const TCountBoundary Count;
  SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, Dbc, Completion);
  return CheckResult(rc, SQL_HANDLE_DBC, Dbc, "SQLEndTran");
}

SQLRETURN SetAutoCommit(SQLHDBC Dbc, bool On) {
  // Switching autocommit on commits an open transaction in ODBC, hence the count here.
  const TCountBoundary Count;
  SQLULEN Value = On ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF;
  SQLRETURN rc = SQLSetConnectAttr(Dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(Value), 0);
  return CheckResult(rc, SQL_HANDLE_DBC, Dbc, "SQLSetConnectAttr");
}

SQLSMALLINT CursorBehavior(SQLHDBC Dbc, ODBCXEnd XEnd) {
  SQLUSMALLINT Behavior = 0;
  SQLUSMALLINT Info = XEnd == xendABORT ? SQL_CURSOR_ROLLBACK_BEHAVIOR : SQL_CURSOR_COMMIT_BEHAVIOR;
  SQLRETURN rc = SQLGetInfo(Dbc, Info, &Behavior, sizeof(Behavior), nullptr);
  // -1 stays apart from the ODBC answers, which start at 0 (SQL_CB_DELETE).
  if (!Succeeded(rc)) return -1;
  return static_cast<SQLSMALLINT>(Behavior);
}

}  // namespace zephrin
