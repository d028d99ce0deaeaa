// Field values: converting a column of a row image into the framework's
// native format and back, and initialising a row image.
//
// Columns bound as text hold the driver's text: dates "yyyy-mm-dd", times
// "hh:mm:ss", time stamps "yyyy-mm-dd hh:mm:ss", both with an optional
// fraction of a second, decimals as decimal text. That text always uses a
// point and a colon, whatever the application's format settings say: the
// conversions here never consult a locale.
//
// Values are kept as stored: an empty text is not null, a time keeps its
// milliseconds, the time stamp 1899-12-30 00:00:00 is a value, decimals of
// more digits than a double holds stay exact, and an integer too wide for
// its field is refused instead of wrapping round.
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "FetchedLength.h"
#include "zephrin/db/Bcd.h"
#include "zephrin/engine/Cursor.h"
#include "zephrin/rtl/Exceptions.h"

namespace zephrin {

using cursor_detail::EmptySlot;
using cursor_detail::SlotIsCut;
using cursor_detail::SlotLength;

namespace {

// Day numbers of the framework's time stamps: 0001-01-01 is day 1.
constexpr std::int64_t MSecsPerDay = 86400000;
// Day number of 1899-12-30, the date-time value 0.
constexpr std::int32_t DayOfDateTimeZero = 693594;
// Day number of 9999-12-31, the last day the framework's dates hold.
constexpr std::int32_t LastDay = 3652059;

bool IsLeap(int Year) { return (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0; }

int DaysIn(int Year, int Month) {
  static constexpr int Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return Month == 2 && IsLeap(Year) ? 29 : Days[Month - 1];
}

// Day number of a valid date (years 1 to 9999).
std::int32_t DayNumber(int Year, int Month, int Day) {
  // Days since 0000-03-01 in the proleptic Gregorian calendar.
  const int Y = Month <= 2 ? Year - 1 : Year;
  const int Era = Y / 400;
  const int YearOfEra = Y - Era * 400;
  const int DayOfYear = (153 * (Month + (Month > 2 ? -3 : 9)) + 2) / 5 + Day - 1;
  const int DayOfEra = YearOfEra * 365 + YearOfEra / 4 - YearOfEra / 100 + DayOfYear;
  // 0001-01-01 is 306 days after 0000-03-01.
  return Era * 146097 + DayOfEra - 306 + 1;
}

void DateOfDayNumber(std::int32_t DayNo, int& Year, int& Month, int& Day) {
  const std::int32_t Z = DayNo - 1 + 306;  // days since 0000-03-01
  const std::int32_t Era = Z / 146097;
  const std::int32_t DayOfEra = Z - Era * 146097;
  const std::int32_t YearOfEra = (DayOfEra - DayOfEra / 1460 + DayOfEra / 36524 - DayOfEra / 146096) / 365;
  const std::int32_t DayOfYear = DayOfEra - (365 * YearOfEra + YearOfEra / 4 - YearOfEra / 100);
  const std::int32_t MonthPrime = (5 * DayOfYear + 2) / 153;
  Day = DayOfYear - (153 * MonthPrime + 2) / 5 + 1;
  Month = MonthPrime < 10 ? MonthPrime + 3 : MonthPrime - 9;
  Year = YearOfEra + Era * 400 + (Month <= 2 ? 1 : 0);
}

// A conversion of stored text that does not succeed.
struct TBadText {};

bool IsDigit(char C) { return static_cast<unsigned>(C - '0') < 10u; }

// Plain decimal text ("-123.45": digits with at most one point) from
// `Begin`, read up to the first character that is not part of it or up to
// `Limit`: answers where the reading stopped, or null when the text is not
// such a number or its digits make an integer of 2^53 or more or it has
// more than 22 fraction digits. That integer and the power of ten are exact
// doubles, so one division gives the correctly rounded value, the same as
// std::from_chars. Decimals have no negative zero: "-0.00" is 0.
const char* ScanShortDecimal(const char* Begin, const char* Limit, double& Value) {
  static constexpr double PowersOfTen[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const bool Negative = Begin < Limit && *Begin == '-';
  if (Negative) ++Begin;
  const char* P = Begin;
  std::uint64_t Mantissa = 0;
  int Digits = 0, Fraction = 0;
  for (; P < Limit && IsDigit(*P); ++P, ++Digits) Mantissa = Mantissa * 10 + static_cast<unsigned>(*P - '0');
  if (P < Limit && *P == '.') {
    for (++P; P < Limit && IsDigit(*P); ++P, ++Fraction) Mantissa = Mantissa * 10 + static_cast<unsigned>(*P - '0');
  }
  // 19 digits cannot overflow the 64-bit mantissa.
  if (Digits + Fraction == 0 || Digits + Fraction > 19 || Fraction > 22 || Mantissa >= (std::uint64_t{1} << 53))
    return nullptr;
  const double Magnitude = static_cast<double>(Mantissa) / PowersOfTen[Fraction];
  Value = Negative && Mantissa != 0 ? -Magnitude : Magnitude;
  return P;
}

// The whole of [Begin, End) as plain decimal text (above); false for any
// other text.
bool ShortDecimal(const char* Begin, const char* End, double& Value) {
  double Read = 0;
  if (ScanShortDecimal(Begin, End, Read) != End) return false;
  Value = Read;
  return true;
}

// "yyyy-mm-dd" at the start of a text, read in one pass; false for any
// other form (the general reading then decides).
bool PlainDate(const char* Text, std::size_t Length, int& Year, int& Month, int& Day) {
  if (Length < 10 || Text[4] != '-' || Text[7] != '-') return false;
  unsigned D[8];
  static constexpr int At[8] = {0, 1, 2, 3, 5, 6, 8, 9};
  for (int I = 0; I < 8; ++I) {
    D[I] = static_cast<unsigned>(Text[At[I]] - '0');
    if (D[I] > 9) return false;
  }
  Year = static_cast<int>(D[0] * 1000 + D[1] * 100 + D[2] * 10 + D[3]);
  Month = static_cast<int>(D[4] * 10 + D[5]);
  Day = static_cast<int>(D[6] * 10 + D[7]);
  return true;
}

// The decimal number of `Count` digits at `Offset` of a zero-terminated text.
int Digits(const char* Text, std::size_t Length, std::size_t Offset, std::size_t Count) {
  if (Offset + Count > Length) throw TBadText{};
  int Value = 0;
  for (std::size_t I = Offset; I < Offset + Count; ++I) {
    const char C = Text[I];
    if (!IsDigit(C)) throw TBadText{};
    Value = Value * 10 + (C - '0');
  }
  return Value;
}

// Year, month and day of a date text (all 0 for the zero date of some
// servers, "0000-00-00").
void ReadDateParts(const char* Text, std::size_t Area, int& Year, int& Month, int& Day) {
  // The plain form's ten characters hold no terminator, so the area bounds
  // it.
  if (PlainDate(Text, Area, Year, Month, Day)) return;
  const std::size_t Length = strnlen(Text, Area);
  Year = Digits(Text, Length, 0, 4);
  Month = Digits(Text, Length, 5, 2);
  Day = Digits(Text, Length, 8, 2);
}

std::int32_t EncodeDay(int Year, int Month, int Day) {
  if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 || Day > DaysIn(Year, Month)) throw TBadText{};
  return DayNumber(Year, Month, Day);
}

// Milliseconds of the clock text "hh:mm:ss" at `Offset`, with the fraction
// of a second that may follow after a point rounded to the nearest
// millisecond (half a millisecond up). A fraction of 0.9995 or more carries
// into the next second, so 23:59:59.9996 gives the whole day: the caller
// decides what that means.
std::int64_t ReadClock(const char* Text, std::size_t Length, std::size_t Offset) {
  const int Hour = Digits(Text, Length, Offset, 2);
  const int Minute = Digits(Text, Length, Offset + 3, 2);
  const int Second = Digits(Text, Length, Offset + 6, 2);
  if (Hour > 23 || Minute > 59 || Second > 59) throw TBadText{};
  std::int64_t MSecs = ((Hour * 60 + Minute) * 60 + Second) * 1000;
  std::size_t P = Offset + 8;
  if (P < Length && Text[P] == '.') {
    int Millis = 0, Count = 0;
    bool Up = false;
    for (++P; P < Length && IsDigit(Text[P]); ++P, ++Count) {
      if (Count < 3)
        Millis = Millis * 10 + (Text[P] - '0');
      else if (Count == 3)
        Up = Text[P] >= '5';
    }
    for (int K = Count; K < 3; ++K) Millis *= 10;
    MSecs += Millis + (Up ? 1 : 0);
  }
  return MSecs;
}

// Writes `Count` decimal digits of `Value` at `Out`.
char* PutDigits(char* Out, int Value, int Count) {
  for (int I = Count - 1; I >= 0; --I) {
    Out[I] = static_cast<char>('0' + Value % 10);
    Value /= 10;
  }
  return Out + Count;
}

// "yyyy-mm-dd" of a day number.
char* PutDate(char* Out, std::int32_t DayNo) {
  if (DayNo < 1 || DayNo > LastDay) DatabaseError("Date value out of range (day " + std::to_string(DayNo) + ")");
  int Year, Month, Day;
  DateOfDayNumber(DayNo, Year, Month, Day);
  Out = PutDigits(Out, Year, 4);
  *Out++ = '-';
  Out = PutDigits(Out, Month, 2);
  *Out++ = '-';
  return PutDigits(Out, Day, 2);
}

// "hh:mm:ss" of milliseconds since midnight, and ".zzz" when the time has
// milliseconds (a time without them is written as it was read).
char* PutTime(char* Out, std::int64_t MSecs) {
  if (MSecs < 0 || MSecs >= MSecsPerDay) DatabaseError("Time value out of range (" + std::to_string(MSecs) + " ms)");
  const int Seconds = static_cast<int>(MSecs / 1000);
  Out = PutDigits(Out, Seconds / 3600, 2);
  *Out++ = ':';
  Out = PutDigits(Out, Seconds / 60 % 60, 2);
  *Out++ = ':';
  Out = PutDigits(Out, Seconds % 60, 2);
  if (const int Millis = static_cast<int>(MSecs % 1000); Millis != 0) {
    *Out++ = '.';
    Out = PutDigits(Out, Millis, 3);
  }
  return Out;
}

[[noreturn]] void RefuseValue(const std::string& Column, std::size_t Length, std::size_t Room) {
  DatabaseError("The value for column '" + Column + "' needs " + std::to_string(Length) + " bytes; the column holds " +
                std::to_string(Room));
}

// Stores a text of `Length` characters in the data area, its terminator and
// zero bytes after it, and the indicator; a text whose terminator does not
// fit the area is refused.
void PutText(unsigned char* Record, const TColumnDesc& D, const std::string& Column, const char* Text,
             std::size_t Length, std::uint16_t Indicator) {
  if (Length + 1 > D.AreaLength()) RefuseValue(Column, Length + 1, D.AreaLength());
  unsigned char* Area = Record + D.DataOffset();
  std::memset(Area, 0, D.AreaLength());
  std::memcpy(Area, Text, Length);
  StoreAt<std::uint16_t>(Record, D.IndicatorOffset(), Indicator);
}

// A fetched value that its data area holds only cut is not delivered.
[[noreturn]] void RefuseTooLong(const std::string& Column, std::uint16_t Slot, std::size_t Longest) {
  const std::string Length = Slot == cursor_detail::TooLongSlot ? "of " + std::to_string(Slot) + " bytes or more"
                                                                : "of " + std::to_string(Slot) + " bytes";
  DatabaseError("The value of column '" + Column + "' (" + Length + ") is longer than the " + std::to_string(Longest) +
                " bytes of its field and cannot be read whole");
}

// Adds one to a string of decimal digits; answers whether it grew a digit.
bool IncrementDigits(std::string& Digits) {
  for (std::size_t I = Digits.size(); I-- > 0;) {
    if (Digits[I] != '9') {
      ++Digits[I];
      return false;
    }
    Digits[I] = '0';
  }
  Digits.insert(Digits.begin(), '1');
  return true;
}

// `Number` (finite) as fixed-point text with `Scale` decimals and a point,
// rounded half away from zero from its shortest decimal text: the digits
// that read back as the same double, as a user typed them. 1.005, whose
// binary value lies just below, is written 1.01, as the framework's own
// fixed formatting and the servers' casts give it; 2.5 at scale 0 is 3.
std::string FixedText(double Number, int Scale) {
  char Buffer[40];
  const auto [End, Ec] = std::to_chars(Buffer, Buffer + sizeof Buffer, Number, std::chars_format::scientific);
  if (Ec != std::errc()) throw TBadText{};
  // "-d.ddde+XX": the digits, and the exponent of the first one.
  const char* P = Buffer;
  const bool Negative = *P == '-';
  if (Negative) ++P;
  std::string Digits;
  for (; P < End && *P != 'e'; ++P)
    if (IsDigit(*P)) Digits.push_back(*P);
  int Exponent = 0;
  std::from_chars(P + 1 + (P[1] == '+' ? 1 : 0), End, Exponent);
  // Integer digits in front of the point; at least one.
  long Point = static_cast<long>(Exponent) + 1;
  if (Point < 1) {
    Digits.insert(0, static_cast<std::size_t>(1 - Point), '0');
    Point = 1;
  }
  const std::size_t Keep = static_cast<std::size_t>(Point) + static_cast<std::size_t>(Scale);
  if (Digits.size() < Keep + 1) Digits.append(Keep + 1 - Digits.size(), '0');
  const bool Up = Digits[Keep] >= '5';
  Digits.resize(Keep);
  if (Up && IncrementDigits(Digits)) ++Point;
  const bool Zero = Digits.find_first_not_of('0') == std::string::npos;
  std::string Text;
  if (Negative && !Zero) Text.push_back('-');
  const std::size_t Whole = static_cast<std::size_t>(Point);
  const std::size_t Lead = std::min(Digits.find_first_not_of('0'), Whole - 1);
  Text.append(Digits, Lead, Whole - Lead);
  if (Scale > 0) {
    Text.push_back('.');
    Text.append(Digits, Whole, std::string::npos);
  }
  return Text;
}

// The range of a signed integer field of 16 or 32 bits.
bool FitsField(std::int64_t Value, TFieldClass Class) {
  if (Class == fcINT16)
    return Value >= std::numeric_limits<std::int16_t>::min() && Value <= std::numeric_limits<std::int16_t>::max();
  return Value >= std::numeric_limits<std::int32_t>::min() && Value <= std::numeric_limits<std::int32_t>::max();
}

}  // namespace

bool TODBC::ValueTooLong(std::int16_t FieldNo, const unsigned char* Record) const {
  const TColumnDesc& D = FieldColumn(FieldNo);
  return SlotIsCut(LoadAt<std::uint16_t>(Record, D.IndicatorOffset()), cursor_detail::LongestValue(D));
}

int TODBC::GetFieldValue(std::int16_t FieldNo, const unsigned char* Record, TBookmarkFlag BookmarkFlag,
                         std::size_t BookmarkOffset, bool& Blank, void* Destination) {
  Blank = false;
  if (FieldNo < 1 || FieldNo > FLayout.Count()) FieldColumn(FieldNo);  // raises
  const TRowLayout::TReadSlot& D = FLayout.Read(FieldNo - 1);
  const TFieldClass Class = D.Class;
  const unsigned char* Source = Record + D.DataOffset;
  const std::uint16_t Indicator = LoadAt<std::uint16_t>(Record, D.IndicatorOffset);

  if (Class == fcBLOB) {
    if (BookmarkFlag == bfInserted) {
      Blank = true;
      return 0;
    }
    std::int32_t Size = 0;
    bool IsNull = false;
    const int Result = GetBlobSize(Record + BookmarkOffset, FieldNo, Size, &IsNull);
    Blank = IsNull;
    return Result;
  }
  if (Indicator == 0) {
    Blank = true;
    return 0;
  }
  // The null test of dates and time stamps reads the date: the zero date of
  // some servers ("0000-00-00") has no value.
  unsigned char Scratch[sizeof(double)];
  if (!Destination) {
    if (Class != fcDATE && Class != fcTIMESTAMP) return 0;
    Destination = Scratch;
  }
  if (SlotIsCut(Indicator, D.Longest)) RefuseTooLong(ColumnName(FieldNo - 1), Indicator, D.Longest);

  auto* Out = static_cast<unsigned char*>(Destination);
  const char* Text = reinterpret_cast<const char*>(Source);
  // Values held as text need its length, unless their plain form is read
  // up to the terminator without it.
  const auto TextLength = [&] { return strnlen(Text, D.AreaLength); };
  try {
    switch (Class) {
      case fcZSTRING:
        std::memcpy(Out, Source, D.DataLength);
        if (D.SmallHex)
          for (std::size_t I = 0; I < D.DataLength; ++I)
            if (Out[I] >= 'A' && Out[I] <= 'F') Out[I] = static_cast<unsigned char>(Out[I] - 'A' + 'a');
        break;
      case fcDATE: {
        int Year = 0, Month = 0, Day = 0;
        ReadDateParts(Text, D.AreaLength, Year, Month, Day);
        if (Year == 0 || Month == 0 || Day == 0) {
          Blank = true;
          break;
        }
        StoreAt<std::int32_t>(Out, 0, EncodeDay(Year, Month, Day));
        break;
      }
      case fcTIME: {
        // A fraction that rounds up to midnight stays on the same day.
        const std::int64_t MSecs = std::min(ReadClock(Text, TextLength(), 0), MSecsPerDay - 1);
        StoreAt<std::int32_t>(Out, 0, static_cast<std::int32_t>(MSecs));
        break;
      }
      case fcTIMESTAMP: {
        int Year = 0, Month = 0, Day = 0;
        ReadDateParts(Text, D.AreaLength, Year, Month, Day);
        const std::int64_t MSecs = ReadClock(Text, TextLength(), 11);
        // The zero date with no time has no value; a time without a date
        // stands on the date-time zero day.
        const bool ZeroDate = Year == 0 || Month == 0 || Day == 0;
        if (ZeroDate && MSecs == 0) {
          Blank = true;
          StoreAt<double>(Out, 0, 0.0);
          break;
        }
        const std::int32_t DayNo = ZeroDate ? DayOfDateTimeZero : EncodeDay(Year, Month, Day);
        // A fraction that rounds up past the last day stays on it.
        const std::int64_t Stamp = std::min(DayNo * MSecsPerDay + MSecs, (LastDay + 1) * MSecsPerDay - 1);
        StoreAt<double>(Out, 0, static_cast<double>(Stamp));
        break;
      }
      case fcBOOL: StoreAt<std::uint16_t>(Out, 0, Source[0]); break;
      case fcINT16:
      case fcINT32: {
        std::int64_t Value;
        if (D.Wide)
          Value = LoadAt<std::int64_t>(Source, 0);
        else
          Value = Class == fcINT16 ? LoadAt<std::int16_t>(Source, 0) : LoadAt<std::int32_t>(Source, 0);
        if (D.Wide && !FitsField(Value, Class)) {
          FOutOfRange = Value;
          return fvOutOfRange;
        }
        StoreAt<std::int32_t>(Out, 0, static_cast<std::int32_t>(Value));
        break;
      }
      case fcUINT16: StoreAt<std::int32_t>(Out, 0, LoadAt<std::uint16_t>(Source, 0)); break;
      case fcFLOAT:
        if (D.NumericText) {
          // Plain decimal text up to its terminator, as drivers give it.
          double Value = 0;
          const char* Stop = ScanShortDecimal(Text, Text + D.AreaLength, Value);
          if (Stop != nullptr && Stop < Text + D.AreaLength && *Stop == '\0') {
            StoreAt<double>(Out, 0, Value);
            break;
          }
          // Anything else: spaces and a plus sign around it, exponents,
          // long digits.
          std::size_t Begin = 0, End = TextLength();
          while (Begin < End && Text[Begin] == ' ') ++Begin;
          while (End > Begin && Text[End - 1] == ' ') --End;
          if (Begin < End && Text[Begin] == '+') ++Begin;
          if (Begin == End) {
            Blank = true;
            break;
          }
          if (!ShortDecimal(Text + Begin, Text + End, Value)) {
            const auto [Ptr, Ec] = std::from_chars(Text + Begin, Text + End, Value);
            if (Ec != std::errc() || Ptr != Text + End) throw TBadText{};
            if (Value == 0) Value = 0;  // no negative zero
          }
          StoreAt<double>(Out, 0, Value);
        } else {
          std::memcpy(Out, Source, 8);
        }
        break;
      case fcBCD: {
        // Exact decimal text into a packed decimal record, digit for digit.
        const std::size_t Length = TextLength();
        if (std::string_view(Text, Length).find_first_not_of(' ') == std::string_view::npos) {
          Blank = true;
          break;
        }
        TBcd Value{};
        if (!TryStrToBcd(std::string_view(Text, Length), Value)) throw TBadText{};
        std::memcpy(Out, &Value, sizeof Value);
        break;
      }
      case fcBYTES: std::memcpy(Out, Source, D.Units); break;
      case fcVARBYTES: {
        // The framework's variable bytes: a 16-bit length, then the bytes.
        const std::uint16_t Length = static_cast<std::uint16_t>(std::min<std::size_t>(SlotLength(Indicator), D.Units));
        StoreAt<std::uint16_t>(Out, 0, Length);
        std::memcpy(Out + 2, Source, Length);
        break;
      }
      default: break;
    }
  } catch (const TBadText&) {
    Blank = false;
    return fvBadText;
  }
  return 0;
}

int TODBC::SetFieldValue(std::int16_t FieldNo, unsigned char* Record, const void* Value) {
  const TColumnDesc& D = FieldColumn(FieldNo);
  if (D.Updatable() == 0) return 0;
  return WriteValue(D, ColumnName(FieldNo - 1), Record, Value);
}

int TODBC::WriteValue(const TColumnDesc& D, const std::string& Name, unsigned char* Record, const void* Value) {
  const TFieldClass Class = D.FieldClass();
  if (Class == fcBLOB || Class == fcUNKNOWN) return 0;  // long values go through pending entries
  unsigned char* Area = Record + D.DataOffset();
  if (!Value) {
    std::memset(Area, 0, D.AreaLength());
    StoreAt<std::uint16_t>(Record, D.IndicatorOffset(), 0);
    return 0;
  }
  const auto* In = static_cast<const unsigned char*>(Value);
  switch (Class) {
    case fcZSTRING: {
      // An empty text is a value: its slot says so, and it is sent as ''.
      const std::size_t Room = D.DataLength() - 1u;
      const std::size_t Length = strnlen(reinterpret_cast<const char*>(In), Room + 1);
      if (Length > Room) RefuseValue(Name, std::strlen(reinterpret_cast<const char*>(In)), Room);
      PutText(Record, D, Name, reinterpret_cast<const char*>(In), Length,
              Length == 0 ? EmptySlot : static_cast<std::uint16_t>(Length));
      break;
    }
    case fcBYTES: {
      const std::size_t Length = static_cast<std::uint16_t>(D.Units());
      std::memset(Area, 0, D.AreaLength());
      std::memcpy(Area, In, Length);
      StoreAt<std::uint16_t>(Record, D.IndicatorOffset(), Length == 0 ? EmptySlot : static_cast<std::uint16_t>(Length));
      break;
    }
    case fcVARBYTES: {
      const std::uint16_t Length = LoadAt<std::uint16_t>(In, 0);
      if (Length > static_cast<std::uint16_t>(D.Units()))
        RefuseValue(Name, Length, static_cast<std::uint16_t>(D.Units()));
      std::memset(Area, 0, D.AreaLength());
      std::memcpy(Area, In + 2, Length);
      StoreAt<std::uint16_t>(Record, D.IndicatorOffset(), Length == 0 ? EmptySlot : Length);
      break;
    }
    case fcDATE: {
      char Text[12] = {};
      PutDate(Text, LoadAt<std::int32_t>(In, 0));
      PutText(Record, D, Name, Text, 10, 12);
      break;
    }
    case fcTIME: {
      char Text[16] = {};
      const std::size_t Length = static_cast<std::size_t>(PutTime(Text, LoadAt<std::int32_t>(In, 0)) - Text);
      PutText(Record, D, Name, Text, Length, static_cast<std::uint16_t>(Length + 2));
      break;
    }
    case fcTIMESTAMP: {
      const double Stamp = LoadAt<double>(In, 0);
      if (!std::isfinite(Stamp) || Stamp < static_cast<double>(MSecsPerDay) ||
          Stamp >= static_cast<double>((static_cast<std::int64_t>(LastDay) + 1) * MSecsPerDay))
        DatabaseError("Time stamp value out of range for column '" + Name + "'");
      const std::int64_t MSecs = std::llround(Stamp);
      char Text[32] = {};
      char* Out = PutDate(Text, static_cast<std::int32_t>(MSecs / MSecsPerDay));
      *Out++ = ' ';
      const std::size_t Length = static_cast<std::size_t>(PutTime(Out, MSecs % MSecsPerDay) - Text);
      PutText(Record, D, Name, Text, Length, static_cast<std::uint16_t>(Length + 2));
      break;
    }
    case fcBOOL:
      std::memset(Area, 0, D.AreaLength());
      Area[0] = LoadAt<std::uint16_t>(In, 0) != 0 ? 1 : 0;
      StoreAt<std::uint16_t>(Record, D.IndicatorOffset(), D.DataLength());
      break;
    case fcINT16:
    case fcINT32:
      if (D.BufferType() == SQL_C_SBIGINT) {
        // Read and written as 64 bits: the field's 16 or 32 bits widened.
        const std::int64_t Wide = Class == fcINT16 ? LoadAt<std::int16_t>(In, 0) : LoadAt<std::int32_t>(In, 0);
        StoreAt<std::int64_t>(Area, 0, Wide);
      } else {
        std::memcpy(Area, In, D.DataLength());
      }
      StoreAt<std::uint16_t>(Record, D.IndicatorOffset(), D.DataLength());
      break;
    case fcUINT16:
      std::memcpy(Area, In, 2);
      StoreAt<std::uint16_t>(Record, D.IndicatorOffset(), 2);
      break;
    case fcFLOAT:
      if (D.IsNumericText()) {
        // Fixed-point text with the column's scale and a point, whatever
        // the application's decimal separator.
        const double Number = LoadAt<double>(In, 0);
        if (!std::isfinite(Number)) DatabaseError("Value for column '" + Name + "' is not a finite number");
        const std::string Text = FixedText(Number, std::max<int>(D.Scale(), 0));
        if (Text.size() + 1 > D.AreaLength()) RefuseValue(Name, Text.size() + 1, D.AreaLength());
        PutText(Record, D, Name, Text.data(), Text.size(), static_cast<std::uint16_t>(Text.size()));
      } else {
        std::memcpy(Area, In, 8);
        StoreAt<std::uint16_t>(Record, D.IndicatorOffset(), 8);
      }
      break;
    case fcBCD: {
      // The record's digits as they are, with a point.
      TBcd Bcd;
      std::memcpy(&Bcd, In, sizeof Bcd);
      std::string Text;
      if (!TryBcdToStr(Bcd, Text)) DatabaseError("Value for column '" + Name + "' is not a decimal number");
      PutText(Record, D, Name, Text.data(), Text.size(), static_cast<std::uint16_t>(Text.size()));
      break;
    }
    default:
      std::memcpy(Area, In, D.DataLength());
      StoreAt<std::uint16_t>(Record, D.IndicatorOffset(), D.DataLength());
      break;
  }
  return 0;
}

void TODBC::InitRecord(unsigned char* Record) const { std::memset(Record, 0, FProps.RecordSize()); }

}  // namespace zephrin
