// The table component where the recorder shows what a real driver cannot:
// the exact text handed to the driver, and a connection whose driver
// reports no cursor capabilities.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ConnectionFixture.h"
#include "support/OdbcRecorder.h"
#include "support/TestSupport.h"
#include "zephrin/components/Database.h"
#include "zephrin/components/Table.h"
#include "zephrin/db/Field.h"
#include "zephrin/engine/Diagnostics.h"
#include "zephrin/engine/Messages.h"

namespace zephrin {
namespace {

using test::OdbcRecorder;
using test::OdbcRecording;

// A SQLite database holding the CUSTOMER rows 4, 7 and 6, and a table on
// it (closed); the table goes before its database.
struct Customers {
  test::DataSource Ds = test::FreshSqlite();
  TODBCDatabase Db{nullptr};
  TODBCTable Table{nullptr};
  Customers() {
    test::ExecSql(Ds, {"CREATE TABLE CUSTOMER (ID INTEGER, NAME VARCHAR(20))", "INSERT INTO CUSTOMER VALUES (4, 'd')",
                       "INSERT INTO CUSTOMER VALUES (7, 'b')", "INSERT INTO CUSTOMER VALUES (6, 'a')"});
    test::UseDataSource(Db, Ds);
    Table.SetDataBase(&Db);
    Table.SetTableName("CUSTOMER");
  }
};

// Every line of a parameter list ends with a line break in the statement.
TEST(TableRecorderTest, PreparedTextKeepsTheLineBreaksOfTheParameterLists) {
  Customers C;
  TODBCTable& T = C.Table;
  T.FilterParams().Add("ID > 5");
  T.SetFiltered(true);
  T.IndexParams().Add("NAME");
  T.SetActiveIndex(true);
  OdbcRecording R;
  T.Open();
  // Opening a filtered table prepares the text, then applies the filter
  // once more (test execution and re-execution): the same text each time.
  const std::string Text = "\"SELECT * FROM CUSTOMER WHERE ID > 5\r\n ORDER BY NAME\r\n\"";
  const auto Prepared = OdbcRecorder::Calls("SQLPrepare");
  ASSERT_FALSE(Prepared.empty());
  for (const auto& C : Prepared) EXPECT_EQ(C.args[1], Text);
  for (const auto& C : OdbcRecorder::Calls("SQLExecDirect")) EXPECT_EQ(C.args[1], Text);
  EXPECT_EQ(T.FieldByName("ID")->AsInteger(), 6);
  T.Next();
  EXPECT_EQ(T.FieldByName("ID")->AsInteger(), 7);
}

// A connection whose driver offers no way to scroll (cursor mode cmNone)
// gets forward-only statements, and its datasets keep the unidirectional
// rules.
TEST(TableRecorderTest, DatasetOnAConnectionWithoutCursorModeIsForwardOnly) {
  Customers C;
  TODBCTable& T = C.Table;
  OdbcRecording R;
  OdbcRecorder::SetInfo(SQL_KEYSET_CURSOR_ATTRIBUTES1, 0);
  OdbcRecorder::SetInfo(SQL_STATIC_CURSOR_ATTRIBUTES1, 0);
  T.Open();
  ASSERT_EQ(C.Db.CursorMode(), cmNone);
  bool ForwardOnly = false;
  for (const auto& C : OdbcRecorder::Calls("SQLSetStmtAttr"))
    if (C.args[1] == "SQL_ATTR_CURSOR_TYPE") ForwardOnly = C.args[2] == std::to_string(SQL_CURSOR_FORWARD_ONLY);
  EXPECT_TRUE(ForwardOnly);
  EXPECT_EQ(T.FieldByName("ID")->AsInteger(), 4);
  T.Next();
  EXPECT_EQ(T.FieldByName("ID")->AsInteger(), 7);
  try {
    T.Prior();
    ADD_FAILURE() << "moved backwards";
  } catch (const EDatabaseError& E) {
    EXPECT_EQ(E.Message(), SCurUniDirectional);
  }
  T.Last();
  EXPECT_EQ(T.FieldByName("ID")->AsInteger(), 6);
}

// The filter text passes its test, then the cursor's own statement fails to
// take it: the statement no longer holds the rows shown, so the dataset
// closes with the driver's error, and opens again as it was.
TEST(TableRecorderTest, ReexecutionThatFailsAfterTheTextTestClosesTheDataset) {
  Customers C;
  TODBCTable& T = C.Table;
  OdbcRecording R;
  T.Open();
  T.FilterParams().Add("ID > 5");
  const std::string Cursor = OdbcRecorder::HandleName(T.Handle());
  OdbcRecorder::Inject({"SQLPrepare",
                        1,
                        [Cursor](const test::OdbcCall& Call) { return Call.args[0] == Cursor; },
                        SQL_ERROR,
                        {{"HY000", "the statement was refused"}},
                        test::RealCall::Skip});
  try {
    T.SetFiltered(true);
    ADD_FAILURE() << "the failed re-execution passed";
  } catch (const EODBCError& E) {
    EXPECT_NE(E.Message().find("the statement was refused"), std::string::npos) << E.Message();
  }
  EXPECT_FALSE(T.GetActive());
  EXPECT_FALSE(T.Filtered());
  T.Open();
  EXPECT_EQ(T.RecordCount(), 3);
}

}  // namespace
}  // namespace zephrin

namespace zephrin {
namespace {

// What switching and changing the filter settings does, and does not, send
// to the driver.
TEST(TableRecorderTest, FilterSettingsReachTheServerOnlyWhenSwitched) {
  Customers C;
  TODBCTable& T = C.Table;
  T.Open();
  T.Next();

  OdbcRecording R;
  // An empty condition: nothing is executed, the flag is set, the first
  // record is current.
  T.SetFiltered(true);
  EXPECT_TRUE(T.Filtered());
  EXPECT_TRUE(OdbcRecorder::Calls("SQLExecDirect").empty());
  EXPECT_EQ(T.FieldByName("ID")->AsInteger(), 4);
  T.SetFiltered(false);

  // The same text assigned again leaves the list alone.
  int Changes = 0;
  T.FilterParams().SetOnChange([&](TObject*) { ++Changes; });
  TStringList Same;
  Same.SetText(T.FilterParams().Text());
  T.SetFilterParams(Same);
  EXPECT_EQ(Changes, 0);
  TStringList Other;
  Other.Add("ID > 5");
  T.SetFilterParams(Other);
  EXPECT_EQ(Changes, 1);
  T.FilterParams().SetOnChange(nullptr);

  T.SetFiltered(true);
  EXPECT_EQ(OdbcRecorder::Calls("SQLExecDirect").size(), 1u);
  EXPECT_EQ(T.RecordCount(), 2);
  // A new condition while filtered changes nothing until the flag is
  // switched again.
  T.FilterParams().SetText("ID > 6");
  EXPECT_EQ(T.RecordCount(), 2);
  T.SetFiltered(false);
  T.SetFiltered(true);
  EXPECT_EQ(T.RecordCount(), 1);
  EXPECT_EQ(T.FieldByName("ID")->AsInteger(), 7);
}

}  // namespace
}  // namespace zephrin
