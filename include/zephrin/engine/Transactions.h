// Transactions on a connection.
//
// A connection normally commits each statement at once (autocommit). A
// transaction starts with `StartTran`, which commits what is pending, sets
// the isolation level and switches the connection to manual commit; it ends
// with `EndTran` (commit or roll back) followed by `SetAutoCommit(Dbc, true)`.
#pragma once

#include <cstdint>

#include "zephrin/engine/Odbc.h"
#include "zephrin/engine/SqlTypes.h"

namespace zephrin {

/// The ODBC isolation level (`SQL_TXN_...`) that `Level` stands for.
SQLUINTEGER IsolationLevel(ODBCXType Level);

/// The isolation level `StartTran` sets: `Requested` when the driver lists
/// it in `Options` (`SQL_TXN_ISOLATION_OPTION`), else the driver's
/// `Default` (`SQL_DEFAULT_TXN_ISOLATION`); 0 means "set none" (a driver
/// that answers 0 for its default).
SQLUINTEGER ChooseIsolation(ODBCXType Requested, SQLUINTEGER Options, SQLUINTEGER Default);

/// Starts a transaction: commits the work pending on the connection, sets
/// the isolation level chosen by `ChooseIsolation` (when there is one) and
/// switches autocommit off. A failure raises `EODBCError` and skips the
/// remaining steps.
SQLRETURN StartTran(SQLHDBC Dbc, ODBCXType Isolation);

/// Ends the transaction: `xendCOMMIT` commits, `xendABORT` rolls back;
/// `xendCOMMITKEEP` makes no call and returns -1. A failure raises
/// `EODBCError`. Autocommit is left as it is.
SQLRETURN EndTran(SQLHDBC Dbc, ODBCXEnd XEnd);

/// Whether the driver knows the connection to be lost
/// (`SQL_ATTR_CONNECTION_DEAD`); false when it cannot tell.
bool ConnectionDead(SQLHDBC Dbc);

/// Switches the connection's autocommit on or off; a failure raises
/// `EODBCError`.
SQLRETURN SetAutoCommit(SQLHDBC Dbc, bool On);

/// A count of the transaction boundaries crossed through `StartTran`,
/// `EndTran` and `SetAutoCommit` on any connection of the process, failed
/// calls included. While it stays the same, a transaction that one of the
/// engine's statements began is still open; a cursor uses that to begin one
/// only once (`TODBC`). Transactions ended with ODBC calls made past these
/// functions are not counted.
std::uint64_t TransactionBoundaries() noexcept;

/// What a commit or roll back does to the open cursors of the connection
/// (`SQL_CURSOR_COMMIT_BEHAVIOR` / `SQL_CURSOR_ROLLBACK_BEHAVIOR`):
/// `SQL_CB_DELETE`, `SQL_CB_CLOSE` or `SQL_CB_PRESERVE`; -1 when the driver
/// does not say.
SQLSMALLINT CursorBehavior(SQLHDBC Dbc, ODBCXEnd XEnd);

}  // namespace zephrin
