// The test of a statement text inside a transaction on PostgreSQL, at each
// level of psqlODBC's rollback on errors (the "Protocol" option 7.4-N):
// statement (2, the default), none (0: the server aborts the transaction)
// and transaction (1: the driver rolls it back); and with statements
// prepared by the driver instead of the server (UseServerSidePrepare=0).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "zephrin/engine/Diagnostics.h"
#include "zephrin/engine/Odbc.h"
#include "zephrin/engine/Rewrite.h"

namespace zephrin {
namespace {

using test::DataSource;

// A connection to `Ds` with extra connection-string options, released at
// the end (rolled back first when a transaction is open).
class DriverConnection {
 public:
  DriverConnection(const DataSource& Ds, const std::string& Options) {
    test::EnsureOdbcConfig();
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &FEnv);
    SQLSetEnvAttr(FEnv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, FEnv, &FDbc);
    const std::string Text = "DSN=" + Ds.dsn + ";UID=" + Ds.user + ";PWD=" + Ds.password + ";" + Options;
    const SQLRETURN Rc = SQLDriverConnect(FDbc, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(Text.c_str())),
                                          SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    FConnected = SQL_SUCCEEDED(Rc);
  }
  ~DriverConnection() {
    if (FConnected) {
      SQLEndTran(SQL_HANDLE_DBC, FDbc, SQL_ROLLBACK);
      SQLDisconnect(FDbc);
    }
    SQLFreeHandle(SQL_HANDLE_DBC, FDbc);
    SQLFreeHandle(SQL_HANDLE_ENV, FEnv);
  }
  DriverConnection(const DriverConnection&) = delete;
  DriverConnection& operator=(const DriverConnection&) = delete;

  bool Connected() const { return FConnected; }
  SQLHDBC Dbc() const { return FDbc; }

  void ManualCommit() {
    SQLSetConnectAttr(FDbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
  }
  bool Commit() { return SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, FDbc, SQL_COMMIT)); }
  // Runs `Sql` and, for a query, fetches its first row, as a browsing
  // dataset does.
  bool Run(const std::string& Sql) {
    SQLHSTMT Stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, FDbc, &Stmt);
    const bool Ok =
        SQL_SUCCEEDED(SQLExecDirect(Stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(Sql.c_str())), SQL_NTS));
    SQLSMALLINT Columns = 0;
    if (Ok && SQL_SUCCEEDED(SQLNumResultCols(Stmt, &Columns)) && Columns > 0) SQLFetch(Stmt);
    SQLFreeHandle(SQL_HANDLE_STMT, Stmt);
    return Ok;
  }

 private:
  SQLHENV FEnv = SQL_NULL_HENV;
  SQLHDBC FDbc = SQL_NULL_HDBC;
  bool FConnected = false;
};

std::vector<std::string> CommittedIds(const DataSource& Ds) {
  std::vector<std::string> Ids;
  for (const auto& Row : test::QuerySql(Ds, "SELECT id FROM rwtx_t ORDER BY id")) Ids.push_back(Row[0]);
  return Ids;
}

TEST(TestStatementTextTest, RejectedTextInATransactionAtEachRollbackLevelOfPsqlOdbc) {
  const DataSource Ds = test::Postgres(true);
  ZEPHRIN_REQUIRE_SERVER(Ds);
  struct {
    const char* Options;
    bool WorkKept;  // else the loss is raised
  } Cases[] = {{"Protocol=7.4-2", true},
               {"Protocol=7.4-2;UseServerSidePrepare=0", true},
               {"Protocol=7.4-0", true},
               {"Protocol=7.4-1", false}};
  const char* Texts[] = {"SELECT * FROM rwtx_t WHERE id >", "SELECT * FROM rwtx_t WHERE no_such_column = 1",
                         "SELECT * FROM rwtx_t WHERE 1 / (id - 1) > 0"};
  for (const auto& C : Cases) {
    for (const char* Text : Texts) {
      SCOPED_TRACE(std::string(C.Options) + ": " + Text);
      test::ExecSql(Ds, {"DROP TABLE IF EXISTS rwtx_t", "CREATE TABLE rwtx_t (id INTEGER)"});
      DriverConnection Conn(Ds, C.Options);
      ASSERT_TRUE(Conn.Connected());
      Conn.ManualCommit();
      ASSERT_TRUE(Conn.Run("INSERT INTO rwtx_t VALUES (1)"));
      ASSERT_TRUE(Conn.Run("SELECT * FROM rwtx_t"));
      if (C.WorkKept) {
        EXPECT_FALSE(TestStatementText(Conn.Dbc(), Text).Accepted);
        EXPECT_TRUE(Conn.Run("INSERT INTO rwtx_t VALUES (2)"));
        EXPECT_TRUE(Conn.Commit());
        EXPECT_EQ(CommittedIds(Ds), (std::vector<std::string>{"1", "2"}));
      } else {
        try {
          TestStatementText(Conn.Dbc(), Text);
          ADD_FAILURE() << "the lost transaction was not raised";
        } catch (const EODBCError& E) {
          EXPECT_EQ(E.Message().rfind("The transaction was rolled back while a statement text was tested\r\n"
                                      "ODBC32 error 3B001 ",
                                      0),
                    0u)
              << E.Message();
        }
      }
    }
  }
}

}  // namespace
}  // namespace zephrin
