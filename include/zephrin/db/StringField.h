// TStringField: fixed-size character data.
#pragma once

#include <cstddef>
#include <string>

#include "zephrin/db/Field.h"

namespace zephrin {

/// A string field of at most `Size` characters (default 20). The native value
/// is zero-terminated text of `Size` + 1 bytes. Longer values are cut to
/// `Size` characters. An empty text is a value, not null: `SetAsString("")`
/// stores '' and `Clear` stores null.
class TStringField : public TField {
 public:
  explicit TStringField(TComponent* AOwner);

  /// Reads the value into `Value` (reusing its storage); false when null.
  bool GetValue(std::string& Value) const;

 protected:
  void Bind(bool Binding) override;
  int GetDataSize() const override { return Size() + 1; }
  std::string GetAsString() const override;
  void SetAsStringValue(const std::string& Value) override;
  int GetAsInteger() const override;
  void SetAsIntegerValue(int Value) override;
  double GetAsFloat() const override;
  void SetAsFloatValue(double Value) override;
  bool GetAsBoolean() const override;
  void SetAsBooleanValue(bool Value) override;
  TDateTime GetAsDateTime() const override;
  void SetAsDateTimeValue(TDateTime Value) override;
  Variant GetAsVariant() const override;
  void SetAsVariantValue(const Variant& Value) override;

  std::string& WriteBuffer();

 private:
  /// Reads the value into the read buffer; answers its length, -1 for null.
  std::ptrdiff_t ReadText() const;

  // Working buffers of DataSize bytes, sized when the field is bound, so
  // that reading and writing allocate nothing. Reading has its own buffer:
  // OnValidate may read the value while it is being written.
  mutable std::string FReadBuffer;
  std::string FWriteBuffer;
};

}  // namespace zephrin
