// Messages and numbers as text: Format, floats and currency to text and back
// under the application's settings, and the fixed form with a point that
// drivers read and write. Floats shown to the user are rounded half away from
// zero on the shortest digits that read back as the same float.
#include "zephrin/rtl/Format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/StrUtils.h"

namespace zephrin {

namespace {

// ---- decimal digits of a float --------------------------------------------

// A float as decimal digits: Value = 0.Digits x 10^Exponent.
struct Decimal {
  bool Negative = false;
  std::string Digits;
  int Exponent = 0;
};

// Rounds the digits of D half away from zero to Keep significant digits
// (Keep may be 0 or below: then the value may round up to one unit of the
// first dropped place, or to zero).
void RoundDigits(Decimal& D, int Keep) {
  if (Keep >= static_cast<int>(D.Digits.size())) return;
  if (Keep < 0) {
    D.Digits.assign(1, '0');
    D.Exponent = 0;
    D.Negative = false;
    return;
  }
  bool Up = D.Digits[static_cast<std::size_t>(Keep)] >= '5';
  D.Digits.resize(static_cast<std::size_t>(Keep));
  if (Up) {
    int I = Keep - 1;
    while (I >= 0 && D.Digits[static_cast<std::size_t>(I)] == '9') D.Digits[static_cast<std::size_t>(I--)] = '0';
    if (I >= 0) {
      ++D.Digits[static_cast<std::size_t>(I)];
    } else {
      D.Digits.insert(0, 1, '1');
      if (Keep > 0) D.Digits.pop_back();
      ++D.Exponent;
    }
  }
  if (D.Digits.empty() || D.Digits.find_first_not_of('0') == std::string::npos) {
    D.Digits.assign(1, '0');
    D.Exponent = 0;
    D.Negative = false;
  }
}

// A finite float as decimal digits: Value = 0.Digits x 10^Exponent, with
// at most `Precision` significant digits (no leading zero; "0" and exponent
// 0 for zero). The digits are those of the shortest text that reads back as
// the same float, rounded half away from zero to `Precision` digits: 1234.5
// to four digits is 1235, 12.345 to four is 12.35, as a reader of the text
// expects.
Decimal ToDecimal(double Value, int Precision) {
  Decimal D;
  D.Negative = std::signbit(Value);
  char Buf[64];
  auto R = std::to_chars(Buf, Buf + sizeof Buf, std::fabs(Value), std::chars_format::scientific);
  std::string_view S(Buf, static_cast<std::size_t>(R.ptr - Buf));
  std::size_t E = S.find('e');
  for (char c : S.substr(0, E))
    if (c != '.') D.Digits += c;
  int Exp = 0;
  std::string_view ES = S.substr(E + 1);
  if (!ES.empty() && ES[0] == '+') ES.remove_prefix(1);
  std::from_chars(ES.data(), ES.data() + ES.size(), Exp);
  D.Exponent = Exp + 1;
  if (D.Digits.find_first_not_of('0') == std::string::npos) {
    D.Digits.assign(1, '0');
    D.Exponent = 0;
    D.Negative = false;
  }
  RoundDigits(D, std::clamp(Precision, 1, 17));
  return D;
}

std::string NonFinite(double Value) {
  if (std::isnan(Value)) return "NAN";
  return Value < 0 ? "-INF" : "INF";
}

std::string ExponentText(int Exp, int MinDigits, bool PlusSign) {
  std::string R = "E";
  if (Exp < 0)
    R += '-';
  else if (PlusSign)
    R += '+';
  std::string Digits = std::to_string(std::abs(Exp));
  if (static_cast<int>(Digits.size()) < MinDigits)
    Digits.insert(0, static_cast<std::size_t>(MinDigits) - Digits.size(), '0');
  return R + Digits;
}

// Scientific form of a decimal: "d.dddE<exp>".
std::string Scientific(const Decimal& D, bool StripZeros, int ExpDigits, bool PlusSign, char Sep) {
  std::string Digits = D.Digits;
  if (StripZeros) {
    while (Digits.size() > 1 && Digits.back() == '0') Digits.pop_back();
  }
  std::string R = D.Negative ? "-" : "";
  R += Digits[0];
  if (Digits.size() > 1) {
    R += Sep;
    R += Digits.substr(1);
  }
  int Exp = D.Digits == "0" ? 0 : D.Exponent - 1;
  return R + ExponentText(Exp, ExpDigits, PlusSign);
}

std::string General(double Value, int Precision, int Digits, char Sep) {
  if (!std::isfinite(Value)) return NonFinite(Value);
  Decimal D = ToDecimal(Value, Precision <= 0 ? 15 : Precision);
  while (D.Digits.size() > 1 && D.Digits.back() == '0') D.Digits.pop_back();
  if (D.Digits == "0") return "0";
  if (D.Exponent > Precision || D.Exponent < -3) return Scientific(D, true, Digits, false, Sep);
  std::string R = D.Negative ? "-" : "";
  int N = static_cast<int>(D.Digits.size());
  if (D.Exponent <= 0) {
    R += '0';
    R += Sep;
    R.append(static_cast<std::size_t>(-D.Exponent), '0');
    R += D.Digits;
  } else if (D.Exponent >= N) {
    R += D.Digits;
    R.append(static_cast<std::size_t>(D.Exponent - N), '0');
  } else {
    R += D.Digits.substr(0, static_cast<std::size_t>(D.Exponent));
    R += Sep;
    R += D.Digits.substr(static_cast<std::size_t>(D.Exponent));
  }
  return R;
}

// Fixed-point text of a finite value with `Decimals` decimals and a point,
// straight from the binary value (for drivers).
std::string FixedText(double Value, int Decimals) {
  Decimals = std::clamp(Decimals, 0, 18);
  char Buf[512];
  auto R = std::to_chars(Buf, Buf + sizeof Buf, Value, std::chars_format::fixed, Decimals);
  std::string S(Buf, static_cast<std::size_t>(R.ptr - Buf));
  // A value that rounds to zero shows no sign.
  if (!S.empty() && S[0] == '-' && S.find_first_not_of("-0.") == std::string::npos) S.erase(0, 1);
  return S;
}

// Fixed-point text as the framework's float formatting makes it: the value
// is first taken to `Precision` significant decimal digits, and those digits
// are then rounded half away from zero to `Digits` decimals (so 12.345 shows
// as 12.35 although its binary value lies just below).
std::string Fixed(double Value, int Precision, int Digits, bool Thousands, const TFormatSettings& Settings) {
  if (!std::isfinite(Value)) return NonFinite(Value);
  Precision = std::clamp(Precision <= 0 ? 15 : Precision, 1, 17);
  Digits = std::clamp(Digits, 0, 18);
  if (ToDecimal(Value, Precision).Exponent > Precision) return General(Value, Precision, 0, Settings.DecimalSeparator);
  // One rounding, at whichever comes first: the last significant digit or
  // the last decimal.
  Decimal D = ToDecimal(Value, 17);
  if (D.Digits != "0") RoundDigits(D, std::min(Precision, D.Exponent + Digits));
  std::string Sig = D.Digits == "0" ? std::string() : D.Digits;
  int Exponent = D.Exponent;
  bool NonZero = Sig.find_first_not_of('0') != std::string::npos;
  // Digit at position P of the value, counting from the first integer digit.
  auto DigitAt = [&](int P) {
    return (P >= 0 && P < static_cast<int>(Sig.size())) ? Sig[static_cast<std::size_t>(P)] : '0';
  };
  std::string Whole;
  if (Exponent <= 0 || !NonZero) {
    Whole = "0";
  } else {
    for (int P = 0; P < Exponent; ++P) Whole += DigitAt(P);
  }
  if (Thousands && Settings.ThousandSeparator != '\0')
    for (int I = static_cast<int>(Whole.size()) - 3; I > 0; I -= 3)
      Whole.insert(static_cast<std::size_t>(I), 1, Settings.ThousandSeparator);
  std::string R = (D.Negative && NonZero) ? "-" : "";
  R += Whole;
  if (Digits > 0) {
    R += Settings.DecimalSeparator;
    for (int P = 0; P < Digits; ++P) R += NonZero ? DigitAt(Exponent + P) : '0';
  }
  return R;
}

// ---- reading numbers ------------------------------------------------------

// Reads [sign] digits [Sep digits] [E [sign] digits] with blanks around;
// the mantissa needs a digit. The result is the text with a point.
bool NormalizeNumber(std::string_view Text, char Sep, std::string& Out) {
  std::string T = Trim(Text);
  std::size_t I = 0;
  Out.clear();
  if (I < T.size() && (T[I] == '+' || T[I] == '-')) {
    if (T[I] == '-') Out += '-';
    ++I;
  }
  bool Digits = false;
  while (I < T.size() && T[I] >= '0' && T[I] <= '9') {
    Out += T[I++];
    Digits = true;
  }
  if (I < T.size() && T[I] == Sep) {
    Out += '.';
    ++I;
    while (I < T.size() && T[I] >= '0' && T[I] <= '9') {
      Out += T[I++];
      Digits = true;
    }
  }
  if (!Digits) return false;
  if (I < T.size() && (T[I] == 'e' || T[I] == 'E')) {
    Out += 'e';
    ++I;
    if (I < T.size() && (T[I] == '+' || T[I] == '-')) Out += T[I++];
    bool ExpDigits = false;
    while (I < T.size() && T[I] >= '0' && T[I] <= '9') {
      Out += T[I++];
      ExpDigits = true;
    }
    if (!ExpDigits) return false;
  }
  return I == T.size();
}

bool ParseFloat(std::string_view Text, char Sep, double& Value) {
  std::string N;
  if (!NormalizeNumber(Text, Sep, N)) return false;
  double V = 0;
  auto R = std::from_chars(N.data(), N.data() + N.size(), V, std::chars_format::general);
  if (R.ec != std::errc() || R.ptr != N.data() + N.size()) return false;
  Value = V;
  return true;
}

[[noreturn]] void FloatError(std::string_view Text) {
  throw EConvertError("'" + std::string(Text) + "' is not a valid floating point value");
}

// ---- Format ---------------------------------------------------------------

[[noreturn]] void FormatError(std::string_view Fmt) {
  throw EConvertError("Format '" + std::string(Fmt) + "' invalid or incompatible with argument");
}

std::string Pad(std::string S, int Width, bool Left) {
  if (Width > 0 && static_cast<int>(S.size()) < Width) {
    std::size_t Fill = static_cast<std::size_t>(Width) - S.size();
    if (Left)
      S.append(Fill, ' ');
    else
      S.insert(0, Fill, ' ');
  }
  return S;
}

std::string MinDigits(std::string S, int Precision) {
  std::size_t Start = (!S.empty() && S[0] == '-') ? 1 : 0;
  if (Precision > 0 && static_cast<int>(S.size() - Start) < Precision)
    S.insert(Start, static_cast<std::size_t>(Precision) - (S.size() - Start), '0');
  return S;
}

}  // namespace

std::string Format(std::string_view Fmt, std::initializer_list<FormatArg> Args) {
  return Format(Fmt, std::span<const FormatArg>(Args.begin(), Args.size()));
}

std::string Format(std::string_view Fmt, std::span<const FormatArg> Args) {
  std::string R;
  std::size_t ArgIndex = 0;
  std::shared_ptr<const TFormatSettings> Settings;
  for (std::size_t I = 0; I < Fmt.size(); ++I) {
    char c = Fmt[I];
    if (c != '%') {
      R += c;
      continue;
    }
    if (++I >= Fmt.size()) FormatError(Fmt);
    if (Fmt[I] == '%') {
      R += '%';
      continue;
    }
    bool Left = false;
    if (Fmt[I] == '-') {
      Left = true;
      ++I;
    }
    // Widths and precisions come from the format text: a number too large
    // to mean anything is refused before it can overflow.
    constexpr int MaxWidth = 4096;
    auto ReadNumber = [&](int& Value) {
      while (I < Fmt.size() && Fmt[I] >= '0' && Fmt[I] <= '9') {
        Value = Value * 10 + (Fmt[I++] - '0');
        if (Value > MaxWidth) FormatError(Fmt);
      }
    };
    int Width = 0, Precision = -1;
    ReadNumber(Width);
    if (I < Fmt.size() && Fmt[I] == '.') {
      Precision = 0;
      ++I;
      ReadNumber(Precision);
    }
    if (I >= Fmt.size() || ArgIndex >= Args.size()) FormatError(Fmt);
    const FormatArg& A = Args[ArgIndex++];
    char Type = static_cast<char>(Fmt[I] | 0x20);  // lower case
    std::string Piece;
    switch (Type) {
      case 'd':
        if (A.GetKind() != FormatArg::Integer) FormatError(Fmt);
        Piece = MinDigits(std::to_string(A.AsInteger()), Precision);
        break;
      case 'u':
        if (A.GetKind() != FormatArg::Integer) FormatError(Fmt);
        Piece = MinDigits(std::to_string(static_cast<std::uint64_t>(A.AsInteger())), Precision);
        break;
      case 'x': {
        if (A.GetKind() != FormatArg::Integer) FormatError(Fmt);
        char Buf[32];
        auto Res = std::to_chars(Buf, Buf + sizeof Buf, static_cast<std::uint64_t>(A.AsInteger()), 16);
        Piece = UpperCase(std::string_view(Buf, static_cast<std::size_t>(Res.ptr - Buf)));
        Piece = MinDigits(Piece, Precision);
        break;
      }
      case 's':
        if (A.GetKind() != FormatArg::Text) FormatError(Fmt);
        Piece = A.AsText();
        if (Precision >= 0 && static_cast<std::size_t>(Precision) < Piece.size())
          Piece.resize(static_cast<std::size_t>(Precision));
        break;
      case 'f':
      case 'e':
      case 'g':
      case 'n': {
        if (A.GetKind() != FormatArg::Float) FormatError(Fmt);
        if (!Settings) Settings = GetFormatSettings();
        double V = A.AsFloat();
        if (Type == 'f')
          Piece = FloatToStrF(V, ffFixed, 17, Precision < 0 ? 2 : Precision, *Settings);
        else if (Type == 'n')
          Piece = FloatToStrF(V, ffNumber, 17, Precision < 0 ? 2 : Precision, *Settings);
        else if (Type == 'e')
          Piece = FloatToStrF(V, ffExponent, Precision < 0 ? 15 : Precision, 3, *Settings);
        else
          Piece = FloatToStrF(V, ffGeneral, Precision < 0 ? 15 : Precision, 3, *Settings);
        break;
      }
      default: FormatError(Fmt);
    }
    R += Pad(std::move(Piece), Width, Left);
  }
  return R;
}

// ---- floats ---------------------------------------------------------------

std::string FloatToStr(double Value) { return FloatToStr(Value, *GetFormatSettings()); }

std::string FloatToStr(double Value, const TFormatSettings& Settings) {
  return General(Value, 15, 0, Settings.DecimalSeparator);
}

std::string FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits) {
  return FloatToStrF(Value, Format, Precision, Digits, *GetFormatSettings());
}

