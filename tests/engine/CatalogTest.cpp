// Data source and table listings.
#include <gtest/gtest.h>

#include <string>

#include "support/OdbcRecorder.h"
#include "support/TestSupport.h"
#include "zephrin/engine/Catalog.h"
#include "zephrin/engine/Connect.h"
#include "zephrin/engine/Diagnostics.h"
#include "zephrin/engine/Handles.h"
#include "zephrin/rtl/Strings.h"

namespace zephrin {
namespace {

using test::OdbcRecorder;
using test::OdbcRecording;

// Owns an environment handle for the length of a test. The ODBC configuration is ensured before
// the handle is allocated, and the destructor frees the handle even when an ASSERT leaves the test
// early.
struct TEnvironment {
  SQLHENV Env = nullptr;
  TEnvironment() {
    test::EnsureOdbcConfig();
    AllocEnvironment(Env);
  }
  ~TEnvironment() { FreeEnvironment(Env); }
};

TEST(CatalogTest, DataSourceListingEndsAtTheFirstAnswerThatIsNotPlainSuccess) {
  test::DataSource Ds = test::FreshSqlite();
  TEnvironment E;
  TStringList All;
  EXPECT_EQ(GetDataSourceNames(E.Env, All), SQL_NO_DATA);
  // At least three names are needed, because the answers below are injected on the third one.
  ASSERT_GE(All.Count(), 3);
  EXPECT_GE(All.IndexOf(Ds.dsn), 0);
  struct Case {
    SQLRETURN Rc;
    const char* Why;
  };
  // A cut name (information) or an error on the third name ends the list
  // there, without diagnostics and without raising.
  for (const Case& C : {Case{SQL_SUCCESS_WITH_INFO, "cut name"}, Case{SQL_ERROR, "error"}}) {
    OdbcRecording Rec;
    // The first two calls succeed, and the third gets the answer of this case.
    OdbcRecorder::Fail("SQLDataSources", 3, C.Rc, {{"01004", "String data, right truncated"}});
    TStringList List;
    // This entry has to vanish: the listing replaces what the list held, so exactly the two names
    // read before the stop remain.
    List.Add("stale");
    EXPECT_EQ(GetDataSourceNames(E.Env, List), C.Rc) << C.Why;
    ASSERT_EQ(List.Count(), 2) << C.Why;
    EXPECT_EQ(List[0], All[0]);
    EXPECT_EQ(List[1], All[1]);
    EXPECT_TRUE(OdbcRecorder::Calls("SQLGetDiagRec").empty()) << C.Why;
  }
}

TEST(CatalogTest, TablesAndViewsAreListedAndTheStatementReleased) {
  test::DataSource Ds = test::FreshSqlite();
  test::ExecSql(Ds, {"CREATE TABLE b_table (a INTEGER)", "CREATE VIEW a_view AS SELECT a FROM b_table"});
  TEnvironment E;
  SQLHDBC Dbc = nullptr;
  TCursorMode Mode = 0;
  Connect(Dbc, E.Env, Ds.dsn, "", "", Mode);
  TStringList List;
  {
    OdbcRecording Rec;
    GetTableNames(Dbc, List);
    // Both kinds are asked for in one call, and the listing needs a single statement.
    EXPECT_EQ(OdbcRecorder::Calls("SQLTables").at(0).args.back(), "\"'TABLE','VIEW'\"");
    ASSERT_EQ(OdbcRecorder::Calls("SQLFreeHandle").size(), 1u);
  }
  EXPECT_GE(List.IndexOf("b_table"), 0);
  EXPECT_GE(List.IndexOf("a_view"), 0);
  {
    // A failing fetch raises and still releases the statement.
    OdbcRecording Rec;
    OdbcRecorder::Fail("SQLFetch", 1, SQL_ERROR, {{"HY000", "disk I/O error"}});
    EXPECT_THROW(GetTableNames(Dbc, List), EODBCError);
    EXPECT_EQ(OdbcRecorder::Calls("SQLFreeHandle").size(), 1u);
    // A count of zero shows that the list's update bracket was closed although the fetch raised.
    EXPECT_EQ(List.UpdateCount(), 0);
  }
  // The connection is ended before its handle is freed, the order ODBC requires.
  Disconnect(Dbc);
  FreeConnection(Dbc);
}

}  // namespace
}  // namespace zephrin
