// Date, time and date-time fields.
#pragma once

#include <string>

#include "zephrin/db/Field.h"

namespace zephrin {

/// A date-time field. The native value is a 64-bit float counting
/// milliseconds from the start of day 0 of the day numbering (day number ×
/// 86400000 + milliseconds since midnight). `DisplayFormat` is a
/// `FormatDateTime` pattern for `DisplayText` (empty: the standard text).
class TDateTimeField : public TField {
 public:
  explicit TDateTimeField(TComponent* AOwner);

  const std::string& DisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(const std::string& Value) { FDisplayFormat = Value; }
  bool GetValue(TDateTime& Value) const;

 protected:
  TDateTimeField(TComponent* AOwner, TFieldType Type);
  int GetDataSize() const override { return 8; }
  /// Native value to date-time and back; the date and time fields change
  /// only these.
  virtual bool ReadNative(TDateTime& Value) const;
  virtual void WriteNative(TDateTime Value);
  std::string GetAsString() const override;
  void SetAsStringValue(const std::string& Value) override;
  double GetAsFloat() const override;
  void SetAsFloatValue(double Value) override;
  TDateTime GetAsDateTime() const override;
  void SetAsDateTimeValue(TDateTime Value) override;
  Variant GetAsVariant() const override;
  void GetText(std::string& Text, bool DisplayText) const override;
  /// The standard text of a value (date-time: `DateTimeToStr`).
  virtual std::string ValueText(TDateTime Value) const;
  virtual TDateTime TextValue(const std::string& Text) const;

 private:
  std::string FDisplayFormat;
};

/// A date field. The native value is a signed 32-bit day number
/// (0001-01-01 is day 1).
class TDateField : public TDateTimeField {
 public:
  explicit TDateField(TComponent* AOwner);

 protected:
  int GetDataSize() const override { return 4; }
  bool ReadNative(TDateTime& Value) const override;
  void WriteNative(TDateTime Value) override;
  std::string ValueText(TDateTime Value) const override;
  TDateTime TextValue(const std::string& Text) const override;
};

/// A time field. The native value is a signed 32-bit count of milliseconds
/// since midnight; read back, it has the date part 1899-12-30 (0).
class TTimeField : public TDateTimeField {
 public:
  explicit TTimeField(TComponent* AOwner);

 protected:
  int GetDataSize() const override { return 4; }
  bool ReadNative(TDateTime& Value) const override;
  void WriteNative(TDateTime Value) override;
  std::string ValueText(TDateTime Value) const override;
  TDateTime TextValue(const std::string& Text) const override;
};

}  // namespace zephrin
