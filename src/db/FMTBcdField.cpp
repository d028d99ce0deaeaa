// TFMTBCDField: exact decimal numbers.
#include "zephrin/db/FMTBcdField.h"

#include <climits>

#include "zephrin/db/DbMessages.h"
#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/Format.h"
#include "zephrin/rtl/FormatSettings.h"
#include "zephrin/rtl/Published.h"
#include "zephrin/rtl/StrUtils.h"

namespace zephrin {

using namespace DbMessages;

// Holds a column as a TBcd decimal and converts it to and from text, integer, double and currency.
// Reads start from GetValue, which returns false for null, and writes end in SetData. Integers
// travel by way of Currency, a 64-bit count of ten-thousandths. A conversion that fails raises an
// error naming the field.
TFMTBCDField::TFMTBCDField(TComponent* AOwner) : TNumericField(AOwner) {
  SetDataType(ftFMTBcd);
  SetSize(8);
}

bool TFMTBCDField::GetValue(TBcd& Value) const {
  // Read into a local first, so Value stays untouched when the field is null.
  TBcd Buffer{};
  if (!GetData(&Buffer)) return false;
  Value = Buffer;
  return true;
}

void TFMTBCDField::SetValue(const TBcd& Value) {
  // The text itself is not used; making it proves that the digits are valid before anything is
  // stored.
  std::string Check;
  if (!TryBcdToStr(Value, Check)) DatabaseErrorFmt(SFieldValueError, {DisplayName()});
  SetData(&Value);
}

std::string TFMTBCDField::GetAsString() const {
  TBcd Value{};
  std::string Text;
  if (!GetValue(Value)) return Text;
  if (!TryBcdToStr(Value, Text, GetFormatSettings()->DecimalSeparator))
    DatabaseErrorFmt(SFieldValueError, {DisplayName()});
  return Text;
}

void TFMTBCDField::SetAsStringValue(const std::string& Value) {
  const std::string Text = Trim(Value);
  if (Text.empty()) {
    Clear();
    return;
  }
  TBcd Bcd{};
  // Expects the same decimal separator that GetAsString writes, so text survives the round trip
  // under unchanged settings.
  if (!TryStrToBcd(Text, Bcd, GetFormatSettings()->DecimalSeparator))
    DatabaseErrorFmt(SInvalidFloatValue, {Value, DisplayName()});
  SetData(&Bcd);
}

int TFMTBCDField::GetAsInteger() const {
  const Currency Value = GetAsCurrency();
  // Currency rounds to four places; integers round half away from zero.
  Currency Whole = Value / 10000;
  // Division truncates toward zero, so Rest has the sign of Value. 2.5 is 25000, giving 2 and
  // 5000, hence 3; -2.5 gives -2 and -5000, hence -3.
  const Currency Rest = Value % 10000;
  if (Rest >= 5000) ++Whole;
  if (Rest <= -5000) --Whole;
  // Checked after rounding and before narrowing: 2147483647.5 has become 2147483648 and raises.
  if (Whole < INT_MIN || Whole > INT_MAX) RangeError(GetAsString(), IntToStr(INT_MIN), IntToStr(INT_MAX));
  return static_cast<int>(Whole);
}

// Widened before multiplying, as a large int times 10000 would overflow 32 bits.
void TFMTBCDField::SetAsIntegerValue(int Value) { SetAsCurrency(static_cast<Currency>(Value) * 10000); }

double TFMTBCDField::GetAsFloat() const {
  TBcd Value{};
  double Result = 0;
  if (!GetValue(Value)) return 0;
  if (!TryBcdToDouble(Value, Result)) DatabaseErrorFmt(SFieldValueError, {DisplayName()});
  return Result;
}

void TFMTBCDField::SetAsFloatValue(double Value) {
  TBcd Bcd{};
  if (!TryDoubleToBcd(Value, Bcd)) DatabaseErrorFmt(SFieldValueError, {DisplayName()});
  SetData(&Bcd);
}

Currency TFMTBCDField::GetAsCurrency() const {
  TBcd Value{};
  Currency Result = 0;
  if (!GetValue(Value)) return 0;
  if (!TryBcdToCurr(Value, Result)) RangeError(GetAsString(), CurrToStr(INT64_MIN), CurrToStr(INT64_MAX));
  return Result;
}

void TFMTBCDField::SetAsCurrencyValue(Currency Value) {
  const TBcd Bcd = CurrToBcd(Value);
  SetData(&Bcd);
}

Variant TFMTBCDField::GetAsVariant() const {
  TBcd Value{};
  if (!GetValue(Value)) return Null();
  // Passed on as text, since a double could not hold every decimal exactly.
  return Variant(GetAsString());
}

void TFMTBCDField::GetText(std::string& Text, bool DisplayText) const {
  if (IsNull()) {
    Text.clear();
    return;
  }
  // A display format works on the double value, so only the unformatted text shows the full
  // decimal precision.
  if (DisplayText && !DisplayFormat().empty())
    Text = Format(DisplayFormat(), {GetAsFloat()});
  else
    Text = GetAsString();
}

namespace {

// Published properties, for form files: those of `TField`.
[[maybe_unused]] const bool FMTBCDFieldPublished = TPublished<TFMTBCDField>("TFMTBCDField", "TNumericField").Done();

}  // namespace

}  // namespace zephrin
