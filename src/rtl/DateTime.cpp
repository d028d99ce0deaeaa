// Dates and times: day numbers from 0001-01-01, encoding and decoding, time
// stamps, the current local time, and the formatting and parsing of texts as
// the format settings say.
#include "zephrin/rtl/DateTime.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include "zephrin/rtl/Exceptions.h"

namespace zephrin {

namespace {

// The first index is 1 for a leap year and 0 otherwise, and the second is the month less one.
constexpr int MonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                  {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};
// Day number of 9999-12-31, the last date that encodes.
constexpr std::int32_t MaxDayNumber = 3652059;

// Day number (0001-01-01 is day 1) of a valid date.
std::int32_t DayNumber(int Year, int Month, int Day) {
  const int* Days = MonthDays[IsLeapYear(Year) ? 1 : 0];
  std::int32_t N = Day;
  for (int M = 1; M < Month; ++M) N += Days[M - 1];
  std::int32_t I = Year - 1;
  return I * 365 + I / 4 - I / 100 + I / 400 + N;
}

// Year, month and day of a day number of at least 1.
void DecodeDayNumber(std::int32_t DayNum, int& Year, int& Month, int& Day) {
  // Lengths in days of 1, 4, 100 and 400 years. A century ends in a year that is usually not a
  // leap year, hence the - 1, and every fourth one gets that day back, hence the + 1.
  constexpr std::int32_t D1 = 365, D4 = D1 * 4 + 1, D100 = D4 * 25 - 1, D400 = D100 * 4 + 1;
  // The divisions below need a count from zero, so day 1 becomes 0.
  std::int32_t T = DayNum - 1;
  std::int32_t Y = 1;
  Y += (T / D400) * 400;
  T %= D400;
  std::int32_t I = T / D100;
  T %= D100;
  // Four centuries are one day shorter than the cycle, so its last day divides to 4. Day 146097
  // has T = 146096, which gives I = 4 and T = 0. Put back to I = 3 and T = 36524, it ends as
  // 0400-12-31 and not as a day in year 401.
  if (I == 4) {  // the last day of a 400-year cycle
    I = 3;
    T += D100;
  }
  Y += I * 100;
  Y += (T / D4) * 4;
  T %= D4;
  I = T / D1;
  T %= D1;
  // The same correction for day 366 of a leap year, where T is 1460 within the four years and 1460
  // / 365 is 4.
  if (I == 4) {  // the last day of a leap cycle
    I = 3;
    T += D1;
  }
  Y += I;
  Year = Y;
  const int* Days = MonthDays[IsLeapYear(Year) ? 1 : 0];
  Month = 1;
  // T is now the day of the year counted from zero. It is less than the length of the year, so the
  // loop stops by December.
  while (T >= Days[Month - 1]) {
    T -= Days[Month - 1];
    ++Month;
  }
  Day = T + 1;
}

[[noreturn]] void InvalidTimeStamp(const TTimeStamp& TS) {
  throw EConvertError("'" + std::to_string(TS.Date) + "." + std::to_string(TS.Time) + "' is not a valid timestamp");
}

// Date must be day 1 or later, and Time must lie within one day. Date has no upper limit here, so
// callers that need a calendar date compare it with MaxDayNumber themselves.
void ValidateTimeStamp(const TTimeStamp& TS) {
  if (TS.Time < 0 || TS.Time >= MSecsPerDay || TS.Date <= 0) InvalidTimeStamp(TS);
}

}  // namespace

bool IsLeapYear(int Year) { return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0); }

// A month outside 1 to 12 gives 0 instead of reading past the table.
int DaysInMonth(int Year, int Month) {
  if (Month < 1 || Month > 12) return 0;
  return MonthDays[IsLeapYear(Year) ? 1 : 0][Month - 1];
}

// Date is written on success only. The month is checked before DaysInMonth is asked, and DateDelta
// moves the day number to the zero point of TDateTime, so earlier dates come out negative.
bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Date) {
  if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 || Day > DaysInMonth(Year, Month)) return false;
  Date = static_cast<TDateTime>(DayNumber(Year, Month, Day) - DateDelta);
  return true;
}

TDateTime EncodeDate(int Year, int Month, int Day) {
  TDateTime R = 0;
  if (!TryEncodeDate(Year, Month, Day, R)) throw EConvertError("Invalid argument to date encode");
  return R;
}

bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Time) {
  if (Hour < 0 || Hour > 23 || Min < 0 || Min > 59 || Sec < 0 || Sec > 59 || MSec < 0 || MSec > 999) return false;
  // The cast comes before the division so that the result is a fraction of a day: 06:00 is
  // 21600000 milliseconds, or 0.25.
  Time = static_cast<TDateTime>(Hour * 3600000 + Min * 60000 + Sec * 1000 + MSec) / MSecsPerDay;
  return true;
}

TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec) {
  TDateTime R = 0;
  if (!TryEncodeTime(Hour, Min, Sec, MSec, R)) throw EConvertError("Invalid argument to time encode");
  return R;
}

// The time part of a TDateTime is a magnitude, even when the day is negative. Day -2 at 06:00 is
// therefore -2.25, not -1.75. Whole days and the sign in Time are dropped.
TDateTime CombineDateTime(TDateTime Date, TDateTime Time) {
  double Day = std::trunc(Date);
  double Part = std::fabs(Time - std::trunc(Time));
  return Day >= 0 ? Day + Part : Day - Part;
}

TTimeStamp DateTimeToTimeStamp(TDateTime DateTime) {
  // Beyond these bounds the day number does not fit its 32 bits.
  if (!std::isfinite(DateTime) || std::fabs(DateTime) > 2.0e9) throw EConvertError("Invalid date and time value");
  // Works on the magnitude because the fraction counts forward in time on either side of zero:
  // -1.25 gives 1 day and 21600000 milliseconds, so Date is DateDelta - 1 at 06:00. Rounding the
  // whole count before splitting it keeps Time below MSecsPerDay.
  auto MSecs = static_cast<std::int64_t>(std::llround(std::fabs(DateTime) * MSecsPerDay));
  std::int64_t Days = MSecs / MSecsPerDay;
  TTimeStamp TS;
  TS.Time = static_cast<std::int32_t>(MSecs % MSecsPerDay);
  std::int64_t Date = DateDelta + (DateTime < 0 ? -Days : Days);
  if (Date < INT32_MIN || Date > INT32_MAX) throw EConvertError("Invalid date and time value");
  TS.Date = static_cast<std::int32_t>(Date);
  return TS;
}

// Reverses DateTimeToTimeStamp: a day before DateDelta has its time subtracted, so DateDelta - 1
// at 06:00 gives -1.25 again.
TDateTime TimeStampToDateTime(const TTimeStamp& TimeStamp) {
  ValidateTimeStamp(TimeStamp);
  double Days = static_cast<double>(TimeStamp.Date - DateDelta);
  // A date alone has no time part (and needs no division).
  double Part = TimeStamp.Time == 0 ? 0.0 : static_cast<double>(TimeStamp.Time) / MSecsPerDay;
  return Days >= 0 ? Days + Part : Days - Part;
}

std::int64_t TimeStampToMSecs(const TTimeStamp& TimeStamp) {
  ValidateTimeStamp(TimeStamp);
  // Date is widened first, since the product would overflow 32 bits after a few weeks.
  return static_cast<std::int64_t>(TimeStamp.Date) * MSecsPerDay + TimeStamp.Time;
}

TTimeStamp MSecsToTimeStamp(std::int64_t MSecs) {
  std::int64_t Date = MSecs / MSecsPerDay;
  // The day count must fit the 32-bit Date field, so larger counts are refused before the
  // narrowing casts below.
  if (MSecs < 0 || Date > INT32_MAX)
    throw EConvertError("'" + std::to_string(MSecs) + "' is not a valid count of milliseconds");
  TTimeStamp TS;
  TS.Date = static_cast<std::int32_t>(Date);
  TS.Time = static_cast<std::int32_t>(MSecs % MSecsPerDay);
  return TS;
}

// A date outside the years 1 to 9999 gives three zeros, unlike FormatDateTime, which raises.
// Values that DateTimeToTimeStamp refuses, such as NaN, still raise here.
void DecodeDate(TDateTime Date, int& Year, int& Month, int& Day) {
  TTimeStamp TS = DateTimeToTimeStamp(Date);
  if (TS.Date <= 0 || TS.Date > MaxDayNumber) {
    Year = Month = Day = 0;
    return;
  }
  DecodeDayNumber(TS.Date, Year, Month, Day);
}

