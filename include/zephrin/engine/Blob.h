// One pending long value of the row being inserted or updated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zephrin {

class TODBC;

/// A long value written through a blob stream and waiting to be sent with
/// the next insert or update of its cursor. The cursor's pending long values
/// (`TPendingLongValues`) make and own the entries.
class TODBCBlob {
 public:
  /// An entry of `Owner` for column `Column` (1-based) holding a copy of
  /// `Size` bytes of `Data`.
  TODBCBlob(TODBC* Owner, std::int32_t Size, const void* Data, std::int32_t Column);
  TODBCBlob(const TODBCBlob&) = delete;
  TODBCBlob& operator=(const TODBCBlob&) = delete;

  /// The value's bytes; null when `Size` is 0. The pointer also serves as
  /// the token by which `SQLParamData` asks for the value.
  unsigned char* Data() { return FData.empty() ? nullptr : FData.data(); }
  const unsigned char* Data() const { return FData.empty() ? nullptr : FData.data(); }
  /// 1-based column number the value belongs to.
  std::int32_t Column() const { return FColumn; }
  /// The cursor whose pending values hold the entry.
  TODBC* Owner() const { return FOwner; }
  /// Number of bytes.
  std::int32_t Size() const { return static_cast<std::int32_t>(FData.size()); }

  /// Writes `Count` bytes at `Position`, growing the value as needed (a gap
  /// before `Position` is filled with zero bytes).
  void WriteAt(std::size_t Position, const void* Bytes, std::size_t Count);

 private:
  std::vector<unsigned char> FData;
  std::int32_t FColumn;
  TODBC* FOwner;
};

}  // namespace zephrin
