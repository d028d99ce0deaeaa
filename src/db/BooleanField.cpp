// TBooleanField: true or false in 16 bits.
#include "zephrin/db/BooleanField.h"

#include <cstdint>

#include "zephrin/db/DbMessages.h"
#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/Published.h"
#include "zephrin/rtl/StrUtils.h"

namespace zephrin {

using namespace DbMessages;

namespace {

// Whether `Text` is the start of `Value`, ignoring case.
bool StartsValue(const std::string& Text, const std::string& Value) {
  // "tr" matches "True", while "Truest" is too long to match. An empty `Value` matches nothing, so
  // a missing display text cannot be entered.
  return !Value.empty() && Text.size() <= Value.size() &&
         SameText(Text, std::string_view(Value).substr(0, Text.size()));
}

}  // namespace

TBooleanField::TBooleanField(TComponent* AOwner) : TField(AOwner) {
  SetDataType(ftBoolean);
  SetDisplayValues("True;False");
}

void TBooleanField::SetDisplayValues(const std::string& Value) {
  FDisplayValues = Value;
  // "Yes;No" gives "Yes" and "No". Without a semicolon the whole string is the true text and the
  // false text is empty; a second semicolon stays in the false text.
  auto Separator = Value.find(';');
  FTextTrue = Value.substr(0, Separator);
  FTextFalse = Separator == std::string::npos ? std::string() : Value.substr(Separator + 1);
}

bool TBooleanField::GetValue(bool& Value) const {
  std::int16_t Buffer = 0;
  // On null `Value` is left as it was, and the result tells null from false.
  if (!GetData(&Buffer)) return false;
  // Any nonzero number reads as true, though SetAsBooleanValue writes 1.
  Value = Buffer != 0;
  return true;
}

std::string TBooleanField::GetAsString() const {
  bool Value = false;
  if (!GetValue(Value)) return {};
  return Value ? FTextTrue : FTextFalse;
}

void TBooleanField::SetAsStringValue(const std::string& Value) {
  std::string Text = Trim(Value);
  if (Text.empty()) {
    Clear();
  } else if (StartsValue(Text, FTextTrue)) {
    SetAsBoolean(true);
  } else if (StartsValue(Text, FTextFalse)) {
    // The true text was tried first, so with "Ja;Jein" the input "J" sets true.
    SetAsBoolean(false);
  } else {
    DatabaseErrorFmt(SInvalidBoolValue, {Value});
  }
}

bool TBooleanField::GetAsBoolean() const {
  bool Value = false;
  // Null counts as false here; GetAsString and GetAsVariant keep it apart.
  return GetValue(Value) && Value;
}

void TBooleanField::SetAsBooleanValue(bool Value) {
  std::int16_t Buffer = Value ? 1 : 0;
  SetData(&Buffer);
}

int TBooleanField::GetAsInteger() const { return GetAsBoolean() ? 1 : 0; }

void TBooleanField::SetAsIntegerValue(int Value) { SetAsBoolean(Value != 0); }

Variant TBooleanField::GetAsVariant() const {
  bool Value = false;
  if (!GetValue(Value)) return Null();
  return Variant(Value);
}

// Strings are matched against the display texts, so "No" can mean false under "Yes;No". Other
// types use the variant's own conversion.
void TBooleanField::SetAsVariantValue(const Variant& Value) {
  if (VarIsClear(Value))
    Clear();
  else if (Value.VType() == varString || Value.VType() == varOleStr)
    SetAsString(Value.AsString());
  else
    SetAsBoolean(Value.AsBoolean());
}

namespace {

// Published properties, for form files: those of `TField`.
[[maybe_unused]] const bool BooleanFieldPublished = TPublished<TBooleanField>("TBooleanField", "TField").Done();

}  // namespace

}  // namespace zephrin
