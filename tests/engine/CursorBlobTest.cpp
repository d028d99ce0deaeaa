// Long values on the real drivers: sizes and reads of memo and binary
// columns (null, short, 1 MB), in any order while browsing, on scrollable
// and forward-only cursors; and the pending values of blob stream writes.
#include <gtest/gtest.h>

#include <cstring>

#include "CursorFixture.h"
#include "support/LongValues.h"
#include "zephrin/engine/Blob.h"
#include "zephrin/engine/Diagnostics.h"

namespace zephrin::test {
namespace {

struct LongTypes {
  const char* Kind;
  const char* Memo;
  const char* Binary;
};
const LongTypes Types[] = {
    {"sqlite", "TEXT", "BLOB"},
    {"postgres", "TEXT", "BYTEA"},
    {"postgres-noupd", "TEXT", "BYTEA"},
    {"mariadb", "LONGTEXT", "LONGBLOB"},
};

class CursorBlob : public ::testing::TestWithParam<LongTypes> {
 protected:
  void MakeTable(const DataSource& Ds, const std::string& T) {
    const LongTypes& K = GetParam();
    ExecSql(Ds,
            {"DROP TABLE IF EXISTS " + T, "CREATE TABLE " + T + " (id INTEGER, m " + K.Memo + ", b " + K.Binary + ")"});
    const std::string M1 = "abc", B1("\0\1\2", 3), M2 = BigMemo(), B2 = BigBinary(), M3 = "last", B3 = "\xff";
    InsertLongValues(Ds, T, 0, nullptr, nullptr);
    InsertLongValues(Ds, T, 1, &M1, &B1);
    InsertLongValues(Ds, T, 2, &M2, &B2);
    InsertLongValues(Ds, T, 3, &M3, &B3);
  }
};

// Reads the long values of the row at `Position` as a blob stream does:
// the size, then the whole value in one read.
struct LongRead {
  std::int32_t MemoSize = -1, BinarySize = -1;
  std::string Memo, Binary;
};
LongRead ReadLongs(TODBC& C, std::int32_t Position) {
  LongRead R;
  C.GetBlobSize(&Position, 2, R.MemoSize);
  C.GetBlobSize(&Position, 3, R.BinarySize);
  if (R.MemoSize > 0) {
    std::vector<char> Buffer(static_cast<std::size_t>(R.MemoSize) + 8, '#');
    std::int32_t Read = 0;
    EXPECT_EQ(C.ReadBlob(&Position, 2, R.MemoSize, Buffer.data(), Read), 7);
    EXPECT_EQ(Read, R.MemoSize);
    EXPECT_EQ(Buffer[static_cast<std::size_t>(R.MemoSize) - 1], '\0');
    EXPECT_EQ(Buffer[static_cast<std::size_t>(R.MemoSize)], '#') << "read past the count";
    R.Memo.assign(Buffer.data(), static_cast<std::size_t>(R.MemoSize) - 1);
  }
  if (R.BinarySize > 0) {
    std::vector<char> Buffer(static_cast<std::size_t>(R.BinarySize) + 8, '#');
    std::int32_t Read = 0;
    EXPECT_EQ(C.ReadBlob(&Position, 3, R.BinarySize, Buffer.data(), Read), 7);
    EXPECT_EQ(Read, R.BinarySize);
    EXPECT_EQ(Buffer[static_cast<std::size_t>(R.BinarySize)], '#') << "read past the count";
    R.Binary.assign(Buffer.data(), static_cast<std::size_t>(R.BinarySize));
  }
  return R;
}

void ExpectRow(TODBC& C, std::int32_t Position) {
  SCOPED_TRACE(testing::Message() << "row " << Position);
  const LongRead R = ReadLongs(C, Position);
  switch (Position) {
    case 0:
      EXPECT_EQ(R.MemoSize, 0);
      EXPECT_EQ(R.BinarySize, 0);
      break;
    case 1:
      EXPECT_EQ(R.MemoSize, 4);
      EXPECT_EQ(R.Memo, "abc");
      EXPECT_EQ(R.BinarySize, 3);
      EXPECT_EQ(R.Binary, std::string("\0\1\2", 3));
      break;
    case 2:
      EXPECT_EQ(R.MemoSize, (1 << 20) + 1);
      EXPECT_TRUE(R.Memo == BigMemo()) << "1 MB memo differs";
      EXPECT_EQ(R.BinarySize, 1 << 20);
      EXPECT_TRUE(R.Binary == BigBinary()) << "1 MB binary value differs";
      break;
    case 3:
      EXPECT_EQ(R.Memo, "last");
      EXPECT_EQ(R.Binary, "\xff");
      break;
  }
}

TEST_P(CursorBlob, SizesAndValuesWhileBrowsing) {
  const DataSource Ds = SourceOf(GetParam().Kind);
  ZEPHRIN_REQUIRE_SERVER(Ds);
  const std::string T = TableName("blob");
  MakeTable(Ds, T);
  TableDropper Drop{Ds, T};
  CursorConnection Conn(Ds);
  TODBC& C = Conn.Open("SELECT id, m, b FROM " + T + " ORDER BY id", 2);
  ASSERT_EQ(C.Column(1).SubClass(), fscMEMO);
  ASSERT_EQ(C.Column(2).SubClass(), fscBINARY);
  std::vector<unsigned char> Row(static_cast<std::size_t>(C.RecordSize()) + 4);
  const std::size_t Mark = static_cast<std::size_t>(C.RecordSize());
  auto Id = [&] {
    bool Blank = true;
    std::int32_t V = -1;
    C.GetFieldValue(1, Row.data(), bfCurrent, Mark, Blank, &V);
    return V;
  };
  // Each long read moves the ODBC cursor; browsing goes on undisturbed.
  for (std::int32_t P = 0; P < 4; ++P) {
    ASSERT_EQ(C.GetNextRow(Row.data()), rsRow);
    C.GetBookmark(Row.data() + Mark);
    EXPECT_EQ(Id(), P);
    ExpectRow(C, P);
    bool Blank = false;
    C.GetFieldValue(2, Row.data(), bfCurrent, Mark, Blank, nullptr);
    EXPECT_EQ(Blank, P == 0);
    C.GetFieldValue(2, Row.data(), bfInserted, Mark, Blank, nullptr);
    EXPECT_TRUE(Blank) << "a record being inserted has no stored long value";
  }
  EXPECT_EQ(C.GetNextRow(Row.data()), rsEnd);
  // Any order, rows outside the cached block included.
  for (std::int32_t P : {2, 0, 3, 1, 1}) ExpectRow(C, P);
  // The block is fetched again from the right place: the last row first.
  ASSERT_EQ(C.GetPriorRow(Row.data()), rsRow);
  EXPECT_EQ(Id(), 3);
  ASSERT_EQ(C.GetPriorRow(Row.data()), rsRow);
  EXPECT_EQ(Id(), 2);
}

TEST_P(CursorBlob, ForwardOnlyCursorsReadTheirOwnRows) {
  const DataSource Ds = SourceOf(GetParam().Kind);
  ZEPHRIN_REQUIRE_SERVER(Ds);
  const std::string T = TableName("blobfwd");
  MakeTable(Ds, T);
  TableDropper Drop{Ds, T};
  CursorConnection Conn(Ds);
  for (int Mode : {-1, static_cast<int>(cmNone)}) {
    SCOPED_TRACE(testing::Message() << "mode " << Mode);
    const bool Uni = Mode == -1;
    TODBC& C = Conn.Open("SELECT id, m, b FROM " + T + " ORDER BY id", 2, Uni, Mode);
    std::vector<unsigned char> Row(static_cast<std::size_t>(C.RecordSize()));
    ASSERT_EQ(C.GetNextRow(Row.data()), rsRow);
    ASSERT_EQ(C.GetNextRow(Row.data()), rsRow);
    // Both rows of the block, in any order, more than once.
    for (std::int32_t P : {1, 0, 1}) ExpectRow(C, P);
    ASSERT_EQ(C.GetNextRow(Row.data()), rsRow);  // block 1: rows 2 and 3
    for (std::int32_t P : {3, 2}) ExpectRow(C, P);
    // A row of an earlier block is gone: refused, never another row's value.
    std::int32_t Gone = 1, Size = -1;
    EXPECT_THROW(C.GetBlobSize(&Gone, 2, Size), EODBCError);
    EXPECT_EQ(Size, -1);
  }
}

INSTANTIATE_TEST_SUITE_P(Drivers, CursorBlob, ::testing::ValuesIn(Types), [](const auto& Info) {
  std::string Name = Info.param.Kind;
  for (char& Ch : Name)
    if (Ch == '-') Ch = '_';
  return Name;
});

TEST(CursorPendingBlob, StreamWritesMakeOneValuePerColumn) {
  const DataSource Ds = FreshSqlite();
  ExecSql(Ds, {"CREATE TABLE t (id INTEGER, m TEXT, b BLOB)"});
  CursorConnection Conn(Ds);
  TODBC& C = Conn.Describe("SELECT id, m, b FROM t");
  EXPECT_EQ(C.AddPendingBlob(2, 0, 4, "abcd"), 0);
  C.AddPendingBlob(2, 4, 4, "efgh");
  C.AddPendingBlob(2, 8, 2, "ij");
  ASSERT_EQ(C.BlobCount(), 1);
  ASSERT_EQ(C.Blobs().size(), 1u);
  TODBCBlob* Memo = C.Blobs()[0].get();
  EXPECT_EQ(Memo->Column(), 2);
  EXPECT_EQ(Memo->Owner(), &C);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Memo->Data()), static_cast<std::size_t>(Memo->Size())),
            "abcdefghij");
  // An overlapping write replaces bytes in place.
  C.AddPendingBlob(2, 2, 2, "XY");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Memo->Data()), 10), "abXYefghij");

  // Another column has its own value; a new write at 0 starts over.
  C.AddPendingBlob(3, 0, 3, "\0\1\2");
  ASSERT_EQ(C.BlobCount(), 2);
  C.AddPendingBlob(2, 0, 3, "new");
  ASSERT_EQ(C.BlobCount(), 2);
  EXPECT_EQ(C.Blobs()[0]->Column(), 3);
  EXPECT_EQ(C.Blobs()[1]->Column(), 2);
  EXPECT_EQ(C.Blobs()[1]->Size(), 3);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(C.Blobs()[1]->Data()), 3), "new");

  // An empty value has no data; a dropped entry leaves the list.
  C.AddPendingBlob(3, 0, 0, nullptr);
  EXPECT_EQ(C.Blobs()[1]->Size(), 0);
  EXPECT_EQ(C.Blobs()[1]->Data(), nullptr);
  C.DropPendingBlob(C.Blobs()[0].get());
  EXPECT_EQ(C.Blobs().size(), 1u);
  // What is left is freed with the cursor (checked by the leak checker).
}

}  // namespace
}  // namespace zephrin::test
