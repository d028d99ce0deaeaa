// Variant: a value of one of the framework's variant kinds, with conversions
// between kinds, comparison and one-dimensional variant arrays.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "zephrin/rtl/Currency.h"
#include "zephrin/rtl/DateTime.h"

namespace zephrin {

/// Variant kind codes, as `VarType` reports them.
enum : std::uint16_t {
  varEmpty = 0x0000,
  varNull = 0x0001,
  varSmallint = 0x0002,
  varInteger = 0x0003,
  varSingle = 0x0004,
  varDouble = 0x0005,
  varCurrency = 0x0006,
  varDate = 0x0007,
  varOleStr = 0x0008,
  varDispatch = 0x0009,
  varError = 0x000A,
  varBoolean = 0x000B,
  varVariant = 0x000C,
  varUnknown = 0x000D,
  varByte = 0x0011,
  varString = 0x0100,
  varTypeMask = 0x0FFF,
  varArray = 0x2000,
};

/// Result of `VarCompareValue`.
enum TVariantRelationship : std::uint8_t { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };

/// A value that knows its kind. Held by value; copies are deep (also of
/// arrays). Conversions (`AsInteger` ...) follow the framework's rules and
/// raise `EVariantError` "Could not convert variant of type (<from>) into
/// type (<to>)" when the value does not convert, or "Overflow while
/// converting variant of type (<from>) into type (<to>)" when it is out of
/// range. Empty converts to 0, False or an empty text; Null converts to
/// nothing. Texts read as numbers and dates with the application's settings.
class Variant {
 public:
  /// Empty.
  Variant() = default;
  Variant(bool V);
  Variant(std::int16_t V);
  Variant(std::uint8_t V);
  Variant(int V);
  Variant(float V);
  Variant(double V);
  Variant(const char* V);
  Variant(std::string V);
  /// 64-bit integers are not a variant kind: use `FromCurrency` for the
  /// currency type, or convert to `int` or `double`.
  Variant(long) = delete;
  Variant(long long) = delete;
  Variant(unsigned) = delete;

  static Variant FromCurrency(Currency V);
  static Variant FromDateTime(TDateTime V);
  static Variant FromOleStr(std::string V);
  static Variant Null();
  static Variant Empty() { return Variant(); }

  /// The kind code, with `varArray` set for arrays (element kind below).
  std::uint16_t VType() const { return FVType; }
  bool IsNull() const { return FVType == varNull; }
  bool IsEmpty() const { return FVType == varEmpty; }
  bool IsArray() const { return (FVType & varArray) != 0; }

  bool AsBoolean() const;
  int AsInteger() const;
  std::int16_t AsSmallint() const;
  std::uint8_t AsByte() const;
  double AsDouble() const;
  float AsSingle() const;
  Currency AsCurrency() const;
  TDateTime AsDateTime() const;
  std::string AsString() const;

  /// The value converted to kind `VarType` (a simple kind code).
  Variant AsType(std::uint16_t VarType) const;

  /// Array bounds and elements; a variant that is not an array raises
  /// `EVariantError` "Invalid variant type"; an index outside the bounds
  /// "Variant or safe array index out of bounds".
  int ArrayLowBound() const;
  int ArrayHighBound() const;
  const Variant& GetElement(int Index) const;
  /// Stores `Value`, converted to the element kind unless it is `varVariant`.
  void PutElement(int Index, const Variant& Value);
  const Variant& operator[](int Index) const { return GetElement(Index); }

  /// Equal in the sense of `VarCompareValue`.
  friend bool operator==(const Variant& A, const Variant& B);
  friend bool operator<(const Variant& A, const Variant& B);

 private:
  friend Variant VarArrayCreate(int LowBound, int HighBound, std::uint16_t VarType);
  friend TVariantRelationship VarCompareValue(const Variant& A, const Variant& B);
  [[noreturn]] void ConvertError(std::uint16_t ToType) const;
  [[noreturn]] void OverflowError(std::uint16_t ToType) const;
  std::int64_t IntegerInRange(std::int64_t Low, std::int64_t High, std::uint16_t ToType) const;

  std::uint16_t FVType = varEmpty;
  std::int64_t FInt = 0;  // smallint, integer, byte, Boolean, currency
  double FFloat = 0;      // single, double, date
  std::string FString;    // OLE string, string
  std::vector<Variant> FArray;
  int FLowBound = 0;
};

/// The kind code of `V`.
inline std::uint16_t VarType(const Variant& V) { return V.VType(); }
inline bool VarIsNull(const Variant& V) { return V.IsNull(); }
inline bool VarIsEmpty(const Variant& V) { return V.IsEmpty(); }
inline bool VarIsArray(const Variant& V) { return V.IsArray(); }
/// Null or empty.
inline bool VarIsClear(const Variant& V) { return V.IsNull() || V.IsEmpty(); }
inline Variant Null() { return Variant::Null(); }
inline Variant Unassigned() { return Variant(); }

/// The name of a kind code in conversion messages ("Integer", "String",
/// "Array Variant").
std::string VarTypeAsText(std::uint16_t VarType);

/// The value converted to kind `VarType`.
Variant VarAsType(const Variant& V, std::uint16_t VarType);
/// The value as text; Null gives an empty text.
std::string VarToStr(const Variant& V);

/// Compares two variants: numbers by value (also a number against a text
/// that reads as a number), texts case-sensitively, Booleans with False
/// below True, arrays element by element (equal or not equal only). Empty
/// and Null equal only their own kind and are below every other value.
/// Values that cannot be compared give `vrNotEqual`.
TVariantRelationship VarCompareValue(const Variant& A, const Variant& B);

/// A one-dimensional array with the given bounds of elements of kind
/// `VarType` (`varVariant` for any kind), each element empty (`varVariant`)
/// or zero of its kind.
Variant VarArrayCreate(int LowBound, int HighBound, std::uint16_t VarType);
/// An array of variants with bounds 0 to `Values.size() - 1`.
Variant VarArrayOf(std::initializer_list<Variant> Values);
Variant VarArrayOf(const std::vector<Variant>& Values);
inline int VarArrayLowBound(const Variant& A) { return A.ArrayLowBound(); }
inline int VarArrayHighBound(const Variant& A) { return A.ArrayHighBound(); }

}  // namespace zephrin