std::string FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits, const TFormatSettings& Settings) {
  switch (Format) {
    case ffGeneral: return General(Value, Precision, Digits, Settings.DecimalSeparator);
    case ffExponent: {
      if (!std::isfinite(Value)) return NonFinite(Value);
      int P = std::clamp(Precision <= 0 ? 15 : Precision, 1, 17);
      Decimal D = ToDecimal(Value, P);
      int Exp = D.Digits == "0" ? 1 : D.Exponent;
      D.Digits.resize(static_cast<std::size_t>(P), '0');
      D.Exponent = Exp;
      return Scientific(D, false, std::clamp(Digits, 0, 4), true, Settings.DecimalSeparator);
    }
    case ffFixed: return Fixed(Value, Precision, Digits, false, Settings);
    case ffNumber: return Fixed(Value, Precision, Digits, true, Settings);
  }
  return General(Value, Precision, Digits, Settings.DecimalSeparator);
}

double StrToFloat(std::string_view Text) { return StrToFloat(Text, *GetFormatSettings()); }

double StrToFloat(std::string_view Text, const TFormatSettings& Settings) {
  double V = 0;
  if (!ParseFloat(Text, Settings.DecimalSeparator, V)) FloatError(Text);
  return V;
}

bool TryStrToFloat(std::string_view Text, double& Value) { return TryStrToFloat(Text, Value, *GetFormatSettings()); }

