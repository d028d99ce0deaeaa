// The database component: log-on, open and close, parameters, sessions and
// transactions, against the real drivers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "ConnectionFixture.h"
#include "zephrin/components/Database.h"
#include "zephrin/components/Session.h"
#include "zephrin/components/Table.h"
#include "zephrin/db/Field.h"
#include "zephrin/engine/Diagnostics.h"
#include "zephrin/engine/Messages.h"
#include "zephrin/rtl/Application.h"
#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/Screen.h"
#include "zephrin/rtl/ScriptedPresenter.h"

namespace zephrin {
namespace {

using test::DataSource;
using test::SessionLockFree;
using test::TUsageDataSet;

using test::ErrorOf;

// An empty data source name makes Open return quietly with the database still closed. A caller has
// to look at GetConnected, because no exception tells it that nothing was opened.
TEST(DatabaseTest, OpenWithoutDataSourceNameDoesNothing) {
  TODBCDatabase Db(nullptr);
  EXPECT_NO_THROW(Db.Open());
  EXPECT_FALSE(Db.GetConnected());
}

TEST(DatabaseTest, ParamsGiveTheCredentialsWithoutAnyDialog) {
  DataSource Ds = test::MariaDB();
  ZEPHRIN_REQUIRE_SERVER(Ds);
  auto Presenter = std::make_shared<TScriptedPresenter>();
  // The presenter is given no keys, so a dialog would have nothing to answer it. The empty Shown
  // list further down proves that none came up.
  TPresenterScope Scope(Presenter);
  TODBCDatabase Db(nullptr);
  test::UseDataSource(Db, Ds);
  Db.Open();
  EXPECT_TRUE(Db.GetConnected());
  EXPECT_EQ(Db.CursorMode(), cmPositionedSql);
  EXPECT_TRUE(Presenter->Shown().empty());
  // Params can only be changed on a closed database, so this Close must come before the password
  // is taken out.
  Db.Close();
  // Without a "PASSWORD" line the empty password is sent, and refused.
  Db.Params()->SetValues("PASSWORD", "");
  EXPECT_EQ(ErrorOf([&] { Db.Open(); }), std::string("ODBC32 error 28000 : ") + SUserLoginError);
  EXPECT_FALSE(Db.GetConnected());
  // A refused log-on must give the session lock back, or later work on the same session would be
  // held up by a failed Open.
  EXPECT_TRUE(SessionLockFree());
}

TEST(DatabaseTest, OnLoginReplacesTheDialogAndThePasswordIsNotKept) {
  DataSource Ds = test::MariaDB();
  ZEPHRIN_REQUIRE_SERVER(Ds);
  auto Presenter = std::make_shared<TScriptedPresenter>();
  TPresenterScope Scope(Presenter);
  TODBCDatabase Db(nullptr);
  Db.SetDataSourceName(Ds.dsn);
  Db.Params()->SetValues("USER NAME", "someone");
  // This line is in Params only to show that it does not reach the handler, whose list holds just
  // the credentials.
  Db.Params()->Add("OTHER=1");
  std::string SeenText;
  Db.SetOnLogin([&](TODBCDatabase* Sender, TStrings* Params) {
    EXPECT_EQ(Sender, &Db);
    SeenText = Params->Text();
    Params->SetValues("USER NAME", Ds.user);
    Params->SetValues("PASSWORD", Ds.password);
  });
  Db.Open();
  EXPECT_TRUE(Db.GetConnected());
  // The handler gets a list of its own, not Db.Params(): the user name is offered as a default and
  // OTHER=1 is absent. Afterwards the user name is copied back into Params, while the password
  // serves this one connection and is dropped.
  EXPECT_EQ(SeenText, "USER NAME=someone\r\n");
  EXPECT_EQ(Db.Params()->Values("USER NAME"), Ds.user);
  EXPECT_EQ(Db.Params()->IndexOfName("PASSWORD"), -1);
  EXPECT_TRUE(Presenter->Shown().empty());
}

TEST(DatabaseTest, TheLoginDialogAsksForTheCredentials) {
  DataSource Ds = test::MariaDB();
  ZEPHRIN_REQUIRE_SERVER(Ds);
  auto Presenter = std::make_shared<TScriptedPresenter>();
  // The keys are queued before Open because Open does not return until the dialog is answered.
  // Typing starts in the user name, Tab moves to the password and Enter accepts.
  Presenter->Type(Ds.user).Tab().Type(Ds.password).Enter();
  TPresenterScope Scope(Presenter);
  TODBCDatabase Db(nullptr);
  Db.SetDataSourceName(Ds.dsn);
  Db.Open();
  EXPECT_TRUE(Db.GetConnected());
  // ASSERT rather than EXPECT, since the next line indexes the first element.
  ASSERT_EQ(Presenter->Shown().size(), 1u);
  EXPECT_EQ(Presenter->Shown()[0].FocusedControl, "UserName");
  EXPECT_EQ(Db.Params()->Text(), "USER NAME=" + Ds.user + "\r\n");
}

TEST(DatabaseTest, CancellingTheLoginLeavesTheDatabaseClosed) {
  DataSource Ds = test::FreshSqlite();
  std::vector<TCursor> Cursors;
  int Obs = Screen->AddCursorObserver([&](TCursor C) { Cursors.push_back(C); });
  // The observer writes to Cursors by reference, so it must be gone before that vector is. Remove
  // is declared after Cursors and therefore destroyed first, on every way out of the test.
  struct TRemove {
    int H;
    ~TRemove() { Screen->RemoveCursorObserver(H); }
  } Remove{Obs};
  TODBCDatabase Db(nullptr);
  Db.SetDataSourceName(Ds.dsn);
  const std::string Expected = "Cannot connect to database '" + Ds.dsn + "'";
  {
    auto Presenter = std::make_shared<TScriptedPresenter>();
    // A name is typed before Escape so that the last check means something: "scott" must not end
    // up in Params when the dialog is cancelled.
    Presenter->Type("scott").Escape();
    TPresenterScope Scope(Presenter);
    EXPECT_EQ(ErrorOf([&] { Db.Open(); }), Expected);
  }
  // No terminal and no presenter of the application's: the dialog answers
  // Cancel instead of waiting.
  {
    TPresenterScope Scope(nullptr);
    EXPECT_EQ(ErrorOf([&] { Db.Open(); }), Expected);
  }
  EXPECT_FALSE(Db.GetConnected());
  // Both cancelled attempts must have released what they locked. One unbalanced path would leave a
  // count above zero here.
  EXPECT_EQ(Db.GetSession()->LockCount(), 0);
  EXPECT_TRUE(SessionLockFree());
  EXPECT_EQ(Screen->Cursor(), crDefault);
  EXPECT_EQ(Db.Params()->Values("USER NAME"), "");
}

TEST(DatabaseTest, ConnectedDatabaseRefusesChanges) {
  DataSource Ds = test::FreshSqlite();
  TODBCDatabase Db(nullptr);
  test::UseDataSource(Db, Ds);
  Db.Params()->Add("TIMEOUT=5");
  Db.Open();
  const std::string Open = "Cannot perform this operation on an open database";
  std::string Before = Db.Params()->Text();
  TODBCSession Other(nullptr);
  TStringList NewParams;
  // Each entry is one way to alter the connection settings. The first three go through the list
  // that Params() returns, so that list has to refuse changes itself; guarding the setters of the
  // database would not be enough.
  const std::vector<std::function<void()>> Changes = {
      [&] { Db.Params()->Add("X=1"); },
      [&] { Db.Params()->Clear(); },
      [&] { Db.Params()->SetValues("USER NAME", "x"); },
      [&] { Db.SetParams(&NewParams); },
      [&] { Db.SetDataSourceName("other"); },
      [&] { Db.SetKeepConnection(false); },
      [&] { Db.SetSession(&Other); },
  };
  for (std::size_t I = 0; I < Changes.size(); ++I) EXPECT_EQ(ErrorOf(Changes[I]), Open) << I;
  // Refusing is not enough: the check has to come before the change, so the old values must still
  // be in place after the exceptions.
  EXPECT_EQ(Db.Params()->Text(), Before);
  EXPECT_EQ(Db.DataSourceName(), Ds.dsn);
  EXPECT_EQ(Db.GetSession(), Session);
  Db.Close();
  Db.Params()->Add("X=1");
  EXPECT_EQ(Db.Params()->Values("X"), "1");
}

TEST(DatabaseTest, CloseNotifiesThenDisconnectsDataSetsLastOpenedFirst) {
  DataSource Ds = test::FreshSqlite();
  TComponent Form(nullptr);
  auto* Db = new TODBCDatabase(&Form);
  test::UseDataSource(*Db, Ds);
  std::vector<std::string> Log;
  Session->SetOnDBNotify([&](TODBCDatabaseEvent E, TODBCDatabase* D) {
    // The handler sits on the default session, which other databases may share, so events are
    // filtered down to this database and to closing.
    if (D == Db && E == dbClose) Log.push_back("dbClose");
  });
  std::vector<TUsageDataSet*> Sets;
  for (const char* Name : {"First", "Second", "Third"}) {
    auto* DS = new TUsageDataSet(&Form, &Log);
    DS->SetName(Name);
    DS->SetDataBase(Db);
    DS->SetDBFlag(dfOpen, true);  // the first opens the database
    Sets.push_back(DS);
  }
  EXPECT_TRUE(Db->GetConnected());
  ASSERT_EQ(Db->GetDataSetCount(), 3);
  Db->Close();
  // The handler refers to Log and Db, which are local to this test, while Session outlives it.
  // Leaving it set would let a later event use dead variables.
  Session->SetOnDBNotify(nullptr);
  // The notice comes first, then the datasets in reverse order of opening, so a listener hears of
  // the close before any dataset is disconnected.
  EXPECT_EQ(Log, (std::vector<std::string>{"dbClose", "disconnect Third", "disconnect Second", "disconnect First"}));
  EXPECT_EQ(Db->GetDataSetCount(), 0);
  // Destroying the database detaches the datasets of its owner.
  delete Db;
  for (TUsageDataSet* DS : Sets) EXPECT_EQ(DS->GetDataBase(), nullptr);
}

TEST(DatabaseTest, ADataSetWithoutDatabaseCannotTakeAUsageFlag) {
  TUsageDataSet DS(nullptr, nullptr);
  DS.SetName("Orders");
  // The flag is refused before anything is stored, so UsageFlags stays 0 after the error.
  EXPECT_EQ(ErrorOf([&] { DS.SetDBFlag(dfOpen, true); }),
            "The database property of 'Orders' must be linked to an ODBCDataBase");
  EXPECT_EQ(DS.UsageFlags(), 0);
}

TEST(DatabaseTest, UsageFlagsKeepTheDataSetRegisteredUntilTheLastIsCleared) {
  DataSource Ds = test::FreshSqlite();
  TODBCDatabase Db(nullptr);
  test::UseDataSource(Db, Ds);
  TUsageDataSet DS(nullptr, nullptr);
  DS.SetDataBase(&Db);
  DS.SetDBFlag(dfPrepared, true);
  DS.SetDBFlag(dfOpen, true);
  DS.SetDBFlag(16, true);  // never stored
  // UsageFlags is a bit set in which flag n is bit n. Flag 16 leaves no trace in it.
  EXPECT_EQ(DS.UsageFlags(), (1u << dfOpen) | (1u << dfPrepared));
  // Two flags still count as one registration. Clearing dfOpen leaves dfPrepared, so the count
  // stays 1; clearing that too brings it to 0.
  EXPECT_EQ(Db.GetDataSetCount(), 1);
  DS.SetDBFlag(dfOpen, false);
  EXPECT_EQ(Db.GetDataSetCount(), 1);
  DS.SetDBFlag(dfPrepared, false);
  EXPECT_EQ(Db.GetDataSetCount(), 0);
  EXPECT_TRUE(Db.GetConnected());  // handing it back is another step
  ASSERT_TRUE(Db.KeepConnection());
  // With KeepConnection on, handing back the database leaves it connected even though no dataset
  // uses it any more.
  DS.CloseDatabase(&Db);
  EXPECT_TRUE(Db.GetConnected());
  Db.Close();
  // KeepConnection is refused on an open database, hence the Close before it. With it off, the
  // same CloseDatabase call disconnects, as no dataset is registered.
  Db.SetKeepConnection(false);
  Db.Open();
  DS.CloseDatabase(&Db);
  EXPECT_FALSE(Db.GetConnected());
}

// The two share no owner here, so the dataset can only learn of the destruction through its link
// to the database. Without that it would keep a dangling pointer.
TEST(DatabaseTest, ADataSetOwnedElsewhereForgetsADestroyedDatabase) {
  auto Db = std::make_unique<TODBCDatabase>(nullptr);
  TUsageDataSet DS(nullptr, nullptr);
  DS.SetDataBase(Db.get());
  Db.reset();
  EXPECT_EQ(DS.GetDataBase(), nullptr);
}

TEST(DatabaseTest, SettingTheSessionToNullMovesToTheDefaultSession) {
  TODBCSession Reports(nullptr);
  // Passing a session as the owner also makes it the session of the database.
  TODBCDatabase Db(&Reports);
  EXPECT_EQ(Db.GetSession(), &Reports);
  EXPECT_TRUE(Reports.HasDatabase(&Db));
  int Notices = 0;
  // Counts the events of the default session while the database moves into it; the move is
  // expected to raise none there.
  Session->SetOnDBNotify([&](TODBCDatabaseEvent, TODBCDatabase*) { ++Notices; });
  Db.SetSession(nullptr);
  Session->SetOnDBNotify(nullptr);
  EXPECT_EQ(Db.GetSession(), Session);
  EXPECT_FALSE(Reports.HasDatabase(&Db));
  EXPECT_TRUE(Session->HasDatabase(&Db));
  EXPECT_EQ(Notices, 0);
}

TEST(DatabaseTest, StreamedConnectedOpensInLoaded) {
  DataSource Ds = test::FreshSqlite();
  TODBCDatabase Db(nullptr);
  test::UseDataSource(Db, Ds);
  // While csLoading is set, SetConnected only remembers the wish, because other properties may
  // still be on their way. Loaded then carries it out.
  Db.SetStateFlag(csLoading, true);
  Db.SetConnected(true);
  EXPECT_FALSE(Db.GetConnected());
  Db.Loaded();
  EXPECT_TRUE(Db.GetConnected());
}

TEST(DatabaseTest, AStreamedConnectThatFailsIsReportedAtDesignTimeAndRaisedAtRunTime) {
  std::vector<std::string> Reported;
  TExceptionEvent Previous = Application->OnException();
  Application->SetOnException([&](TObject*, std::exception_ptr E) { Reported.push_back(ExceptionMessage(E)); });
  for (bool Designing : {true, false}) {
    TODBCDatabase Db(nullptr);
    Db.SetDataSourceName("zephrin_no_such_source");
    // Without this the log-on dialog would come before the connection attempt, and the failure
    // under test is the unknown source.
    Db.SetLoginPrompt(false);
    if (Designing) Db.SetDesigning(true);
    Db.SetStateFlag(csLoading, true);
    Db.SetConnected(true);
    // At design time Loaded hands the error to the application's handler and returns, so a form
    // can still be loaded. At run time it throws and the handler is not called, which is why
    // Reported ends with one entry from two rounds.
    if (Designing) {
      EXPECT_NO_THROW(Db.Loaded());
    } else {
      EXPECT_THROW(Db.Loaded(), EODBCError);
    }
    EXPECT_FALSE(Db.GetConnected());
  }
  Application->SetOnException(Previous);
  ASSERT_EQ(Reported.size(), 1u);
  // Only the start is compared: IM002 is the ODBC state for an unknown data source, and the words
  // after it depend on the driver manager.
  EXPECT_EQ(Reported[0].rfind("ODBC32 error IM002 : ", 0), 0u) << Reported[0];
}

// --- Transactions on the three engines -----------------------------------------

struct TEngine {
  const char* Name;
  // A plain function, called in SetUp, so a data source is made for each test when it runs and not
  // when the suite is registered.
  DataSource (*Make)();
};

// Gives each test an empty table and an open database on one engine. Insert works through Db and
// so takes part in its transaction, while Count goes by the data source and sees only what has
// been committed.
class TransactionTest : public ::testing::TestWithParam<TEngine> {
 protected:
  void SetUp() override {
    Ds = GetParam().Make();
    if (Ds.kind != "sqlite") {
      ZEPHRIN_REQUIRE_SERVER(Ds);
    }
    // One table per process: ctest runs the engines' cases side by side.
    Items = "zt_items_" + std::to_string(getpid());
    test::ExecSql(Ds, {"DROP TABLE IF EXISTS " + Items, "CREATE TABLE " + Items + " (id INTEGER)"});
    test::UseDataSource(Db, Ds);
    Db.Open();
  }
  void TearDown() override {
    // Closing comes first because a transaction or cursor left open on Db could hold locks that
    // block the DROP.
    Db.Close();
    // Items is still empty when SetUp stopped before naming the table, and then there is nothing
    // to drop.
    if (!Items.empty()) test::ExecSql(Ds, {"DROP TABLE IF EXISTS " + Items});
  }
  void Insert(int Id) { test::ExecOn(Db, "INSERT INTO " + Items + " VALUES (" + std::to_string(Id) + ")"); }

