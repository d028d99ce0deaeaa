// The exact ODBC calls of connecting, transactions and row counts, and the
// answers no installed driver gives, through the call recorder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/OdbcRecorder.h"
#include "support/TestSupport.h"
#include "zephrin/engine/Connect.h"
#include "zephrin/engine/Diagnostics.h"
#include "zephrin/engine/Handles.h"
#include "zephrin/engine/Transactions.h"

namespace zephrin {
namespace {

using test::OdbcCall;
using test::OdbcDiagnostic;
using test::OdbcInjection;
using test::OdbcRecorder;
using test::OdbcRecording;

// Gives each test a new database and an environment, but no connection. A Dbc that is not null
// belongs to the fixture and is released in TearDown, so a test that frees the handle itself has
// to set it to null.
class ConnectCallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Ds = test::FreshSqlite();
    ASSERT_EQ(AllocEnvironment(Env), SQL_SUCCESS);
  }
  void TearDown() override {
    if (Dbc != nullptr) {
      // The result is ignored, so this also passes over a handle that was allocated but never
      // connected.
      SQLDisconnect(Dbc);
      FreeConnection(Dbc);
    }
    FreeEnvironment(Env);
  }
  // Turns a failed connect into its message, so a test can compare the text and then inspect Dbc.
  // The fixed text for success matches none of the expected messages.
  std::string ConnectError() {
    try {
      Connect(Dbc, Env, Ds.dsn, "", "", Mode);
    } catch (const EODBCError& E) {
      return E.Message();
    }
    return "(no error)";
  }

  test::DataSource Ds;
  SQLHENV Env = nullptr;
  SQLHDBC Dbc = nullptr;
  // No test expects 99, so a mode that Connect failed to set is noticed.
  TCursorMode Mode = 99;
};

TEST_F(ConnectCallsTest, SetsTheThreeAttributesInOrderThenConnectsOnce) {
  OdbcRecording Rec;
  Connect(Dbc, Env, Ds.dsn, "ann", "secret", Mode);
  std::vector<std::string> Attrs;
  // Argument 1 is the attribute and argument 2 its value, joined so that one comparison checks
  // names, values and order.
  for (const OdbcCall& C : OdbcRecorder::Calls("SQLSetConnectAttr")) Attrs.push_back(C.args.at(1) + "=" + C.args.at(2));
  EXPECT_EQ(Attrs, (std::vector<std::string>{"SQL_ATTR_LOGIN_TIMEOUT=30", "SQL_ATTR_ACCESS_MODE=0",
                                             "SQL_ATTR_ODBC_CURSORS=2"}));
  std::vector<std::string> Names = OdbcRecorder::Names();
  std::vector<std::string> Expected = {"SQLAllocHandle", "SQLSetConnectAttr", "SQLSetConnectAttr", "SQLSetConnectAttr",
                                       "SQLConnect"};
  ASSERT_GE(Names.size(), Expected.size());
  // Only the first five calls are compared, because Connect goes on to query the driver's
  // capabilities after logging on.
  EXPECT_EQ(std::vector<std::string>(Names.begin(), Names.begin() + 5), Expected);
  ASSERT_EQ(OdbcRecorder::Calls("SQLConnect").size(), 1u);
  EXPECT_EQ(OdbcRecorder::Calls("SQLDisconnect").size(), 0u);
  // The password is passed to SQLConnect but must not show up in any line the recorder prints.
  for (const std::string& Line : OdbcRecorder::Lines()) EXPECT_EQ(Line.find("secret"), std::string::npos) << Line;
}

