// TODBCParams: the stored form "Data" inside component streams.
//
// The reader takes bytes that anyone may have written, so it checks every
// field before it uses it: lengths against the bytes left and the 2048-byte
// limit, ordinals against their enumerations, flags against 0 and 1, and
// each value against its data type. What does not pass raises the stream
// read error; the parameters read whole before it stay in the collection.
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "components/ParamNativeValue.h"
#include "zephrin/components/BinaryPropertyFiler.h"
#include "zephrin/components/Params.h"
#include "zephrin/engine/Messages.h"
#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/Stream.h"

namespace zephrin {

namespace {

constexpr char SStreamReadError[] = "Stream read error";
constexpr char STooManyParams[] = "Cannot save more than %d parameters";
constexpr char SParamNameTooLong[] = "Parameter '%s', cannot save a name longer than %d characters";

[[noreturn]] void StoredFormError() { throw EReadError(SStreamReadError); }

bool IsStoredBlobType(TFieldType T) {
  return T == ftBlob || T == ftGraphic || T == ftFmtMemo || T == ftParadoxOle || T == ftDBaseOle;
}

// Reads the fields of a stored form from a stream, never past the bytes the
// stream holds.
class TStoredFormReader {
 public:
  explicit TStoredFormReader(TStream& Stream) : FStream(Stream) {}

  std::uint64_t Unsigned(int Width) {
    std::uint8_t Bytes[4];
    FStream.ReadBuffer(Bytes, Width);
    return LoadLE(Bytes, Width);
  }
  // A count or length: 32-bit signed in version 2, else unsigned of
  // `Width` bytes; a negative one is refused.
  std::int64_t Length(bool Wide, int Width) {
    if (!Wide) return static_cast<std::int64_t>(Unsigned(Width));
    const auto Value = static_cast<std::int32_t>(Unsigned(4));
    if (Value < 0) StoredFormError();
    return Value;
  }
  std::uint8_t Byte() { return static_cast<std::uint8_t>(Unsigned(1)); }
  bool Flag() {
    const std::uint8_t Value = Byte();
    if (Value > 1) StoredFormError();
    return Value == 1;
  }
  // `Count` bytes; refused before anything is allocated when the stream
  // holds fewer.
  std::string Bytes(std::int64_t Count) {
    if (Count > FStream.Size() - FStream.Position()) StoredFormError();
    std::string Result(static_cast<std::size_t>(Count), '\0');
    if (Count > 0) FStream.ReadBuffer(Result.data(), Count);
    return Result;
  }
  void Into(void* Buffer, std::int64_t Count) {
    if (Count > 0) FStream.ReadBuffer(Buffer, Count);
  }

