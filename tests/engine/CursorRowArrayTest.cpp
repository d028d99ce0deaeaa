// Forward-only results without long columns, fetched a block per call into
// the row array: every row's values exact (nulls, texts of every length,
// numbers) for results around the row-set size, the end found at once in
// a short last block, a re-executed statement, single-row fetches after
// array fetches, and a driver that refuses the row array attributes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "CursorFixture.h"
#include "support/OdbcRecorder.h"

namespace zephrin::test {
namespace {

// Row `I` of the value table: a name of 1 to 40 characters or null, an
// amount or null.
bool NameIsNull(int I) { return I % 7 == 3; }
std::string NameOf(int I) {
  return std::string(static_cast<std::size_t>(1 + (I * 13) % 40), static_cast<char>('a' + I % 26));
}
bool AmountIsNull(int I) { return I % 5 == 2; }
double AmountOf(int I) { return I * 0.25 - 100; }

// Creates `Name` (id INTEGER, name VARCHAR(40), amount DOUBLE) with rows 0
// to `Rows` - 1.
void MakeValueTable(const DataSource& Ds, const std::string& Kind, const std::string& Name, int Rows) {
  const std::string Double = Kind.rfind("postgres", 0) == 0 ? "DOUBLE PRECISION" : "DOUBLE";
  ExecSql(Ds, {"DROP TABLE IF EXISTS " + Name,
               "CREATE TABLE " + Name + " (id INTEGER, name VARCHAR(40), amount " + Double + ")"});
  std::vector<std::string> Inserts;
  for (int First = 0; First < Rows; First += 250) {
    std::string Sql = "INSERT INTO " + Name + " (id, name, amount) VALUES ";
    for (int I = First; I < std::min(Rows, First + 250); ++I) {
      if (I > First) Sql += ", ";
      Sql += "(" + std::to_string(I) + ", " + (NameIsNull(I) ? std::string("NULL") : "'" + NameOf(I) + "'") + ", " +
             (AmountIsNull(I) ? std::string("NULL") : std::to_string(AmountOf(I))) + ")";
    }
    Inserts.push_back(Sql);
  }
  if (!Inserts.empty()) ExecSql(Ds, Inserts);
}

// Checks every value of row image `Row` against row `I` of the table.
void ExpectRow(TODBC& C, const std::vector<unsigned char>& Row, int I) {
  SCOPED_TRACE(testing::Message() << "row " << I);
  bool Blank = true;
  std::int32_t Id = -1;
  ASSERT_EQ(C.GetFieldValue(1, Row.data(), bfCurrent, 0, Blank, &Id), 0);
  EXPECT_FALSE(Blank);
  EXPECT_EQ(Id, I);
  std::vector<char> Name(C.Column(1).DataLength() + 1u, 'x');
  ASSERT_EQ(C.GetFieldValue(2, Row.data(), bfCurrent, 0, Blank, Name.data()), 0);
  EXPECT_EQ(Blank, NameIsNull(I));
  if (!NameIsNull(I)) {
    EXPECT_EQ(std::string(Name.data()), NameOf(I));
  }
  EXPECT_FALSE(C.ValueTooLong(2, Row.data()));
  double Amount = -1;
  ASSERT_EQ(C.GetFieldValue(3, Row.data(), bfCurrent, 0, Blank, &Amount), 0);
  EXPECT_EQ(Blank, AmountIsNull(I));
  if (!AmountIsNull(I)) {
    EXPECT_EQ(Amount, AmountOf(I));
  }
}

SQLULEN RowArraySize(SQLHSTMT S) {
  SQLULEN Size = 0;
  EXPECT_TRUE(Succeeded(SQLGetStmtAttr(S, SQL_ATTR_ROW_ARRAY_SIZE, &Size, 0, nullptr)));
  return Size;
}

class CursorRowArray : public ::testing::TestWithParam<std::string> {};

// Results of 0, 1, a row set less one, a row set, a row set and one, and
// many rows, read unidirectionally and on a cursor that cannot scroll.
TEST_P(CursorRowArray, EveryValueOfEveryRowAroundTheRowSetSize) {
  const DataSource Ds = SourceOf(GetParam());
  ZEPHRIN_REQUIRE_SERVER(Ds);
  const std::string T = TableName("rowarray");
  MakeValueTable(Ds, GetParam(), T, 1000);
  TableDropper Drop{Ds, T};
  CursorConnection Conn(Ds);
  struct Case {
    bool UniDirectional;
    int Mode;
  };
  for (int Rows : {0, 1, 19, 20, 21, 1000}) {
    for (const Case& K : {Case{true, -1}, Case{false, cmNone}}) {
      SCOPED_TRACE(testing::Message() << Rows << " rows, unidirectional " << K.UniDirectional);
      TODBC& C = Conn.Open("SELECT id, name, amount FROM " + T + " WHERE id < " + std::to_string(Rows) + " ORDER BY id",
                           20, K.UniDirectional, K.Mode);
      EXPECT_EQ(RowArraySize(C.Statement()), 20u);  // blocks come a row set per call
      std::vector<unsigned char> Row(static_cast<std::size_t>(C.RecordSize()));
      for (int I = 0; I < Rows; ++I) {
        ASSERT_EQ(C.GetNextRow(Row.data()), rsRow) << "row " << I;
        ExpectRow(C, Row, I);
        if (HasFatalFailure()) return;
      }
      EXPECT_EQ(C.GetNextRow(Row.data()), rsEnd);
      EXPECT_EQ(C.GetNextRow(Row.data()), rsEnd);
      EXPECT_EQ(C.EndPos(), Rows);
    }
  }
}

// The statement runs again: the cursor starts over and sees the result as
// it is now; a single-row fetch afterwards sets the statement back to one
// row per fetch and still delivers its row.
TEST_P(CursorRowArray, ExecutingAgainAndFetchingSingleRows) {
  const DataSource Ds = SourceOf(GetParam());
  ZEPHRIN_REQUIRE_SERVER(Ds);
  const std::string T = TableName("rowagain");
  MakeValueTable(Ds, GetParam(), T, 30);
  TableDropper Drop{Ds, T};
  CursorConnection Conn(Ds);
  TODBC& C = Conn.Open("SELECT id, name, amount FROM " + T + " ORDER BY id", 20, true);
  std::vector<unsigned char> Row(static_cast<std::size_t>(C.RecordSize()));
  for (int I = 0; I < 25; ++I) ASSERT_EQ(C.GetNextRow(Row.data()), rsRow);
  ExpectRow(C, Row, 24);

  ExecSql(Ds, {"DELETE FROM " + T + " WHERE id >= 27"});
  ExecuteStatement(C.Statement(), TExecute::CloseCursorFirst);
  C.Restart();
  for (int I = 0; I < 27; ++I) {
    ASSERT_EQ(C.GetNextRow(Row.data()), rsRow) << "row " << I;
    ExpectRow(C, Row, I);
  }
  EXPECT_EQ(C.GetNextRow(Row.data()), rsEnd);
  EXPECT_EQ(C.EndPos(), 27);

  // Block 0 comes in one call; the next row alone, into the row buffer.
  ExecuteStatement(C.Statement(), TExecute::CloseCursorFirst);
  C.Restart();
  ASSERT_TRUE(Succeeded(C.FetchNextRow(C.RowBuffer(), 21)));
  EXPECT_EQ(RowArraySize(C.Statement()), 1u);
  std::memcpy(Row.data(), C.RowBuffer(), Row.size());
  ExpectRow(C, Row, 20);
}

INSTANTIATE_TEST_SUITE_P(Drivers, CursorRowArray, ::testing::Values("sqlite", "postgres", "mariadb"));

int CallCount(const std::string& Name) { return static_cast<int>(OdbcRecorder::Calls(Name).size()); }

// One fetch call per block, and none after a short last block; a driver
// that answers a row array attribute with information is read row by row
// with the same rows.
TEST(CursorRowArrayCalls, OneCallPerBlockOrSingleRowsWhenRefused) {
  const DataSource Ds = FreshSqlite();
  ZEPHRIN_REQUIRE_SERVER(Ds);
  const std::string T = TableName("rowcalls");
  MakeValueTable(Ds, "sqlite", T, 45);
  TableDropper Drop{Ds, T};
  CursorConnection Conn(Ds);
  for (const bool Refused : {false, true}) {
    SCOPED_TRACE(testing::Message() << "refused " << Refused);
    OdbcRecording Recording;
    if (Refused) {
      OdbcInjection Rule;
      Rule.function = "SQLSetStmtAttr";
      Rule.when = [](const OdbcCall& Call) {
        return Call.args.size() > 1 && Call.args[1] == "SQL_ATTR_ROW_ARRAY_SIZE";
      };
      Rule.rc = SQL_SUCCESS_WITH_INFO;
      Rule.diagnostics = {{"01S02", "Option value changed", 0}};
      Rule.real = RealCall::Skip;
      OdbcRecorder::Inject(Rule);
    }
    TODBC& C = Conn.Open("SELECT id, name, amount FROM " + T + " ORDER BY id", 20, true);
    std::vector<unsigned char> Row(static_cast<std::size_t>(C.RecordSize()));
    for (int I = 0; I < 45; ++I) {
      ASSERT_EQ(C.GetNextRow(Row.data()), rsRow) << "row " << I;
      ExpectRow(C, Row, I);
    }
    EXPECT_EQ(C.GetNextRow(Row.data()), rsEnd);
    EXPECT_EQ(C.EndPos(), 45);
    if (Refused) {
      EXPECT_EQ(CallCount("SQLFetch"), 0);
      EXPECT_EQ(CallCount("SQLFetchScroll"), 46);  // 45 rows and the end
      EXPECT_EQ(RowArraySize(C.Statement()), 1u);
    } else {
      EXPECT_EQ(CallCount("SQLFetch"), 3);  // 20, 20 and the last 5
      EXPECT_EQ(CallCount("SQLFetchScroll"), 0);
    }
  }
}

}  // namespace
}  // namespace zephrin::test
