// Block fetching and positioning on the real drivers: every row once
// forward and once backward for several row-set sizes and result sizes,
// the end position and row count, last, bookmarks, counting, forward-only
// cursors, and the map of deleted rows.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "CursorFixture.h"
#include "zephrin/engine/Diagnostics.h"

namespace zephrin::test {
namespace {

class CursorFetch : public ::testing::TestWithParam<std::string> {};

// The id (column 1) of a row image.
int IdOf(TODBC& Cursor, const std::vector<unsigned char>& Row) {
  bool Blank = true;
  std::int32_t Id = -1;
  EXPECT_EQ(Cursor.GetFieldValue(1, Row.data(), bfCurrent, 0, Blank, &Id), 0);
  EXPECT_FALSE(Blank);
  return Id;
}

TEST_P(CursorFetch, EveryRowOnceForwardAndBackward) {
  const DataSource Ds = SourceOf(GetParam());
  ZEPHRIN_REQUIRE_SERVER(Ds);
  const std::vector<int> RowCounts{0, 1, 40, 45, 1000};
  std::deque<TableDropper> Drop;
  for (int Rows : RowCounts) {
    const std::string T = TableName("rows" + std::to_string(Rows));
    MakeNumberedTable(Ds, T, Rows);
    Drop.emplace_back(Ds, T);
  }
  CursorConnection Conn(Ds);
  for (int Rows : RowCounts) {
    for (std::int16_t Size : {1, 20, 200}) {
      SCOPED_TRACE(testing::Message() << Rows << " rows, row set " << Size);
      TODBC& C = Conn.Open("SELECT id, tag FROM " + TableName("rows" + std::to_string(Rows)) + " ORDER BY id", Size);
      std::vector<unsigned char> Row(static_cast<std::size_t>(C.RecordSize()));
      for (int I = 0; I < Rows; ++I) {
        ASSERT_EQ(C.GetNextRow(Row.data()), rsRow) << "row " << I;
        ASSERT_EQ(IdOf(C, Row), I);
      }
      EXPECT_EQ(C.GetNextRow(Row.data()), rsEnd);
      EXPECT_EQ(C.GetNextRow(Row.data()), rsEnd);
      EXPECT_EQ(C.EndPos(), Rows);
      EXPECT_EQ(C.RecordCount(), Rows);
      // Backward from just past the last row.
      C.MoveLast();
      for (int I = Rows - 1; I >= 0; --I) {
        ASSERT_EQ(C.GetPriorRow(Row.data()), rsRow) << "row " << I;
        ASSERT_EQ(IdOf(C, Row), I);
      }
      EXPECT_EQ(C.GetPriorRow(Row.data()), rsBeginning);
    }
  }
}

TEST_P(CursorFetch, LastBookmarksAndCounting) {
  const DataSource Ds = SourceOf(GetParam());
  ZEPHRIN_REQUIRE_SERVER(Ds);
  const std::string T40 = TableName("last40"), T100 = TableName("last100");
  MakeNumberedTable(Ds, T40, 40);
  MakeNumberedTable(Ds, T100, 100);
  TableDropper D1{Ds, T40}, D2{Ds, T100};
  CursorConnection Conn(Ds);

  {  // MoveLast with 40 rows: just past the last row, in block 2.
    TODBC& C = Conn.Open("SELECT id FROM " + T40 + " ORDER BY id", 20);
    std::vector<unsigned char> Row(static_cast<std::size_t>(C.RecordSize()));
    C.MoveLast();
    EXPECT_EQ(C.RecordCount(), 40);
    EXPECT_EQ(C.Block(), 2);
    EXPECT_EQ(C.CurRow(), 0);
    for (int I = 39; I >= 35; --I) {
      ASSERT_EQ(C.GetPriorRow(Row.data()), rsRow);
      EXPECT_EQ(IdOf(C, Row), I);
    }
    C.MoveFirst();
    ASSERT_EQ(C.GetNextRow(Row.data()), rsRow);
    EXPECT_EQ(IdOf(C, Row), 0);
  }
  {  // A bookmark of position 57 with row set 20: block 2, row 17.
    TODBC& C = Conn.Open("SELECT id FROM " + T100 + " ORDER BY id", 20);
    std::vector<unsigned char> Row(static_cast<std::size_t>(C.RecordSize()));
    const std::int32_t Mark = 57;
    C.GotoBookmark(&Mark);
    EXPECT_EQ(C.Block(), 2);
    EXPECT_EQ(C.CurRow(), 17);
    ASSERT_EQ(C.GetCurrentRow(Row.data()), rsRow);
    EXPECT_EQ(IdOf(C, Row), 57);
    std::int32_t Back = 0;
    C.GetBookmark(&Back);
    EXPECT_EQ(Back, 57);

    // Counting leaves the position alone: the next row is still 58.
    EXPECT_EQ(C.CountRows(TAfterCount::BackAtPosition), 100);
    EXPECT_EQ(C.Block(), 2);
    EXPECT_EQ(C.CurRow(), 17);
    ASSERT_EQ(C.GetNextRow(Row.data()), rsRow);
    EXPECT_EQ(IdOf(C, Row), 58);
    // The block after the count is read from the right place too.
    for (int I = 59; I < 62; ++I) {
      ASSERT_EQ(C.GetNextRow(Row.data()), rsRow);
      EXPECT_EQ(IdOf(C, Row), I);
    }
    ASSERT_EQ(C.GetPriorRow(Row.data()), rsRow);
    EXPECT_EQ(IdOf(C, Row), 60);
  }
  {  // Before the first row of a block there is no current row.
    TODBC& C = Conn.Open("SELECT id FROM " + T40 + " ORDER BY id", 20);
    std::vector<unsigned char> Row(static_cast<std::size_t>(C.RecordSize()), 0xAB);
    EXPECT_EQ(C.CurRow(), -1);
    EXPECT_EQ(C.GetCurrentRow(Row.data()), rsBeginning);
    EXPECT_EQ(Row[0], 0xAB);
  }
}

// Forward-only cursors (unidirectional, and connections that cannot scroll)
// deliver every row of every block.
TEST_P(CursorFetch, ForwardOnlyDeliversEveryRow) {
  const DataSource Ds = SourceOf(GetParam());
  ZEPHRIN_REQUIRE_SERVER(Ds);
  const std::string T = TableName("fwd");
  MakeNumberedTable(Ds, T, 45);
  TableDropper Drop{Ds, T};
  CursorConnection Conn(Ds);
  struct Case {
    bool UniDirectional;
    int Mode;
  };
  for (const Case& K : {Case{true, -1}, Case{false, cmNone}, Case{true, cmNone}}) {
    SCOPED_TRACE(testing::Message() << "unidirectional " << K.UniDirectional << ", mode " << K.Mode);
    TODBC& C = Conn.Open("SELECT id FROM " + T + " ORDER BY id", 20, K.UniDirectional, K.Mode);
    std::vector<unsigned char> Row(static_cast<std::size_t>(C.RecordSize()));
    for (int I = 0; I < 45; ++I) {
      ASSERT_EQ(C.GetNextRow(Row.data()), rsRow) << "row " << I;
      ASSERT_EQ(IdOf(C, Row), I);
    }
    EXPECT_EQ(C.GetNextRow(Row.data()), rsEnd);
    EXPECT_EQ(C.EndPos(), 45);
  }
}

// After the statement runs again, the cursor starts over at row 0 and sees
// the result as it is now.
TEST_P(CursorFetch, ResetPositionAfterExecutingAgain) {
  const DataSource Ds = SourceOf(GetParam());
  ZEPHRIN_REQUIRE_SERVER(Ds);
  const std::string T = TableName("reset");
  MakeNumberedTable(Ds, T, 30);
  TableDropper Drop{Ds, T};
  CursorConnection Conn(Ds);
  TODBC& C = Conn.Open("SELECT id FROM " + T + " ORDER BY id", 20);
  std::vector<unsigned char> Row(static_cast<std::size_t>(C.RecordSize()));
  for (int I = 0; I < 25; ++I) ASSERT_EQ(C.GetNextRow(Row.data()), rsRow);
  ExecSql(Ds, {"INSERT INTO " + T + " (id, tag) VALUES (30, 'r30'), (31, 'r31')"});
  ExecuteStatement(C.Statement(), TExecute::CloseCursorFirst);
  C.Restart();
  EXPECT_EQ(C.RecordCount(), -2);
  for (int I = 0; I < 32; ++I) {
    ASSERT_EQ(C.GetNextRow(Row.data()), rsRow) << I;
    ASSERT_EQ(IdOf(C, Row), I);
  }
  EXPECT_EQ(C.GetNextRow(Row.data()), rsEnd);
  EXPECT_EQ(C.RecordCount(), 32);

  // Without allocation the row set only forgets its position; the counts
  // and the first block come from the caller's next steps.
  ExecuteStatement(C.Statement(), TExecute::CloseCursorFirst);
  C.SetRowSet(20, C.Props().RecordSize(), TRowSetStart::KeepBuffers, TCursorDirection::Scrollable);
  EXPECT_EQ(C.Block(), -1);
  EXPECT_EQ(C.EndPos(), -2);
  C.MoveFirst();
  ASSERT_EQ(C.GetNextRow(Row.data()), rsRow);
  EXPECT_EQ(IdOf(C, Row), 0);
}

INSTANTIATE_TEST_SUITE_P(Drivers, CursorFetch, ::testing::ValuesIn(AllKinds()), [](const auto& Info) {
  return std::string(Info.param == "postgres-noupd" ? "postgres_noupd" : Info.param);
});

// A cursor over a small SQLite result, for the map of deleted rows.
class DeletedRows : public ::testing::Test {
 protected:
  DataSource Ds = FreshSqlite();
  std::unique_ptr<CursorConnection> Conn;
  TODBC* C = nullptr;
  void SetUp() override {
    MakeNumberedTable(Ds, "t", 3);
    Conn = std::make_unique<CursorConnection>(Ds);
    C = &Conn->Describe("SELECT id FROM t");
  }
};

TEST_F(DeletedRows, MapsOverHolesRecordedInAnyOrder) {
  struct Case {
    std::vector<std::int32_t> Deletes;          // positions as the cursor counted them
    std::vector<std::pair<int, int>> Expected;  // position, mapped position
  };
  const std::vector<Case> Cases{
      {{}, {{1, 1}, {7, 7}}},
      {{3, 3}, {{2, 2}, {3, 5}, {4, 6}}},
      // A delete below an earlier one: no mapped position is a hole.
      {{3, 1}, {{1, 2}, {2, 4}, {3, 5}}},
      {{5, 2, 2, 9}, {{1, 1}, {2, 4}, {3, 6}, {4, 7}, {5, 8}, {8, 11}, {9, 13}}},
      // Positions beyond 16 bits.
      {{70000, 40000}, {{39999, 39999}, {40000, 40001}, {69999, 70001}, {70000, 70002}}},
  };
  for (const Case& K : Cases) {
    SCOPED_TRACE(testing::PrintToString(K.Deletes));
    TODBC& Cursor = Conn->Describe("SELECT id FROM t");
    std::vector<std::int32_t> Holes;
    for (std::int32_t P : K.Deletes) {
      Holes.push_back(Cursor.MapRow(P));
      Cursor.RecordDeletedRow(P);
    }
    EXPECT_EQ(Cursor.DeletedTop(), static_cast<int>(K.Deletes.size()) - 1);
    for (auto [Position, Mapped] : K.Expected) EXPECT_EQ(Cursor.MapRow(Position), Mapped) << Position;
    for (int P = 1; P < 50; ++P)
      for (std::int32_t H : Holes) ASSERT_NE(Cursor.MapRow(P), H) << "position " << P << " lands on a hole";
  }
}

TEST_F(DeletedRows, MoreThan4096DeletesKeepMapping) {
  // 5000 deletes: rows 2501 to 5000 first (each at position 2501 as the
  // cursor then counts), then rows 1 to 2500 (each at position 1).
  for (int I = 0; I < 2500; ++I) C->RecordDeletedRow(2501);
  for (int I = 0; I < 2500; ++I) C->RecordDeletedRow(1);
  EXPECT_EQ(C->DeletedTop(), 4999);
  for (std::int32_t N : {1, 2, 100, 4096, 4097, 5000}) EXPECT_EQ(C->MapRow(N), N + 5000) << N;
}

// A row deleted behind a static cursor's back stays in the result of
// drivers that keep a copy; the recorded delete makes the fetches skip it.
TEST(CursorDeletedRows, FetchesSkipRecordedDeletesOnMariaDB) {
  const DataSource Ds = MariaDB();
  ZEPHRIN_REQUIRE_SERVER(Ds);
  const std::string T = TableName("holes");
  MakeNumberedTable(Ds, T, 30);
  TableDropper Drop{Ds, T};
  CursorConnection Conn(Ds);
  ASSERT_EQ(Conn.Mode(), cmPositionedSql);
  TODBC& C = Conn.Open("SELECT id FROM " + T + " ORDER BY id", 10);
  ExecSql(Ds, {"DELETE FROM " + T + " WHERE id IN (3, 12, 13)"});
  // Deleted in this order, as the cursor counted the rows each time.
  C.RecordDeletedRow(14);  // id 13
  C.RecordDeletedRow(13);  // id 12
  C.RecordDeletedRow(4);   // id 3
  std::vector<unsigned char> Row(static_cast<std::size_t>(C.RecordSize()));
  std::vector<int> Seen;
  // Block 0 is read again, as after a delete.
  C.MoveFirst();
  C.RefetchBlock();
  while (C.GetNextRow(Row.data()) == rsRow) Seen.push_back(IdOf(C, Row));
  std::vector<int> Expected;
  for (int I = 0; I < 30; ++I)
    if (I != 3 && I != 12 && I != 13) Expected.push_back(I);
  EXPECT_EQ(Seen, Expected);
  EXPECT_EQ(C.EndPos(), 27);
}

}  // namespace
}  // namespace zephrin::test
