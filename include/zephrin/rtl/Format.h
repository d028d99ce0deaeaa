// Formatting of messages and numbers, with the application's settings or in
// the fixed form that drivers read and write.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "zephrin/rtl/Currency.h"
#include "zephrin/rtl/FormatSettings.h"

namespace zephrin {

/// One argument of `Format`: an integer, a float or a text.
class FormatArg {
 public:
  enum Kind : std::uint8_t { Integer, Float, Text };

  template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>) FormatArg(T v)
      : FKind(Integer), FInt(static_cast<std::int64_t>(v)) {}
  FormatArg(double v) : FKind(Float), FFloat(v) {}
  FormatArg(char) = delete;
  FormatArg(bool) = delete;
  FormatArg(const char* v) : FKind(Text), FText(v ? v : "") {}
  FormatArg(std::string_view v) : FKind(Text), FText(v) {}
  FormatArg(const std::string& v) : FKind(Text), FText(v) {}

  Kind GetKind() const { return FKind; }
  std::int64_t AsInteger() const { return FInt; }
  double AsFloat() const { return FFloat; }
  const std::string& AsText() const { return FText; }

 private:
  Kind FKind;
  std::int64_t FInt = 0;
  double FFloat = 0;
  std::string FText;
};

/// Substitutes `Args` into `Fmt`, in order: "%s" a text, "%d" an integer,
/// "%u" an unsigned integer, "%x" hexadecimal, "%f"/"%e"/"%g" a float (with
/// the application's decimal separator), "%%" a percent sign. A directive may
/// carry "-" (left-justify), a width and ".precision" ("%-10s", "%.2f",
/// "%5d"). A directive without a matching argument, or an argument of the
/// wrong kind, raises `EConvertError`
/// "Format '<fmt>' invalid or incompatible with argument".
std::string Format(std::string_view Fmt, std::initializer_list<FormatArg> Args);
std::string Format(std::string_view Fmt, std::span<const FormatArg> Args);

/// Float formats of `FloatToStrF`.
enum TFloatFormat : std::uint8_t {
  ffGeneral,   ///< shortest of fixed and scientific, trailing zeros removed
  ffExponent,  ///< scientific: "-d.dddE+dddd"
  ffFixed,     ///< fixed point with `Digits` decimals
  ffNumber,    ///< as ffFixed, with thousand separators
};

/// The float as text with up to 15 significant digits (general format), with
/// the decimal separator of `Settings` ("1.5", "1E20", "-0.001").
std::string FloatToStr(double Value);
std::string FloatToStr(double Value, const TFormatSettings& Settings);

/// The float in `Format`, rounded to `Precision` significant digits; `Digits`
/// is the number of decimals (ffFixed, ffNumber) or the minimum exponent
/// digits (ffExponent). A fixed value with more than `Precision` digits
/// before the decimal point is shown in scientific form.
std::string FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits);
std::string FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits, const TFormatSettings& Settings);

/// Text to float with the decimal separator of `Settings`; blanks around the
/// number are ignored, thousand separators are not accepted. `StrToFloat`
/// raises `EConvertError` "'<text>' is not a valid floating point value".
double StrToFloat(std::string_view Text);
double StrToFloat(std::string_view Text, const TFormatSettings& Settings);
bool TryStrToFloat(std::string_view Text, double& Value);
bool TryStrToFloat(std::string_view Text, double& Value, const TFormatSettings& Settings);

/// Currency (1/10000 units) as text: up to four decimals, trailing zeros
/// removed ("12.5", "-0.0001", "3").
std::string CurrToStr(Currency Value);
std::string CurrToStr(Currency Value, const TFormatSettings& Settings);

/// Float to currency, rounded half away from zero to 1/10000; a value outside
/// the currency range raises `EConvertError`.
Currency FloatToCurr(double Value);
bool TryFloatToCurr(double Value, Currency& Result);
/// Currency as a float.
double CurrToFloat(Currency Value);

/// Text to currency with the decimal separator of `Settings` (exact, up to
/// four decimals, more decimals rounded); raises `EConvertError`
/// "'<text>' is not a valid floating point value".
Currency StrToCurr(std::string_view Text);
Currency StrToCurr(std::string_view Text, const TFormatSettings& Settings);
bool TryStrToCurr(std::string_view Text, Currency& Value, const TFormatSettings& Settings);

/// Locale-free forms for text exchanged with drivers: always a point, never
/// the C locale or the application's settings. `FloatToDriverText` gives the
/// shortest text that reads back to the same float ("12.5", "1e+20");
/// `FloatToDriverFixed` gives `Decimals` decimals ("12.50").
/// `DriverTextToFloat` accepts an optional sign, digits, a point and an
/// exponent, with blanks around; anything else raises `EConvertError`.
std::string FloatToDriverText(double Value);
std::string FloatToDriverFixed(double Value, int Decimals);
double DriverTextToFloat(std::string_view Text);
bool TryDriverTextToFloat(std::string_view Text, double& Value);

}  // namespace zephrin
