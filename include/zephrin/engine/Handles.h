// Environment and statement handles: allocation, release, the owning
// statement handle, execution and the affected-row count. Every failure goes
// through `ReportDiagnostics`.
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

/// The one owner of a statement handle. Every statement the library
/// allocates lives in one of these until it is released or handed on with
/// `Release`, so it is freed on every path, also when a later step raises.
///
/// Freeing a statement also forgets its cursor name (the engine keeps the names).
/// The destructor never raises: a release the driver refuses there is
/// passed over, and the statement goes with its connection's disconnect.
/// Call `Free` where the refusal must be reported.
class TStatement {
 public:
  /// Owns nothing.
  TStatement() noexcept = default;
  /// Allocates a statement on `Connection`; a failure raises `EODBCError`
  /// with the connection's diagnostics.
  explicit TStatement(SQLHDBC Connection);
  /// Takes over `Handle`, allocated elsewhere (null: owns nothing).
  static TStatement Adopt(SQLHSTMT Handle) noexcept;

  TStatement(TStatement&& Other) noexcept;
  /// Releases the statement owned so far, quietly, and takes `Other`'s.
  TStatement& operator=(TStatement&& Other) noexcept;
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;
  ~TStatement();

  /// The raw handle for ODBC calls; null when nothing is owned.
  SQLHSTMT Handle() const noexcept { return FHandle; }
  /// Whether a statement is owned.
  explicit operator bool() const noexcept { return FHandle != SQL_NULL_HSTMT; }

  /// Hands the statement over: the caller owns it now, this owns nothing.
  SQLHSTMT Release() noexcept;

  /// Releases the statement now. Nothing is owned afterwards, whatever the
  /// driver answers; a refusal raises `EODBCError` with the statement's
  /// diagnostics. Owning nothing, it does nothing.
  void Free();

 private:
  void FreeQuietly() noexcept;

  SQLHSTMT FHandle = SQL_NULL_HSTMT;
};

/// How `ExecuteStatement` treats a cursor the statement still has open.
enum class TExecute : std::uint8_t {
  /// The statement is executed as it stands.
  AsPrepared,
  /// Its open cursor is closed first (that close's own result does not
  /// matter), so a statement that ran before can run again.
  CloseCursorFirst,
};

/// Executes a prepared statement, closing its open cursor first with
/// `TExecute::CloseCursorFirst`. Returns the code of `SQLExecute`:
/// `SQL_NO_DATA` (a searched statement that touched no row) and
/// `SQL_NEED_DATA` (long data asked for) are handed back; a failure raises
/// `EODBCError`.
SQLRETURN ExecuteStatement(SQLHSTMT Stmt, TExecute How = TExecute::AsPrepared);

/// The number of rows the last statement changed, into `Count` (a count
/// that the driver does not know reads -1). Returns -1 without touching
/// `Count` when `Stmt` is null, else 0.
SQLRETURN GetRowsAffected(SQLHSTMT Stmt, std::int32_t& Count);

}  // namespace zephrin
