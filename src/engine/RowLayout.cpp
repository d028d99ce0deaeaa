// The row image of a described result: laying the columns out and taking
// the read and fetch plans from their descriptors.
#include "zephrin/engine/RowLayout.h"

#include <utility>

#include "CursorErrors.h"
#include "FetchedLength.h"

namespace zephrin {

using cursor_detail::KeepsEmptyValues;
using cursor_detail::LongestValue;
using cursor_detail::RaiseEngineError;

namespace {

// Which fetched lengths mean what for a bound column.
TRowLayout::TBoundSlot BoundSlotOf(std::uint32_t Column, const TColumnDesc& D) {
  TRowLayout::TBoundSlot Slot{Column, D.IndicatorOffset(), SQL_NO_TOTAL,
                              0,      D.DataOffset(),      static_cast<std::uint16_t>(D.AreaLength()),
                              0,      KeepsEmptyValues(D)};
  const SQLLEN Bind = static_cast<SQLLEN>(D.BindLength());
  if (const std::size_t Longest = LongestValue(D); Longest > 0) {
    // Texts (with their terminator) and bytes that the area holds whole.
    Slot.Limit = static_cast<SQLLEN>(Longest) + 1;
  } else if (D.Converted()) {
    // Dates and times: a longer text is cut by the driver; the slot then
    // holds the length of what the area holds.
    Slot.Clamp = Bind - 1;
  } else if (D.BufferType() != SQL_C_CHAR) {
    // Fixed-size values: the slot holds the size of the type. MariaDB's
    // connector answers 0 as the length of a BIT value, which would read
    // as null.
    Slot.FixedSize = D.DataLength();
  }
  return Slot;
}

}  // namespace

TRowLayout::TRowLayout(std::vector<TColumnDesc> Columns, std::vector<std::string> Names, const std::string& Owner)
    : FColumns(std::move(Columns)), FNames(std::move(Names)) {
  FNames.resize(FColumns.size());
  // Each data area starts right after the previous column's indicator slot.
  std::int64_t Offset = -2;
  for (TColumnDesc& D : FColumns) {
    Offset += 2;
    const std::int64_t DataOffset = Offset;
    Offset += static_cast<std::int64_t>(D.AreaLength());
    if (Offset > 65535 - 2) {
      RaiseEngineError("HY000", "The row of '" + (Owner.empty() ? std::string("statement") : Owner) +
                                    "' needs more than 65535 bytes; the row image cannot hold it");
    }
    D.SetDataOffset(static_cast<std::uint16_t>(DataOffset));
    D.SetIndicatorOffset(static_cast<std::uint16_t>(Offset));
  }
  FRecordSize = FColumns.empty() ? 0 : static_cast<std::int32_t>(Offset + 2);

  FReads.reserve(FColumns.size());
  for (std::size_t I = 0; I < FColumns.size(); ++I) {
    const TColumnDesc& D = FColumns[I];
    const TFieldClass Class = D.FieldClass();
    FReads.push_back(TReadSlot{Class, D.IsNumericText(), D.BufferType() == SQL_C_SBIGINT, D.DataOffset(),
                               D.IndicatorOffset(), static_cast<std::uint16_t>(D.AreaLength()), D.DataLength(),
                               static_cast<std::uint16_t>(D.Units()), LongestValue(D),
                               Class == fcZSTRING && D.SqlType() == SQL_GUID});
    if (Class == fcBLOB)
      FLongColumns.push_back(static_cast<int>(I));
    else if (Class != fcUNKNOWN)
      FBoundSlots.push_back(BoundSlotOf(static_cast<std::uint32_t>(I), D));
  }
}

}  // namespace zephrin
