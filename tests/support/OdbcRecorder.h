// The ODBC call recorder of the test programs.
//
// It sits between the code under test and the driver manager: the test
// support library defines the SQL... functions that the library calls, and
// every test program that calls one of them links these definitions in
// place of the driver manager's. Each definition forwards to the driver
// manager's own function (looked up once with dlsym(RTLD_NEXT)).
//
// Disarmed (the normal state) it is a plain pass-through costing one atomic
// load per call, safe on any number of threads. Armed (`Start`, or an
// `OdbcRecording` scope) it
//   - records every call of the calling code: name, key arguments as text,
//     what the call handed back, and the return code;
//   - can change answers: make the n-th (or every) call of a function, with
//     an optional test on its arguments, return a chosen code and leave
//     chosen diagnostic records (or none at all) for the SQLGetDiagField /
//     SQLGetDiagRec calls that follow on that handle;
//   - can answer SQLGetInfo for chosen information types with chosen values.
// Calls that the driver manager makes into these functions from inside a
// call (it calls some of its own entry points) pass through unrecorded.
//
// Recorded text of a call (`OdbcCall::Text`):
//   SQLGetInfo(dbc1, SQL_KEYSET_CURSOR_ATTRIBUTES1) -> 0 = SQL_SUCCESS
// Handles are named by kind and order of first appearance since `Start`
// (env1, dbc1, dbc2, stmt1, desc1; "null" for a null handle); a handle freed
// and allocated again gets a new name. Constants are written by their ODBC
// names where known (attributes, information types, orientations, C and SQL
// types, return codes), as numbers otherwise. Texts are quoted; passwords
// are written as *** (also the PWD and PASSWORD entries of connection
// strings). Buffers and pointers are not recorded. Per function:
//   SQLAllocHandle(type, input) -> new handle     SQLFreeHandle(type, handle)
//   SQLSet*Attr(handle, attribute, value)         SQLGet*Attr(handle, attribute) -> value
//   SQLConnect(dbc, "dsn", "user", ***)           SQLDriverConnect(dbc, "conn", completion)
//   SQLGetInfo(dbc, info) -> value                SQLGetFunctions(dbc, id) -> supported
//   SQLEndTran(type, handle, SQL_COMMIT)
//   SQLGetDiagField(type, handle, record, field) -> value
//   SQLGetDiagRec(type, handle, record) -> STATE "text"
//   SQLPrepare / SQLExecDirect(stmt, "text")      SQLExecute, SQLCloseCursor, SQLCancel,
//   SQLFreeStmt(stmt, SQL_CLOSE)                    SQLMoreResults, SQLFetch(stmt)
//   SQLFetchScroll(stmt, orientation, offset)     SQLSetPos(stmt, row, operation, lock)
//   SQLBulkOperations(stmt, operation)            SQLRowCount(stmt) -> count
//   SQLNumResultCols / SQLNumParams(stmt) -> count
//   SQLDescribeCol(stmt, column) -> "name" type size digits nullable
//   SQLColAttribute(stmt, column, field) -> value or "text"
//   SQLBindCol(stmt, column, ctype, length)       (ctype "unbind" for a null buffer)
//   SQLGetData(stmt, column, ctype, length) -> indicator
//   SQLBindParameter(stmt, number, direction, ctype, sqltype, size, digits, length)
//                                                 (SQL type 9 is written SQL_DATETIME)
//   SQLParamData(stmt)                            SQLPutData(stmt, length)
//   SQLSetCursorName(stmt, "name")                SQLGetCursorName(stmt) -> "name"
//   SQLTables / SQLColumns / SQLProcedures / ...(stmt, "catalog", "schema", "name", ...)
//   SQLDataSources / SQLDrivers(env, direction) -> "name"
// A call that was not made to the driver manager (an injected failure) is
// marked with " [injected]" after its return code.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zephrin::test {

