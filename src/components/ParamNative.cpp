// TODBCParam: the value in the native field-buffer formats of its data type,
// and the record-buffer form that queries and stored procedures bind.
#include <cmath>
#include <cstring>
#include <string>

#include "components/ParamNativeValue.h"
#include "zephrin/components/Param.h"
#include "zephrin/engine/BcdConvert.h"
#include "zephrin/engine/Messages.h"
#include "zephrin/rtl/DateTime.h"
#include "zephrin/rtl/Exceptions.h"

namespace zephrin {

namespace {

bool IsBlobType(TFieldType T) {
  switch (T) {
    case ftBlob:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle: return true;
    default: return false;
  }
}

// Types whose record-buffer slot holds a reference instead of the bytes
// (strings too, when longer than 255 characters).
bool IsByReferenceType(TFieldType T) { return T == ftMemo || IsBlobType(T); }

// The time stamp of a date or date-time value whose day lies in the calendar
// (0001-01-01 to 9999-12-31). Any other day is refused here, so that no
// stored form holds a value that its reader would refuse.
TTimeStamp CalendarTimeStamp(TDateTime Value, const char* What, const std::string& Name) {
  const TTimeStamp TS = DateTimeToTimeStamp(Value);
  if (TS.Date < MinDayNumber || TS.Date > MaxDayNumber)
    throw EConvertError(std::string("Invalid ") + What + " value for parameter '" + Name + "'");
  return TS;
}

}  // namespace

// Native values are little-endian, whatever the machine.
void StoreLE(std::uint8_t* Dest, std::uint64_t Value, int Width) {
  for (int I = 0; I < Width; ++I) Dest[I] = static_cast<std::uint8_t>(Value >> (8 * I));
}

std::uint64_t LoadLE(const std::uint8_t* Src, int Width) {
  std::uint64_t Value = 0;
  for (int I = 0; I < Width; ++I) Value |= static_cast<std::uint64_t>(Src[I]) << (8 * I);
  return Value;
}

void StoreDouble(std::uint8_t* Dest, double Value) {
  std::uint64_t Bits;
  std::memcpy(&Bits, &Value, sizeof Bits);
  StoreLE(Dest, Bits, 8);
}

double LoadDouble(const std::uint8_t* Src) {
  const std::uint64_t Bits = LoadLE(Src, 8);
  double Value;
  std::memcpy(&Value, &Bits, sizeof Value);
  return Value;
}

int NativeFixedSize(TFieldType T) {
  switch (T) {
    case ftSmallint:
    case ftWord:
    case ftBoolean: return 2;
    case ftInteger:
    case ftAutoInc:
    case ftDate:
    case ftTime: return 4;
    case ftFloat:
    case ftCurrency:
    case ftDateTime: return 8;
    case ftBCD: return static_cast<int>(sizeof(TBcd));
    default: return 0;
  }
}

bool DateTimeMSecsValid(double MSecs) {
  if (!std::isfinite(MSecs)) return false;
  const double Rounded = std::nearbyint(MSecs);
  return Rounded >= static_cast<double>(MSecsPerDay) * MinDayNumber &&
         Rounded < static_cast<double>(MSecsPerDay) * (MaxDayNumber + 1.0);
}

bool BcdConvertible(const TBcd& Bcd) {
  if (Bcd.Precision == 0 || Bcd.Precision > MaxBcdPrecision) return false;
  for (int I = 0; I < Bcd.Precision; ++I) {
    const std::uint8_t Byte = Bcd.Fraction[I / 2];
    const int Digit = (I % 2 == 0) ? (Byte >> 4) : (Byte & 0x0F);
    if (Digit > 9) return false;
  }
  Currency Value = 0;
  return ODBCFMTBCDToCurr(Bcd, Value);
}

int TODBCParam::GetDataSize() const {
  switch (FDataType) {
    case ftString:
    case ftMemo: return static_cast<int>(FData.AsString().size()) + 1;
    case ftSmallint:
    case ftWord:
    case ftBoolean:
    case ftInteger:
    case ftAutoInc:
    case ftDate:
    case ftTime:
    case ftFloat:
    case ftCurrency:
    case ftDateTime:
    case ftBCD: return NativeFixedSize(FDataType);
    case ftBlob:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle: return static_cast<int>(FData.AsString().size());
    case ftCursor: return 0;
    case ftTypedBinary:
    case ftBytes:
    case ftVarBytes: DatabaseErrorFmt(SFieldUnsupportedType, {FName});
    default: DatabaseErrorFmt(SFieldUndefinedType, {FName});
  }
}

void TODBCParam::GetData(void* Buffer) const {
  auto* Dest = static_cast<std::uint8_t*>(Buffer);
  switch (FDataType) {
    case ftString:
    case ftMemo: {
      const std::string Text = FData.AsString();
      std::memcpy(Dest, Text.data(), Text.size());
      Dest[Text.size()] = 0;
      break;
    }
    case ftSmallint: StoreLE(Dest, static_cast<std::uint16_t>(FData.AsSmallint()), 2); break;
    case ftWord: {
      const int Value = FData.AsInteger();
      if (Value < 0 || Value > 0xFFFF)
        throw EVariantError("Overflow while converting variant of type (" + VarTypeAsText(FData.VType()) +
                            ") into type (Word)");
      StoreLE(Dest, static_cast<std::uint16_t>(Value), 2);
      break;
    }
    case ftBoolean:
      // True is all bits set, as the framework's Boolean conversion gives it.
      StoreLE(Dest, FData.AsBoolean() ? 0xFFFFu : 0u, 2);
      break;
    case ftInteger:
    case ftAutoInc: StoreLE(Dest, static_cast<std::uint32_t>(FData.AsInteger()), 4); break;
    case ftDate: {
      const TTimeStamp TS = CalendarTimeStamp(FData.AsDateTime(), "date", FName);
      StoreLE(Dest, static_cast<std::uint32_t>(TS.Date), 4);
      break;
    }
    case ftTime: StoreLE(Dest, static_cast<std::uint32_t>(DateTimeToTimeStamp(FData.AsDateTime()).Time), 4); break;
    case ftFloat:
    case ftCurrency: StoreDouble(Dest, FData.AsDouble()); break;
    case ftDateTime:
      StoreDouble(Dest,
                  static_cast<double>(TimeStampToMSecs(CalendarTimeStamp(FData.AsDateTime(), "date and time", FName))));
      break;
    case ftBCD: {
      TBcd Bcd{};
      ODBCCurrToFMTBCD(FData.AsCurrency(), Bcd, 32, 4);
      std::memcpy(Dest, &Bcd, sizeof Bcd);
      break;
    }
    case ftBlob:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary: {
      const std::string Bytes = FData.AsString();
      std::memcpy(Dest, Bytes.data(), Bytes.size());
      break;
    }
    case ftCursor: break;
    case ftBytes:
    case ftVarBytes: DatabaseErrorFmt(SFieldUnsupportedType, {FName});
    default: DatabaseErrorFmt(SFieldUndefinedType, {FName});
  }
}

void TODBCParam::SetData(const void* Buffer) {
  const auto* Src = static_cast<const std::uint8_t*>(Buffer);
  switch (FDataType) {
    case ftString: SetAsString(reinterpret_cast<const char*>(Src)); break;
    case ftMemo: SetAsMemo(reinterpret_cast<const char*>(Src)); break;
    case ftSmallint: SetAsSmallInt(static_cast<std::int16_t>(LoadLE(Src, 2))); break;
    case ftWord: SetAsWord(static_cast<std::uint16_t>(LoadLE(Src, 2))); break;
    case ftBoolean: SetAsBoolean(LoadLE(Src, 2) != 0); break;
    case ftInteger: SetAsInteger(static_cast<std::int32_t>(LoadLE(Src, 4))); break;
    case ftDate: {
      const auto Day = static_cast<std::int32_t>(LoadLE(Src, 4));
      SetAsDate(TimeStampToDateTime(TTimeStamp{0, Day}));
      break;
    }
    case ftTime: {
      const auto MSecs = static_cast<std::int32_t>(LoadLE(Src, 4));
      SetAsTime(TimeStampToDateTime(TTimeStamp{MSecs, DateDelta}));
      break;
    }
    case ftFloat: SetAsFloat(LoadDouble(Src)); break;
    case ftCurrency: SetAsCurrency(LoadDouble(Src)); break;
    case ftDateTime: {
      const double MSecs = LoadDouble(Src);
      // A count that is no number or lies outside the calendar has no time
      // stamp; converting it would overflow.
      if (!DateTimeMSecsValid(MSecs)) throw EConvertError("Invalid date and time value for parameter '" + FName + "'");
      const auto Whole = static_cast<std::int64_t>(std::nearbyint(MSecs));
      SetAsDateTime(TimeStampToDateTime(MSecsToTimeStamp(Whole)));
      break;
    }
    case ftBCD: {
      TBcd Bcd;
      std::memcpy(&Bcd, Src, sizeof Bcd);
      // The conversion works in 64 digits; a longer record would be read
      // past its end.
      if (Bcd.Precision > MaxBcdPrecision) throw EConvertError("Invalid BCD value for parameter '" + FName + "'");
      Currency Value = 0;
      ODBCFMTBCDToCurr(Bcd, Value);
      SetAsBCD(Value);
      break;
    }
    case ftCursor: FData = Variant(0); break;
    case ftAutoInc:
    case ftBlob:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftBytes:
    case ftVarBytes: DatabaseErrorFmt(SFieldUnsupportedType, {FName});
    default: DatabaseErrorFmt(SFieldUndefinedType, {FName});
  }
}

namespace {

// Whether the parameter's value goes into its record-buffer slot by
// reference.
bool BoundByReference(TFieldType T, const Variant& Data) {
  if (IsByReferenceType(T)) return true;
  return T == ftString && Data.AsString().size() > 255;
}

}  // namespace

int TODBCParam::RecBufDataSize() const { return BoundByReference(FDataType, FData) ? ParamRefSlotSize : GetDataSize(); }

void TODBCParam::RecBufGetData(void* Buffer) {
  if (!BoundByReference(FDataType, FData)) {
    GetData(Buffer);
    return;
  }
  // The slot points at a copy the parameter keeps, so that it stays valid
  // until the value changes or the slot is filled again.
  std::string Text = FData.AsString();
  if (Text != FRefText) FRefText = std::move(Text);
  auto* Slot = static_cast<std::uint8_t*>(Buffer);
  std::memset(Slot, 0, ParamRefSlotSize);
  const char* Bytes = FRefText.data();
  std::memcpy(Slot, &Bytes, sizeof Bytes);
  StoreLE(Slot + ParamRefCountOffset, static_cast<std::uint32_t>(FRefText.size()), 4);
}

}  // namespace zephrin
