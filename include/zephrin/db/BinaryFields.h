// Fixed-size and variable-size byte fields.
#pragma once

#include <string>

#include "zephrin/db/Field.h"

namespace zephrin {

/// Common base of the byte fields (default `Size` 16). Their text is the
/// bytes as characters; their variant value is a byte array.
class TBinaryField : public TField {
 public:
  TBinaryField(TComponent* AOwner, TFieldType Type);

  /// Reads the bytes into `Value` (reusing its storage); false when null.
  virtual bool GetValue(std::string& Value) const = 0;

 protected:
  void Bind(bool Binding) override;
  std::string GetAsString() const override;
  Variant GetAsVariant() const override;
  void SetAsVariantValue(const Variant& Value) override;
  /// Working buffers of `DataSize` bytes, sized when the field is bound
  /// (reading apart from writing: OnValidate may read a value being written).
  std::string& ReadBuffer() const;
  std::string& WriteBuffer();

 private:
  mutable std::string FReadBuffer;
  std::string FWriteBuffer;
};

/// Exactly `Size` bytes; shorter values are padded with zero bytes.
class TBytesField : public TBinaryField {
 public:
  explicit TBytesField(TComponent* AOwner);
  bool GetValue(std::string& Value) const override;

 protected:
  int GetDataSize() const override { return Size(); }
  void SetAsStringValue(const std::string& Value) override;
};

/// Up to `Size` bytes. The native value is a 16-bit length followed by the
/// bytes (`Size` + 2 bytes); longer values are cut to `Size`.
class TVarBytesField : public TBinaryField {
 public:
  explicit TVarBytesField(TComponent* AOwner);
  bool GetValue(std::string& Value) const override;

 protected:
  int GetDataSize() const override { return Size() + 2; }
  void SetAsStringValue(const std::string& Value) override;
};

}  // namespace zephrin
