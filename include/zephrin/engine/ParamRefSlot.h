// Layout of the record-buffer slot that holds a long parameter value by
// reference. Parameters fill it (`TODBCParam::RecBufGetData`); the binding
// of statement and procedure parameters reads it.
#pragma once

#include <cstdint>
#include <cstring>

namespace zephrin {

/// Size of a by-reference slot: a pointer to the value's bytes at offset 0,
/// and the 32-bit byte count (no terminator counted) right after the pointer.
inline constexpr int ParamRefSlotSize = 16;
/// Offset of the byte count: the full width of a pointer.
inline constexpr int ParamRefCountOffset = static_cast<int>(sizeof(void*));
static_assert(ParamRefCountOffset + 4 <= ParamRefSlotSize, "by-reference slot too small");

/// The pointer held in the by-reference slot at `Slot`.
inline const char* ParamRefSlotBytes(const void* Slot) {
  const char* Bytes;
  std::memcpy(&Bytes, Slot, sizeof Bytes);
  return Bytes;
}

/// The byte count held in the by-reference slot at `Slot`.
inline std::uint32_t ParamRefSlotCount(const void* Slot) {
  std::uint32_t Count;
  std::memcpy(&Count, static_cast<const std::uint8_t*>(Slot) + ParamRefCountOffset, sizeof Count);
  return Count;
}

}  // namespace zephrin
