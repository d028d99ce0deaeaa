// A set of enumeration values stored in a fixed number of bits.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>

namespace zephrin {

/// A set of values of the enumeration `E`, bit i standing for the value of
/// ordinal i, stored in the unsigned integer `Storage`. Used where a set has
/// a fixed stored width (trace filters in 16 bits, update record types in
/// 8 bits). Ordinals must be below the width of `Storage`.
template <class E, std::unsigned_integral Storage>
class TPackedSet {
 public:
  constexpr TPackedSet() = default;
  constexpr TPackedSet(std::initializer_list<E> values) {
    for (E v : values) FBits = static_cast<Storage>(FBits | Bit(v));
  }

  /// The set whose bits are `bits`.
  static constexpr TPackedSet FromBits(Storage bits) {
    TPackedSet s;
    s.FBits = bits;
    return s;
  }
  constexpr Storage Bits() const { return FBits; }

  constexpr bool Contains(E v) const { return (FBits & Bit(v)) != 0; }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr TPackedSet& Include(E v) {
    FBits = static_cast<Storage>(FBits | Bit(v));
    return *this;
  }
  constexpr TPackedSet& Exclude(E v) {
    FBits = static_cast<Storage>(FBits & ~Bit(v));
    return *this;
  }

  /// Union, difference and intersection.
  friend constexpr TPackedSet operator+(TPackedSet a, TPackedSet b) {
    return FromBits(static_cast<Storage>(a.FBits | b.FBits));
  }
  friend constexpr TPackedSet operator-(TPackedSet a, TPackedSet b) {
    return FromBits(static_cast<Storage>(a.FBits & ~b.FBits));
  }
  friend constexpr TPackedSet operator*(TPackedSet a, TPackedSet b) {
    return FromBits(static_cast<Storage>(a.FBits & b.FBits));
  }
  friend constexpr bool operator==(TPackedSet a, TPackedSet b) { return a.FBits == b.FBits; }

 private:
  static constexpr Storage Bit(E v) { return static_cast<Storage>(Storage{1} << static_cast<unsigned>(v)); }
  Storage FBits = 0;
};

}  // namespace zephrin