// The keyset word is asked for first. If it is sufficient, the static word is not queried at all;
// otherwise the static word alone decides between SetPos, positioned SQL and no updates.
TEST_F(ConnectCallsTest, CursorModeFollowsTheCapabilityWords) {
  struct Case {
    SQLUINTEGER Keyset, Static;
    TCursorMode Mode;
    // True when the keyset word falls short and a second query has to follow.
    bool StaticRead;
  };
  const Case Cases[] = {
      {0xf1e4f, 0, cmSetPos, false},  // keyset cursors do it all
      {0, 0x71e4f, cmSetPos, true},   // static cursors change rows (SQLite)
      {0x124f, 0x124f, cmPositionedSql, true},
      {0, 0x7, cmPositionedSql, true},
      {0, SQL_CA1_NEXT, cmNone, true},
      {0, 0, cmNone, true},
  };
  for (const Case& C : Cases) {
    // A new recording for each case lets the counts below start from zero.
    OdbcRecording Rec;
    OdbcRecorder::SetInfo(SQL_KEYSET_CURSOR_ATTRIBUTES1, C.Keyset);
    OdbcRecorder::SetInfo(SQL_STATIC_CURSOR_ATTRIBUTES1, C.Static);
    Mode = 99;
    Connect(Dbc, Env, Ds.dsn, "", "", Mode);
    EXPECT_EQ(Mode, C.Mode) << std::hex << C.Keyset << " / " << C.Static;
    std::vector<std::string> Infos;
    for (const OdbcCall& Call : OdbcRecorder::Calls("SQLGetInfo")) Infos.push_back(Call.args.at(1));
    std::vector<std::string> ExpectedInfos = {"SQL_KEYSET_CURSOR_ATTRIBUTES1"};
    if (C.StaticRead) ExpectedInfos.push_back("SQL_STATIC_CURSOR_ATTRIBUTES1");
    EXPECT_EQ(Infos, ExpectedInfos);
    // The connection never switches to the cursor library or logs on twice.
    EXPECT_EQ(OdbcRecorder::Calls("SQLConnect").size(), 1u);
    EXPECT_EQ(OdbcRecorder::Calls("SQLDisconnect").size(), 0u);
    for (const OdbcCall& Call : OdbcRecorder::Calls("SQLSetConnectAttr"))
      EXPECT_NE(Call.args.at(2) + Call.args.at(1), "1SQL_ATTR_ODBC_CURSORS");
    // The loop connects again into the same variable, so the handle is released here. Setting it
    // to null also keeps TearDown from freeing it twice.
    SQLDisconnect(Dbc);
    FreeConnection(Dbc);
    Dbc = nullptr;
  }
}

TEST_F(ConnectCallsTest, AKeysetWordWithoutBulkAddFallsToTheStaticWord) {
  OdbcRecording Rec;
  // Taking one bit out of an otherwise sufficient word is enough to reject it. The static word
  // then yields positioned SQL, still on the same single connection.
  OdbcRecorder::SetInfo(SQL_KEYSET_CURSOR_ATTRIBUTES1, 0xf1e4f & ~SQL_CA1_BULK_ADD);
  OdbcRecorder::SetInfo(SQL_STATIC_CURSOR_ATTRIBUTES1, 0x124f);
  Connect(Dbc, Env, Ds.dsn, "", "", Mode);
  EXPECT_EQ(Mode, cmPositionedSql);
  EXPECT_EQ(OdbcRecorder::Calls("SQLConnect").size(), 1u);
}

TEST_F(ConnectCallsTest, FailedLogOnReleasesTheHandle) {
  struct Case {
    const char* Name;
    std::vector<OdbcDiagnostic> Records;
    std::string Message;
  };
  // State 28000 gets a fixed text in place of the driver's. Other states keep the driver's text
  // followed by a line break, and a failure without a record is described by its return code.
  const std::vector<Case> Cases = {
      {"rejected log-on",
       {{"28000", "Access denied for user"}},
       "ODBC32 error 28000 : Could not log on due to an invalid username or password"},
      {"optional feature",
       {{"HYC00", "Optional feature not implemented"}},
       "ODBC32 error HYC00 : Optional feature not implemented\r\n"},
      {"no record",
       {},
       "ODBC32 error SQLConnect failed with return code -1 (SQL_ERROR) and left no diagnostic "
       "record"},
  };
  for (const Case& C : Cases) {
    OdbcRecording Rec;
    OdbcRecorder::Fail("SQLConnect", 1, SQL_ERROR, C.Records);
    EXPECT_EQ(ConnectError(), C.Message) << C.Name;
    // After a failed log-on Connect frees the handle itself and sets the caller's variable to
    // null.
    EXPECT_EQ(Dbc, nullptr) << C.Name;
    std::vector<OdbcCall> Frees = OdbcRecorder::Calls("SQLFreeHandle");
    ASSERT_EQ(Frees.size(), 1u) << C.Name;
    EXPECT_EQ(Frees[0].args.at(0), "SQL_HANDLE_DBC");
  }
}

