// The framework's packed decimal record and currency type, and the exact
// conversions between packed decimals and decimal text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zephrin {

/// Fixed-point currency: a signed 64-bit count of 1/10000 units.
using Currency = std::int64_t;

/// Packed decimal record (34 bytes), the native format of BCD fields.
/// Precision is the number of decimal digits (1 to 64, 0 = no value).
/// SignSpecialPlaces: bit 7 sign (1 = negative), bit 6 special flag,
/// bits 0-5 number of decimal places. Fraction holds the digits, most
/// significant first, two per byte (high nibble first); the last `places`
/// of the `Precision` digits are the decimals.
struct TBcd {
  std::uint8_t Precision;
  std::uint8_t SignSpecialPlaces;
  std::uint8_t Fraction[32];
};
static_assert(sizeof(TBcd) == 34, "BCD record is 34 bytes");

/// Digits a packed decimal record holds, and decimal places it can mark.
inline constexpr int MaxBcdDigits = 64;
inline constexpr int MaxBcdPlaces = 63;

/// Reads decimal text into `Bcd` exactly: optional blanks around it, an
/// optional sign, digits with at most one `DecimalSeparator`, and an
/// optional exponent ("1.5e3"). The record keeps the decimal places the
/// text has ("0.0100" has four), leading zeros of the integer part are
/// dropped, and zero has no sign. False, leaving `Bcd` unwritten, for text
/// that is no such number or needs more than 64 digits or 63 places.
bool TryStrToBcd(std::string_view Text, TBcd& Bcd, char DecimalSeparator = '.');

/// The value of `Bcd` as decimal text: "-" for a negative value, the integer
/// digits without leading zeros (at least "0"), then, when the record has
/// decimal places, `DecimalSeparator` and exactly that many digits. False for
/// a record without a value (precision 0 or above 64, or a non-digit nibble).
bool TryBcdToStr(const TBcd& Bcd, std::string& Text, char DecimalSeparator = '.');

/// The double nearest to the value of `Bcd` (correctly rounded); false for
/// a record without a value.
bool TryBcdToDouble(const TBcd& Bcd, double& Value);

/// `Value` as the record of its shortest decimal text (the digits that read
/// back as the same double: 0.1 is "0.1"). False for infinities, NaN and
/// values that need more than 64 digits or 63 places.
bool TryDoubleToBcd(double Value, TBcd& Bcd);

/// `Value` (1/10000 units) as a record with four decimal places.
TBcd CurrToBcd(Currency Value);

/// The value of `Bcd` in 1/10000 units, rounded half away from zero; false
/// for a record without a value or a value outside the currency range.
bool TryBcdToCurr(const TBcd& Bcd, Currency& Value);

}  // namespace zephrin
