// Diagnostic texts and when they are raised, shown or kept quiet.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/OdbcRecorder.h"
#include "support/TestSupport.h"
#include "zephrin/engine/Catalog.h"
#include "zephrin/engine/Connect.h"
#include "zephrin/engine/Diagnostics.h"
#include "zephrin/engine/Handles.h"
#include "zephrin/rtl/RecordingPresenter.h"
#include "zephrin/rtl/Strings.h"

namespace zephrin {
namespace {

using test::OdbcRecorder;
using test::OdbcRecording;

// A statement on a fresh SQLite connection whose SQLExecute answers are
// injected.
class DiagnosticsTest : public ::testing::Test {
 protected:
  // Environment, connection and statement are made in that order because each handle is allocated
  // from the one before it.
  void SetUp() override {
    test::DataSource Ds = test::FreshSqlite();
    AllocEnvironment(Env);
    TCursorMode Mode = 0;
    Connect(Dbc, Env, Ds.dsn, "", "", Mode);
    Stmt = AllocStatement(Dbc);
    // Preparing here leaves Report only SQLExecute to call, so the rule it sets on that function
    // meets exactly the call under test.
    SQLPrepare(Stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>("SELECT 1")), SQL_NTS);
  }
  // Handles go in the reverse of SetUp's order: ODBC does not free a connection that is still
  // open, nor an environment that still has connections.
  void TearDown() override {
    FreeStatement(Stmt);
    Disconnect(Dbc);
    FreeConnection(Dbc);
    FreeEnvironment(Env);
  }
  // Makes the next SQLExecute fail with `Rc` and `Records`; returns what
  // ReportDiagnostics raised ("" for nothing) and the first SQLSTATE.
  std::string Report(SQLRETURN Rc, std::vector<test::OdbcDiagnostic> Records, unsigned Silence, std::string& State) {
    // The recording must outlive ReportDiagnostics, which reads the injected records through it.
    // It ends when Report returns, so a rule cannot carry over into the next round of a loop.
    OdbcRecording Rec;
    OdbcRecorder::Fail("SQLExecute", 1, Rc, std::move(Records));
    SQLRETURN Got = SQLExecute(Stmt);
    try {
      // The statement has to survive the report, because a test may call Report several times and
      // TearDown frees it. State is filled through the reference even when this call throws.
      ReportDiagnostics(SQL_HANDLE_STMT, Stmt, Got, State, TAfterReport::KeepHandle, "SQLExecute", Silence);
    } catch (const EODBCError& E) {
      return E.Message();
    }
    return "";
  }

  SQLHENV Env = nullptr;
  SQLHDBC Dbc = nullptr;
  SQLHSTMT Stmt = nullptr;
};

TEST_F(DiagnosticsTest, RecordsAreJoinedLineByLineAndTheFirstStateIsHandedBack) {
  std::string State;
  // Two records become one text, each closed by its own CR LF, while State takes 42S02 from the
  // first record and not 01000 from the last.
  std::string Text = Report(SQL_ERROR, {{"42S02", "no such table: t"}, {"01000", "second"}}, dsNone, State);
  EXPECT_EQ(Text, "ODBC32 error 42S02 : no such table: t\r\nODBC32 error 01000 : second\r\n");
  EXPECT_EQ(State, "42S02");
}

TEST_F(DiagnosticsTest, OnlyTheCallerThatHandlesAStateIsSpared) {
  struct Case {
    const char* State;
    unsigned Silence;
    bool Raises;
  };
  // Silence depends on the pair of state and flag: HYC00 is quiet under dsOptionalFeature but
  // raises under dsLoginRejected. The last row sets both flags and 42000 still raises.
  const Case Cases[] = {
      {"HYC00", dsOptionalFeature, false},  // statement preparation tries another cursor
      {"HYC00", dsNone, true},
      {"HYC00", dsLoginRejected, true},
      {"28000", dsLoginRejected, false},  // the log-on raises its own text
      {"28000", dsNone, true},
      {"42000", dsOptionalFeature | dsLoginRejected, true},
  };
  for (const Case& C : Cases) {
    std::string State;
    std::string Text = Report(SQL_ERROR, {{C.State, "text"}}, C.Silence, State);
    EXPECT_EQ(!Text.empty(), C.Raises) << C.State << " " << C.Silence;
    EXPECT_EQ(State, C.State);
  }
}

TEST_F(DiagnosticsTest, AFailureWithoutARecordStillRaises) {
  // The old value shows that State is emptied when there is no record, not merely left alone.
  std::string State = "stale";
  std::string Text = Report(SQL_ERROR, {}, dsOptionalFeature | dsLoginRejected, State);
  EXPECT_EQ(Text,
            "ODBC32 error SQLExecute failed with return code -1 (SQL_ERROR) and left no "
            "diagnostic record");
  EXPECT_EQ(State, "");
  EXPECT_THROW(ExecuteStatement(nullptr), EODBCError);  // invalid handle, no record
}

TEST_F(DiagnosticsTest, InformationAtAStrictStepIsShownNotRaised) {
  auto Presenter = std::make_shared<TRecordingPresenter>();
  TPresenterScope Scope(Presenter);
  std::string State;
  EXPECT_EQ(Report(SQL_SUCCESS_WITH_INFO, {{"01000", "just so you know"}}, dsNone, State), "");
  ASSERT_EQ(Presenter->Messages().size(), 1u);
  EXPECT_EQ(Presenter->Messages()[0].Msg, "ODBC32 error 01000 : just so you know\r\n");
  EXPECT_EQ(Presenter->Messages()[0].DlgType, mtInformation);
  EXPECT_TRUE(Presenter->Messages()[0].Buttons == TMsgDlgButtons{mbOK});
  // Strictness of the table listing: an informational answer ends it.
  OdbcRecording Rec;
  OdbcRecorder::Fail("SQLTables", 1, SQL_SUCCESS_WITH_INFO, {{"01000", "listing note"}});
  TStringList List;
  // The old entry shows that the list is emptied even though the listing stops before its first
  // fetch.
  List.Add("old");
  EXPECT_NO_THROW(GetTableNames(Dbc, List));
  EXPECT_EQ(List.Count(), 0);
  // One message came from Report above and the second from the table listing.
  EXPECT_EQ(Presenter->Messages().size(), 2u);
  EXPECT_EQ(OdbcRecorder::Calls("SQLFetch").size(), 0u);
  EXPECT_EQ(OdbcRecorder::Calls("SQLFreeHandle").size(), 1u);  // the catalog statement
}

}  // namespace
}  // namespace zephrin
