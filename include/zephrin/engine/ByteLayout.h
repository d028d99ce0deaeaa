// Reading and writing fixed-offset fields of the engine's byte layouts (row
// images, column descriptors, cursor properties). The layouts are packed, so
// fields are moved with memcpy, never through misaligned pointer casts.
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace zephrin {

/// The value of type `T` stored at `Base` + `Offset`.
template <class T>
inline T LoadAt(const void* Base, std::size_t Offset) {
  static_assert(std::is_trivially_copyable_v<T>);
  T Value;
  std::memcpy(&Value, static_cast<const unsigned char*>(Base) + Offset, sizeof(T));
  return Value;
}

/// Stores `Value` at `Base` + `Offset`.
template <class T>
inline void StoreAt(void* Base, std::size_t Offset, T Value) {
  static_assert(std::is_trivially_copyable_v<T>);
  std::memcpy(static_cast<unsigned char*>(Base) + Offset, &Value, sizeof(T));
}

}  // namespace zephrin
