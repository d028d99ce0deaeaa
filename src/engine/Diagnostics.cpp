// Turning ODBC diagnostic records into EODBCError or an information box.
#include "zephrin/engine/Diagnostics.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "zephrin/engine/Messages.h"
#include "zephrin/rtl/Dialogs.h"

namespace zephrin {

namespace {

// Room for one record's message at the first read; a longer message is read
// again into a buffer of the length the driver reported.
constexpr SQLSMALLINT MessageBufferSize = 512;

const char* ReturnCodeName(SQLRETURN RetCode) {
  switch (RetCode) {
    case SQL_SUCCESS: return "SQL_SUCCESS";
    case SQL_SUCCESS_WITH_INFO: return "SQL_SUCCESS_WITH_INFO";
    case SQL_ERROR: return "SQL_ERROR";
    case SQL_INVALID_HANDLE: return "SQL_INVALID_HANDLE";
    case SQL_NO_DATA: return "SQL_NO_DATA";
    case SQL_NEED_DATA: return "SQL_NEED_DATA";
    case SQL_STILL_EXECUTING: return "SQL_STILL_EXECUTING";
    default: return nullptr;
  }
}

// Reads record `Number` of `Handle` into `Record`; false when the driver
// manager has no such record. A message that did not fit the first buffer
// is read once more into one of the length the first read reported, so a
// long message is never cut.
bool ReadRecord(SQLSMALLINT HandleType, SQLHANDLE Handle, SQLSMALLINT Number, TDiagRecord& Record) {
  SQLCHAR State[6] = {};
  std::string Message(MessageBufferSize, '\0');
  SQLSMALLINT Length = 0;
  const auto Read = [&] {
    return SQLGetDiagRec(HandleType, Handle, Number, State, &Record.NativeError,
                         reinterpret_cast<SQLCHAR*>(Message.data()), static_cast<SQLSMALLINT>(Message.size()), &Length);
  };
  if (!Succeeded(Read())) return false;
  if (Length >= static_cast<SQLSMALLINT>(Message.size())) {
    constexpr std::size_t Largest = std::numeric_limits<SQLSMALLINT>::max();
    Message.assign(std::min(static_cast<std::size_t>(Length) + 1, Largest), '\0');
    if (!Succeeded(Read())) return false;
  }
  State[5] = 0;
  Record.SqlState = reinterpret_cast<const char*>(State);
  // The text ends at its terminator, whatever length the driver reported.
  Message.resize(std::string_view(Message.c_str()).size());
  Record.Message = std::move(Message);
  return true;
}

// The SQLite driver reports a violated constraint (a duplicate key, a
// missing value, a foreign key) as the general HY000 with SQLite's own code
// 19, SQLITE_CONSTRAINT; the other drivers give the integrity-violation
// class 23. Such a record is given state 23000, so that an application
// tells it the same way on every engine; the driver's message and native
// code stay.
constexpr SQLINTEGER SqliteConstraint = 19;

void NameSqliteConstraint(TDiagRecord& Record) {
  if (Record.SqlState == "HY000" && Record.NativeError == SqliteConstraint &&
      Record.Message.find("constraint failed") != std::string::npos)
    Record.SqlState = "23000";
}

}  // namespace

EODBCError::EODBCError(std::string Msg, std::vector<TDiagRecord> Records, std::string CallName)
    : Exception(std::move(Msg)), FRecords(std::move(Records)), FCallName(std::move(CallName)) {}

std::string EODBCError::SqlState() const { return FRecords.empty() ? std::string() : FRecords.front().SqlState; }

SQLINTEGER EODBCError::NativeError() const noexcept { return FRecords.empty() ? 0 : FRecords.front().NativeError; }

std::vector<TDiagRecord> DiagnosticRecords(SQLSMALLINT HandleType, SQLHANDLE Handle) {
  std::vector<TDiagRecord> Records;
  if (Handle == SQL_NULL_HANDLE) return Records;
  SQLINTEGER Number = 0;
  const SQLRETURN Rc = SQLGetDiagField(HandleType, Handle, 0, SQL_DIAG_NUMBER, &Number, sizeof(Number), nullptr);
  if (!Succeeded(Rc) || Number <= 0) return Records;
  for (SQLSMALLINT Rec = 1; Rec <= Number; ++Rec) {
    TDiagRecord Record;
    if (!ReadRecord(HandleType, Handle, Rec, Record)) break;
    NameSqliteConstraint(Record);
    Records.push_back(std::move(Record));
  }
  return Records;
}

std::string DiagnosticText(const std::vector<TDiagRecord>& Records) {
  std::string Text;
  for (const TDiagRecord& Record : Records) {
    Text += SODBC32Error;
    Text += Record.SqlState;
    Text += " : ";
    Text += Record.Message;
    Text += "\r\n";
  }
  return Text;
}

std::string DiagnosticText(SQLSMALLINT HandleType, SQLHANDLE Handle, std::string& SqlState, int& Count) {
  const std::vector<TDiagRecord> Records = DiagnosticRecords(HandleType, Handle);
  SqlState = Records.empty() ? std::string() : Records.front().SqlState;
  Count = static_cast<int>(Records.size());
  return DiagnosticText(Records);
}

std::string NoDiagnosticText(const char* CallName, SQLRETURN RetCode) {
  std::string Text = SODBC32Error;
  Text += CallName != nullptr && *CallName != 0 ? CallName : "An ODBC call";
  Text += " failed with return code ";
  Text += std::to_string(RetCode);
  if (const char* Name = ReturnCodeName(RetCode)) {
    Text += " (";
    Text += Name;
    Text += ")";
  }
  Text += " and left no diagnostic record";
  return Text;
}

void ReportDiagnostics(SQLSMALLINT HandleType, SQLHANDLE Handle, SQLRETURN RetCode, std::string& SqlState,
                       TAfterReport After, const char* CallName, unsigned Silence) {
  std::vector<TDiagRecord> Records = DiagnosticRecords(HandleType, Handle);
  SqlState = Records.empty() ? std::string() : Records.front().SqlState;
  if (After == TAfterReport::FreeHandle && Handle != SQL_NULL_HANDLE) SQLFreeHandle(HandleType, Handle);

  if (!Records.empty()) {
    if ((Silence & dsOptionalFeature) != 0 && SqlState == "HYC00") return;
    if ((Silence & dsLoginRejected) != 0 && SqlState == "28000") return;
  }
  if (RetCode == SQL_SUCCESS_WITH_INFO) {
    // A strict step met an informational answer: show it and end the step.
    if (!Records.empty()) MessageDlg(DiagnosticText(Records), mtInformation, TMsgDlgButtons{mbOK}, 0);
    return;
  }
  std::string Call = CallName != nullptr ? CallName : "";
  if (Records.empty()) throw EODBCError(NoDiagnosticText(CallName, RetCode), {}, std::move(Call));
  std::string Text = DiagnosticText(Records);
  throw EODBCError(std::move(Text), std::move(Records), std::move(Call));
}

SQLRETURN CheckResult(SQLRETURN RetCode, SQLSMALLINT HandleType, SQLHANDLE Handle, const char* CallName, TCheck Check) {
  if (RetCode == SQL_SUCCESS) return RetCode;
  if (RetCode == SQL_SUCCESS_WITH_INFO && Check == TCheck::AcceptInformation) return RetCode;
  std::string SqlState;
  ReportDiagnostics(HandleType, Handle, RetCode, SqlState, TAfterReport::KeepHandle, CallName);
  return RetCode;
}

}  // namespace zephrin
