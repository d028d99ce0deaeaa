// Transactions on the real drivers: open cursors across the end of a
// transaction.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "support/TestSupport.h"
#include "zephrin/engine/Connect.h"
#include "zephrin/engine/Handles.h"
#include "zephrin/engine/Transactions.h"

namespace zephrin {
namespace {

// Checks that a result set opened inside a transaction can still be read after that transaction
// ends, once by commit and once by roll back. Each parameter pairs a name, which becomes the
// suffix of the test's name, with a factory that the test body calls, so no data source is made
// before its own test runs. The body fills a table with three rows, then both rounds share one
// connection and read through a new statement each.
struct TEngine {
  const char* Name;
  test::DataSource (*Make)();
};

class CursorAcrossTransactionTest : public ::testing::TestWithParam<TEngine> {};

// Every installed driver keeps cursors open across commit and roll back
// (SQL_CB_PRESERVE), and a scrollable cursor goes on fetching.
TEST_P(CursorAcrossTransactionTest, CursorsKeepFetchingAfterCommitAndRollback) {
  test::DataSource Ds = GetParam().Make();
  if (Ds.kind != "sqlite") {
    ZEPHRIN_REQUIRE_SERVER(Ds);
  }
  // One table per process: ctest runs the engines' cases side by side.
  const std::string T = "zt_kept_" + std::to_string(getpid());
  // The drop comes first because process ids are reused, so an earlier run may have left a table
  // of this name.
  test::ExecSql(Ds,
                {"DROP TABLE IF EXISTS " + T, "CREATE TABLE " + T + " (a INTEGER)", "INSERT INTO " + T + " VALUES (1)",
                 "INSERT INTO " + T + " VALUES (2)", "INSERT INTO " + T + " VALUES (3)"});
  const std::string Select = "SELECT a FROM " + T + " ORDER BY a";
  SQLHENV Env = nullptr;
  AllocEnvironment(Env);
  SQLHDBC Dbc = nullptr;
  TCursorMode Mode = 0;
  Connect(Dbc, Env, Ds.dsn, Ds.user, Ds.password, Mode);
  for (ODBCXEnd XEnd : {xendCOMMIT, xendABORT}) {
    EXPECT_EQ(CursorBehavior(Dbc, XEnd), SQL_CB_PRESERVE);
    StartTran(Dbc, ODBCXType::tiReadCommitted);
    SQLHSTMT Stmt = AllocStatement(Dbc);
    // The cursor type has to be set before the statement is executed; the default forward-only
    // cursor could not go back to the first row below.
    SQLSetStmtAttr(Stmt, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_STATIC), 0);
    ASSERT_TRUE(
        SQL_SUCCEEDED(SQLExecDirect(Stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(Select.c_str())), SQL_NTS)));
    SQLINTEGER A = 0;
    SQLLEN Ind = 0;
    // The binding stays in force for the statement, so each later fetch writes its row's value
    // into A.
    SQLBindCol(Stmt, 1, SQL_C_SLONG, &A, 0, &Ind);
    ASSERT_EQ(SQLFetch(Stmt), SQL_SUCCESS);
    EndTran(Dbc, XEnd);
    SetAutoCommit(Dbc, true);
    // Row 1 was read before the end of the transaction, so the next fetch must give 2, and the
    // jump to the first row must give 1 again.
    EXPECT_EQ(SQLFetch(Stmt), SQL_SUCCESS);
    EXPECT_EQ(A, 2);
    EXPECT_EQ(SQLFetchScroll(Stmt, SQL_FETCH_FIRST, 0), SQL_SUCCESS);
    EXPECT_EQ(A, 1);
    FreeStatement(Stmt);
  }
  Disconnect(Dbc);
  FreeConnection(Dbc);
  FreeEnvironment(Env);
  test::ExecSql(Ds, {"DROP TABLE " + T});
}

INSTANTIATE_TEST_SUITE_P(Engines, CursorAcrossTransactionTest,
                         ::testing::Values(TEngine{"SQLite", [] { return test::FreshSqlite(); }},
                                           TEngine{"PostgreSQL", [] { return test::Postgres(true); }},
                                           TEngine{"PostgreSQLReadOnlyCursors", [] { return test::Postgres(false); }},
                                           TEngine{"MariaDB", [] { return test::MariaDB(); }}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
}  // namespace zephrin
