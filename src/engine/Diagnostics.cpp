// Turning ODBC diagnostic records into EODBCError or an information box.
#include "zephrin/engine/Diagnostics.h"

#include <array>
#include <cstring>

#include "zephrin/engine/Messages.h"
#include "zephrin/rtl/Dialogs.h"

namespace zephrin {

namespace {

// Room for one record's message; longer texts are cut by the driver.
constexpr SQLSMALLINT MessageBufferSize = 500;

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

}  // namespace

std::string DiagnosticText(SQLSMALLINT HandleType, SQLHANDLE Handle, std::string& SqlState, int& Count) {
  SqlState.clear();
  Count = 0;
  std::string Text;
  if (Handle == SQL_NULL_HANDLE) return Text;
  SQLINTEGER Number = 0;
  SQLRETURN rc = SQLGetDiagField(HandleType, Handle, 0, SQL_DIAG_NUMBER, &Number, sizeof(Number), nullptr);
  if (!Succeeded(rc) || Number <= 0) return Text;
  for (SQLSMALLINT Rec = 1; Rec <= Number; ++Rec) {
    std::array<SQLCHAR, 6> State{};
    std::array<SQLCHAR, MessageBufferSize> Message{};
    SQLINTEGER Native = 0;
    SQLSMALLINT Length = 0;
    rc = SQLGetDiagRec(HandleType, Handle, Rec, State.data(), &Native, Message.data(), MessageBufferSize, &Length);
    if (!Succeeded(rc)) break;
    State.back() = 0;
    Message.back() = 0;
    const char* StateText = reinterpret_cast<const char*>(State.data());
    const char* MessageText = reinterpret_cast<const char*>(Message.data());
    if (Rec == 1) SqlState = StateText;
    Text += SODBC32Error;
    Text += StateText;
    Text += " : ";
    Text += MessageText;
    Text += "\r\n";
    ++Count;
  }
  return Text;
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
                       bool FreeHandle, const char* CallName, unsigned Silence) {
  int Count = 0;
  std::string Text = DiagnosticText(HandleType, Handle, SqlState, Count);
  if (FreeHandle && Handle != SQL_NULL_HANDLE) SQLFreeHandle(HandleType, Handle);

  if (Count > 0) {
    if ((Silence & dsOptionalFeature) != 0 && SqlState == "HYC00") return;
    if ((Silence & dsLoginRejected) != 0 && SqlState == "28000") return;
  }
  if (RetCode == SQL_SUCCESS_WITH_INFO) {
    // A strict step met an informational answer: show it and end the step.
    if (Count > 0) MessageDlg(Text, mtInformation, TMsgDlgButtons{mbOK}, 0);
    return;
  }
  if (Count == 0) throw EODBCError(NoDiagnosticText(CallName, RetCode));
  throw EODBCError(Text);
}

SQLRETURN CheckResult(SQLRETURN RetCode, SQLSMALLINT HandleType, SQLHANDLE Handle, const char* CallName, bool Strict) {
  if (RetCode == SQL_SUCCESS) return RetCode;
  if (RetCode == SQL_SUCCESS_WITH_INFO && !Strict) return RetCode;
  std::string SqlState;
  ReportDiagnostics(HandleType, Handle, RetCode, SqlState, false, CallName);
  return RetCode;
}

}  // namespace zephrin
