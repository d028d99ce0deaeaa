// Part of the engine cursor (TODBC, Cursor.h): the cached block of row images
// and the cursor's position in its result. Applications use the cursor, not
// this class.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zephrin {

/// The block of row images the cursor holds, and where it stands.
///
/// Rows are numbered from 0 in the result: block × `RowSetSize` + row in
/// block. Rows deleted through positioned statements stay in the result as
/// holes; positions count the rows still there and are mapped over the holes
/// (`MapRow`). No ODBC call is made here: the cursor fetches, this class
/// keeps the state and its invariants.
class TBlockCache {
 public:
  /// `Block` when no block is cached.
  static constexpr std::int32_t NoBlock = -1;
  /// `CurRow` before the first row of the cached block.
  static constexpr std::int16_t BeforeFirstRow = -1;
  /// `CurRow` of a cursor not yet positioned in its result.
  static constexpr std::int16_t NotPositioned = -2;
  /// `EndPos` while the end of the result has not been reached.
  static constexpr std::int32_t EndUnknown = -2;
  /// `RecordCount` while the rows have not been counted.
  static constexpr std::int32_t NotCounted = -2;

  /// Sets up a block of `RowSetSize` rows (at least 1) of `RecordSize`
  /// bytes, with room for rows of `ArrayStride` bytes (0: none) when blocks
  /// are fetched as row arrays, and starts the position over. With
  /// `Allocate` (a freshly executed statement) the storage is made anew and
  /// zeroed, and holes recorded before are kept; otherwise (the statement
  /// executed again) the storage keeps its contents and only grows, and the
  /// holes are forgotten with the position (`Restart`). Answers whether the
  /// storage moved.
  bool Setup(std::int16_t RowSetSize, std::size_t RecordSize, std::size_t ArrayStride, bool Allocate);
  /// Forgets the position, the end, the count and the holes: the result is
  /// read again from its start.
  void Restart();
  /// Forgets the position, the end and the count.
  void ForgetPosition();
  /// Whether `Setup` has made storage.
  bool Ready() const { return !FRows.empty(); }

  std::int16_t RowSetSize() const { return FRowSetSize; }
  /// Bytes of one row image as the dataset copies it.
  std::int32_t RecordSize() const { return FRecordSize; }
  /// `RowSetSize` × `RecordSize`; -1 before `Setup`.
  std::int32_t CacheBytes() const { return FCacheBytes; }
  /// Row `Row` (0 to `RowSetSize` - 1) of the block.
  unsigned char* Row(int Row) { return FRows.data() + static_cast<std::size_t>(Row) * FStride; }
  /// The storage, where a row array starts.
  unsigned char* Storage() { return FRows.data(); }
  /// Rows stand `Stride` bytes apart: `RecordSize`, or a row array's stride
  /// while the block was fetched into the array.
  void UseStride(std::size_t Stride) { FStride = Stride; }

  // --- Position ----------------------------------------------------------------

  std::int32_t Block() const { return FBlock; }
  std::int16_t CurRow() const { return FCurRow; }
  std::int32_t EndPos() const { return FEndPos; }
  std::int32_t RecordCount() const { return FRecordCount; }
  /// The 0-based result position of the current row.
  std::int32_t Position() const { return FBlock * FRowSetSize + FCurRow; }
  /// 1-based result position (before mapping) of the first row of `Block`.
  std::int32_t FirstPosition(std::int32_t Block) const { return Block * FRowSetSize + 1; }
  /// Whether the current row is the last one of the result.
  bool AtLastRow() const {
    return (FEndPos >= 0 && FCurRow + FBlock * FRowSetSize + 1 >= FEndPos) || (FRecordCount == 0 && FCurRow == 0);
  }

