// Packed decimals and decimal text: exact conversions both ways, and the
// nearest double and currency of a record.
#include "zephrin/db/Bcd.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace zephrin {

namespace {

// Both masks apply to `SignSpecialPlaces`: the top bit is the sign, the low six bits the number of
// decimals. The bit between them is written as zero and ignored on reading.
constexpr std::uint8_t SignBit = 0x80;
constexpr std::uint8_t PlacesMask = 0x3F;

// A decimal number as its digits (most significant first) and the number of
// them that are decimals.
struct TDecimal {
  // -1.25 is held as Negative, "125" and 2. Once normalized, `Digits` is never shorter than
  // `Places`, and zero is never negative.
  bool Negative = false;
  std::string Digits;
  int Places = 0;
};

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

// Leading integer zeros go; at least one digit and every decimal stay.
void DropLeadingZeros(TDecimal& D) {
  // With two decimals "00125" becomes "125", while "005" stops at "05", which still reads as 0.05.
  std::size_t Keep = static_cast<std::size_t>(D.Places > 0 ? D.Places : 1);
  std::size_t Zeros = 0;
  while (D.Digits.size() - Zeros > Keep && D.Digits[Zeros] == '0') ++Zeros;
  D.Digits.erase(0, Zeros);
}

// Trailing decimal zeros go only where the record could not hold them.
bool FitRecord(TDecimal& D) {
  // Nothing is rounded here: a nonzero last digit ends the loop and an oversized number is
  // refused. Zeros of the integer part are never cut, as they carry value.
  while ((D.Places > MaxBcdPlaces || D.Digits.size() > static_cast<std::size_t>(MaxBcdDigits)) && D.Places > 0 &&
         D.Digits.back() == '0') {
    D.Digits.pop_back();
    --D.Places;
    DropLeadingZeros(D);
  }
  return D.Places <= MaxBcdPlaces && D.Digits.size() <= static_cast<std::size_t>(MaxBcdDigits);
}

// `D` must be freshly constructed, because digits are appended to it; after a failure it may be
// half filled.
bool ParseDecimal(std::string_view Text, char Separator, TDecimal& D) {
  std::size_t I = 0, End = Text.size();
  while (I < End && Text[I] == ' ') ++I;
  while (End > I && Text[End - 1] == ' ') --End;
  if (I < End && (Text[I] == '-' || Text[I] == '+')) D.Negative = Text[I++] == '-';
  std::size_t Fraction = 0;
  for (; I < End && IsDigit(Text[I]); ++I) D.Digits.push_back(Text[I]);
  if (I < End && Text[I] == Separator) {
    for (++I; I < End && IsDigit(Text[I]); ++I, ++Fraction) D.Digits.push_back(Text[I]);
  }
  // "5." and ".5" both pass; a lone separator or sign does not.
  if (D.Digits.empty()) return false;
  long Exponent = 0;
  if (I < End && (Text[I] == 'e' || Text[I] == 'E')) {
    ++I;
    bool Minus = false;
    if (I < End && (Text[I] == '-' || Text[I] == '+')) Minus = Text[I++] == '-';
    if (I == End) return false;
    for (; I < End && IsDigit(Text[I]); ++I) {
      Exponent = Exponent * 10 + (Text[I] - '0');
      // Checked at each digit, so the exponent cannot overflow and the zero padding below stays
      // bounded.
      if (Exponent > 10000) return false;
    }
    if (Minus) Exponent = -Exponent;
  }
  if (I != End) return false;
  // The exponent is folded into the number of decimals. "1.5e3" gives 1 - 3 = -2, so two zeros are
  // appended for 1500; "1.5e-3" gives 4, and "15" is padded to "0015".
  long Places = static_cast<long>(Fraction) - Exponent;
  if (Places < 0) {
    if (-Places > 10000) return false;
    D.Digits.append(static_cast<std::size_t>(-Places), '0');
    Places = 0;
  }
  if (Places > 10000) return false;
  D.Places = static_cast<int>(Places);
  // More decimals than digits: zeros right after the point.
  if (D.Digits.size() < static_cast<std::size_t>(D.Places))
    D.Digits.insert(0, static_cast<std::size_t>(D.Places) - D.Digits.size(), '0');
  DropLeadingZeros(D);
  if (D.Digits.find_first_not_of('0') == std::string::npos) D.Negative = false;
  return FitRecord(D);
}

// The digits must already fit the record, as nothing is checked here. 1.25 gives Precision 3, two
// places and the bytes 0x12 0x50: the first digit of each pair goes to the high half. The record
// is zeroed first because digits are merged in with OR.
void StoreDecimal(const TDecimal& D, TBcd& Bcd) {
  std::memset(&Bcd, 0, sizeof Bcd);
  Bcd.Precision = static_cast<std::uint8_t>(D.Digits.size());
  Bcd.SignSpecialPlaces = static_cast<std::uint8_t>((D.Negative ? SignBit : 0) | (D.Places & PlacesMask));
  for (std::size_t K = 0; K < D.Digits.size(); ++K) {
    const auto Digit = static_cast<std::uint8_t>(D.Digits[K] - '0');
    Bcd.Fraction[K / 2] = static_cast<std::uint8_t>(Bcd.Fraction[K / 2] | (K % 2 == 0 ? Digit << 4 : Digit));
  }
}

bool LoadDecimal(const TBcd& Bcd, TDecimal& D) {
  const int Precision = Bcd.Precision;
  // Checked before the loop, so a damaged precision cannot lead the reads past the digits.
  if (Precision < 1 || Precision > MaxBcdDigits) return false;
  D.Negative = (Bcd.SignSpecialPlaces & SignBit) != 0;
  D.Places = Bcd.SignSpecialPlaces & PlacesMask;
  D.Digits.clear();
  for (int K = 0; K < Precision; ++K) {
    const std::uint8_t Byte = Bcd.Fraction[K / 2];
    const int Digit = K % 2 == 0 ? Byte >> 4 : Byte & 0x0F;
    // A half byte can hold up to 15; anything above 9 is no decimal digit and fails the whole
    // record.
    if (Digit > 9) return false;
    D.Digits.push_back(static_cast<char>('0' + Digit));
  }
  // A record may have fewer digits than decimals: the digit 5 with three places becomes "005",
  // that is 0.005.
  if (D.Digits.size() < static_cast<std::size_t>(D.Places))
    D.Digits.insert(0, static_cast<std::size_t>(D.Places) - D.Digits.size(), '0');
  DropLeadingZeros(D);
  if (D.Digits.find_first_not_of('0') == std::string::npos) D.Negative = false;
  return true;
}

std::string DecimalText(const TDecimal& D, char Separator) {
  std::string Text;
  if (D.Negative) Text.push_back('-');
  // Relies on `Digits` being at least as long as `Places`; otherwise the unsigned subtraction
  // would wrap. "05" with two places has no whole part and prints as 0.05.
  const std::size_t Whole = D.Digits.size() - static_cast<std::size_t>(D.Places);
  if (Whole == 0) Text.push_back('0');
  Text.append(D.Digits, 0, Whole);
  if (D.Places > 0) {
    Text.push_back(Separator);
    Text.append(D.Digits, Whole, std::string::npos);
  }
  return Text;
}

}  // namespace

