// The library's components in form files: every published property through
// text and back, the password rule, and a form that connects, opens a table
// with persistent fields and a query with its stored parameter values when
// it is loaded (SQLite).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ConnectionFixture.h"
#include "support/TestSupport.h"
#include "zephrin/components/Database.h"
#include "zephrin/components/Param.h"
#include "zephrin/components/Params.h"
#include "zephrin/components/Query.h"
#include "zephrin/components/Session.h"
#include "zephrin/components/StoredProc.h"
#include "zephrin/components/Table.h"
#include "zephrin/components/UpdateSQL.h"
#include "zephrin/db/DataSource.h"
#include "zephrin/db/NumericFields.h"
#include "zephrin/db/StringField.h"
#include "zephrin/rtl/FormFile.h"

using namespace zephrin;

namespace {

// A form with every component of the library and every published property
// away from its default. Nothing connects.
void BuildFullForm(TComponent& Form) {
  // Form is the owner of each component created with &Form, so nothing here deletes them. The
  // names matter: FindComponent looks the components up by name, and the text stores links between
  // them as names, such as "Session = Session1".
  auto* S = new TODBCSession(&Form);
  S->SetName("Session1");
  S->SetKeepConnections(false);
  S->SetSQLHourGlass(false);

  auto* Db = new TODBCDatabase(&Form);
  Db->SetName("Db");
  Db->SetDataSourceName("nowhere");
  // The password sits in two places, this string and the Params lines below. The password test
  // relies on both, because each is cleaned in its own way: the string loses its whole PWD part,
  // while Params keeps the line "PASSWORD=" with no value.
  Db->SetConnectionString("DRIVER={Zephrin PostgreSQL};SERVER=db;PWD=s3cret");
  Db->SetKeepConnection(false);
  Db->SetLoginPrompt(false);
  Db->Params()->Add("USER NAME=clerk");
  Db->Params()->Add("PASSWORD=s3cret");
  Db->SetSession(S);
  Db->SetTransIsolation(tiRepeatableRead);

  auto* Upd = new TODBCUpdateSQL(&Form);
  Upd->SetName("Upd");
  // One list is refilled for each text property below, so the setters have to take over the lines
  // and not the list. The saved form must show 'ID > 1' and 'NAME DESC' side by side, and the list
  // is gone by the time the form is written.
  TStringList Lines;
  Lines.SetText("UPDATE T SET A = :A\nWHERE ID = :OLD_ID");
  Upd->SetSQL(ukModify, Lines);
  Lines.SetText("INSERT INTO T (A) VALUES (:A)");
  Upd->SetSQL(ukInsert, Lines);
  Lines.SetText("DELETE FROM T WHERE ID = :OLD_ID");
  Upd->SetSQL(ukDelete, Lines);

  auto* T = new TODBCTable(&Form);
  T->SetName("Tbl");
  T->SetReadOnly(true);
  T->SetCachedUpdates(true);
  T->SetDataBase(Db);
  T->SetRowSetSize(7);
  T->SetUniDirectional(true);
  T->SetAutoCalcFields(false);
  // Filtered goes on before there is a filter text. The saved text has the same order, Filtered
  // ahead of FilterParams, so loading sets them in this sequence too.
  T->SetFiltered(true);
  Lines.SetText("ID > 1");
  T->SetFilterParams(Lines);
  T->SetActiveIndex(true);
  Lines.SetText("NAME DESC");
  T->SetIndexParams(Lines);
  T->SetTableName("CUSTOMER");
  T->SetUpdateObject(Upd);
  // Fields belong to the form but are attached to the table with SetDataSet. In the text they
  // therefore stand nested inside the block of Tbl, while FindComponent on the form still finds
  // them.
  auto* Id = new TIntegerField(&Form);
  Id->SetName("TblID");
  Id->SetFieldName("ID");
  Id->SetDisplayLabel("Number");
  Id->SetRequired(true);
  Id->SetReadOnly(true);
  Id->SetVisible(false);
  Id->SetDataSet(T);
  auto* Name = new TStringField(&Form);
  Name->SetName("TblNAME");
  Name->SetFieldName("NAME");
  Name->SetSize(40);
  Name->SetFieldKind(fkInternalCalc);
  Name->SetTransliterate(false);
  Name->SetDataSet(T);

  auto* Q = new TODBCQuery(&Form);
  Q->SetName("Qry");
  Q->SetDataBase(Db);
  Lines.SetText("SELECT * FROM T WHERE ID >= :Low AND CITY = :City");
  Q->SetQuery(Lines);
  // Low and City exist only because SetQuery found their markers in the text, so the text has to
  // be set first. ParamCheck is switched off after that for the same reason.
  Q->ParamByName("Low")->SetAsInteger(2);
  // The quotes inside the value check that it comes back unchanged from the parameter block.
  Q->ParamByName("City")->SetAsString("Graz 'Nord'");
  Q->SetParamCheck(false);
  Q->SetRequestLive(true);
  Q->SetUpdateTable("T");

  auto* P = new TODBCStoredProc(&Form);
  P->SetName("Proc");
  P->SetDataBase(Db);
  P->SetStoredProcName("add_tax");
  P->SetOverload(2);
  P->SetParamBindMode(pbByNumber);
  // No SQL text is scanned for the procedure here, so its parameter is made by hand, outside any
  // list, and joins the procedure through AddParam.
  auto* Amount = new TODBCParam(nullptr, ptInput);
  Amount->SetName("amount");
  Amount->SetAsInteger(100);
  P->Params().AddParam(Amount);

  auto* Src = new TDataSource(&Form);
  Src->SetName("Src");
  Src->SetDataSet(T);
  Src->SetEnabled(false);
  Src->SetAutoEdit(false);
}

// Writes the full form to text, loads that text into a second form and writes it again. Comparing
// the two texts is not enough, since a property the writer skips would be absent from both; hence
// the list of expected pieces. Pieces of several lines also fix the order of the properties.
TEST(FormFileComponentsTest, EveryPublishedPropertyRoundTripsByteForByte) {
  TComponent Form(nullptr);
  BuildFullForm(Form);
  const std::string First = ComponentsToText(Form);
  // Each property away from its default is written.
  for (const char* Line :
       {"object Session1: TODBCSession\n  KeepConnections = False\n  SQLHourGlass = False\nend\n",
        "  ConnectionString = 'DRIVER={Zephrin PostgreSQL};SERVER=db'\n  DataSourceName = 'nowhere'\n"
        "  KeepConnection = False\n  LoginPrompt = False\n",
        "  Session = Session1\n  TransIsolation = tiRepeatableRead\n", "  ModifySQL = (\n    'UPDATE T SET A = :A'\n",
        "  InsertSQL = (", "  DeleteSQL = (", "  AutoCalcFields = False\n  Database = Db\n",
        "  RowSetSize = 7\n  UniDirectional = True\n  Filtered = True\n  FilterParams = (\n    'ID > 1')\n",
        "  Indexed = True\n  IndexParams = (\n    'NAME DESC')\n  ReadOnly = True\n  CachedUpdates = True\n  TableName "
        "= 'CUSTOMER'\n"
        "  UpdateObject = Upd\n",
        "  object TblID: TIntegerField\n    FieldName = 'ID'\n    DisplayLabel = 'Number'\n    ReadOnly = True\n"
        "    Required = True\n    Visible = False\n  end\n",
        "    FieldKind = fkInternalCalc\n    Size = 40\n", "  ParamCheck = False\n  Params.Data = {\n",
        "  RequestLive = True\n  SQL = (\n", "  UpdateTable = 'T'\n", "  StoredProcName = 'add_tax'\n  Overload = 2\n",
        "  ParamBindMode = pbByNumber\n",
        "object Src: TDataSource\n  DataSet = Tbl\n  Enabled = False\n  AutoEdit = False\nend\n"})
    EXPECT_NE(First.find(Line), std::string::npos) << "missing:\n" << Line << "\nin:\n" << First;

  TComponent Again(nullptr);
  ComponentsFromText(First, Again);
  EXPECT_EQ(ComponentsToText(Again), First);

  // Parameters appear in the text only as a hex block, so their values are checked on the loaded
  // objects.
  auto* Q = ObjectAs<TODBCQuery>(Again.FindComponent("Qry"));
  ASSERT_EQ(Q->Params().Count(), 2);
  EXPECT_EQ(Q->ParamByName("City")->GetAsString(), "Graz 'Nord'");
  auto* P = ObjectAs<TODBCStoredProc>(Again.FindComponent("Proc"));
  ASSERT_EQ(P->Params().Count(), 1);
  EXPECT_EQ(P->ParamByName("amount")->GetAsInteger(), 100);
  auto* T = ObjectAs<TODBCTable>(Again.FindComponent("Tbl"));
  EXPECT_EQ(T->Fields().Count(), 2);
}

// Covers both places that hold the password. Saving leaves it out of the text but must not change
// the component, and StorePassword brings it back in both places at once.
TEST(FormFileComponentsTest, PasswordIsLeftOutUnlessAskedFor) {
  TComponent Form(nullptr);
  BuildFullForm(Form);
  const std::string Plain = ComponentsToText(Form);
  EXPECT_NE(Plain.find("    'USER NAME=clerk'\n    'PASSWORD=')\n"), std::string::npos) << Plain;
  EXPECT_EQ(Plain.find("s3cret"), std::string::npos);
  // The database itself keeps it.
  auto* Db = ObjectAs<TODBCDatabase>(Form.FindComponent("Db"));
  EXPECT_EQ(Db->Params()->Values("PASSWORD"), "s3cret");
  Db->SetStorePassword(true);
  EXPECT_NE(ComponentsToText(Form).find("'PASSWORD=s3cret'"), std::string::npos);
  EXPECT_NE(ComponentsToText(Form).find("SERVER=db;PWD=s3cret'"), std::string::npos);
}

TEST(FormFileComponentsTest, QueryTextReadWhileLoadingKeepsTheStoredParameters) {
  // Stored parameters in another order than the text names them: a rescan
  // of the text would put Low first and lose the stored types.
  TODBCParams Stored;
  auto* City = new TODBCParam(nullptr, ptInput);
  City->SetName("City");
  City->SetAsString("Linz");
  Stored.AddParam(City);
  auto* Low = new TODBCParam(nullptr, ptInput);
  Low->SetName("Low");
  Low->SetAsInteger(3);
  Stored.AddParam(Low);
  TStringStream Data;
  Stored.WriteBinaryData(Data);
  // Each byte becomes two digits, high half first: 0xE9 gives 14 and 9, so "E9". The casts matter
  // where char is signed: the same byte would be -23, and shifting it would give a negative index
  // into Digits.
  std::string Hex;
  for (const char C : Data.DataString()) {
    static const char Digits[] = "0123456789ABCDEF";
    Hex += Digits[static_cast<unsigned char>(C) >> 4];
    Hex += Digits[static_cast<unsigned char>(C) & 15];
  }
  TComponent Form(nullptr);
  // Params.Data stands before SQL, so the parameters are already there when the text is assigned.
  // That is the moment at which a rescan would replace them.
  ComponentsFromText(
      "object Q: TODBCQuery\n  Params.Data = {" + Hex +
          "}\n  SQL = (\n    'SELECT * FROM T WHERE ID >= :Low AND CITY = :City')\n  Data = {CAFE}\nend\n",
      Form);
  auto* Q = ObjectAs<TODBCQuery>(Form.FindComponent("Q"));
  ASSERT_EQ(Q->Params().Count(), 2);
  EXPECT_EQ(Q->Params()[0]->Name(), "City");
  EXPECT_EQ(Q->Params()[0]->ParamType(), ptInput);
  EXPECT_EQ(Q->Params()[1]->GetAsInteger(), 3);
  // The query's own block, read through its `DefineProperties`, is written back.
  ASSERT_NE(Q->BinaryData(), nullptr);
  EXPECT_EQ(Q->BinaryData()->size(), 2U);
  EXPECT_NE(ComponentsToText(Form).find("  Data = {\n    CAFE}\n"), std::string::npos) << ComponentsToText(Form);
  // Outside loading a new text rescans the parameters.
  TStringList Lines;
  // The new text names Low before City, so the first parameter changing from City to Low shows
  // that the rescan took place.
  Lines.SetText("SELECT * FROM T WHERE ID >= :Low AND CITY = :City ORDER BY ID");
  Q->SetQuery(Lines);
  EXPECT_EQ(Q->Params()[0]->Name(), "Low");
}

TEST(FormFileComponentsTest, BadPropertyValuesOfComponentsAreRefused) {
  TComponent Form(nullptr);
  EXPECT_THROW(ComponentsFromText("object Db: TODBCDatabase\n  TransIsolation = tiSerializable\nend\n", Form),
               EFormError);
  // The hex digits of these two blocks are well formed, so the refusal has to come from reading
  // the bytes as parameters.
  EXPECT_THROW(ComponentsFromText("object Q: TODBCQuery\n  Params.Data = {0300}\nend\n", Form), EFormError);
  EXPECT_THROW(ComponentsFromText("object Q: TODBCQuery\n  Params.Data = {01000100}\nend\n", Form), EFormError);
  // The name Db is found, but it belongs to a database, which cannot serve as an update object.
  EXPECT_THROW(
      ComponentsFromText("object Db: TODBCDatabase\nend\nobject T: TODBCTable\n  UpdateObject = Db\nend\n", Form),
      EFormError);
  // All four loads share this form, so one count at the end shows that none of them left a
  // component behind, not even the last, whose Db block had no error of its own.
  EXPECT_EQ(Form.ComponentCount(), 0);
}

// Builds a closed form, saves it, adds the connected and active lines to the text by hand and
// loads the result into a second form. The rows are chosen so that the filter leaves IDs 2, 3 and
// 4 and the query finds only 3 and 4.
TEST(FormFileComponentsTest, LoadingConnectsAndOpensInOrder) {
  const test::DataSource Ds = test::FreshSqlite();
  test::ExecSql(Ds,
                {"CREATE TABLE CUSTOMER (ID INTEGER PRIMARY KEY, NAME VARCHAR(30), CITY VARCHAR(30))",
                 "INSERT INTO CUSTOMER VALUES (1, 'Ann', 'Graz')", "INSERT INTO CUSTOMER VALUES (2, 'Bob', 'Linz')",
                 "INSERT INTO CUSTOMER VALUES (3, 'Cid', 'Graz')", "INSERT INTO CUSTOMER VALUES (4, 'Dee', 'Graz')"});
  // Lives outside the block because the design form is destroyed at its end; this string is all
  // that reaches the second form.
  std::string Text;
  {
    // The form as a design session would save it, closed.
    TComponent Design(nullptr);
    auto* Db = new TODBCDatabase(&Design);
    Db->SetName("Db");
    Db->SetDataSourceName(Ds.dsn);
    Db->SetLoginPrompt(false);
    auto* T = new TODBCTable(&Design);
    T->SetName("Customers");
    T->SetDataBase(Db);
    T->SetTableName("CUSTOMER");
    TStringList Filter;
    Filter.SetText("ID > 1");
    T->SetFilterParams(Filter);
    T->SetFiltered(true);
    auto* Id = new TIntegerField(&Design);
    Id->SetName("CustomersID");
    Id->SetFieldName("ID");
    Id->SetDataSet(T);
    auto* Name = new TStringField(&Design);
    Name->SetName("CustomersNAME");
    Name->SetFieldName("NAME");
    // Narrower than the column: the field takes the column's width when it
    // is bound, or the values would not fit its buffer.
    Name->SetSize(2);
    Name->SetDataSet(T);
    auto* Q = new TODBCQuery(&Design);
    Q->SetName("ByCity");
    Q->SetDataBase(Db);
    TStringList Sql;
    Sql.SetText("SELECT NAME FROM CUSTOMER WHERE ID >= :Low AND CITY = :City ORDER BY ID");
    Q->SetQuery(Sql);
    Q->ParamByName("Low")->SetAsInteger(2);
    Q->ParamByName("City")->SetAsString("Graz");
    auto* Upd = new TODBCUpdateSQL(&Design);
    Upd->SetName("ByCityUpdate");
    TStringList Modify;
    Modify.SetText("UPDATE CUSTOMER SET NAME = :NAME WHERE ID = :OLD_ID");
    Upd->SetSQL(ukModify, Modify);
    Q->SetUpdateObject(Upd);
    Text = ComponentsToText(Design);
  }
  // Stored as connected and active; the lines go first, before the
  // settings (a query's text, a database's parameters) that would close them
  // if they were applied in file order.
  auto After = [&](const std::string& Head, const std::string& Line) {
    // ASSERT_NE returns from the lambda only, so after a missing head the test runs on without
    // that line. Inserting at At + Head.size() puts the new line right behind the heading, ahead
    // of the properties already there.
    const auto At = Text.find(Head);
    ASSERT_NE(At, std::string::npos) << Text;
    Text.insert(At + Head.size(), Line);
  };
  After("object Db: TODBCDatabase\n", "  Connected = True\n");
  After("object Customers: TODBCTable\n", "  Active = True\n");
  After("object ByCity: TODBCQuery\n", "  Active = True\n");

  TComponent Form(nullptr);
  // Active now comes before the Database and TableName lines that opening needs, and Connected
  // before DataSourceName. Loading must hold both back until those settings are in place.
  ComponentsFromText(Text, Form);
  auto* Db = ObjectAs<TODBCDatabase>(Form.FindComponent("Db"));
  auto* T = ObjectAs<TODBCTable>(Form.FindComponent("Customers"));
  auto* Q = ObjectAs<TODBCQuery>(Form.FindComponent("ByCity"));
  EXPECT_TRUE(Db->GetConnected());
  ASSERT_TRUE(T->GetActive());
  // The persistent fields are the table's fields; the filter applies.
  EXPECT_FALSE(T->DefaultFields());
  ASSERT_EQ(T->Fields().Count(), 2);
  // Compares pointers: the field found through the table must be the very object loaded from the
  // text, not one the table made for itself on opening.
  EXPECT_EQ(T->FieldByName("NAME"), Form.FindComponent("CustomersNAME"));
  EXPECT_EQ(T->FieldByName("ID")->AsInteger(), 2);
  EXPECT_EQ(T->FieldByName("NAME")->AsString(), "Bob");
  EXPECT_EQ(T->FieldByName("NAME")->Size(), T->FieldDefs().Find("NAME")->Size());
  int Rows = 0;
  for (T->First(); !T->Eof(); T->Next()) ++Rows;
  EXPECT_EQ(Rows, 3);
  // The query opened with the stored parameter values.
  ASSERT_TRUE(Q->GetActive()) << Text;
  // Cid and Dee prove that both stored values were used: without Low the query would start with
  // Ann, and without City with Bob.
  EXPECT_EQ(Q->FieldByName("NAME")->AsString(), "Cid");
  Q->Next();
  EXPECT_EQ(Q->FieldByName("NAME")->AsString(), "Dee");
  Q->Next();
  EXPECT_TRUE(Q->Eof());
  // The update object was created after the query that refers to it. The link must lead to the
  // object in the loaded form.
  EXPECT_EQ(Q->UpdateObject(), Form.FindComponent("ByCityUpdate"));
}

// The table block has no error of its own, yet it must go as well when the database fails to
// connect. The type of the exception is left open; what counts is that the caller gets one and the
// form ends up empty.
TEST(FormFileComponentsTest, AFailingConnectFreesTheWholeForm) {
  TComponent Form(nullptr);
  EXPECT_ANY_THROW(
      ComponentsFromText("object Db: TODBCDatabase\n  Connected = True\n"
                         "  DataSourceName = 'zephrin_no_such_dsn'\n  LoginPrompt = False\nend\n"
                         "object T: TODBCTable\n  Database = Db\n  TableName = 'X'\nend\n",
                         Form));
  EXPECT_EQ(Form.ComponentCount(), 0);
}

}  // namespace
