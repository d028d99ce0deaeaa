// The dataset's packed decimal and text conversions.
#include <gtest/gtest.h>

#include <cstring>

#include "zephrin/components/Table.h"
#include "zephrin/db/Bcd.h"

namespace zephrin {
namespace {

// Checks packed decimal and text conversions on a table that is never opened. The hand-built
// record here is the input of one decimal test and the expected output of the other, so changing
// its layout affects both.
TBcd Digits12345(bool Negative) {
  TBcd B{};
  B.Precision = 32;
  B.SignSpecialPlaces = static_cast<std::uint8_t>(2 | (Negative ? 0x80 : 0));
  // Digits 27..31 are 1 2 3 4 5: bytes 13 (low nibble), 14 and 15.
  B.Fraction[13] = 0x01;
  B.Fraction[14] = 0x23;
  B.Fraction[15] = 0x45;
  return B;
}

TEST(DataSetConversion, PackedDecimalsConvertThroughTheEngineRoutines) {
  TODBCTable Table(nullptr);
  struct Case {
    bool Negative;
    Currency Expected;
  };
  // 12345 with two decimal places is 123.45, which Currency holds times 10000 as 1234500.
  for (const Case& C : {Case{false, 1234500}, Case{true, -1234500}}) {
    TBcd B = Digits12345(C.Negative);
    Currency Value = 0;
    EXPECT_TRUE(Table.BCDToCurr(&B, Value));
    EXPECT_EQ(Value, C.Expected);
  }
  TBcd Empty{};
  // Starts nonzero so that a refused conversion which still stored 0 would show.
  Currency Untouched = 7;
  EXPECT_FALSE(Table.BCDToCurr(&Empty, Untouched));
  EXPECT_EQ(Untouched, 7);
}

TEST(DataSetConversion, WrittenRecordsHavePrecision32WhateverIsAsked) {
  TODBCTable Table(nullptr);
  TBcd B{};
  ASSERT_TRUE(Table.CurrToBCD(1234500, &B, 5, 2));
  TBcd Expected = Digits12345(false);
  // Compares whole records, so the unused leading digits must be zero too.
  EXPECT_EQ(std::memcmp(&B, &Expected, sizeof B), 0);
}

TEST(DataSetConversion, TranslateCopiesIntoAnotherBufferAndLeavesItsOwnAlone) {
  TODBCTable Table(nullptr);
  char Dest[16];
  // With this filler, the string comparison passes only if Translate writes the terminator itself.
  std::memset(Dest, 'x', sizeof Dest);
  EXPECT_EQ(Table.Translate("abc", Dest, false), 3);
  EXPECT_STREQ(Dest, "abc");
  char Same[] = "same";
  EXPECT_EQ(Table.Translate(Same, Same, true), 4);
  EXPECT_STREQ(Same, "same");
}

}  // namespace
}  // namespace zephrin