// One diagnostic record to hand out.
struct OdbcDiagnostic {
  std::string sqlState;  // five characters, e.g. "HYC00"
  std::string message;
  SQLINTEGER nativeError = 0;
};

// One recorded call.
struct OdbcCall {
  std::string name;               // "SQLSetConnectAttr"
  std::vector<std::string> args;  // the arguments as text, handle first
  std::string result;             // what the call handed back, or empty
  SQLRETURN rc = SQL_SUCCESS;
  bool injected = false;  // the driver manager was not called

  // "Name(arg, arg) -> result = RC", see the header comment.
  std::string Text() const;
};

// Whether a changed call still goes to the driver manager.
enum class RealCall : std::uint8_t {
  Auto,  // made when the chosen code is SQL_SUCCESS or SQL_SUCCESS_WITH_INFO
  Make,  // always made; its code is replaced by the chosen one
  Skip,  // never made; outputs stay unwritten (SQLAllocHandle leaves a null handle)
};
// With Skip the driver manager's state does not move: a skipped
// SQLDisconnect leaves the connection open (and its SQLFreeHandle refused);
// use Make where the handle must still change state.

// A changed answer. It applies to calls of `function` for which `when`
// (if set) holds: to the `nth` such call after the rule is added (1 = the
// next one), then the rule is spent; or to every such call when `nth` is 0.
// The call returns `rc`. When `rc` is not SQL_SUCCESS, or `diagnostics` is
// not empty, the handle the call reports on (the statement, connection or
// environment; SQLAllocHandle: its input handle) answers the following
// diagnostic calls with exactly `diagnostics`, none when empty, until the
// next call on that handle.
struct OdbcInjection {
  std::string function;
  int nth = 1;
  std::function<bool(const OdbcCall&)> when;  // sees name and args; must not call the recorder
  SQLRETURN rc = SQL_ERROR;
  std::vector<OdbcDiagnostic> diagnostics;
  RealCall real = RealCall::Auto;
};

class OdbcRecorder {
 public:
  // Arms the recorder with an empty log, no rules, no answers, fresh
  // handle names.
  static void Start();
  // Disarms it and drops rules, SQLGetInfo answers and pending diagnostic
  // records; the log stays readable.
  static void Stop();
  static bool Armed();

  // Empties the log; rules and answers stay.
  static void Clear();
  // The log, oldest call first; optionally only the calls of `name`.
  static std::vector<OdbcCall> Calls();
  static std::vector<OdbcCall> Calls(const std::string& name);
  // `Text()` of each call, and the names alone.
  static std::vector<std::string> Lines();
  static std::vector<std::string> Names();

  // Adds a rule (see `OdbcInjection`).
  static void Inject(OdbcInjection rule);
  // Shorthand: the `nth` call of `function` returns `rc` with `diagnostics`
  // (none when empty), without reaching the driver manager.
  static void Fail(const std::string& function, int nth, SQLRETURN rc, std::vector<OdbcDiagnostic> diagnostics = {});

  // SQLGetInfo of `infoType` answers `value` (32 bits, or 16 bits for the
  // Small form, or a text) with SQL_SUCCESS, on every connection, without
  // asking the driver.
  static void SetInfo(SQLUSMALLINT infoType, SQLUINTEGER value);
  static void SetInfoSmall(SQLUSMALLINT infoType, SQLUSMALLINT value);
  static void SetInfoText(SQLUSMALLINT infoType, std::string value);

  // The recorder's name of a handle ("stmt2"), or "" when it has none.
  static std::string HandleName(SQLHANDLE handle);
};

// Arms the recorder for the lifetime of the object.
class OdbcRecording {
 public:
  OdbcRecording() { OdbcRecorder::Start(); }
  ~OdbcRecording() { OdbcRecorder::Stop(); }
  OdbcRecording(const OdbcRecording&) = delete;
  OdbcRecording& operator=(const OdbcRecording&) = delete;
};

}  // namespace zephrin::test