void DecodeTime(TDateTime Time, int& Hour, int& Min, int& Sec, int& MSec) {
  // Going through the time stamp rounds to the nearest millisecond, so that 18:00 held as 0.75
  // splits into exact whole units.
  std::int32_t MS = DateTimeToTimeStamp(Time).Time;
  Hour = MS / 3600000;
  MS %= 3600000;
  Min = MS / 60000;
  MS %= 60000;
  Sec = MS / 1000;
  MSec = MS % 1000;
}

int DayOfWeek(TDateTime Date) {
  // Day 1 (0001-01-01) was a Monday.
  std::int32_t D = DateTimeToTimeStamp(Date).Date;
  // The result runs from 1 for Sunday to 7 for Saturday: day 1 gives 1 + 1 = 2, a Monday. Adding 7
  // before the second remainder keeps it in range for negative day numbers, whose first remainder
  // may be negative.
  return ((D % 7) + 7) % 7 + 1;
}

TDateTime Now() {
  using namespace std::chrono;
  auto T = system_clock::now();
  std::time_t Secs = system_clock::to_time_t(T);
  std::tm Local{};
  // The re-entrant form fills a local struct, so threads calling Now together do not share a
  // buffer.
  localtime_r(&Secs, &Local);
  // Taken from the same clock reading as the seconds. A clock set before 1970 can make the
  // remainder negative, which EncodeTime would refuse, so it is replaced by 0 below.
  auto MSec = static_cast<int>(duration_cast<milliseconds>(T.time_since_epoch()).count() % 1000);
  // tm_year counts from 1900 and tm_mon from 0. A leap second may report 60 seconds, which is
  // lowered to 59 because EncodeTime would raise.
  return CombineDateTime(EncodeDate(Local.tm_year + 1900, Local.tm_mon + 1, Local.tm_mday),
                         EncodeTime(Local.tm_hour, Local.tm_min, std::min(Local.tm_sec, 59), MSec < 0 ? 0 : MSec));
}

TDateTime Date() { return std::trunc(Now()); }

TDateTime Time() {
  // The clock is read once, so that the whole part removed belongs to the same moment as the
  // fraction.
  TDateTime N = Now();
  return N - std::trunc(N);
}

}  // namespace zephrin

// ---- formatting -----------------------------------------------------------