 private:
  TStream& FStream;
};

// True when `Size` bytes at `Data` hold a value of type `T` that its setter
// can take. Types without a stored value are left to `SetData`, which refuses
// them with its own message.
bool StoredValueValid(TFieldType T, const std::uint8_t* Data, std::int64_t Size) {
  const int Fixed = NativeFixedSize(T);
  if (Size < Fixed) return false;
  switch (T) {
    case ftString:
    case ftMemo: return Size > 0 && std::memchr(Data, 0, static_cast<std::size_t>(Size)) != nullptr;
    case ftDate: {
      const auto Day = static_cast<std::int32_t>(LoadLE(Data, 4));
      return Day >= MinDayNumber && Day <= MaxDayNumber;
    }
    case ftTime: {
      const auto MSecs = static_cast<std::int32_t>(LoadLE(Data, 4));
      return MSecs >= 0 && MSecs < MSecsPerDay;
    }
    case ftDateTime: return DateTimeMSecsValid(LoadDouble(Data));
    case ftBCD: {
      TBcd Bcd;
      std::memcpy(&Bcd, Data, sizeof Bcd);
      return BcdConvertible(Bcd);
    }
    default: return true;
  }
}

void AppendLE(std::vector<std::uint8_t>& Out, std::uint64_t Value, int Width) {
  std::uint8_t Bytes[8];
  StoreLE(Bytes, Value, Width);
  Out.insert(Out.end(), Bytes, Bytes + Width);
}

}  // namespace

void TODBCParams::DefineProperties(TBinaryPropertyFiler& Filer) {
  auto* Ancestor = dynamic_cast<TODBCParams*>(Filer.Ancestor());
  const bool HasData = Ancestor != nullptr ? !IsEqual(Ancestor) : Count() > 0;
  Filer.DefineBinaryProperty(
      "Data", [this](TStream& Stream) { ReadBinaryData(Stream); }, [this](TStream& Stream) { WriteBinaryData(Stream); },
      HasData);
}

void TODBCParams::ReadBinaryData(TStream& Stream) {
  Clear();
  TStoredFormReader Reader(Stream);
  const auto Version = static_cast<std::uint16_t>(Reader.Unsigned(2));
  if (Version > 2) DatabaseError(SInvalidVersion);
  const bool Wide = Version == 2;
  const std::int64_t Count = Reader.Length(Wide, 2);
  std::array<std::uint8_t, ParamMaxStoredData> Data{};
  for (std::int64_t I = 0; I < Count; ++I) {
    // The parameter joins the collection only once it has been read whole.
    auto Param = std::make_unique<TODBCParam>(nullptr, ptUnknown);
    Param->SetName(Reader.Bytes(Reader.Length(Wide, 1)));
    const std::uint8_t Direction = Reader.Byte();
    const std::uint8_t Type = Reader.Byte();
    // The stored form holds the field types up to ftCursor only.
    if (Direction > ptResult || Type > ftCursor) StoredFormError();
    Param->SetParamType(static_cast<TODBCParamType>(Direction));
    Param->SetDataTypeDirect(static_cast<TFieldType>(Type));
    if (Type != ftUnknown) {
      const std::int64_t Size = Reader.Length(Wide, 2);
      if (Size > ParamMaxStoredData) StoredFormError();
      Reader.Into(Data.data(), Size);
      const auto T = static_cast<TFieldType>(Type);
      if (IsStoredBlobType(T)) {
        Param->SetBlobData(Data.data(), static_cast<int>(Size));
      } else {
        if (!StoredValueValid(T, Data.data(), Size)) StoredFormError();
        Param->SetData(Data.data());
      }
    }
    Param->SetIsNull(Reader.Flag());
    Param->SetBound(Reader.Flag());
    AddParam(Param.release());
  }
}

void TODBCParams::WriteBinaryData(TStream& Stream) const {
  if (Count() > ParamMaxStoredCount) DatabaseErrorFmt(STooManyParams, {ParamMaxStoredCount});
  // The whole form is built first, so that a refused parameter leaves the
  // stream untouched.
  std::vector<std::uint8_t> Out;
  AppendLE(Out, GetVersion(), 2);
  AppendLE(Out, static_cast<std::uint64_t>(Count()), 2);
  std::array<std::uint8_t, ParamMaxStoredData> Data{};
  for (int I = 0; I < Count(); ++I) {
    const TODBCParam* Param = Resolve(I);
    const std::string& Name = Param->Name();
    if (Name.size() > static_cast<std::size_t>(ParamMaxStoredName))
      DatabaseErrorFmt(SParamNameTooLong, {Name, ParamMaxStoredName});
    AppendLE(Out, Name.size(), 1);
    Out.insert(Out.end(), Name.begin(), Name.end());
    AppendLE(Out, Param->ParamType(), 1);
    AppendLE(Out, Param->DataType(), 1);
    if (Param->DataType() != ftUnknown) {
      const int Size = Param->GetDataSize();
      if (Size > ParamMaxStoredData) DatabaseErrorFmt(SParamTooBig, {Name, ParamMaxStoredData});
      Param->GetData(Data.data());
      AppendLE(Out, static_cast<std::uint64_t>(Size), 2);
      Out.insert(Out.end(), Data.begin(), Data.begin() + Size);
    }
    AppendLE(Out, Param->IsNull() ? 1 : 0, 1);
    AppendLE(Out, Param->Bound() ? 1 : 0, 1);
  }
  Stream.WriteBuffer(Out.data(), static_cast<std::int64_t>(Out.size()));
}

}  // namespace zephrin
