// Part of the engine cursor (TODBC, Cursor.h): how the described columns lie
// in a row image, and what reading and fetching each of them needs.
// Applications use the cursor, not this class.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "zephrin/engine/ColumnDesc.h"
#include "zephrin/engine/Odbc.h"

namespace zephrin {

/// The row image of a described result: its column descriptors with their
/// offsets, the full column names, the record size, and the two plans taken
/// from the descriptors once (their fields are unaligned bytes): what a value
/// read needs per column, and which bound columns have their fetched
/// indicators stored and how. Made once when the statement is described and
/// never changed afterwards.
class TRowLayout {
 public:
  /// A character or binary column longer than this many bytes is a long
  /// column (memo or binary), read on demand instead of bound.
  static constexpr int MaxBoundLength = 8000;

  /// What reading a column of a row image needs.
  struct TReadSlot {
    TFieldClass Class;
    /// A decimal column bound as text.
    bool NumericText;
    /// An integer column read as 64 bits (its data source may store values
    /// wider than the declared type).
    bool Wide;
    std::uint16_t DataOffset;
    std::uint16_t IndicatorOffset;
    std::uint16_t AreaLength;
    std::uint16_t DataLength;
    std::uint16_t Units;
    /// The longest value the data area holds whole (0: fixed-size values).
    std::size_t Longest;
    /// A GUID read as text: its letters are shown in small letters, the
    /// form PostgreSQL writes and RFC 9562 asks for (psqlODBC hands over
    /// capitals).
    bool SmallHex;
  };

  /// A bound column whose indicator is stored after each fetch. A slot has a
  /// fixed size, a limit or a clamp, never two of them.
  struct TBoundSlot {
    std::uint32_t Column;
    std::uint16_t IndicatorOffset;
    /// A fetched length of this size or more means the value was cut
    /// (`SQL_NO_TOTAL`: no limit).
    SQLLEN Limit;
    /// The size stored for a fixed-size value (0 for text and bytes).
    std::uint16_t FixedSize;
    /// The column's data area, cleared when the value is null.
    std::uint16_t DataOffset;
    std::uint16_t AreaLength;
    /// The largest length stored for a date or time text (0: no limit).
    SQLLEN Clamp;
    /// A fetched length of 0 is an empty value, not null (texts, bytes).
    bool KeepsEmpty;
  };

  /// No columns: a record size of 0.
  TRowLayout() = default;
  /// Lays the columns (descriptors completed by field class, in column
  /// order) out one after the other, each data area followed by its 2-byte
  /// indicator slot, and takes the plans. `Names` are the full column names
  /// (missing ones read as empty). Offsets are 16 bits wide: a row image
  /// they cannot address is refused with `EODBCError` naming `Owner`.
  TRowLayout(std::vector<TColumnDesc> Columns, std::vector<std::string> Names, const std::string& Owner);

  int Count() const { return static_cast<int>(FColumns.size()); }
  const std::vector<TColumnDesc>& Columns() const { return FColumns; }
  /// Descriptor of column `Index` (0-based).
  const TColumnDesc& Column(int Index) const { return FColumns[static_cast<std::size_t>(Index)]; }
  /// Full name of column `Index` (0-based), also when longer than the
  /// descriptor's 31 characters.
  const std::string& Name(int Index) const { return FNames[static_cast<std::size_t>(Index)]; }
  /// Bytes of one row image.
  std::int32_t RecordSize() const { return FRecordSize; }
  const TReadSlot& Read(int Index) const { return FReads[static_cast<std::size_t>(Index)]; }
  const std::vector<TBoundSlot>& BoundSlots() const { return FBoundSlots; }
  /// The long columns (0-based), never bound.
  const std::vector<int>& LongColumns() const { return FLongColumns; }

 private:
  // Descriptors with their final offsets, in column order.
  std::vector<TColumnDesc> FColumns;
  // One full name per column.
  std::vector<std::string> FNames;
  // Offset just past the last column's indicator slot; 0 without columns.
  std::int32_t FRecordSize = 0;
  // One entry per column, taken from its descriptor.
  std::vector<TReadSlot> FReads;
  // The bound columns (neither long nor untyped), in column order.
  std::vector<TBoundSlot> FBoundSlots;
  std::vector<int> FLongColumns;
};

}  // namespace zephrin
