// Packed decimal records to currency and back: rounding, signs, places,
// overflow and the caller's floating-point settings.
#include "zephrin/engine/BcdConvert.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <cstring>
#include <string>

#if defined(__x86_64__) || defined(__i386__)
#include <fpu_control.h>
#endif

namespace zephrin {
namespace {

// Neither half of this byte is a decimal digit (both are 10), so an untouched byte cannot pass for
// converted data.
constexpr std::uint8_t kFill = 0xAA;  // marks bytes a conversion must not write

// A record whose last digits are `digits` (right-aligned in `precision`).
TBcd MakeBcd(int precision, int places, bool negative, const std::string& digits) {
  TBcd b;
  // Filling the whole record first leaves the digits beyond the precision invalid, so a conversion
  // that reads too far gives a wrong result.
  std::memset(&b, kFill, sizeof b);
  b.Precision = static_cast<std::uint8_t>(precision);
  // The low six bits hold the decimal places and the top bit the sign: 2 places and negative give
  // 0x82.
  b.SignSpecialPlaces = static_cast<std::uint8_t>(places | (negative ? 0x80 : 0));
  // The digits must not outnumber the precision, or the unsigned subtraction wraps around to a
  // huge length.
  std::string all(static_cast<std::size_t>(precision) - digits.size(), '0');
  all += digits;
  for (int i = 0; i < precision; ++i) {
    const std::uint8_t d = static_cast<std::uint8_t>(all[static_cast<std::size_t>(i)] - '0');
    // Two digits share a byte, the first in the high half. Each step replaces its own half and
    // keeps the other, so "12345" at precision 5 becomes 12 34 5A, with the fill left in the last
    // half.
    std::uint8_t& byte = b.Fraction[i / 2];
    if (i % 2 == 0)
      byte = static_cast<std::uint8_t>((d << 4) | (byte & 0x0F));
    else
      byte = static_cast<std::uint8_t>((byte & 0xF0) | d);
  }
  return b;
}

// The `precision` digits of a record as text.
std::string Digits(const TBcd& b) {
  // Reads in the order MakeBcd writes: high half for even positions, low half for odd ones.
  // Precision 0 gives an empty string.
  std::string s;
  for (int i = 0; i < b.Precision; ++i) {
    const std::uint8_t byte = b.Fraction[i / 2];
    s += static_cast<char>('0' + (i % 2 == 0 ? byte >> 4 : byte & 0x0F));
  }
  return s;
}

// Currency is a whole number of ten-thousandths. The digits 12345 with 2 places mean 123.45 and
// are expected as 1234500.
struct ToCurrCase {
  const char* what;
  int precision;
  int places;
  bool negative;
  std::string digits;
  bool ok;
  Currency expected;
};

TEST(BcdConvertTest, RecordToCurrency) {
  // A record without a value leaves the output alone, while an overflow stores INT64_MIN. That
  // number is also a valid result, so only the return value tells the two apart.
  constexpr Currency kUntouched = 4242;
  // Digits beyond four places are rounded to nearest, ties to even: 25 with 5 places is 2.5 units
  // and gives 2, 35 is 3.5 and gives 4. Sixty-four nines with 63 places lie just below 10 and
  // round up to 100000.
  const ToCurrCase cases[] = {
      {"two places", 32, 2, false, "12345", true, 1234500},
      {"negative", 32, 2, true, "12345", true, -1234500},
      {"four places", 10, 4, false, "1", true, 1},
      {"no places", 5, 0, false, "99", true, 990000},
      {"all zero with sign and places", 32, 7, true, "0", true, 0},
      {"six places round down", 32, 6, false, "12345", true, 123},
      {"tie to even down", 32, 5, false, "25", true, 2},
      {"tie to even up", 32, 5, false, "35", true, 4},
      {"negative tie", 32, 5, true, "25", true, -2},
      {"negative half to zero", 32, 5, true, "5", true, 0},
      {"largest currency", 19, 4, false, "9223372036854775807", true, INT64_MAX},
      {"most negative currency", 19, 4, true, "9223372036854775808", true, INT64_MIN},
      {"just above the largest", 19, 4, false, "9223372036854775808", false, INT64_MIN},
      {"just below the most negative", 19, 4, true, "9223372036854775809", false, INT64_MIN},
      {"far too large", 64, 0, false, std::string(64, '9'), false, INT64_MIN},
      {"sixty-three places", 64, 63, false, std::string(64, '9'), true, 100000},
      {"no value", 0, 0, false, "", false, kUntouched},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Currency curr = kUntouched;
    EXPECT_EQ(ODBCFMTBCDToCurr(MakeBcd(c.precision, c.places, c.negative, c.digits), curr), c.ok);
    EXPECT_EQ(curr, c.expected);
  }
}

TEST(BcdConvertTest, RecordIgnoresDigitsBeyondPrecisionAndTheSpecialFlag) {
  TBcd b = MakeBcd(5, 0, false, "12345");
  // Five digits fill two and a half bytes, so the low half of the third byte belongs to no digit,
  // and its content must not change the result.
  b.Fraction[2] = static_cast<std::uint8_t>(b.Fraction[2] | 0x0F);  // no digit in this nibble
  b.SignSpecialPlaces |= 0x40;                                      // special flag
  Currency curr = 0;
  EXPECT_TRUE(ODBCFMTBCDToCurr(b, curr));
  EXPECT_EQ(curr, 123450000);

  // Fraction has 32 bytes and so holds at most 64 digits. A larger precision is refused before the
  // output is written.
  b.Precision = 65;  // beyond what the record holds
  curr = 7;
  EXPECT_FALSE(ODBCFMTBCDToCurr(b, curr));
  EXPECT_EQ(curr, 7);
}

struct ToBcdCase {
  const char* what;
  Currency curr;
  int precision;
  int decimals;
  bool ok;
  std::uint8_t signPlaces;
  std::string digits;  // the precision digits; empty when they stay unwritten
};

TEST(BcdConvertTest, CurrencyToRecord) {
  // Rounding comes before the sign is decided: -5000 is -0.5, rounds to 0 and gets no sign bit,
  // while -15000 is -1.5 and becomes a negative 2. With more than four decimals zeros are
  // appended, so 1234500 at six decimals becomes 123450000.
  const ToBcdCase cases[] = {
      {"two decimals", 1234500, 32, 2, true, 2, std::string(27, '0') + "12345"},
      {"negative", -1234500, 32, 2, true, 0x82, std::string(27, '0') + "12345"},
      {"four decimals", 1, 3, 4, true, 4, "001"},
      {"tie to even down", 25000, 3, 0, true, 0, "002"},
      {"tie to even up", 35000, 3, 0, true, 0, "004"},
      {"above the tie", 25001, 3, 0, true, 0, "003"},
      {"sign after rounding", -5000, 3, 0, true, 0, "000"},
      {"negative tie", -15000, 3, 0, true, 0x80, "002"},
      {"three decimals", 12345, 4, 3, true, 3, "1234"},
      {"one decimal", 12355, 3, 1, true, 1, "012"},
      {"fits exactly", 990000, 5, 0, true, 0, "00099"},
      {"six decimals", 1234500, 32, 6, true, 6, std::string(23, '0') + "123450000"},
      {"most negative currency", INT64_MIN, 19, 4, true, 0x84, "9223372036854775808"},
      {"largest currency", INT64_MAX, 19, 4, true, 4, "9223372036854775807"},
      {"precision zero holds zero", 0, 0, 0, true, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TBcd b;
    std::memset(&b, kFill, sizeof b);
    ASSERT_EQ(ODBCCurrToFMTBCD(c.curr, b, c.precision, c.decimals), c.ok);
    EXPECT_EQ(b.Precision, c.precision);
    EXPECT_EQ(b.SignSpecialPlaces, c.signPlaces);
    EXPECT_EQ(Digits(b), c.digits);
    // The number of bytes is rounded up: precision 3 uses 2 bytes and precision 32 uses 16. With
    // an odd precision the spare half of the last byte must be zero, and the bytes after it must
    // keep the fill.
    const int used = (c.precision + 1) / 2;
    if (c.precision % 2 == 1) {
      EXPECT_EQ(b.Fraction[used - 1] & 0x0F, 0);
    }
    for (int k = used; k < 32; ++k) EXPECT_EQ(b.Fraction[k], kFill) << "byte " << k;
  }
}

// The rounded number needs more digits than allowed: 99 does not fit one, INT64_MIN needs 19 and
// not 18, and -1 at six decimals becomes 100, which needs three. Precision, sign and places are
// still written, but no digit is.
TEST(BcdConvertTest, CurrencyTooLargeForPrecisionWritesOnlyTheHeader) {
  const struct {
    Currency curr;
    int precision;
    int decimals;
    std::uint8_t signPlaces;
  } cases[] = {
      {990000, 1, 0, 0}, {INT64_MIN, 18, 4, 0x84}, {-1, 2, 6, 0x86},  // the two positions are the appended zeros
  };
  for (const auto& c : cases) {
    TBcd b;
    std::memset(&b, kFill, sizeof b);
    EXPECT_FALSE(ODBCCurrToFMTBCD(c.curr, b, c.precision, c.decimals)) << c.curr;
    EXPECT_EQ(b.Precision, c.precision);
    EXPECT_EQ(b.SignSpecialPlaces, c.signPlaces);
    for (std::uint8_t byte : b.Fraction) EXPECT_EQ(byte, kFill);
  }
}

TEST(BcdConvertTest, OutOfRangeArgumentsWriteNothing) {
  const struct {
    int precision;
    // Each pair breaks one limit: precision has to lie in 0 to 64 and decimals in 0 to 63. The
    // header keeps its fill, so the check precedes the first write, unlike an overflow.
    int decimals;
  } cases[] = {{65, 2}, {-1, 2}, {32, -1}, {32, 64}};
  for (const auto& c : cases) {
    TBcd b;
    std::memset(&b, kFill, sizeof b);
    EXPECT_FALSE(ODBCCurrToFMTBCD(12345, b, c.precision, c.decimals));
    EXPECT_EQ(b.Precision, kFill);
    EXPECT_EQ(b.SignSpecialPlaces, kFill);
  }
}

// Four decimals is the scale of Currency itself, so nothing is rounded, and 32 digits leave room
// for the 19 of the extreme values. Each value must come back unchanged.
TEST(BcdConvertTest, CurrencyRoundTripsAtFourDecimals) {
  for (Currency c : {Currency{0}, Currency{1}, Currency{-1}, Currency{1234500}, INT64_MAX, INT64_MIN,
                     Currency{-987654321098765432}}) {
    TBcd b;
    ASSERT_TRUE(ODBCCurrToFMTBCD(c, b, 32, 4)) << c;
    Currency back = 0;
    ASSERT_TRUE(ODBCFMTBCDToCurr(b, back)) << c;
    EXPECT_EQ(back, c);
  }
}

TEST(BcdConvertTest, CallerFloatingPointSettingsStayAsTheyWere) {
  // The whole environment is saved first, because this test changes the rounding mode, the flags
  // and, on x86, the x87 precision.
  std::fenv_t before;
  std::fegetenv(&before);
  std::feclearexcept(FE_ALL_EXCEPT);
  ASSERT_EQ(std::fesetround(FE_UPWARD), 0);
  std::feraiseexcept(FE_DIVBYZERO);  // a flag the caller had pending
#if defined(__x86_64__) || defined(__i386__)
  fpu_control_t cw;
  _FPU_GETCW(cw);
  // The x87 precision field is narrowed to a 53-bit mantissa, so a conversion that relied on the
  // default of 64 bits would lose digits.
  const fpu_control_t doubleCw = static_cast<fpu_control_t>((cw & ~_FPU_EXTENDED) | _FPU_DOUBLE);
  _FPU_SETCW(doubleCw);
#endif

  // Results go into locals and are checked after the environment is restored, so the framework's
  // own code does not run under the altered settings.
  Currency tie = 0, inexact = 0, wide = 0, overflow = 0;
  // Under the caller's upward rounding 2.5 would become 3; the expected 2 shows that the
  // conversion rounds to nearest.
  const bool tieOk = ODBCFMTBCDToCurr(MakeBcd(32, 5, false, "25"), tie);
  const bool inexactOk = ODBCFMTBCDToCurr(MakeBcd(32, 6, false, "12345"), inexact);
  // INT64_MAX needs 63 significant bits and would be rounded in a 53-bit mantissa.
  const bool wideOk = ODBCFMTBCDToCurr(MakeBcd(19, 4, false, "9223372036854775807"), wide);
  const bool overflowOk = ODBCFMTBCDToCurr(MakeBcd(64, 0, false, std::string(64, '9')), overflow);

  // Mode, flags and control word have to be read before fesetenv, which overwrites them.
  const int roundAfter = std::fegetround();
  const int flagsAfter = std::fetestexcept(FE_ALL_EXCEPT);
#if defined(__x86_64__) || defined(__i386__)
  fpu_control_t cwAfter;
  _FPU_GETCW(cwAfter);
#endif
  std::fesetenv(&before);

  // Nearest rounding and a 64-bit mantissa, whatever the caller had set.
  EXPECT_TRUE(tieOk);
  EXPECT_EQ(tie, 2);
  EXPECT_TRUE(inexactOk);
  EXPECT_EQ(inexact, 123);
  EXPECT_TRUE(wideOk);
  EXPECT_EQ(wide, INT64_MAX);
  EXPECT_FALSE(overflowOk);
  EXPECT_EQ(overflow, INT64_MIN);
  // The caller's mode and flags, and nothing the conversions raised.
  EXPECT_EQ(roundAfter, FE_UPWARD);
  EXPECT_EQ(flagsAfter, FE_DIVBYZERO);
#if defined(__x86_64__) || defined(__i386__)
  EXPECT_EQ(cwAfter, doubleCw);
#endif
}

}  // namespace
}  // namespace zephrin