  /// Where the cursor stands: the cached block and the row in it.
  struct TPlace {
    std::int32_t Block;
    std::int16_t Row;
  };
  TPlace Place() const { return TPlace{FBlock, FCurRow}; }
  /// Block `Block` is the one the cache holds (or is about to be fetched
  /// into), standing at `Row` within it.
  void EnterBlock(std::int32_t Block, std::int16_t Row) {
    FBlock = Block;
    FCurRow = Row;
  }
  /// A fetch into the cache failed: the cursor stands at `Before` again,
  /// and the cached rows may be half overwritten, so they are not served
  /// until the block is fetched again (`Stale`).
  void FetchFailed(TPlace Before) {
    FBlock = Before.Block;
    FCurRow = Before.Row;
    FStale = true;
  }
  /// Whether the cached rows must be fetched again before they are served.
  bool Stale() const { return FStale; }
  /// The cached block holds the rows of `Block` again.
  void Fresh() { FStale = false; }
  /// Moves to `Row` within the cached block.
  void SetRow(std::int16_t Row) { FCurRow = Row; }
  /// The result ends after `Rows` rows: its end and its count are known.
  void ReachEnd(std::int32_t Rows) { FEndPos = FRecordCount = Rows; }
  /// The result has `Rows` rows, counted without reaching its end here.
  void SetCounted(std::int32_t Rows) { FRecordCount = Rows; }
  /// A row was inserted into the result: the count and the end, where
  /// known, grow by one.
  void RowAdded() {
    if (FRecordCount >= 0) ++FRecordCount;
    if (FEndPos >= 0) ++FEndPos;
  }
  /// A row of the result was deleted.
  void RowRemoved() {
    if (FRecordCount > 0) --FRecordCount;
    if (FEndPos > 0) --FEndPos;
  }

  // --- Holes of positioned deletions ---------------------------------------------

  /// Maps a 1-based position over the recorded holes to the position in the
  /// result; the mapped position is never a hole.
  std::int32_t MapRow(std::int32_t Position) const;
  /// Records that the row at 1-based position `Position` (as counted now,
  /// before mapping) was deleted and left a hole.
  void RecordDeletedRow(std::int32_t Position);
  bool HasHoles() const { return !FDeletedRows.empty(); }
  std::int32_t HoleCount() const { return static_cast<std::int32_t>(FDeletedRows.size()); }
  /// Index of the last recorded hole, -1 when none.
  std::int32_t DeletedTop() const { return static_cast<std::int32_t>(FDeletedRows.size()) - 1; }

  // --- Long values read with each fetched row (forward-only cursors) --------

  /// Keeps room for `Columns` long values per row of the block.
  void KeepLongValues(std::size_t Columns);
  /// The copy of long column `Column` (index among the long columns) of
  /// block row `Row`, and its null flag.
  std::string& LongValue(int Row, std::size_t Column) { return FLongValues[LongIndex(Row, Column)]; }
  bool LongNull(int Row, std::size_t Column) const { return FLongNulls[LongIndex(Row, Column)] != 0; }
  void SetLongNull(int Row, std::size_t Column, bool Null) { FLongNulls[LongIndex(Row, Column)] = Null ? 1 : 0; }

 private:
  std::size_t LongIndex(int Row, std::size_t Column) const {
    return static_cast<std::size_t>(Row) * FLongColumns + Column;
  }

  // Storage of `FRowSetSize` rows at the larger of the two strides; empty
  // before `Setup`.
  std::vector<unsigned char> FRows;
  // Bytes from one row to the next: `FRecordSize`, or the row array's.
  std::size_t FStride = 0;
  std::int16_t FRowSetSize = 0;
  std::int32_t FRecordSize = -1;
  std::int32_t FCacheBytes = -1;
  // The cached block, `NoBlock` when none.
  std::int32_t FBlock = NoBlock;
  // The current row in the block: `BeforeFirstRow`, `NotPositioned`, or 0
  // to `FRowSetSize` - 1.
  std::int16_t FCurRow = NotPositioned;
  // Rows of the result once its end was reached, else `EndUnknown`.
  std::int32_t FEndPos = EndUnknown;
  // Rows of the result once counted, else negative (`NotCounted`).
  std::int32_t FRecordCount = NotCounted;
  // A fetch into the cache failed since the block was last fetched whole.
  bool FStale = false;
  // 1-based result positions of the holes, ascending.
  std::vector<std::int32_t> FDeletedRows;
  // Beside each hole, its position less the holes before it: ascending too,
  // so that mapping a position is one binary search.
  std::vector<std::int32_t> FHoleKeys;
  // Long values and null flags per block row and long column.
  std::size_t FLongColumns = 0;
  std::vector<std::string> FLongValues;
  std::vector<unsigned char> FLongNulls;
};

}  // namespace zephrin
