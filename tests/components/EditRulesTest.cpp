// When a dataset allows changes and what its update settings do: read-only
// tables and connections that cannot change rows, the cached updates rules,
// update objects, old values and refreshing; and, through the recorder, the
// statement texts that reach the driver and the information a driver gives
// at a step that must succeed.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ConnectionFixture.h"
#include "TableFixture.h"
#include "support/OdbcRecorder.h"
#include "support/TestSupport.h"
#include "zephrin/components/Database.h"
#include "zephrin/components/Table.h"
#include "zephrin/components/UpdateObject.h"
#include "zephrin/db/Field.h"
#include "zephrin/engine/Messages.h"
#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/Presenter.h"
#include "zephrin/rtl/RecordingPresenter.h"

namespace zephrin {
namespace {

using test::DataSource;
using test::OdbcRecorder;
using test::OdbcRecording;
using test::TableOn;

// A table of three rows on a fresh SQLite database.
DataSource Items(const std::string& Name = "items") {
  DataSource Ds = test::FreshSqlite();
  test::ExecSql(Ds, {"CREATE TABLE " + Name + " (id INTEGER PRIMARY KEY, name VARCHAR(20), m TEXT)",
                     "INSERT INTO " + Name + " VALUES (1, 'one', NULL), (2, 'two', NULL), (3, 'three', NULL)"});
  return Ds;
}

// The framework's read-only error, which names the dataset.
const std::string ReadOnlyError = std::string("Table1: ") + SDataSetReadOnly;

std::string ErrorOf(const std::function<void()>& Action) {
  try {
    Action();
  } catch (const Exception& E) {
    return E.Message();
  }
  return "no error";
}

TEST(EditRulesTest, ReadOnlyTableAndConnectionsWithoutChangesRefuseEdits) {
  {
    TableOn T(Items(), "items");
    T.Table->SetReadOnly(true);
    T.Table->Open();
    EXPECT_FALSE(T.Table->CanModify());
    EXPECT_EQ(ErrorOf([&] { T.Table->Edit(); }), ReadOnlyError);
    EXPECT_EQ(T.Table->State(), dsBrowse);
  }
  // A forward-only table: its rows are read once, nothing to change them on.
  {
    TableOn T(Items(), "items");
    T.Table->SetUniDirectional(true);
    T.Table->Open();
    EXPECT_FALSE(T.Table->CanModify());
    EXPECT_EQ(ErrorOf([&] { T.Table->Edit(); }), ReadOnlyError);
    EXPECT_EQ(ErrorOf([&] { T.Table->Append(); }), ReadOnlyError);
  }
  // A connection whose driver offers no cursor changes (cursor mode cmNone).
  TableOn T(Items(), "items");
  OdbcRecording R;
  OdbcRecorder::SetInfo(SQL_KEYSET_CURSOR_ATTRIBUTES1, 0);
  OdbcRecorder::SetInfo(SQL_STATIC_CURSOR_ATTRIBUTES1, 0);
  T.Table->Open();
  ASSERT_EQ(T.Db->CursorMode(), cmNone);
  EXPECT_FALSE(T.Table->CanModify());
  EXPECT_EQ(ErrorOf([&] { T.Table->Edit(); }), ReadOnlyError);
  EXPECT_EQ(ErrorOf([&] { T.Table->Append(); }), ReadOnlyError);
  EXPECT_EQ(ErrorOf([&] { T.Table->Delete(); }), ReadOnlyError);
}

TEST(EditRulesTest, CachedUpdatesChangeOnlyOnAClosedReadOnlyDatasetAndPostsStillWrite) {
  const DataSource Ds = Items();
  TableOn T(Ds, "items");
  EXPECT_EQ(ErrorOf([&] { T.Table->SetCachedUpdates(true); }), SDataSetMustReadOnly);
  EXPECT_FALSE(T.Table->CachedUpdates());
  T.Table->SetReadOnly(true);
  T.Table->SetCachedUpdates(true);
  EXPECT_TRUE(T.Table->CachedUpdates());
  T.Table->Open();
  EXPECT_EQ(ErrorOf([&] { T.Table->SetCachedUpdates(false); }), SDataSetOpen);
  EXPECT_TRUE(T.Table->CachedUpdates());
  T.Table->Close();
  T.Table->SetReadOnly(false);
  T.Table->Open();
  T.Table->Edit();
  T.Table->FieldByName("name")->SetAsString("uno");
  T.Table->Post();
  EXPECT_EQ(test::QuerySql(Ds, "SELECT name FROM items WHERE id = 1")[0][0], "uno");
}

// An update object that only keeps its side of the pairing.
class TKeptUpdateObject : public TODBCDataSetUpdateObject {
 public:
  using TODBCDataSetUpdateObject::TODBCDataSetUpdateObject;
  TODBCDataSet* GetDataSet() override { return FDataSet; }
  void SetDataSet(TODBCDataSet* Value) override { FDataSet = Value; }
  void Apply(TUpdateKind /*UpdateKind*/) override { ++Applied; }
  int Applied = 0;

