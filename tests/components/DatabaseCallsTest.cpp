// What the database component does when ODBC calls fail, through the call
// recorder: released handles, reported (not raised) errors on destruction.
#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "ConnectionFixture.h"
#include "support/OdbcRecorder.h"
#include "zephrin/components/Database.h"
#include "zephrin/engine/Diagnostics.h"
#include "zephrin/rtl/Application.h"

namespace zephrin {
namespace {

using test::OdbcCall;
using test::OdbcRecorder;
using test::OdbcRecording;

// Collects what the application is asked to report.
struct TReported {
  std::vector<std::string> Messages;
  TExceptionEvent Previous;
  // Takes over the application-wide exception handler and keeps the earlier one for the
  // destructor, so later tests report as before. The handler captures this object by address, so
  // it has to stay where it was built until it is destroyed.
  TReported() {
    Previous = Application->OnException();
    Application->SetOnException([this](TObject*, std::exception_ptr E) { Messages.push_back(ExceptionMessage(E)); });
  }
  ~TReported() { Application->SetOnException(Previous); }
};

// Boils the recording down to the calls that end a connection, in the order they were made.
// SQLFreeHandle also releases other kinds of handle, so its first argument decides whether it
// counts.
std::vector<std::string> DbcCalls() {
  std::vector<std::string> Out;
  for (const OdbcCall& C : OdbcRecorder::Calls()) {
    if (C.name == "SQLDisconnect") Out.push_back("disconnect");
    if (C.name == "SQLFreeHandle" && C.args.at(0) == "SQL_HANDLE_DBC") Out.push_back("free");
  }
  return Out;
}

TEST(DatabaseCallsTest, AHandleLeftByAFailedAttributeIsReleasedOnceWithoutADisconnect) {
  test::DataSource Ds = test::FreshSqlite();
  // Opened before the recording starts, so the calls that belong to the session stay out of it.
  Session->Open();
  TODBCDatabase Db(nullptr);
  test::UseDataSource(Db, Ds);
  OdbcRecording Rec;
  OdbcRecorder::Fail("SQLSetConnectAttr", 3, SQL_ERROR, {{"HYC00", "Cursor library not loaded"}});
  try {
    Db.Open();
    FAIL() << "no error";
  } catch (const EODBCError& E) {
    EXPECT_EQ(E.Message(), "ODBC32 error HYC00 : Cursor library not loaded\r\n");
  }
  EXPECT_FALSE(Db.GetConnected());
  // The handle had been allocated but was not yet connected. ODBC answers SQLDisconnect on such a
  // handle with an error, so the failed open has to free it directly.
  EXPECT_EQ(DbcCalls(), std::vector<std::string>{"free"});
  // The next open works.
  OdbcRecorder::Clear();
  Db.Open();
  EXPECT_TRUE(Db.GetConnected());
  Db.Close();
  // Exactly one pair is expected, for the second open. A handle kept from the failed open would
  // show up here as another free.
  EXPECT_EQ(DbcCalls(), (std::vector<std::string>{"disconnect", "free"}));
}

TEST(DatabaseCallsTest, ADestroyedDatabaseReportsAFailingDisconnect) {
  test::DataSource Ds = test::FreshSqlite();
  TReported Reported;
  auto Db = std::make_unique<TODBCDatabase>(nullptr);
  test::UseDataSource(*Db, Ds);
  Db->Open();
  // Kept aside because the database object is gone by the time the test has to release the handle
  // itself.
  SQLHDBC Handle = Db->Handle();
  {
    OdbcRecording Rec;
    OdbcRecorder::Fail("SQLDisconnect", 1, SQL_ERROR, {{"08S01", "Communication link failure"}});
    // The destructor cannot let the error escape, so it passes it to the application's handler,
    // where Reported picks it up.
    EXPECT_NO_THROW(Db.reset());
  }
  ASSERT_EQ(Reported.Messages.size(), 1u);
  EXPECT_EQ(Reported.Messages[0], "ODBC32 error 08S01 : Communication link failure\r\n");
  // The handle is still connected; release it here.
  SQLDisconnect(Handle);
  // Has to follow the disconnect: ODBC refuses to free a connection handle that is still
  // connected.
  SQLFreeHandle(SQL_HANDLE_DBC, Handle);
}

TEST(DatabaseCallsTest, AFailingDisconnectStillClosesTheDataSetsAndReleasesTheHandle) {
  test::DataSource Ds = test::FreshSqlite();
  TODBCDatabase Db(nullptr);
  test::UseDataSource(Db, Ds);
  std::vector<std::string> Log;
  test::TUsageDataSet DS(nullptr, &Log);
  DS.SetDataBase(&Db);
  // Marking the dataset as open registers it with the database and connects the database, so no
  // separate Open is needed.
  DS.SetDBFlag(dfOpen, true);
  {
    OdbcRecording Rec;
    test::OdbcInjection Rule;
    Rule.function = "SQLDisconnect";
    Rule.diagnostics = {{"HY000", "busy"}};
    // The driver really disconnects and just the answer is turned into an error. The handle can
    // therefore be freed by Close itself, and the test has nothing left to release.
    Rule.real = test::RealCall::Make;
    OdbcRecorder::Inject(Rule);
    EXPECT_THROW(Db.Close(), EODBCError);
    EXPECT_EQ(DbcCalls(), (std::vector<std::string>{"disconnect", "free"}));
  }
  // The single entry is the dataset's own disconnect, so the dataset was let go although the call
  // on the connection failed.
  EXPECT_EQ(Log.size(), 1u);
  EXPECT_FALSE(Db.GetConnected());
  // The failed close already left the database closed, so a second one finds nothing to do and
  // does not raise the error again.
  EXPECT_NO_THROW(Db.Close());
}

TEST(DatabaseCallsTest, DataSetsCloseWhenTheDriverClosesCursorsAtTheEndOfATransaction) {
  struct Case {
    SQLUSMALLINT Behavior;
    bool Closed;
  };
  for (const Case& C : {Case{SQL_CB_PRESERVE, false}, Case{SQL_CB_CLOSE, true}, Case{SQL_CB_DELETE, true}}) {
    for (bool Commit : {true, false}) {
      test::DataSource Ds = test::FreshSqlite();
      TODBCDatabase Db(nullptr);
      test::UseDataSource(Db, Ds);
      std::vector<std::string> Log;
      test::TUsageDataSet DS(nullptr, &Log);
      DS.SetName("Open");
      DS.SetDataBase(&Db);
      DS.SetDBFlag(dfOpen, true);
      // Starts after the dataset has connected the database, so the behaviour set below counts
      // only if the driver is asked for it after connecting.
      OdbcRecording Rec;
      // Overrides just the answer for the way this round ends. With Commit true the rollback
      // behaviour stays the driver's own, so mixing up the two queries would show.
      OdbcRecorder::SetInfoSmall(Commit ? SQL_CURSOR_COMMIT_BEHAVIOR : SQL_CURSOR_ROLLBACK_BEHAVIOR, C.Behavior);
      Db.StartTransaction();
      if (Commit)
        Db.Commit();
      else
        Db.Rollback();
      EXPECT_EQ(Log.size(), C.Closed ? 1u : 0u) << C.Behavior << Commit;
      // A closed dataset also leaves the database's list, while the connection itself stays up.
      EXPECT_EQ(Db.GetDataSetCount(), C.Closed ? 0 : 1);
      EXPECT_TRUE(Db.GetConnected());
    }
  }
}

TEST(DatabaseCallsTest, ParamsGoToSQLConnectExactly) {
  test::DataSource Ds = test::FreshSqlite();
  TODBCDatabase Db(nullptr);
  Db.SetDataSourceName(Ds.dsn);
  // Without this the second case, which has no credentials, would ask for them in a dialog instead
  // of connecting with empty texts.
  Db.SetLoginPrompt(false);
  struct Case {
    std::vector<std::string> Lines;
    std::string User;
  };
  // The recorder writes text arguments in quotes, so an empty user name is expected as a pair of
  // quotes.
  const Case Cases[] = {
      {{"USER NAME=ann", "PASSWORD=pw"}, "\"ann\""},
      {{}, "\"\""},
  };
  for (const Case& C : Cases) {
    Db.Params()->Clear();
    for (const std::string& L : C.Lines) Db.Params()->Add(L);
    OdbcRecording Rec;
    Db.Open();
    std::vector<OdbcCall> Connects = OdbcRecorder::Calls("SQLConnect");
    ASSERT_EQ(Connects.size(), 1u);
    EXPECT_EQ(Connects[0].args.at(1), "\"" + Ds.dsn + "\"");
    EXPECT_EQ(Connects[0].args.at(2), C.User);
    // An open database refuses changes to its parameters, so the next round could not clear them
    // without this.
    Db.Close();
  }
}

}  // namespace
}  // namespace zephrin
