// What the connect routine refuses before it calls the driver (log-on texts
// too long for the log-on call, or holding a NUL byte), and a capability
// query that fails once connected.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/OdbcRecorder.h"
#include "support/TestSupport.h"
#include "zephrin/engine/Connect.h"
#include "zephrin/engine/Diagnostics.h"
#include "zephrin/engine/Handles.h"
#include "zephrin/engine/Messages.h"

namespace zephrin {
namespace {

using test::DataSource;
using test::OdbcCall;
using test::OdbcInjection;
using test::OdbcRecorder;
using test::OdbcRecording;

// An environment, and the connection a test makes on it, released at the
// end.
class ConnectLimitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::EnsureOdbcConfig();
    ASSERT_EQ(AllocEnvironment(Env), SQL_SUCCESS);
  }
  void TearDown() override {
    Release();
    FreeEnvironment(Env);
  }
  void Release() {
    if (Dbc == nullptr) return;
    SQLDisconnect(Dbc);
    FreeConnection(Dbc);
    Dbc = nullptr;
  }
  // Connects; returns the error raised, or "" when the connection was made.
  std::string ConnectError(const std::string& Dsn, const std::string& User, const std::string& Password,
                           std::string* State = nullptr) {
    try {
      Connect(Dbc, Env, Dsn, User, Password, Mode);
    } catch (const EODBCError& E) {
      EXPECT_EQ(Dbc, nullptr);
      if (State != nullptr) *State = E.SqlState();
      return E.Message();
    }
    return "";
  }

  SQLHENV Env = nullptr;
  SQLHDBC Dbc = nullptr;
  TCursorMode Mode = cmNone;
};

std::string Refusal(const std::string& Text) { return "ODBC32 error HY090 : Cannot connect: the " + Text + "\r\n"; }

TEST_F(ConnectLimitsTest, LogOnTextsTheDriverCannotTakeAreRefusedWithoutAnyCall) {
  const DataSource Ds = test::FreshSqlite();
  const std::string Nul("\0", 1);
  struct Case {
    const char* Name;
    std::string Dsn, User, Password;
    std::string Error;  // "" where the text reaches the driver
  };
  const Case Cases[] = {
      {"longest user name and password", Ds.dsn, std::string(4096, 'u'), std::string(4096, 'p'), ""},
      {"password one byte too long", Ds.dsn, "", std::string(4097, 'p'),
       Refusal("password is 4097 bytes long, more than the 4096 bytes allowed")},
      {"password the 16-bit length wraps on", Ds.dsn, "", std::string(40000, 'p'),
       Refusal("password is 40000 bytes long, more than the 4096 bytes allowed")},
      {"user name one byte too long", Ds.dsn, std::string(4097, 'u'), "",
       Refusal("user name is 4097 bytes long, more than the 4096 bytes allowed")},
      {"data source name too long for SQLSMALLINT", std::string(32768, 'd'), "", "",
       Refusal("data source name is 32768 bytes long, more than the 32767 bytes allowed")},
      {"password with a NUL byte", Ds.dsn, "", "right" + Nul + "junk", Refusal("password holds a NUL byte")},
      {"user name with a NUL byte", Ds.dsn, "ann" + Nul, "", Refusal("user name holds a NUL byte")},
      {"data source name with a NUL byte", Ds.dsn + Nul + "x", "", "", Refusal("data source name holds a NUL byte")},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    OdbcRecording Rec;
    std::string State;
    EXPECT_EQ(ConnectError(C.Dsn, C.User, C.Password, &State), C.Error);
    if (C.Error.empty()) {
      EXPECT_NE(Dbc, nullptr);
      EXPECT_EQ(OdbcRecorder::Calls("SQLConnect").size(), 1u);
      Release();
    } else {
      EXPECT_EQ(State, "HY090");
      EXPECT_TRUE(OdbcRecorder::Calls().empty()) << OdbcRecorder::Lines().front();
    }
  }
}

TEST_F(ConnectLimitsTest, ADataSourceNameOfTheLongestLengthReachesTheDriverManager) {
  // The driver manager answers for itself (its names are short).
  OdbcRecording Rec;
  const std::string Error = ConnectError(std::string(32767, 'd'), "", "");
  EXPECT_NE(Error.find("[Driver Manager]"), std::string::npos) << Error;
  EXPECT_EQ(OdbcRecorder::Calls("SQLConnect").size(), 1u);
}

TEST_F(ConnectLimitsTest, MariaDBTakesTheLongestPasswordAndNeverSeesWhatIsRefused) {
  const DataSource Ds = test::MariaDB();
  ZEPHRIN_REQUIRE_SERVER(Ds);
  const std::string LogOnRejected = std::string(SODBC32Error) + "28000 : " + SUserLoginError;
  // A wrong password of the longest length reaches the server, which
  // refuses it as any wrong password.
  EXPECT_EQ(ConnectError(Ds.dsn, Ds.user, std::string(4096, 'p')), LogOnRejected);
  // The connector would crash on this one (its 16-bit length wraps).
  EXPECT_EQ(ConnectError(Ds.dsn, Ds.user, std::string(40000, 'p')),
            Refusal("password is 40000 bytes long, more than the 4096 bytes allowed"));
  // The driver would see only the part before the NUL byte: the right
  // password, which logs on.
  EXPECT_EQ(ConnectError(Ds.dsn, Ds.user, Ds.password + std::string("\0junk", 5)),
            Refusal("password holds a NUL byte"));
  EXPECT_EQ(ConnectError(Ds.dsn, Ds.user, Ds.password), "");
  EXPECT_EQ(Mode, cmPositionedSql);
}

TEST_F(ConnectLimitsTest, AFailingCapabilityQueryEndsTheConnectionAndRaisesTheDriversError) {
  const DataSource Ds = test::FreshSqlite();
  for (const char* Word : {"SQL_KEYSET_CURSOR_ATTRIBUTES1", "SQL_STATIC_CURSOR_ATTRIBUTES1"}) {
    SCOPED_TRACE(Word);
    OdbcRecording Rec;
    OdbcInjection Rule;
    Rule.function = "SQLGetInfo";
    const std::string Name = Word;
    Rule.when = [Name](const OdbcCall& Call) { return Call.args.at(1) == Name; };
    Rule.diagnostics = {{"HYT01", "Connection timeout expired"}};
    Rule.real = test::RealCall::Skip;
    OdbcRecorder::Inject(Rule);
    Mode = 99;
    EXPECT_EQ(ConnectError(Ds.dsn, "", ""), "ODBC32 error HYT01 : Connection timeout expired\r\n");
    // No cursor mode was guessed; the connection was ended and released.
    EXPECT_EQ(Mode, 99);
    std::vector<std::string> Ends;
    for (const OdbcCall& C : OdbcRecorder::Calls())
      if (C.name == "SQLDisconnect" || (C.name == "SQLFreeHandle" && C.args.at(0) == "SQL_HANDLE_DBC"))
        Ends.push_back(C.name);
    EXPECT_EQ(Ends, (std::vector<std::string>{"SQLDisconnect", "SQLFreeHandle"}));
  }
}

}  // namespace
}  // namespace zephrin
