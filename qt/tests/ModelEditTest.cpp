// Editing through the dataset model: a cell written reaches the server, a
// value the server refuses leaves the cell as the server has it and shows
// the server's text, rows are appended and deleted.
#include <QSignalSpy>

#include <string>

#include "QtTestSupport.h"
#include "zephrin/db/Field.h"
#include "zephrin/qt/DataSetModel.h"
#include "zephrin/rtl/ScriptedPresenter.h"

namespace zephrin::qt::test {
namespace {

using zephrin::test::ExecSql;
using zephrin::test::QuerySql;

// The server's own words for the two refusals.
struct TRefusalTexts {
  const char* NotNull;
  const char* Duplicate;
};

// A kind other than "postgres" or "mariadb" gets the SQLite wording. The texts are fragments to
// search for, so the rest of a message, such as the constraint or column name, may differ.
TRefusalTexts RefusalTexts(const std::string& Kind) {
  if (Kind == "postgres") return {"null value in column", "duplicate key value violates unique constraint"};
  if (Kind == "mariadb") return {"cannot be null", "Duplicate entry"};
  return {"NOT NULL constraint failed", "UNIQUE constraint failed"};
}

// Each test starts from the same three rows and runs once per data source. Model points to Table
// and Table to Db, so their lifetimes must nest in that order.
class ModelEditTest : public ::testing::TestWithParam<TSourceCase> {
 protected:
  void SetUp() override {
    Ds = GetParam().Make();
    ZEPHRIN_REQUIRE_SERVER(Ds);
    // TearDown leaves the table in place, so a server that keeps its data still has it at the next
    // test; dropping it first makes the CREATE succeed.
    ExecSql(Ds, {"DROP TABLE IF EXISTS qt_edit",
                 "CREATE TABLE qt_edit (id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL, qty INTEGER)",
                 "INSERT INTO qt_edit VALUES (1, 'one', 10)", "INSERT INTO qt_edit VALUES (2, 'two', 20)",
                 "INSERT INTO qt_edit VALUES (3, 'three', 30)"});
    Db = OpenDatabase(Ds);
    // Ordering by id fixes which record a row index means: row 0 is id 1, row 1 is id 2, row 2 is
    // id 3. The tests rely on this throughout.
    Table = OpenTable(*Db, "qt_edit", "id");
    // A null name is left for the server to refuse.
    Table->FieldByName("name")->SetRequired(false);
    Model = std::make_unique<TDataSetModel>(Table.get());
  }
  // Released from the user inwards: the model first, then its table, then the database. Doing it
  // here rather than in the destructor keeps Scope, which is destroyed before them, in place while
  // they close.
  void TearDown() override {
    Model.reset();
    Table.reset();
    Db.reset();
  }

  std::string OnServer(const std::string& Sql) {
    const auto Rows = QuerySql(Ds, Sql);
    return Rows.empty() || Rows[0].empty() ? "<none>" : Rows[0][0];
  }

