// The stored form "Data" of a parameter collection: the exact bytes, round
// trips of every storable type, the writer's limits, the reader's refusal of
// malformed blocks, and the binary property hook.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "zephrin/components/BinaryPropertyFiler.h"
#include "zephrin/components/Params.h"
#include "zephrin/rtl/DateTime.h"
#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/Stream.h"

namespace zephrin {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Checks the byte form of a parameter collection by writing lists to a memory stream and reading
// them back, or by building the bytes by hand with Form. A stored form is a version, a count and
// one record per parameter: name, direction, type, data and two flags. The writer leaves the
// stream untouched when it refuses a list, whereas the reader clears the list first and keeps the
// records it completes before a fault. The last tests replay stored files and go through the
// property hook that hands both routines to a filer.
Bytes Write(const TODBCParams& List) {
  TMemoryStream Stream;
  List.WriteBinaryData(Stream);
  return Bytes(Stream.Memory(), Stream.Memory() + Stream.Size());
}

void Read(TODBCParams& List, const Bytes& Data) {
  TMemoryStream Stream;
  if (!Data.empty()) Stream.WriteBuffer(Data.data(), static_cast<std::int64_t>(Data.size()));
  // Writing leaves the position at the end; without the reset the reader would find no bytes.
  Stream.SetPosition(0);
  List.ReadBinaryData(Stream);
}

// Builds a stored form field by field.
struct Form {
  Bytes B;
  Form& U8(unsigned V) {
    B.push_back(static_cast<std::uint8_t>(V));
    return *this;
  }
  // Low byte first: 2049, which is 0x0801, goes out as 01 08. Bits above the sixteenth are dropped
  // by U8.
  Form& U16(unsigned V) { return U8(V & 0xFF).U8(V >> 8); }
  Form& I32(std::int32_t V) {
    const auto U = static_cast<std::uint32_t>(V);
    return U16(U & 0xFFFF).U16(U >> 16);
  }
  Form& Text(const std::string& S) {
    B.insert(B.end(), S.begin(), S.end());
    return *this;
  }
  Form& Raw(const Bytes& R) {
    B.insert(B.end(), R.begin(), R.end());
    return *this;
  }
  Form& Double(double V) {
    Bytes R(8);
    std::memcpy(R.data(), &V, 8);
    return Raw(R);
  }
};

// The 21 bytes of one ftInteger parameter CustNo = 42, input, bound.
const Bytes CustNoForm = {1, 0, 1, 0, 6, 'C', 'u', 's', 't', 'N', 'o', 1, 3, 4, 0, 42, 0, 0, 0, 0, 1};

// The 21 bytes are 2 for the version, 2 for the count, 1 for the name length, 6 for the name, 1
// each for direction and type, 2 for the data size, 4 for the value and 1 each for the null and
// bound flags.
TEST(ParamsStoredForm, OneIntegerParameterIsTwentyOneBytes) {
  TODBCParams List;
  TODBCParam* P = List.CreateParam(ftInteger, "CustNo", ptInput);
  P->SetAsInteger(42);
  EXPECT_EQ(Write(List), CustNoForm);

  TODBCParams Back;
  Back.CreateParam(ftString, "Stale", ptOutput);
  Read(Back, CustNoForm);
  ASSERT_EQ(Back.Count(), 1);
  EXPECT_TRUE(Back.GetParam(0)->IsEqual(P));
  EXPECT_EQ(Back.GetParam(0)->ParamList(), &Back);
}

TEST(ParamsStoredForm, VersionsZeroAndTwoAreReadAndThreeIsRefused) {
  // Version 0 has the layout of version 1; only the first byte, the low half of the version,
  // differs.
  Bytes Zero = CustNoForm;
  Zero[0] = 0;
  TODBCParams List;
  Read(List, Zero);
  ASSERT_EQ(List.Count(), 1);
  EXPECT_EQ(List.GetParam(0)->GetAsInteger(), 42);

  // Version 2 widens the count, the name length and the data size to 32 bits and leaves the rest
  // alone. For "hi" the size is 3, as the closing zero counts; the two bytes after it are null
  // flag 1 and bound flag 0.
  const Bytes Two = Form()
                        .U16(2)
                        .I32(2)
                        .I32(6)
                        .Text("CustNo")
                        .U8(ptInput)
                        .U8(ftInteger)
                        .I32(4)
                        .I32(42)
                        .U8(0)
                        .U8(1)
                        .I32(1)
                        .Text("N")
                        .U8(ptOutput)
                        .U8(ftString)
                        .I32(3)
                        .Text("hi")
                        .U8(0)
                        .U8(1)
                        .U8(0)
                        .B;
  Read(List, Two);
  ASSERT_EQ(List.Count(), 2);
  TODBCParams Expected;
  Read(Expected, CustNoForm);
  EXPECT_TRUE(List.GetParam(0)->IsEqual(Expected.GetParam(0)));
  EXPECT_EQ(List.GetParam(1)->Name(), "N");
  EXPECT_EQ(List.GetParam(1)->GetAsMemo(), "hi");
  EXPECT_TRUE(List.GetParam(1)->IsNull());
  EXPECT_FALSE(List.GetParam(1)->Bound());
  EXPECT_EQ(List.GetParam(1)->ParamType(), ptOutput);

  Bytes Three = CustNoForm;
  Three[0] = 3;
  try {
    Read(List, Three);
    FAIL() << "version 3 was read";
  } catch (const EDatabaseError& E) {
    EXPECT_EQ(E.Message(), "Unable to load bind parameters");
  }
  EXPECT_EQ(List.Count(), 0);  // cleared before the version was looked at
}

// Write and read every type with a stored value, with each flag setting.
TEST(ParamsStoredForm, EveryStorableTypeRoundTrips) {
  struct Case {
    const char* What;
    void (*Set)(TODBCParam&);
    TFieldType ReadType;
  };
  // Several values sit at the edge of their type, such as -32768, 65535 and the lowest 32-bit
  // integer, written as a difference because 2147483648 does not fit an int. Cursor and Unknown
  // set only a type.
  const Case Cases[] = {
      {"String", [](TODBCParam& P) { P.SetAsString("hello"); }, ftString},
      {"Empty string", [](TODBCParam& P) { P.SetAsString(""); }, ftString},
      {"Memo", [](TODBCParam& P) { P.SetAsMemo("line1\r\nline2"); }, ftMemo},
      {"SmallInt", [](TODBCParam& P) { P.SetAsSmallInt(-32768); }, ftSmallint},
      {"Word", [](TODBCParam& P) { P.SetAsWord(65535); }, ftWord},
      {"Boolean", [](TODBCParam& P) { P.SetAsBoolean(true); }, ftBoolean},
      {"Integer", [](TODBCParam& P) { P.SetAsInteger(-2147483647 - 1); }, ftInteger},
      {"Float", [](TODBCParam& P) { P.SetAsFloat(-1.0e-300); }, ftFloat},
      {"Currency", [](TODBCParam& P) { P.SetAsCurrency(12.34); }, ftCurrency},
      {"BCD", [](TODBCParam& P) { P.SetAsBCD(-922337203685477580LL); }, ftBCD},
      {"Date", [](TODBCParam& P) { P.SetAsDate(EncodeDate(1, 1, 1)); }, ftDate},
      {"Time", [](TODBCParam& P) { P.SetAsTime(EncodeTime(23, 59, 59, 999)); }, ftTime},
      {"DateTime", [](TODBCParam& P) { P.SetAsDateTime(EncodeDate(9999, 12, 31) + EncodeTime(1, 2, 3, 4)); },
       ftDateTime},
      {"Blob", [](TODBCParam& P) { P.SetAsBlob(std::string("\0\1\2", 3)); }, ftBlob},
      {"Cursor", [](TODBCParam& P) { P.SetDataType(ftCursor); }, ftCursor},
      {"Unknown", [](TODBCParam& P) { P.SetDataType(ftUnknown); }, ftUnknown},
  };
  for (const Case& C : Cases) {
    // Bit 0 is the null flag and bit 1 the bound flag, so 0 to 3 are the four combinations. They
    // are applied after C.Set because a setter clears null and sets bound itself.
    for (int Flags = 0; Flags < 4; ++Flags) {
      SCOPED_TRACE(std::string(C.What) + " flags " + std::to_string(Flags));
      TODBCParams List;
      TODBCParam* P = List.CreateParam(ftUnknown, "P", ptInputOutput);
      C.Set(*P);
      P->SetIsNull((Flags & 1) != 0);
      P->SetBound((Flags & 2) != 0);
      const Bytes Data = Write(List);
      TODBCParams Back;
      Read(Back, Data);
      ASSERT_EQ(Back.Count(), 1);
      TODBCParam* Q = Back.GetParam(0);
      EXPECT_EQ(Q->DataType(), C.ReadType);
      EXPECT_EQ(Q->IsNull(), P->IsNull());
      EXPECT_EQ(Q->Bound(), P->Bound());
      EXPECT_EQ(Q->ParamType(), ptInputOutput);
      // An unknown type stores no data, so there is no value to compare.
      if (C.ReadType != ftUnknown) {
        EXPECT_TRUE(VarCompareValue(Q->GetAsVariant(), P->GetAsVariant()) == vrEqual);
      }
      // The value, being stored in its native form, comes back exactly.
      EXPECT_EQ(Write(Back), Data);
      if (!P->IsNull()) {
        EXPECT_TRUE(Q->IsEqual(P));
      }
    }
  }
}

// These four types are not told apart after the trip: the reader gives ftBlob for each. The ten
// bytes include zeros and high values and must come back unchanged.
TEST(ParamsStoredForm, BlobKindsComeBackAsBlob) {
  const std::string Ten("0123\0\0\x01\x02\xfe\xff", 10);
  for (TFieldType T : {ftGraphic, ftFmtMemo, ftParadoxOle, ftDBaseOle}) {
    SCOPED_TRACE(static_cast<int>(T));
    TODBCParams List;
    TStringStream Source(Ten);
    List.CreateParam(ftUnknown, "Pic", ptInput)->LoadFromStream(Source, T);
    TODBCParams Back;
    Read(Back, Write(List));
    EXPECT_EQ(Back.GetParam(0)->DataType(), ftBlob);
    EXPECT_EQ(Back.GetParam(0)->GetAsMemo(), Ten);
  }
}

// The writer stores the type with a four-byte value, here 0, not null and not bound since no
// setter ran. The reader takes the name before it refuses, as the message shows, yet leaves no
// half-read parameter in the list.
TEST(ParamsStoredForm, AutoIncIsWrittenButNotReadBack) {
  TODBCParams List;
  TODBCParam* P = List.CreateParam(ftAutoInc, "Id", ptInput);
  const Bytes Data = Write(List);
  EXPECT_EQ(Data, (Form().U16(1).U16(1).U8(2).Text("Id").U8(1).U8(ftAutoInc).U16(4).I32(0).U8(0).U8(0).B));
  (void)P;
  TODBCParams Back;
  try {
    Read(Back, Data);
    FAIL() << "an auto-increment value was read";
  } catch (const EDatabaseError& E) {
    EXPECT_EQ(E.Message(), "Field 'Id' is of an unsupported type");
  }
  EXPECT_EQ(Back.Count(), 0);
}

// The closing zero counts towards the limit: 2047 characters make a block of 2048 bytes and pass,
// 2048 characters make 2049 and are refused.
TEST(ParamsStoredForm, DataBlockLimitIs2048Bytes) {
  TODBCParams List;
  TODBCParam* P = List.CreateParam(ftString, "Note", ptInput);
  P->SetAsString(std::string(2047, 'n'));
  TODBCParams Back;
  Read(Back, Write(List));
  EXPECT_EQ(Back.GetParam(0)->GetAsString(), std::string(2047, 'n'));

  P->SetAsString(std::string(2048, 'n'));
  TMemoryStream Stream;
  try {
    List.WriteBinaryData(Stream);
    FAIL() << "2049 bytes were written";
  } catch (const EDatabaseError& E) {
    EXPECT_EQ(E.Message(), "Parameter 'Note', cannot save data larger than 2048 bytes");
  }
  EXPECT_EQ(Stream.Size(), 0);  // nothing of the refused form was written
}

// A name's length is stored in one byte, so 255 characters are the most that fit. One stream
// serves for the refusals, and the size checks would show anything an earlier one had written.
TEST(ParamsStoredForm, WriterRefusesWhatItCannotStore) {
  TODBCParams Names;
  Names.CreateParam(ftInteger, std::string(255, 'a'), ptInput);
  TODBCParams Back;
  Read(Back, Write(Names));
  EXPECT_EQ(Back.GetParam(0)->Name(), std::string(255, 'a'));
  Names.CreateParam(ftInteger, std::string(256, 'b'), ptInput);
  TMemoryStream Stream;
  EXPECT_THROW(Names.WriteBinaryData(Stream), EDatabaseError);
  EXPECT_EQ(Stream.Size(), 0);

  TODBCParams Many;
  for (int I = 0; I < ParamMaxStoredCount; ++I) Many.CreateParam(ftUnknown, "", ptInput);
  // The header takes 4 bytes and each parameter 5: a name length of 0, direction, type and two
  // flags. An unknown type has neither size nor data.
  EXPECT_EQ(Write(Many).size(), 4u + 5u * ParamMaxStoredCount);
  Many.CreateParam(ftUnknown, "", ptInput);
  EXPECT_THROW(Many.WriteBinaryData(Stream), EDatabaseError);
  EXPECT_EQ(Stream.Size(), 0);

  TODBCParams Bytes;
  Bytes.CreateParam(ftBytes, "Raw", ptInput);
  EXPECT_THROW(Bytes.WriteBinaryData(Stream), EDatabaseError);
}

// A date or date-time whose day lies outside 0001-01-01..9999-12-31 would be
// refused by the reader, so the writer refuses it, leaving the stream and the
// collection as they were. The value is a TDateTime: day number - DateDelta.
TEST(ParamsStoredForm, DatesOutsideTheCalendarAreRefusedAtWrite) {
  auto Day = [](std::int32_t Number) { return static_cast<TDateTime>(Number - DateDelta); };
  ASSERT_EQ(Day(1), EncodeDate(1, 1, 1));
  ASSERT_EQ(Day(3652059), EncodeDate(9999, 12, 31));
  struct Case {
    const char* What;
    TFieldType Type;
    TDateTime Value;
    const char* Refusal;  // null: the value round-trips
  };
  // Day(0) - 0.5 is noon of day 0. With + 0.5 the whole part, cut towards zero, would be day 1,
  // and the value would be noon of 0001-01-01, which is allowed.
  const Case Cases[] = {
      {"date 0001-01-01", ftDate, Day(1), nullptr},
      {"date 9999-12-31", ftDate, Day(3652059), nullptr},
      {"date-time 9999-12-31 23:59:59.999", ftDateTime, Day(3652059) + EncodeTime(23, 59, 59, 999), nullptr},
      {"date day 0", ftDate, Day(0), "Invalid date value for parameter 'D'"},
      {"date day 3652060", ftDate, Day(3652060), "Invalid date value for parameter 'D'"},
      {"date day -1", ftDate, Day(-1), "Invalid date value for parameter 'D'"},
      // Before day 0 of TDateTime the time part counts down: noon is - 0.5.
      {"date-time day 0 at noon", ftDateTime, Day(0) - 0.5, "Invalid date and time value for parameter 'D'"},
      {"date-time day 3652060", ftDateTime, Day(3652060), "Invalid date and time value for parameter 'D'"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    TODBCParams List;
    // A valid parameter comes first, so a writer that put out records as it went would leave its
    // bytes behind when the second one is refused.
    List.CreateParam(ftInteger, "First", ptInput)->SetAsInteger(1);
    TODBCParam* P = List.CreateParam(ftUnknown, "D", ptInput);
    if (C.Type == ftDate)
      P->SetAsDate(C.Value);
    else
      P->SetAsDateTime(C.Value);
    if (C.Refusal == nullptr) {
      TODBCParams Back;
      Read(Back, Write(List));
      ASSERT_EQ(Back.Count(), 2);
      EXPECT_EQ(Back.GetParam(1)->DataType(), C.Type);
      EXPECT_EQ(Back.GetParam(1)->GetAsDateTime(), C.Value);
      continue;
    }
    const std::string Before = "before";
    TMemoryStream Stream;
    Stream.WriteBuffer(Before.data(), static_cast<std::int64_t>(Before.size()));
    try {
      List.WriteBinaryData(Stream);
      // ADD_FAILURE lets the remaining cases run, where FAIL would leave the test.
      ADD_FAILURE() << "an unreadable value was written";
    } catch (const EConvertError& E) {
      EXPECT_EQ(E.Message(), C.Refusal);
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Stream.Memory()), static_cast<std::size_t>(Stream.Size())),
              Before);
    ASSERT_EQ(List.Count(), 2);
    EXPECT_EQ(P->DataType(), C.Type);
    EXPECT_EQ(P->GetAsDateTime(), C.Value);
  }
}

