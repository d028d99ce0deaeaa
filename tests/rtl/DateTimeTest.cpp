// Dates and times: day numbering of time stamps over every day, encoding
// errors, dates before 1899-12-30, millisecond round trips, the day of the
// week, formatting patterns, and parsing texts under different settings.
#include "zephrin/rtl/DateTime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zephrin/rtl/Exceptions.h"

namespace zephrin {
namespace {

// Pins a date value, days from 1899-12-30 with the time of day as the fraction, against its other
// forms: a time stamp, which pairs a day number counted from 0001-01-01 with milliseconds since
// midnight, and text. Values go from parts to a number and back, or through a stamp and a
// millisecond count, and have to return unchanged. The two day counts differ by DateDelta, 693594.
// Formatting and parsing take their separators and patterns from the settings passed with the
// call, so the tests share no state.
struct DayCase {
  int Year, Month, Day;
  std::int32_t DayNumber;
};

class DayNumbering : public testing::TestWithParam<DayCase> {};

TEST_P(DayNumbering, TimeStampDaysCountFromTheFirstOfJanuaryOfYearOne) {
  const DayCase& C = GetParam();
  TDateTime D = EncodeDate(C.Year, C.Month, C.Day);
  // The value counts from 1899-12-30 and the table from 0001-01-01: 1970-01-01 is 719163 - 693594
  // = 25569, and 0001-01-01 is -693593.
  EXPECT_DOUBLE_EQ(D, static_cast<double>(C.DayNumber - DateDelta));
  TTimeStamp TS = DateTimeToTimeStamp(D);
  EXPECT_EQ(TS.Date, C.DayNumber);
  EXPECT_EQ(TS.Time, 0);
  int Y = 0, M = 0, Dd = 0;
  // The way back starts from the stamp, not from D, so an error in either conversion shows as a
  // wrong year, month or day.
  DecodeDate(TimeStampToDateTime(TS), Y, M, Dd);
  EXPECT_EQ(Y, C.Year);
  EXPECT_EQ(M, C.Month);
  EXPECT_EQ(Dd, C.Day);
}

INSTANTIATE_TEST_SUITE_P(Cases, DayNumbering,
                         testing::Values(DayCase{1, 1, 1, 1}, DayCase{1, 12, 31, 365}, DayCase{1899, 12, 30, 693594},
                                         DayCase{1970, 1, 1, 719163}, DayCase{2000, 2, 29, 730179},
                                         DayCase{2000, 3, 1, 730180}, DayCase{9999, 12, 31, 3652059}));

TEST(DayNumberingAllDays, EveryDayDecodesAndEncodesBackAndFollowsThePreviousOne) {
  // The day before day 1 is entered as 31 December of year 0, so that the first pass matches the
  // new-year branch below.
  int PY = 0, PM = 12, PD = 31;
  for (std::int32_t N = 1; N <= 3652059; ++N) {
    int Y = 0, M = 0, D = 0;
    DecodeDate(static_cast<double>(N - DateDelta), Y, M, D);
    // A day follows the last one as the next day of the month, the first of the next month, or 1
    // January after 31 December. A skipped or repeated date matches none of the three.
    bool Next = (Y == PY && M == PM && D == PD + 1) ||
                (Y == PY && M == PM + 1 && D == 1 && PD == DaysInMonth(PY, PM)) ||
                (Y == PY + 1 && M == 1 && D == 1 && PM == 12 && PD == 31);
    // ASSERT ends the test at the first bad day, where EXPECT could report the same error for
    // millions of days.
    ASSERT_TRUE(Next) << "day " << N << " decodes to " << Y << "-" << M << "-" << D;
    // Whole day numbers of this size are exact in a double, so equality needs no tolerance.
    ASSERT_EQ(EncodeDate(Y, M, D), static_cast<double>(N - DateDelta)) << "day " << N;
    PY = Y, PM = M, PD = D;
  }
  EXPECT_EQ(PY, 9999);
}

TEST(DateEncoding, InvalidPartsRaiseTheConversionError) {
  struct DateParts {
    int Y, M, D;
  };
  // 1900 divides by 100 but not by 400 and so has no 29 February. Month 0 and day 0 are refused,
  // not rolled back to the month or day before.
  for (DateParts P : {DateParts{2001, 2, 29}, DateParts{1900, 2, 29}, DateParts{0, 1, 1}, DateParts{10000, 1, 1},
                      DateParts{2000, 13, 1}, DateParts{2000, 0, 1}, DateParts{2000, 4, 31}, DateParts{2000, 1, 0}}) {
    try {
      EncodeDate(P.Y, P.M, P.D);
      ADD_FAILURE() << P.Y << "-" << P.M << "-" << P.D;
    } catch (const EConvertError& E) {
      EXPECT_EQ(E.Message(), "Invalid argument to date encode");
    }
  }
  struct TimeParts {
    int H, N, S, MS;
  };
  // Four cases put one field just past its last value, so 24:00 is no way to write the end of a
  // day; the fifth is negative.
  for (TimeParts P : {TimeParts{24, 0, 0, 0}, TimeParts{0, 60, 0, 0}, TimeParts{0, 0, 60, 0}, TimeParts{0, 0, 0, 1000},
                      TimeParts{-1, 0, 0, 0}}) {
    try {
      EncodeTime(P.H, P.N, P.S, P.MS);
      ADD_FAILURE() << P.H << ":" << P.N << ":" << P.S << "." << P.MS;
    } catch (const EConvertError& E) {
      EXPECT_EQ(E.Message(), "Invalid argument to time encode");
    }
  }
}

TEST(DatesBefore1899, TheFractionCountsForwardIntoTheNegativeDay) {
  TDateTime D = CombineDateTime(EncodeDate(1850, 1, 1), EncodeTime(6, 0, 0, 0));
  // Within a day before 1899-12-30 a later time gives a smaller number, so comparing two such
  // values does not order them by time.
  EXPECT_LT(D, EncodeDate(1850, 1, 1));  // -18262.25, not -18261.75
  int Y = 0, M = 0, Dd = 0, H = 0, N = 0, S = 0, MS = 0;
  DecodeDate(D, Y, M, Dd);
  DecodeTime(D, H, N, S, MS);
  EXPECT_EQ((std::vector<int>{Y, M, Dd, H, N, S, MS}), (std::vector<int>{1850, 1, 1, 6, 0, 0, 0}));
  TTimeStamp TS = DateTimeToTimeStamp(D);
  // The stamp counts forward from midnight on negative days too: 21600000 ms here, on day 693594 -
  // 18262 = 675332.
  EXPECT_EQ(TS.Time, 6 * 3600 * 1000);
  EXPECT_EQ(TS.Date, DateTimeToTimeStamp(EncodeDate(1850, 1, 1)).Date);
  EXPECT_DOUBLE_EQ(TimeStampToDateTime(TS), D);
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", D, TFormatSettings{}), "1850-01-01 06:00");

  // -1.25 is 1899-12-29 06:00; -0.25 and 0.25 are both 1899-12-30 06:00.
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", -1.25, TFormatSettings{}), "1899-12-29 06:00");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", -0.25, TFormatSettings{}), "1899-12-30 06:00");
  // The day is the value cut toward zero: -0.25 stays on day 0 and -1.25 falls on day -1, which is
  // 693593 in a stamp. Rounding down would put both a day too early.
  EXPECT_EQ(DateTimeToTimeStamp(-0.25).Date, DateDelta);
  EXPECT_EQ(DateTimeToTimeStamp(-1.25).Date, DateDelta - 1);
}

