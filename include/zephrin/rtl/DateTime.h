// Dates and times: TDateTime, time stamps, encoding, formatting and parsing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zephrin/rtl/FormatSettings.h"

namespace zephrin {

/// A date and time: the whole part counts days since 1899-12-30, the
/// fraction the part of the day gone by. Before 1899-12-30 the whole part is
/// negative and the fraction still counts forward into that day: -1.25 is
/// 1899-12-29 06:00.
using TDateTime = double;

/// A date and time as whole numbers.
struct TTimeStamp {
  /// Milliseconds since midnight.
  std::int32_t Time;
  /// Day number: 0001-01-01 is day 1 (1899-12-30 is day 693594).
  std::int32_t Date;
};

constexpr std::int32_t HoursPerDay = 24;
constexpr std::int32_t MinsPerDay = 24 * 60;
constexpr std::int32_t SecsPerDay = 24 * 60 * 60;
constexpr std::int32_t MSecsPerDay = SecsPerDay * 1000;
/// Day number (time stamp numbering) of 1899-12-30, day 0 of `TDateTime`.
constexpr std::int32_t DateDelta = 693594;

bool IsLeapYear(int Year);
/// Days of `Month` (1 to 12) in `Year`.
int DaysInMonth(int Year, int Month);

/// Date of year 1 to 9999, month 1 to 12 and a valid day, at midnight;
/// invalid parts raise `EConvertError` "Invalid argument to date encode".
TDateTime EncodeDate(int Year, int Month, int Day);
bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Date);
/// Part of a day; hours 0 to 23, minutes and seconds 0 to 59, milliseconds 0
/// to 999, else `EConvertError` "Invalid argument to time encode".
TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec);
bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Time);
/// The date plus the time of day, following the sign convention of
/// `TDateTime` for dates before 1899-12-30.
TDateTime CombineDateTime(TDateTime Date, TDateTime Time);

/// Year, month and day of the date part (rounded to the millisecond).
void DecodeDate(TDateTime Date, int& Year, int& Month, int& Day);
/// Hour, minutes, seconds and milliseconds of the time part.
void DecodeTime(TDateTime Time, int& Hour, int& Min, int& Sec, int& MSec);
/// Day of the week, 1 for Sunday to 7 for Saturday.
int DayOfWeek(TDateTime Date);

/// The date-time as a time stamp, rounded to the millisecond.
TTimeStamp DateTimeToTimeStamp(TDateTime DateTime);
/// The time stamp as a date-time; a stamp with a day number below 1 or a
/// time outside one day raises `EConvertError`.
TDateTime TimeStampToDateTime(const TTimeStamp& TimeStamp);
/// Day number times the milliseconds of a day, plus the time.
std::int64_t TimeStampToMSecs(const TTimeStamp& TimeStamp);
/// The inverse of `TimeStampToMSecs`; a negative count raises `EConvertError`.
TTimeStamp MSecsToTimeStamp(std::int64_t MSecs);

/// Now, today at midnight, and the present time of day.
TDateTime Now();
TDateTime Date();
TDateTime Time();

/// The date-time as text by `Format`. Pattern letters (case-insensitive):
/// c (short date, then long time unless it is midnight), d, dd, ddd (short
/// day name), dddd (long day name), ddddd (short date), dddddd (long date),
/// m, mm, mmm, mmmm (month; minutes right after h or hh), yy, yyyy, h, hh,
/// n, nn, s, ss, z, zzz, t (short time), tt (long time), am/pm, a/p, ampm,
/// "/" (date separator), ":" (time separator), and text in quotes, copied.
std::string FormatDateTime(std::string_view Format, TDateTime DateTime);
std::string FormatDateTime(std::string_view Format, TDateTime DateTime, const TFormatSettings& Settings);

/// "c", "ddddd" and "tt" of `FormatDateTime`.
std::string DateTimeToStr(TDateTime DateTime);
std::string DateTimeToStr(TDateTime DateTime, const TFormatSettings& Settings);
std::string DateToStr(TDateTime Date);
std::string DateToStr(TDateTime Date, const TFormatSettings& Settings);
std::string TimeToStr(TDateTime Time);
std::string TimeToStr(TDateTime Time, const TFormatSettings& Settings);

/// Text to date, time or date-time. A date has three numbers (or two, the
/// year then being the current one) separated by the date separator, in the
/// order of year, month and day of the short date format; a two-digit year
/// is placed by `TwoDigitYearCenturyWindow`. A time is hours, minutes,
/// optional seconds and milliseconds ("." or the decimal separator before
/// them) separated by the time separator, optionally followed by the AM or PM
/// text. A date-time is a date, then blanks and a time. Text that does not
/// read raises `EConvertError` "'<text>' is not a valid date", "... valid
/// time" or "... valid date and time".
TDateTime StrToDate(std::string_view Text);
TDateTime StrToDate(std::string_view Text, const TFormatSettings& Settings);
TDateTime StrToTime(std::string_view Text);
TDateTime StrToTime(std::string_view Text, const TFormatSettings& Settings);
TDateTime StrToDateTime(std::string_view Text);
TDateTime StrToDateTime(std::string_view Text, const TFormatSettings& Settings);
bool TryStrToDate(std::string_view Text, TDateTime& Value, const TFormatSettings& Settings);
bool TryStrToTime(std::string_view Text, TDateTime& Value, const TFormatSettings& Settings);
bool TryStrToDateTime(std::string_view Text, TDateTime& Value, const TFormatSettings& Settings);

}  // namespace zephrin
