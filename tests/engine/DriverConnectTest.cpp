// Connecting with a connection string through the real drivers: no data
// source entry, the cursor mode, the completed string, and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/DriverConnectionString.h"
#include "support/OdbcRecorder.h"
#include "LiveConnection.h"
#include "support/TestSupport.h"
#include "zephrin/engine/Connect.h"
#include "zephrin/engine/ConnectionString.h"
#include "zephrin/engine/Diagnostics.h"
#include "zephrin/engine/Handles.h"
#include "zephrin/engine/Messages.h"

namespace zephrin {
namespace {

using test::DataSource;
using test::DriverConnectionString;

using test::Environment;

// Does nothing on a null handle and leaves the handle null, so it can follow a connect that failed
// as well as one that succeeded. The disconnect comes first because ODBC refuses to free a
// connection that is still open.
void Release(SQLHDBC& Dbc) {
  if (Dbc == SQL_NULL_HDBC) return;
  Disconnect(Dbc);
  FreeConnection(Dbc);
  Dbc = SQL_NULL_HDBC;
}

// The error of a connect that must fail; the handle must end null.
EODBCError FailedDriverConnect(const std::string& Text, const std::string& User, const std::string& Password) {
  Environment E;
  SQLHDBC Dbc = SQL_NULL_HDBC;
  TCursorMode Mode = 0;
  try {
    DriverConnect(Dbc, E.Env, Text, User, Password, Mode);
  } catch (const EODBCError& Err) {
    // No Release on this path: with the handle null there is nothing left to free before the
    // environment goes.
    EXPECT_EQ(Dbc, nullptr);
    return Err;
  }
  // Reached only when the connect succeeded. The password is stripped from the text before it is
  // printed, and the placeholder error lets the caller's own checks run on.
  ADD_FAILURE() << "connect with " << ConnectionStringWithoutPassword(Text) << " did not fail";
  Release(Dbc);
  return EODBCError("(no error)");
}

TEST(DriverConnectTest, EachEngineConnectsInItsCursorModeAndCompletesTheString) {
  // The mode depends on the data source as well as the server: the two Postgres sources differ
  // only in their flag, yet one is expected in cmSetPos and the other in cmPositionedSql.
  const struct {
    DataSource Ds;
    TCursorMode Mode;
  } Cases[] = {
      {test::FreshSqlite(), cmSetPos},
      {test::Postgres(true), cmSetPos},
      {test::Postgres(false), cmPositionedSql},
      {test::MariaDB(), cmPositionedSql},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Ds.kind);
    ZEPHRIN_REQUIRE_SERVER(C.Ds);
    Environment E;
    SQLHDBC Dbc = SQL_NULL_HDBC;
    TCursorMode Mode = 99;
    std::string Completed;
    DriverConnect(Dbc, E.Env, DriverConnectionString(C.Ds), C.Ds.user, C.Ds.password, Mode, &Completed);
    EXPECT_NE(Dbc, nullptr);
    EXPECT_EQ(Mode, C.Mode);
    // The driver's completed text, without the password.
    EXPECT_FALSE(Completed.empty());
    EXPECT_FALSE(ConnectionStringValue(Completed, "PWD").has_value()) << Completed;
    EXPECT_FALSE(ConnectionStringValue(Completed, "PASSWORD").has_value()) << Completed;
    // Searching for an empty string finds it at position 0, so a source without a password would
    // fail this check.
    if (!C.Ds.password.empty()) {
      EXPECT_EQ(Completed.find(C.Ds.password), std::string::npos) << Completed;
    }
    Release(Dbc);
  }
}

TEST(DriverConnectTest, CompletedStringLongerThanTheBufferIsReadWhole) {
  const DataSource Pg = test::Postgres(true);
  ZEPHRIN_REQUIRE_SERVER(Pg);
  // Connects in an environment of its own with `Extra` appended and returns the completed text.
  // `Calls`, when given, receives just the connects and disconnects, in order.
  auto CompletedWith = [&](const std::string& Extra, std::vector<std::string>* Calls) {
    Environment E;
    SQLHDBC Dbc = SQL_NULL_HDBC;
    TCursorMode Mode = 99;
    std::string Completed;
    test::OdbcRecording Rec;
    DriverConnect(Dbc, E.Env, DriverConnectionString(Pg) + Extra, Pg.user, Pg.password, Mode, &Completed);
    // Read before Release, whose own disconnect would otherwise join the list.
    if (Calls != nullptr)
      for (const std::string& N : test::OdbcRecorder::Names())
        if (N == "SQLDriverConnect" || N == "SQLDisconnect") Calls->push_back(N);
    Release(Dbc);
    return Completed;
  };
  const std::string Short = CompletedWith("", nullptr);
  // The baseline has to fit the first buffer, or it would not stand for the ordinary,
  // single-connect case.
  ASSERT_LT(Short.size(), CompletedConnectionBufferSize);
  // psqlODBC hands back the statement to run after connecting: a long one
  // makes the completed text longer than the first buffer.
  std::vector<std::string> Calls;
  // The braces keep the setting, with its spaces and equals sign, together as one value.
  const std::string Long =
      CompletedWith(";ConnSettings={SET application_name = 'z" + std::string(1200, 'a') + "'}", &Calls);
  EXPECT_GT(Long.size(), CompletedConnectionBufferSize);
  // A completed text that does not fit costs a second connect: the first connection is closed,
  // then SQLDriverConnect runs again.
  EXPECT_EQ(Calls, (std::vector<std::string>{"SQLDriverConnect", "SQLDisconnect", "SQLDriverConnect"}));
  // It ends as the short one does: nothing was cut.
  EXPECT_EQ(Long.substr(Long.rfind(';')), Short.substr(Short.rfind(';')));
}

TEST(DriverConnectTest, WrongPasswordRaisesWhatTheServerSaid) {
  const DataSource Pg = test::Postgres(true);
  ZEPHRIN_REQUIRE_SERVER(Pg);
  const EODBCError PgError = FailedDriverConnect(DriverConnectionString(Pg), Pg.user, "wrong");
  // This state only says that no connection was made, so the server's text checked below is what
  // tells the user why.
  EXPECT_EQ(PgError.SqlState(), "08001");
  EXPECT_EQ(PgError.CallName(), "SQLDriverConnect");
  EXPECT_NE(PgError.Message().find("password authentication failed for user \"" + Pg.user + "\""), std::string::npos)
      << PgError.Message();

  const DataSource Ma = test::MariaDB();
  ZEPHRIN_REQUIRE_SERVER(Ma);
  const EODBCError MaError = FailedDriverConnect(DriverConnectionString(Ma), Ma.user, "wrong");
  // The whole message is compared: for state 28000 the engine's own log-on text stands in place of
  // the driver's.
  EXPECT_EQ(MaError.Message(), std::string("ODBC32 error 28000 : ") + SUserLoginError);
}

TEST(DriverConnectTest, UnknownDriverRaisesTheDriverManagersText) {
  const EODBCError Error = FailedDriverConnect("DRIVER=/nonexistent/libnothing.so;Database=x", "", "");
  // rfind with position 0 matches at the start only, which makes this a prefix test.
  EXPECT_EQ(Error.Message().rfind("ODBC32 error 01000 : ", 0), 0u) << Error.Message();
  EXPECT_NE(Error.Message().find("libnothing.so"), std::string::npos) << Error.Message();
}

TEST(DriverConnectTest, TextsTheDriverWouldNotGetWholeAreRefusedBeforeAnyCall) {
  // The explicit lengths 15 and 7 keep the bytes after the embedded NUL, where a plain literal
  // would stop. "DRIVER=x;A=" is 11 bytes, so the third text has 11 + 32760 = 32771. In the last,
  // ";PWD=" adds 5: 30011 + 5 + 4000 = 34016, and the empty user adds nothing.
  const struct {
    std::string Text, User, Password, Message;
  } Cases[] = {
      {std::string("DRIVER=x\0;UID=y", 15), "", "", "Cannot connect: the connection string holds a NUL byte"},
      {"DRIVER=x", "", std::string("pw\0more", 7), "Cannot connect: the password holds a NUL byte"},
      {"DRIVER=x;A=" + std::string(32760, 'a'), "", "",
       "Cannot connect: the connection string is 32771 bytes long, more than the 32767 bytes allowed"},
      // Within its own limits, a log-on that makes the whole text too long.
      {"DRIVER=x;A=" + std::string(30000, 'a'), "", std::string(4000, 'p'),
       "Cannot connect: the connection string is 34016 bytes long, more than the 32767 bytes allowed"},
  };
  for (const auto& C : Cases) {
    test::OdbcRecording Rec;
    Environment E;
    // Drops whatever setting up the environment recorded, so that the empty list expected below
    // speaks for DriverConnect alone.
    test::OdbcRecorder::Clear();
    SQLHDBC Dbc = SQL_NULL_HDBC;
    TCursorMode Mode = 7;
    try {
      DriverConnect(Dbc, E.Env, C.Text, C.User, C.Password, Mode);
      ADD_FAILURE() << "not refused: " << C.Message;
    } catch (const EODBCError& Err) {
      EXPECT_EQ(Err.Message(), std::string(SODBC32Error) + "HY090 : " + C.Message + "\r\n");
      EXPECT_EQ(Err.SqlState(), "HY090");
    }
    EXPECT_EQ(Dbc, nullptr);
    // A refused connect leaves the caller's mode as it was.
    EXPECT_EQ(Mode, 7);
    EXPECT_TRUE(test::OdbcRecorder::Calls().empty());
    Release(Dbc);
  }
}

TEST(DriverConnectTest, ConnectsWithoutPromptAfterTheSameAttributes) {
  const DataSource Ds = test::FreshSqlite();
  Environment E;
  SQLHDBC Dbc = SQL_NULL_HDBC;
  TCursorMode Mode = 99;
  {
    test::OdbcRecording Rec;
    DriverConnect(Dbc, E.Env, DriverConnectionString(Ds), "ann", "secret", Mode);
    std::vector<std::string> Names;
    // Information queries are left out, so the list pins the order of allocation, attributes and
    // connect but not how often the driver is asked about itself.
    for (const std::string& N : test::OdbcRecorder::Names())
      if (N != "SQLGetInfo") Names.push_back(N);
    EXPECT_EQ(Names, (std::vector<std::string>{"SQLAllocHandle", "SQLSetConnectAttr", "SQLSetConnectAttr",
                                               "SQLSetConnectAttr", "SQLDriverConnect"}));
    const auto Calls = test::OdbcRecorder::Calls("SQLDriverConnect");
    ASSERT_EQ(Calls.size(), 1u);
    // With this option the driver fails on missing details instead of opening a dialog, which
    // would block an unattended program.
    EXPECT_EQ(Calls[0].args.back(), "SQL_DRIVER_NOPROMPT");
    // The user and password given separately are appended to the text in this order; the recorder
    // shows the password as asterisks.
    EXPECT_NE(Calls[0].args.at(1).find(";UID=ann;PWD=***"), std::string::npos) << Calls[0].args.at(1);
  }
  EXPECT_EQ(Mode, cmSetPos);
  Release(Dbc);
}

}  // namespace
}  // namespace zephrin
