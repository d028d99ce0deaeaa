// Date, time and date-time fields.
#include "zephrin/db/DateTimeFields.h"

#include <cmath>
#include <cstdint>

#include "zephrin/rtl/Published.h"
#include "zephrin/rtl/StrUtils.h"

namespace zephrin {

// Converts between TDateTime and the native form of each field type: a double of milliseconds, a
// day number, or milliseconds since midnight. The string, float, variant and display accessors are
// written once in the base class and work through ReadNative, WriteNative, ValueText and
// TextValue, for which the date and time classes supply their own versions. ReadNative returns
// false for a null field, and each accessor turns that into its own empty result.
TDateTimeField::TDateTimeField(TComponent* AOwner) : TDateTimeField(AOwner, ftDateTime) {}

TDateTimeField::TDateTimeField(TComponent* AOwner, TFieldType Type) : TField(AOwner) { SetDataType(Type); }

// Milliseconds since the start of day 0, as a 64-bit float.
bool TDateTimeField::ReadNative(TDateTime& Value) const {
  double MSecs = 0;
  if (!GetData(&MSecs)) return false;
  // Rounds to whole milliseconds before the split into day and time: 86400000 becomes day 1 at
  // midnight.
  Value = TimeStampToDateTime(MSecsToTimeStamp(std::llround(MSecs)));
  return true;
}

void TDateTimeField::WriteNative(TDateTime Value) {
  // A double holds whole numbers exactly up to 2 to the 53rd, far more milliseconds than calendar
  // dates need.
  auto MSecs = static_cast<double>(TimeStampToMSecs(DateTimeToTimeStamp(Value)));
  SetData(&MSecs);
}

bool TDateTimeField::GetValue(TDateTime& Value) const { return ReadNative(Value); }

std::string TDateTimeField::ValueText(TDateTime Value) const { return DateTimeToStr(Value); }
TDateTime TDateTimeField::TextValue(const std::string& Text) const { return StrToDateTime(Text); }

std::string TDateTimeField::GetAsString() const {
  TDateTime Value = 0;
  return ReadNative(Value) ? ValueText(Value) : std::string();
}

void TDateTimeField::SetAsStringValue(const std::string& Value) {
  // Trimmed first, so text of blanks alone sets the field to null instead of failing to parse.
  std::string Text = Trim(Value);
  if (Text.empty())
    Clear();
  else
    WriteNative(TextValue(Text));
}

double TDateTimeField::GetAsFloat() const { return GetAsDateTime(); }
void TDateTimeField::SetAsFloatValue(double Value) { SetAsDateTime(Value); }

TDateTime TDateTimeField::GetAsDateTime() const {
  TDateTime Value = 0;
  // Null reads as 0, just like a stored 0; GetAsVariant keeps the two apart.
  return ReadNative(Value) ? Value : 0;
}

void TDateTimeField::SetAsDateTimeValue(TDateTime Value) { WriteNative(Value); }

Variant TDateTimeField::GetAsVariant() const {
  TDateTime Value = 0;
  if (!ReadNative(Value)) return Null();
  return Variant::FromDateTime(Value);
}

void TDateTimeField::GetText(std::string& Text, bool DisplayText) const {
  TDateTime Value = 0;
  if (!ReadNative(Value)) {
    Text.clear();
    return;
  }
  // The display format is for showing only; text for editing stays in the plain form of ValueText.
  if (DisplayText && !FDisplayFormat.empty())
    Text = FormatDateTime(FDisplayFormat, Value);
  else
    Text = ValueText(Value);
}

TDateField::TDateField(TComponent* AOwner) : TDateTimeField(AOwner, ftDate) {}

// Day number, 0001-01-01 being day 1.
bool TDateField::ReadNative(TDateTime& Value) const {
  std::int32_t Day = 0;
  if (!GetData(&Day)) return false;
  // The time comes first in TTimeStamp and the day second, so a date reads back as midnight.
  Value = TimeStampToDateTime(TTimeStamp{0, Day});
  return true;
}

void TDateField::WriteNative(TDateTime Value) {
  // Drops the time of day: 2.75 and 2.0 store the same day.
  std::int32_t Day = DateTimeToTimeStamp(Value).Date;
  SetData(&Day);
}

std::string TDateField::ValueText(TDateTime Value) const { return DateToStr(Value); }
TDateTime TDateField::TextValue(const std::string& Text) const { return StrToDate(Text); }

TTimeField::TTimeField(TComponent* AOwner) : TDateTimeField(AOwner, ftTime) {}

// Milliseconds since midnight; the date part reads back as day 0.
bool TTimeField::ReadNative(TDateTime& Value) const {
  std::int32_t MSecs = 0;
  if (!GetData(&MSecs)) return false;
  // DateDelta is the day number of TDateTime 0, so 43200000 milliseconds read back as 0.5.
  Value = TimeStampToDateTime(TTimeStamp{MSecs, DateDelta});
  return true;
}

void TTimeField::WriteNative(TDateTime Value) {
  // Drops the day: 2.75 stores 64800000, which is 18:00.
  std::int32_t MSecs = DateTimeToTimeStamp(Value).Time;
  SetData(&MSecs);
}

std::string TTimeField::ValueText(TDateTime Value) const { return TimeToStr(Value); }
TDateTime TTimeField::TextValue(const std::string& Text) const { return StrToTime(Text); }

namespace {

// Published properties, for form files: those of `TField`.
[[maybe_unused]] const bool DateTimeFieldsPublished = TPublished<TDateTimeField>("TDateTimeField", "TField").Done() &&
                                                      TPublished<TDateField>("TDateField", "TDateTimeField").Done() &&
                                                      TPublished<TTimeField>("TTimeField", "TDateTimeField").Done();

}  // namespace

}  // namespace zephrin