TEST(TimeStamps, RoundTripThroughMillisecondsToTheMillisecond) {
  const TDateTime Values[] = {
      EncodeDate(1, 1, 1),
      CombineDateTime(EncodeDate(1, 1, 1), EncodeTime(0, 0, 0, 1)),
      CombineDateTime(EncodeDate(1850, 1, 1), EncodeTime(6, 0, 0, 0)),
      CombineDateTime(EncodeDate(1899, 12, 29), EncodeTime(23, 59, 59, 999)),
      EncodeDate(1899, 12, 30),
      CombineDateTime(EncodeDate(2000, 2, 29), EncodeTime(12, 34, 56, 789)),
      CombineDateTime(EncodeDate(9999, 12, 31), EncodeTime(23, 59, 59, 999)),
  };
  for (TDateTime V : Values) {
    TTimeStamp TS = DateTimeToTimeStamp(V);
    std::int64_t MSecs = TimeStampToMSecs(TS);
    // The cast has to come before the product, which overflows 32 bits: 693594 * 86400000 is about
    // 5.99e13.
    EXPECT_EQ(MSecs, static_cast<std::int64_t>(TS.Date) * MSecsPerDay + TS.Time);
    TTimeStamp Back = MSecsToTimeStamp(MSecs);
    EXPECT_EQ(Back.Date, TS.Date) << V;
    EXPECT_EQ(Back.Time, TS.Time) << V;
    // This leg also passes through the floating point value, where cutting the fraction instead of
    // rounding it could lose a millisecond.
    TTimeStamp Again = DateTimeToTimeStamp(TimeStampToDateTime(Back));
    EXPECT_EQ(Again.Date, TS.Date) << V;
    EXPECT_EQ(Again.Time, TS.Time) << V;
  }
  EXPECT_EQ(TimeStampToMSecs(TTimeStamp{0, DateDelta}), 693594LL * 86400000LL);
  // The braces above give Time first, then Date. Here 21600000 ms is a quarter of a day and the
  // 693594 days cancel against DateDelta, which leaves 0.25.
  EXPECT_DOUBLE_EQ(TimeStampToDateTime(MSecsToTimeStamp(693594LL * 86400000LL + 21600000)), 0.25);
}

