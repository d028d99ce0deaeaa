// Private to the cursor sources: how long a fetched value of a bound column
// may be, and how a value too long for its data area is kept in the row
// image.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zephrin/engine/ColumnDesc.h"
#include "zephrin/engine/SqlTypes.h"

namespace zephrin::cursor_detail {

/// The longest value that column `D`'s data area holds whole: a text's
/// characters without the terminator, a byte value's bytes. 0 for the
/// columns without such a limit (fixed-size values, dates and times).
inline std::size_t LongestValue(const TColumnDesc& D) {
  const TFieldClass Class = D.FieldClass();
  if (Class == fcZSTRING) return D.BindLength() - 1u;
  if (D.IsNumericText()) return static_cast<std::uint16_t>(D.Units()) - 1u;
  if (Class == fcBYTES || Class == fcVARBYTES) return static_cast<std::uint16_t>(D.Units());
  return 0;
}

/// The indicator slot of a value longer than its data area holds its
/// length, or this when the length is this or more or is not known. Every
/// such slot is larger than `LongestValue`, which is how a read tells a cut
/// value from a whole one.
constexpr std::uint16_t TooLongSlot = 0xFFFF;

}  // namespace zephrin::cursor_detail
