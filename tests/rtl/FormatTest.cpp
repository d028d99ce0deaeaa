// Messages and numbers as text: Format's substitutions and errors, float and
// currency texts under the settings, driver texts whatever the locale, new
// settings reaching every thread, and the text helpers.
#include "zephrin/rtl/Format.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <limits>
#include <string>
#include <thread>

#include "support/FormatSettingsScope.h"
#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/StrUtils.h"

namespace zephrin {
namespace {

using SettingsScope = test::FormatSettingsScope;

// Formats and parses numbers and messages and compares exact texts, values and error messages. A
// test either passes a TFormatSettings straight to the call or installs one for the calls that
// take none, through SettingsScope or SetFormatSettings. Comma() builds settings with the two
// separators swapped, so a result shows which settings were used. Installed settings and the C
// locale belong to the whole process, so a test that changes them has to restore them for those
// that follow.
TFormatSettings Comma() {
  TFormatSettings S;
  S.DecimalSeparator = ',';
  S.ThousandSeparator = '.';
  return S;
}

TEST(FormatMessages, SubstitutesTextsAndIntegersInOrder) {
  EXPECT_EQ(Format("Field '%s' is of unknown type", {"Price"}), "Field 'Price' is of unknown type");
  EXPECT_EQ(Format("%s.%s", {"Orders", "Reports"}), "Orders.Reports");
  EXPECT_EQ(Format("row %d of %d, 100%%", {3, std::int64_t{-7}}), "row 3 of -7, 100%");
  // A width pads on the left, or on the right after a minus sign. For an integer the precision is
  // a minimum digit count, so 7 under %.3d gives 007.
  EXPECT_EQ(Format("[%5d|%-5d|%.3d|%x]", {42, 42, 7, 255}), "[   42|42   |007|FF]");
  // For texts the precision is a maximum length instead: %.2s cuts "abcdef" to "ab".
  EXPECT_EQ(Format("[%6s|%-6s|%.2s]", {"ab", "ab", "abcdef"}), "[    ab|ab    |ab]");
  EXPECT_EQ(Format("no directives", {}), "no directives");
  std::string Name = "Q";
  EXPECT_EQ(Format("%s", {Name}), "Q");
}

TEST(FormatMessages, FloatsUseTheApplicationsSeparator) {
  EXPECT_EQ(Format("%.2f", {12.345}), "12.35");
  SettingsScope Scope(Comma());
  // 2.25 is exact in binary, a true tie, so 2,3 shows rounding away from zero; rounding to even
  // would give 2,2. Without a precision, %f and %n both give two decimals.
  EXPECT_EQ(Format("%.1f|%f|%n", {2.25, 1.0, 1234567.891}), "2,3|1,00|1.234.567,89");
}

TEST(FormatMessages, AMissingOrMismatchedArgumentRaisesNamingTheFormat) {
  struct Case {
    std::string Fmt;
    // An initializer_list merely points at its elements. They live as long as Cases because the
    // table is brace-initialised in place; filling Args through a constructor would leave it
    // dangling.
    std::initializer_list<FormatArg> Args;
  };
  // An argument is not converted to suit its directive: 5 fails for both %s and %f, and 1.5 for
  // %d. The huge width and precision must raise the same error rather than overflow while being
  // read.
  const Case Cases[] = {
      {"%s and %s", {"one"}},
      {"%d", {"text"}},
      {"%s", {5}},
      {"%f", {5}},
      {"50%", {}},
      {"%q", {1}},
      {"%d", {1.5}},
      {"%99999999999d", {1}},
      {"%.99999999999f", {1.5}},
  };
  for (const Case& C : Cases) {
    try {
      Format(C.Fmt, C.Args);
      // Reached when nothing was raised. ADD_FAILURE, unlike FAIL, lets the loop go on to the
      // remaining formats.
      ADD_FAILURE() << C.Fmt;
    } catch (const EConvertError& E) {
      EXPECT_EQ(E.Message(), "Format '" + C.Fmt + "' invalid or incompatible with argument");
    }
  }
}

struct FloatCase {
  double Value;
  std::string Text;
};

class FloatToStrGeneral : public testing::TestWithParam<FloatCase> {};

TEST_P(FloatToStrGeneral, GivesFifteenSignificantDigitsAtMost) {
  EXPECT_EQ(FloatToStr(GetParam().Value, TFormatSettings{}), GetParam().Text);
}

// The switch to exponent form is pinned from both sides: 0.0001 stays plain and 0.00001 does not;
// fifteen whole digits stay plain and sixteen do not. 0.1 + 0.2 is slightly more than 0.3 in
// binary, which rounding to fifteen digits hides. Negative zero loses its sign.
INSTANTIATE_TEST_SUITE_P(Cases, FloatToStrGeneral,
                         testing::Values(FloatCase{0, "0"}, FloatCase{-0.0, "0"}, FloatCase{1.5, "1.5"},
                                         FloatCase{-0.001, "-0.001"}, FloatCase{0.0001, "0.0001"},
                                         FloatCase{0.00001, "1E-5"}, FloatCase{1e20, "1E20"},
                                         FloatCase{123456789012345.0, "123456789012345"},
                                         FloatCase{1234567890123456.0, "1.23456789012346E15"},
                                         FloatCase{1.0 / 3.0, "0.333333333333333"}, FloatCase{0.1 + 0.2, "0.3"},
                                         FloatCase{12.5, "12.5"}, FloatCase{-2.5e-10, "-2.5E-10"}));

TEST(FloatToStrFFixed, RoundsTheDecimalDigitsHalfAwayFromZero) {
  TFormatSettings S;
  struct Case {
    double Value;
    int Precision, Digits;
    const char* Text;
  };
  // Precision limits the significant digits and Digits sets the decimals. With 5 and 3, 1234.5678
  // first becomes 1234.6 and is then padded to 1234.600. A negative value that rounds to zero
  // drops its sign.
  const Case Cases[] = {
      {12.345, 15, 2, "12.35"},
      {-12.345, 15, 2, "-12.35"},
      {2.5, 15, 0, "3"},
      {0.05, 15, 1, "0.1"},
      {12.5, 7, 3, "12.500"},
      {99.995, 15, 2, "100.00"},
      {-0.001, 15, 2, "0.00"},
      {0, 15, 3, "0.000"},
      {0.000123, 15, 5, "0.00012"},
      {1234.5678, 6, 2, "1234.57"},
      {1234.5678, 5, 3, "1234.600"},
      {123456.0, 3, 2, "1.23E5"},  // more whole digits than the precision
  };
  for (const Case& C : Cases)
    EXPECT_EQ(FloatToStrF(C.Value, ffFixed, C.Precision, C.Digits, S), C.Text)
        << C.Value << " " << C.Precision << " " << C.Digits;
  EXPECT_EQ(FloatToStrF(1234567.5, ffNumber, 15, 1, S), "1,234,567.5");
  EXPECT_EQ(FloatToStrF(-999.0, ffNumber, 15, 0, S), "-999");
  // Here Digits is the least number of exponent digits, hence E+03, while precision 4 rounds the
  // tie 1.2345 up to 1.235.
  EXPECT_EQ(FloatToStrF(1234.5, ffExponent, 4, 2, S), "1.235E+03");
  EXPECT_EQ(FloatToStrF(12.5, ffFixed, 15, 2, Comma()), "12,50");
  EXPECT_EQ(FloatToStrF(HUGE_VAL, ffFixed, 15, 2, S), "INF");
}

TEST(StrToFloatTest, ReadsWithTheSettingsSeparatorOnly) {
  TFormatSettings Point;
  struct Case {
    const char* Text;
    bool PointOk;
    double PointValue;
    bool CommaOk;
    double CommaValue;
  };
  // Texts without a separator read alike under both settings. Thousand separators are refused, as
  // are "inf" and "nan", which C's strtod would accept, and 1e999, which exceeds a double.
  const Case Cases[] = {
      {"1.5", true, 1.5, false, 0},  {"1,5", false, 0, true, 1.5}, {" -2.5e3 ", true, -2500, false, 0},
      {"+.5", true, 0.5, false, 0},  {"7", true, 7, true, 7},      {"1E-2", true, 0.01, true, 0.01},
      {"", false, 0, false, 0},      {"abc", false, 0, false, 0},  {"1e", false, 0, false, 0},
      {"inf", false, 0, false, 0},   {"nan", false, 0, false, 0},  {"1,000.5", false, 0, false, 0},
      {"1e999", false, 0, false, 0}, {"--1", false, 0, false, 0},
  };
  for (const Case& C : Cases) {
    // No case expects -1, so a call that reports success without storing a value is caught.
    double V = -1;
    EXPECT_EQ(TryStrToFloat(C.Text, V, Point), C.PointOk) << C.Text;
    if (C.PointOk) {
      EXPECT_DOUBLE_EQ(V, C.PointValue) << C.Text;
    }
    EXPECT_EQ(TryStrToFloat(C.Text, V, Comma()), C.CommaOk) << C.Text;
    if (C.CommaOk) {
      EXPECT_DOUBLE_EQ(V, C.CommaValue) << C.Text;
    }
  }
  try {
    StrToFloat("12x", Point);
    FAIL();
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), "'12x' is not a valid floating point value");
  }
}

