// Connecting to a data source and choosing the cursor mode.
#include "zephrin/engine/Connect.h"

#include "zephrin/engine/Diagnostics.h"
#include "zephrin/engine/Messages.h"

namespace zephrin {

namespace {

constexpr SQLUINTEGER LoginTimeoutSeconds = 30;

SQLPOINTER IntegerValue(SQLUINTEGER Value) { return reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(Value)); }

SQLCHAR* Text(const std::string& S) {
  // The driver manager takes non-const pointers to input texts.
  return reinterpret_cast<SQLCHAR*>(const_cast<char*>(S.c_str()));
}

SQLUINTEGER CapabilityWord(SQLHDBC Dbc, SQLUSMALLINT InfoType) {
  SQLUINTEGER Word = 0;
  SQLGetInfo(Dbc, InfoType, &Word, sizeof(Word), nullptr);
  return Word;
}

}  // namespace

SQLRETURN Connect(SQLHDBC& Dbc, SQLHENV Env, const std::string& DataSourceName, const std::string& UserName,
                  const std::string& Password, TCursorMode& CursorMode) {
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
  // word is read only otherwise.
  SQLUINTEGER Keyset = CapabilityWord(Dbc, SQL_KEYSET_CURSOR_ATTRIBUTES1);
  SQLUINTEGER Static = 0;
  if (!HasCapabilities(Keyset, SetPosCapabilities)) Static = CapabilityWord(Dbc, SQL_STATIC_CURSOR_ATTRIBUTES1);
  CursorMode = ChooseCursorMode(Keyset, Static);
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
