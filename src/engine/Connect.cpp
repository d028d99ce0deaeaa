// Connecting to a data source and choosing the cursor mode.
#include "zephrin/engine/Connect.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "zephrin/engine/ConnectionString.h"
#include "zephrin/engine/Diagnostics.h"
#include "zephrin/engine/Messages.h"
#include "zephrin/rtl/Format.h"

namespace zephrin {

namespace {

constexpr SQLUINTEGER LoginTimeoutSeconds = 30;

SQLPOINTER IntegerValue(SQLUINTEGER Value) { return reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(Value)); }

SQLCHAR* Text(const std::string& S) {
  // The driver manager takes non-const pointers to input texts.
  return reinterpret_cast<SQLCHAR*>(const_cast<char*>(S.c_str()));
}

// Raises the engine's own refusal of a log-on text, in the diagnostic text's
// form, with the state of an invalid string length as its one record.
[[noreturn]] void RefuseLogOnText(const std::string& Text) {
  std::vector<TDiagRecord> Records{{"HY090", 0, Text}};
  std::string Message = DiagnosticText(Records);
  throw EODBCError(std::move(Message), std::move(Records));
}

// Refuses a log-on text that the driver would not receive as it is: one
// holding a NUL byte (the driver would see only the part before it, so a
// password followed by anything after a NUL would still log on) or one
// longer than `Limit` bytes. `Setting` names the text in the message; the
// text itself never appears there.
void CheckLogOnText(const std::string& Value, const char* Setting, std::size_t Limit) {
  if (Value.find('\0') != std::string::npos) RefuseLogOnText(Format(SLogOnTextHasNul, {Setting}));
  if (Value.size() > Limit) RefuseLogOnText(Format(SLogOnTextTooLong, {Setting, Value.size(), Limit}));
}

// Reads one capability word of the connection; a failure raises the
// driver's diagnostic (the connection is left to the caller).
SQLUINTEGER CapabilityWord(SQLHDBC Dbc, SQLUSMALLINT InfoType) {
  SQLUINTEGER Word = 0;
  const SQLRETURN rc = SQLGetInfo(Dbc, InfoType, &Word, sizeof(Word), nullptr);
  CheckResult(rc, SQL_HANDLE_DBC, Dbc, "SQLGetInfo");
  return Word;
}

// Overwrites a buffer that may hold a password, through a volatile pointer
// so that the stores are not dropped as dead.
void WipeBytes(void* Data, std::size_t Size) noexcept {
  volatile unsigned char* P = static_cast<unsigned char*>(Data);
  for (std::size_t I = 0; I < Size; ++I) P[I] = 0;
}

// Overwrites a text or buffer when the scope ends, on every way out.
struct TWipeString {
  std::string& S;
  ~TWipeString() {
    WipeBytes(S.data(), S.size());
    S.clear();
  }
};
struct TWipeBuffer {
  std::vector<SQLCHAR>& B;
  ~TWipeBuffer() { WipeBytes(B.data(), B.size()); }
};

// Allocates a connection handle from `Env` into `Dbc` and sets the log-on
// timeout, read-write access and the driver's own cursors, in that order.
// A failed allocation leaves `Dbc` null; a failed attribute leaves it
// holding the unconnected handle for the caller to release. Both raise.
SQLRETURN PrepareConnection(SQLHDBC& Dbc, SQLHENV Env) {
  SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_DBC, Env, &Dbc);
  if (!Succeeded(rc)) {
    // A failed allocation leaves its diagnostics on the environment.
    Dbc = SQL_NULL_HDBC;
    std::string State;
    ReportDiagnostics(SQL_HANDLE_ENV, Env, rc, State, TAfterReport::KeepHandle, "SQLAllocHandle");
    return rc;
  }

  const struct {
    SQLINTEGER Attribute;
    SQLUINTEGER Value;
  } Attributes[] = {
      {SQL_ATTR_LOGIN_TIMEOUT, LoginTimeoutSeconds},
      {SQL_ATTR_ACCESS_MODE, SQL_MODE_READ_WRITE},
      {SQL_ATTR_ODBC_CURSORS, static_cast<SQLUINTEGER>(SQL_CUR_USE_DRIVER)},
  };
  for (const auto& A : Attributes) {
    rc = SQLSetConnectAttr(Dbc, A.Attribute, IntegerValue(A.Value), 0);
    if (!Succeeded(rc)) {
      std::string State;
      ReportDiagnostics(SQL_HANDLE_DBC, Dbc, rc, State, TAfterReport::KeepHandle, "SQLSetConnectAttr");
      return rc;
    }
  }
  return SQL_SUCCESS;
}

// A log-on call (`CallName`) failed: `Dbc` becomes null, the handle is
// released and the failure raised, a rejected log-on with the log-on text.
[[noreturn]] void LogOnFailed(SQLHDBC& Dbc, SQLRETURN rc, const char* CallName) {
  SQLHDBC Old = Dbc;
  Dbc = SQL_NULL_HDBC;
  std::string State;
  ReportDiagnostics(SQL_HANDLE_DBC, Old, rc, State, TAfterReport::FreeHandle, CallName, dsLoginRejected);
  // Only a rejected log-on comes back here; it carries its SQLSTATE and
  // log-on text as its record.
  throw EODBCError(std::string(SODBC32Error) + "28000" + " : " + SUserLoginError, {{"28000", 0, SUserLoginError}},
                   CallName);
}