// Unlike a failed log-on, a failed attribute leaves the allocated handle with the caller, who has
// to free it. The third attribute and the log-on are not attempted.
TEST_F(ConnectCallsTest, FailedAttributeKeepsTheUnconnectedHandleForTheCaller) {
  OdbcRecording Rec;
  OdbcRecorder::Fail("SQLSetConnectAttr", 2, SQL_ERROR, {{"HY024", "Invalid attribute value"}});
  EXPECT_EQ(ConnectError(), "ODBC32 error HY024 : Invalid attribute value\r\n");
  ASSERT_NE(Dbc, nullptr);
  EXPECT_EQ(OdbcRecorder::Calls("SQLConnect").size(), 0u);
  EXPECT_EQ(OdbcRecorder::Calls("SQLSetConnectAttr").size(), 2u);
  EXPECT_EQ(FreeConnection(Dbc), SQL_SUCCESS);  // released without a disconnect
  Dbc = nullptr;
}

TEST_F(ConnectCallsTest, AllocationFailureReportsTheEnvironmentsDiagnostics) {
  OdbcRecording Rec;
  OdbcInjection Rule;
  Rule.function = "SQLAllocHandle";
  Rule.rc = SQL_ERROR;
  Rule.diagnostics = {{"HY013", "Memory management error"}};
  // The real call is skipped, so no handle comes into being that the test would then have to free.
  Rule.real = test::RealCall::Skip;
  OdbcRecorder::Inject(Rule);
  EXPECT_EQ(ConnectError(), "ODBC32 error HY013 : Memory management error\r\n");
  EXPECT_EQ(Dbc, nullptr);
}

// The environment exists by the time the version attribute is set. On failure it has to be freed
// once and the variable has to stay null, since the caller gets an exception and no handle to
// release.
TEST(EnvironmentCallsTest, FailedVersionAttributeReleasesTheEnvironment) {
  OdbcRecording Rec;
  OdbcRecorder::Fail("SQLSetEnvAttr", 1, SQL_ERROR, {{"HY092", "Invalid attribute"}});
  SQLHENV Env = nullptr;
  EXPECT_THROW(AllocEnvironment(Env), EODBCError);
  EXPECT_EQ(Env, nullptr);
  std::vector<OdbcCall> Frees = OdbcRecorder::Calls("SQLFreeHandle");
  ASSERT_EQ(Frees.size(), 1u);
  EXPECT_EQ(Frees[0].args.at(0), "SQL_HANDLE_ENV");
}

class TransactionCallsTest : public ConnectCallsTest {
 protected:
  void SetUp() override {
    // The base class has to run first, because it creates the data source and environment Connect
    // needs. Connecting here also keeps the log-on calls out of the recordings the tests start
    // later.
    ConnectCallsTest::SetUp();
    Connect(Dbc, Env, Ds.dsn, "", "", Mode);
  }
};

TEST_F(TransactionCallsTest, EndTranCallsFollowTheEnding) {
  OdbcRecording Rec;
  // This ending is answered with -1 and makes no ODBC call, so the transaction is left as it was.
  EXPECT_EQ(EndTran(Dbc, xendCOMMITKEEP), -1);
  EXPECT_TRUE(OdbcRecorder::Calls().empty());
  EndTran(Dbc, xendCOMMIT);
  EndTran(Dbc, xendABORT);
  std::vector<std::string> Lines;
  for (const OdbcCall& C : OdbcRecorder::Calls()) Lines.push_back(C.name + " " + C.args.back());
  EXPECT_EQ(Lines, (std::vector<std::string>{"SQLEndTran SQL_COMMIT", "SQLEndTran SQL_ROLLBACK"}));
}