TEST(TimeStamps, InvalidStampsAndCountsRaise) {
  // Time runs from 0 to MSecsPerDay - 1 and Date starts at 1, so a stamp of all zeros is refused
  // as well.
  EXPECT_THROW(TimeStampToDateTime(TTimeStamp{-1, 5}), EConvertError);
  EXPECT_THROW(TimeStampToDateTime(TTimeStamp{MSecsPerDay, 5}), EConvertError);
  EXPECT_THROW(TimeStampToDateTime(TTimeStamp{0, 0}), EConvertError);
  EXPECT_THROW(TimeStampToMSecs(TTimeStamp{0, -3}), EConvertError);
  EXPECT_THROW(MSecsToTimeStamp(-1), EConvertError);
  EXPECT_THROW(DateTimeToTimeStamp(1e300), EConvertError);
}

TEST(DayOfWeekTest, SundayIsOne) {
  EXPECT_EQ(DayOfWeek(EncodeDate(2000, 2, 29)), 3);   // a Tuesday
  EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 30)), 7);  // a Saturday
  // A negative day needs its own case because % in C++ gives a negative remainder for it.
  EXPECT_EQ(DayOfWeek(EncodeDate(1850, 1, 1)), 3);    // a Tuesday
}

struct FormatCase {
  std::string Pattern;
  std::string Expected;
};

class FormatDateTimePatterns : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatDateTimePatterns, ProduceTheirText) {
  // Separators and formats are set by hand so that the expected texts do not hang on the defaults.
  // A slash in a pattern stands for DateSeparator, so "yy/m/d" gives "00.2.29", while a dash is
  // copied as it is.
  TFormatSettings S;
  S.DateSeparator = '.';
  S.TimeSeparator = ':';
  S.ShortDateFormat = "dd/mm/yyyy";
  S.LongDateFormat = "dddd d mmmm yyyy";
  S.ShortTimeFormat = "hh:nn";
  S.LongTimeFormat = "hh:nn:ss";
  // Tuesday 2000-02-29 13:05:09.045
  TDateTime V = CombineDateTime(EncodeDate(2000, 2, 29), EncodeTime(13, 5, 9, 45));
  EXPECT_EQ(FormatDateTime(GetParam().Pattern, V, S), GetParam().Expected);
}

// "ddddd" and "dddddd" expand to the short and long date format, "t" and "tt" to the short and
// long time format, and "c" to the short date with the long time. A noon marker switches the hours
// to the 12-hour clock, so 13 becomes 1 or 01. "zzz" pads 45 to 045 and "z" does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatDateTimePatterns,
    testing::Values(FormatCase{"yyyy-mm-dd hh:nn:ss", "2000-02-29 13:05:09"},
                    FormatCase{"yyyy-mm-dd hh:mm:ss", "2000-02-29 13:05:09"}, FormatCase{"yy/m/d", "00.2.29"},
                    FormatCase{"h:n:s.zzz", "13:5:9.045"}, FormatCase{"hh:mm", "13:05"},  // m after h is minutes
                    FormatCase{"mmm mmmm ddd dddd", "Feb February Tue Tuesday"}, FormatCase{"ddddd", "29.02.2000"},
                    FormatCase{"dddddd", "Tuesday 29 February 2000"}, FormatCase{"c", "29.02.2000 13:05:09"},
                    FormatCase{"t", "13:05"}, FormatCase{"tt", "13:05:09"}, FormatCase{"h:nn am/pm", "1:05 pm"},
                    FormatCase{"h:nn AM/PM", "1:05 PM"}, FormatCase{"hh a/p", "01 p"}, FormatCase{"hh ampm", "01 PM"},
                    FormatCase{"z", "45"}, FormatCase{"'at' hh \"o'clock\"", "at 13 o'clock"},
                    FormatCase{"YYYY-MM-DD", "2000-02-29"}));

