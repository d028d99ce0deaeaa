// What the update SQL generator writes for a real table runs through the
// update object on every engine: one row changed, one inserted, one deleted.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DesignFixture.h"
#include "components/TableFixture.h"
#include "support/TestSupport.h"
#include "zephrin/components/Query.h"
#include "zephrin/components/Table.h"
#include "zephrin/components/UpdateSQL.h"
#include "zephrin/db/Field.h"

namespace zephrin {
namespace {

using test::DataSource;
using Rows = std::vector<std::vector<std::string>>;

// Scans from the first record and leaves the dataset on the match. The key is read by position, so
// it must be the first field. When no record matches, FAIL() ends only this function and the
// caller goes on.
void MoveTo(TODBCDataSet& D, int Id) {
  for (D.First(); !D.Eof(); D.Next())
    if (D.Fields().Fields(0)->AsInteger() == Id) return;
  FAIL() << "row " << Id << " not found";
}

// Generates the statements for `DataSet` (its first field the key) with the
// editor, then changes, inserts and deletes a row through them.
void GenerateAndRun(const DataSource& Ds, TODBCDataSet& DataSet, TODBCUpdateSQL& U, bool Quote) {
  {
    // The inner block ends the script before the records are changed, since only the editor needs
    // it.
    test::TScript S;
    S->ClickItem("KeyFieldsList", 1).Check("QuoteIt", Quote).Click("Generate").Click("btnOK");
    Register();
    CreateComponentEditor(U, nullptr)->Edit();
    ASSERT_EQ(S->Shown().size(), 1u);
    ASSERT_TRUE(S->Messages().empty());
  }
  // The edits below need a dataset that can be changed.
  ASSERT_TRUE(DataSet.CanModify());
  MoveTo(DataSet, 1);
  DataSet.Edit();
  DataSet.Fields().Fields(1)->SetAsString("Zoe");
  DataSet.Post();
  DataSet.Append();
  DataSet.Fields().Fields(0)->SetAsInteger(3);
  DataSet.Fields().Fields(1)->SetAsString("Cy");
  DataSet.Post();
  MoveTo(DataSet, 2);
  DataSet.Delete();
  // Read from the server with a separate query, not from the dataset. Ann became Zoe under key 1,
  // Cy was added as 3 and Bob, key 2, was deleted.
  EXPECT_EQ(test::QuerySql(Ds, "SELECT ID, NAME FROM gen_customer ORDER BY ID"), (Rows{{"1", "Zoe"}, {"3", "Cy"}}));
}

// Called before every run: a run leaves rows 1 and 3, so the next would miss row 2 and insert key
// 3 twice.
void MakeTable(const DataSource& Ds) {
  test::ExecSql(
      Ds, {"DROP TABLE IF EXISTS gen_customer", "CREATE TABLE gen_customer (ID INTEGER PRIMARY KEY, NAME VARCHAR(20))",
           "INSERT INTO gen_customer VALUES (1, 'Ann'), (2, 'Bob')"});
}

TEST(GeneratedSqlRunsTest, ThroughAQueryAndATableWithAndWithoutQuoting) {
  test::ForEachSource([](const DataSource& Ds) {
    ZEPHRIN_REQUIRE_SERVER(Ds);
    for (bool Quote : {false, true}) {
      SCOPED_TRACE(Quote ? "quoted" : "plain");
      {
        SCOPED_TRACE("query");
        MakeTable(Ds);
        test::QueryFixture Q(Ds);
        Q.Sql("SELECT ID, NAME FROM gen_customer ORDER BY ID");
        // Names the table for the statements; the table component further down already has its
        // name.
        Q.Query->SetUpdateTable("gen_customer");
        // Declared after the query fixture and so destroyed before it; an update object that is
        // destroyed detaches itself from its dataset.
        TODBCUpdateSQL U(nullptr);
        Q.Query->SetUpdateObject(&U);
        Q.Query->Open();
        GenerateAndRun(Ds, *Q.Query, U, Quote);
      }
      {
        SCOPED_TRACE("table");
        MakeTable(Ds);
        test::TableOn T(Ds, "gen_customer");
        TODBCUpdateSQL U(nullptr);
        T.Table->SetUpdateObject(&U);
        T.Table->Open();
        GenerateAndRun(Ds, *T.Table, U, Quote);
      }
    }
  });
}

}  // namespace
}  // namespace zephrin
