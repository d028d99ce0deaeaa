// Blob fields: values through the dataset's blob stream.
#include "zephrin/db/BlobField.h"

#include "zephrin/db/DataSet.h"
#include "zephrin/db/DbMessages.h"
#include "zephrin/db/FieldDefs.h"
#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/Published.h"
#include "zephrin/rtl/StrUtils.h"
#include "zephrin/rtl/Stream.h"

namespace zephrin {

using namespace DbMessages;

namespace {

// Reads and writes blob values through streams that the dataset creates on request. Each access
// opens its own stream in OpenStream and lets it go when the call ends, so the field keeps no copy
// of the value. Strings, variants, files and other streams all go through that one point, and
// string access may also translate the text. The type test relies on the blob types lying next to
// each other in TFieldType.
bool IsBlobType(TFieldType Type) { return Type >= ftBlob && Type <= ftTypedBinary; }

}  // namespace

TBlobField::TBlobField(TComponent* AOwner) : TBlobField(AOwner, ftBlob) {}

TBlobField::TBlobField(TComponent* AOwner, TFieldType Type) : TField(AOwner) { SetDataType(Type); }

void TBlobField::SetBlobType(TFieldType Value) {
  CheckInactive();
  if (!IsBlobType(Value)) DatabaseErrorFmt(SNotBlobField, {DisplayName()}, DataSet());
  SetDataType(Value);
}

std::unique_ptr<TStream> TBlobField::OpenStream(TBlobStreamMode Mode) const {
  CheckDataSet();
  auto Stream = DataSet()->CreateBlobStream(const_cast<TBlobField*>(this), Mode);
  // A dataset without blob support returns null, as TDataSet itself does. Raising here lets the
  // callers use the stream without a check.
  if (!Stream) DatabaseErrorFmt(SNoBlobStream, {DisplayName()}, DataSet());
  return Stream;
}

std::int64_t TBlobField::BlobSize() const { return OpenStream(bmRead)->Size(); }

std::string TBlobField::GetAsString() const {
  auto Stream = OpenStream(bmRead);
  std::int64_t Size = Stream->Size();
  std::string Result(static_cast<std::size_t>(Size > 0 ? Size : 0), '\0');
  std::size_t Done = 0;
  // One Read may bring fewer bytes than asked for. If 100 are announced and the reads give 60, 30
  // and 0, the loop stops and the result is cut to 90.
  while (Done < Result.size()) {
    std::int64_t Count = Stream->Read(Result.data() + Done, static_cast<std::int64_t>(Result.size() - Done));
    if (Count <= 0) break;
    Done += static_cast<std::size_t>(Count);
  }
  Result.resize(Done);
  // The translation runs in place and its returned length is ignored, so the string keeps its
  // size.
  if (Transliterate() && !Result.empty()) DataSet()->Translate(Result.data(), Result.data(), false);
  return Result;
}

void TBlobField::SetAsStringValue(const std::string& Value) {
  auto Stream = OpenStream(bmWrite);
  if (Transliterate() && !Value.empty()) {
    // Translation overwrites its input, so it works on a copy of the caller's string.
    std::string Text = Value;
    DataSet()->Translate(Text.data(), Text.data(), true);
    Stream->WriteBuffer(Text.data(), static_cast<std::int64_t>(Text.size()));
  } else {
    Stream->WriteBuffer(Value.data(), static_cast<std::int64_t>(Value.size()));
  }
}

// The stream is opened for writing and dropped at once, so no bytes are written to the value.
void TBlobField::Clear() { OpenStream(bmWrite); }

void TBlobField::LoadFromStream(TStream& Stream) { OpenStream(bmWrite)->CopyFrom(Stream, 0); }

void TBlobField::SaveToStream(TStream& Stream) const {
  auto Blob = OpenStream(bmRead);
  Stream.CopyFrom(*Blob, 0);
}

void TBlobField::LoadFromFile(const std::string& FileName) {
  TFileStream File(FileName, fmOpenRead);
  LoadFromStream(File);
}

void TBlobField::SaveToFile(const std::string& FileName) const {
  TFileStream File(FileName, fmCreate);
  SaveToStream(File);
}

Variant TBlobField::GetAsVariant() const {
  // Null is tested first, because the string of an empty blob would look the same.
  if (IsNull()) return Null();
  return Variant(GetAsString());
}

void TBlobField::SetAsVariantValue(const Variant& Value) {
  if (VarIsClear(Value))
    Clear();
  else
    SetAsString(VarToStr(Value));
}

// For display, the kind of value: "(Memo)" when null, "(MEMO)" otherwise.
void TBlobField::GetText(std::string& Text, bool DisplayText) const {
  // Text for editing loads the value; the display form needs just the type name and the null
  // state.
  if (!DisplayText) {
    Text = GetAsString();
    return;
  }
  std::string Kind = FieldTypeName(DataType());
  if (!IsNull()) Kind = UpperCase(Kind);
  Text.assign(1, '(');
  Text.append(Kind);
  Text.push_back(')');
}

// Transliteration makes the string reads and writes of a memo pass through the dataset's
// Translate.
TMemoField::TMemoField(TComponent* AOwner) : TBlobField(AOwner, ftMemo) { SetTransliterate(true); }

TGraphicField::TGraphicField(TComponent* AOwner) : TBlobField(AOwner, ftGraphic) {}

namespace {

// Published properties, for form files: those of `TField`.
[[maybe_unused]] const bool BlobFieldsPublished = TPublished<TBlobField>("TBlobField", "TField").Done() &&
                                                  TPublished<TMemoField>("TMemoField", "TBlobField").Done() &&
                                                  TPublished<TGraphicField>("TGraphicField", "TBlobField").Done();

}  // namespace

}  // namespace zephrin
