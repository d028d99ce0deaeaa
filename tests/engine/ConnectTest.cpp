// Connecting through the real drivers: cursor modes, log-on failures and the
// diagnostic text.
#include <gtest/gtest.h>

#include <string>

#include "LiveConnection.h"
#include "support/TestSupport.h"
#include "zephrin/engine/Connect.h"
#include "zephrin/engine/Diagnostics.h"
#include "zephrin/engine/Handles.h"
#include "zephrin/engine/Messages.h"

namespace zephrin {
namespace {

using test::DataSource;

using test::Environment;

// Connects to `ds` and returns the cursor mode; disconnects again.
TCursorMode ConnectedMode(const DataSource& ds) {
  Environment E;
  SQLHDBC Dbc = SQL_NULL_HDBC;
  TCursorMode Mode = 99;
  Connect(Dbc, E.Env, ds.dsn, ds.user, ds.password, Mode);
  EXPECT_NE(Dbc, nullptr);
  Disconnect(Dbc);
  FreeConnection(Dbc);
  return Mode;
}

TEST(ConnectTest, SqliteConnectsInSetPosMode) { EXPECT_EQ(ConnectedMode(test::FreshSqlite()), cmSetPos); }

TEST(ConnectTest, PostgresModeFollowsUpdatableCursors) {
  DataSource Upd = test::Postgres(true);
  ZEPHRIN_REQUIRE_SERVER(Upd);
  EXPECT_EQ(ConnectedMode(Upd), cmSetPos);
  DataSource NoUpd = test::Postgres(false);
  ZEPHRIN_REQUIRE_SERVER(NoUpd);
  EXPECT_EQ(ConnectedMode(NoUpd), cmPositionedSql);
}

TEST(ConnectTest, MariaDBConnectsInPositionedSqlMode) {
  DataSource Ds = test::MariaDB();
  ZEPHRIN_REQUIRE_SERVER(Ds);
  EXPECT_EQ(ConnectedMode(Ds), cmPositionedSql);
}

// Runs a connect that must fail; returns the message and checks that the
// caller's handle ends null.
std::string FailedConnectMessage(const std::string& Dsn, const std::string& User, const std::string& Password) {
  Environment E;
  SQLHDBC Dbc = SQL_NULL_HDBC;
  TCursorMode Mode = 0;
  try {
    Connect(Dbc, E.Env, Dsn, User, Password, Mode);
  } catch (const EODBCError& Err) {
    EXPECT_EQ(Dbc, nullptr);
    return Err.Message();
  }
  ADD_FAILURE() << "connect to " << Dsn << " did not fail";
  if (Dbc != SQL_NULL_HDBC) {
    Disconnect(Dbc);
    FreeConnection(Dbc);
  }
  return {};
}

TEST(ConnectTest, MariaDBWrongPasswordRaisesTheLogOnText) {
  DataSource Ds = test::MariaDB();
  ZEPHRIN_REQUIRE_SERVER(Ds);
  std::string Msg = FailedConnectMessage(Ds.dsn, Ds.user, Ds.password + "-wrong");
  EXPECT_EQ(Msg, std::string("ODBC32 error 28000 : ") + SUserLoginError);
}

TEST(ConnectTest, PostgresWrongPasswordRaisesTheDriverText) {
  DataSource Ds = test::Postgres(true);
  ZEPHRIN_REQUIRE_SERVER(Ds);
  std::string Wrong = Ds.password + "-wrong";
  std::string Msg = FailedConnectMessage(Ds.dsn, Ds.user, Wrong);
  EXPECT_EQ(Msg.rfind("ODBC32 error 08001 : ", 0), 0u) << Msg;
  EXPECT_NE(Msg.find("password authentication failed"), std::string::npos) << Msg;
  EXPECT_EQ(Msg.substr(Msg.size() - 2), "\r\n");
  EXPECT_EQ(Msg.find(Wrong), std::string::npos) << "the password must not appear";
}

TEST(ConnectTest, UnknownDataSourceRaisesTheDriverManagerText) {
  test::EnsureOdbcConfig();
  std::string Msg = FailedConnectMessage("zephrin_no_such_source", "", "");
  EXPECT_EQ(Msg.rfind("ODBC32 error IM002 : ", 0), 0u) << Msg;
  // Every record ends with CR LF, and the lines are the records.
  ASSERT_GE(Msg.size(), 2u);
  EXPECT_EQ(Msg.substr(Msg.size() - 2), "\r\n");
  std::size_t Pos = 0;
  while ((Pos = Msg.find("\r\n", Pos)) != std::string::npos && Pos + 2 < Msg.size()) {
    EXPECT_EQ(Msg.compare(Pos + 2, 13, "ODBC32 error "), 0) << Msg;
    Pos += 2;
  }
}

// The capability words the drivers really report map to the modes the
// project uses, and the boundary words behave.
TEST(ConnectTest, CursorModeFromCapabilityWords) {
  struct Case {
    SQLUINTEGER Keyset, Static;
    TCursorMode Mode;
  };
  const Case Cases[] = {
      {0xf1e4f, 0xf1e4f, cmSetPos},       // PostgreSQL, updatable cursors
      {0, 0x71e4f, cmSetPos},             // SQLite: static cursors change rows
      {0x124f, 0x124f, cmPositionedSql},  // PostgreSQL, read-only cursors
      {0, 0x7, cmPositionedSql},          // MariaDB
      {0xf1e4f & ~SQL_CA1_BULK_ADD, 0x3, cmPositionedSql},
      {0, SQL_CA1_NEXT, cmNone},  // forward only
      {0, SQL_CA1_ABSOLUTE, cmNone},
      {0, 0, cmNone},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(ChooseCursorMode(C.Keyset, C.Static), C.Mode) << std::hex << C.Keyset << " / " << C.Static;
}

}  // namespace
}  // namespace zephrin
