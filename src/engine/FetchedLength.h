// Private to the cursor sources: what a column's 2-byte indicator slot in the
// row image holds, how long a fetched value of a bound column may be, and
// how a value too long for its data area is kept.
//
// A slot holds 0 for null, `EmptySlot` for a text or byte value of no bytes
// (which is not null), `TooLongSlot` (or a length above the column's
// longest) for a value the data area holds only cut, and otherwise the
// value's length in bytes (the type's size for fixed-size values).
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

/// Whether a fetched value of no bytes is kept as an empty value rather
/// than as null: texts and bytes. Dates, times and decimals of no
/// characters have no value and read as null.
inline bool KeepsEmptyValues(const TColumnDesc& D) {
  const TFieldClass Class = D.FieldClass();
  return Class == fcZSTRING || Class == fcBYTES || Class == fcVARBYTES;
}

/// The slot of an empty (zero-length, not null) text or byte value. Every
/// length a data area holds whole is far below it (areas of bound columns
/// hold at most a few thousand bytes).
constexpr std::uint16_t EmptySlot = 0xFFFE;

/// The indicator slot of a value longer than its data area holds its
/// length, or this when the length is this or more or is not known. Every
/// such slot is larger than `LongestValue`, which is how a read tells a cut
/// value from a whole one.
constexpr std::uint16_t TooLongSlot = 0xFFFF;

/// The slot that stores a value of `Length` bytes (0 for null is the
/// caller's). Lengths that could be mistaken for `EmptySlot` count as cut.
constexpr std::uint16_t LengthSlot(std::size_t Length) {
  if (Length == 0) return EmptySlot;
  return Length >= EmptySlot ? TooLongSlot : static_cast<std::uint16_t>(Length);
}

/// The length of the value whose slot is `Slot` (not null): 0 for an empty
/// value, else the stored length.
constexpr std::size_t SlotLength(std::uint16_t Slot) { return Slot == EmptySlot ? 0 : Slot; }

/// Whether a slot holds a value that its data area, whose longest whole
/// value is `Longest` bytes (0: no limit), holds only cut.
constexpr bool SlotIsCut(std::uint16_t Slot, std::size_t Longest) {
  return Longest > 0 && Slot != EmptySlot && Slot > Longest;
}

}  // namespace zephrin::cursor_detail
