// The application's format settings: separators, date and time formats and
// the names of months and days used when numbers and dates become text.
#pragma once

#include <array>
#include <memory>
#include <string>

namespace zephrin {

/// Settings that number and date routines follow when they turn values into
/// text and back. In date and time formats, "/" stands for `DateSeparator`
/// and ":" for `TimeSeparator`.
struct TFormatSettings {
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
  char DateSeparator = '-';
  char TimeSeparator = ':';
  std::string ShortDateFormat = "yyyy/mm/dd";
  std::string LongDateFormat = "dddd, d mmmm yyyy";
  std::string ShortTimeFormat = "hh:nn";
  std::string LongTimeFormat = "hh:nn:ss";
  std::string TimeAMString = "AM";
  std::string TimePMString = "PM";
  std::array<std::string, 12> ShortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::array<std::string, 12> LongMonthNames{"January", "February", "March",     "April",   "May",      "June",
                                             "July",    "August",   "September", "October", "November", "December"};
  /// Sunday first, as `DayOfWeek` counts.
  std::array<std::string, 7> ShortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::array<std::string, 7> LongDayNames{"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  /// Two-digit years are placed within this many years before now (0: the
  /// current century).
  int TwoDigitYearCenturyWindow = 50;
};

/// The application's settings (a snapshot; safe to keep while another thread
/// installs new settings).
std::shared_ptr<const TFormatSettings> GetFormatSettings();

/// Installs new application settings; routines called afterwards use them.
void SetFormatSettings(const TFormatSettings& Settings);

/// Fixed settings for text exchanged with drivers: a point, a colon, "-"
/// between date parts, "yyyy-mm-dd" and "hh:nn:ss", whatever the
/// application's settings say.
const TFormatSettings& DriverFormatSettings();

}  // namespace zephrin
