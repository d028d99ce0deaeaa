// ODBC diagnostics: the engine's exception class and the routine that turns
// the diagnostic records of a handle into an exception or an information box.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zephrin/engine/Odbc.h"
#include "zephrin/rtl/Exceptions.h"

namespace zephrin {

/// One diagnostic record of a failed ODBC call, as the driver left it, but
/// for one state: the SQLite driver's violated constraints (HY000 with
/// SQLite's code 19) carry the integrity-violation state 23000, as on the
/// other engines.
struct TDiagRecord {
  /// The five-character SQLSTATE ("23505", "40001", "HY000").
  std::string SqlState;
  /// The data source's own error code (0 when it gives none).
  SQLINTEGER NativeError = 0;
  /// The driver's message, whole, however long.
  std::string Message;
};

/// The engine's error: raised with the diagnostic text of a failed ODBC call
/// (one line "ODBC32 error " + SQLSTATE + " : " + message + CR LF per
/// record), with the log-on text of `Connect`, and by the filter and index
/// checks of datasets.
///
/// Besides the text it carries the diagnostic records as data, so that an
/// application can tell a duplicate key from a deadlock without reading the
/// text:
///
///     try {
///       ...
///     } catch (const EODBCError& E) {
///       if (E.SqlState() == "23505" || E.SqlState() == "23000") ...  // key already there
///       if (E.SqlState() == "40001") ...                             // retry the transaction
///     }
///
/// The engine's own checks raise it with one record of their own: their
/// SQLSTATE, native error 0 and their sentence as the message. A filter or
/// order text the server rejects raises the dataset's sentence followed by
/// the driver's lines, with the driver's records. An error raised with a
/// text alone has no records.
class EODBCError : public Exception {
 public:
  /// An error with a text and no records.
  using Exception::Exception;
  /// An error with its text, the records it was made from, in the order the
  /// driver numbered them, and the name of the ODBC call that failed.
  EODBCError(std::string Msg, std::vector<TDiagRecord> Records, std::string CallName = {});

  /// The first record's SQLSTATE; empty without records.
  std::string SqlState() const;
  /// The first record's native error code; 0 without records.
  SQLINTEGER NativeError() const noexcept;
  /// Every record, first to last.
  const std::vector<TDiagRecord>& Records() const noexcept { return FRecords; }
  /// The ODBC function that failed ("SQLExecute"); empty for the engine's own
  /// checks and for errors raised with a text alone.
  const std::string& CallName() const noexcept { return FCallName; }

 private:
  std::vector<TDiagRecord> FRecords;
  std::string FCallName;
};

/// An ODBC failure after which the data source has rolled back the running
/// transaction: the work done in it is gone. It carries the records of the
/// failure that showed it.
class ETransactionLost : public EODBCError {
 public:
  using EODBCError::EODBCError;
};

/// SQLSTATEs that a caller handles itself; `ReportDiagnostics` stays silent
/// on them only when the caller says so.
enum TDiagSilence : unsigned {
  dsNone = 0,
  /// "HYC00", optional feature not implemented: statement preparation tries
  /// another cursor type.
  dsOptionalFeature = 1,
  /// "28000", invalid authorization: `Connect` raises its own log-on text.
  dsLoginRejected = 2,
};

/// What `ReportDiagnostics` does with the handle once its records are read.
enum class TAfterReport : std::uint8_t {
  /// The handle stays with the caller.
  KeepHandle,
  /// The handle is released (a half-made environment or connection).
  FreeHandle,
};

/// How `CheckResult` takes `SQL_SUCCESS_WITH_INFO`.
enum class TCheck : std::uint8_t {
  /// Information is a success: nothing is shown.
  AcceptInformation,
  /// A strict step: the driver's text is shown as information (not raised).
  Strict,
};

/// Every diagnostic record of `Handle`, in record order; none for a null
/// handle. A message longer than the first buffer is read again whole.
std::vector<TDiagRecord> DiagnosticRecords(SQLSMALLINT HandleType, SQLHANDLE Handle);

/// The diagnostic text of `Records`: one line per record (see `EODBCError`).
std::string DiagnosticText(const std::vector<TDiagRecord>& Records);

/// The diagnostic text of every record of `Handle`, in record order; the
/// first record's SQLSTATE goes to `SqlState` (empty without records).
/// `Count` receives the number of records.
std::string DiagnosticText(SQLSMALLINT HandleType, SQLHANDLE Handle, std::string& SqlState, int& Count);

/// Reports the failure of the ODBC call `CallName`, which answered
/// `RetCode` on `Handle`:
///
/// 1. reads every diagnostic record of the handle into the diagnostic text
///    and the first SQLSTATE into `SqlState`;
/// 2. releases the handle when `After` says `FreeHandle`;
/// 3. returns quietly when the first SQLSTATE is one that `Silence` names;
/// 4. for `SQL_SUCCESS_WITH_INFO` (a strict step) shows the text, if any, in
///    an information box and returns;
/// 5. otherwise raises `EODBCError` with the text, the records and
///    `CallName`, or, when the call left no record, with "ODBC32 error " and
///    a sentence naming the call and its return code: a failure never
///    passes silently.
void ReportDiagnostics(SQLSMALLINT HandleType, SQLHANDLE Handle, SQLRETURN RetCode, std::string& SqlState,
                       TAfterReport After, const char* CallName = nullptr, unsigned Silence = dsNone);

/// Hands a failed call to `ReportDiagnostics` and returns `RetCode`. A call
/// fails when it did not succeed (see `Succeeded`); a strict step also
/// treats `SQL_SUCCESS_WITH_INFO` as a failure, which shows the driver's text
/// as information without raising.
SQLRETURN CheckResult(SQLRETURN RetCode, SQLSMALLINT HandleType, SQLHANDLE Handle, const char* CallName,
                      TCheck Check = TCheck::AcceptInformation);

/// The text raised for a failed call that left no diagnostic record.
std::string NoDiagnosticText(const char* CallName, SQLRETURN RetCode);

}  // namespace zephrin
