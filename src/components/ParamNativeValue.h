// Helpers shared by the parameter's native formats and the stored form of the
// parameter collection: little-endian fields and the checks that tell
// whether bytes hold a value of a data type.
#pragma once

#include <cstdint>

#include "zephrin/db/Bcd.h"
#include "zephrin/db/FieldType.h"

namespace zephrin {

/// Day numbers of the calendar (0001-01-01 and 9999-12-31).
inline constexpr std::int32_t MinDayNumber = 1;
inline constexpr std::int32_t MaxDayNumber = 3652059;
/// Most digits the BCD conversion works with.
inline constexpr int MaxBcdPrecision = 64;

/// `Width` bytes of `Value`, least significant first.
void StoreLE(std::uint8_t* Dest, std::uint64_t Value, int Width);
std::uint64_t LoadLE(const std::uint8_t* Src, int Width);
/// A 64-bit float in its little-endian IEEE form.
void StoreDouble(std::uint8_t* Dest, double Value);
double LoadDouble(const std::uint8_t* Src);

/// Size of the native format of a fixed-size type; 0 for the others.
int NativeFixedSize(TFieldType T);
/// True when `MSecs` (the native form of `ftDateTime`) is a number that
/// rounds to a moment of the calendar.
bool DateTimeMSecsValid(double MSecs);
/// True when `Bcd` has a precision of 1 to 64, decimal digits only, and a
/// value that fits the currency type.
bool BcdConvertible(const TBcd& Bcd);

}  // namespace zephrin
