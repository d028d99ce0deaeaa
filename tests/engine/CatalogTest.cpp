// Data source and table listings.
#include <gtest/gtest.h>

#include <string>

#include "LiveConnection.h"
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

TEST(CatalogTest, DataSourceListingEndsAtAnErrorButNotAtInformation) {
  test::DataSource Ds = test::FreshSqlite();
  TEnvironment E;
  TStringList All;
  EXPECT_EQ(GetDataSourceNames(E.Env, All), SQL_NO_DATA);
  ASSERT_GE(All.Count(), 3);
  EXPECT_GE(All.IndexOf(Ds.dsn), 0);
  {
    // Information about an entry that fitted its buffers lists it and goes
    // on, reading no diagnostics.
    OdbcRecording Rec;
    test::OdbcInjection Note;
    Note.function = "SQLDataSources";
    Note.nth = 3;
    Note.rc = SQL_SUCCESS_WITH_INFO;
    Note.diagnostics = {{"01000", "general note"}};
    Note.real = test::RealCall::Make;
    OdbcRecorder::Inject(Note);
    TStringList List;
    EXPECT_EQ(GetDataSourceNames(E.Env, List), SQL_NO_DATA);
    EXPECT_TRUE(List.Equals(All)) << List.Text();
    EXPECT_TRUE(OdbcRecorder::Calls("SQLGetDiagRec").empty());
  }
  {
    // An error on the third name ends the list there, without raising.
    OdbcRecording Rec;
    OdbcRecorder::Fail("SQLDataSources", 3, SQL_ERROR, {{"HY000", "general error"}});
    TStringList List;
    List.Add("stale");
    EXPECT_EQ(GetDataSourceNames(E.Env, List), SQL_ERROR);
    ASSERT_EQ(List.Count(), 2);
    EXPECT_EQ(List[0], All[0]);
    EXPECT_EQ(List[1], All[1]);
    EXPECT_TRUE(OdbcRecorder::Calls("SQLGetDiagRec").empty());
  }
}

// Names and descriptions longer than the first buffers are read again whole;
// the entries after them follow, each once.
TEST(CatalogTest, DataSourcesWithLongNamesAndDescriptionsAreListedWhole) {
  const std::string LongName = "zephrin_long_" + std::string(300, 'n');
  test::DataSource Long = test::FreshSqlite(LongName, "Described at length: " + std::string(700, 'd'));
  test::DataSource After = test::FreshSqlite();
  TEnvironment E;
  TStringList List;
  OdbcRecording Rec;
  EXPECT_EQ(GetDataSourceNames(E.Env, List), SQL_NO_DATA);
  EXPECT_GE(List.IndexOf(LongName), 0);
  EXPECT_GE(List.IndexOf(After.dsn), 0);
  for (int I = 0; I < List.Count(); ++I) EXPECT_EQ(List.IndexOf(List[I]), I) << List[I] << " is listed twice";
  // The listing started over once the long entry was met.
  const auto Calls = OdbcRecorder::Calls("SQLDataSources");
  EXPECT_GT(Calls.size(), static_cast<std::size_t>(List.Count()) + 1);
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

// A table name longer than the reading buffer arrives in pieces and is
// listed whole.
TEST(CatalogTest, LongTableNamesAreListedWhole) {
  test::DataSource Ds = test::FreshSqlite();
  const std::string Name = "t_" + std::string(600, 'x');
  test::ExecSql(Ds, {"CREATE TABLE " + Name + " (a INTEGER)", "CREATE TABLE short_one (a INTEGER)"});
  test::LiveConnection C(Ds);
  TStringList List;
  GetTableNames(C.Dbc(), List);
  EXPECT_GE(List.IndexOf(Name), 0);
  EXPECT_GE(List.IndexOf("short_one"), 0);
  EXPECT_EQ(List.Count(), 2);
}

// MariaDB lists every database's tables for a null catalog; the list keeps
// to the connection's own database.
TEST(CatalogTest, TableListKeepsToTheCurrentCatalog) {
  for (const test::DataSource& Ds : {test::MariaDB(), test::Postgres()}) {
    SCOPED_TRACE(Ds.kind);
    ZEPHRIN_REQUIRE_SERVER(Ds);
    test::ExecSql(Ds, {"DROP TABLE IF EXISTS own_table", "CREATE TABLE own_table (a INTEGER)"});
    test::LiveConnection C(Ds);
    EXPECT_EQ(CurrentCatalog(C.Dbc()), test::DatabaseName(Ds));
    TStringList List;
    GetTableNames(C.Dbc(), List);
    const std::string Own = Ds.kind == "mariadb" ? "own_table" : "public.own_table";
    EXPECT_GE(List.IndexOf(Own), 0) << List.Text();
    for (const char* Foreign : {"global_status", "session_status", "user", "db"})
      EXPECT_LT(List.IndexOf(Foreign), 0) << Foreign;
    test::ExecSql(Ds, {"DROP TABLE own_table"});
  }
}

TEST(CatalogTest, IdentifierQuoteCharacterOfEachDriver) {
  struct Case {
    test::DataSource Ds;
    const char* Quote;
  };
  for (const Case& K : {Case{test::FreshSqlite(), "\""}, Case{test::Postgres(), "\""}, Case{test::MariaDB(), "`"}}) {
    SCOPED_TRACE(K.Ds.kind);
    ZEPHRIN_REQUIRE_SERVER(K.Ds);
    test::LiveConnection C(K.Ds);
    EXPECT_EQ(IdentifierQuoteChar(C.Dbc()), K.Quote);
  }
  // A driver that does not quote identifiers answers a blank.
  test::LiveConnection C(test::FreshSqlite());
  OdbcRecording Rec;
  OdbcRecorder::SetInfoText(SQL_IDENTIFIER_QUOTE_CHAR, " ");
  EXPECT_EQ(IdentifierQuoteChar(C.Dbc()), "");
}

}  // namespace
}  // namespace zephrin