namespace zephrin {

namespace {

// Changes ASCII letters only, whatever the locale; other bytes pass through unchanged.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Pos must not exceed S.size(), or the unsigned subtraction below wraps round and the check passes
// wrongly.
bool StartsWithNoCase(std::string_view S, std::size_t Pos, std::string_view Prefix) {
  if (S.size() - Pos < Prefix.size()) return false;
  for (std::size_t I = 0; I < Prefix.size(); ++I)
    if (Upper(S[Pos + I]) != Upper(Prefix[I])) return false;
  return true;
}

// Fills with zeros on the left but does not cut longer values, which is why a two-digit year is
// reduced modulo 100 before it comes here.
std::string Padded(int Value, int Width) {
  std::string S = std::to_string(Value);
  if (static_cast<int>(S.size()) < Width) S.insert(0, static_cast<std::size_t>(Width) - S.size(), '0');
  return S;
}

// The values one format call works from, decoded once and shared with nested formats. Month and
// Dow count from 1 and index the name tables less one, so they must be filled before AppendFormat
// runs.
struct DateParts {
  int Year = 0, Month = 0, Day = 0, Hour = 0, Min = 0, Sec = 0, MSec = 0, Dow = 0;
  std::int32_t TimeMSecs = 0;
};

// A format that names another format ("c", "t", "ddddd") may come from
// settings; stop after a few levels so that a format naming itself ends.
constexpr int MaxNesting = 3;

// Takes the format one run of equal letters at a time, ignoring case, and appends the text for
// each run to R. Formats named by the settings are expanded by calling itself one level deeper;
// past MaxNesting nothing is appended.
void AppendFormat(std::string& R, std::string_view F, const DateParts& P, const TFormatSettings& S, int Depth) {
  if (Depth > MaxNesting) return;
  // The hour is shown on a 12-hour clock when an AM/PM pattern follows.
  auto Use12Hour = [&](std::size_t From) {
    for (std::size_t I = From; I < F.size(); ++I)
      if (StartsWithNoCase(F, I, "am/pm") || StartsWithNoCase(F, I, "a/p") || StartsWithNoCase(F, I, "ampm"))
        return true;
    return false;
  };
  // The last letter met, which tells minutes from months. Separators and quoted text leave it
  // unchanged.
  char LastToken = ' ';
  std::size_t I = 0;
  while (I < F.size()) {
    char C = F[I];
    char Token = Upper(C);
    std::size_t Run = 1;
    while (I + Run < F.size() && Upper(F[I + Run]) == Token) ++Run;
    if (Token >= 'A' && Token <= 'Z') {
      // An M run following an hour means minutes. In "hh:mm mm" the first M run becomes N, which
      // is then remembered, so the second one is the month again.
      if (Token == 'M' && LastToken == 'H') Token = 'N';
      LastToken = Token;
    }
    switch (Token) {
      case '"':
      case '\'': {
        std::size_t End = F.find(C, I + 1);
        if (End == std::string_view::npos) End = F.size();
        R.append(F.substr(I + 1, End - I - 1));
        I = End + 1;
        continue;
      }
      case 'Y': R += Run <= 2 ? Padded(P.Year % 100, 2) : Padded(P.Year, 4); break;
      case 'M':
        if (Run == 1)
          R += std::to_string(P.Month);
        else if (Run == 2)
          R += Padded(P.Month, 2);
        else if (Run == 3)
          R += S.ShortMonthNames[static_cast<std::size_t>(P.Month - 1)];
        else
          R += S.LongMonthNames[static_cast<std::size_t>(P.Month - 1)];
        // Letters beyond the longest known run start a new token, so "mmmmm" gives the long name
        // followed by the month number. The other caps on Run work alike.
        if (Run > 4) Run = 4;
        break;
      case 'D':
        if (Run == 1)
          R += std::to_string(P.Day);
        else if (Run == 2)
          R += Padded(P.Day, 2);
        else if (Run == 3)
          R += S.ShortDayNames[static_cast<std::size_t>(P.Dow - 1)];
        else if (Run == 4)
          R += S.LongDayNames[static_cast<std::size_t>(P.Dow - 1)];
        else if (Run == 5)
          AppendFormat(R, S.ShortDateFormat, P, S, Depth + 1);
        else
          AppendFormat(R, S.LongDateFormat, P, S, Depth + 1);
        if (Run > 6) Run = 6;
        break;
      case 'H': {
        int H = P.Hour;
        // Looks ahead from the end of this run, within the current format text only. Hour 0 then
        // shows as 12 and hour 13 as 1.
        if (Use12Hour(I + Run)) {
          H %= 12;
          if (H == 0) H = 12;
        }
        if (Run > 2) Run = 2;
        R += Run == 1 ? std::to_string(H) : Padded(H, 2);
        break;
      }
      case 'N':
        if (Run > 2) Run = 2;
        R += Run == 1 ? std::to_string(P.Min) : Padded(P.Min, 2);
        break;
      case 'S':
        if (Run > 2) Run = 2;
        R += Run == 1 ? std::to_string(P.Sec) : Padded(P.Sec, 2);
        break;
      case 'Z':
        if (Run > 3) Run = 3;
        // Two letters give three digits as well: 5 milliseconds is "5" for "z" and "005" for "zz"
        // or "zzz".
        R += Run == 1 ? std::to_string(P.MSec) : Padded(P.MSec, 3);
        break;
      case 'T':
        if (Run > 2) Run = 2;
        AppendFormat(R, Run == 1 ? S.ShortTimeFormat : S.LongTimeFormat, P, S, Depth + 1);
        break;
      case 'C':
        Run = 1;
        AppendFormat(R, S.ShortDateFormat, P, S, Depth + 1);
        // At exactly midnight the time is left out, so such a value shows as a date alone.
        if (P.TimeMSecs != 0) {
          R += ' ';
          AppendFormat(R, S.LongTimeFormat, P, S, Depth + 1);
        }
        break;
      case 'A':
        // Run counted only the repeated letter, so each matched pattern sets its own full length
        // below. A lone A that starts no pattern is copied as it stands.
        Run = 1;
        if (StartsWithNoCase(F, I, "am/pm")) {
          // Same case as the pattern's first letter.
          bool Low = F[I] == 'a';
          R += P.Hour < 12 ? (Low ? "am" : "AM") : (Low ? "pm" : "PM");
          Run = 5;
        } else if (StartsWithNoCase(F, I, "a/p")) {
          bool Low = F[I] == 'a';
          R += P.Hour < 12 ? (Low ? "a" : "A") : (Low ? "p" : "P");
          Run = 3;
        } else if (StartsWithNoCase(F, I, "ampm")) {
          R += P.Hour < 12 ? S.TimeAMString : S.TimePMString;
          Run = 4;
        } else {
          R += C;
        }
        break;
      case '/':
        Run = 1;
        R += S.DateSeparator;
        break;
      case ':':
        Run = 1;
        R += S.TimeSeparator;
        break;
      default:
        Run = 1;
        R += C;
        break;
    }
    I += Run;
  }
}

}  // namespace

std::string FormatDateTime(std::string_view Format, TDateTime DateTime) {
  return FormatDateTime(Format, DateTime, *GetFormatSettings());
}

std::string FormatDateTime(std::string_view Format, TDateTime DateTime, const TFormatSettings& Settings) {
  DateParts P;
  TTimeStamp TS = DateTimeToTimeStamp(DateTime);
  // Checked before formatting, because a month or weekday of zero would index before the start of
  // the name tables.
  if (TS.Date > 0 && TS.Date <= MaxDayNumber) {
    DecodeDayNumber(TS.Date, P.Year, P.Month, P.Day);
    P.Dow = ((TS.Date % 7) + 7) % 7 + 1;
  } else {
    throw EConvertError("Invalid date and time value");
  }
  P.TimeMSecs = TS.Time;
  P.Hour = TS.Time / 3600000;
  P.Min = TS.Time / 60000 % 60;
  P.Sec = TS.Time / 1000 % 60;
  P.MSec = TS.Time % 1000;
  std::string R;
  // An empty format means "c", the short date followed by the time unless it is midnight.
  AppendFormat(R, Format.empty() ? std::string_view("c") : Format, P, Settings, 0);
  return R;
}

std::string DateTimeToStr(TDateTime DateTime) { return FormatDateTime("c", DateTime); }
std::string DateTimeToStr(TDateTime DateTime, const TFormatSettings& Settings) {
  return FormatDateTime("c", DateTime, Settings);
}
std::string DateToStr(TDateTime Date) { return FormatDateTime("ddddd", Date); }
std::string DateToStr(TDateTime Date, const TFormatSettings& Settings) {
  return FormatDateTime("ddddd", Date, Settings);
}
std::string TimeToStr(TDateTime Time) { return FormatDateTime("tt", Time); }
std::string TimeToStr(TDateTime Time, const TFormatSettings& Settings) { return FormatDateTime("tt", Time, Settings); }

// ---- parsing --------------------------------------------------------------

namespace {

// A reading position in a text owned by the caller. Its readers skip blanks first and do not go
// back on failure; ScanDate and ScanTime save Pos and restore it themselves.
struct Scanner {
  std::string_view S;
  std::size_t Pos = 0;