// Chooses the cursor mode of the new connection `Dbc`. A capability word
// the driver does not answer leaves the mode unknown: the connection is
// ended and released, `Dbc` becomes null and the driver's error raised,
// rather than guessing a forward-only connection.
void ChooseModeOrRelease(SQLHDBC& Dbc, TCursorMode& CursorMode) {
  try {
    CursorMode = ConnectionCursorMode(Dbc);
  } catch (...) {
    SQLHDBC Old = Dbc;
    Dbc = SQL_NULL_HDBC;
    // The driver's error is the one raised; what the release answers does
    // not change it.
    SQLDisconnect(Old);
    SQLFreeHandle(SQL_HANDLE_DBC, Old);
    throw;
  }
}

// `SQLConnect` and `SQLDriverConnect` take each length as an SQLSMALLINT;
// a driver that measures a longer text itself wraps that length (the
// MariaDB connector crashes on a password of 32768 bytes).
constexpr std::size_t TextLimit = std::numeric_limits<SQLSMALLINT>::max();

}  // namespace

SQLRETURN Connect(SQLHDBC& Dbc, SQLHENV Env, const std::string& DataSourceName, const std::string& UserName,
                  const std::string& Password, TCursorMode& CursorMode) {
  CheckLogOnText(DataSourceName, "data source name", TextLimit);
  CheckLogOnText(UserName, "user name", MaxLogOnCredentialLength);
  CheckLogOnText(Password, "password", MaxLogOnCredentialLength);

  SQLRETURN rc = PrepareConnection(Dbc, Env);
  if (!Succeeded(rc)) return rc;
  rc = SQLConnect(Dbc, Text(DataSourceName), SQL_NTS, Text(UserName), SQL_NTS, Text(Password), SQL_NTS);
  if (!Succeeded(rc)) LogOnFailed(Dbc, rc, "SQLConnect");
  ChooseModeOrRelease(Dbc, CursorMode);
  return rc;
}

SQLRETURN DriverConnect(SQLHDBC& Dbc, SQLHENV Env, const std::string& ConnectionString, const std::string& UserName,
                        const std::string& Password, TCursorMode& CursorMode, std::string* Completed) {
  CheckLogOnText(ConnectionString, "connection string", TextLimit);
  CheckLogOnText(UserName, "user name", MaxLogOnCredentialLength);
  CheckLogOnText(Password, "password", MaxLogOnCredentialLength);
  std::string Full = ConnectionStringWithLogOn(ConnectionString, UserName, Password);
  TWipeString WipeFull{Full};
  CheckLogOnText(Full, "connection string", TextLimit);

  SQLRETURN rc = PrepareConnection(Dbc, Env);
  if (!Succeeded(rc)) return rc;

  // The driver writes the completed text, password included, into `Out`.
  std::vector<SQLCHAR> Out(CompletedConnectionBufferSize);
  TWipeBuffer WipeOut{Out};
  SQLSMALLINT OutLength = 0;
  auto LogOn = [&] {
    return SQLDriverConnect(Dbc, nullptr, Text(Full), SQL_NTS, Out.data(), static_cast<SQLSMALLINT>(Out.size()),
                            &OutLength, SQL_DRIVER_NOPROMPT);
  };
  rc = LogOn();
  if (!Succeeded(rc)) LogOnFailed(Dbc, rc, "SQLDriverConnect");

  // A completed text longer than the buffer came back cut. The driver hands
  // it out only while connecting, so the caller who asked for it gets it
  // through a second log-on with a buffer of the size reported.
  if (Completed != nullptr && OutLength >= static_cast<SQLSMALLINT>(Out.size()) && Out.size() < TextLimit) {
    rc = SQLDisconnect(Dbc);
    if (!Succeeded(rc)) {
      SQLHDBC Old = Dbc;
      Dbc = SQL_NULL_HDBC;
      std::string State;
      ReportDiagnostics(SQL_HANDLE_DBC, Old, rc, State, TAfterReport::FreeHandle, "SQLDisconnect");
      return rc;
    }
    WipeBytes(Out.data(), Out.size());
    Out.assign(std::min<std::size_t>(static_cast<std::size_t>(OutLength) + 1, TextLimit), 0);
    rc = LogOn();
    if (!Succeeded(rc)) LogOnFailed(Dbc, rc, "SQLDriverConnect");
  }

  ChooseModeOrRelease(Dbc, CursorMode);
  if (Completed != nullptr) {
    std::string Raw(reinterpret_cast<const char*>(Out.data()),
                    ::strnlen(reinterpret_cast<const char*>(Out.data()), Out.size()));
    TWipeString WipeRaw{Raw};
    *Completed = ConnectionStringWithoutPassword(Raw);
  }
  return rc;
}

TCursorMode ConnectionCursorMode(SQLHDBC Dbc) {
  // The keyset word decides alone when it has every capability; the static
  // word is read only otherwise.
  const SQLUINTEGER Keyset = CapabilityWord(Dbc, SQL_KEYSET_CURSOR_ATTRIBUTES1);
  SQLUINTEGER Static = 0;
  if (!HasCapabilities(Keyset, SetPosCapabilities)) Static = CapabilityWord(Dbc, SQL_STATIC_CURSOR_ATTRIBUTES1);
  return ChooseCursorMode(Keyset, Static);
}

SQLRETURN Disconnect(SQLHDBC& Dbc) {
  SQLRETURN rc = SQLDisconnect(Dbc);
  return CheckResult(rc, SQL_HANDLE_DBC, Dbc, "SQLDisconnect");
}

SQLRETURN FreeConnection(SQLHDBC Dbc) {
  SQLRETURN rc = SQLFreeHandle(SQL_HANDLE_DBC, Dbc);
  return CheckResult(rc, SQL_HANDLE_DBC, Dbc, "SQLFreeHandle");
}

}  // namespace zephrin
