// Parameter values in the native field-buffer formats and the record-buffer
// form that statements bind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zephrin/components/Param.h"
#include "zephrin/rtl/DateTime.h"
#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/Stream.h"

namespace zephrin {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes DataOf(const TODBCParam& P) {
  // Eight guard bytes follow the reported size; they are checked after the call and cut off, so
  // callers compare exactly the parameter's own bytes.
  Bytes Out(static_cast<std::size_t>(P.GetDataSize()) + 8, 0xCC);
  P.GetData(Out.data());
  // Nothing is written past the size the parameter reports.
  for (std::size_t I = Out.size() - 8; I < Out.size(); ++I) EXPECT_EQ(Out[I], 0xCC);
  Out.resize(Out.size() - 8);
  return Out;
}

Bytes DoubleBytes(double V) {
  Bytes Out(8);
  std::memcpy(Out.data(), &V, 8);
  return Out;
}

std::string MessageOf(const std::function<void()>& F) {
  try {
    F();
  } catch (const EDatabaseError& E) {
    // Only database errors become text. Other exceptions pass through and fail the test, so a
    // wrong exception type is not mistaken for a message.
    return E.Message();
  }
  return "(no error)";
}

// The native bytes of each type, and the value SetData makes of them.
TEST(ParamNative, EachTypeWritesAndReadsItsFormat) {
  struct Case {
    const char* What;
    void (*Set)(TODBCParam&);
    TFieldType Type;
    Bytes Expected;
  };
  const TDateTime Moment = EncodeDate(2000, 2, 29) + EncodeTime(6, 0, 0, 0);
  // Set is a plain function pointer, so its lambdas cannot capture; a static local can be used
  // without capturing.
  static TDateTime SMoment;
  SMoment = Moment;
  // Integers are stored low byte first: -2 is 0xFFFE in 16 bits and gives FE FF. A boolean takes
  // two bytes, a string adds a terminator, and a date with time is a double counting milliseconds,
  // days times MSecsPerDay plus the time of day.
  const Case Cases[] = {
      {"String", [](TODBCParam& P) { P.SetAsString("ab"); }, ftString, {'a', 'b', 0}},
      {"Memo", [](TODBCParam& P) { P.SetAsMemo("m"); }, ftMemo, {'m', 0}},
      {"SmallInt", [](TODBCParam& P) { P.SetAsSmallInt(-2); }, ftSmallint, {0xFE, 0xFF}},
      {"Word", [](TODBCParam& P) { P.SetAsWord(65535); }, ftWord, {0xFF, 0xFF}},
      {"Boolean false", [](TODBCParam& P) { P.SetAsBoolean(false); }, ftBoolean, {0, 0}},
      {"Integer", [](TODBCParam& P) { P.SetAsInteger(42); }, ftInteger, {42, 0, 0, 0}},
      {"Negative integer", [](TODBCParam& P) { P.SetAsInteger(-1); }, ftInteger, {0xFF, 0xFF, 0xFF, 0xFF}},
      // 2000-02-29 is day 730179 (0x000B2443).
      {"Date", [](TODBCParam& P) { P.SetAsDate(SMoment); }, ftDate, {0x43, 0x24, 0x0B, 0x00}},
      // Six hours: 21600000 ms (0x01499700).
      {"Time", [](TODBCParam& P) { P.SetAsTime(SMoment); }, ftTime, {0x00, 0x97, 0x49, 0x01}},
      {"Float", [](TODBCParam& P) { P.SetAsFloat(-0.25); }, ftFloat, DoubleBytes(-0.25)},
      {"Currency", [](TODBCParam& P) { P.SetAsCurrency(1.5); }, ftCurrency, DoubleBytes(1.5)},
      {"DateTime", [](TODBCParam& P) { P.SetAsDateTime(SMoment); }, ftDateTime,
       DoubleBytes(730179.0 * MSecsPerDay + 21600000.0)},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    TODBCParam P(nullptr);
    C.Set(P);
    ASSERT_EQ(P.DataType(), C.Type);
    const Bytes Data = DataOf(P);
    EXPECT_EQ(Data, C.Expected);

    TODBCParam Back(nullptr);
    // The bytes carry no type, so it must be set before SetData can interpret them. Writing the
    // result out again and comparing bytes closes the round trip.
    Back.SetDataType(C.Type);
    Back.SetData(Data.data());
    EXPECT_EQ(Back.DataType(), C.Type);
    EXPECT_TRUE(Back.Bound());
    EXPECT_EQ(DataOf(Back), C.Expected);
  }
}

TEST(ParamNative, BooleanTrueIsNonzeroAndAnyNonzeroReadsTrue) {
  TODBCParam P(nullptr);
  P.SetAsBoolean(true);
  const Bytes Data = DataOf(P);
  ASSERT_EQ(Data.size(), 2u);
  // Which of the two bytes is set is left open; only that the pair is not zero.
  EXPECT_TRUE(Data[0] != 0 || Data[1] != 0);
  // The first byte is zero on purpose: reading just that one would give false.
  const std::uint8_t Two[] = {0, 2};
  P.SetData(Two);
  EXPECT_TRUE(P.GetAsBoolean());
}

TEST(ParamNative, DateAndTimeFromDayAndMilliseconds) {
  TODBCParam P(nullptr);
  P.SetDataType(ftDate);
  // 0x000A955A is 693594, the day on which TDateTime counts zero. The date used above, day 730179,
  // lies 36585 days later.
  const std::uint8_t Day693594[] = {0x5A, 0x95, 0x0A, 0x00};
  P.SetData(Day693594);
  EXPECT_EQ(P.DataType(), ftDate);
  EXPECT_EQ(P.GetAsDateTime(), 0.0);  // 1899-12-30 at midnight

  P.SetDataType(ftTime);
  // 21600000 ms out of 86400000 in a day is 0.25.
  const std::uint8_t SixHours[] = {0x00, 0x97, 0x49, 0x01};
  P.SetData(SixHours);
  EXPECT_DOUBLE_EQ(P.GetAsDateTime(), 0.25);  // the date part is 1899-12-30
}

TEST(ParamNative, DateTimeRoundsToWholeMilliseconds) {
  TODBCParam P(nullptr);
  P.SetDataType(ftDateTime);
  // A double of this size still resolves about a hundredth of a millisecond, so the extra 0.4
  // really reaches SetData and is rounded away there.
  const Bytes Data = DoubleBytes(730179.0 * MSecsPerDay + 21600000.4);
  P.SetData(Data.data());
  EXPECT_EQ(DataOf(P), DoubleBytes(730179.0 * MSecsPerDay + 21600000.0));
  // Not a number, far too large, and negative: none of them can be turned into a date, and each
  // must raise instead of being rounded.
  for (double Bad : {std::nan(""), 1e300, -5.0}) {
    const Bytes B = DoubleBytes(Bad);
    EXPECT_THROW(P.SetData(B.data()), EConvertError);
  }
}

TEST(ParamNative, BcdGoesThroughThePackedDecimalRecord) {
  TODBCParam P(nullptr);
  // The integer is the amount times 10000, hence the four decimal places.
  P.SetAsBCD(1234500);  // 123.45
  ASSERT_EQ(P.GetDataSize(), 34);
  const Bytes Data = DataOf(P);
  // The 34 bytes are precision, places and 32 bytes for digits. At two digits per byte the 32
  // digits fill bytes 2 to 17, so the number ends at byte 17 and the rest stays zero.
  EXPECT_EQ(Data[0], 32);  // precision
  EXPECT_EQ(Data[1], 4);   // four places, sign clear
  // 32 digits in 16 bytes, the last seven 1234500: ... 01 23 45 00.
  EXPECT_EQ(Data[14], 0x01);
  EXPECT_EQ(Data[15], 0x23);
  EXPECT_EQ(Data[16], 0x45);
  EXPECT_EQ(Data[17], 0x00);
  for (int I = 2; I < 14; ++I) EXPECT_EQ(Data[I], 0) << I;
  for (int I = 18; I < 34; ++I) EXPECT_EQ(Data[I], 0) << I;
  TODBCParam Back(nullptr);
  Back.SetDataType(ftBCD);
  Back.SetData(Data.data());
  EXPECT_EQ(Back.DataType(), ftBCD);
  EXPECT_EQ(Back.GetAsBCD(), 1234500);

  P.SetAsBCD(-5);  // -0.0005
  TODBCParam Negative(nullptr);
  Negative.SetDataType(ftBCD);
  // The temporary vector lives until the end of the statement, long enough for SetData to read it.
  // This case shows that the sign survives the record.
  Negative.SetData(DataOf(P).data());
  EXPECT_EQ(Negative.GetAsBCD(), -5);
}

TEST(ParamNative, BlobsWriteTheirBytesAndAreNotReadBack) {
  for (TFieldType T : {ftBlob, ftGraphic, ftFmtMemo, ftParadoxOle, ftDBaseOle}) {
    SCOPED_TRACE(static_cast<int>(T));
    TODBCParam P(nullptr);
    P.SetName("Pic");
    // The length is given explicitly because the data starts with a zero byte, where a plain C
    // string would end. Blobs get no terminator, so exactly three bytes come back.
    P.LoadFromStream(*std::make_unique<TStringStream>(std::string("\0ab", 3)), T);
    EXPECT_EQ(DataOf(P), (Bytes{0, 'a', 'b'}));
    const std::uint8_t Any[4] = {};
    EXPECT_EQ(MessageOf([&] { P.SetData(Any); }), "Field 'Pic' is of an unsupported type");
  }
}

TEST(ParamNative, CursorHasNoData) {
  TODBCParam P(nullptr);
  P.SetAsInteger(4);
  P.SetDataType(ftCursor);
  EXPECT_EQ(P.GetDataSize(), 0);
  std::uint8_t Guard = 0xCC;
  P.GetData(&Guard);
  // With a size of zero GetData must not touch the buffer at all.
  EXPECT_EQ(Guard, 0xCC);
  P.SetAsString("x");
  P.SetDataType(ftCursor);
  P.SetData(&Guard);
  // SetData replaces the earlier string with an integer value, although a cursor has no bytes to
  // read.
  EXPECT_EQ(P.GetAsVariant().VType(), varInteger);
}

// Which operations each type refuses, and with which message.
TEST(ParamNative, UnknownAndUnsupportedTypesRaiseWithTheName) {
  const std::string Unknown = "Field 'Amount' is of unknown type";
  const std::string Unsupported = "Field 'Amount' is of an unsupported type";
  struct Case {
    TFieldType Type;
    std::string Size, Get, Set;
  };
  // The three operations are judged separately: ftTypedBinary has no size, yet GetData accepts it,
  // while ftAutoInc can be measured and written out but not set from bytes.
  const Case Cases[] = {
      {ftUnknown, Unknown, Unknown, Unknown},
      {ftBytes, Unsupported, Unsupported, Unsupported},
      {ftVarBytes, Unsupported, Unsupported, Unsupported},
      {ftTypedBinary, Unsupported, "(no error)", Unsupported},
      {ftAutoInc, "(no error)", "(no error)", Unsupported},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(static_cast<int>(C.Type));
    TODBCParam P(nullptr);
    P.SetName("Amount");
    P.SetDataType(C.Type);
    std::uint8_t Buffer[16] = {};
    EXPECT_EQ(MessageOf([&] { P.GetDataSize(); }), C.Size);
    EXPECT_EQ(MessageOf([&] { P.GetData(Buffer); }), C.Get);
    EXPECT_EQ(MessageOf([&] { P.SetData(Buffer); }), C.Set);
  }
}

TEST(ParamNative, OutOfRangeSmallValuesRaise) {
  TODBCParam P(nullptr);
  // The setter accepts a value above 32767; the range is checked only when the value is written in
  // its two-byte form. The same goes for -1 as a word below.
  P.SetAsSmallInt(40000);
  std::uint8_t Buffer[2];
  EXPECT_THROW(P.GetData(Buffer), EVariantError);
  P.SetAsWord(-1);
  EXPECT_THROW(P.GetData(Buffer), EVariantError);
}

TEST(ParamNative, RecordBufferSizeAtTheReferenceLimit) {
  struct Case {
    TFieldType Type;
    std::size_t Length;
    int Size;
  };
  // 255 characters plus the terminator make 256 bytes and are still copied inline; one more
  // character switches to a reference slot. An empty string needs just its terminator, while memos
  // and blobs use the slot even for a single byte.
  const Case Cases[] = {
      {ftString, 255, 256},
      {ftString, 256, ParamRefSlotSize},
      {ftString, 0, 1},
      {ftMemo, 3, ParamRefSlotSize},
      {ftBlob, 3000, ParamRefSlotSize},
      {ftGraphic, 1, ParamRefSlotSize},
      {ftFmtMemo, 1, ParamRefSlotSize},
      {ftParadoxOle, 1, ParamRefSlotSize},
      {ftDBaseOle, 1, ParamRefSlotSize},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Type) + "/" + std::to_string(C.Length));
    TODBCParam P(nullptr);
    P.SetAsString(std::string(C.Length, 'x'));
    TStringStream Bytes(std::string(C.Length, 'x'));
    // Strings keep the value set above; for the other types the stream replaces both value and
    // type.
    if (C.Type != ftString) P.LoadFromStream(Bytes, C.Type);
    EXPECT_EQ(P.RecBufDataSize(), C.Size);
  }
  TODBCParam Int(nullptr);
  Int.SetAsInteger(1);
  EXPECT_EQ(Int.RecBufDataSize(), 4);
}