  DataSource Ds;
  std::unique_ptr<TODBCDatabase> Db;
  std::unique_ptr<TODBCTable> Table;
  std::unique_ptr<TDataSetModel> Model;
  // Must stay declared before Scope, whose initializer uses it.
  std::shared_ptr<TScriptedPresenter> Messages = std::make_shared<TScriptedPresenter>();
  TPresenterScope Scope{Messages};
};

TEST_P(ModelEditTest, AnEditedCellChangesTheRowOnTheServer) {
  ASSERT_EQ(Model->rowCount(), 3);
  QSignalSpy Changes(Model.get(), &QAbstractItemModel::dataChanged);
  EXPECT_TRUE(Model->flags(Model->index(1, 1)) & Qt::ItemIsEditable);
  // No submit follows: an edit to an existing row has to be stored by setData itself, as the
  // queries below confirm.
  ASSERT_TRUE(Model->setData(Model->index(1, 1), QStringLiteral("deux")));
  ASSERT_TRUE(Model->setData(Model->index(2, 2), 33));
  EXPECT_EQ(OnServer("SELECT name FROM qt_edit WHERE id = 2"), "deux");
  EXPECT_EQ(OnServer("SELECT qty FROM qt_edit WHERE id = 3"), "33");
  EXPECT_EQ(Model->data(Model->index(1, 1)).toString(), QStringLiteral("deux"));
  EXPECT_EQ(Model->data(Model->index(2, 2)).toInt(), 33);
  // A lower bound, because the model may announce one edit with more than one signal.
  EXPECT_GE(Changes.count(), 2);
  // Setting a cell to null clears the value.
  ASSERT_TRUE(Model->setData(Model->index(0, 2), QVariant()));
  EXPECT_EQ(OnServer("SELECT qty FROM qt_edit WHERE id = 1"), "<null>");
  EXPECT_FALSE(Model->data(Model->index(0, 2)).isValid());
  // Accepted edits must not show any message.
  EXPECT_EQ(Messages->Messages(), std::vector<std::string>{});
}

// Both cases run on the same model, so the second also shows that the first refusal left the table
// fit for further edits.
TEST_P(ModelEditTest, ARefusedValueLeavesTheServersValueAndShowsTheServersText) {
  const TRefusalTexts Texts = RefusalTexts(Ds.kind);
  struct TCase {
    const char* What;
    int Row;
    int Column;
    QVariant Value;
    const char* Text;
    QVariant Kept;
  };
  // Both cases aim at row 1, the record with id 2. Writing 1 into its key collides with row 0, so
  // the server refuses it and the cell must read 2 again.
  const TCase Cases[] = {
      {"NOT NULL", 1, 1, QVariant(), Texts.NotNull, QStringLiteral("two")},
      {"duplicate key", 1, 0, 1, Texts.Duplicate, 2},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    // Messages pile up over the loop, so each case compares with the count before it: 0 to 1 in
    // the first, 1 to 2 in the second.
    const std::size_t Before = Messages->Messages().size();
    QSignalSpy Changes(Model.get(), &QAbstractItemModel::dataChanged);
    EXPECT_FALSE(Model->setData(Model->index(C.Row, C.Column), C.Value));
    const auto Shown = Messages->Messages();
    ASSERT_EQ(Shown.size(), Before + 1);
    EXPECT_NE(Shown.back().find(C.Text), std::string::npos) << Shown.back();
    EXPECT_EQ(Model->data(Model->index(C.Row, C.Column)), C.Kept);
    EXPECT_GE(Changes.count(), 1);  // the view shows the kept value again
    // A refused edit is given up, not left pending in an edit state.
    EXPECT_EQ(Table->State(), dsBrowse);
  }
  EXPECT_EQ(OnServer("SELECT name FROM qt_edit WHERE id = 2"), "two");
  EXPECT_EQ(OnServer("SELECT COUNT(*) FROM qt_edit"), "3");
  // The next edit goes through as usual.
  EXPECT_TRUE(Model->setData(Model->index(1, 1), QStringLiteral("zwei")));
  EXPECT_EQ(OnServer("SELECT name FROM qt_edit WHERE id = 2"), "zwei");
}

TEST_P(ModelEditTest, RowsAreAppendedAndDeleted) {
  QSignalSpy Inserted(Model.get(), &QAbstractItemModel::rowsInserted);
  // Rows are added at the end only.
  EXPECT_FALSE(Model->insertRows(0, 1));
  // The only accepted position is the current row count, here 3.
  ASSERT_TRUE(Model->insertRows(3, 1));
  EXPECT_EQ(Model->rowCount(), 4);
  EXPECT_EQ(Inserted.count(), 1);
  // The new row exists only as the table's pending insert until submit posts it.
  EXPECT_EQ(Table->State(), dsInsert);
  // Unlike cells of stored rows, cells of the pending row are collected locally, so the NOT NULL
  // name may still be missing at this point.
  ASSERT_TRUE(Model->setData(Model->index(3, 0), 4));
  ASSERT_TRUE(Model->setData(Model->index(3, 1), QStringLiteral("four")));
  EXPECT_EQ(Model->data(Model->index(3, 1)).toString(), QStringLiteral("four"));
  EXPECT_EQ(OnServer("SELECT COUNT(*) FROM qt_edit"), "3");  // not posted yet
  ASSERT_TRUE(Model->submit());
  EXPECT_EQ(OnServer("SELECT name FROM qt_edit WHERE id = 4"), "four");
  EXPECT_EQ(Model->rowCount(), 4);
  EXPECT_EQ(Model->data(Model->index(3, 1)).toString(), QStringLiteral("four"));

  // A new row the server refuses stays to be corrected; revert drops it.
  ASSERT_TRUE(Model->insertRows(4, 1));
  // Id 1 is already taken, so the refusal comes at submit and not when the cell is set.
  ASSERT_TRUE(Model->setData(Model->index(4, 0), 1));
  ASSERT_TRUE(Model->setData(Model->index(4, 1), QStringLiteral("again")));
  EXPECT_FALSE(Model->submit());
  // Exactly one message also proves that the earlier successful append showed none.
  ASSERT_EQ(Messages->Messages().size(), 1u);
  EXPECT_NE(Messages->Messages()[0].find(RefusalTexts(Ds.kind).Duplicate), std::string::npos);
  EXPECT_EQ(Model->rowCount(), 5);
  Model->revert();
  EXPECT_EQ(Model->rowCount(), 4);
  EXPECT_EQ(Table->State(), dsBrowse);

  // Deleting rows deletes their records.
  ASSERT_TRUE(Model->removeRows(0, 2));
  EXPECT_EQ(Model->rowCount(), 2);
  EXPECT_EQ(OnServer("SELECT COUNT(*) FROM qt_edit"), "2");
  // Rows 0 and 1 were ids 1 and 2, so ids 3 and 4 remain: a count of 2 and a minimum of 3.
  EXPECT_EQ(OnServer("SELECT MIN(id) FROM qt_edit"), "3");
  EXPECT_EQ(Model->data(Model->index(0, 1)).toString(), QStringLiteral("three"));
  // Two rows are left, so five rows from row 1 run past the end and the request is refused.
  EXPECT_FALSE(Model->removeRows(1, 5));
}

// SourceName puts the source's name at the end of each test's name, so a failure tells which
// server it came from.
INSTANTIATE_TEST_SUITE_P(Sources, ModelEditTest, ::testing::ValuesIn(ModelSources()), SourceName);

}  // namespace
}  // namespace zephrin::qt::test
