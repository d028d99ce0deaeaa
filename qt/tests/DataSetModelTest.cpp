// The dataset model on the real drivers: Qt's model tester on a table of
// 100,000 rows, scrolling to its end through the block cache, values in
// their Qt types, and following the dataset's data events.
#include <QAbstractItemModelTester>
#include <QDate>
#include <QDateTime>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <iostream>
#include <map>
#include <string>

#include "QtTestSupport.h"
#include "support/OdbcRecorder.h"
#include "zephrin/db/Field.h"
#include "zephrin/qt/DataSetModel.h"
#include "zephrin/rtl/ScriptedPresenter.h"

namespace zephrin::qt::test {
namespace {

using zephrin::test::ExecSql;
using zephrin::test::OdbcRecorder;

// The SQL below spells the same number out in its text, so both must change together.
constexpr int BigRows = 100000;

// The table of 100,000 rows, made on the server.
std::vector<std::string> BigTable(const std::string& Kind) {
  // The table is dropped first so that a run can start over one left by an earlier run.
  std::vector<std::string> Sql{"DROP TABLE IF EXISTS qt_big"};
  if (Kind == "postgres") {
    Sql.push_back(
        "CREATE TABLE qt_big (id INTEGER PRIMARY KEY, name VARCHAR(40) NOT NULL, price NUMERIC(10,2), "
        "born DATE, ratio DOUBLE PRECISION)");
    // Row n carries values derived from n: row 5 has price 1.25, a date of 2024-01-06 and ratio
    // 0.625.
    Sql.push_back(
        "INSERT INTO qt_big SELECT n, 'name ' || n, n * 0.25, DATE '2024-01-01' + (n % 365), n / 8.0 "
        "FROM generate_series(1, 100000) AS n");
  } else {
    Sql.push_back(
        "CREATE TABLE qt_big (id INTEGER PRIMARY KEY, name VARCHAR(40) NOT NULL, price DECIMAL(10,2), "
        "born DATE, ratio DOUBLE PRECISION)");
    const bool Maria = Kind == "mariadb";
    // MariaDB limits the steps of a recursive query by this session setting, and the series below
    // needs about 100,000 of them.
    if (Maria) Sql.push_back("SET SESSION max_recursive_iterations = 1000000");
    // The dialects differ in joining text and adding days: MariaDB reads || as a logical OR by
    // default, so it needs CONCAT, while the other branch uses || and date() with a day offset.
    Sql.push_back(std::string("INSERT INTO qt_big (id, name, price, born, ratio) WITH RECURSIVE s(n) AS (SELECT 1 "
                              "UNION ALL SELECT n + 1 FROM s WHERE n < 100000) SELECT n, ") +
                  (Maria ? "CONCAT('name ', n), n * 0.25, DATE_ADD('2024-01-01', INTERVAL (n % 365) DAY)"
                         : "'name ' || n, n * 0.25, date('2024-01-01', '+' || (n % 365) || ' days')") +
                  ", n / 8.0 FROM s");
  }
  return Sql;
}

// What the recorder saw of the fetches: calls that moved the cursor with no
// column bound (counting the rows), and rows whose values were fetched.
struct TFetchFigures {
  long CountingFetches = 0;
  long RowsWithValues = 0;
};

// The recorded calls are replayed in order, keeping for each statement handle whether a column is
// bound and how many rows a fetch asks for. Every successful fetch is then counted by the state
// its statement had at that moment.
TFetchFigures FetchFigures() {
  TFetchFigures Figures;
  std::map<std::string, bool> Bound;
  std::map<std::string, long> ArraySize;
  for (const auto& Call : OdbcRecorder::Calls()) {
    if (Call.args.empty()) continue;
    const std::string& Stmt = Call.args[0];
    if (Call.name == "SQLBindCol" && Call.args.size() > 2 && Call.args[2] != "unbind") Bound[Stmt] = true;
    // Unbinding returns the statement to counting mode, so a handle that is used again is judged
    // afresh.
    if (Call.name == "SQLFreeStmt" && Call.args.size() > 1 && Call.args[1] == "SQL_UNBIND") Bound[Stmt] = false;
    if (Call.name == "SQLSetStmtAttr" && Call.args.size() > 2 && Call.args[1] == "SQL_ATTR_ROW_ARRAY_SIZE")
      ArraySize[Stmt] = std::stol(Call.args[2]);
    if ((Call.name == "SQLFetch" || Call.name == "SQLFetchScroll") && SQL_SUCCEEDED(Call.rc)) {
      if (Bound[Stmt])
        Figures.RowsWithValues += std::max(ArraySize[Stmt], 1L);
      else
        ++Figures.CountingFetches;
    }
  }
  return Figures;
}

class DataSetModelTest : public ::testing::TestWithParam<TSourceCase> {};

TEST_P(DataSetModelTest, PassesTheModelTesterAndScrollsTo100000RowsWithoutReadingThemAll) {
  const DataSource Ds = GetParam().Make();
  ZEPHRIN_REQUIRE_SERVER(Ds);
  ExecSql(Ds, BigTable(Ds.kind));
  auto Db = OpenDatabase(Ds);
  TScriptedPresenter* Messages = nullptr;
  auto Scripted = std::make_shared<TScriptedPresenter>();
  // The raw pointer keeps the presenter's messages within reach for the check at the end of the
  // test.
  Messages = Scripted.get();
  TPresenterScope Scope(Scripted);

  // Recording starts after the table is filled and before it is opened, so the figures leave out
  // the setup.
  zephrin::test::OdbcRecording Recording;
  auto Table = OpenTable(*Db, "qt_big", "id");
  TDataSetModel Model(Table.get());
  ASSERT_EQ(Model.rowCount(), BigRows);
  ASSERT_EQ(Model.columnCount(), 5);
  EXPECT_EQ(Model.headerData(1, Qt::Horizontal).toString().toUpper(), QStringLiteral("NAME"));

  QTableView View;
  View.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  View.resize(800, 600);
  View.setModel(&Model);
  View.show();
  // The wait lets the event loop run, so the view can lay itself out and paint its first page.
  QTest::qWait(20);
  EXPECT_EQ(Model.data(Model.index(0, 0)).toInt(), 1);
  View.scrollToBottom();
  (void)View.grab();  // paints the last page
  // A point three pixels above the viewport's lower edge finds the last visible row, which shows
  // that the view really scrolled to the end.
  const QModelIndex Last = View.indexAt(QPoint(5, View.viewport()->height() - 3));
  EXPECT_EQ(Model.data(Model.index(BigRows - 1, 0)).toInt(), BigRows);
  EXPECT_EQ(Model.data(Model.index(BigRows - 1, 1)).toString(), QStringLiteral("name 100000"));
  EXPECT_EQ(Last.row(), BigRows - 1);

  // The figures are taken before the model tester runs, because it asks for many more cells.
  const TFetchFigures Figures = FetchFigures();
  std::cout << "[ figures  ] " << GetParam().Name << ": " << BigRows << " rows; to show the first and the last page "
            << Figures.RowsWithValues << " rows were fetched with their values, "
            << Figures.CountingFetches << " fetch calls counted the rows without values; the model moved the dataset "
            << Model.PageLoads() << " time(s)" << std::endl;
  // Fewer than 1,000 of the 100,000 rows is under one percent, far below what reading the whole
  // table would give.
  EXPECT_LT(Figures.RowsWithValues, 1000);
  EXPECT_LE(Model.PageLoads(), 3);

  // Qt's tester goes over every index of the model and checks its answers.
  TWarningCatcher Warnings;
  {
    // In Warning mode the tester logs its findings instead of aborting, and the catcher made
    // before it collects them. The inner block ends the tester before the warnings are compared
    // with an empty list.
    QAbstractItemModelTester Tester(&Model, QAbstractItemModelTester::FailureReportingMode::Warning);
    View.scrollToTop();
    (void)View.grab();
  }
  EXPECT_EQ(Warnings.Warnings(), std::vector<std::string>{});
  EXPECT_EQ(Messages->Messages(), std::vector<std::string>{});
}

TEST_P(DataSetModelTest, ValuesComeInTheirQtTypes) {
  const DataSource Ds = GetParam().Make();
  ZEPHRIN_REQUIRE_SERVER(Ds);
  const bool Pg = Ds.kind == "postgres";
  // The column type is spelled DOUBLE PRECISION for PostgreSQL and DOUBLE for the other sources.
  // The last column is left null to check the empty variant.
  ExecSql(Ds, {"DROP TABLE IF EXISTS qt_types",
               std::string("CREATE TABLE qt_types (id INTEGER PRIMARY KEY, name VARCHAR(20), price DECIMAL(10,2), "
                           "born DATE, seen TIMESTAMP NULL, ratio ") +
                   (Pg ? "DOUBLE PRECISION" : "DOUBLE") + ", note VARCHAR(20))",
               "INSERT INTO qt_types VALUES (7, 'Ada', 1234.50, '1990-05-17', '2024-03-01 12:34:56', 0.125, NULL)"});
  auto Db = OpenDatabase(Ds);
  auto Table = OpenTable(*Db, "qt_types");
  TDataSetModel Model(Table.get());
  ASSERT_EQ(Model.rowCount(), 1);
  struct TExpect {
    int Column;
    QMetaType::Type Type;
    QVariant Value;
  };
  const TExpect Cases[] = {
      {0, QMetaType::Int, 7},
      {1, QMetaType::QString, QStringLiteral("Ada")},
      {2, QMetaType::Double, 1234.5},  // the drivers' DECIMAL columns are floating-point fields
      {3, QMetaType::QDate, QDate(1990, 5, 17)},
      {4, QMetaType::QDateTime, QDateTime(QDate(2024, 3, 1), QTime(12, 34, 56))},
      {5, QMetaType::Double, 0.125},
  };
  for (const TExpect& C : Cases) {
    // The column's header is added to any failure message, so a wrong case can be told from the
    // others in the loop.
    SCOPED_TRACE(Model.headerData(C.Column, Qt::Horizontal).toString().toStdString());
    const QVariant V = Model.data(Model.index(0, C.Column), Qt::EditRole);
    // The type is checked apart from the value because QVariant can compare an integer and a
    // double as equal.
    EXPECT_EQ(V.typeId(), C.Type) << V.typeName();
    EXPECT_EQ(V, C.Value) << V.toString().toStdString();
  }
  // Null is an empty variant; numbers are right-aligned.
  EXPECT_FALSE(Model.data(Model.index(0, 6)).isValid());
  EXPECT_TRUE(Model.data(Model.index(0, 2), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
}

TEST_P(DataSetModelTest, FollowsRefreshFilterAndPostsMadeElsewhere) {
  const DataSource Ds = GetParam().Make();
  ZEPHRIN_REQUIRE_SERVER(Ds);
  std::vector<std::string> Setup{"DROP TABLE IF EXISTS qt_follow",
                                 "CREATE TABLE qt_follow (id INTEGER PRIMARY KEY, name VARCHAR(20))"};
  for (int I = 1; I <= 20; ++I)
    Setup.push_back("INSERT INTO qt_follow VALUES (" + std::to_string(I) + ", 'row " + std::to_string(I) + "')");
  ExecSql(Ds, Setup);
  auto Db = OpenDatabase(Ds);
  auto Table = OpenTable(*Db, "qt_follow", "id");
  TDataSetModel Model(Table.get());
  ASSERT_EQ(Model.rowCount(), 20);
  // The spies are attached after the first load, so they count only what the steps below cause.
  QSignalSpy Resets(&Model, &QAbstractItemModel::modelReset);
  QSignalSpy Changes(&Model, &QAbstractItemModel::dataChanged);

  // A row added on the server shows after a refresh of the dataset.
  ExecSql(Ds, {"INSERT INTO qt_follow VALUES (21, 'row 21')"});
  // Closing and opening again runs the query anew, which brings in the row inserted behind the
  // dataset's back.
  Table->Close();
  Table->Open();
  EXPECT_EQ(Model.rowCount(), 21);
  EXPECT_EQ(Model.data(Model.index(20, 1)).toString(), QStringLiteral("row 21"));

  // A condition on the server narrows the rows.
  Table->FilterParams().SetText("id > 15");
  Table->SetFiltered(true);
  // Ids 16 to 21 satisfy the condition, which makes six rows, the first of them with id 16.
  EXPECT_EQ(Model.rowCount(), 6);
  EXPECT_EQ(Model.data(Model.index(0, 0)).toInt(), 16);
  Table->SetFiltered(false);
  EXPECT_EQ(Model.rowCount(), 21);
  // At least three resets are expected: one for reopening, one for the filter going on and one for
  // it going off.
  EXPECT_GE(Resets.count(), 3);

  // A post made through the dataset by other code shows in the row.
  ASSERT_EQ(Model.data(Model.index(4, 1)).toString(), QStringLiteral("row 5"));
  Table->First();
  // Four steps from the first record reach row index 4, the record with id 5 that was read through
  // the model above.
  Table->MoveBy(4);
  Table->Edit();
  Table->FieldByName("name")->SetAsString("changed");
  // Cleared right before the post, so that signals from moving and editing do not count for it.
  Changes.clear();
  Table->Post();
  EXPECT_GE(Changes.count(), 1);
  EXPECT_EQ(Model.data(Model.index(4, 1)).toString(), QStringLiteral("changed"));
  // Reading the data again shows that the new value was stored and not just held in the model.
  Table->Refresh();
  EXPECT_EQ(Model.data(Model.index(4, 1)).toString(), QStringLiteral("changed"));

  // Closing empties the model; the dataset going away leaves it empty.
  Table->Close();
  EXPECT_EQ(Model.rowCount(), 0);
  EXPECT_EQ(Model.columnCount(), 0);
  Table->Open();
  EXPECT_EQ(Model.rowCount(), 21);
  // The dataset is destroyed while the model still exists, so the model must let go of its pointer
  // and report no rows.
  Table.reset();
  EXPECT_EQ(Model.DataSet(), nullptr);
  EXPECT_EQ(Model.rowCount(), 0);
}

// The whole suite runs once for each source in the list, and SourceName supplies the name of each
// run.
INSTANTIATE_TEST_SUITE_P(Sources, DataSetModelTest, ::testing::ValuesIn(ModelSources()), SourceName);

}  // namespace
}  // namespace zephrin::qt::test
