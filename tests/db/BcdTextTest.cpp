// Packed decimals and decimal text: exact both ways, with the decimal places
// kept as written; the nearest double, the shortest text of a double, and
// currency rounded half away from zero.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "zephrin/db/Bcd.h"

namespace zephrin {
namespace {

// Writes a packed decimal as text for the comparisons below. The tests fill a TBcd from text, a
// double or a Currency and read it back through here, so a wrong digit or a lost decimal place
// shows up as a different string. A refused conversion is recorded as a failure but does not end
// the test, and the caller then compares whatever Result holds.
std::string Text(const TBcd& Bcd, char Separator = '.') {
  std::string Result;
  EXPECT_TRUE(TryBcdToStr(Bcd, Result, Separator));
  return Result;
}

TEST(BcdText, ReadsAndWritesDecimalTextExactly) {
  struct TCase {
    const char* In;
    const char* Out;  // null: refused
    int Precision;
  };
  const std::string SixtyFour(64, '9');
  const std::string SixtyFive(65, '9');
  // 62 zeros and the 1 make 63 decimal places, the most that are accepted here. Places64 has one
  // more and is refused, although 64 digits are fine in a whole number.
  const std::string Places63 = "0." + std::string(62, '0') + "1";
  const std::string Places64 = "0." + std::string(63, '0') + "1";
  const std::string LongZeros = "1.5" + std::string(70, '0');
  // One digit before the point and 63 after it fill all 64 digits, so 8 of the 71 decimals in
  // LongZeros go.
  const std::string KeptZeros = "1.5" + std::string(62, '0');
  // The table borrows the character pointers of the strings above, so those must outlive it.
  // Precision counts the digits kept, without a lone zero before the point: 0.0100 has 4, 1.5e3
  // becomes 1500 and also has 4.
  const TCase Cases[] = {
      {"12345678901234.5678", "12345678901234.5678", 18},
      {"-99999999999999.9999", "-99999999999999.9999", 18},
      {"0.0100", "0.0100", 4},  // the places as written
      {"0", "0", 1},
      {"-0.00", "0.00", 2},  // no negative zero
      {"000123.40", "123.40", 5},
      {"  +7.5 ", "7.5", 2},
      {".5", "0.5", 1},
      {"5.", "5", 1},
      {"1.5e3", "1500", 4},
      {"1.25E-3", "0.00125", 5},
      {"1.0e+20", "100000000000000000000", 21},
      {SixtyFour.c_str(), SixtyFour.c_str(), 64},
      {Places63.c_str(), Places63.c_str(), 63},
      // Trailing decimal zeros that the record cannot mark are dropped.
      {LongZeros.c_str(), KeptZeros.c_str(), 64},
      {SixtyFive.c_str(), nullptr, 0},
      {Places64.c_str(), nullptr, 0},
      {"", nullptr, 0},
      {"-", nullptr, 0},
      {".", nullptr, 0},
      {"1.2.3", nullptr, 0},
      {"12a", nullptr, 0},
      {"1e", nullptr, 0},
      {"1,5", nullptr, 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.In);
    TBcd Bcd{};
    // 77 is more than the 64 digits a value can have, so a refused text that still touched the
    // field is noticed.
    Bcd.Precision = 77;
    const bool Read = TryStrToBcd(C.In, Bcd);
    EXPECT_EQ(Read, C.Out != nullptr);
    if (!Read) {
      EXPECT_EQ(Bcd.Precision, 77) << "left unwritten";
      continue;
    }
    EXPECT_EQ(Text(Bcd), C.Out);
    EXPECT_EQ(Bcd.Precision, C.Precision);
  }
  TBcd Comma{};
  ASSERT_TRUE(TryStrToBcd("1,5", Comma, ','));
  EXPECT_EQ(Text(Comma, ','), "1,5");
  EXPECT_EQ(Text(Comma), "1.5");
  // A record without digits is not zero, which has a precision of 1 above, and cannot be written.
  TBcd None{};
  std::string Ignored;
  EXPECT_FALSE(TryBcdToStr(None, Ignored));
}

TEST(BcdText, DoublesAndCurrency) {
  TBcd Bcd{};
  // The double nearest to 1.005 lies slightly below it. The expected text is the shortest that
  // reads back as the same double, not its full binary expansion.
  ASSERT_TRUE(TryDoubleToBcd(1.005, Bcd));
  EXPECT_EQ(Text(Bcd), "1.005");
  ASSERT_TRUE(TryDoubleToBcd(0.1, Bcd));
  EXPECT_EQ(Text(Bcd), "0.1");
  ASSERT_TRUE(TryDoubleToBcd(-2.5e-7, Bcd));
  EXPECT_EQ(Text(Bcd), "-0.00000025");
  EXPECT_FALSE(TryDoubleToBcd(std::numeric_limits<double>::infinity(), Bcd));
  EXPECT_FALSE(TryDoubleToBcd(std::numeric_limits<double>::quiet_NaN(), Bcd));
  EXPECT_FALSE(TryDoubleToBcd(1e300, Bcd)) << "more than 64 digits";

  double Value = 0;
  ASSERT_TRUE(TryStrToBcd("12345678901234.5678", Bcd));
  ASSERT_TRUE(TryBcdToDouble(Bcd, Value));
  EXPECT_EQ(Value, 12345678901234.5678);

  struct TCurrencyCase {
    const char* Text;
    bool Fits;
    Currency Value;
  };
  // A Currency counts ten-thousandths in an integer, so 0.00005 is half a unit and rounds to 1,
  // while 0.00004999 rounds to 0.
  const TCurrencyCase Currencies[] = {
      {"12345678901234.5678", true, 123456789012345678},
      {"0.00005", true, 1},  // half away from zero
      {"-0.00005", true, -1},
      {"0.00004999", true, 0},
      {"922337203685477.5807", true, std::numeric_limits<Currency>::max()},
      {"-922337203685477.5808", true, std::numeric_limits<Currency>::min()},
      {"922337203685477.5808", false, 0},
      {"99999999999999999999", false, 0},
  };
  for (const TCurrencyCase& C : Currencies) {
    SCOPED_TRACE(C.Text);
    ASSERT_TRUE(TryStrToBcd(C.Text, Bcd));
    Currency Got = 42;
    EXPECT_EQ(TryBcdToCurr(Bcd, Got), C.Fits);
    if (C.Fits) {
      EXPECT_EQ(Got, C.Value);
    }
  }
  EXPECT_EQ(Text(CurrToBcd(-1234500)), "-123.4500");
  EXPECT_EQ(Text(CurrToBcd(0)), "0.0000");
  // The lowest value has no positive counterpart in its type, so its digits cannot be found by
  // simply negating it.
  EXPECT_EQ(Text(CurrToBcd(std::numeric_limits<Currency>::min())), "-922337203685477.5808");
}

}  // namespace
}  // namespace zephrin
