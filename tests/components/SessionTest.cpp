// Sessions and the session list.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>

#include "ConnectionFixture.h"
#include "zephrin/components/Session.h"
#include "zephrin/engine/Diagnostics.h"
#include "zephrin/rtl/Application.h"
#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/Screen.h"

namespace zephrin {
namespace {

using test::TRemovalObserver;
using test::TUsageDataSet;

// What the library had made by the time this file's statics were built.
struct TStartupView {
  int Count;
  bool DefaultFirst;
  bool Active;
  bool Current;
  std::string Name;
  // The members are filled in the order of their declaration. The test for a count above zero
  // comes first, so GetSession(0) is not asked of an empty list.
  TStartupView()
      : Count(Sessions->GetCount()),
        DefaultFirst(Sessions->GetCount() > 0 && Sessions->GetSession(0) == Session),
        Active(Session->GetActive()),
        Current(Sessions->CurrentSession() == Session),
        Name(Session->Name()) {}
};
// Built during static initialization, before main runs any test, so the snapshot shows the default
// session before a test can open or rename it.
const TStartupView AtStartup;

TEST(SessionTest, LoadingCreatesOneInactiveDefaultSession) {
  EXPECT_EQ(AtStartup.Count, 1);
  EXPECT_TRUE(AtStartup.DefaultFirst);
  EXPECT_FALSE(AtStartup.Active);
  EXPECT_TRUE(AtStartup.Current);
  EXPECT_EQ(AtStartup.Name, "SessionDefault");
  EXPECT_TRUE(Session->IsDefault());
  EXPECT_EQ(Session->Owner(), nullptr);
}

TEST(SessionTest, StartingASessionStartsTheDefaultFirst) {
  // The default session is shared by all tests in the program. Closing it first makes the outcome
  // independent of which tests ran before.
  Session->Close();
  ASSERT_FALSE(Session->GetActive());
  TODBCSession Other(nullptr);
  Other.SetName("Other");
  EXPECT_FALSE(Other.IsDefault());
  std::vector<std::string> Order;
  // The handler notes the default session's state at the moment of the event, which tells the
  // order of the two steps apart.
  Other.SetOnStartup([&](TObject*) { Order.push_back(Session->GetActive() ? "default active" : "default inactive"); });
  Other.Open();
  EXPECT_TRUE(Session->GetActive());
  EXPECT_TRUE(Other.GetActive());
  EXPECT_NE(Other.GetHandle(), Session->GetHandle());
  // The start-up event runs before the default session is started.
  EXPECT_EQ(Order, std::vector<std::string>{"default inactive"});
  Other.Close();
  EXPECT_FALSE(Other.GetActive());
  // The dependency runs one way: starting Other starts the default session, but closing Other
  // leaves it running.
  EXPECT_TRUE(Session->GetActive());
}

TEST(SessionTest, StartupEventThatRaisesLeavesTheSessionInactive) {
  TODBCSession S(nullptr);
  S.SetOnStartup([](TObject*) { throw EDatabaseError("no"); });
  EXPECT_THROW(S.Open(), EDatabaseError);
  EXPECT_FALSE(S.GetActive());
  // The lock was released: another thread can take it.
  std::atomic<bool> Took{false};
  // The attempt has to come from another thread. The lock can be taken again by the thread that
  // holds it, so a try from here would succeed even if it were still held.
  std::thread T([&] {
    if (Sessions->Lock().TryEnter()) {
      Took = true;
      Sessions->Lock().Leave();
    }
  });
  T.join();
  EXPECT_TRUE(Took);
}

// Close works through the databases from the last to the first but keeps them on the session's
// list, so they can be opened again later.
TEST(SessionTest, StoppingClosesEveryDatabaseLastFirstAndKeepsThemRegistered) {
  auto S = std::make_unique<TODBCSession>(nullptr);
  S->SetName("Stopping");
  std::vector<std::string> Log;
  S->SetOnDBNotify([&](TODBCDatabaseEvent Event, TODBCDatabase* Db) {
    if (Event == dbClose) Log.push_back(Db->Name());
  });
  test::DataSource Ds = test::FreshSqlite();
  // Declared after S, so on leaving the test the databases are destroyed before the session they
  // belong to.
  TODBCDatabase A(S.get()), B(S.get()), C(S.get());
  A.SetName("A");
  B.SetName("B");
  C.SetName("C");
  for (TODBCDatabase* Db : {&A, &B, &C}) {
    test::UseDataSource(*Db, Ds);
    Db->Open();
  }
  ASSERT_TRUE(B.KeepConnection());  // closed as well, whatever its setting
  S->Close();
  // Opened as A, B, C and closed in reverse.
  EXPECT_EQ(Log, (std::vector<std::string>{"C", "B", "A"}));
  EXPECT_FALSE(A.GetConnected() || B.GetConnected() || C.GetConnected());
  EXPECT_EQ(S->GetDatabaseCount(), 3);
  EXPECT_EQ(S->GetDatabase(0), &A);
}

TEST(SessionTest, ActiveWhileLoadingIsAppliedByLoaded) {
  TODBCSession S(nullptr);
  // While the flag is set, SetActive only remembers the wish; Loaded carries it out, when the
  // other properties have been read.
  S.SetStateFlag(csLoading, true);
  S.SetActive(true);
  EXPECT_FALSE(S.GetActive());
  S.Loaded();
  EXPECT_TRUE(S.GetActive());
}

// The two effects exclude each other within one call. The first GetHandle finds S inactive and
// starts it without changing the current session; the second finds it active and makes it current.
TEST(SessionTest, GetHandleMakesAnActiveSessionCurrentAndStartsAnInactiveOne) {
  TODBCSession S(nullptr);
  Session->Open();
  // A known starting point: without it the checks on the current session would depend on earlier
  // tests.
  Sessions->SetCurrentSession(Session);
  EXPECT_NE(S.GetHandle(), nullptr);  // starts it
  EXPECT_TRUE(S.GetActive());
  EXPECT_EQ(Sessions->CurrentSession(), Session);
  S.GetHandle();
  EXPECT_EQ(Sessions->CurrentSession(), &S);
  S.Close();
  // Closing the current session hands that role back to the default one.
  EXPECT_EQ(Sessions->CurrentSession(), Session);
}

TEST(SessionTest, DataSourceNamesNeedAnActiveSession) {
  TODBCSession S(nullptr);
  TStringList List;
  try {
    S.GetDSNNames(List);
    FAIL() << "no error";
  } catch (const EDatabaseError& E) {
    EXPECT_EQ(E.Message(), "Cannot perform this operation on an inactive session");
  }
  // Unlike GetHandle, asking for names does not start the session by itself.
  EXPECT_FALSE(S.GetActive());
  test::DataSource Ds = test::FreshSqlite();
  S.Open();
  // Must be gone afterwards: the call replaces the content of the list and does not append to it.
  List.Add("stale line");
  S.GetDSNNames(List);
  EXPECT_EQ(List.IndexOf("stale line"), -1);
  // Only the presence of the names is checked, as a machine may have other data sources
  // configured.
  EXPECT_GE(List.IndexOf(Ds.dsn), 0);
  EXPECT_GE(List.IndexOf("zephrin_pg"), 0);
}

TEST(SessionTest, TableNamesNeedAConnectedDatabase) {
  test::DataSource Ds = test::FreshSqlite();
  // A view next to the table, since both kinds belong in the list.
  test::ExecSql(Ds, {"CREATE TABLE orders (id INTEGER)", "CREATE VIEW big_orders AS SELECT * FROM orders"});
  TODBCDatabase Db(nullptr);
  test::UseDataSource(Db, Ds);
  TStringList List;
  try {
    Session->GetTablesNames(&Db, List);
    FAIL() << "no error";
  } catch (const EDatabaseError& E) {
    EXPECT_EQ(E.Message(), "Cannot perform this operation on a closed database");
  }
  Db.Open();
  Session->GetTablesNames(&Db, List);
  EXPECT_GE(List.IndexOf("orders"), 0);
  EXPECT_GE(List.IndexOf("big_orders"), 0);
}

TEST(SessionTest, StoredProcNamesNeedAConnectedDatabase) {
  test::DataSource Ds = test::FreshSqlite();
  TODBCDatabase Db(nullptr);
  test::UseDataSource(Db, Ds);
  TStringList List;
  try {
    Session->GetStoredProcNames(&Db, List);
    FAIL() << "no error";
  } catch (const EDatabaseError& E) {
    EXPECT_EQ(E.Message(), "Cannot perform this operation on a closed database");
  }
  Db.Open();
  // SQLite has no procedures.
  List.Add("stale line");
  Session->GetStoredProcNames(&Db, List);
  EXPECT_EQ(List.Count(), 0);
}

TEST(SessionTest, StoredProcNamesCarryTheSchemaWhereThereIsOne) {
  test::DataSource Ds = test::Postgres(true);
  ZEPHRIN_REQUIRE_SERVER(Ds);
  test::ExecSql(Ds, {"DROP FUNCTION IF EXISTS zs_listed_fn(int)",
                     "CREATE FUNCTION zs_listed_fn(a int) RETURNS int LANGUAGE sql AS 'SELECT a'"});
  TODBCDatabase Db(nullptr);
  test::UseDataSource(Db, Ds);
  Db.Open();
  TStringList List;
  Session->GetStoredProcNames(&Db, List);
  // The name comes qualified with public, the schema PostgreSQL creates in by default.
  EXPECT_GE(List.IndexOf("public.zs_listed_fn"), 0);
}

TEST(SessionTest, TableNamesCarryTheSchemaWhereThereIsOne) {
  test::DataSource Ds = test::Postgres(true);
  ZEPHRIN_REQUIRE_SERVER(Ds);
  // The process id keeps test runs that share one server from dropping each other's table.
  const std::string Name = "zs_listed_" + std::to_string(getpid());
  test::ExecSql(Ds, {"DROP TABLE IF EXISTS " + Name, "CREATE TABLE " + Name + " (id INTEGER)"});
  TODBCDatabase Db(nullptr);
  test::UseDataSource(Db, Ds);
  Db.Open();
  TStringList List;
  Session->GetTablesNames(&Db, List);
  EXPECT_GE(List.IndexOf("public." + Name), 0);
  // Searching backwards from position 0 can match only at the very start, so the result is 0 just
  // for a name that begins with a dot. An entry without a schema must not come out as ".name".
  for (int I = 0; I < List.Count(); ++I) EXPECT_NE(List[I].rfind(".", 0), 0u) << List[I];
  test::ExecSql(Ds, {"DROP TABLE " + Name});
}

TEST(SessionTest, NestedLocksHoldTheSessionLockUntilTheLastUnlock) {
  TODBCSession S(nullptr);
  S.Open();
  // Makes the default session current, so the switch to S below can only come from LockSession.
  Sessions->SetCurrentSession(Session);
  S.LockSession();
  S.LockSession();
  EXPECT_EQ(S.LockCount(), 2);
  EXPECT_EQ(Sessions->CurrentSession(), &S);  // the first level makes it current
  S.UnlockSession();
  // Two locks and one unlock leave a count of 1, so the lock is still held; the second unlock
  // brings it to 0 and frees it.
  EXPECT_FALSE(test::SessionLockFree());
  S.UnlockSession();
  EXPECT_EQ(S.LockCount(), 0);
  EXPECT_TRUE(test::SessionLockFree());
}

TEST(SessionTest, HourGlassShowsWhileTheMainThreadAllocatesTheEnvironment) {
  // Opened before the observer is added. Otherwise S.Open would have to start the default session
  // too, and its cursor changes would be recorded as well.
  Session->Open();
  std::vector<TCursor> Seen;
  int Handle = Screen->AddCursorObserver([&](TCursor C) { Seen.push_back(C); });
  {
    // The inner block ends S before the observer is removed, so a cursor change made while closing
    // would be seen too.
    TODBCSession S(nullptr);
    S.Open();
    std::thread T([] {
      TODBCSession Worker(nullptr);
      Worker.Open();
    });
    T.join();
  }
  Screen->RemoveCursorObserver(Handle);
  // The main thread's start only; the worker thread's start leaves the cursor alone.
  EXPECT_EQ(Seen, (std::vector<TCursor>{crHourGlass, crDefault}));
}

TEST(SessionTest, DestroyingTheListEndsTheFirstSessionLast) {
  // Owner owns the sessions as components while the list only registers them; deleting the list
  // must still destroy them and take them off their owner.
  TComponent Owner(nullptr);
  auto* List = new TODBCSessionList();
  TRemovalObserver Observer;
  std::vector<TODBCSession*> Made;
  for (const char* Name : {"First", "Second", "Third"}) {
    auto* S = new TODBCSession(&Owner);
    S->SetName(Name);
    List->AddSession(S);
    Observer.Watch(S);
    Made.push_back(S);
  }
  // Being the default depends on the place in the session's own list: the first one added here is
  // the default, beside the program's global one.
  EXPECT_TRUE(Made[0]->IsDefault());
  delete List;
  // The sessions are gone by now. The pointers in Made serve only as addresses to compare and must
  // not be followed.
  ASSERT_EQ(Observer.Removed.size(), 3u);
  EXPECT_EQ(Observer.Removed[0], Made[2]);
  EXPECT_EQ(Observer.Removed[2], Made[0]);
  EXPECT_EQ(Owner.ComponentCount(), 0);
}

TEST(SessionTest, DestroyingASessionLeavesItsDatabasesWithTheDefaultSession) {
  test::DataSource Ds = test::FreshSqlite();
  TComponent Form(nullptr);
  auto* S = new TODBCSession(&Form);
  S->SetName("Reports");
  auto* Db = new TODBCDatabase(&Form);
  Db->SetSession(S);
  // A database owned elsewhere learns of the session's end as well.
  TODBCDatabase Elsewhere(nullptr);
  Elsewhere.SetSession(S);
  test::UseDataSource(*Db, Ds);
  Db->Open();
  EXPECT_EQ(S->GetDatabaseCount(), 2);
  // Deleted while Db is open: the session closes it first and then passes both databases to the
  // default session, so neither keeps a pointer to the destroyed one.
  delete S;
  EXPECT_FALSE(Db->GetConnected());
  EXPECT_EQ(Db->GetSession(), Session);
  EXPECT_EQ(Elsewhere.GetSession(), Session);
  EXPECT_TRUE(Session->HasDatabase(Db));
  EXPECT_TRUE(Session->HasDatabase(&Elsewhere));
  // The fallen-back database connects and its connection is released again.
  Db->Open();
  EXPECT_TRUE(Db->GetConnected());
  Db->Close();
  EXPECT_FALSE(Db->GetConnected());
  // A database leaves its session's list when it is destroyed, so the default session is not left
  // with a stale entry.
  delete Db;
  EXPECT_FALSE(Session->HasDatabase(Db));
}

}  // namespace
}  // namespace zephrin
