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
  FHoleKeys.clear();
}

void TBlockCache::KeepLongValues(std::size_t Columns) {
  FLongColumns = Columns;
  FLongValues.assign(static_cast<std::size_t>(FRowSetSize) * Columns, std::string());
  FLongNulls.assign(FLongValues.size(), 1);
}

// The holes are kept as ascending result positions. A position counts the
// rows still there: the row it names lies one further for every hole before
// it. The hole at index i has i holes before it, so it comes before the
// row of position P exactly when its position less i is at most P; those
// keys ascend, and their count is found by a binary search.
std::int32_t TBlockCache::MapRow(std::int32_t Position) const {
  const auto Before = std::upper_bound(FHoleKeys.begin(), FHoleKeys.end(), Position) - FHoleKeys.begin();
  return Position + static_cast<std::int32_t>(Before);
}

void TBlockCache::RecordDeletedRow(std::int32_t Position) {
  const std::int32_t Hole = MapRow(Position);
  const auto At = std::upper_bound(FDeletedRows.begin(), FDeletedRows.end(), Hole) - FDeletedRows.begin();
  FDeletedRows.insert(FDeletedRows.begin() + At, Hole);
  FHoleKeys.insert(FHoleKeys.begin() + At, Hole - static_cast<std::int32_t>(At));
  // The holes after it have one more hole before them.
  for (auto I = static_cast<std::size_t>(At) + 1; I < FHoleKeys.size(); ++I) --FHoleKeys[I];
}

}  // namespace zephrin
