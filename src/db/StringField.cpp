// TStringField: fixed-size character data.
#include "zephrin/db/StringField.h"

#include <cstring>

#include "zephrin/db/DataSet.h"
#include "zephrin/rtl/DateTime.h"
#include "zephrin/rtl/Format.h"
#include "zephrin/rtl/Published.h"
#include "zephrin/rtl/StrUtils.h"

namespace zephrin {

// Moves text between strings and fixed-size, zero-filled record buffers; a new field has size 20
// and transliterates. Reads go through ReadText, which fills FReadBuffer, terminates it and has
// the dataset translate it in place. Writes go through SetAsStringValue, which prepares
// FWriteBuffer and translates the other way. The number, boolean and date accessors are built on
// these two paths. Because each read reuses the same buffer, callers copy the text out at once.
TStringField::TStringField(TComponent* AOwner) : TField(AOwner) {
  SetDataType(ftString);
  SetSize(20);
  SetTransliterate(true);
}

void TStringField::Bind(bool Binding) {
  TField::Bind(Binding);
  if (!Binding) return;
  // Sizes both buffers once on binding, so that ordinary reads and writes need no allocation for
  // them. Unbinding leaves them alone.
  auto Size = static_cast<std::size_t>(GetDataSize());
  FReadBuffer.assign(Size, '\0');
  FWriteBuffer.assign(Size, '\0');
}

std::string& TStringField::WriteBuffer() {
  auto Size = static_cast<std::size_t>(GetDataSize());
  // The data size may have changed since binding, or binding may not have happened yet, so the
  // size is compared on each use.
  if (FWriteBuffer.size() != Size) FWriteBuffer.assign(Size, '\0');
  return FWriteBuffer;
}

std::ptrdiff_t TStringField::ReadText() const {
  auto Size = static_cast<std::size_t>(GetDataSize());
  if (FReadBuffer.size() != Size) FReadBuffer.assign(Size, '\0');
  char* Data = FReadBuffer.data();
  // Null answers -1, which keeps it apart from empty text with length 0.
  if (!GetData(Data)) return -1;
  Data[Size - 1] = '\0';  // a value of exactly Size characters
  // Translating answers the text's length.
  const int Length = Transliterate() ? DataSet()->Translate(Data, Data, false) : -1;
  // A reported length is capped so that it stays before the terminator. A negative one, from the
  // translation or because none ran, means the length is found by looking for the first zero byte
  // within the buffer.
  return static_cast<std::ptrdiff_t>(Length >= 0 ? std::min(static_cast<std::size_t>(Length), Size - 1)
                                                 : ::strnlen(Data, Size));
}

bool TStringField::GetValue(std::string& Value) const {
  const std::ptrdiff_t Length = ReadText();
  if (Length < 0) {
    Value.clear();
    return false;
  }
  Value.assign(FReadBuffer.data(), static_cast<std::size_t>(Length));
  return true;
}

std::string TStringField::GetAsString() const {
  const std::ptrdiff_t Length = ReadText();
  return Length < 0 ? std::string() : std::string(FReadBuffer.data(), static_cast<std::size_t>(Length));
}

// Empty text is stored as an empty value and does not make the field null, unlike in the numeric
// fields.
void TStringField::SetAsStringValue(const std::string& Value) {
  CheckDataSet();
  std::string& Buffer = WriteBuffer();
  // Longer text is cut without an error: with size 5, "Zephyrs" is stored as "Zephy". The count is
  // in bytes.
  std::size_t Length = std::min(Value.size(), static_cast<std::size_t>(Size()));
  std::memcpy(Buffer.data(), Value.data(), Length);
  // The buffer is reused, so the rest must be zeroed or the tail of an earlier, longer value would
  // be stored too. The zeros also end the text for the translation that follows.
  std::memset(Buffer.data() + Length, 0, Buffer.size() - Length);
  if (Transliterate()) DataSet()->Translate(Buffer.data(), Buffer.data(), true);
  SetData(Buffer.data());
}

int TStringField::GetAsInteger() const {
  std::string Text;
  // Only null gives 0; any other text, even empty, goes to StrToInt.
  if (!GetValue(Text)) return 0;
  return StrToInt(Text);
}

void TStringField::SetAsIntegerValue(int Value) { SetAsString(IntToStr(Value)); }

double TStringField::GetAsFloat() const {
  std::string Text;
  if (!GetValue(Text)) return 0;
  return StrToFloat(Text);
}

void TStringField::SetAsFloatValue(double Value) { SetAsString(FloatToStr(Value)); }

bool TStringField::GetAsBoolean() const {
  std::string Text;
  if (!GetValue(Text) || Text.empty()) return false;
  char C = Text[0];
  // Only the first character decides, in either case: "Yes" and "true" are true, while "1" and "
  // T" are false.
  return C == 'T' || C == 't' || C == 'Y' || C == 'y';
}

// Writes the letters that GetAsBoolean recognises, so a value reads back unchanged.
void TStringField::SetAsBooleanValue(bool Value) { SetAsString(Value ? "T" : "F"); }

TDateTime TStringField::GetAsDateTime() const {
  std::string Text;
  // Null becomes the zero date; GetAsVariant is the accessor that keeps the difference.
  if (!GetValue(Text)) return 0;
  return StrToDateTime(Text);
}

void TStringField::SetAsDateTimeValue(TDateTime Value) { SetAsString(DateTimeToStr(Value)); }

Variant TStringField::GetAsVariant() const {
  std::string Text;
  if (!GetValue(Text)) return Null();
  return Variant(std::move(Text));
}

void TStringField::SetAsVariantValue(const Variant& Value) {
  // An empty variant makes the field null; converting it to text instead would store an empty
  // string.
  if (VarIsClear(Value))
    Clear();
  else
    SetAsString(VarToStr(Value));
}

namespace {

// Published properties, for form files: those of `TField`; a string field
// transliterates unless told otherwise.
[[maybe_unused]] const bool StringFieldPublished =
    TPublished<TStringField>("TStringField", "TField")
        .Prop("Transliterate", &TField::Transliterate, &TField::SetTransliterate, true)
        .Done();

}  // namespace

}  // namespace zephrin