bool TryStrToFloat(std::string_view Text, double& Value, const TFormatSettings& Settings) {
  return ParseFloat(Text, Settings.DecimalSeparator, Value);
}

// ---- currency -------------------------------------------------------------

std::string CurrToStr(Currency Value) { return CurrToStr(Value, *GetFormatSettings()); }

std::string CurrToStr(Currency Value, const TFormatSettings& Settings) {
  // The magnitude as unsigned, so that the most negative value works too.
  std::uint64_t Magnitude =
      Value < 0 ? static_cast<std::uint64_t>(-(Value + 1)) + 1 : static_cast<std::uint64_t>(Value);
  std::string R = Value < 0 ? "-" : "";
  R += std::to_string(Magnitude / 10000);
  std::string Frac = std::to_string(Magnitude % 10000);
  Frac.insert(0, 4 - Frac.size(), '0');
  while (!Frac.empty() && Frac.back() == '0') Frac.pop_back();
  if (!Frac.empty()) {
    R += Settings.DecimalSeparator;
    R += Frac;
  }
  return R;
}

bool TryFloatToCurr(double Value, Currency& Result) {
  double Scaled = std::round(Value * 10000.0);
  // 2^63 is exactly representable; the range is [-2^63, 2^63).
  if (!(Scaled >= -9223372036854775808.0 && Scaled < 9223372036854775808.0)) return false;
  Result = static_cast<Currency>(Scaled);
  return true;
}

