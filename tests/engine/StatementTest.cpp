// The owning statement handle: one release per statement, on every path.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "LiveConnection.h"
#include "engine/CursorName.h"
#include "support/OdbcRecorder.h"
#include "support/TestSupport.h"
#include "zephrin/engine/Diagnostics.h"
#include "zephrin/engine/Handles.h"

namespace zephrin {
namespace {

using test::LiveConnection;
using test::OdbcRecorder;
using test::OdbcRecording;

// The statements the recorder saw released.
std::size_t Releases() { return OdbcRecorder::Calls("SQLFreeHandle").size(); }

class StatementTest : public ::testing::Test {
 protected:
  LiveConnection Conn{test::FreshSqlite()};
};

TEST_F(StatementTest, MovesKeepOneOwnerAndOneRelease) {
  OdbcRecording Rec;
  {
    TStatement First(Conn.Dbc());
    const SQLHSTMT Raw = First.Handle();
    ASSERT_NE(Raw, nullptr);
    TStatement Second(std::move(First));
    EXPECT_FALSE(First);
    EXPECT_EQ(Second.Handle(), Raw);
    TStatement Third;
    Third = std::move(Second);
    EXPECT_EQ(Third.Handle(), Raw);
    EXPECT_EQ(Releases(), 0u);
  }
  EXPECT_EQ(Releases(), 1u);

  // Assigning over an owned statement releases it first.
  TStatement Kept(Conn.Dbc());
  Kept = TStatement(Conn.Dbc());
  EXPECT_EQ(Releases(), 2u);
}

TEST_F(StatementTest, ReleaseHandsTheStatementOver) {
  OdbcRecording Rec;
  SQLHSTMT Raw = nullptr;
  {
    TStatement S(Conn.Dbc());
    Raw = S.Release();
    EXPECT_FALSE(S);
  }
  EXPECT_EQ(Releases(), 0u);
  // The statement still works; its new owner releases it.
  TStatement Adopted = TStatement::Adopt(Raw);
  EXPECT_TRUE(
      Succeeded(SQLExecDirect(Adopted.Handle(), reinterpret_cast<SQLCHAR*>(const_cast<char*>("SELECT 1")), SQL_NTS)));
  Adopted.Free();
  EXPECT_FALSE(Adopted);
  EXPECT_EQ(Releases(), 1u);
  Adopted.Free();  // owning nothing, nothing happens
  EXPECT_EQ(Releases(), 1u);
}

// A later handle with the same value must not inherit a cursor name.
TEST_F(StatementTest, ReleasingForgetsTheCursorName) {
  SQLHSTMT Raw = nullptr;
  {
    TStatement S(Conn.Dbc());
    Raw = S.Handle();
    RememberCursorName(Raw, "S900");
  }
  EXPECT_EQ(CursorNameOf(Raw), "");
  TStatement Freed(Conn.Dbc());
  Raw = Freed.Handle();
  RememberCursorName(Raw, "S901");
  Freed.Free();
  EXPECT_EQ(CursorNameOf(Raw), "");
}

TEST_F(StatementTest, FailedAllocationRaisesTheConnectionsDiagnostics) {
  OdbcRecording Rec;
  OdbcRecorder::Fail("SQLAllocHandle", 1, SQL_ERROR, {{"HY014", "Limit on the number of handles exceeded"}});
  try {
    TStatement S(Conn.Dbc());
    ADD_FAILURE() << "the allocation did not raise";
  } catch (const EODBCError& E) {
    EXPECT_EQ(E.SqlState(), "HY014");
    EXPECT_EQ(E.CallName(), "SQLAllocHandle");
    EXPECT_EQ(E.Message(), "ODBC32 error HY014 : Limit on the number of handles exceeded\r\n");
  }
}

// `Free` raises a refused release; the destructor passes it over. Either
// way the owner is empty afterwards (the refused statement goes with the
// connection).
TEST_F(StatementTest, RefusedReleaseRaisesOnlyFromFree) {
  OdbcRecording Rec;
  const test::OdbcDiagnostic Refusal{"HY010", "Function sequence error"};
  TStatement S(Conn.Dbc());
  OdbcRecorder::Fail("SQLFreeHandle", 1, SQL_ERROR, {Refusal});
  try {
    S.Free();
    ADD_FAILURE() << "the refused release did not raise";
  } catch (const EODBCError& E) {
    EXPECT_EQ(E.SqlState(), "HY010");
    EXPECT_EQ(E.CallName(), "SQLFreeHandle");
  }
  EXPECT_FALSE(S);

  OdbcRecorder::Fail("SQLFreeHandle", 1, SQL_ERROR, {Refusal});
  EXPECT_NO_THROW({ TStatement Quiet(Conn.Dbc()); });
  EXPECT_EQ(Releases(), 2u);
}

}  // namespace
}  // namespace zephrin
