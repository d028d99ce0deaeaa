// Numeric fields: integers, floats, currency and packed decimals.
#include "zephrin/db/NumericFields.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "zephrin/db/DataSet.h"
#include "zephrin/db/DbMessages.h"
#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/Format.h"
#include "zephrin/rtl/FormatSettings.h"
#include "zephrin/rtl/Published.h"
#include "zephrin/rtl/StrUtils.h"

namespace zephrin {

using namespace DbMessages;

namespace {

// A float rounded to an integer, when it fits 64 bits.
bool RoundToInt64(double Value, std::int64_t& Result) {
  // The limit lies just below 2^63, about 9.22e18, beyond which llround has no defined result. NaN
  // needs the finite test because it would pass the comparison. Halves go away from zero: 2.5
  // becomes 3 and -2.5 becomes -3.
  if (!std::isfinite(Value) || std::fabs(Value) >= 9.2e18) return false;
  Result = std::llround(Value);
  return true;
}

}  // namespace

TNumericField::TNumericField(TComponent* AOwner) : TField(AOwner) {}

// --- Integers -------------------------------------------------------------------

TIntegerField::TIntegerField(TComponent* AOwner) : TIntegerField(AOwner, ftInteger, INT32_MIN, INT32_MAX) {}

// The narrower integer classes come through here with their type and its limits. They share the
// conversions below and differ in how ReadNative and WriteNative lay out the bytes.
TIntegerField::TIntegerField(TComponent* AOwner, TFieldType Type, std::int64_t Low, std::int64_t High)
    : TNumericField(AOwner), FTypeLow(Low), FTypeHigh(High) {
  SetDataType(Type);
}

// Answers false for a null field and then leaves Value untouched, so callers choose what null
// means to them.
bool TIntegerField::ReadNative(std::int32_t& Value) const {
  std::int32_t Buffer = 0;
  if (!GetData(&Buffer)) return false;
  Value = Buffer;
  return true;
}

void TIntegerField::WriteNative(std::int32_t Value) { SetData(&Value); }

bool TIntegerField::GetValue(int& Value) const {
  std::int32_t Native = 0;
  if (!ReadNative(Native)) return false;
  Value = Native;
  return true;
}

void TIntegerField::CheckRange(std::int64_t Value) const {
  // Both limits at 0 mean that none were set, and the type's range applies. Once either is nonzero
  // the pair replaces that range: 0 and 100 admit 0 to 100, and a minimum of 1 needs a maximum
  // beside it.
  bool Custom = FMinValue != 0 || FMaxValue != 0;
  std::int64_t Low = Custom ? FMinValue : FTypeLow;
  std::int64_t High = Custom ? FMaxValue : FTypeHigh;
  if (Value < Low || Value > High) RangeError(IntToStr(Value), IntToStr(Low), IntToStr(High));
}

std::string TIntegerField::GetAsString() const {
  int Value = 0;
  return GetValue(Value) ? IntToStr(Value) : std::string();
}

void TIntegerField::SetAsStringValue(const std::string& Value) {
  std::string Text = Trim(Value);
  // Blank text makes the field null instead of storing 0.
  if (Text.empty()) {
    Clear();
    return;
  }
  std::int64_t Number = 0;
  // Parsed in 64 bits so that a number such as 3000000000 reaches CheckRange and is reported as
  // out of range, not cut to 32 bits first.
  if (!TryStrToInt64(Text, Number)) DatabaseErrorFmt(SInvalidIntegerValue, {Value, DisplayName()});
  CheckRange(Number);
  WriteNative(static_cast<std::int32_t>(Number));
}

int TIntegerField::GetAsInteger() const {
  int Value = 0;
  return GetValue(Value) ? Value : 0;
}

void TIntegerField::SetAsIntegerValue(int Value) {
  CheckRange(Value);
  WriteNative(Value);
}

// Null reads as 0, as in GetAsInteger; each 32-bit integer is exact in a double.
double TIntegerField::GetAsFloat() const { return GetAsInteger(); }

void TIntegerField::SetAsFloatValue(double Value) {
  std::int64_t Number = 0;
  // A value too large for 64 bits cannot be passed to CheckRange, so the error quotes the type's
  // limits, even when custom ones are set.
  if (!RoundToInt64(Value, Number)) RangeError(FloatToStr(Value), IntToStr(FTypeLow), IntToStr(FTypeHigh));
  CheckRange(Number);
  WriteNative(static_cast<std::int32_t>(Number));
}

Variant TIntegerField::GetAsVariant() const {
  int Value = 0;
  // Unlike GetAsInteger, this keeps null distinct from a stored 0.
  if (!GetValue(Value)) return Null();
  return Variant(Value);
}

void TIntegerField::GetText(std::string& Text, bool DisplayText) const {
  int Value = 0;
  if (!GetValue(Value)) {
    Text.clear();
    return;
  }
  // The display format applies only to text for showing. Text for editing stays a plain number,
  // which SetAsStringValue can read back.
  if (DisplayText && !DisplayFormat().empty())
    Text = Format(DisplayFormat(), {Value});
  else
    Text = IntToStr(Value);
}

TSmallintField::TSmallintField(TComponent* AOwner) : TIntegerField(AOwner, ftSmallint, INT16_MIN, INT16_MAX) {}

// The dataset delivers 16-bit values in a 4-byte buffer, the value in its
// first (low) two bytes.
bool TSmallintField::ReadNative(std::int32_t& Value) const {
  std::uint8_t Buffer[4] = {};
  if (!GetData(Buffer)) return false;
  // Going through a signed 16-bit variable extends the sign: on a little-endian machine the bytes
  // FE FF give -2, where reading them as unsigned would give 65534.
  std::int16_t Native = 0;
  std::memcpy(&Native, Buffer, sizeof Native);
  Value = Native;
  return true;
}

void TSmallintField::WriteNative(std::int32_t Value) {
  // All four bytes are handed to the dataset, so the upper two are zeroed, for negative values
  // too.
  std::uint8_t Buffer[4] = {};
  auto Native = static_cast<std::int16_t>(Value);
  std::memcpy(Buffer, &Native, sizeof Native);
  SetData(Buffer);
}

TWordField::TWordField(TComponent* AOwner) : TIntegerField(AOwner, ftWord, 0, UINT16_MAX) {}

bool TWordField::ReadNative(std::int32_t& Value) const {
  std::uint8_t Buffer[4] = {};
  if (!GetData(Buffer)) return false;
  // The unsigned type is the point of this version: the bytes FE FF give 65534 here, not -2.
  std::uint16_t Native = 0;
  std::memcpy(&Native, Buffer, sizeof Native);
  Value = Native;
  return true;
}

void TWordField::WriteNative(std::int32_t Value) {
  std::uint8_t Buffer[4] = {};
  // The upper half of the buffer stays zero, as in the small integer field.
  auto Native = static_cast<std::uint16_t>(Value);
  std::memcpy(Buffer, &Native, sizeof Native);
  SetData(Buffer);
}

// Full 32-bit range with the inherited 4-byte reading and writing; only the type differs from a
// plain integer field.
TAutoIncField::TAutoIncField(TComponent* AOwner) : TIntegerField(AOwner, ftAutoInc, INT32_MIN, INT32_MAX) {}

// --- Floats -------------------------------------------------------------------------

TFloatField::TFloatField(TComponent* AOwner) : TNumericField(AOwner) { SetDataType(ftFloat); }

// Keeps the precision between 2 and 15, so 0 becomes 2 and 20 becomes 15. Fifteen significant
// digits are what a double carries dependably.
void TFloatField::SetPrecision(int Value) { FPrecision = Value < 2 ? 2 : (Value > 15 ? 15 : Value); }

bool TFloatField::GetValue(double& Value) const {
  double Buffer = 0;
  if (!GetData(&Buffer)) return false;
  Value = Buffer;
  return true;
}

std::string TFloatField::GetAsString() const {
  double Value = 0;
  // The text has at most FPrecision significant digits, so it can be shorter than the stored value
  // and need not read back to the same double.
  return GetValue(Value) ? FloatToStrF(Value, ffGeneral, FPrecision, 0) : std::string();
}

void TFloatField::SetAsStringValue(const std::string& Value) {
  std::string Text = Trim(Value);
  if (Text.empty()) {
    Clear();
    return;
  }
  double Number = 0;
  if (!TryStrToFloat(Text, Number)) DatabaseErrorFmt(SInvalidFloatValue, {Value, DisplayName()});
  // Uses the float setter instead of SetData, which leaves the limit check to SetAsFloatValue
  // alone.
  SetAsFloat(Number);
}

int TFloatField::GetAsInteger() const {
  double Value = GetAsFloat();
  std::int64_t Number = 0;
  // Two steps: the value must first fit 64 bits to be rounded at all, then the rounded number must
  // fit an int. A stored 2147483647.4 still passes, 2147483647.5 does not. Null counts as 0.
  if (!RoundToInt64(Value, Number) || Number < INT_MIN || Number > INT_MAX)
    RangeError(FloatToStr(Value), IntToStr(INT_MIN), IntToStr(INT_MAX));
  return static_cast<int>(Number);
}

void TFloatField::SetAsIntegerValue(int Value) { SetAsFloat(Value); }

double TFloatField::GetAsFloat() const {
  double Value = 0;
  return GetValue(Value) ? Value : 0;
}

void TFloatField::SetAsFloatValue(double Value) {
  // Two zeros mean no limits, as with integers; if either is set, both apply.
  if ((FMinValue != 0 || FMaxValue != 0) && (Value < FMinValue || Value > FMaxValue))
    RangeError(FloatToStr(Value), FloatToStr(FMinValue), FloatToStr(FMaxValue));
  SetData(&Value);
}

Currency TFloatField::GetAsCurrency() const { return FloatToCurr(GetAsFloat()); }

void TFloatField::SetAsCurrencyValue(Currency Value) { SetAsFloat(CurrToFloat(Value)); }

Variant TFloatField::GetAsVariant() const {
  double Value = 0;
  if (!GetValue(Value)) return Null();
  return Variant(Value);
}

void TFloatField::GetText(std::string& Text, bool DisplayText) const {
  double Value = 0;
  if (!GetValue(Value)) {
    Text.clear();
    return;
  }
  // An explicit display format wins over the currency flag. With the flag alone, 1234.5 is shown
  // with two decimals as 1234.50; text for editing uses the general form in either case.
  if (DisplayText && !DisplayFormat().empty())
    Text = Format(DisplayFormat(), {Value});
  else if (DisplayText && FCurrency)
    Text = FloatToStrF(Value, ffFixed, FPrecision, 2);
  else
    Text = FloatToStrF(Value, ffGeneral, FPrecision, 0);
}

TCurrencyField::TCurrencyField(TComponent* AOwner) : TFloatField(AOwner) {
  // Replaces the ftFloat set by the base constructor. The stored value is still a double; the
  // currency flag only changes how GetText shows it.
  SetDataType(ftCurrency);
  SetCurrency(true);
}

// --- Packed decimals -----------------------------------------------------------------

TBCDField::TBCDField(TComponent* AOwner) : TNumericField(AOwner) {
  SetDataType(ftBCD);
  // The size of this field is its number of decimals, which SetAsCurrencyValue passes to the
  // conversion. Four matches the scale of Currency, which counts ten-thousandths.
  SetSize(4);
}

bool TBCDField::GetValue(Currency& Value) const {
  TBcd Buffer{};
  if (!GetData(&Buffer)) return false;
  // A record without precision holds no number.
  Currency Result = 0;
  // A record that cannot be converted gets the same answer as null, so the getters treat both as
  // no value. Value is assigned only after the conversion succeeds.
  if (!DataSet()->BCDToCurr(&Buffer, Result)) return false;
  Value = Result;
  return true;
}

std::string TBCDField::GetAsString() const {
  Currency Value = 0;
  return GetValue(Value) ? CurrToStr(Value) : std::string();
}

void TBCDField::SetAsStringValue(const std::string& Value) {
  std::string Text = Trim(Value);
  if (Text.empty()) {
    Clear();
    return;
  }
  Currency Number = 0;
  // Text is parsed straight to Currency, without a double in between that could disturb the
  // decimals.
  if (!TryStrToCurr(Text, Number, *GetFormatSettings())) DatabaseErrorFmt(SInvalidFloatValue, {Value, DisplayName()});
  SetAsCurrency(Number);
}

int TBCDField::GetAsInteger() const {
  Currency Value = GetAsCurrency();
  // Division cuts toward zero and the remainder keeps the sign, so halves are moved away from zero
  // by hand. 2.5 is held as 25000: whole 2, rest 5000, result 3. For -2.5 the parts are -2 and
  // -5000, result -3.
  Currency Whole = Value / 10000;
  Currency Rest = Value % 10000;
  if (Rest >= 5000) ++Whole;
  if (Rest <= -5000) --Whole;
  if (Whole < INT_MIN || Whole > INT_MAX) RangeError(CurrToStr(Value), IntToStr(INT_MIN), IntToStr(INT_MAX));
  return static_cast<int>(Whole);
}

// Widened before multiplying, since 300000 times 10000 already exceeds 32 bits.
void TBCDField::SetAsIntegerValue(int Value) { SetAsCurrency(static_cast<Currency>(Value) * 10000); }

double TBCDField::GetAsFloat() const { return CurrToFloat(GetAsCurrency()); }

void TBCDField::SetAsFloatValue(double Value) {
  Currency Number = 0;
  // A number that Currency cannot represent is reported against this field, and nothing is
  // written.
  if (!TryFloatToCurr(Value, Number)) DatabaseErrorFmt(SFieldValueError, {DisplayName()});
  SetAsCurrency(Number);
}

Currency TBCDField::GetAsCurrency() const {
  Currency Value = 0;
  return GetValue(Value) ? Value : 0;
}

void TBCDField::SetAsCurrencyValue(Currency Value) {
  // Has to come first, because the conversion below is called through the dataset.
  CheckDataSet();
  TBcd Buffer{};
  // The precision and the number of decimals shape the record. When the conversion fails, the
  // error is raised before SetData, so the old value stays.
  if (!DataSet()->CurrToBCD(Value, &Buffer, FPrecision, Size())) DatabaseErrorFmt(SFieldValueError, {DisplayName()});
  SetData(&Buffer);
}

Variant TBCDField::GetAsVariant() const {
  Currency Value = 0;
  if (!GetValue(Value)) return Null();
  // The raw number counts ten-thousandths, 25000 for 2.5, so the variant has to be told that it is
  // a currency amount.
  return Variant::FromCurrency(Value);
}

namespace {

// Published properties, for form files: those of `TField`.
[[maybe_unused]] const bool NumericFieldsPublished =
    TPublished<TNumericField>("TNumericField", "TField").Done() &&
    TPublished<TIntegerField>("TIntegerField", "TNumericField").Done() &&
    TPublished<TSmallintField>("TSmallintField", "TIntegerField").Done() &&
    TPublished<TWordField>("TWordField", "TIntegerField").Done() &&
    TPublished<TAutoIncField>("TAutoIncField", "TIntegerField").Done() &&
    TPublished<TFloatField>("TFloatField", "TNumericField").Done() &&
    TPublished<TCurrencyField>("TCurrencyField", "TFloatField").Done() &&
    TPublished<TBCDField>("TBCDField", "TNumericField").Done();

}  // namespace

}  // namespace zephrin