Currency FloatToCurr(double Value) {
  Currency R = 0;
  if (!TryFloatToCurr(Value, R))
    throw EConvertError(FloatToStr(Value, DriverFormatSettings()) + " is not within the valid currency range");
  return R;
}

double CurrToFloat(Currency Value) { return static_cast<double>(Value) / 10000.0; }

bool TryStrToCurr(std::string_view Text, Currency& Value, const TFormatSettings& Settings) {
  std::string N;
  if (!NormalizeNumber(Text, Settings.DecimalSeparator, N)) return false;
  if (N.find('e') != std::string::npos) {
    double V = 0;
    auto R = std::from_chars(N.data(), N.data() + N.size(), V);
    return R.ec == std::errc() && TryFloatToCurr(V, Value);
  }
  // Exact: whole part and four decimals as one integer, rounded half away
  // from zero at the fifth decimal.
  bool Negative = N[0] == '-';
  std::string_view S(N);
  if (Negative) S.remove_prefix(1);
  std::size_t Point = S.find('.');
  std::string_view Whole = S.substr(0, Point);
  std::string_view Frac = Point == std::string_view::npos ? std::string_view() : S.substr(Point + 1);
  std::string Digits(Whole);
  for (std::size_t I = 0; I < 4; ++I) Digits += I < Frac.size() ? Frac[I] : '0';
  bool RoundUp = Frac.size() > 4 && Frac[4] >= '5';
  std::size_t First = Digits.find_first_not_of('0');
  Digits = First == std::string::npos ? "0" : Digits.substr(First);
  if (Digits.size() > 19) return false;
  std::uint64_t M = 0;
  std::from_chars(Digits.data(), Digits.data() + Digits.size(), M);
  if (RoundUp) ++M;
  constexpr std::uint64_t Max = static_cast<std::uint64_t>(std::numeric_limits<Currency>::max());
  if (Negative) {
    if (M > Max + 1) return false;
    Value = M == Max + 1 ? std::numeric_limits<Currency>::min() : -static_cast<Currency>(M);
  } else {
    if (M > Max) return false;
    Value = static_cast<Currency>(M);
  }
  return true;
}

Currency StrToCurr(std::string_view Text) { return StrToCurr(Text, *GetFormatSettings()); }

Currency StrToCurr(std::string_view Text, const TFormatSettings& Settings) {
  Currency V = 0;
  if (!TryStrToCurr(Text, V, Settings)) FloatError(Text);
  return V;
}

// ---- driver text ----------------------------------------------------------

std::string FloatToDriverText(double Value) {
  char Buf[64];
  auto R = std::to_chars(Buf, Buf + sizeof Buf, Value);
  return std::string(Buf, static_cast<std::size_t>(R.ptr - Buf));
}

std::string FloatToDriverFixed(double Value, int Decimals) {
  if (!std::isfinite(Value)) return NonFinite(Value);
  return FixedText(Value, Decimals);
}

bool TryDriverTextToFloat(std::string_view Text, double& Value) { return ParseFloat(Text, '.', Value); }

double DriverTextToFloat(std::string_view Text) {
  double V = 0;
  if (!ParseFloat(Text, '.', V)) FloatError(Text);
  return V;
}

}  // namespace zephrin