TEST(FormatDateTimeText, MidnightDropsTheTimeFromCAndSeparatorsFollowTheSettings) {
  TFormatSettings S;
  S.DateSeparator = '/';
  S.TimeSeparator = '.';
  S.ShortDateFormat = "m/d/yyyy";
  TDateTime Midnight = EncodeDate(2024, 1, 5);
  EXPECT_EQ(DateTimeToStr(Midnight, S), "1/5/2024");
  // Half a day after midnight is noon, so the time part appears again.
  EXPECT_EQ(DateTimeToStr(Midnight + 0.5, S), "1/5/2024 12.00.00");
  EXPECT_EQ(DateToStr(Midnight + 0.5, S), "1/5/2024");
  EXPECT_EQ(TimeToStr(Midnight + 0.5, S), "12.00.00");
  // The driver settings always give a colon and a dash.
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", Midnight + 0.5, DriverFormatSettings()), "2024-01-05 12:00:00");
  // A format that names itself ends instead of recursing forever.
  S.ShortDateFormat = "c";
  EXPECT_NO_THROW(DateTimeToStr(Midnight, S));
}

TEST(DateTimeParsing, TextsReadAsTheSettingsSay) {
  TFormatSettings Iso;  // "yyyy/mm/dd" with "-"
  EXPECT_DOUBLE_EQ(StrToDate("2024-01-15", Iso), EncodeDate(2024, 1, 15));
  EXPECT_DOUBLE_EQ(StrToDateTime("2024-01-15 10:30:45", Iso), EncodeDate(2024, 1, 15) + EncodeTime(10, 30, 45, 0));
  // The expected value cannot be a plain sum as in the line above: -18262 + 0.25 would be 18:00 of
  // the day before in size, not 06:00 of this day.
  EXPECT_DOUBLE_EQ(StrToDateTime("1850-01-01 06:00", Iso),
                   CombineDateTime(EncodeDate(1850, 1, 1), EncodeTime(6, 0, 0, 0)));
  EXPECT_DOUBLE_EQ(StrToTime("10:30", Iso), EncodeTime(10, 30, 0, 0));
  // Digits after the point are a fraction of a second, so .5 is 500 ms and not 5.
  EXPECT_DOUBLE_EQ(StrToTime("10:30:05.5", Iso), EncodeTime(10, 30, 5, 500));
  EXPECT_DOUBLE_EQ(StrToTime("1:05 PM", Iso), EncodeTime(13, 5, 0, 0));
  EXPECT_DOUBLE_EQ(StrToTime("12:00 am", Iso), 0.0);
  EXPECT_DOUBLE_EQ(StrToDateTime("10:30", Iso), EncodeTime(10, 30, 0, 0));

  // DateSeparator gives the character between the parts and ShortDateFormat their order.
  // "1/15/2024" can be read month first only, since 15 is no month.
  TFormatSettings German;
  German.DateSeparator = '.';
  German.ShortDateFormat = "dd/mm/yyyy";
  EXPECT_DOUBLE_EQ(StrToDate("15.01.2024", German), EncodeDate(2024, 1, 15));
  TFormatSettings Us;
  Us.DateSeparator = '/';
  Us.ShortDateFormat = "m/d/yyyy";
  EXPECT_DOUBLE_EQ(StrToDate("1/15/2024", Us), EncodeDate(2024, 1, 15));

  struct Bad {
    std::string Text;
    std::string Message;
    TDateTime (*Parse)(std::string_view, const TFormatSettings&);
  };
  const Bad Cases[] = {
      {"2024-02-30", "'2024-02-30' is not a valid date", StrToDate},
      {"15.01.2024", "'15.01.2024' is not a valid date", StrToDate},
      {"25:00", "'25:00' is not a valid time", StrToTime},
      {"10", "'10' is not a valid time", StrToTime},
      {"10:30 xyz", "'10:30 xyz' is not a valid time", StrToTime},
      {"2024-01-15 99:00", "'2024-01-15 99:00' is not a valid date and time", StrToDateTime},
      {"", "'' is not a valid date and time", StrToDateTime},
  };
  // The message quotes the whole text even when one part is wrong, as with 99:00 after a good
  // date, and names the kind of value that was asked for.
  for (const Bad& C : Cases) {
    try {
      C.Parse(C.Text, Iso);
      ADD_FAILURE() << C.Text;
    } catch (const EConvertError& E) {
      EXPECT_EQ(E.Message(), C.Message);
    }
  }
}

}  // namespace
}  // namespace zephrin
