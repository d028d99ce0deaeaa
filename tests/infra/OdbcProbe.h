// Small direct ODBC checks for the infrastructure tests: what the driver
// manager sees of the private configuration, and answers of a connection.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace zephrin::test {

// An environment, and optionally a connection on it; freed in reverse order.
class OdbcProbe {
 public:
  // The configuration is put in place before the first ODBC call, so that the driver manager finds
  // the private files. The ODBC version must be set before a connection can be allocated on the
  // environment.
  OdbcProbe() {
    EnsureOdbcConfig();
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &FEnv)))
      throw std::runtime_error("cannot allocate an environment");
    SQLSetEnvAttr(FEnv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  }
  // A copy would hold the same handles and free them a second time.
  OdbcProbe(const OdbcProbe&) = delete;
  OdbcProbe& operator=(const OdbcProbe&) = delete;
  // The connection goes first, because an environment cannot be freed while a connection is still
  // allocated on it.
  ~OdbcProbe() {
    Disconnect();
    SQLFreeHandle(SQL_HANDLE_ENV, FEnv);
  }

  // Names the driver manager lists: drivers (SQLDrivers) or data sources
  // (SQLDataSources).
  std::vector<std::string> Drivers() { return List(true); }
  std::vector<std::string> DataSources() { return List(false); }

  // Connects through SQLConnect; returns the diagnostic ("" on success).
  std::string Connect(const DataSource& ds) {
    // Drops an earlier connection, or the handle a failed attempt left behind, so one probe can
    // connect to several data sources in turn.
    Disconnect();
    SQLAllocHandle(SQL_HANDLE_DBC, FEnv, &FDbc);
    SQLRETURN rc = SQLConnect(FDbc, Text(ds.dsn), SQL_NTS, Text(ds.user), SQL_NTS, Text(ds.password), SQL_NTS);
    if (SQL_SUCCEEDED(rc)) {
      FConnected = true;
      return "";
    }
    std::string diag = Diag(SQL_HANDLE_DBC, FDbc);
    // The empty string means success, so a failure without a diagnostic still needs some text.
    return diag.empty() ? "failed without a diagnostic" : diag;
  }

  // For information types whose answer is a 32-bit number; needs a successful Connect first.
  SQLUINTEGER InfoUInt(SQLUSMALLINT what) {
    SQLUINTEGER value = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(FDbc, what, &value, sizeof value, nullptr)))
      throw std::runtime_error("SQLGetInfo: " + Diag(SQL_HANDLE_DBC, FDbc));
    return value;
  }

  // Holds up to 1023 characters and the terminator. A longer answer is cut, which ODBC reports as
  // success with information, so it does not throw.
  std::string InfoText(SQLUSMALLINT what) {
    std::vector<char> buf(1024);
    SQLSMALLINT len = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(FDbc, what, buf.data(), static_cast<SQLSMALLINT>(buf.size()), &len)))
      throw std::runtime_error("SQLGetInfo: " + Diag(SQL_HANDLE_DBC, FDbc));
    return buf.data();
  }

  // SQL type of each result column of a query.
  std::vector<SQLSMALLINT> ColumnTypes(const std::string& sql) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, FDbc, &stmt);
    std::vector<SQLSMALLINT> types;
    // The diagnostic belongs to the statement, so it is copied here before the handle is freed,
    // and thrown after that so the handle does not leak.
    std::string error;
    if (SQL_SUCCEEDED(SQLExecDirect(stmt, Text(sql), SQL_NTS))) {
      SQLSMALLINT cols = 0;
      SQLNumResultCols(stmt, &cols);
      for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(cols); ++c) {
        SQLSMALLINT type = 0, nameLen = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        // Only the type is wanted, so no buffer is passed for the column's name. Columns count
        // from 1.
        SQLDescribeCol(stmt, c, nullptr, 0, &nameLen, &type, &size, &digits, &nullable);
        types.push_back(type);
      }
    } else {
      error = Diag(SQL_HANDLE_STMT, stmt);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    if (!error.empty()) throw std::runtime_error(sql + ": " + error);
    return types;
  }

 private:
  // ODBC declares its input strings without const. The pointer is valid only as long as the string
  // passed in lives.
  static SQLCHAR* Text(const std::string& s) {
    return const_cast<SQLCHAR*>(reinterpret_cast<const SQLCHAR*>(s.c_str()));
  }

  // Reads the first record only, as the five-character SQLSTATE, a space and the message. Call it
  // straight after the failure, since the next call on the same handle clears its diagnostics.
  static std::string Diag(SQLSMALLINT type, SQLHANDLE h) {
    SQLCHAR state[6] = {};
    SQLCHAR msg[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRec(type, h, 1, state, &native, msg, sizeof msg, &len))) return "";
    return std::string(reinterpret_cast<char*>(state)) + " " + reinterpret_cast<char*>(msg);
  }

  std::vector<std::string> List(bool drivers) {
    std::vector<std::string> names;
    // Starting with FIRST makes each call list from the beginning again, even on an environment
    // that was listed before.
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
      SQLCHAR name[512] = {}, attrs[2048] = {};
      SQLSMALLINT nameLen = 0, attrLen = 0;
      SQLRETURN rc = drivers
                         ? SQLDrivers(FEnv, direction, name, sizeof name, &nameLen, attrs, sizeof attrs, &attrLen)
                         : SQLDataSources(FEnv, direction, name, sizeof name, &nameLen, attrs, sizeof attrs, &attrLen);
      // The end of the list arrives as SQL_NO_DATA, which does not count as success.
      if (!SQL_SUCCEEDED(rc)) break;
      names.emplace_back(reinterpret_cast<char*>(name));
      direction = SQL_FETCH_NEXT;
    }
    return names;
  }

  // A connected handle must be disconnected before it can be freed. Resetting both fields makes a
  // repeated call harmless, as when Connect or the destructor runs without a connection.
  void Disconnect() {
    if (FConnected) SQLDisconnect(FDbc);
    FConnected = false;
    if (FDbc != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, FDbc);
    FDbc = SQL_NULL_HDBC;
  }

  SQLHENV FEnv = SQL_NULL_HENV;
  SQLHDBC FDbc = SQL_NULL_HDBC;
  // Kept apart from FDbc, because after a failed connect the handle exists but there is nothing to
  // disconnect.
  bool FConnected = false;
};

}  // namespace zephrin::test
