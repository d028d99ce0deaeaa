// Variant: construction of each kind, conversions between kinds (to integers
// and from currency rounding half to even), one-dimensional arrays, and
// comparison by value across kinds.
#include "zephrin/rtl/Variant.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/Format.h"
#include "zephrin/rtl/StrUtils.h"

namespace zephrin {

namespace {

bool IsIntegerKind(std::uint16_t T) { return T == varSmallint || T == varInteger || T == varByte || T == varBoolean; }
bool IsStringKind(std::uint16_t T) { return T == varString || T == varOleStr; }
bool IsNumericKind(std::uint16_t T) {
  return IsIntegerKind(T) || T == varSingle || T == varDouble || T == varCurrency || T == varDate;
}

// Round half to even, as the framework rounds floats to integers.
bool RoundToInt64(double V, std::int64_t& Result) {
  // NaN and infinities have no integer value and are refused.
  if (!std::isfinite(V)) return false;
  // nearbyint follows the current rounding mode, which is half to even by default: 2.5 gives 2 and
  // 3.5 gives 4.
  double R = std::nearbyint(V);
  // The upper bound is exclusive because 2^63 is exact as a double but one more than the largest
  // int64. The test must precede the cast, which is undefined outside the range.
  if (!(R >= -9223372036854775808.0 && R < 9223372036854775808.0)) return false;
  Result = static_cast<std::int64_t>(R);
  return true;
}

// Currency to a whole number, half to even.
std::int64_t RoundCurrency(Currency C) {
  // Currency is a whole number of ten-thousandths, and both Q and R carry the sign of C. 25000
  // gives Q 2 and R 5000 and stays 2, as Q is even; 35000 goes to 4, and -35000, with Q -3 and R
  // -5000, goes to -4.
  std::int64_t Q = C / 10000, R = C % 10000;
  if (R > 5000 || (R == 5000 && (Q % 2) != 0)) ++Q;
  if (R < -5000 || (R == -5000 && (Q % 2) != 0)) --Q;
  return Q;
}

// The most elements an array may have, 67108864; it bounds what VarArrayCreate allocates.
constexpr std::size_t MaxArrayElements = std::size_t{1} << 26;

}  // namespace

// ---- construction ---------------------------------------------------------

Variant::Variant(bool V) : FVType(varBoolean), FInt(V ? 1 : 0) {}
Variant::Variant(std::int16_t V) : FVType(varSmallint), FInt(V) {}
Variant::Variant(std::uint8_t V) : FVType(varByte), FInt(V) {}
Variant::Variant(int V) : FVType(varInteger), FInt(V) {}
// Widening to double is exact, so FFloat serves all floating kinds and the type tag alone
// remembers the lower precision.
Variant::Variant(float V) : FVType(varSingle), FFloat(V) {}
Variant::Variant(double V) : FVType(varDouble), FFloat(V) {}
// A null pointer becomes an empty string, not the Null variant.
Variant::Variant(const char* V) : FVType(varString), FString(V != nullptr ? V : "") {}
Variant::Variant(std::string V) : FVType(varString), FString(std::move(V)) {}

// V is already scaled by 10000, so 1.5 is passed as 15000 and stored unchanged in FInt.
Variant Variant::FromCurrency(Currency V) {
  Variant R;
  R.FVType = varCurrency;
  R.FInt = V;
  return R;
}

Variant Variant::FromDateTime(TDateTime V) {
  Variant R;
  R.FVType = varDate;
  R.FFloat = V;
  return R;
}

// Shares FString with varString; just the type tag differs, and the conversions treat both alike.
Variant Variant::FromOleStr(std::string V) {
  Variant R;
  R.FVType = varOleStr;
  R.FString = std::move(V);
  return R;
}

// Null differs from a default-constructed variant, which is Empty: Empty converts to 0, "" or
// False, while Null makes the As methods raise.
Variant Variant::Null() {
  Variant R;
  R.FVType = varNull;
  return R;
}

// ---- errors ---------------------------------------------------------------

std::string VarTypeAsText(std::uint16_t VarType) {
  // The array flag is peeled off and the element type named by a second call, so varArray with
  // varInteger reads "Array Integer".
  if ((VarType & varArray) != 0) return "Array " + VarTypeAsText(VarType & varTypeMask);
  switch (VarType & varTypeMask) {
    case varEmpty: return "Empty";
    case varNull: return "Null";
    case varSmallint: return "Smallint";
    case varInteger: return "Integer";
    case varSingle: return "Single";
    case varDouble: return "Double";
    case varCurrency: return "Currency";
    case varDate: return "Date";
    case varOleStr: return "OleStr";
    case varDispatch: return "Dispatch";
    case varError: return "Error";
    case varBoolean: return "Boolean";
    case varVariant: return "Variant";
    case varUnknown: return "Unknown";
    case varByte: return "Byte";
    case varString: return "String";
    default: return "Unknown";
  }
}

// Must not return: the conversions below call it as their last step on paths that have no value to
// give back.
void Variant::ConvertError(std::uint16_t ToType) const {
  throw EVariantError("Could not convert variant of type (" + VarTypeAsText(FVType) + ") into type (" +
                      VarTypeAsText(ToType) + ")");
}

void Variant::OverflowError(std::uint16_t ToType) const {
  throw EVariantError("Overflow while converting variant of type (" + VarTypeAsText(FVType) + ") into type (" +
                      VarTypeAsText(ToType) + ")");
}

// ---- conversions ----------------------------------------------------------

std::int64_t Variant::IntegerInRange(std::int64_t Low, std::int64_t High, std::uint16_t ToType) const {
  std::int64_t V = 0;
  switch (FVType) {
    case varEmpty: return 0;
    case varSmallint:
    case varInteger:
    case varByte: V = FInt; break;
    // True is stored as 1 but reads as -1 in numeric conversions, here as in AsDouble and
    // AsCurrency.
    case varBoolean: V = FInt != 0 ? -1 : 0; break;
    case varSingle:
    case varDouble:
    case varDate:
      if (!RoundToInt64(FFloat, V)) OverflowError(ToType);
      break;
    case varCurrency: V = RoundCurrency(FInt); break;
    case varString:
    case varOleStr: {
      // Whole numbers are tried first because a detour through double would lose digits beyond
      // 2^53. Other numeric text is rounded, so "2.5" gives 2.
      if (TryStrToInt64(FString, V)) break;
      double D = 0;
      if (!TryStrToFloat(FString, D)) ConvertError(ToType);
      if (!RoundToInt64(D, V)) OverflowError(ToType);
      break;
    }
    default: ConvertError(ToType);
  }
  if (V < Low || V > High) OverflowError(ToType);
  return V;
}

int Variant::AsInteger() const { return static_cast<int>(IntegerInRange(INT32_MIN, INT32_MAX, varInteger)); }

std::int16_t Variant::AsSmallint() const {
  return static_cast<std::int16_t>(IntegerInRange(INT16_MIN, INT16_MAX, varSmallint));
}

std::uint8_t Variant::AsByte() const { return static_cast<std::uint8_t>(IntegerInRange(0, UINT8_MAX, varByte)); }

double Variant::AsDouble() const {
  switch (FVType) {
    case varEmpty: return 0;
    case varSmallint:
    case varInteger:
    case varByte: return static_cast<double>(FInt);
    case varBoolean: return FInt != 0 ? -1.0 : 0.0;
    case varSingle:
    case varDouble:
    case varDate: return FFloat;
    case varCurrency: return CurrToFloat(FInt);
    case varString:
    case varOleStr: {
      double D = 0;
      if (!TryStrToFloat(FString, D)) ConvertError(varDouble);
      return D;
    }
    default: ConvertError(varDouble);
  }
}

float Variant::AsSingle() const {
  double D = 0;
  try {
    D = AsDouble();
  } catch (const EVariantError&) {
    // Raised anew so that the message names Single as the target instead of the Double that
    // AsDouble reports.
    ConvertError(varSingle);
  }
  // Only finite values can overflow; infinities and NaN exist in float as well and pass through.
  if (std::isfinite(D) && std::fabs(D) > FLT_MAX) OverflowError(varSingle);
  return static_cast<float>(D);
}

Currency Variant::AsCurrency() const {
  switch (FVType) {
    case varEmpty: return 0;
    case varSmallint:
    case varInteger:
    // These kinds hold at most 32 bits, so scaling can't overflow: 2147483647 becomes
    // 21474836470000.
    case varByte: return FInt * 10000;
    case varBoolean: return FInt != 0 ? -10000 : 0;
    case varSingle:
    case varDouble:
    case varDate: {
      Currency C = 0;
      if (!TryFloatToCurr(FFloat, C)) OverflowError(varCurrency);
      return C;
    }
    case varCurrency: return FInt;
    case varString:
    case varOleStr: {
      Currency C = 0;
      if (!TryStrToCurr(FString, C, *GetFormatSettings())) ConvertError(varCurrency);
      return C;
    }
    default: ConvertError(varCurrency);
  }
}

TDateTime Variant::AsDateTime() const {
  switch (FVType) {
    case varDate: return FFloat;
    case varString:
    case varOleStr: {
      TDateTime D = 0;
      if (!TryStrToDateTime(FString, D, *GetFormatSettings())) ConvertError(varDate);
      return D;
    }
    default:
      // A number is taken unchanged as the date's floating value. Null and arrays fall through to
      // the error.
      if (FVType == varEmpty || IsNumericKind(FVType)) return AsDouble();
      ConvertError(varDate);
  }
}

bool Variant::AsBoolean() const {
  switch (FVType) {
    case varEmpty: return false;
    case varSmallint:
    case varInteger:
    case varByte:
    case varBoolean:
    // The scale of a currency does not matter for a test against zero, so its raw value is used.
    case varCurrency: return FInt != 0;
    case varSingle:
    case varDouble:
    case varDate: return FFloat != 0;
    case varString:
    case varOleStr: {
      // The words are tried before the number, since they would fail as one. Other text counts as
      // True when it reads as a number other than zero.
      if (SameText(FString, "True")) return true;
      if (SameText(FString, "False")) return false;
      double D = 0;
      if (!TryStrToFloat(FString, D)) ConvertError(varBoolean);
      return D != 0;
    }
    default: ConvertError(varBoolean);
  }
}

std::string Variant::AsString() const {
  switch (FVType) {
    case varEmpty: return std::string();
    case varSmallint:
    case varInteger:
    case varByte: return std::to_string(FInt);
    case varBoolean: return FInt != 0 ? "True" : "False";
    // A float carries about seven significant digits; more would show the noise from widening,
    // such as 0.1 turning into 0.100000001.
    case varSingle: return FloatToStrF(FFloat, ffGeneral, 7, 0);
    case varDouble: return FloatToStr(FFloat);
    case varCurrency: return CurrToStr(FInt);
    case varDate: try { return DateTimeToStr(FFloat);
      } catch (const EConvertError&) {
        // Turns the formatting error into EVariantError, so callers meet one exception type for
        // failed conversions.
        ConvertError(varString);
      }
    case varString:
    case varOleStr: return FString;
    default: ConvertError(varString);
  }
}

Variant Variant::AsType(std::uint16_t VarType) const {
  // The same type and varVariant both return a plain copy. This is also how an array or Null
  // passes when asked for its own type.
  if (VarType == FVType || VarType == varVariant) return *this;
  // Null converts to nothing but Empty; the check also gives the error the type the caller asked
  // for.
  if (FVType == varNull && VarType != varEmpty) ConvertError(VarType);
  switch (VarType) {
    case varEmpty: return Variant();
    case varNull: return Variant::Null();
    case varSmallint: return Variant(AsSmallint());
    case varInteger: return Variant(AsInteger());
    case varSingle: return Variant(AsSingle());
    case varDouble: return Variant(AsDouble());
    case varCurrency: return FromCurrency(AsCurrency());
    case varDate: return FromDateTime(AsDateTime());
    case varOleStr: return FromOleStr(AsString());
    case varBoolean: return Variant(AsBoolean());
    case varByte: return Variant(AsByte());
    case varString: return Variant(AsString());
    default: ConvertError(VarType);
  }
}

Variant VarAsType(const Variant& V, std::uint16_t VarType) { return V.AsType(VarType); }

// The lenient counterpart of AsString, which raises on Null.
std::string VarToStr(const Variant& V) { return V.IsNull() ? std::string() : V.AsString(); }

// ---- arrays ---------------------------------------------------------------

Variant VarArrayCreate(int LowBound, int HighBound, std::uint16_t VarType) {
  bool Simple = VarType == varSmallint || VarType == varInteger || VarType == varSingle || VarType == varDouble ||
                VarType == varCurrency || VarType == varDate || VarType == varOleStr || VarType == varBoolean ||
                VarType == varVariant || VarType == varByte || VarType == varString;
  if (!Simple) throw EVariantError("Invalid variant type");
  // Computed in 64 bits, as the distance between two int bounds can exceed an int. HighBound one
  // below LowBound gives a count of 0, a valid empty array; anything lower is refused.
  std::int64_t Count = static_cast<std::int64_t>(HighBound) - LowBound + 1;
  if (Count < 0 || static_cast<std::uint64_t>(Count) > MaxArrayElements)
    throw EVariantError("Invalid variant array bounds");
  Variant Element = VarType == varVariant ? Variant() : Variant(0).AsType(VarType);
  Variant R;
  R.FVType = static_cast<std::uint16_t>(varArray | VarType);
  R.FLowBound = LowBound;
  R.FArray.assign(static_cast<std::size_t>(Count), Element);
  return R;
}

Variant VarArrayOf(std::initializer_list<Variant> Values) { return VarArrayOf(std::vector<Variant>(Values)); }

Variant VarArrayOf(const std::vector<Variant>& Values) {
  // An empty vector asks for the bounds 0 to -1, which VarArrayCreate accepts as an empty array.
  Variant R = VarArrayCreate(0, static_cast<int>(Values.size()) - 1, varVariant);
  for (std::size_t I = 0; I < Values.size(); ++I) R.PutElement(static_cast<int>(I), Values[I]);
  return R;
}

int Variant::ArrayLowBound() const {
  if (!IsArray()) throw EVariantError("Invalid variant type");
  return FLowBound;
}

int Variant::ArrayHighBound() const {
  if (!IsArray()) throw EVariantError("Invalid variant type");
  // For an empty array this is one less than the low bound, so a loop from low to high runs zero
  // times.
  return FLowBound + static_cast<int>(FArray.size()) - 1;
}

// Index counts from the array's own low bound: with a low bound of 5, index 7 is offset 2. The
// result refers into the array and lasts only as long as that element does.
const Variant& Variant::GetElement(int Index) const {
  if (!IsArray()) throw EVariantError("Invalid variant type");
  // Subtracted in 64 bits, since a large Index and a negative low bound could overflow an int.
  std::int64_t Offset = static_cast<std::int64_t>(Index) - FLowBound;
  if (Offset < 0 || Offset >= static_cast<std::int64_t>(FArray.size()))
    throw EVariantError("Variant or safe array index out of bounds");
  return FArray[static_cast<std::size_t>(Offset)];
}

void Variant::PutElement(int Index, const Variant& Value) {
  if (!IsArray()) throw EVariantError("Invalid variant type");
  std::int64_t Offset = static_cast<std::int64_t>(Index) - FLowBound;
  if (Offset < 0 || Offset >= static_cast<std::int64_t>(FArray.size()))
    throw EVariantError("Variant or safe array index out of bounds");
  std::uint16_t ElementType = FVType & varTypeMask;
  // A typed array keeps each element in its element type by converting on the way in. If that
  // raises, the old element stays; a varVariant array stores Value as it is.
  FArray[static_cast<std::size_t>(Offset)] = ElementType == varVariant ? Value : Value.AsType(ElementType);
}

// ---- comparison -----------------------------------------------------------

namespace {

template <class T>
TVariantRelationship Relate(T A, T B) {
  // Three tests are needed because NaN fails them all and must not be reported as equal.
  if (A < B) return vrLessThan;
  if (B < A) return vrGreaterThan;
  if (A == B) return vrEqual;
  return vrNotEqual;  // NaN
}

// Empty ranks below Null and Null below every value, so two Empties or two Nulls are equal and the
// contents are compared only at rank 2.
int ClearRank(const Variant& V) { return V.IsEmpty() ? 0 : (V.IsNull() ? 1 : 2); }

}  // namespace

TVariantRelationship VarCompareValue(const Variant& A, const Variant& B) {
  int RA = ClearRank(A), RB = ClearRank(B);
  if (RA < 2 || RB < 2) return Relate(RA, RB);
  // Arrays have no order, only equality: same low bound, same length and equal elements, nested
  // arrays included. The element types of the arrays themselves are not compared.
  if (A.IsArray() || B.IsArray()) {
    if (!A.IsArray() || !B.IsArray() || A.FLowBound != B.FLowBound || A.FArray.size() != B.FArray.size())
      return vrNotEqual;
    for (std::size_t I = 0; I < A.FArray.size(); ++I)
      if (VarCompareValue(A.FArray[I], B.FArray[I]) != vrEqual) return vrNotEqual;
    return vrEqual;
  }
  std::uint16_t TA = A.FVType, TB = B.FVType;
  if (IsStringKind(TA) && IsStringKind(TB)) return Relate(CompareStr(A.FString, B.FString), 0);
  // Two Booleans compare by truth, so False is below True. Against other integer kinds the -1
  // reading applies below, making True equal to -1 and less than 0.
  if (TA == varBoolean && TB == varBoolean) return Relate(A.FInt != 0, B.FInt != 0);
  if (!IsStringKind(TA) && !IsNumericKind(TA)) return vrNotEqual;
  if (!IsStringKind(TB) && !IsNumericKind(TB)) return vrNotEqual;
  if (IsStringKind(TA) || IsStringKind(TB)) {
    // A number against a text: the text must read as a number.
    double DA = 0, DB = 0;
    // Text that is no number makes the pair unequal instead of raising. This covers Boolean True
    // against the text "True" too, as AsDouble does not read the word.
    try {
      DA = A.AsDouble();
      DB = B.AsDouble();
    } catch (const EVariantError&) {
      return vrNotEqual;
    }
    return Relate(DA, DB);
  }
  if (IsIntegerKind(TA) && IsIntegerKind(TB)) {
    auto Value = [](const Variant& V) { return V.FVType == varBoolean ? (V.FInt != 0 ? -1 : 0) : V.FInt; };
    return Relate(Value(A), Value(B));
  }
  // Raw scaled integers compare exactly, where doubles could blur large amounts. Mixed kinds have
  // no common exact form and go through double.
  if (TA == varCurrency && TB == varCurrency) return Relate(A.FInt, B.FInt);
  return Relate(A.AsDouble(), B.AsDouble());
}

bool operator==(const Variant& A, const Variant& B) { return VarCompareValue(A, B) == vrEqual; }
// A pair that yields vrNotEqual, such as a number and unreadable text, is neither equal nor less
// in either direction, so code that sorts variants must not expect a total order.
bool operator<(const Variant& A, const Variant& B) { return VarCompareValue(A, B) == vrLessThan; }

}  // namespace zephrin
