// Connecting to a data source and choosing the cursor mode.
#include "zephrin/engine/Connect.h"

#include <limits>
#include <vector>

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

}  // namespace

SQLRETURN Connect(SQLHDBC& Dbc, SQLHENV Env, const std::string& DataSourceName, const std::string& UserName,
                  const std::string& Password, TCursorMode& CursorMode) {
  // `SQLConnect` takes each length as an SQLSMALLINT; a driver that measures
  // a longer text itself wraps that length (the MariaDB connector crashes
  // on a password of 32768 bytes).
  constexpr std::size_t TextLimit = std::numeric_limits<SQLSMALLINT>::max();
  CheckLogOnText(DataSourceName, "data source name", TextLimit);
  CheckLogOnText(UserName, "user name", MaxLogOnCredentialLength);
  CheckLogOnText(Password, "password", MaxLogOnCredentialLength);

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

  rc = SQLConnect(Dbc, Text(DataSourceName), SQL_NTS, Text(UserName), SQL_NTS, Text(Password), SQL_NTS);
  if (!Succeeded(rc)) {
    SQLHDBC Old = Dbc;
    Dbc = SQL_NULL_HDBC;
    std::string State;
    ReportDiagnostics(SQL_HANDLE_DBC, Old, rc, State, TAfterReport::FreeHandle, "SQLConnect", dsLoginRejected);
    // Only a rejected log-on comes back here; it carries its SQLSTATE and
    // log-on text as its record.
    throw EODBCError(std::string(SODBC32Error) + "28000" + " : " + SUserLoginError, {{"28000", 0, SUserLoginError}},
                     "SQLConnect");
  }

  // The keyset word decides alone when it has every capability; the static
  // word is read only otherwise. A word the driver does not answer leaves
  // the cursor mode unknown: the connection is ended and released and the
  // driver's error raised, rather than guessing a forward-only connection.
  try {
    SQLUINTEGER Keyset = CapabilityWord(Dbc, SQL_KEYSET_CURSOR_ATTRIBUTES1);
    SQLUINTEGER Static = 0;
    if (!HasCapabilities(Keyset, SetPosCapabilities)) Static = CapabilityWord(Dbc, SQL_STATIC_CURSOR_ATTRIBUTES1);
    CursorMode = ChooseCursorMode(Keyset, Static);
  } catch (...) {
    SQLHDBC Old = Dbc;
    Dbc = SQL_NULL_HDBC;
    // The driver's error is the one raised; what the release answers does
    // not change it.
    SQLDisconnect(Old);
    SQLFreeHandle(SQL_HANDLE_DBC, Old);
    throw;
  }
  return rc;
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