// The flags follow the type byte at once, with no size field: null is 1 from Clear, and bound is 0
// because Clear does not bind.
TEST(ParamsStoredForm, UnknownTypeStoresNoData) {
  TODBCParams List;
  List.CreateParam(ftUnknown, "U", ptResult)->Clear();
  EXPECT_EQ(Write(List), (Form().U16(1).U16(1).U8(1).Text("U").U8(ptResult).U8(0).U8(1).U8(0).B));
}

// The writer looks parameters up by name without regard to case, so "id" finds "ID" again and the
// value 2 does not reach the stream.
TEST(ParamsStoredForm, EqualNamesStoreTheFirstParameterTwice) {
  TODBCParams List;
  List.CreateParam(ftInteger, "ID", ptInput)->SetAsInteger(1);
  List.CreateParam(ftInteger, "id", ptInput)->SetAsInteger(2);
  const Bytes Data = Write(List);
  const Bytes One = Form().U8(2).Text("ID").U8(1).U8(ftInteger).U16(4).I32(1).U8(0).U8(1).B;
  EXPECT_EQ(Data, Form().U16(1).U16(2).Raw(One).Raw(One).B);
}

// Malformed blocks: each is refused with the stream read error, and the
// parameters read whole before the fault stay.
TEST(ParamsStoredForm, ReaderRefusesMalformedBlocks) {
  const Bytes Good = Form().U8(4).Text("Good").U8(1).U8(ftInteger).U16(4).I32(7).U8(0).U8(1).B;
  // The block promises two parameters: Good, which is read and kept, and the bad one behind it.
  // Finding Good in the list shows that the reader got as far as the faulty record.
  auto V1 = [&](const Bytes& Bad) { return Form().U16(1).U16(2).Raw(Good).Raw(Bad).B; };
  auto V2 = [&](const Bytes& Bad) {
    return Form().U16(2).I32(2).I32(4).Text("Good").U8(1).U8(ftInteger).I32(4).I32(7).U8(0).U8(1).Raw(Bad).B;
  };
  // Builds a whole record whose size field matches the data given, so that an integer of 3 bytes,
  // for instance, fails for its size and not because the block ends early.
  auto Rec = [](TFieldType T, const Bytes& Data) {
    return Form().U8(1).Text("B").U8(1).U8(T).U16(static_cast<unsigned>(Data.size())).Raw(Data).U8(0).U8(1).B;
  };
  auto Dbl = [](double V) { return Form().Double(V).B; };
  // Digits start at byte 2, two to a byte, so the 32 bytes hold 64 and precision 65 asks for one
  // too many. In 0xA0 one half is 10, which is no decimal digit.
  auto Bcd = [](std::uint8_t Precision, std::uint8_t Digit) {
    Bytes R(34, 0);
    R[0] = Precision;
    R[2] = Digit;
    return R;
  };
  struct Case {
    const char* What;
    Bytes Data;
  };
  // Times are milliseconds in 32 bits: 00 5C 26 05 is 0x05265C00, or 86400000, one more than the
  // last valid 86399999, and four FF bytes are -1. The version 2 lengths of 0x7FFFFFFF claim far
  // more than the stream holds and must end in the same read error.
  const Case Cases[] = {
      {"ends inside the name", V1(Form().U8(10).Text("Shor").B)},
      {"ends before the flags", V1(Form().U8(1).Text("B").U8(1).U8(ftInteger).U16(4).I32(1).B)},
      {"direction past ptResult", V1(Form().U8(1).Text("B").U8(6).U8(0).U8(0).U8(1).B)},
      {"type past ftCursor", V1(Form().U8(1).Text("B").U8(1).U8(23).U16(0).U8(0).U8(1).B)},
      {"null flag 2", V1(Form().U8(1).Text("B").U8(1).U8(0).U8(2).U8(1).B)},
      {"bound flag 255", V1(Form().U8(1).Text("B").U8(1).U8(0).U8(0).U8(255).B)},
      {"data longer than 2048",
       V1(Form().U8(1).Text("B").U8(1).U8(ftBlob).U16(2049).Raw(Bytes(2049, 0)).U8(0).U8(1).B)},
      {"integer of 3 bytes", V1(Rec(ftInteger, {1, 2, 3}))},
      {"smallint of 1 byte", V1(Rec(ftSmallint, {1}))},
      {"float of 4 bytes", V1(Rec(ftFloat, {0, 0, 0, 0}))},
      {"BCD of 33 bytes", V1(Rec(ftBCD, Bytes(33, 0)))},
      {"string without terminator", V1(Rec(ftString, {'a', 'b'}))},
      {"empty string block", V1(Rec(ftString, {}))},
      {"memo without terminator", V1(Rec(ftMemo, {'a'}))},
      {"BCD precision 65", V1(Rec(ftBCD, Bcd(65, 0x10)))},
      {"BCD precision 0", V1(Rec(ftBCD, Bcd(0, 0)))},
      {"BCD digit above 9", V1(Rec(ftBCD, Bcd(2, 0xA0)))},
      {"BCD beyond the currency range", V1(Rec(ftBCD,
                                               [] {
                                                 // The 64 digits are all 9: correctly formed, but far
                                                 // above what a 64-bit currency with four decimals
                                                 // holds.
                                                 Bytes R(34, 0x99);
                                                 R[0] = 64;
                                                 R[1] = 0;
                                                 return R;
                                               }()))},
      {"date-time NaN", V1(Rec(ftDateTime, Dbl(std::nan(""))))},
      {"date-time infinite", V1(Rec(ftDateTime, Dbl(std::numeric_limits<double>::infinity())))},
      {"date-time past the calendar", V1(Rec(ftDateTime, Dbl(1e300)))},
      {"date-time before day 1", V1(Rec(ftDateTime, Dbl(-1.0)))},
      {"date day 0", V1(Rec(ftDate, {0, 0, 0, 0}))},
      {"time below 0", V1(Rec(ftTime, {0xFF, 0xFF, 0xFF, 0xFF}))},
      {"time of a whole day", V1(Rec(ftTime, {0x00, 0x5C, 0x26, 0x05}))},
      {"v2 negative name length", V2(Form().I32(-1).B)},
      {"v2 name past the end", V2(Form().I32(0x7FFFFFFF).Text("abc").B)},
      {"v2 negative data size", V2(Form().I32(1).Text("B").U8(1).U8(ftBlob).I32(-4).U8(0).U8(1).B)},
      {"v2 huge data size", V2(Form().I32(1).Text("B").U8(1).U8(ftBlob).I32(0x7FFFFFFF).U8(0).B)},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    TODBCParams List;
    EXPECT_THROW(Read(List, C.Data), EReadError);
    ASSERT_EQ(List.Count(), 1);
    EXPECT_EQ(List.GetParam(0)->Name(), "Good");
    EXPECT_EQ(List.GetParam(0)->GetAsInteger(), 7);
  }
}