TEST_F(TransactionCallsTest, StartTranCommitsSetsALevelTheDriverListsAndTurnsAutocommitOff) {
  struct Case {
    const char* Name;
    SQLUINTEGER Options, Default;
    ODBCXType Requested;
    std::string Level;  // value set for SQL_ATTR_TXN_ISOLATION, "" for none
  };
  // A level the driver lists is set as requested: read committed is 2. One it does not list is
  // replaced by the driver's default, here serializable, 8. A default of 0 means no level is set.
  const Case Cases[] = {
      {"listed", SQL_TXN_READ_COMMITTED | SQL_TXN_SERIALIZABLE, SQL_TXN_SERIALIZABLE, ODBCXType::tiReadCommitted, "2"},
      {"not listed: the default", SQL_TXN_SERIALIZABLE, SQL_TXN_SERIALIZABLE, ODBCXType::tiDirtyRead, "8"},
      {"default 0 is never set", 0, 0, ODBCXType::tiRepeatableRead, ""},
  };
  for (const Case& C : Cases) {
    OdbcRecording Rec;
    OdbcRecorder::SetInfo(SQL_TXN_ISOLATION_OPTION, C.Options);
    OdbcRecorder::SetInfo(SQL_DEFAULT_TXN_ISOLATION, C.Default);
    StartTran(Dbc, C.Requested);
    std::vector<std::string> Steps;
    // Only the commit and the attribute changes are collected; the capability queries in between
    // are left out of the comparison.
    for (const OdbcCall& Call : OdbcRecorder::Calls()) {
      if (Call.name == "SQLEndTran") Steps.push_back("commit:" + Call.args.back());
      if (Call.name == "SQLSetConnectAttr") Steps.push_back(Call.args.at(1) + "=" + Call.args.at(2));
    }
    // Open work is committed first, then the level is set, and autocommit goes off last.
    std::vector<std::string> Expected = {"commit:SQL_COMMIT"};
    if (!C.Level.empty()) Expected.push_back("SQL_ATTR_TXN_ISOLATION=" + C.Level);
    Expected.push_back("SQL_ATTR_AUTOCOMMIT=0");
    EXPECT_EQ(Steps, Expected) << C.Name;
    // The transaction is ended before autocommit is turned on again, so the next case starts from
    // the same state on the shared connection.
    EndTran(Dbc, xendABORT);
    SetAutoCommit(Dbc, true);
  }
}

TEST_F(TransactionCallsTest, AFailedCommitSkipsTheRest) {
  OdbcRecording Rec;
  OdbcRecorder::Fail("SQLEndTran", 1, SQL_ERROR, {{"25000", "Invalid transaction state"}});
  EXPECT_THROW(StartTran(Dbc, ODBCXType::tiReadCommitted), EODBCError);
  // No attribute was touched, so neither the isolation level nor autocommit has changed when the
  // exception arrives.
  EXPECT_TRUE(OdbcRecorder::Calls("SQLSetConnectAttr").empty());
}

TEST_F(TransactionCallsTest, RowsAffectedOnANullHandleMakesNoCall) {
  OdbcRecording Rec;
  std::int32_t Count = 1234;
  EXPECT_EQ(GetRowsAffected(nullptr, Count), -1);
  // On a null handle the caller's count keeps its old value, so the return code has to be checked
  // before the count is used.
  EXPECT_EQ(Count, 1234);
  EXPECT_TRUE(OdbcRecorder::Calls().empty());
}

TEST_F(TransactionCallsTest, ExecuteStatementCountsRowsAndPassesNoData) {
  SQLHSTMT Stmt = AllocStatement(Dbc);
  // The casts are needed because the ODBC functions take a pointer to non-const text.
  SQLExecDirect(Stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>("CREATE TABLE t (a INTEGER)")), SQL_NTS);
  SQLPrepare(Stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>("INSERT INTO t VALUES (1)")), SQL_NTS);
  std::int32_t Count = 0;
  EXPECT_EQ(ExecuteStatement(Stmt), SQL_SUCCESS);
  EXPECT_EQ(GetRowsAffected(Stmt, Count), 0);
  EXPECT_EQ(Count, 1);
  {
    OdbcRecording Rec;
    // A statement that affects no rows may answer SQL_NO_DATA; it is returned to the caller and
    // not raised as an error.
    OdbcRecorder::Fail("SQLExecute", 1, SQL_NO_DATA);
    EXPECT_EQ(ExecuteStatement(Stmt, TExecute::CloseCursorFirst), SQL_NO_DATA);
    // CloseCursorFirst puts the close before the execution, so a result set still open on the
    // statement cannot block running it again.
    EXPECT_EQ(OdbcRecorder::Names(), (std::vector<std::string>{"SQLCloseCursor", "SQLExecute"}));
  }
  FreeStatement(Stmt);
}

}  // namespace
}  // namespace zephrin
