// infra_odbc_query DSN SQL...: connects to a data source of the driver
// manager's configuration as the environment gives it (ODBCSYSINI, ODBCINI),
// prints "driver: NAME", then runs each statement and prints the rows of
// those that return some, columns separated by tabs, NULL as "<null>".
// Exit status 1 with the diagnostic on standard error when a step fails.
#include <sql.h>
#include <sqlext.h>

#include <iostream>
#include <string>
#include <vector>

namespace {

std::string Diag(SQLSMALLINT type, SQLHANDLE h) {
  SQLCHAR state[6] = {};
  SQLCHAR msg[1024] = {};
  SQLINTEGER native = 0;
  SQLSMALLINT len = 0;
  if (!SQL_SUCCEEDED(SQLGetDiagRec(type, h, 1, state, &native, msg, sizeof msg, &len))) return "no diagnostic";
  return std::string(reinterpret_cast<char*>(state)) + " " + reinterpret_cast<char*>(msg);
}

SQLCHAR* Text(const std::string& s) { return const_cast<SQLCHAR*>(reinterpret_cast<const SQLCHAR*>(s.c_str())); }

int Query(SQLHDBC dbc, const std::string& sql) {
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
  int rc = 0;
  SQLRETURN r = SQLExecDirect(stmt, Text(sql), SQL_NTS);
  if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA) {
    std::cerr << sql << ": " << Diag(SQL_HANDLE_STMT, stmt) << "\n";
    rc = 1;
  } else {
    SQLSMALLINT cols = 0;
    SQLNumResultCols(stmt, &cols);
    while (cols > 0 && SQL_SUCCEEDED(SQLFetch(stmt))) {
      for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(cols); ++c) {
        std::vector<char> buf(4096);
        SQLLEN ind = 0;
        SQLGetData(stmt, c, SQL_C_CHAR, buf.data(), static_cast<SQLLEN>(buf.size()), &ind);
        std::cout << (c > 1 ? "\t" : "") << (ind == SQL_NULL_DATA ? "<null>" : buf.data());
      }
      std::cout << "\n";
    }
  }
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: infra_odbc_query DSN [SQL...]\n";
    return 2;
  }
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  int rc = 0;
  if (!SQL_SUCCEEDED(SQLConnect(dbc, Text(argv[1]), SQL_NTS, Text(""), SQL_NTS, Text(""), SQL_NTS))) {
    std::cerr << "connect to " << argv[1] << ": " << Diag(SQL_HANDLE_DBC, dbc) << "\n";
    rc = 1;
  } else {
    char name[256] = {};
    SQLSMALLINT len = 0;
    SQLGetInfo(dbc, SQL_DRIVER_NAME, name, sizeof name, &len);
    std::cout << "driver: " << name << "\n";
    for (int i = 2; i < argc && rc == 0; ++i) rc = Query(dbc, argv[i]);
    SQLDisconnect(dbc);
  }
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return rc;
}
