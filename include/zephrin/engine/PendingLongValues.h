// Part of the engine cursor (TODBC, Cursor.h): the long values written
// through blob streams and waiting for the next insert or update.
// Applications use the cursor, not this class.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "zephrin/engine/Blob.h"

namespace zephrin {

/// The pending long values of one cursor, in the order they were started.
/// At most one entry per column: a write at position 0 starts the column's
/// value anew (its older entry goes), a later write extends it. The entries
/// are owned here and released only by `Drop` and `Clear`.
class TPendingLongValues {
 public:
  using TEntries = std::vector<std::unique_ptr<TODBCBlob>>;

  /// A blob stream's write of `Count` bytes of `Data` at stream `Position`
  /// for column `Column` (1-based) of `Owner`'s result.
  void Write(TODBC* Owner, std::int32_t Column, std::int32_t Position, std::int32_t Count, const void* Data);
  const TEntries& Entries() const { return FEntries; }
  std::int32_t Count() const { return static_cast<std::int32_t>(FEntries.size()); }
  bool Empty() const { return FEntries.empty(); }
  /// The entry of column `Column` (1-based), or null.
  const TODBCBlob* Find(std::int32_t Column) const;
  /// Releases one entry (nothing when it is not one of these).
  void Drop(const TODBCBlob* Entry);
  /// Releases every entry: after a post, a cancelled edit, or with the cursor.
  void Clear() { FEntries.clear(); }

 private:
  // Invariant: no two entries of the same column.
  TEntries FEntries;
};

}  // namespace zephrin
