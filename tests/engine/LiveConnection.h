// A connection through the engine for one test: environment, connection and
// statements, all released at the end.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "zephrin/engine/Connect.h"
#include "zephrin/engine/Handles.h"

namespace zephrin::test {

// An environment for one test, released at the end.
struct Environment {
  SQLHENV Env = SQL_NULL_HENV;
  Environment() {
    EnsureOdbcConfig();
    AllocEnvironment(Env);
  }
  ~Environment() {
    if (Env != SQL_NULL_HENV) FreeEnvironment(Env);
  }
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;
};

class LiveConnection {
 public:
  explicit LiveConnection(const DataSource& Ds) {
    EnsureOdbcConfig();
    AllocEnvironment(FEnv);
    Connect(FDbc, FEnv, Ds.dsn, Ds.user, Ds.password, FMode);
  }
  ~LiveConnection() {
    for (SQLHSTMT S : FStatements) SQLFreeHandle(SQL_HANDLE_STMT, S);
    if (FDbc != SQL_NULL_HDBC) {
      SQLDisconnect(FDbc);
      SQLFreeHandle(SQL_HANDLE_DBC, FDbc);
    }
    if (FEnv != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, FEnv);
  }
  LiveConnection(const LiveConnection&) = delete;
  LiveConnection& operator=(const LiveConnection&) = delete;

  SQLHDBC Dbc() const { return FDbc; }
  TCursorMode Mode() const { return FMode; }

  /// A new statement, released with the connection.
  SQLHSTMT Statement() {
    SQLHSTMT S = AllocStatement(FDbc);
    FStatements.push_back(S);
    return S;
  }

  /// An integer statement attribute.
  static SQLULEN Attr(SQLHSTMT S, SQLINTEGER Attribute) {
    SQLULEN Value = 0;
    SQLGetStmtAttr(S, Attribute, &Value, SQL_IS_UINTEGER, nullptr);
    return Value;
  }

 private:
  SQLHENV FEnv = SQL_NULL_HENV;
  SQLHDBC FDbc = SQL_NULL_HDBC;
  TCursorMode FMode = cmNone;
  std::vector<SQLHSTMT> FStatements;
};

}  // namespace zephrin::test
