// The drop-down lists of data sources, tables and procedures.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DesignFixture.h"
#include "components/TableFixture.h"
#include "support/OdbcRecorder.h"
#include "support/TestSupport.h"
#include "zephrin/components/Database.h"
#include "zephrin/components/Session.h"
#include "zephrin/components/StoredProc.h"
#include "zephrin/components/Table.h"

namespace zephrin {
namespace {

using test::DataSource;
using test::EditorOf;
using test::OdbcRecorder;
using test::OdbcRecording;
using test::ValuesOf;

// Compares whole entries and respects case, so a name with a schema has to be given with it.
bool Has(const std::vector<std::string>& Names, const std::string& Name) {
  return std::find(Names.begin(), Names.end(), Name) != Names.end();
}

TEST(DataSourceListTest, EveryDataSourceOnceAndWholeEvenWithLongTexts) {
  const DataSource Plain = test::FreshSqlite();
  // 135 characters: 15 of the prefix and 120 times "n". Together with a description of over 400
  // characters it shows that long texts neither cut a name nor end the list.
  const std::string LongName = "zephrin_design_" + std::string(120, 'n');
  test::FreshSqlite(LongName, "A description far longer than forty-nine characters: " + std::string(400, 'd'));
  // Created after the long entry, as Plain was before it, so that sources on both sides of it are
  // looked for.
  const DataSource After = test::FreshSqlite();
  test::TTestDesigner Designer;
  auto* Db = new TODBCDatabase(&Designer.Form());
  auto E = EditorOf(*Db, "DataSourceName", &Designer);
  const std::vector<std::string> Names = ValuesOf(*E);
  // The two server sources are expected even when their servers are down, because listing the
  // sources does not connect to them.
  for (const std::string& Name :
       {Plain.dsn, LongName, After.dsn, std::string("zephrin_pg"), std::string("zephrin_mariadb")})
    EXPECT_EQ(std::count(Names.begin(), Names.end(), Name), 1) << Name;
  // The list started the database's session.
  EXPECT_TRUE(Db->GetSession()->GetActive());

  E->SetValue(After.dsn);
  EXPECT_EQ(Db->DataSourceName(), After.dsn);
  EXPECT_EQ(E->GetValue(), After.dsn);
  // Only SetValue() counts as a modification; reading the list and the value does not.
  EXPECT_EQ(Designer.ModifiedCount(), 1);
}

// Compares the complete list, so SQLite's own tables must not appear, and the view has to be there
// beside the table.
TEST(TableListTest, TablesAndViewsWithoutSchemaOnSqlite) {
  const DataSource Ds = test::FreshSqlite();
  test::ExecSql(Ds, {"CREATE TABLE ORDERS (id INTEGER)", "CREATE VIEW order_view AS SELECT id FROM ORDERS"});
  test::TableOn T(Ds, "");
  auto E = EditorOf(*T.Table, "TableName");
  // The database is opened for the list.
  EXPECT_EQ(ValuesOf(*E), (std::vector<std::string>{"ORDERS", "order_view"}));
  EXPECT_TRUE(T.Db->GetConnected());
  // The chosen entry goes into the property just as the list gave it.
  E->SetValue("ORDERS");
  EXPECT_EQ(T.Table->TableName(), "ORDERS");
}

TEST(TableListTest, SchemaAndNameOnPostgresql) {
  const DataSource Ds = test::Postgres();
  ZEPHRIN_REQUIRE_SERVER(Ds);
  // PostgreSQL keeps upper case only in quoted names, hence the quotes around SALES and ORDERS.
  // Dropping first clears what an interrupted run may have left; CASCADE takes the table along
  // with its schema.
  test::ExecSql(
      Ds, {"DROP SCHEMA IF EXISTS \"SALES\" CASCADE", "DROP TABLE IF EXISTS plain_list", "CREATE SCHEMA \"SALES\"",
           "CREATE TABLE \"SALES\".\"ORDERS\" (id INTEGER)", "CREATE TABLE plain_list (id INTEGER)"});
  test::TableOn T(Ds, "");
  auto E = EditorOf(*T.Table, "TableName");
  const std::vector<std::string> Names = ValuesOf(*E);
  // Each entry carries its schema, also for tables in public.
  EXPECT_TRUE(Has(Names, "SALES.ORDERS"));
  EXPECT_TRUE(Has(Names, "public.plain_list"));
  // Tables and views only: the system catalogs are left out.
  for (const std::string& N : Names) EXPECT_NE(N.rfind("pg_catalog.", 0), 0u) << N;
  test::ExecSql(Ds, {"DROP SCHEMA \"SALES\" CASCADE", "DROP TABLE plain_list"});
}

TEST(TableListTest, MariaDbListsTheTablesOfItsOwnDatabaseOnly) {
  const DataSource Ds = test::MariaDB();
  ZEPHRIN_REQUIRE_SERVER(Ds);
  test::ExecSql(Ds, {"DROP TABLE IF EXISTS maria_list", "CREATE TABLE maria_list (id INTEGER)"});
  test::TableOn T(Ds, "");
  const std::vector<std::string> Names = ValuesOf(*EditorOf(*T.Table, "TableName"));
  EXPECT_TRUE(Has(Names, "maria_list"));
  // These names belong to the server's own databases, not to the one the source connects to.
  for (const char* Foreign : {"global_status", "session_status", "session_account_connect_attrs"})
    EXPECT_FALSE(Has(Names, Foreign)) << Foreign;
  test::ExecSql(Ds, {"DROP TABLE maria_list"});
}

TEST(TableListTest, TableWithoutDatabaseGivesAnEmptyListAndConnectsNothing) {
  test::EnsureOdbcConfig();
  TODBCTable Table(nullptr);
  // The editor is made before the recording starts, so the recorder sees only the calls that
  // reading the list would cause.
  auto E = EditorOf(Table, "TableName");
  OdbcRecording Rec;
  EXPECT_TRUE(ValuesOf(*E).empty());
  // An empty list alone could also come from a connection that failed; the empty record shows that
  // none was tried.
  EXPECT_TRUE(OdbcRecorder::Calls().empty());
}

TEST(ProcedureListTest, ProceduresOfTheDatabase) {
  {
    // SQLite has no stored procedures, so the list is empty although the database can be opened.
    const DataSource Ds = test::FreshSqlite();
    test::TableOn T(Ds, "");
    TODBCStoredProc Proc(nullptr);
    Proc.SetDataBase(T.Db.get());
    EXPECT_TRUE(ValuesOf(*EditorOf(Proc, "StoredProcName")).empty());
  }
  struct Case {
    DataSource Ds;
    std::vector<std::string> Create;
    std::string Listed;
  };
  // PostgreSQL lists its function with the schema, MariaDB its procedure by the bare name. Both
  // scripts can run again over a leftover: one replaces the function, the other drops the
  // procedure first.
  const Case Cases[] = {
      {test::Postgres(),
       {"CREATE OR REPLACE FUNCTION list_me(a INTEGER) RETURNS INTEGER AS 'SELECT a + 1' LANGUAGE SQL"},
       "public.list_me"},
      {test::MariaDB(),
       {"DROP PROCEDURE IF EXISTS list_me", "CREATE PROCEDURE list_me(IN a INTEGER) SELECT a"},
       "list_me"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Ds.kind);
    ZEPHRIN_REQUIRE_SERVER(C.Ds);
    test::ExecSql(C.Ds, C.Create);
    test::TableOn T(C.Ds, "");
    TODBCStoredProc Proc(nullptr);
    Proc.SetDataBase(T.Db.get());
    auto E = EditorOf(Proc, "StoredProcName");
    const std::vector<std::string> Names = ValuesOf(*E);
    EXPECT_EQ(std::count(Names.begin(), Names.end(), C.Listed), 1);
    // The entry is stored whole, so on PostgreSQL the property keeps the "public." in front.
    E->SetValue(C.Listed);
    EXPECT_EQ(Proc.StoredProcName(), C.Listed);
  }
}

}  // namespace
}  // namespace zephrin
