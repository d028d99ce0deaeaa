// ODBC diagnostics: the engine's exception class and the routine that turns
// the diagnostic records of a handle into an exception or an information box.
#pragma once

#include <cstdint>
#include <string>

#include "zephrin/engine/Odbc.h"
#include "zephrin/rtl/Exceptions.h"

namespace zephrin {

/// The engine's error: raised with the diagnostic text of a failed ODBC call
/// (one line "ODBC32 error " + SQLSTATE + " : " + message + CR LF per
/// record), with the log-on text of `Connect`, and by the filter and index
/// checks of datasets.
class EODBCError : public Exception {
 public:
  using Exception::Exception;
};

/// An ODBC failure after which the data source has rolled back the running
/// transaction: the work done in it is gone.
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

/// The diagnostic text of every record of `Handle`, in record order; the
/// first record's SQLSTATE goes to `SqlState` (empty without records).
/// `Count` receives the number of records.
std::string DiagnosticText(SQLSMALLINT HandleType, SQLHANDLE Handle, std::string& SqlState, int& Count);

/// Reports the failure of the ODBC call `CallName`, which answered
/// `RetCode` on `Handle`:
///
/// 1. reads every diagnostic record of the handle into the diagnostic text
///    and the first SQLSTATE into `SqlState`;
/// 2. releases the handle when `FreeHandle` is set;
/// 3. returns quietly when the first SQLSTATE is one that `Silence` names;
/// 4. for `SQL_SUCCESS_WITH_INFO` (a strict step) shows the text, if any, in
///    an information box and returns;
/// 5. otherwise raises `EODBCError` with the text, or, when the call left no
///    record, with "ODBC32 error " and a sentence naming the call and its
///    return code: a failure never passes silently.
void ReportDiagnostics(SQLSMALLINT HandleType, SQLHANDLE Handle, SQLRETURN RetCode, std::string& SqlState,
                       bool FreeHandle, const char* CallName = nullptr, unsigned Silence = dsNone);

/// Hands a failed call to `ReportDiagnostics` and returns `RetCode`. A call
/// fails when it did not succeed (see `Succeeded`); a strict step also
/// treats `SQL_SUCCESS_WITH_INFO` as a failure, which shows the driver's text
/// as information without raising.
SQLRETURN CheckResult(SQLRETURN RetCode, SQLSMALLINT HandleType, SQLHANDLE Handle, const char* CallName,
                      bool Strict = false);

/// The text raised for a failed call that left no diagnostic record.
std::string NoDiagnosticText(const char* CallName, SQLRETURN RetCode);

}  // namespace zephrin