TEST(CurrencyText, ShowsUpToFourDecimalsAndReadsExactly) {
  TFormatSettings S;
  // A Currency is an integer counting ten-thousandths: 125000 / 10000 = 12.5.
  EXPECT_EQ(CurrToStr(125000, S), "12.5");
  EXPECT_EQ(CurrToStr(30000, S), "3");
  EXPECT_EQ(CurrToStr(-1, S), "-0.0001");
  EXPECT_EQ(CurrToStr(std::numeric_limits<Currency>::min(), S), "-922337203685477.5808");
  EXPECT_EQ(CurrToStr(std::numeric_limits<Currency>::max(), S), "922337203685477.5807");
  // 12.34565 is 123456.5 units, and the half goes away from zero, to 123457; the negative text
  // mirrors it.
  EXPECT_EQ(StrToCurr("12.34565", S), 123457);
  EXPECT_EQ(StrToCurr("-12.34565", S), -123457);
  // Nineteen digits are more than a double can hold, so this passes only if the text is read
  // without going through one. One unit more, tested below, must raise.
  EXPECT_EQ(StrToCurr("922337203685477.5807", S), std::numeric_limits<Currency>::max());
  EXPECT_EQ(StrToCurr("-922337203685477.5808", S), std::numeric_limits<Currency>::min());
  EXPECT_EQ(StrToCurr("1.5e2", S), 1500000);
  EXPECT_THROW(StrToCurr("922337203685477.5808", S), EConvertError);
  EXPECT_THROW(StrToCurr("1.2.3", S), EConvertError);
  EXPECT_EQ(FloatToCurr(1.5), 15000);
  EXPECT_EQ(FloatToCurr(-0.00005), -1);
  EXPECT_THROW(FloatToCurr(1e300), EConvertError);
  EXPECT_THROW(FloatToCurr(std::nan("")), EConvertError);
}