  std::string Count() { return test::QuerySql(Ds, "SELECT COUNT(*) FROM " + Items)[0][0]; }

  DataSource Ds;
  std::string Items;
  TODBCDatabase Db{nullptr};
};

TEST_P(TransactionTest, RollbackUndoesAndCommitKeeps) {
  Insert(1);
  EXPECT_EQ(Count(), "1");  // outside a transaction: committed at once

  Db.StartTransaction();
  EXPECT_TRUE(Db.TransactionActive());
  Insert(2);
  Db.Rollback();
  EXPECT_FALSE(Db.TransactionActive());
  // Row 2 is gone and row 1, committed before the transaction began, is untouched.
  EXPECT_EQ(Count(), "1");

  Db.StartTransaction();
  Insert(3);
  Db.Commit();
  EXPECT_EQ(Count(), "2");

  // After the transaction the connection commits at once again.
  Insert(4);
  EXPECT_EQ(Count(), "3");
}

TEST_P(TransactionTest, StartingAgainCommitsWhatIsPending) {
  Db.StartTransaction();
  Insert(1);
  // Transactions do not nest: this second start commits row 1 and begins anew, so the rollback
  // below takes back row 2 alone.
  Db.StartTransaction();
  Insert(2);
  Db.Rollback();
  EXPECT_EQ(Count(), "1");
}

TEST_P(TransactionTest, CommitDoesNothingWhileEndingIsUnderWay) {
  Db.StartTransaction();
  Insert(1);
  // Sets by hand the mark that an end is under way. Commit must then return without touching the
  // transaction; had it gone through, the final count would be 1 and not 0.
  Db.SetInTransaction(true);
  Db.Commit();
  EXPECT_TRUE(Db.InTransaction());
  EXPECT_TRUE(Db.TransactionActive());
  // The mark has to be cleared again before Rollback can really end the transaction.
  Db.SetInTransaction(false);
  Db.Rollback();
  EXPECT_FALSE(Db.InTransaction());
  EXPECT_EQ(Count(), "0");
}

TEST_P(TransactionTest, ClosingInsideATransactionRollsBack) {
  for (TODBCTransIsolation Level : {tiDirtyRead, tiReadCommitted, tiRepeatableRead}) {
    Db.SetTransIsolation(Level);
    Db.StartTransaction();
    Insert(1);
    // ODBC refuses to disconnect while a transaction is incomplete, so Close has to end it first,
    // at each isolation level.
    EXPECT_NO_THROW(Db.Close()) << Level;
    EXPECT_FALSE(Db.GetConnected());
    EXPECT_EQ(Count(), "0") << Level;
    // Reopened for the next level. The same row can be inserted again, since the last round left
    // nothing behind.
    Db.Open();
  }
}

TEST_P(TransactionTest, AnOpenTableKeepsBrowsingAcrossCommitAndRollbackAndClosesWithTheDatabase) {
  for (int I = 1; I <= 30; ++I) Insert(I);
  TODBCTable Table(nullptr);
  Table.SetDataBase(&Db);
  Table.SetTableName(Items);
  Table.Open();
  // Moves off the first row so that the cursor is in use, not merely open, when the transactions
  // end.
  Table.Next();
  for (ODBCXEnd End : {xendCOMMIT, xendABORT}) {
    Db.StartTransaction();
    Insert(100);
    if (End == xendCOMMIT)
      Db.Commit();
    else
      Db.Rollback();
    int Seen = 0;
    for (Table.First(); !Table.Eof(); Table.Next()) ++Seen;
    EXPECT_EQ(Seen, 30) << "rows of the cursor opened before the transaction";
    Table.Last();
    EXPECT_EQ(Table.FieldByName("id")->AsInteger(), 30);
  }
  // The 30 rows plus the one committed row 100; the second row 100 was rolled back. The table
  // never showed either, because its cursor was opened earlier.
  EXPECT_EQ(Count(), "31");
  // Closing the database closes the table with it and takes it off the list of datasets.
  Db.Close();
  EXPECT_FALSE(Table.GetActive());
  EXPECT_EQ(Db.GetDataSetCount(), 0);
}

// Runs every TEST_P once for each engine. The engine's name becomes the end of the test name, so
// it must be unique and hold only characters that are allowed there.
INSTANTIATE_TEST_SUITE_P(Engines, TransactionTest,
                         ::testing::Values(TEngine{"SQLite", [] { return test::FreshSqlite(); }},
                                           TEngine{"PostgreSQL", [] { return test::Postgres(true); }},
                                           TEngine{"MariaDB", [] { return test::MariaDB(); }}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(DatabaseTest, TransactionsNeedAConnection) {
  TODBCDatabase Db(nullptr);
  const std::string Closed = "Cannot perform this operation on a closed database";
  // All three calls check the connection before the transaction state, so Commit and Rollback give
  // this message too, although no transaction was started.
  EXPECT_EQ(ErrorOf([&] { Db.StartTransaction(); }), Closed);
  EXPECT_EQ(ErrorOf([&] { Db.Commit(); }), Closed);
  EXPECT_EQ(ErrorOf([&] { Db.Rollback(); }), Closed);
}

TEST(DatabaseTest, WaitCursorShowsWhileConnectingAndEndingTransactions) {
  DataSource Ds = test::FreshSqlite();
  TODBCDatabase Db(nullptr);
  test::UseDataSource(Db, Ds);
  // Opened before the observer is added, so that cursor changes made by opening the session stay
  // out of Seen.
  Session->Open();
  std::vector<TCursor> Seen;
  int Obs = Screen->AddCursorObserver([&](TCursor C) { Seen.push_back(C); });
  Db.Open();
  Db.StartTransaction();
  Db.Commit();
  Screen->RemoveCursorObserver(Obs);
  // Three calls give three pairs. Each wait cursor is back to the default before the next one
  // appears, so none is left standing or nested.
  EXPECT_EQ(Seen, (std::vector<TCursor>{crSQLWait, crDefault, crSQLWait, crDefault, crSQLWait, crDefault}));
}

}  // namespace
}  // namespace zephrin