 private:
  TODBCDataSet* FDataSet = nullptr;
};

TEST(EditRulesTest, UpdateObjectIsPairedWithOneDatasetAtATime) {
  TODBCTable A(nullptr), B(nullptr);
  EXPECT_EQ(ErrorOf([&] { A.ApplyUpdates(); }), SNoUpdateObject);
  auto U = std::make_unique<TKeptUpdateObject>(nullptr);
  A.SetUpdateObject(U.get());
  EXPECT_EQ(U->GetDataSet(), &A);
  EXPECT_EQ(ErrorOf([&] { A.ApplyUpdates(); }), "no error");
  EXPECT_EQ(U->Applied, 0);
  B.SetUpdateObject(U.get());
  EXPECT_EQ(A.UpdateObject(), nullptr);
  EXPECT_EQ(B.UpdateObject(), U.get());
  EXPECT_EQ(U->GetDataSet(), &B);
  B.SetUpdateObject(nullptr);
  EXPECT_EQ(U->GetDataSet(), nullptr);
  // Either side may go first.
  A.SetUpdateObject(U.get());
  U.reset();
  EXPECT_EQ(A.UpdateObject(), nullptr);
  auto V = std::make_unique<TKeptUpdateObject>(nullptr);
  {
    TODBCTable C(nullptr);
    C.SetUpdateObject(V.get());
  }
  EXPECT_EQ(V->GetDataSet(), nullptr);
}

TEST(EditRulesTest, OldValueIsTheValueBeforeTheEdit) {
  TableOn T(Items(), "items");
  T.Table->Open();
  TField* Name = T.Table->FieldByName("name");
  EXPECT_EQ(Name->OldValue().AsString(), "one");
  T.Table->Edit();
  Name->SetAsString("uno");
  EXPECT_EQ(Name->OldValue().AsString(), "one");
  EXPECT_EQ(Name->AsString(), "uno");
  T.Table->Post();
  EXPECT_EQ(Name->OldValue().AsString(), "uno");
  T.Table->Append();
  EXPECT_TRUE(Name->OldValue().IsNull());
  T.Table->Cancel();
}

TEST(EditRulesTest, RecordsAddedInOneCallAreInserted) {
  const DataSource Ds = Items();
  TableOn T(Ds, "items");
  T.Table->Open();
  T.Table->AppendRecord({Variant(7), Variant(std::string("seven"))});
  T.Table->InsertRecord({Variant(8), Variant(std::string("eight"))});
  EXPECT_EQ(T.Table->State(), dsBrowse);
  EXPECT_EQ(T.Table->RecordCount(), 5);
  EXPECT_EQ(test::QuerySql(Ds, "SELECT id, name FROM items WHERE id > 3 ORDER BY id"),
            (std::vector<std::vector<std::string>>{{"7", "seven"}, {"8", "eight"}}));
  // A refused record leaves the dataset browsing the rows it had.
  EXPECT_NE(ErrorOf([&] { T.Table->AppendRecord({Variant(7), Variant(std::string("again"))}); }), "no error");
  EXPECT_EQ(T.Table->State(), dsBrowse);
  EXPECT_EQ(T.Table->RecordCount(), 5);
}

TEST(EditRulesTest, RefreshOpensAgainAndShowsWhatOthersChanged) {
  const DataSource Ds = Items();
  TableOn T(Ds, "items");
  std::vector<std::string> Events;
  T.Table->SetBeforeClose([&](TDataSet*) { Events.push_back("BeforeClose"); });
  T.Table->SetAfterClose([&](TDataSet*) { Events.push_back("AfterClose"); });
  T.Table->SetBeforeOpen([&](TDataSet*) { Events.push_back("BeforeOpen"); });
  T.Table->SetAfterOpen([&](TDataSet*) { Events.push_back("AfterOpen"); });
  T.Table->Open();
  test::ExecSql(Ds, {"UPDATE items SET name = 'eins' WHERE id = 1"});
  Events.clear();
  T.Table->Refresh();
  EXPECT_EQ(Events, (std::vector<std::string>{"BeforeClose", "AfterClose", "BeforeOpen", "AfterOpen"}));
  EXPECT_EQ(T.Table->FieldByName("name")->AsString(), "eins");
}

// The engine's statements reach the driver with the texts it builds, the
// positioned clause turned into the row's key and old values.
TEST(EditRulesTest, StatementTextsReachTheDriver) {
  const DataSource Ds = test::MariaDB();
  test::ExecSql(Ds, {"DROP TABLE IF EXISTS edit_texts",
                     "CREATE TABLE edit_texts (id INTEGER PRIMARY KEY, b VARCHAR(10), d DATE, m TEXT)",
                     "INSERT INTO edit_texts VALUES (1, 'x', NULL, NULL)"});
  TableOn T(Ds, "edit_texts");
  T.Table->Open();
  OdbcRecording R;
  T.Table->Edit();
  T.Table->FieldByName("b")->SetAsString("y");
  T.Table->Post();
  T.Table->Append();
  T.Table->FieldByName("id")->SetAsInteger(2);
  T.Table->FieldByName("m")->SetAsString("memo");
  T.Table->Post();
  // The catalog questions asked before the first change name the table in
  // their parameters, not in their texts.
  std::vector<std::string> Texts;
  for (const auto& C : OdbcRecorder::Calls("SQLPrepare"))
    if (C.args[1].find("edit_texts") != std::string::npos) Texts.push_back(C.args[1]);
  EXPECT_EQ(Texts, (std::vector<std::string>{
                       "\"UPDATE edit_texts SET id = ?, b = ?, d = ? WHERE id = ? AND b = ? AND d IS NULL\"",
                       "\"INSERT INTO edit_texts (id, b, d, m)  VALUES  (?, ?, ?, ?) \""}));
  // The memo written through a blob stream goes as a long text parameter.
  bool MemoParameter = false;
  for (const auto& C : OdbcRecorder::Calls("SQLBindParameter"))
    if (C.args[1] == "4" && C.args[4] == "SQL_LONGVARCHAR") MemoParameter = true;
  EXPECT_TRUE(MemoParameter);
  EXPECT_EQ(test::QuerySql(Ds, "SELECT b, m FROM edit_texts ORDER BY id"),
            (std::vector<std::vector<std::string>>{{"y", "<null>"}, {"<null>", "memo"}}));
}

// A driver that says it carries out positioned statements gets them as
// built (MariaDB's connector does, without saying so).
// A statement of the engine's own is prepared and bound once: later rows
// only fill its parameters, and each row gets its own values.
TEST(EditRulesTest, RepeatedChangesReuseTheStatementAndItsBindings) {
  const DataSource Ds = test::MariaDB();
  test::ExecSql(
      Ds, {"DROP TABLE IF EXISTS edit_reuse", "CREATE TABLE edit_reuse (id INTEGER PRIMARY KEY, b VARCHAR(10), d DATE)",
           "INSERT INTO edit_reuse VALUES (1, 'a', '2020-01-01'), (2, 'b', '2020-01-02'), "
           "(3, 'c', '2020-01-03'), (4, 'd', '2020-01-04')"});
  TableOn T(Ds, "edit_reuse");
  T.Table->Open();
  const auto Change = [&](const char* Value) {
    T.Table->Edit();
    T.Table->FieldByName("b")->SetAsString(Value);
    T.Table->Post();
    T.Table->Next();
  };
  Change("w");
  OdbcRecording R;
  Change("xx");
  Change("");
  Change("zzzzzzzzzz");
  EXPECT_TRUE(OdbcRecorder::Calls("SQLPrepare").empty());
  EXPECT_TRUE(OdbcRecorder::Calls("SQLBindParameter").empty());
  EXPECT_EQ(OdbcRecorder::Calls("SQLExecute").size(), 3u);
  EXPECT_EQ(test::QuerySql(Ds, "SELECT b, d FROM edit_reuse ORDER BY id"),
            (std::vector<std::vector<std::string>>{
                {"w", "2020-01-01"}, {"xx", "2020-01-02"}, {"", "2020-01-03"}, {"zzzzzzzzzz", "2020-01-04"}}));
}

TEST(EditRulesTest, PositionedStatementsGoToADriverThatOffersThem) {
  const DataSource Ds = test::MariaDB();
  test::ExecSql(Ds, {"DROP TABLE IF EXISTS edit_positioned",
                     "CREATE TABLE edit_positioned (id INTEGER PRIMARY KEY, b VARCHAR(10))",
                     "INSERT INTO edit_positioned VALUES (1, 'x'), (2, 'y'), (3, 'z')"});
  TableOn T(Ds, "edit_positioned");
  OdbcRecording R;
  OdbcRecorder::SetInfo(SQL_POSITIONED_STATEMENTS, SQL_PS_POSITIONED_UPDATE | SQL_PS_POSITIONED_DELETE);
  T.Table->Open();
  T.Table->Next();
  T.Table->Edit();
  T.Table->FieldByName("b")->SetAsString("w");
  T.Table->Post();
  T.Table->Next();
  T.Table->Delete();
  std::vector<std::string> Texts;
  for (const auto& C : OdbcRecorder::Calls("SQLPrepare"))
    if (C.args[1].find("CURRENT OF") != std::string::npos) Texts.push_back(C.args[1]);
  ASSERT_EQ(Texts.size(), 2u);
  EXPECT_EQ(Texts[0].rfind("\"UPDATE edit_positioned SET id = ?, b = ? WHERE CURRENT OF S", 0), 0u) << Texts[0];
  EXPECT_EQ(Texts[1].rfind("\"DELETE FROM edit_positioned WHERE CURRENT OF S", 0), 0u) << Texts[1];
  EXPECT_EQ(test::QuerySql(Ds, "SELECT id, b FROM edit_positioned ORDER BY id"),
            (std::vector<std::vector<std::string>>{{"1", "x"}, {"2", "w"}}));
}

// Information at a step that must succeed is shown, and the change is made
// whole.
TEST(EditRulesTest, InformationAtAStrictStepIsShownAndTheChangeGoesOn) {
  const DataSource Ds = test::MariaDB();
  test::ExecSql(Ds, {"DROP TABLE IF EXISTS edit_info", "CREATE TABLE edit_info (id INTEGER PRIMARY KEY, b VARCHAR(10))",
                     "INSERT INTO edit_info VALUES (1, 'x')"});
  auto Presenter = std::make_shared<TRecordingPresenter>();
  TPresenterScope Scope(Presenter);
  TableOn T(Ds, "edit_info");
  T.Table->Open();
  // A first change asks the catalog what it needs; the second one runs the
  // update alone.
  T.Table->Edit();
  T.Table->FieldByName("b")->SetAsString("w");
  T.Table->Post();
  OdbcRecording R;
  OdbcRecorder::Inject(
      {"SQLExecute", 1, {}, SQL_SUCCESS_WITH_INFO, {{"01000", "the driver notes something"}}, test::RealCall::Make});
  T.Table->Edit();
  T.Table->FieldByName("b")->SetAsString("y");
  T.Table->Post();
  EXPECT_EQ(T.Table->State(), dsBrowse);
  ASSERT_EQ(Presenter->MessageTexts().size(), 1u);
  EXPECT_NE(Presenter->MessageTexts()[0].find("the driver notes something"), std::string::npos);
  EXPECT_EQ(test::QuerySql(Ds, "SELECT b FROM edit_info")[0][0], "y");
}

}  // namespace
}  // namespace zephrin
