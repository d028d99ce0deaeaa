// The 58-byte column descriptor: how one result column (or one query
// parameter) is typed, bound and laid out in a row image.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zephrin/engine/ByteLayout.h"
#include "zephrin/engine/SqlTypes.h"

namespace zephrin {

/// One column descriptor, 58 bytes in a fixed layout (offsets in brackets):
/// index [0], name [2, 32 bytes, at most 31 characters], field class [34],
/// sub-class [36], SQL type [38], buffer type [40], units [42], scale [44],
/// data offset [46], data length [48], indicator offset [50], reserved [52],
/// required [53], updatable [55], converted [57]. The descriptor is plain
/// bytes; every field is read and written through the accessors.
class TColumnDesc {
 public:
  static constexpr std::size_t Size = 58;
  /// Room for the name in the descriptor: 31 characters and a terminator.
  static constexpr std::size_t NameCapacity = 31;

  /// Column index, 0-based (1-based parameter number in parameter descriptors).
  std::uint16_t Index() const { return LoadAt<std::uint16_t>(FBytes.data(), 0); }
  void SetIndex(std::uint16_t Value) { StoreAt(FBytes.data(), 0, Value); }

  /// The name as stored: at most 31 characters. The cursor keeps the full
  /// name of a longer column beside the descriptor (`TODBC::ColumnName`).
  std::string_view Name() const;
  /// Stores `Value`, cut to 31 characters, zero-terminated.
  void SetName(std::string_view Value);

  TFieldClass FieldClass() const { return LoadAt<std::uint16_t>(FBytes.data(), 34); }
  void SetFieldClass(TFieldClass Value) { StoreAt<std::uint16_t>(FBytes.data(), 34, Value); }
  /// `fscMEMO` or `fscBINARY` for long columns, else 0.
  TFieldSubClass SubClass() const { return LoadAt<std::uint16_t>(FBytes.data(), 36); }
  void SetSubClass(TFieldSubClass Value) { StoreAt<std::uint16_t>(FBytes.data(), 36, Value); }
  /// The column's ODBC SQL data type.
  std::int16_t SqlType() const { return LoadAt<std::int16_t>(FBytes.data(), 38); }
  void SetSqlType(std::int16_t Value) { StoreAt(FBytes.data(), 38, Value); }
  /// The ODBC C type of the bound buffer (`SQL_C_CHAR`, `SQL_C_LONG`, ...).
  std::int16_t BufferType() const { return LoadAt<std::int16_t>(FBytes.data(), 40); }
  void SetBufferType(std::int16_t Value) { StoreAt(FBytes.data(), 40, Value); }
  /// Bind length of a column bound as text, else precision or length.
  std::int16_t Units() const { return LoadAt<std::int16_t>(FBytes.data(), 42); }
  void SetUnits(std::int16_t Value) { StoreAt(FBytes.data(), 42, Value); }
  /// Decimal digits of a numeric column bound as text, else 0.
  std::int16_t Scale() const { return LoadAt<std::int16_t>(FBytes.data(), 44); }
  void SetScale(std::int16_t Value) { StoreAt(FBytes.data(), 44, Value); }
  /// Offset of the column's data area in the row image.
  std::uint16_t DataOffset() const { return LoadAt<std::uint16_t>(FBytes.data(), 46); }
  void SetDataOffset(std::uint16_t Value) { StoreAt(FBytes.data(), 46, Value); }
  /// Length of the data area (a numeric column bound as text uses its units).
  std::uint16_t DataLength() const { return LoadAt<std::uint16_t>(FBytes.data(), 48); }
  void SetDataLength(std::uint16_t Value) { StoreAt(FBytes.data(), 48, Value); }
  /// Offset of the column's 2-byte indicator slot in the row image.
  std::uint16_t IndicatorOffset() const { return LoadAt<std::uint16_t>(FBytes.data(), 50); }
  void SetIndicatorOffset(std::uint16_t Value) { StoreAt(FBytes.data(), 50, Value); }
  /// Required flag read by field definitions; the engine leaves it 0.
  std::uint16_t Required() const { return LoadAt<std::uint16_t>(FBytes.data(), 53); }
  void SetRequired(std::uint16_t Value) { StoreAt(FBytes.data(), 53, Value); }
  /// 0 read-only, 1 writable, 2 unknown (`SQL_DESC_UPDATABLE`).
  std::int16_t Updatable() const { return LoadAt<std::int16_t>(FBytes.data(), 55); }
  void SetUpdatable(std::int16_t Value) { StoreAt(FBytes.data(), 55, Value); }
  /// 1 when the column is bound as text and converted by the engine.
  std::uint8_t Converted() const { return FBytes[57]; }
  void SetConverted(std::uint8_t Value) { FBytes[57] = Value; }

  /// Whether the column is a decimal column bound as text, read as a float
  /// or as an exact decimal (its data area is its units long: the
  /// precision, then room for a sign, a point, a leading zero and the
  /// terminator).
  bool IsNumericText() const;
  /// Length of the column's data area in the row image.
  std::size_t AreaLength() const;
  /// Length handed to `SQLBindCol` for the column's buffer.
  std::size_t BindLength() const { return Converted() ? static_cast<std::uint16_t>(Units()) : DataLength(); }

  /// The raw 58 bytes.
  const unsigned char* Bytes() const { return FBytes.data(); }
  unsigned char* Bytes() { return FBytes.data(); }

 private:
  std::array<unsigned char, Size> FBytes{};
};
static_assert(sizeof(TColumnDesc) == TColumnDesc::Size, "column descriptor is 58 bytes");

}  // namespace zephrin