TEST(ParamsStoredForm, ReaderRefusesEveryTruncation) {
  // Runs from no bytes to 20, one short of the full form. Even at 20, where only the bound flag is
  // missing, the parameter is not kept.
  for (std::size_t Length = 0; Length < CustNoForm.size(); ++Length) {
    SCOPED_TRACE(Length);
    TODBCParams List;
    EXPECT_THROW(Read(List, Bytes(CustNoForm.begin(), CustNoForm.begin() + Length)), EReadError);
    EXPECT_EQ(List.Count(), 0);
  }
  TODBCParams List;
  // A negative count and a huge one with nothing behind it are refused, while a count of zero,
  // below, is a valid empty list.
  EXPECT_THROW(Read(List, Form().U16(2).I32(-1).B), EReadError);
  EXPECT_THROW(Read(List, Form().U16(2).I32(0x7FFFFFFF).B), EReadError);
  Read(List, Form().U16(1).U16(0).B);
  EXPECT_EQ(List.Count(), 0);
}

// Binary mode keeps line ends as they are and the streambuf iterator does not skip blanks. A file
// that does not open gives an empty result, which the reader refuses as too short.
Bytes FileBytes(const std::filesystem::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

// The fuzz seeds (forms of the round-trip cases) read, and what they write
// reads back equal and writes the same bytes again; every input the fuzzer ever found a fault with is kept in
// fuzz/regressions/params_read and must be read or refused with a library
// error.
TEST(ParamsStoredForm, FuzzSeedsAndRegressionsReplay) {
  const std::filesystem::path Fuzz = std::filesystem::path(ZEPHRIN_SOURCE_DIR) / "fuzz";
  int Seeds = 0;
  for (const auto& Entry : std::filesystem::directory_iterator(Fuzz / "corpus" / "params_read")) {
    SCOPED_TRACE(Entry.path().string());
    const Bytes Data = FileBytes(Entry.path());
    TODBCParams List;
    Read(List, Data);
    // The later writing is compared with this one, not with the seed, since a form may change on
    // its first trip: a version 2 block, for instance, goes out as version 1.
    const Bytes Written = Write(List);
    TODBCParams Again;
    Read(Again, Written);
    EXPECT_TRUE(Again.IsEqual(&List));
    EXPECT_EQ(Write(Again), Written);
    ++Seeds;
  }
  EXPECT_GT(Seeds, 0);
  const std::filesystem::path Regressions = Fuzz / "regressions" / "params_read";
  // The directory may be absent, and directory_iterator would throw on it.
  if (!std::filesystem::exists(Regressions)) return;
  for (const auto& Entry : std::filesystem::directory_iterator(Regressions)) {
    SCOPED_TRACE(Entry.path().string());
    TODBCParams List;
    // The library's own errors are expected here, in reading or in writing; an exception of
    // another class goes through and fails the test.
    try {
      Read(List, FileBytes(Entry.path()));
      TMemoryStream Stream;
      List.WriteBinaryData(Stream);
    } catch (const Exception&) {
    }
  }
}

// A filer that records what `DefineProperties` declares.
class RecordingFiler : public TBinaryPropertyFiler {
 public:
  explicit RecordingFiler(TPersistent* Ancestor) : FAncestor(Ancestor) {}
  TPersistent* Ancestor() const override { return FAncestor; }
  // Keeps the two routines without calling them, so the test chooses when to run them. The
  // parameter HasData hides the member, hence this->.
  void DefineBinaryProperty(const std::string& Name, TStreamProc ReadData, TStreamProc WriteData,
                            bool HasData) override {
    Names.push_back(Name);
    Reader = std::move(ReadData);
    Writer = std::move(WriteData);
    this->HasData = HasData;
  }
  std::vector<std::string> Names;
  TStreamProc Reader, Writer;
  bool HasData = false;

 private:
  TPersistent* FAncestor;
};

// The property is declared even for an empty list; HasData alone tells whether it is to be stored.
// Without an ancestor a list with parameters needs storing; with one, the contents are compared,
// so a separate but equal copy counts as no difference.
TEST(ParamsStoredForm, DataPropertyIsWrittenWhenItDiffers) {
  TODBCParams Empty;
  RecordingFiler NoAncestor(nullptr);
  Empty.DefineProperties(NoAncestor);
  ASSERT_EQ(NoAncestor.Names, std::vector<std::string>{"Data"});
  EXPECT_FALSE(NoAncestor.HasData);

  TODBCParams List;
  List.CreateParam(ftInteger, "CustNo", ptInput)->SetAsInteger(42);
  RecordingFiler Whole(nullptr);
  List.DefineProperties(Whole);
  EXPECT_TRUE(Whole.HasData);

  TODBCParams Same;
  Same.Assign(&List);
  RecordingFiler EqualAncestor(&Same);
  List.DefineProperties(EqualAncestor);
  EXPECT_FALSE(EqualAncestor.HasData);
  RecordingFiler OtherAncestor(&Empty);
  List.DefineProperties(OtherAncestor);
  EXPECT_TRUE(OtherAncestor.HasData);

  // The declared reader and writer are the collection's own.
  TMemoryStream Stream;
  Whole.Writer(Stream);
  EXPECT_EQ(Bytes(Stream.Memory(), Stream.Memory() + Stream.Size()), CustNoForm);
  Stream.SetPosition(0);
  RecordingFiler ForEmpty(nullptr);
  // Empty supplies this reader, so running it fills Empty from the bytes that List wrote.
  Empty.DefineProperties(ForEmpty);
  ForEmpty.Reader(Stream);
  EXPECT_TRUE(Empty.IsEqual(&List));
}

}  // namespace
}  // namespace zephrin
