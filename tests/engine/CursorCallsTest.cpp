// The cursor's fetch calls, recorded on real drivers: a browse fetches
// linearly (one absolute fetch, then next fetches: one per block into a row
// array, one per row where long columns are read), navigation inside a
// block makes no ODBC call, holes and unknown positions use absolute
// fetches, and a failing fetch raises the driver's diagnostic.
#include <gtest/gtest.h>

#include <algorithm>

#include "CursorFixture.h"
#include "support/OdbcRecorder.h"
#include "zephrin/engine/Diagnostics.h"

namespace zephrin::test {
namespace {

// The orientation and offset of each recorded fetch (SQLFetch as "SQLFetch").
std::vector<std::string> Fetches() {
  std::vector<std::string> Out;
  for (const OdbcCall& C : OdbcRecorder::Calls()) {
    if (C.name == "SQLFetch") {
      Out.push_back("SQLFetch");
      continue;
    }
    if (C.name != "SQLFetchScroll") continue;
    std::string Text = C.args.size() > 1 ? C.args[1] : "?";
    if (Text == "SQL_FETCH_ABSOLUTE" && C.args.size() > 2) Text += " " + C.args[2];
    Out.push_back(Text);
  }
  return Out;
}

int Count(const std::vector<std::string>& Calls, const std::string& What) {
  return static_cast<int>(std::count(Calls.begin(), Calls.end(), What));
}

// `Long` adds a memo column: its values are read on the row the cursor
// stands on, so such results fetch single rows; the others fetch a block
// with one call.
std::string MakeCallTable(const DataSource& Ds, const std::string& Name, int Rows, bool Long) {
  MakeNumberedTable(Ds, Name, Rows);
  if (!Long) return "SELECT id FROM " + Name + " ORDER BY id";
  const std::string Memo = Ds.kind == "mariadb" ? "LONGTEXT" : "TEXT";
  ExecSql(Ds, {"ALTER TABLE " + Name + " ADD note " + Memo, "UPDATE " + Name + " SET note = tag"});
  return "SELECT id, note FROM " + Name + " ORDER BY id";
}

struct CallShape {
  std::string Kind;
  bool Long;
};

std::string ShapeName(const ::testing::TestParamInfo<CallShape>& Info) {
  return Info.param.Kind + (Info.param.Long ? "_single_rows" : "_row_array");
}

class CursorCalls : public ::testing::TestWithParam<CallShape> {};

TEST_P(CursorCalls, BrowsingFetchesLinearlyAndBlocksServeWithoutCalls) {
  const DataSource Ds = SourceOf(GetParam().Kind);
  ZEPHRIN_REQUIRE_SERVER(Ds);
  const bool Single = GetParam().Long;
  const std::string T = TableName("calls");
  const std::string Sql = MakeCallTable(Ds, T, 100, Single);
  TableDropper Drop{Ds, T};
  CursorConnection Conn(Ds);
  TODBC& C = Conn.Describe(Sql);
  std::vector<unsigned char> Row(C.Props().RecordSize());

  OdbcRecording Recording;
  C.SetRowSet(20, C.Props().RecordSize(), TRowSetStart::AllocateAndFetch, TCursorDirection::Scrollable);
  for (int I = 0; I < 100; ++I) {
    ASSERT_EQ(C.GetNextRow(Row.data()), rsRow);
    bool Blank = true;
    std::int32_t Id = -1;
    C.GetFieldValue(1, Row.data(), bfCurrent, 0, Blank, &Id);
    ASSERT_EQ(Id, I);
  }
  ASSERT_EQ(C.GetNextRow(Row.data()), rsEnd);
  std::vector<std::string> F = Fetches();
  EXPECT_EQ(Count(F, "SQL_FETCH_ABSOLUTE 1"), 1);
  // Single rows: 99 next fetches and the end; blocks: four and the end.
  EXPECT_EQ(Count(F, "SQL_FETCH_NEXT"), Single ? 100 : 5);
  EXPECT_EQ(static_cast<int>(F.size()), Single ? 101 : 6) << testing::PrintToString(F);

  // Inside a block: no ODBC call, whatever the request.
  const std::int32_t Mark = 45;
  C.GotoBookmark(&Mark);
  OdbcRecorder::Clear();
  for (int I = 0; I < 10; ++I) ASSERT_EQ(C.GetNextRow(Row.data()), rsRow);
  for (int I = 0; I < 12; ++I) ASSERT_EQ(C.GetPriorRow(Row.data()), rsRow);
  C.GetCurrentRow(Row.data());
  std::int32_t Here = 0;
  C.GetBookmark(&Here);
  const std::int32_t Near = 41;
  C.GotoBookmark(&Near);
  EXPECT_EQ(C.CountRows(TAfterCount::BackAtPosition), 100);  // already known
  EXPECT_TRUE(OdbcRecorder::Calls().empty()) << testing::PrintToString(OdbcRecorder::Lines());

  // Going back a block starts with an absolute fetch (and single rows move
  // on with next fetches).
  const std::int32_t First = 20;
  C.GotoBookmark(&First);
  OdbcRecorder::Clear();
  ASSERT_EQ(C.GetPriorRow(Row.data()), rsRow);
  bool Blank = true;
  std::int32_t Id = -1;
  C.GetFieldValue(1, Row.data(), bfCurrent, 0, Blank, &Id);
  EXPECT_EQ(Id, 19);
  F = Fetches();
  ASSERT_EQ(F.size(), Single ? 20u : 1u) << testing::PrintToString(F);
  EXPECT_EQ(F[0], "SQL_FETCH_ABSOLUTE 1");
  EXPECT_EQ(Count(F, "SQL_FETCH_NEXT"), Single ? 19 : 0);
}

TEST_P(CursorCalls, FailingFetchRaisesAndForgetsThePosition) {
  const DataSource Ds = SourceOf(GetParam().Kind);
  ZEPHRIN_REQUIRE_SERVER(Ds);
  const bool Single = GetParam().Long;
  const std::string T = TableName("callfail");
  const std::string Sql = MakeCallTable(Ds, T, 60, Single);
  TableDropper Drop{Ds, T};
  CursorConnection Conn(Ds);
  TODBC& C = Conn.Describe(Sql);
  std::vector<unsigned char> Row(C.Props().RecordSize());
  C.SetRowSet(20, C.Props().RecordSize(), TRowSetStart::AllocateAndFetch, TCursorDirection::Scrollable);
  for (int I = 0; I < 20; ++I) ASSERT_EQ(C.GetNextRow(Row.data()), rsRow);

  OdbcRecording Recording;
  // The fifth row of the next block, or the next block's one call.
  OdbcRecorder::Fail("SQLFetchScroll", Single ? 5 : 1, SQL_ERROR, {{"HY000", "the line went down", 0}});
  try {
    C.GetNextRow(Row.data());
    ADD_FAILURE() << "no error";
  } catch (const EODBCError& E) {
    EXPECT_EQ(E.Message(), "ODBC32 error HY000 : the line went down\r\n");
  }
  // The next block fetch does not trust the ODBC cursor's position.
  OdbcRecorder::Clear();
  const std::int32_t Mark = 45;
  C.GotoBookmark(&Mark);
  const std::vector<std::string> F = Fetches();
  ASSERT_FALSE(F.empty());
  EXPECT_EQ(F[0], "SQL_FETCH_ABSOLUTE 41");
  ASSERT_EQ(C.GetCurrentRow(Row.data()), rsRow);
  bool Blank = true;
  std::int32_t Id = -1;
  C.GetFieldValue(1, Row.data(), bfCurrent, 0, Blank, &Id);
  EXPECT_EQ(Id, 45);
}

INSTANTIATE_TEST_SUITE_P(Drivers, CursorCalls,
                         ::testing::Values(CallShape{"sqlite", false}, CallShape{"sqlite", true},
                                           CallShape{"mariadb", false}, CallShape{"mariadb", true}),
                         ShapeName);

// A recorded hole makes the block skip it with an absolute fetch and then
// continue with next fetches.
TEST(CursorCallsHoles, AbsoluteFetchesOnlyAroundHoles) {
  const DataSource Ds = MariaDB();
  ZEPHRIN_REQUIRE_SERVER(Ds);
  const std::string T = TableName("callholes");
  MakeNumberedTable(Ds, T, 30);
  TableDropper Drop{Ds, T};
  CursorConnection Conn(Ds);
  TODBC& C = Conn.Describe("SELECT id FROM " + T + " ORDER BY id");
  C.RecordDeletedRow(6);
  OdbcRecording Recording;
  C.SetRowSet(10, C.Props().RecordSize(), TRowSetStart::AllocateAndFetch, TCursorDirection::Scrollable);
  const std::vector<std::string> F = Fetches();
  const std::vector<std::string> Expected{
      "SQL_FETCH_ABSOLUTE 1", "SQL_FETCH_NEXT", "SQL_FETCH_NEXT", "SQL_FETCH_NEXT", "SQL_FETCH_NEXT",
      "SQL_FETCH_ABSOLUTE 7", "SQL_FETCH_NEXT", "SQL_FETCH_NEXT", "SQL_FETCH_NEXT", "SQL_FETCH_NEXT"};
  EXPECT_EQ(F, Expected);
}

}  // namespace
}  // namespace zephrin::test

