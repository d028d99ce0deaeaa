// TODBCParam: value setters and getters, assignment between parameters,
// comparison and loading blob values.
#include "zephrin/components/Param.h"

#include "zephrin/components/Params.h"
#include "zephrin/engine/Messages.h"
#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/Stream.h"

namespace zephrin {

namespace {

// The data type `SetAsVariant` gives a value of kind `VarType`.
TFieldType DataTypeOfVariant(std::uint16_t VarType) {
  switch (VarType) {
    case varSmallint: return ftSmallint;
    case varInteger: return ftInteger;
    case varSingle:
    case varDouble: return ftFloat;
    case varCurrency: return ftBCD;
    case varDate: return ftDateTime;
    case varOleStr:
    case varString: return ftString;
    case varBoolean: return ftBoolean;
    default: return ftUnknown;  // empty, null, byte, arrays and the rest
  }
}

}  // namespace

TODBCParam::TODBCParam(TODBCParams* AParamList, TODBCParamType AParamType)
    : FParamList(nullptr), FData(0), FParamType(AParamType) {
  // Without a list the parameter stands alone, and the destructor has nothing to leave.
  if (AParamList != nullptr) AParamList->AddParam(this);
  SetDataType(ftUnknown);
  FBound = false;
}

TODBCParam::~TODBCParam() {
  if (FParamList != nullptr) FParamList->RemoveParam(this);
}

void TODBCParam::AssignParam(const TODBCParam* Param) {
  if (Param == nullptr) return;
  // The type comes first because SetDataType wipes the value.
  SetDataType(Param->FDataType);
  if (Param->FIsNull) {
    Clear();
  } else {
    InitValue();
    FData = Param->FData;
  }
  // Copied after InitValue, which would otherwise leave the parameter bound even when the source
  // is not.
  FBound = Param->FBound;
  FName = Param->FName;
  // A direction already known is kept; only an unknown one is taken from the source.
  if (FParamType == ptUnknown) FParamType = Param->FParamType;
}

// Keeps the data type and the bound flag. The integer 0 is a placeholder that lets the numeric
// getters return 0 for a null parameter.
void TODBCParam::Clear() {
  FIsNull = true;
  FData = Variant(0);
}

void TODBCParam::InitValue() {
  FBound = true;
  FIsNull = false;
}

// Resets the value, so setters call this before they store theirs. Code that must keep the value
// assigns FDataType directly. The null and bound flags stay as they are.
void TODBCParam::SetDataType(TFieldType Value) {
  FData = Variant(0);
  FDataType = Value;
}

bool TODBCParam::IsEqual(const TODBCParam* Value) const {
  // The variant kinds must match before the values are compared, so integer 1 and double 1.0 count
  // as different. The owning list plays no part.
  return Value != nullptr && FData.VType() == Value->FData.VType() && VarCompareValue(FData, Value->FData) == vrEqual &&
         FName == Value->FName && FDataType == Value->FDataType && FIsNull == Value->FIsNull &&
         FBound == Value->FBound && FParamType == Value->FParamType;
}

void TODBCParam::LoadFromFile(const std::string& FileName, TFieldType BlobType) {
  TFileStream Stream(FileName, fmOpenRead);
  LoadFromStream(Stream, BlobType);
}

void TODBCParam::LoadFromStream(TStream& Stream, TFieldType BlobType) {
  InitValue();
  FDataType = BlobType;
  // Everything from the position to the end of the stream.
  const std::int64_t Count = Stream.Size() - Stream.Position();
  // A stream of 100 bytes at position 10 yields 90 bytes. At or past the end the result is an
  // empty value that is not null.
  std::string Bytes(Count > 0 ? static_cast<std::size_t>(Count) : 0, '\0');
  if (!Bytes.empty()) Stream.ReadBuffer(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
  FData = Variant(std::move(Bytes));
}

void TODBCParam::SetBlobData(const void* Buffer, int Size) {
  std::string Bytes;
  // With a size of zero or less Buffer is not read, so it may be null, and the blob becomes empty.
  if (Size > 0) Bytes.assign(static_cast<const char*>(Buffer), static_cast<std::size_t>(Size));
  SetAsBlob(Bytes);
}

void TODBCParam::SetAsBoolean(bool Value) {
  InitValue();
  SetDataType(ftBoolean);
  FData = Variant(Value);
}

void TODBCParam::SetAsFloat(double Value) {
  InitValue();
  SetDataType(ftFloat);
  FData = Variant(Value);
}

void TODBCParam::SetAsCurrency(double Value) {
  SetAsFloat(Value);
  // Set directly, since SetDataType would wipe the value SetAsFloat has just stored. The word,
  // smallint, time and date-time setters rely on the same order.
  FDataType = ftCurrency;
}

void TODBCParam::SetAsBCD(Currency Value) {
  InitValue();
  FData = Variant::FromCurrency(Value);
  FDataType = ftBCD;
}

void TODBCParam::SetAsInteger(std::int32_t Value) {
  InitValue();
  SetDataType(ftInteger);
  FData = Variant(static_cast<int>(Value));
}

void TODBCParam::SetAsWord(std::int32_t Value) {
  SetAsInteger(Value);
  // The range is not checked here: 70000 is stored as it is, and GetData raises an error when it
  // has to fit 16 bits.
  FDataType = ftWord;
}

void TODBCParam::SetAsSmallInt(std::int32_t Value) {
  SetAsInteger(Value);
  FDataType = ftSmallint;
}

void TODBCParam::SetAsString(const std::string& Value) {
  InitValue();
  SetDataType(ftString);
  FData = Variant(Value);
}

void TODBCParam::SetAsMemo(const std::string& Value) {
  InitValue();
  SetDataType(ftMemo);
  FData = Variant(Value);
}

void TODBCParam::SetAsBlob(const std::string& Value) {
  InitValue();
  SetDataType(ftBlob);
  FData = Variant(Value);
}

void TODBCParam::SetAsDate(TDateTime Value) {
  InitValue();
  SetDataType(ftDate);
  FData = Variant::FromDateTime(Value);
}

void TODBCParam::SetAsTime(TDateTime Value) {
  SetAsDate(Value);
  // The date part stays in the value; the type decides which part GetData writes.
  FDataType = ftTime;
}

void TODBCParam::SetAsDateTime(TDateTime Value) {
  SetAsDate(Value);
  FDataType = ftDateTime;
}

void TODBCParam::SetAsVariant(const Variant& Value) {
  InitValue();
  // Replaces any earlier type with the one that fits the variant, whereas SetText converts to the
  // type already set.
  SetDataType(DataTypeOfVariant(Value.VType()));
  FData = Value;
}

void TODBCParam::SetText(const std::string& Value) {
  InitValue();
  // Only an untyped parameter becomes a string. With ftInteger already set, "42" ends up as the
  // integer 42; memo and blob types keep the text unconverted.
  if (FDataType == ftUnknown) SetDataType(ftString);
  FData = Variant(Value);
  // The converted value replaces the text only when the conversion succeeds.
  switch (FDataType) {
    case ftSmallint:
    case ftInteger:
    case ftWord: FData = FData.AsType(varInteger); break;
    case ftBoolean: FData = FData.AsType(varBoolean); break;
    case ftFloat:
    case ftCurrency: FData = FData.AsType(varDouble); break;
    case ftBCD: FData = FData.AsType(varCurrency); break;
    case ftDate:
    case ftTime:
    case ftDateTime: FData = FData.AsType(varDate); break;
    default: break;
  }
}

bool TODBCParam::GetAsBoolean() const { return FData.AsBoolean(); }

double TODBCParam::GetAsFloat() const { return FData.AsDouble(); }

Currency TODBCParam::GetAsBCD() const { return FData.AsCurrency(); }

std::int32_t TODBCParam::GetAsInteger() const { return FData.AsInteger(); }

std::string TODBCParam::GetAsMemo() const { return FData.AsString(); }

TDateTime TODBCParam::GetAsDateTime() const {
  if (FIsNull) return 0;
  return FData.AsDateTime();
}

std::string TODBCParam::GetAsString() const {
  // Without this test a null parameter would show its placeholder as "0".
  if (FIsNull) return std::string();
  switch (FDataType) {
    case ftBoolean: return FData.AsBoolean() ? STextTrue : STextFalse;
    case ftDate:
    case ftTime:
    case ftDateTime: return DateTimeToStr(FData.AsDouble());
    default: return FData.AsString();
  }
}

// A null parameter returns the placeholder 0, not a null variant, so callers must check the null
// flag themselves, as AssignTo does.
Variant TODBCParam::GetAsVariant() const { return FData; }

}  // namespace zephrin
