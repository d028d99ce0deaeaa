// The framework's packed decimal record and currency type.
#pragma once

#include <cstdint>

namespace zephrin {

/// Fixed-point currency: a signed 64-bit count of 1/10000 units.
using Currency = std::int64_t;

/// Packed decimal record (34 bytes), the native format of BCD fields.
/// Precision is the number of decimal digits (1 to 64, 0 = no value).
/// SignSpecialPlaces: bit 7 sign (1 = negative), bit 6 special flag,
/// bits 0-5 number of decimal places. Fraction holds the digits, most
/// significant first, two per byte (high nibble first).
struct TBcd {
  std::uint8_t Precision;
  std::uint8_t SignSpecialPlaces;
  std::uint8_t Fraction[32];
};
static_assert(sizeof(TBcd) == 34, "BCD record is 34 bytes");

}  // namespace zephrin
