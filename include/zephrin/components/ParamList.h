// TODBCParamList: a list of name=value lines as a block of value
// descriptors and a buffer holding the values.
#pragma once

#include <cstdint>
#include <vector>

#include "zephrin/engine/ColumnDesc.h"
#include "zephrin/rtl/Object.h"

namespace zephrin {

class TStrings;

/// Turns every line of `Params` that contains "=" into one 58-byte value
/// descriptor (the layout of a column descriptor) and its value into a
/// buffer. For the k-th such line (from 1): index k; the name (the text
/// before the first "=", at most 31 characters); field class `fcZSTRING`;
/// the value's offset in the buffer and its length (the text after the first
/// "=" plus 1). Each value is stored zero-terminated at its offset (at most
/// its first 255 characters); values follow one another in line order. A
/// buffer above 65535 bytes raises `EIntOverflow`.
class TODBCParamList : public TObject {
 public:
  explicit TODBCParamList(const TStrings* Params);

  /// The value buffer, `BufferSize()` bytes.
  const unsigned char* Buffer() const { return FBuffer.data(); }
  std::uint16_t BufferSize() const { return FBufferSize; }
  /// The number of descriptors and the descriptors themselves.
  std::int32_t FieldCount() const { return FFieldCount; }
  const TColumnDesc& FieldDesc(int Index) const;

 private:
  std::vector<unsigned char> FBuffer;
  std::uint16_t FBufferSize = 0;
  std::int32_t FFieldCount = 0;
  std::vector<TColumnDesc> FFieldDescs;
};

}  // namespace zephrin