bool TryStrToBcd(std::string_view Text, TBcd& Bcd, char DecimalSeparator) {
  TDecimal D;
  // The record is written only after parsing succeeds, so a failure leaves the caller's value
  // alone.
  if (!ParseDecimal(Text, DecimalSeparator, D)) return false;
  StoreDecimal(D, Bcd);
  return true;
}

bool TryBcdToStr(const TBcd& Bcd, std::string& Text, char DecimalSeparator) {
  TDecimal D;
  if (!LoadDecimal(Bcd, D)) return false;
  Text = DecimalText(D, DecimalSeparator);
  return true;
}

bool TryBcdToDouble(const TBcd& Bcd, double& Value) {
  std::string Text;
  if (!TryBcdToStr(Bcd, Text)) return false;
  double Result = 0;
  const auto [End, Ec] = std::from_chars(Text.data(), Text.data() + Text.size(), Result);
  if (End != Text.data() + Text.size() || (Ec != std::errc() && Ec != std::errc::result_out_of_range)) return false;
  Value = Result;
  return true;
}

bool TryDoubleToBcd(double Value, TBcd& Bcd) {
  char Buffer[64];
  // Without a precision this yields the shortest text that reads back as the same double, so 0.1
  // is stored as 0.1 and not as its long binary expansion.
  const auto [End, Ec] = std::to_chars(Buffer, Buffer + sizeof Buffer, Value);
  if (Ec != std::errc()) return false;
  const std::string_view Text(Buffer, static_cast<std::size_t>(End - Buffer));
  if (Text.find_first_of("in") != std::string_view::npos) return false;  // inf, nan
  return TryStrToBcd(Text, Bcd);
}

