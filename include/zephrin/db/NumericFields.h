// Numeric fields: integers, floats, currency and packed decimals.
#pragma once

#include <cstdint>
#include <string>

#include "zephrin/db/Field.h"

namespace zephrin {

/// Common base of the numeric fields: display and edit formats.
class TNumericField : public TField {
 public:
  explicit TNumericField(TComponent* AOwner);

  /// `Format` pattern of `DisplayText`, with the value as its one argument
  /// ("%.2f" for floats, "%5d" for integers); empty shows the plain value.
  const std::string& DisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(const std::string& Value) { FDisplayFormat = Value; }

 private:
  std::string FDisplayFormat;
};

/// A signed 32-bit integer field, with an optional range (`MinValue` to
/// `MaxValue`; both 0 means the type's whole range).
class TIntegerField : public TNumericField {
 public:
  explicit TIntegerField(TComponent* AOwner);

  std::int64_t MinValue() const { return FMinValue; }
  void SetMinValue(std::int64_t Value) { FMinValue = Value; }
  std::int64_t MaxValue() const { return FMaxValue; }
  void SetMaxValue(std::int64_t Value) { FMaxValue = Value; }
  /// Reads the value; false when null.
  bool GetValue(int& Value) const;

 protected:
  TIntegerField(TComponent* AOwner, TFieldType Type, std::int64_t Low, std::int64_t High);
  int GetDataSize() const override { return 4; }
  /// Reads the native value (the class's width) into a 32-bit integer.
  virtual bool ReadNative(std::int32_t& Value) const;
  virtual void WriteNative(std::int32_t Value);
  std::string GetAsString() const override;
  void SetAsStringValue(const std::string& Value) override;
  int GetAsInteger() const override;
  void SetAsIntegerValue(int Value) override;
  double GetAsFloat() const override;
  void SetAsFloatValue(double Value) override;
  Variant GetAsVariant() const override;
  void GetText(std::string& Text, bool DisplayText) const override;

 private:
  void CheckRange(std::int64_t Value) const;

  std::int64_t FMinValue = 0;
  std::int64_t FMaxValue = 0;
  std::int64_t FTypeLow;
  std::int64_t FTypeHigh;
};

/// A signed 16-bit integer field. The dataset delivers the value in a 4-byte
/// buffer (low 16 bits); it is written from a buffer whose first two bytes
/// hold it.
class TSmallintField : public TIntegerField {
 public:
  explicit TSmallintField(TComponent* AOwner);

 protected:
  int GetDataSize() const override { return 2; }
  bool ReadNative(std::int32_t& Value) const override;
  void WriteNative(std::int32_t Value) override;
};

/// An unsigned 16-bit integer field, read and written as the smallint field.
class TWordField : public TIntegerField {
 public:
  explicit TWordField(TComponent* AOwner);

 protected:
  int GetDataSize() const override { return 2; }
  bool ReadNative(std::int32_t& Value) const override;
  void WriteNative(std::int32_t Value) override;
};

/// An auto-increment integer field (the data source assigns the value).
class TAutoIncField : public TIntegerField {
 public:
  explicit TAutoIncField(TComponent* AOwner);
};

/// A 64-bit float field; `Precision` significant digits in text (default 15).
class TFloatField : public TNumericField {
 public:
  explicit TFloatField(TComponent* AOwner);

  int Precision() const { return FPrecision; }
  void SetPrecision(int Value);
  /// Whether the value is money (shown with two decimals).
  bool IsCurrency() const { return FCurrency; }
  void SetCurrency(bool Value) { FCurrency = Value; }
  double MinValue() const { return FMinValue; }
  void SetMinValue(double Value) { FMinValue = Value; }
  double MaxValue() const { return FMaxValue; }
  void SetMaxValue(double Value) { FMaxValue = Value; }
  bool GetValue(double& Value) const;

 protected:
  int GetDataSize() const override { return 8; }
  std::string GetAsString() const override;
  void SetAsStringValue(const std::string& Value) override;
  int GetAsInteger() const override;
  void SetAsIntegerValue(int Value) override;
  double GetAsFloat() const override;
  void SetAsFloatValue(double Value) override;
  Currency GetAsCurrency() const override;
  void SetAsCurrencyValue(Currency Value) override;
  Variant GetAsVariant() const override;
  void GetText(std::string& Text, bool DisplayText) const override;

 private:
  int FPrecision = 15;
  bool FCurrency = false;
  double FMinValue = 0;
  double FMaxValue = 0;
};

/// A money field: a float field that shows two decimals.
class TCurrencyField : public TFloatField {
 public:
  explicit TCurrencyField(TComponent* AOwner);
};

/// A packed decimal field. The native value is a `TBcd` record; the dataset
/// converts it with `BCDToCurr` and `CurrToBCD`, so values are currency
/// (four decimals). `Size` is the number of decimals (0 to 32), `Precision`
/// the number of digits (default 32).
class TBCDField : public TNumericField {
 public:
  explicit TBCDField(TComponent* AOwner);

  int Precision() const { return FPrecision; }
  void SetPrecision(int Value) { FPrecision = Value; }
  bool GetValue(Currency& Value) const;

 protected:
  int GetDataSize() const override { return static_cast<int>(sizeof(TBcd)); }
  std::string GetAsString() const override;
  void SetAsStringValue(const std::string& Value) override;
  int GetAsInteger() const override;
  void SetAsIntegerValue(int Value) override;
  double GetAsFloat() const override;
  void SetAsFloatValue(double Value) override;
  Currency GetAsCurrency() const override;
  void SetAsCurrencyValue(Currency Value) override;
  Variant GetAsVariant() const override;

 private:
  int FPrecision = 32;
};

}  // namespace zephrin
