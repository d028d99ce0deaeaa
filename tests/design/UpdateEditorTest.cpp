// The update SQL editor and its generator, worked as a user would.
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
#include "zephrin/design/ComponentEditors.h"
#include "zephrin/design/UpdateEditor.h"

namespace zephrin {
namespace {

using test::DataSource;
using test::LinesOf;
using test::TScript;
using test::TTestDesigner;
using Lines = std::vector<std::string>;

// The three statements as the editor leaves them.
struct TStatements {
  // Run() fills these by position, so their order must match its return statement.
  Lines Modify, Insert, Delete;
};

// A designed form with an update object "Update1" on the query "Query1"
// (SELECT ID, NAME FROM CUSTOMER) of a database on `Ds`.
struct TCustomerEditor {
  // Members are destroyed in reverse order, so the query goes before the designer, whose form owns
  // the update object that the query points to.
  TTestDesigner Designer;
  test::QueryFixture Q;
  TODBCUpdateSQL* U;
  explicit TCustomerEditor(const DataSource& Ds, const std::string& UpdateTable = "CUSTOMER") : Q(Ds) {
    // The table has to exist before the query is opened below. It is dropped first because a
    // database server may still hold it from an earlier test.
    test::ExecSql(
        Ds, {"DROP TABLE IF EXISTS CUSTOMER", "CREATE TABLE CUSTOMER (ID INTEGER PRIMARY KEY, NAME VARCHAR(20))"});
    U = new TODBCUpdateSQL(&Designer.Form());
    U->SetName("Update1");
    Q.Sql("SELECT ID, NAME FROM CUSTOMER");
    Q.Query->SetUpdateTable(UpdateTable);
    Q.Query->SetUpdateObject(U);
    // Opening comes last, when the text, the update table and the update object are all set.
    Q.Query->Open();
  }
  // Runs the editor with `Script` and OK; the statements it wrote.
  TStatements Run(const std::function<void(TScriptedPresenter&)>& Script) {
    // The caller's steps are queued first and OK is added after them, so a script passed in must
    // not close the form itself.
    TScript S;
    Script(*S.P);
    S->Click("btnOK");
    // The editor class must be registered before it is looked up; otherwise the default editor
    // would be created. Repeated calls do no harm.
    Register();
    CreateComponentEditor(*U, &Designer)->Edit();
    // The statements are read from the component and not from the form's memos, so they show what
    // OK really wrote.
    return {LinesOf(U->ModifySQL()), LinesOf(U->InsertSQL()), LinesOf(U->DeleteSQL())};
  }
};

TEST(UpdateEditorTest, GeneratesTheCustomerExampleLineByLine) {
  TCustomerEditor E(test::FreshSqlite());
  const TStatements S = E.Run([](TScriptedPresenter& P) {
    P.Then([](TForm& F) {
       auto& Form = dynamic_cast<TUpdateEdit&>(F);
       EXPECT_EQ(Form.NameOfTable()->Caption(), "CUSTOMER");
       EXPECT_TRUE(Form.NameOfTable()->Font().Bold);
       for (TControl* C : std::initializer_list<TControl*>{Form.DataSetDef(), Form.Generate(), Form.QuoteIt()})
         EXPECT_TRUE(C->Enabled()) << C->Name();
       // Every field is a key and an update field to start with.
       for (TListBox* L : {Form.KeyFieldsList(), Form.UpdateFieldsList()}) {
         EXPECT_EQ(LinesOf(L->Items()), (Lines{"ID", "NAME"}));
         EXPECT_EQ(L->SelCount(), 2);
       }
     })
        .ClickItem("KeyFieldsList", "NAME")
        .Click("Generate")
        .Then([](TForm& F) {
          // Generating also switches the form to the page with the statements.
          auto& Form = dynamic_cast<TUpdateEdit&>(F);
          EXPECT_EQ(Form.UpdatePage()->ActivePage(), Form.SQLPage());
        });
  });
  // Both fields start selected, so the click on NAME took it out of the keys and left ID alone in
  // the condition. Each assignment but the last ends with a comma, and the condition compares with
  // the value before the change, :OLD_ID.
  EXPECT_EQ(S.Modify, (Lines{"UPDATE CUSTOMER", "SET", "  ID = :ID,", "  NAME = :NAME", "WHERE", "  ID = :OLD_ID"}));
  // The key selection has no part in the insert statement; it lists the update fields, and both
  // are still selected.
  EXPECT_EQ(S.Insert, (Lines{"INSERT INTO CUSTOMER", "  (ID, NAME)", "VALUES", "  (:ID, :NAME)"}));
  EXPECT_EQ(S.Delete, (Lines{"DELETE FROM CUSTOMER", "WHERE", "  ID = :OLD_ID"}));
  EXPECT_EQ(E.Designer.ModifiedCount(), 1);
}

// Quoted, column names take the data source's quote character (a backtick
// on MariaDB) and parameter names double quotes; the condition qualifies
// the columns with the table.
TEST(UpdateEditorTest, QuotedNamesUseTheDriversQuoteCharacter) {
  for (const DataSource& Ds : {test::FreshSqlite(), test::MariaDB()}) {
    SCOPED_TRACE(Ds.kind);
    // This stands before the fixture is built, because the fixture's constructor already runs SQL
    // on the data source.
    ZEPHRIN_REQUIRE_SERVER(Ds);
    const std::string C = Ds.kind == "mariadb" ? "`" : "\"";
    TCustomerEditor E(Ds);
    const TStatements S =
        E.Run([](TScriptedPresenter& P) { P.ClickItem("KeyFieldsList", "NAME").Check("QuoteIt").Click("Generate"); });
    // With SQLite the last line reads CUSTOMER."ID" = :"OLD_ID". The OLD_ prefix goes inside the
    // quotes, the table name itself is not quoted, and the columns after SET are not qualified.
    EXPECT_EQ(S.Modify, (Lines{"UPDATE CUSTOMER", "SET", "  " + C + "ID" + C + " = :\"ID\",",
                               "  " + C + "NAME" + C + " = :\"NAME\"", "WHERE",
                               "  CUSTOMER." + C + "ID" + C + " = :\"OLD_ID\""}));
    EXPECT_EQ(S.Insert, (Lines{"INSERT INTO CUSTOMER", "  (" + C + "ID" + C + ", " + C + "NAME" + C + ")", "VALUES",
                               "  (:\"ID\", :\"NAME\")"}));
    EXPECT_EQ(S.Delete, (Lines{"DELETE FROM CUSTOMER", "WHERE", "  CUSTOMER." + C + "ID" + C + " = :\"OLD_ID\""}));
  }
}

TEST(UpdateEditorTest, KeyFieldsMakeTheCondition) {
  // Each Run() creates a new editor on the same update object, so clicks in one script do not
  // carry over to the next, while the statements of the earlier run are there to be replaced.
  TCustomerEditor E(test::FreshSqlite());
  // Both keys: joined with AND.
  TStatements S = E.Run([](TScriptedPresenter& P) { P.Click("Generate"); });
  EXPECT_EQ(S.Delete, (Lines{"DELETE FROM CUSTOMER", "WHERE", "  ID = :OLD_ID AND", "  NAME = :OLD_NAME"}));
  // No key: WHERE and an indented empty line.
  S = E.Run(
      [](TScriptedPresenter& P) { P.ClickItem("KeyFieldsList", 0).ClickItem("KeyFieldsList", 1).Click("Generate"); });
  // Only the condition depends on the keys; the assignments are the same as with a key.
  EXPECT_EQ(S.Modify, (Lines{"UPDATE CUSTOMER", "SET", "  ID = :ID,", "  NAME = :NAME", "WHERE", "  "}));
  EXPECT_EQ(S.Delete, (Lines{"DELETE FROM CUSTOMER", "WHERE", "  "}));
  // Only NAME updated.
  S = E.Run([](TScriptedPresenter& P) { P.ClickItem("UpdateFieldsList", "ID").Click("Generate"); });
  // Dropping ID shortens the column list and the value list alike, so the two keep matching.
  EXPECT_EQ(S.Insert, (Lines{"INSERT INTO CUSTOMER", "  (NAME)", "VALUES", "  (:NAME)"}));
  // "DataSet Defaults" selects every field again.
  S = E.Run([](TScriptedPresenter& P) {
    P.ClickItem("UpdateFieldsList", "ID").ClickItem("KeyFieldsList", "ID").Click("DataSetDef").Click("Generate");
  });
  // One field had been taken out of each list, so this and the next line show that the button
  // restores both lists.
  EXPECT_EQ(S.Insert, (Lines{"INSERT INTO CUSTOMER", "  (ID, NAME)", "VALUES", "  (:ID, :NAME)"}));
  EXPECT_EQ(S.Delete, (Lines{"DELETE FROM CUSTOMER", "WHERE", "  ID = :OLD_ID AND", "  NAME = :OLD_NAME"}));
}

TEST(UpdateEditorTest, WithoutUpdateTableQuotedColumnsStandAlone) {
  TCustomerEditor E(test::FreshSqlite(), "");
  const TStatements S =
      E.Run([](TScriptedPresenter& P) { P.ClickItem("KeyFieldsList", "NAME").Check("QuoteIt").Click("Generate"); });
  // With a table the condition would begin with CUSTOMER."ID"; here neither a name nor a dot is
  // put before the column. The first line keeps the blank after UPDATE.
  EXPECT_EQ(S.Modify, (Lines{"UPDATE ", "SET", "  \"ID\" = :\"ID\",", "  \"NAME\" = :\"NAME\"", "WHERE",
                             "  \"ID\" = :\"OLD_ID\""}));
}

TEST(UpdateEditorTest, CancelKeepsTheStatementsAndTheMemosShowThemFirst) {
  TCustomerEditor E(test::FreshSqlite());
  // The line break makes this two lines, and the text differs from what the generator writes, so a
  // replaced statement would be noticed.
  E.U->ModifySQL().SetText("UPDATE CUSTOMER SET NAME = :NAME\nWHERE ID = :OLD_ID");
  // Run() always ends with OK, so this test builds its own script.
  TScript S;
  S->Then([](TForm& F) {
     auto& Form = dynamic_cast<TUpdateEdit&>(F);
     EXPECT_EQ(LinesOf(Form.ModifySQL()->Lines()), (Lines{"UPDATE CUSTOMER SET NAME = :NAME", "WHERE ID = :OLD_ID"}));
     EXPECT_EQ(Form.InsertSQL()->Lines().Count(), 0);
   })
      .Click("Generate")
      .ShowPage("ModifyPage")
      .SetLines("InsertSQL", "INSERT INTO nowhere")
      .Click("btnCancel");
  Register();
  CreateComponentEditor(*E.U, &E.Designer)->Edit();
  // Generate and the typed insert text changed only the form's memos; they reach the component
  // with OK, so Cancel drops them.
  EXPECT_EQ(LinesOf(E.U->ModifySQL()), (Lines{"UPDATE CUSTOMER SET NAME = :NAME", "WHERE ID = :OLD_ID"}));
  EXPECT_EQ(E.U->InsertSQL().Count(), 0);
  EXPECT_EQ(E.Designer.ModifiedCount(), 0);
}

TEST(UpdateEditorTest, WithoutDatasetOnlyTheMessageIsShown) {
  // No query or table names this object as its update object, so the editor has no dataset to take
  // fields from.
  TODBCUpdateSQL U(nullptr);
  TScript S;
  Register();
  CreateComponentEditor(U, nullptr)->ExecuteVerb(0);
  // The verb ends after the message; the form is not opened at all.
  EXPECT_TRUE(S->Shown().empty());
  const auto M = S->MessageDetails();
  ASSERT_EQ(M.size(), 1u);
  EXPECT_EQ(M[0].Msg, "The ODBCUpdateSQL must be linked to a TODBCQuery in order to work properly.");
  EXPECT_EQ(M[0].DlgType, mtError);
  EXPECT_TRUE(M[0].Buttons == TMsgDlgButtons{mbOK});
}

TEST(UpdateEditorTest, DatasetWithoutFieldsOpensWithGenerationDisabled) {
  const DataSource Ds = test::FreshSqlite();
  test::QueryFixture Q(Ds);
  // The query is left closed, unlike in the other tests.
  Q.Sql("SELECT 1");
  TODBCUpdateSQL U(nullptr);
  Q.Query->SetUpdateObject(&U);
  TScript S;
  S->Then([](TForm& F) {
     auto& Form = dynamic_cast<TUpdateEdit&>(F);
     for (TControl* C : std::initializer_list<TControl*>{Form.DataSetDef(), Form.Generate(), Form.QuoteIt()})
       EXPECT_FALSE(C->Enabled()) << C->Name();
     EXPECT_EQ(Form.KeyFieldsList()->Items().Count(), 0);
   })
      .Click("Generate")
      .Click("btnOK");
  Register();
  CreateComponentEditor(U, nullptr)->Edit();
  // Here the error does not stop the editor: the message is given and the form is shown as well.
  ASSERT_EQ(S->Shown().size(), 1u);
  EXPECT_EQ(S->Messages(), (std::vector<std::string>{"Unable to determine field names for Query1"}));
  EXPECT_EQ(S->MessageDetails()[0].DlgType, mtError);
  // The script did click Generate, but the button was disabled, so OK had no statements to write.
  EXPECT_EQ(U.ModifySQL().Count(), 0);
}

TEST(UpdateEditorTest, TableComponentGivesItsTableName) {
  const DataSource Ds = test::FreshSqlite();
  test::ExecSql(Ds, {"CREATE TABLE ORDERS (NO INTEGER PRIMARY KEY, ITEM VARCHAR(20))"});
  test::TableOn T(Ds, "ORDERS");
  TODBCUpdateSQL U(nullptr);
  T.Table->SetUpdateObject(&U);
  T.Table->Open();
  TScript S;
  // No update table is set here as it is for the query; the caption comes from the table
  // component's own table name.
  S->Then([](TForm& F) { EXPECT_EQ(dynamic_cast<TUpdateEdit&>(F).NameOfTable()->Caption(), "ORDERS"); })
      .ClickItem("KeyFieldsList", "ITEM")
      .Click("Generate")
      .Click("btnOK");
  Register();
  CreateComponentEditor(U, nullptr)->Edit();
  // With ITEM taken out of the keys, NO is the one column left in the condition.
  EXPECT_EQ(LinesOf(U.DeleteSQL()), (Lines{"DELETE FROM ORDERS", "WHERE", "  NO = :OLD_NO"}));
}

}  // namespace
}  // namespace zephrin