TBcd CurrToBcd(Currency Value) {
  TDecimal D;
  D.Negative = Value < 0;
  // The lowest value has no positive counterpart, so one is added before negating and again
  // afterwards, in unsigned arithmetic.
  const std::uint64_t Magnitude =
      D.Negative ? static_cast<std::uint64_t>(-(Value + 1)) + 1 : static_cast<std::uint64_t>(Value);
  D.Digits = std::to_string(Magnitude);
  // The integer counts ten-thousandths. Padding to five digits leaves one before the point: 5
  // becomes "00005", then "0005" with four places, or 0.0005.
  if (D.Digits.size() < 5) D.Digits.insert(0, 5 - D.Digits.size(), '0');
  D.Places = 4;
  DropLeadingZeros(D);
  if (Magnitude == 0) D.Negative = false;
  TBcd Bcd;
  StoreDecimal(D, Bcd);
  return Bcd;
}

bool TryBcdToCurr(const TBcd& Bcd, Currency& Value) {
  TDecimal D;
  if (!LoadDecimal(Bcd, D)) return false;
  std::string Digits = D.Digits;
  bool RoundUp = false;
  if (D.Places < 4) {
    Digits.append(static_cast<std::size_t>(4 - D.Places), '0');
  } else if (D.Places > 4) {
    const std::size_t Keep = Digits.size() - static_cast<std::size_t>(D.Places - 4);
    // Only the first dropped digit decides, and the sign plays no part, so halves round away from
    // zero: 1.23455 keeps "12345" and becomes 1.2346.
    RoundUp = Digits[Keep] >= '5';
    Digits.resize(Keep);
  }
  std::uint64_t Magnitude = 0;
  // One more than the highest value, which is the magnitude of the lowest.
  constexpr std::uint64_t Limit = static_cast<std::uint64_t>(std::numeric_limits<Currency>::max()) + 1;
  for (const char C : Digits) {
    // Tested before multiplying, so `Magnitude` never passes `Limit` in the loop.
    if (Magnitude > (Limit - static_cast<std::uint64_t>(C - '0')) / 10) return false;
    Magnitude = Magnitude * 10 + static_cast<std::uint64_t>(C - '0');
  }
  if (RoundUp) ++Magnitude;
  // Rounding may have added one since the loop, so the range is tested again; `Limit` itself is
  // valid only for a negative number.
  if (Magnitude > Limit || (!D.Negative && Magnitude == Limit)) return false;
  // Negated while unsigned, so that a magnitude equal to `Limit` also converts to the lowest
  // value.
  Value = D.Negative ? static_cast<Currency>(0 - Magnitude) : static_cast<Currency>(Magnitude);
  return true;
}

}  // namespace zephrin
