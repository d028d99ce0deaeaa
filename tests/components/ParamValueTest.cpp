// Parameter values: setters, getters, text conversion, assignment,
// comparison and loading blob values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "support/FormatSettingsScope.h"
#include "zephrin/components/Param.h"
#include "zephrin/components/Params.h"
#include "zephrin/rtl/DateTime.h"
#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/FormatSettings.h"
#include "zephrin/rtl/Stream.h"

namespace zephrin {
namespace {

// Drives single parameters through setters, getters and conversions and checks what moves
// together: value, data type, null flag and bound flag. A setter gives type and value at once,
// SetText converts to the type set before it, and Clear puts a null integer 0 in place of the
// value but leaves the type. The order of calls therefore matters: SetDataType comes after a
// setter but before SetText. The parameters stand alone with a null collection, except in the last
// test, which ties one to a list.
TEST(ParamValue, NewParameterIsUnknownUnboundZero) {
  TODBCParam P(nullptr, ptOutput);
  EXPECT_EQ(P.DataType(), ftUnknown);
  EXPECT_EQ(P.ParamType(), ptOutput);
  EXPECT_FALSE(P.IsNull());
  EXPECT_FALSE(P.Bound());
  EXPECT_EQ(P.GetAsVariant().VType(), varInteger);
  EXPECT_EQ(P.GetAsInteger(), 0);
  EXPECT_EQ(P.ParamList(), nullptr);
  EXPECT_EQ(P.Name(), "");
}

// The value itself becomes integer 0, so the getters disagree: GetAsString sees the flag and gives
// "", while GetAsMemo converts the value and gives "0". Clear does not bind a parameter that was
// unbound.
TEST(ParamValue, ClearKeepsBoundTypeAndName) {
  TODBCParam P(nullptr, ptInput);
  P.SetName("Qty");
  P.SetAsString("abc");
  P.Clear();
  EXPECT_TRUE(P.IsNull());
  EXPECT_TRUE(P.Bound());
  EXPECT_EQ(P.DataType(), ftString);
  EXPECT_EQ(P.Name(), "Qty");
  EXPECT_EQ(P.ParamType(), ptInput);
  // Only GetAsString and GetAsDateTime look at the null flag.
  EXPECT_EQ(P.GetAsString(), "");
  EXPECT_EQ(P.GetAsMemo(), "0");
  EXPECT_EQ(P.GetAsVariant().VType(), varInteger);
  EXPECT_EQ(P.GetAsVariant().AsInteger(), 0);

  TODBCParam Unbound(nullptr);
  Unbound.Clear();
  EXPECT_FALSE(Unbound.Bound());
}

TEST(ParamValue, NullDateTimeIsZero) {
  TODBCParam P(nullptr);
  P.SetAsDateTime(EncodeDate(2020, 5, 17));
  P.Clear();
  EXPECT_EQ(P.GetAsDateTime(), 0.0);
}

// Each setter: the data type it gives and the variant kind it stores.
TEST(ParamValue, SettersGiveTypeAndKind) {
  struct Case {
    const char* What;
    void (*Set)(TODBCParam&);
    TFieldType Type;
    std::uint16_t Kind;
  };
  // The kind does not follow from the type's name: a Word is held as a 32-bit integer, since 65535
  // does not fit a signed 16-bit one, Currency is held as a double, and BCD as the scaled currency
  // kind, where 12345 means 1.2345.
  const Case Cases[] = {
      {"Boolean", [](TODBCParam& P) { P.SetAsBoolean(true); }, ftBoolean, varBoolean},
      {"Float", [](TODBCParam& P) { P.SetAsFloat(2.5); }, ftFloat, varDouble},
      {"Currency", [](TODBCParam& P) { P.SetAsCurrency(1.5); }, ftCurrency, varDouble},
      {"BCD", [](TODBCParam& P) { P.SetAsBCD(12345); }, ftBCD, varCurrency},
      {"Integer", [](TODBCParam& P) { P.SetAsInteger(-7); }, ftInteger, varInteger},
      {"Word", [](TODBCParam& P) { P.SetAsWord(65535); }, ftWord, varInteger},
      {"SmallInt", [](TODBCParam& P) { P.SetAsSmallInt(-2); }, ftSmallint, varInteger},
      {"String", [](TODBCParam& P) { P.SetAsString("x"); }, ftString, varString},
      {"Memo", [](TODBCParam& P) { P.SetAsMemo("x"); }, ftMemo, varString},
      {"Blob", [](TODBCParam& P) { P.SetAsBlob(std::string("\0\1", 2)); }, ftBlob, varString},
      {"Date", [](TODBCParam& P) { P.SetAsDate(40000.25); }, ftDate, varDate},
      {"Time", [](TODBCParam& P) { P.SetAsTime(0.5); }, ftTime, varDate},
      {"DateTime", [](TODBCParam& P) { P.SetAsDateTime(40000.5); }, ftDateTime, varDate},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    TODBCParam P(nullptr);
    // Starts from a null parameter, so that the null check below shows the setter resetting the
    // flag; on a new parameter it would hold anyway.
    P.Clear();
    C.Set(P);
    EXPECT_EQ(P.DataType(), C.Type);
    EXPECT_EQ(P.GetAsVariant().VType(), C.Kind);
    EXPECT_TRUE(P.Bound());
    EXPECT_FALSE(P.IsNull());
  }
}

TEST(ParamValue, SetAsCurrencyKeepsTheFloat) {
  TODBCParam P(nullptr);
  P.SetAsCurrency(1.5);
  EXPECT_EQ(P.DataType(), ftCurrency);
  EXPECT_EQ(P.GetAsVariant().VType(), varDouble);
  EXPECT_EQ(P.GetAsFloat(), 1.5);
  // GetData must give the eight bytes of the double 1.5. A scaled currency would give the integer
  // 15000 instead, whose bytes read as a quite different double.
  std::uint8_t Buffer[8];
  P.GetData(Buffer);
  double Stored;
  std::memcpy(&Stored, Buffer, 8);
  EXPECT_EQ(Stored, 1.5);
}

TEST(ParamValue, SetAsDateKeepsTheTimePart) {
  TODBCParam P(nullptr);
  // The type becomes ftDate but the fraction is not cut off: .75 of a day, 18:00, is still there
  // when read as a date-time.
  P.SetAsDate(40000.75);
  EXPECT_EQ(P.GetAsDateTime(), 40000.75);
}

TEST(ParamValue, VariantKindsMapToDataTypes) {
  struct Case {
    Variant Value;
    TFieldType Type;
  };
  Variant Array = VarArrayOf({Variant(1), Variant(2)});
  // FromCurrency takes ten-thousandths, so 15000 is 1.5. The last four values have no matching
  // data type and give ftUnknown, yet each is stored unchanged and the parameter counts as bound.
  const Case Cases[] = {
      {Variant(static_cast<std::int16_t>(3)), ftSmallint},
      {Variant(3), ftInteger},
      {Variant(1.5f), ftFloat},
      {Variant(1.5), ftFloat},
      {Variant::FromCurrency(15000), ftBCD},
      {Variant::FromDateTime(40000.5), ftDateTime},
      {Variant::FromOleStr("ole"), ftString},
      {Variant(std::string("text")), ftString},
      {Variant(true), ftBoolean},
      {Variant(), ftUnknown},
      {Variant::Null(), ftUnknown},
      {Variant(static_cast<std::uint8_t>(9)), ftUnknown},
      {Array, ftUnknown},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(VarTypeAsText(C.Value.VType()));
    TODBCParam P(nullptr);
    P.SetAsVariant(C.Value);
    EXPECT_EQ(P.DataType(), C.Type);
    EXPECT_EQ(P.GetAsVariant().VType(), C.Value.VType());
    EXPECT_TRUE(VarCompareValue(P.GetAsVariant(), C.Value) == vrEqual);
    // A null variant is a value like any other here: the flag stays False.
    EXPECT_FALSE(P.IsNull());
    EXPECT_TRUE(P.Bound());
  }
}

TEST(ParamValue, BooleanTextIgnoresTheLocale) {
  TFormatSettings German = *GetFormatSettings();
  German.DecimalSeparator = ',';
  German.ThousandSeparator = '.';
  const test::FormatSettingsScope Settings(German);
  TODBCParam P(nullptr);
  P.SetAsBoolean(true);
  EXPECT_EQ(P.GetAsString(), "True");
  P.SetAsBoolean(false);
  EXPECT_EQ(P.GetAsString(), "False");
  // A Boolean given as text still reads as its text form.
  P.SetDataType(ftBoolean);
  P.SetText("True");
  EXPECT_EQ(P.GetAsString(), "True");
}

TEST(ParamValue, DateTextUsesTheDateTimeFormatting) {
  TODBCParam P(nullptr);
  const TDateTime Moment = EncodeDate(2021, 3, 4) + EncodeTime(5, 6, 7, 0);
  for (TFieldType T : {ftDate, ftTime, ftDateTime}) {
    // SetAsDateTime also sets the type to ftDateTime, so the type under test has to be set after
    // it. SetText then parses the text for that type, and even ftDate and ftTime give back the
    // full date and time.
    P.SetAsDateTime(Moment);
    P.SetDataType(T);
    P.SetText(DateTimeToStr(Moment));
    EXPECT_EQ(P.GetAsString(), DateTimeToStr(Moment));
  }
  P.SetAsTime(EncodeTime(6, 0, 0, 0));
  EXPECT_EQ(P.GetAsString(), DateTimeToStr(EncodeTime(6, 0, 0, 0)));
}

TEST(ParamValue, SetTextConvertsPerDataType) {
  struct Case {
    TFieldType Type;
    const char* Text;
    TFieldType ResultType;
    std::uint16_t Kind;
  };
  // Only ftUnknown changes the type: with nothing to convert to, the text is kept and the
  // parameter becomes ftString. The other types stay and decide the kind of the value.
  const Case Cases[] = {
      {ftUnknown, "12", ftString, varString},
      {ftInteger, "12", ftInteger, varInteger},
      {ftSmallint, "-3", ftSmallint, varInteger},
      {ftWord, "65535", ftWord, varInteger},
      {ftBoolean, "False", ftBoolean, varBoolean},
      {ftFloat, "2.5", ftFloat, varDouble},
      {ftCurrency, "2.5", ftCurrency, varDouble},
      {ftBCD, "12.3456", ftBCD, varCurrency},
      {ftDate, "2020-01-02", ftDate, varDate},
      {ftTime, "10:30", ftTime, varDate},
      {ftDateTime, "2020-01-02 10:30", ftDateTime, varDate},
      {ftMemo, "12", ftMemo, varString},
      {ftBlob, "12", ftBlob, varString},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Text);
    TODBCParam P(nullptr);
    P.SetDataType(C.Type);
    // Clear keeps the type just set but raises the null flag, so SetText has to lower it again.
    P.Clear();
    P.SetText(C.Text);
    EXPECT_EQ(P.DataType(), C.ResultType);
    EXPECT_EQ(P.GetAsVariant().VType(), C.Kind);
    EXPECT_TRUE(P.Bound());
    EXPECT_FALSE(P.IsNull());
  }
  // One parameter is retyped in turn, each SetDataType before its SetText. 12.3456 as a BCD reads
  // as 123456, the amount times 10000.
  TODBCParam P(nullptr);
  P.SetDataType(ftInteger);
  P.SetText("12");
  EXPECT_EQ(P.GetAsInteger(), 12);
  P.SetDataType(ftBCD);
  P.SetText("12.3456");
  EXPECT_EQ(P.GetAsBCD(), 123456);
  P.SetDataType(ftDate);
  P.SetText("2020-01-02");
  EXPECT_EQ(P.GetAsDateTime(), EncodeDate(2020, 1, 2));
}

// A failed conversion leaves a mixed state: the type is still T while the value is the raw string.
// GetAsMemo can read it because a string needs no conversion there.
TEST(ParamValue, SetTextThatDoesNotConvertKeepsTheText) {
  for (TFieldType T : {ftInteger, ftBoolean, ftFloat, ftBCD, ftDate}) {
    SCOPED_TRACE(static_cast<int>(T));
    TODBCParam P(nullptr);
    P.SetDataType(T);
    EXPECT_THROW(P.SetText("not a value"), EVariantError);
    EXPECT_EQ(P.DataType(), T);
    EXPECT_EQ(P.GetAsVariant().VType(), varString);
    EXPECT_EQ(P.GetAsMemo(), "not a value");
  }
}

TEST(ParamValue, GettersConvertAndRaiseOnBadValues) {
  TODBCParam P(nullptr);
  P.SetAsString("42");
  EXPECT_EQ(P.GetAsInteger(), 42);
  EXPECT_EQ(P.GetAsFloat(), 42.0);
  P.SetAsString("forty-two");
  EXPECT_THROW(P.GetAsInteger(), EVariantError);
  EXPECT_THROW(P.GetAsFloat(), EVariantError);
  EXPECT_THROW(P.GetAsDateTime(), EVariantError);
  P.SetAsFloat(3.0);
  EXPECT_EQ(P.GetAsBCD(), 30000);
}

// The direction is copied only into a parameter whose own is ptUnknown: Fresh takes ptOutput,
// Input keeps ptInput. Name, type and value are copied in both cases.
TEST(ParamValue, AssignParamCopiesAllButAKnownDirection) {
  TODBCParam Source(nullptr, ptOutput);
  Source.SetName("Total");
  Source.SetAsFloat(9.5);

  TODBCParam Fresh(nullptr, ptUnknown);
  Fresh.Assign(&Source);
  EXPECT_TRUE(Fresh.IsEqual(&Source));
  EXPECT_EQ(Fresh.ParamType(), ptOutput);

  TODBCParam Input(nullptr, ptInput);
  Input.AssignParam(&Source);
  EXPECT_EQ(Input.ParamType(), ptInput);
  EXPECT_EQ(Input.GetAsFloat(), 9.5);
  EXPECT_EQ(Input.Name(), "Total");

  // A null source gives a null parameter of its type; Bound follows it.
  Source.Clear();
  // Clear leaves Bound as it was, so it is turned off separately to see it copied.
  Source.SetBound(false);
  Input.AssignParam(&Source);
  EXPECT_TRUE(Input.IsNull());
  EXPECT_FALSE(Input.Bound());
  EXPECT_EQ(Input.DataType(), ftFloat);
  EXPECT_EQ(Input.GetAsVariant().VType(), varInteger);

  // AssignParam ignores a null source, while Assign raises for one.
  Input.AssignParam(nullptr);
  EXPECT_EQ(Input.Name(), "Total");
}

TEST(ParamValue, AssignFromOtherClassesRaises) {
  TODBCParam P(nullptr);
  TODBCParams List;
  EXPECT_THROW(P.Assign(&List), EConvertError);
  EXPECT_THROW(P.Assign(nullptr), EConvertError);
  EXPECT_THROW(List.Assign(&P), EConvertError);
}

// Each case changes one part of a copy that was equal a moment before, so that part alone explains
// the difference. SetAsWord(5) keeps value and kind and changes only the type.
TEST(ParamValue, IsEqualLooksAtEveryPart) {
  auto Make = [](TODBCParam& P) {
    P.SetName("A");
    P.SetAsInteger(5);
  };
  struct Case {
    const char* What;
    void (*Change)(TODBCParam&);
  };
  const Case Cases[] = {
      {"value", [](TODBCParam& P) { P.SetAsInteger(6); }},
      {"name case", [](TODBCParam& P) { P.SetName("a"); }},
      {"type", [](TODBCParam& P) { P.SetAsWord(5); }},
      {"null", [](TODBCParam& P) { P.SetIsNull(true); }},
      {"bound", [](TODBCParam& P) { P.SetBound(false); }},
      {"direction", [](TODBCParam& P) { P.SetParamType(ptInput); }},
  };
  TODBCParam Base(nullptr);
  Make(Base);
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    TODBCParam Other(nullptr);
    Make(Other);
    EXPECT_TRUE(Other.IsEqual(&Base));
    C.Change(Other);
    EXPECT_FALSE(Other.IsEqual(&Base));
  }
  EXPECT_FALSE(Base.IsEqual(nullptr));