namespace zephrin::test {
namespace {

// Only a plain SQL_SUCCESS to the identifier probe selects the ODBC 2
// identifiers; an answer with information selects the ODBC 3 ones.
TEST(CursorCallsProbe, InformationalProbeAnswerSelectsOdbc3Identifiers) {
  const DataSource Ds = FreshSqlite();
  ExecSql(Ds, {"CREATE TABLE t (a VARCHAR(8), n DECIMAL(6,2))"});
  CursorConnection Conn(Ds);
  EXPECT_FALSE(Conn.Describe("SELECT a FROM t").Odbc3Types());
  OdbcRecording Recording;
  OdbcInjection Rule;
  Rule.function = "SQLColAttribute";
  Rule.when = [](const OdbcCall& C) { return C.args.size() > 2 && C.args[2] == "SQL_COLUMN_NAME"; };
  Rule.rc = SQL_SUCCESS_WITH_INFO;
  Rule.real = RealCall::Make;
  OdbcRecorder::Inject(Rule);
  TODBC& C = Conn.Describe("SELECT a FROM t");
  EXPECT_TRUE(C.Odbc3Types());
  EXPECT_EQ(C.ColumnName(0), "a");
  EXPECT_EQ(C.Column(0).Units(), 32);  // four bytes per character
  bool AskedOctets = false;
  for (const OdbcCall& Call : OdbcRecorder::Calls("SQLColAttribute"))
    if (Call.args.size() > 2 && Call.args[2] == "SQL_DESC_OCTET_LENGTH") AskedOctets = true;
  EXPECT_TRUE(AskedOctets) << testing::PrintToString(OdbcRecorder::Lines());
}

}  // namespace
}  // namespace zephrin::test