TEST(DriverText, NumbersUseAPointWhateverTheSettingsAndLocaleSay) {
  SettingsScope Scope(Comma());
  // Also a C locale with a comma, where one is installed.
  const char* Old = std::setlocale(LC_NUMERIC, nullptr);
  // A later setlocale call may overwrite the returned text, so the name is copied before the
  // locale changes.
  std::string OldLocale = Old ? Old : "C";
  bool CommaLocale = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;

  EXPECT_EQ(FloatToDriverText(12.5), "12.5");
  EXPECT_EQ(FloatToDriverText(-0.001), "-0.001");
  EXPECT_EQ(FloatToDriverFixed(12.5, 2), "12.50");
  EXPECT_EQ(FloatToDriverFixed(-0.0001, 2), "0.00");
  EXPECT_DOUBLE_EQ(DriverTextToFloat(" 12.5 "), 12.5);
  EXPECT_THROW(DriverTextToFloat("12,5"), EConvertError);
  // Exact equality is meant here: the driver text must carry enough digits to give back the same
  // double. Fifteen, as in the general form, would not do for 1.0 / 3.0.
  for (double V : {0.1, 1.0 / 3.0, 1e-300, DBL_MAX, -DBL_MIN, 123456789.125})
    EXPECT_EQ(DriverTextToFloat(FloatToDriverText(V)), V) << FloatToDriverText(V);
  // The application's forms still follow the settings.
  EXPECT_EQ(FloatToStr(12.5), "12,5");
  EXPECT_DOUBLE_EQ(StrToFloat("12,5"), 12.5);

  std::setlocale(LC_NUMERIC, OldLocale.c_str());
  if (!CommaLocale) GTEST_LOG_(INFO) << "no de_DE locale installed; settings checked only";
}

TEST(FormatSettingsTest, ANewInstallationReachesEveryThread) {
  TFormatSettings Old = *GetFormatSettings();
  std::string SeenBefore, SeenAfter;
  // Joining at once fixes the order: this thread reads before the new settings are installed, and
  // the second one after.
  std::thread([&] { SeenBefore = FloatToStr(1.5); }).join();
  SetFormatSettings(Comma());
  EXPECT_EQ(FloatToStr(1.5), "1,5");
  std::thread([&] { SeenAfter = FloatToStr(1.5); }).join();
  SetFormatSettings(Old);
  EXPECT_EQ(FloatToStr(1.5), "1.5");
  EXPECT_EQ(SeenBefore, "1.5");
  EXPECT_EQ(SeenAfter, "1,5");
  // A snapshot stays valid while other settings are installed.
  auto Snapshot = GetFormatSettings();
  SetFormatSettings(Comma());
  EXPECT_EQ(Snapshot->DecimalSeparator, '.');
  SetFormatSettings(Old);
}

TEST(TextHelpers, CaseBlanksAndIntegers) {
  EXPECT_EQ(Trim("  a b \t\r\n"), "a b");
  EXPECT_EQ(TrimLeft("  a "), "a ");
  EXPECT_EQ(TrimRight("  a "), "  a");
  EXPECT_EQ(UpperCase("Select x1"), "SELECT X1");
  EXPECT_EQ(CompareText("abc", "ABD"), -1);
  EXPECT_TRUE(SameText("User Name", "USER NAME"));
  EXPECT_FALSE(SameText("abc", "abcd"));
  EXPECT_EQ(QuotedStr("it's"), "'it''s'");
  EXPECT_EQ(StrToInt(" -42 "), -42);
  EXPECT_EQ(StrToInt("$FF"), 255);
  EXPECT_EQ(StrToInt64("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
  int V = 0;
  // 2147483648 is one more than a 32-bit int holds, and "0x" is a prefix with no digits after it.
  for (const char* Bad : {"", "12a", "2147483648", "--1", "0x"}) EXPECT_FALSE(TryStrToInt(Bad, V)) << Bad;
  try {
    StrToInt("12a");
    FAIL();
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), "'12a' is not a valid integer value");
  }
}

}  // namespace
}  // namespace zephrin
