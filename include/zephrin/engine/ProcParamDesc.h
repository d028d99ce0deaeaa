// The 49-byte description of one stored procedure parameter.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zephrin/engine/ByteLayout.h"
#include "zephrin/engine/SqlTypes.h"

namespace zephrin {

/// One procedure parameter description, 49 bytes in a fixed layout (offsets
/// in brackets): index, 0-based [0]; name [2, 32 bytes, at most 31
/// characters]; parameter type, an `ODBCSTMTParamType` [34]; field class
/// [35]; sub-class [37]; component data [39, 4 bytes]; offset of the value
/// in the procedure's parameter buffer [43]; length of the value area [45];
/// component data [47, 2 bytes]. The catalog fills index, name, type and
/// field class; the stored procedure component the rest.
class TProcParamDesc {
 public:
  static constexpr std::size_t Size = 49;
  static constexpr std::size_t NameCapacity = 31;

  std::uint16_t Index() const { return LoadAt<std::uint16_t>(FBytes.data(), 0); }
  void SetIndex(std::uint16_t Value) { StoreAt(FBytes.data(), 0, Value); }
  std::string_view Name() const;
  /// Stores `Value`, cut to 31 characters, zero-terminated.
  void SetName(std::string_view Value);
  ODBCSTMTParamType ParamType() const { return static_cast<ODBCSTMTParamType>(FBytes[34]); }
  void SetParamType(ODBCSTMTParamType Value) { FBytes[34] = static_cast<unsigned char>(Value); }
  TFieldClass FieldClass() const { return LoadAt<std::uint16_t>(FBytes.data(), 35); }
  void SetFieldClass(TFieldClass Value) { StoreAt<std::uint16_t>(FBytes.data(), 35, Value); }
  TFieldSubClass SubClass() const { return LoadAt<std::uint16_t>(FBytes.data(), 37); }
  void SetSubClass(TFieldSubClass Value) { StoreAt<std::uint16_t>(FBytes.data(), 37, Value); }
  /// The component's own 4 bytes at 39 and 2 bytes at 47.
  unsigned char* ComponentData() { return FBytes.data() + 39; }
  unsigned char* ComponentData2() { return FBytes.data() + 47; }
  /// Offset of the value in the procedure's parameter buffer.
  std::uint16_t Offset() const { return LoadAt<std::uint16_t>(FBytes.data(), 43); }
  void SetOffset(std::uint16_t Value) { StoreAt(FBytes.data(), 43, Value); }
  /// Length of the value area.
  std::uint16_t Length() const { return LoadAt<std::uint16_t>(FBytes.data(), 45); }
  void SetLength(std::uint16_t Value) { StoreAt(FBytes.data(), 45, Value); }

  const unsigned char* Bytes() const { return FBytes.data(); }
  unsigned char* Bytes() { return FBytes.data(); }

 private:
  std::array<unsigned char, Size> FBytes{};
};
static_assert(sizeof(TProcParamDesc) == TProcParamDesc::Size, "procedure parameter description is 49 bytes");

}  // namespace zephrin
