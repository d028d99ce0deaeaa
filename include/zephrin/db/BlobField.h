// Blob fields: long values read and written through the dataset's blob
// stream.
#pragma once

#include <memory>
#include <string>

#include "zephrin/db/Field.h"

namespace zephrin {

class TStream;

/// A blob field. It has no value in the record buffer: every read and write
/// goes through `TDataSet::CreateBlobStream`. `BlobType` is one of `ftBlob`,
/// `ftMemo`, `ftGraphic`, `ftFmtMemo`, `ftParadoxOle`, `ftDBaseOle`,
/// `ftTypedBinary`; the OLE kinds and typed binary are blob fields of that
/// type. `Modified` is set by the dataset's blob stream when it wrote the
/// value during the current edit, and cleared when the edit ends.
class TBlobField : public TField {
 public:
  explicit TBlobField(TComponent* AOwner);

  TFieldType BlobType() const { return DataType(); }
  /// Sets the blob kind; a type that is not a blob type raises.
  void SetBlobType(TFieldType Value);
  bool Modified() const { return FModified; }
  void SetModified(bool Value) { FModified = Value; }
  bool IsBlob() const override { return true; }
  /// Size of the value in bytes (through the blob stream).
  std::int64_t BlobSize() const;

  /// Replaces the value with the whole of `Stream`.
  void LoadFromStream(TStream& Stream);
  /// Writes the value to `Stream` at its position.
  void SaveToStream(TStream& Stream) const;
  void LoadFromFile(const std::string& FileName);
  void SaveToFile(const std::string& FileName) const;
  /// Empties the value (a write stream that writes nothing).
  void Clear() override;

 protected:
  TBlobField(TComponent* AOwner, TFieldType Type);
  std::string GetAsString() const override;
  void SetAsStringValue(const std::string& Value) override;
  Variant GetAsVariant() const override;
  void SetAsVariantValue(const Variant& Value) override;
  void GetText(std::string& Text, bool DisplayText) const override;
  /// Opens the dataset's blob stream; raises when the dataset has none.
  std::unique_ptr<TStream> OpenStream(TBlobStreamMode Mode) const;

 private:
  bool FModified = false;
};

/// A text blob (`ftMemo`, or `ftFmtMemo` for formatted text); its bytes pass
/// through the dataset's `Translate`.
class TMemoField : public TBlobField {
 public:
  explicit TMemoField(TComponent* AOwner);
};

/// A picture blob (`ftGraphic`).
class TGraphicField : public TBlobField {
 public:
  explicit TGraphicField(TComponent* AOwner);
};

}  // namespace zephrin