TEST(ParamNative, RecordBufferReferenceSlotLayout) {
  TODBCParam P(nullptr);
  const std::string Long(300, 'q');
  P.SetAsString(Long);
  // Four spare bytes behind the slot reveal a write past its end.
  std::uint8_t Slot[ParamRefSlotSize + 4];
  std::memset(Slot, 0xCC, sizeof Slot);
  P.RecBufGetData(Slot);
  const char* Pointer;
  // The slot holds a pointer followed by a 32-bit count. Both are copied out with memcpy, since a
  // byte array need not be aligned for them.
  std::memcpy(&Pointer, Slot, sizeof Pointer);
  std::uint32_t Count;
  std::memcpy(&Count, Slot + sizeof(void*), 4);
  // The binding reads the slot through the same helpers.
  EXPECT_EQ(ParamRefSlotBytes(Slot), Pointer);
  EXPECT_EQ(ParamRefSlotCount(Slot), Count);
  EXPECT_EQ(Count, 300u);
  EXPECT_EQ(std::string(Pointer, Count), Long);
  for (int I = ParamRefSlotSize; I < ParamRefSlotSize + 4; ++I) EXPECT_EQ(Slot[I], 0xCC);
  // Filling the slot again with the same value keeps the pointer.
  std::uint8_t Again[ParamRefSlotSize];
  P.RecBufGetData(Again);
  // Only the pointer part is compared; the count behind it is not covered by this check.
  EXPECT_EQ(std::memcmp(Slot, Again, sizeof Pointer), 0);

  // A memo holding a number is bound as the number's text.
  P.SetAsMemo("x");
  // Setting the type after the value resets the value to a number, which is why "0" and not "x" is
  // expected below.
  P.SetDataType(ftMemo);
  P.RecBufGetData(Slot);
  std::memcpy(&Pointer, Slot, sizeof Pointer);
  std::memcpy(&Count, Slot + ParamRefCountOffset, 4);
  EXPECT_EQ(std::string(Pointer, Count), "0");
}

TEST(ParamNative, RecordBufferCopiesShortValues) {
  TODBCParam P(nullptr);
  P.SetAsString("short");
  // Six of the eight bytes are needed for "short" with its terminator, so the value itself is
  // copied and no pointer is stored.
  std::uint8_t Slot[8] = {};
  P.RecBufGetData(Slot);
  EXPECT_STREQ(reinterpret_cast<const char*>(Slot), "short");
  // 258 is 0x0102, so the low byte 2 comes first and then 1.
  P.SetAsInteger(258);
  P.RecBufGetData(Slot);
  EXPECT_EQ(Slot[0], 2);
  EXPECT_EQ(Slot[1], 1);
}

}  // namespace
}  // namespace zephrin
