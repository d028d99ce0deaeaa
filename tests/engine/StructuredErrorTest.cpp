// The diagnostic records that EODBCError carries besides its text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LiveConnection.h"
#include "engine/CursorErrors.h"
#include "support/OdbcRecorder.h"
#include "support/TestSupport.h"
#include "zephrin/engine/Connect.h"
#include "zephrin/engine/Diagnostics.h"
#include "zephrin/engine/Handles.h"
#include "zephrin/engine/Messages.h"
#include "zephrin/engine/Rewrite.h"
#include "zephrin/engine/Transactions.h"

namespace zephrin {
namespace {

using test::DataSource;
using test::LiveConnection;
using test::OdbcRecorder;
using test::OdbcRecording;

// Prepares `Sql` on a new statement of `Conn`.
SQLHSTMT Prepared(LiveConnection& Conn, const std::string& Sql) {
  SQLHSTMT S = Conn.Statement();
  EXPECT_TRUE(Succeeded(SQLPrepare(S, reinterpret_cast<SQLCHAR*>(const_cast<char*>(Sql.c_str())), SQL_NTS))) << Sql;
  return S;
}

// Runs `S` through the engine and hands back what it raised.
EODBCError ExecutionError(SQLHSTMT S) {
  try {
    ExecuteStatement(S);
  } catch (const EODBCError& E) {
    return E;
  }
  ADD_FAILURE() << "the execution did not raise";
  return EODBCError("");
}

// --- A duplicate key on every engine --------------------------------------------

struct DuplicateKeyCase {
  DataSource Source;
  const char* SqlState;    // what the driver reports for the violated key
  SQLINTEGER NativeError;  // the data source's own code; -1: none fixed
  const char* Words;       // part of the driver's message
};

TEST(StructuredErrorTest, DuplicateKeyCarriesTheDriversRecord) {
  const DuplicateKeyCase Cases[] = {
      // The SQLite driver reports every failed constraint as HY000 with
      // SQLite's own code 19 (SQLITE_CONSTRAINT): the engine gives it the
      // integrity-violation state, as the other drivers do.
      {test::FreshSqlite(), "23000", 19, "UNIQUE constraint failed"},
      {test::Postgres(true), "23505", -1, "duplicate key value"},
      {test::MariaDB(), "23000", 1062, "Duplicate entry"},
  };
  for (const DuplicateKeyCase& C : Cases) {
    SCOPED_TRACE(C.Source.kind);
    if (C.Source.kind != "sqlite") ZEPHRIN_REQUIRE_SERVER(C.Source);
    test::ExecSql(C.Source, {"DROP TABLE IF EXISTS se_key", "CREATE TABLE se_key (id INTEGER PRIMARY KEY, v INTEGER)",
                             "INSERT INTO se_key VALUES (1, 10)"});
    LiveConnection Conn(C.Source);
    const EODBCError E = ExecutionError(Prepared(Conn, "INSERT INTO se_key VALUES (1, 20)"));

    EXPECT_EQ(E.SqlState(), C.SqlState) << E.Message();
    if (C.NativeError >= 0) {
      EXPECT_EQ(E.NativeError(), C.NativeError);
    }
    EXPECT_EQ(E.CallName(), "SQLExecute");
    ASSERT_FALSE(E.Records().empty());
    const TDiagRecord& First = E.Records().front();
    EXPECT_EQ(First.SqlState, E.SqlState());
    EXPECT_EQ(First.NativeError, E.NativeError());
    EXPECT_NE(First.Message.find(C.Words), std::string::npos) << First.Message;
    // The text is made of the records, line by line, and of nothing else.
    EXPECT_EQ(E.Message(), DiagnosticText(E.Records()));
    EXPECT_NE(E.Message().find(First.Message), std::string::npos);
  }
}

// --- Records injected by the recorder -------------------------------------------

// A prepared statement on a fresh SQLite connection, for injected answers.
class InjectedErrorTest : public ::testing::Test {
 protected:
  LiveConnection Conn{test::FreshSqlite()};
  SQLHSTMT Stmt = Prepared(Conn, "SELECT 1");
};

TEST_F(InjectedErrorTest, EveryRecordIsKeptInOrderWithItsNativeCode) {
  OdbcRecording Rec;
  OdbcRecorder::Fail("SQLExecute", 1, SQL_ERROR, {{"40001", "deadlock found", 1213}, {"01000", "second note", 7}});
  const EODBCError E = ExecutionError(Stmt);
  ASSERT_EQ(E.Records().size(), 2u);
  EXPECT_EQ(E.Records()[0].SqlState, "40001");
  EXPECT_EQ(E.Records()[0].NativeError, 1213);
  EXPECT_EQ(E.Records()[0].Message, "deadlock found");
  EXPECT_EQ(E.Records()[1].SqlState, "01000");
  EXPECT_EQ(E.Records()[1].NativeError, 7);
  EXPECT_EQ(E.Records()[1].Message, "second note");
  EXPECT_EQ(E.SqlState(), "40001");
  EXPECT_EQ(E.NativeError(), 1213);
  EXPECT_EQ(E.CallName(), "SQLExecute");
  EXPECT_EQ(E.Message(), "ODBC32 error 40001 : deadlock found\r\nODBC32 error 01000 : second note\r\n");
}

TEST_F(InjectedErrorTest, AFailureWithoutARecordHasNone) {
  OdbcRecording Rec;
  OdbcRecorder::Fail("SQLExecute", 1, SQL_ERROR, {});
  const EODBCError E = ExecutionError(Stmt);
  EXPECT_TRUE(E.Records().empty());
  EXPECT_EQ(E.SqlState(), "");
  EXPECT_EQ(E.NativeError(), 0);
  EXPECT_EQ(E.CallName(), "SQLExecute");
  EXPECT_EQ(E.Message(), NoDiagnosticText("SQLExecute", SQL_ERROR));
}

TEST_F(InjectedErrorTest, ALongMessageIsReadWhole) {
  // Longer than the first read's buffer, and than the 500 bytes once kept.
  std::string Long;
  while (Long.size() < 2000) Long += "constraint 'c" + std::to_string(Long.size()) + "' was violated; ";
  OdbcRecording Rec;
  OdbcRecorder::Fail("SQLExecute", 1, SQL_ERROR, {{"23000", Long, 19}});
  const EODBCError E = ExecutionError(Stmt);
  ASSERT_EQ(E.Records().size(), 1u);
  EXPECT_EQ(E.Records()[0].Message, Long);
  EXPECT_EQ(E.Message(), "ODBC32 error 23000 : " + Long + "\r\n");
}

// A rejected log-on raises the engine's own text with its SQLSTATE.
TEST(StructuredErrorTest, RejectedLogOnCarriesItsState) {
  const DataSource Ds = test::FreshSqlite();
  SQLHENV Env = nullptr;
  AllocEnvironment(Env);
  SQLHDBC Dbc = nullptr;
  TCursorMode Mode = cmNone;
  OdbcRecording Rec;
  OdbcRecorder::Fail("SQLConnect", 1, SQL_ERROR, {{"28000", "Access denied for user", 1045}});
  try {
    Connect(Dbc, Env, Ds.dsn, "", "", Mode);
    ADD_FAILURE() << "the log-on was not rejected";
  } catch (const EODBCError& E) {
    EXPECT_EQ(E.SqlState(), "28000");
    EXPECT_EQ(E.CallName(), "SQLConnect");
    ASSERT_EQ(E.Records().size(), 1u);
    EXPECT_EQ(E.Records()[0].Message, SUserLoginError);
  }
  FreeEnvironment(Env);
}

// The engine's own checks answer SqlState() like a driver's failure.
TEST(StructuredErrorTest, EngineErrorsCarryTheirStateAsARecord) {
  try {
    cursor_detail::RaiseEngineError("HY109", "Row 3 is not in the result");
  } catch (const EODBCError& E) {
    EXPECT_EQ(E.Message(), "ODBC32 error HY109 : Row 3 is not in the result\r\n");
    EXPECT_EQ(E.SqlState(), "HY109");
    EXPECT_EQ(E.NativeError(), 0);
    ASSERT_EQ(E.Records().size(), 1u);
    EXPECT_EQ(E.Records()[0].Message, "Row 3 is not in the result");
    EXPECT_EQ(E.CallName(), "");
  }
}

// A transaction lost while a text was tested keeps the records of the
// failure that showed the loss.
TEST(StructuredErrorTest, LostTransactionKeepsTheRecords) {
  const DataSource Ds = test::FreshSqlite();
  test::ExecSql(Ds, {"CREATE TABLE se_tx (id INTEGER)"});
  LiveConnection Conn(Ds);
  SetAutoCommit(Conn.Dbc(), false);
  OdbcRecording Rec;
  test::OdbcInjection Gone;
  Gone.function = "SQLExecDirect";
  Gone.when = [](const test::OdbcCall& Call) { return Call.args.at(1).find("ROLLBACK TO") != std::string::npos; };
  Gone.nth = 2;  // the first one follows the savepoint at once; the second undoes the text
  Gone.diagnostics = {{"3B001", "no such savepoint: zephrin_text_check", 1}};
  OdbcRecorder::Inject(Gone);
  try {
    TestStatementText(Conn.Dbc(), "SELECT * FROM se_tx WHERE id >");
    ADD_FAILURE() << "the lost transaction was not raised";
  } catch (const ETransactionLost& E) {
    EXPECT_EQ(E.SqlState(), "3B001");
    EXPECT_EQ(E.NativeError(), 1);
    EXPECT_EQ(E.CallName(), "SQLExecDirect");
    ASSERT_EQ(E.Records().size(), 1u);
    EXPECT_EQ(E.Message(),
              "The transaction was rolled back while a statement text was tested\r\n" + DiagnosticText(E.Records()));
  }
  EndTran(Conn.Dbc(), xendABORT);
}

}  // namespace
}  // namespace zephrin
