// TBooleanField: true or false, stored as a 16-bit value.
#pragma once

#include <string>

#include "zephrin/db/Field.h"

namespace zephrin {

/// A Boolean field. The native value is 16 bits, 0 for false and any other
/// value for true; true is written as 1. Its texts are `DisplayValues`
/// ("True;False" by default: the text for true, ";", the text for false);
/// a text is read as true or false when it starts one of them (ignoring case).
class TBooleanField : public TField {
 public:
  explicit TBooleanField(TComponent* AOwner);

  const std::string& DisplayValues() const { return FDisplayValues; }
  void SetDisplayValues(const std::string& Value);
  bool GetValue(bool& Value) const;

 protected:
  int GetDataSize() const override { return 2; }
  std::string GetAsString() const override;
  void SetAsStringValue(const std::string& Value) override;
  bool GetAsBoolean() const override;
  void SetAsBooleanValue(bool Value) override;
  int GetAsInteger() const override;
  void SetAsIntegerValue(int Value) override;
  Variant GetAsVariant() const override;
  void SetAsVariantValue(const Variant& Value) override;

 private:
  std::string FDisplayValues;
  std::string FTextTrue;
  std::string FTextFalse;
};

}  // namespace zephrin
