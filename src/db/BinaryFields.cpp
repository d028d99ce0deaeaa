// Fixed-size and variable-size byte fields.
#include "zephrin/db/BinaryFields.h"

#include <cstdint>
#include <cstring>
#include "zephrin/rtl/Published.h"

namespace zephrin {

// Keeps the raw bytes of a column and converts them to and from strings and variants. The two
// derived kinds differ in layout: one fills its whole width, the other stores a length in front.
// Reads bring the record's bytes through GetData into one scratch buffer, and writes build the
// full image in another before SetData. Variants take the same string path, so GetValue and
// SetAsStringValue are the places that know the layout.
TBinaryField::TBinaryField(TComponent* AOwner, TFieldType Type) : TField(AOwner) {
  SetDataType(Type);
  SetSize(16);
}

void TBinaryField::Bind(bool Binding) {
  TField::Bind(Binding);
  if (!Binding) return;
  // The dataset sets the column's size before it binds the field, so both buffers get their
  // working length here.
  ReadBuffer();
  WriteBuffer();
}

// Reads of this field share the buffer, so its bytes last until the next read; GetValue copies
// them out.
std::string& TBinaryField::ReadBuffer() const {
  auto Size = static_cast<std::size_t>(GetDataSize());
  if (FReadBuffer.size() != Size) FReadBuffer.assign(Size, '\0');
  return FReadBuffer;
}

std::string& TBinaryField::WriteBuffer() {
  auto Size = static_cast<std::size_t>(GetDataSize());
  if (FWriteBuffer.size() != Size) FWriteBuffer.assign(Size, '\0');
  return FWriteBuffer;
}

std::string TBinaryField::GetAsString() const {
  std::string Result;
  GetValue(Result);
  return Result;
}

Variant TBinaryField::GetAsVariant() const {
  std::string Bytes;
  if (!GetValue(Bytes)) return Null();
  // An empty value that is not null becomes an array with bounds 0 to -1, which keeps it apart
  // from Null.
  if (Bytes.empty()) return VarArrayCreate(0, -1, varByte);
  Variant Result = VarArrayCreate(0, static_cast<int>(Bytes.size()) - 1, varByte);
  // The cast through an unsigned byte makes 0xFF arrive as 255 and not as -1.
  for (std::size_t I = 0; I < Bytes.size(); ++I)
    Result.PutElement(static_cast<int>(I), Variant(static_cast<std::uint8_t>(Bytes[I])));
  return Result;
}

void TBinaryField::SetAsVariantValue(const Variant& Value) {
  if (VarIsClear(Value)) {
    Clear();
  } else if (Value.IsArray()) {
    std::string Bytes;
    // The array's own bounds are used: bounds 5 to 7 give three bytes, bounds 0 to -1 an empty
    // string.
    for (int I = Value.ArrayLowBound(); I <= Value.ArrayHighBound(); ++I)
      Bytes.push_back(static_cast<char>(Value.GetElement(I).AsByte()));
    SetAsString(Bytes);
  } else {
    SetAsString(VarToStr(Value));
  }
}

TBytesField::TBytesField(TComponent* AOwner) : TBinaryField(AOwner, ftBytes) {}

bool TBytesField::GetValue(std::string& Value) const {
  std::string& Buffer = ReadBuffer();
  if (!GetData(Buffer.data())) {
    Value.clear();
    return false;
  }
  Value.assign(Buffer.data(), Buffer.size());
  return true;
}

void TBytesField::SetAsStringValue(const std::string& Value) {
  std::string& Buffer = WriteBuffer();
  // With a width of 16, a value of 5 bytes is followed by 11 zeros and one of 20 bytes is cut to
  // 16. Reading returns the padding too.
  std::size_t Length = std::min(Value.size(), Buffer.size());
  std::memcpy(Buffer.data(), Value.data(), Length);
  std::memset(Buffer.data() + Length, 0, Buffer.size() - Length);
  SetData(Buffer.data());
}

TVarBytesField::TVarBytesField(TComponent* AOwner) : TBinaryField(AOwner, ftVarBytes) {}

// A 16-bit length, then the bytes.
bool TVarBytesField::GetValue(std::string& Value) const {
  std::string& Buffer = ReadBuffer();
  if (!GetData(Buffer.data())) {
    Value.clear();
    return false;
  }
  std::uint16_t Length = 0;
  std::memcpy(&Length, Buffer.data(), sizeof Length);
  // A stored length beyond the buffer is cut: with 18 bytes, a length of 40 yields 16.
  std::size_t Count = std::min<std::size_t>(Length, Buffer.size() - sizeof Length);
  Value.assign(Buffer.data() + sizeof Length, Count);
  return true;
}

void TVarBytesField::SetAsStringValue(const std::string& Value) {
  std::string& Buffer = WriteBuffer();
  std::size_t Room = Buffer.size() - sizeof(std::uint16_t);
  auto Length = static_cast<std::uint16_t>(std::min(Value.size(), Room));
  std::memcpy(Buffer.data(), &Length, sizeof Length);
  std::memcpy(Buffer.data() + sizeof Length, Value.data(), Length);
  std::memset(Buffer.data() + sizeof Length + Length, 0, Room - Length);
  SetData(Buffer.data());
}

namespace {

// Published properties, for form files: those of `TField`.
[[maybe_unused]] const bool BinaryFieldsPublished = TPublished<TBinaryField>("TBinaryField", "TField").Done() &&
                                                    TPublished<TBytesField>("TBytesField", "TBinaryField").Done() &&
                                                    TPublished<TVarBytesField>("TVarBytesField", "TBinaryField").Done();

}  // namespace

}  // namespace zephrin