  // Equal values of different kinds are different parameters.
  TODBCParam Ole(nullptr), Plain(nullptr);
  // Both values map to ftString and both read 5; only the variant kinds differ.
  Ole.SetAsVariant(Variant::FromOleStr("5"));
  Plain.SetAsVariant(Variant(std::string("5")));
  EXPECT_EQ(Ole.DataType(), Plain.DataType());
  EXPECT_FALSE(Ole.IsEqual(&Plain));
}

TEST(ParamValue, LoadFromStreamTakesTheRestOfTheStream) {
  TMemoryStream Stream;
  // The length is given because the text contains a NUL. From position 4, five of the nine bytes
  // remain: the NUL and "tail".
  const std::string Bytes("head\0tail", 9);
  Stream.WriteBuffer(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
  Stream.SetPosition(4);
  TODBCParam P(nullptr);
  P.SetAsInteger(3);
  P.Clear();
  P.LoadFromStream(Stream, ftGraphic);
  EXPECT_EQ(P.DataType(), ftGraphic);
  EXPECT_TRUE(P.Bound());
  EXPECT_FALSE(P.IsNull());
  EXPECT_EQ(P.GetAsMemo(), std::string("\0tail", 5));
  EXPECT_EQ(P.GetDataSize(), 5);

  // Nothing is left to read at the end of the stream, which gives an empty value and no error.
  Stream.SetPosition(Stream.Size());
  P.LoadFromStream(Stream, ftBlob);
  EXPECT_EQ(P.GetAsMemo(), "");
}

TEST(ParamValue, LoadFromFileReadsTheWholeFile) {
  const std::string Name = ::testing::TempDir() + "param_blob.bin";
  const std::string Bytes("\x01\x02\x00\x03", 4);
  {
    // The inner block closes the file, which flushes it, before LoadFromFile opens it.
    std::ofstream Out(Name, std::ios::binary);
    Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  }
  TODBCParam P(nullptr);
  P.LoadFromFile(Name, ftBlob);
  EXPECT_EQ(P.GetAsMemo(), Bytes);
  std::remove(Name.c_str());
  EXPECT_THROW(P.LoadFromFile(Name, ftBlob), EFOpenError);
}

TEST(ParamValue, SetBlobDataMakesABlob) {
  TODBCParam P(nullptr);
  P.SetAsString("old");
  const std::uint8_t Bytes[] = {0, 255, 7};
  P.SetBlobData(Bytes, 3);
  EXPECT_EQ(P.DataType(), ftBlob);
  EXPECT_EQ(P.GetAsMemo(), std::string("\0\xff\x07", 3));
  // A null pointer is accepted with size 0 and replaces the earlier bytes by an empty value.
  P.SetBlobData(nullptr, 0);
  EXPECT_EQ(P.GetAsMemo(), "");
}

TEST(ParamValue, ParameterJoinsAndLeavesItsCollection) {
  TODBCParams List;
  // The constructor enters the parameter in the list and the destructor takes it out, so deleting
  // it directly leaves no stale entry behind.
  auto* P = new TODBCParam(&List, ptInput);
  EXPECT_EQ(P->ParamList(), &List);
  EXPECT_EQ(List.Count(), 1);
  delete P;
  EXPECT_EQ(List.Count(), 0);
}

}  // namespace
}  // namespace zephrin
