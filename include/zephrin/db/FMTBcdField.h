// TFMTBCDField: exact decimal numbers of up to 64 digits.
#pragma once

#include <string>

#include "zephrin/db/NumericFields.h"

namespace zephrin {

/// An exact decimal field. The native value is a `TBcd` record that holds
/// the number's digits as they were stored, up to 64 digits of which up to
/// 63 decimals: 12345678901234.5678 reads and writes digit for digit, and a
/// value keeps the decimal places it came with, as the data source shows it
/// ("0.0100" of a NUMERIC(18,4) column).
///
/// Datasets make this field for DECIMAL and NUMERIC columns of more than 15
/// digits, which a double does not hold exactly; smaller decimal columns
/// are float fields. `Size` is the column's scale and `Precision` its
/// number of digits.
///
/// | Access | Behaviour |
/// |---|---|
/// | `AsString` / `SetAsString` | the exact decimal text, with the application's decimal separator |
/// | `AsFloat` | the nearest double |
/// | `SetAsFloat` | the shortest decimal text of the double (1.005 is stored as 1.005) |
/// | `AsCurrency` / `AsInteger` | rounded half away from zero; a value outside their range raises |
/// | `AsVariant` | the exact text as a string variant (Null when null), so that a value copied between fields stays
/// exact |
class TFMTBCDField : public TNumericField {
 public:
  explicit TFMTBCDField(TComponent* AOwner);

  int Precision() const { return FPrecision; }
  void SetPrecision(int Value) { FPrecision = Value; }
  /// Reads the record; false when null.
  bool GetValue(TBcd& Value) const;
  /// Writes the record (a record without a value raises).
  void SetValue(const TBcd& Value);
  using TField::SetValue;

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
  void GetText(std::string& Text, bool DisplayText) const override;

 private:
  int FPrecision = 64;
};

}  // namespace zephrin
