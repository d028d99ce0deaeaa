// The block cache: its storage, the position in the result and the holes
// left by positioned deletions.
#include "zephrin/engine/BlockCache.h"

#include <algorithm>

namespace zephrin {

bool TBlockCache::Setup(std::int16_t RowSetSize, std::size_t RecordSize, std::size_t ArrayStride, bool Allocate) {
  if (RowSetSize < 1) RowSetSize = 1;
  FRowSetSize = RowSetSize;
  FRecordSize = static_cast<std::int32_t>(RecordSize);
  FCacheBytes = static_cast<std::int32_t>(RowSetSize) * FRecordSize;
  FStride = RecordSize;
  // The storage also serves as the row array: room for its wider rows.
  const std::size_t Needed =
      std::max<std::size_t>(static_cast<std::size_t>(RowSetSize) * std::max(RecordSize, ArrayStride), 1);
  bool Moved = false;
  if (Allocate) {
    FRows.assign(Needed, 0);
    Moved = true;
    ForgetPosition();
  } else {
    if (FRows.size() < Needed) {
      FRows.resize(Needed, 0);
      Moved = true;
    }
    Restart();
  }
  return Moved;
}

void TBlockCache::ForgetPosition() {
  FStale = false;
  FBlock = NoBlock;
  FCurRow = NotPositioned;
  FEndPos = EndUnknown;
  FRecordCount = NotCounted;
}

void TBlockCache::Restart() {
  ForgetPosition();
  FDeletedRows.clear();
}

void TBlockCache::KeepLongValues(std::size_t Columns) {
  FLongColumns = Columns;
  FLongValues.assign(static_cast<std::size_t>(FRowSetSize) * Columns, std::string());
  FLongNulls.assign(FLongValues.size(), 1);
}

// The holes are kept as ascending result positions. A position counts the
// rows still there; each hole at or before the running result moves it one
// further, so the result never lands on a hole.
std::int32_t TBlockCache::MapRow(std::int32_t Position) const {
  std::int32_t Result = Position;
  for (const std::int32_t Hole : FDeletedRows) {
    if (Hole > Result) break;
    ++Result;
  }
  return Result;
}

void TBlockCache::RecordDeletedRow(std::int32_t Position) {
  const std::int32_t Hole = MapRow(Position);
  FDeletedRows.insert(std::upper_bound(FDeletedRows.begin(), FDeletedRows.end(), Hole), Hole);
}

}  // namespace zephrin