  void SkipBlanks() {
    while (Pos < S.size() && static_cast<unsigned char>(S[Pos]) <= ' ') ++Pos;
  }
  bool AtEnd() {
    SkipBlanks();
    return Pos >= S.size();
  }
  // Reads up to 9 digits; Digits tells how many were read.
  bool Number(int& Value, int& Digits) {
    SkipBlanks();
    Value = 0;
    Digits = 0;
    while (Pos < S.size() && S[Pos] >= '0' && S[Pos] <= '9') {
      // Nine digits at most reach 999999999, which fits an int; a tenth fails the read before it
      // could overflow.
      if (Digits == 9) return false;
      Value = Value * 10 + (S[Pos++] - '0');
      ++Digits;
    }
    return Digits > 0;
  }
  bool Char(char C) {
    SkipBlanks();
    if (Pos < S.size() && S[Pos] == C) {
      ++Pos;
      return true;
    }
    return false;
  }
};

enum DateOrder { doMDY, doDMY, doYMD };

// The first Y, M or D in the short date format decides the order, so "dd/mm/yyyy" is day first. A
// format with none of them reads as month first.
DateOrder GetDateOrder(const std::string& Format) {
  for (char C : Format) {
    switch (Upper(C)) {
      case 'Y': return doYMD;
      case 'M': return doMDY;
      case 'D': return doDMY;
      default: break;
    }
  }
  return doMDY;
}

int CurrentYear() {
  int Y = 0, M = 0, D = 0;
  DecodeDate(Now(), Y, M, D);
  return Y;
}

// A two-digit year within the century window before the current year.
int ExpandYear(int Year, const TFormatSettings& S) {
  int Now = CurrentYear();
  int Century = Now - Now % 100;
  if (S.TwoDigitYearCenturyWindow > 0) {
    // The window covers the 100 years after Threshold. With a current year of 2024 and a window of
    // 50, Threshold is 1974: 30 becomes 2030, while 80 becomes 2080, passes 2074 and drops to
    // 1980.
    int Threshold = Now - S.TwoDigitYearCenturyWindow;
    Year += Century;
    if (Year <= Threshold) Year += 100;
    if (Year > Threshold + 100) Year -= 100;
    return Year;
  }
  // With no window set, the year falls in the current century.
  return Year + Century;
}

// On failure the position returns to where it began, so that TryStrToDateTime can read the same
// text as a time.
bool ScanDate(Scanner& Sc, const TFormatSettings& S, TDateTime& Result) {
  std::size_t Start = Sc.Pos;
  int N1 = 0, N2 = 0, N3 = 0, L1 = 0, L2 = 0, L3 = 0;
  if (!Sc.Number(N1, L1) || !Sc.Char(S.DateSeparator) || !Sc.Number(N2, L2)) {
    Sc.Pos = Start;
    return false;
  }
  int Y = 0, M = 0, D = 0, YearDigits = 0;
  DateOrder Order = GetDateOrder(S.ShortDateFormat);
  std::size_t Mark = Sc.Pos;
  if (Sc.Char(S.DateSeparator)) {
    if (!Sc.Number(N3, L3)) {
      Sc.Pos = Start;
      return false;
    }
    switch (Order) {
      case doMDY: M = N1, D = N2, Y = N3, YearDigits = L3; break;
      case doDMY: D = N1, M = N2, Y = N3, YearDigits = L3; break;
      case doYMD: Y = N1, M = N2, D = N3, YearDigits = L1; break;
    }
    // Decided by the digits typed, not by the value: "24" is expanded, but "0024" stays year 24.
    if (YearDigits <= 2) Y = ExpandYear(Y, S);
  } else {
    Sc.Pos = Mark;
    // Two numbers alone are a day and month of the current year. With the year-first order they
    // read as month, then day.
    Y = CurrentYear();
    if (Order == doDMY)
      D = N1, M = N2;
    else
      M = N1, D = N2;
  }
  if (!TryEncodeDate(Y, M, D, Result)) {
    Sc.Pos = Start;
    return false;
  }
  return true;
}

// Returns whether a marker was read, and turns Hour into the 24-hour clock: 12 AM becomes 0, 12 PM
// stays 12 and 1 PM becomes 13. An hour outside 1 to 12 becomes -1, which ScanTime rejects.
bool ScanAmPm(Scanner& Sc, const TFormatSettings& S, int& Hour) {
  Sc.SkipBlanks();
  auto Try = [&](std::string_view Word, bool Pm) {
    // An empty word would match anywhere, so a marker left empty in the settings is passed over.
    if (Word.empty() || !StartsWithNoCase(Sc.S, Sc.Pos, Word)) return false;
    Sc.Pos += Word.size();
    if (Hour < 1 || Hour > 12) {
      Hour = -1;
      return true;
    }
    if (Pm && Hour < 12) Hour += 12;
    if (!Pm && Hour == 12) Hour = 0;
    return true;
  };
  return Try(S.TimeAMString, false) || Try(S.TimePMString, true) || Try("AM", false) || Try("PM", true);
}

bool ScanTime(Scanner& Sc, const TFormatSettings& S, TDateTime& Result) {
  std::size_t Start = Sc.Pos;
  int H = 0, N = 0, Sec = 0, MS = 0, Len = 0;
  if (!Sc.Number(H, Len)) {
    Sc.Pos = Start;
    return false;
  }
  bool HaveMinutes = false;
  if (Sc.Char(S.TimeSeparator)) {
    if (!Sc.Number(N, Len)) {
      Sc.Pos = Start;
      return false;
    }
    HaveMinutes = true;
    if (Sc.Char(S.TimeSeparator)) {
      if (!Sc.Number(Sec, Len)) {
        Sc.Pos = Start;
        return false;
      }
      if (Sc.Char('.') || (S.DecimalSeparator != '.' && Sc.Char(S.DecimalSeparator))) {
        int Digits = 0;
        if (!Sc.Number(MS, Digits) || Digits > 3) {
          Sc.Pos = Start;
          return false;
        }
        // The digits are a decimal fraction of a second, so they are scaled by their count: ".5"
        // is 500 and ".05" is 50 milliseconds.
        for (; Digits < 3; ++Digits) MS *= 10;
      }
    }
  }
  bool AmPm = ScanAmPm(Sc, S, H);
  // A bare number is not taken as a time: "7" fails, while "7 PM" and "7:00" are accepted.
  // TryEncodeTime checks the ranges.
  if ((!HaveMinutes && !AmPm) || H < 0 || !TryEncodeTime(H, N, Sec, MS, Result)) {
    Sc.Pos = Start;
    return false;
  }
  return true;
}

}  // namespace

bool TryStrToDate(std::string_view Text, TDateTime& Value, const TFormatSettings& Settings) {
  Scanner Sc{Text};
  TDateTime D = 0;
  // Trailing blanks are accepted but other leftover text fails, and Value is written only once the
  // whole text has been read.
  if (!ScanDate(Sc, Settings, D) || !Sc.AtEnd()) return false;
  Value = D;
  return true;
}

bool TryStrToTime(std::string_view Text, TDateTime& Value, const TFormatSettings& Settings) {
  Scanner Sc{Text};
  TDateTime T = 0;
  if (!ScanTime(Sc, Settings, T) || !Sc.AtEnd()) return false;
  Value = T;
  return true;
}

bool TryStrToDateTime(std::string_view Text, TDateTime& Value, const TFormatSettings& Settings) {
  Scanner Sc{Text};
  TDateTime D = 0, T = 0;
  if (ScanDate(Sc, Settings, D)) {
    if (Sc.AtEnd()) {
      Value = D;
      return true;
    }
    // Once a date has been read, what follows must be a time; the text is not tried again as a
    // time alone.
    if (!ScanTime(Sc, Settings, T) || !Sc.AtEnd()) return false;
    Value = CombineDateTime(D, T);
    return true;
  }
  // ScanDate has put the position back, so the time is read from the start and the result has no
  // day part.
  if (!ScanTime(Sc, Settings, T) || !Sc.AtEnd()) return false;
  Value = T;
  return true;
}

namespace {

using TTryRead = bool (*)(std::string_view, TDateTime&, const TFormatSettings&);

// The value `TryRead` reads from `Text`; EConvertError "'<text>' is not a
// valid <What>" when the text does not read.
TDateTime ReadOrRaise(TTryRead TryRead, std::string_view Text, const TFormatSettings& Settings, const char* What) {
  TDateTime V = 0;
  if (!TryRead(Text, V, Settings)) throw EConvertError("'" + std::string(Text) + "' is not a valid " + What);
  return V;
}

}  // namespace

TDateTime StrToDate(std::string_view Text) { return StrToDate(Text, *GetFormatSettings()); }
TDateTime StrToDate(std::string_view Text, const TFormatSettings& Settings) {
  return ReadOrRaise(TryStrToDate, Text, Settings, "date");
}

TDateTime StrToTime(std::string_view Text) { return StrToTime(Text, *GetFormatSettings()); }
TDateTime StrToTime(std::string_view Text, const TFormatSettings& Settings) {
  return ReadOrRaise(TryStrToTime, Text, Settings, "time");
}

TDateTime StrToDateTime(std::string_view Text) { return StrToDateTime(Text, *GetFormatSettings()); }
TDateTime StrToDateTime(std::string_view Text, const TFormatSettings& Settings) {
  return ReadOrRaise(TryStrToDateTime, Text, Settings, "date and time");
}

}  // namespace zephrin
