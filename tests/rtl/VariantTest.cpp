// Variants: the kind each constructor gives, conversions between kinds and
// their errors, comparison by value across kinds, and variant arrays.
#include "zephrin/rtl/Variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "support/FormatSettingsScope.h"
#include "zephrin/rtl/Exceptions.h"

namespace zephrin {
namespace {

using SettingsScope = test::FormatSettingsScope;

// The codes are written as plain numbers, so the test pins the numeric values themselves and not
// just the agreement with the var... constants. An array's code is 0x2000 combined with its
// element kind: VarArrayOf gives 0x2000 | 12 = 8204, an integer array 0x2000 | 3 = 8195.
TEST(VariantKinds, EachConstructorGivesItsKindCode) {
  struct Case {
    Variant V;
    std::uint16_t Code;
  };
  const Case Cases[] = {
      {Variant(), 0},
      {Variant::Null(), 1},
      {Variant(std::int16_t{-5}), 2},
      {Variant(7), 3},
      {Variant(1.5f), 4},
      {Variant(1.5), 5},
      {Variant::FromCurrency(15000), 6},
      {Variant::FromDateTime(36585.5), 7},
      {Variant::FromOleStr("ole"), 8},
      {Variant(true), 11},
      {Variant(std::uint8_t{200}), 17},
      {Variant("text"), 256},
      {Variant(std::string("text")), 256},
      {VarArrayOf({1, "a"}), 0x2000 | 12},
      {VarArrayCreate(0, 2, varInteger), 0x2000 | 3},
  };
  // A mismatch prints the name of the expected kind, because two bare numbers would not show which
  // row of the table failed.
  for (const Case& C : Cases) EXPECT_EQ(VarType(C.V), C.Code) << VarTypeAsText(C.Code);
  EXPECT_TRUE(VarIsNull(Null()));
  EXPECT_TRUE(VarIsEmpty(Unassigned()));
  // Null is a kind of its own: an integer variant holding 0 must not pass for it.
  EXPECT_FALSE(VarIsNull(Variant(0)));
  EXPECT_TRUE(VarIsArray(VarArrayOf({})));
}

TEST(VariantConversion, ValuesConvertBetweenKinds) {
  // Default settings are installed for the whole test, so the decimal separator and the date
  // format expected below do not depend on what was in force before.
  SettingsScope Scope{TFormatSettings{}};
  // Integers.
  EXPECT_EQ(Variant("12").AsInteger(), 12);
  EXPECT_EQ(Variant(" -12 ").AsInteger(), -12);
  EXPECT_EQ(Variant("12.5").AsInteger(), 12);  // half to even
  // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. Testing just one
  // of them could not tell this from rounding up or cutting off.
  EXPECT_EQ(Variant(2.5).AsInteger(), 2);
  EXPECT_EQ(Variant(3.5).AsInteger(), 4);
  EXPECT_EQ(Variant(-2.5).AsInteger(), -2);
  // FromCurrency takes the amount in ten-thousandths: 25000 is 2.5 and goes to the even 2, 35000
  // is 3.5 and goes to 4. -15001 is -1.5001, nearer to -2 than to -1.
  EXPECT_EQ(Variant::FromCurrency(25000).AsInteger(), 2);
  EXPECT_EQ(Variant::FromCurrency(35000).AsInteger(), 4);
  EXPECT_EQ(Variant::FromCurrency(-15001).AsInteger(), -2);
  // True converts to -1, not 1, so code that counts or adds converted Booleans has to allow for
  // the sign.
  EXPECT_EQ(Variant(true).AsInteger(), -1);
  EXPECT_EQ(Variant().AsInteger(), 0);
  // Floats and currency.
  EXPECT_DOUBLE_EQ(Variant("1.25E2").AsDouble(), 125.0);
  EXPECT_DOUBLE_EQ(Variant::FromCurrency(12345).AsDouble(), 1.2345);
  EXPECT_EQ(Variant(1.5).AsCurrency(), 15000);
  // 12.34565 is 123456.5 ten-thousandths and is expected as 123457, whereas the integer
  // conversions above would choose the even neighbour, 123456.
  EXPECT_EQ(Variant("12.34565").AsCurrency(), 123457);
  EXPECT_EQ(Variant(3).AsCurrency(), 30000);
  // Texts.
  EXPECT_EQ(Variant(42).AsString(), "42");
  EXPECT_EQ(Variant(0.1).AsString(), "0.1");
  // A single-precision value is written with seven significant digits, so that the digits beyond
  // its precision do not appear.
  EXPECT_EQ(Variant(1.0f / 3.0f).AsString(), "0.3333333");
  EXPECT_EQ(Variant::FromCurrency(125000).AsString(), "12.5");
  EXPECT_EQ(Variant(true).AsString(), "True");
  EXPECT_EQ(Variant(false).AsString(), "False");
  EXPECT_EQ(Variant().AsString(), "");
  // The fraction of a date-time is the part of the day gone by: 0.25 of 24 hours is 06:00:00.
  EXPECT_EQ(Variant::FromDateTime(EncodeDate(2000, 2, 29) + 0.25).AsString(), "2000-02-29 06:00:00");
  // Booleans and dates.
  EXPECT_TRUE(Variant("true").AsBoolean());
  EXPECT_FALSE(Variant("FALSE").AsBoolean());
  EXPECT_TRUE(Variant("2").AsBoolean());
  EXPECT_FALSE(Variant(0.0).AsBoolean());
  EXPECT_DOUBLE_EQ(Variant("2000-02-29").AsDateTime(), EncodeDate(2000, 2, 29));
  EXPECT_DOUBLE_EQ(Variant(36585.25).AsDateTime(), 36585.25);
}

TEST(VariantConversion, TextsFollowTheApplicationsDecimalSeparator) {
  TFormatSettings S;
  S.DecimalSeparator = ',';
  SettingsScope Scope(S);
  // The separator in force governs both directions: "1,5" is read as 1.5 and 1.5 is written as
  // "1,5". The point is then no longer accepted, so "1.5" raises instead of being read as some
  // other number.
  EXPECT_DOUBLE_EQ(Variant("1,5").AsDouble(), 1.5);
  EXPECT_EQ(Variant(1.5).AsString(), "1,5");
  EXPECT_EQ(Variant::FromCurrency(15000).AsString(), "1,5");
  EXPECT_THROW(Variant("1.5").AsDouble(), EVariantError);
}

// Each conversion is wrapped in a function, so it runs inside the try block of the loop and not
// while the table is built. The first group of messages is for values with no meaning in the
// target kind, the second for numbers outside its range; NaN counts as the latter.
TEST(VariantConversion, AValueThatDoesNotConvertNamesBothKinds) {
  SettingsScope Scope{TFormatSettings{}};
  struct Case {
    const char* What;
    std::function<void()> Call;
    const char* Message;
  };
  const Case Cases[] = {
      {"text to integer", [] { (void)Variant("abc").AsInteger(); },
       "Could not convert variant of type (String) into type (Integer)"},
      {"OLE text to double", [] { (void)Variant::FromOleStr("1x").AsDouble(); },
       "Could not convert variant of type (OleStr) into type (Double)"},
      {"null to text", [] { (void)Variant::Null().AsString(); },
       "Could not convert variant of type (Null) into type (String)"},
      {"null to integer", [] { (void)Variant::Null().AsInteger(); },
       "Could not convert variant of type (Null) into type (Integer)"},
      {"text to Boolean", [] { (void)Variant("maybe").AsBoolean(); },
       "Could not convert variant of type (String) into type (Boolean)"},
      {"text to date", [] { (void)Variant("2024-13-45").AsDateTime(); },
       "Could not convert variant of type (String) into type (Date)"},
      {"text to currency", [] { (void)Variant("").AsCurrency(); },
       "Could not convert variant of type (String) into type (Currency)"},
      {"array to integer", [] { (void)VarArrayOf({1}).AsInteger(); },
       "Could not convert variant of type (Array Variant) into type (Integer)"},
      {"null to smallint", [] { (void)VarAsType(Variant::Null(), varSmallint); },
       "Could not convert variant of type (Null) into type (Smallint)"},
      {"double too big", [] { (void)Variant(3e10).AsInteger(); },
       "Overflow while converting variant of type (Double) into type (Integer)"},
      {"integer too big", [] { (void)Variant(70000).AsSmallint(); },
       "Overflow while converting variant of type (Integer) into type (Smallint)"},
      {"negative byte", [] { (void)Variant(-1).AsByte(); },
       "Overflow while converting variant of type (Integer) into type (Byte)"},
      {"huge currency", [] { (void)Variant(1e300).AsCurrency(); },
       "Overflow while converting variant of type (Double) into type (Currency)"},
      {"NaN to integer", [] { (void)Variant(std::nan("")).AsInteger(); },
       "Overflow while converting variant of type (Double) into type (Integer)"},
  };
  for (const Case& C : Cases) {
    try {
      C.Call();
      // ADD_FAILURE notes the failure and goes on, so one conversion that wrongly succeeds does
      // not hide the remaining cases.
      ADD_FAILURE() << C.What << " converted";
    } catch (const EVariantError& E) {
      EXPECT_EQ(E.Message(), C.Message) << C.What;
    }
  }
}

TEST(VariantConversion, AsTypeProducesTheAskedKind) {
  Variant V = VarAsType(Variant("12"), varInteger);
  EXPECT_EQ(VarType(V), varInteger);
  EXPECT_EQ(V.AsInteger(), 12);
  EXPECT_EQ(VarType(VarAsType(Variant(1), varCurrency)), varCurrency);
  EXPECT_EQ(VarType(VarAsType(Variant(1), varString)), varString);
  // Asking for varVariant leaves the value in the kind it has, so 7 stays an integer.
  EXPECT_EQ(VarType(VarAsType(Variant(7), varVariant)), varInteger);
  // Null may become Empty, and VarToStr gives an empty text for it, although AsString on the same
  // Null raises.
  EXPECT_EQ(VarType(VarAsType(Variant::Null(), varEmpty)), varEmpty);
  EXPECT_EQ(VarToStr(Variant::Null()), "");
}

// vrNotEqual stands for values that differ without an order, such as a text that is no number
// against a number, NaN, or arrays with differing elements. A text that is a number is compared as
// one: 9 is less than "10", though by characters it would be greater.
TEST(VariantComparison, ComparesByValueAcrossKinds) {
  struct Case {
    Variant A, B;
    TVariantRelationship Expected;
  };
  const Case Cases[] = {
      {Variant(1), Variant(1.0), vrEqual},
      {Variant(2), Variant(2.5), vrLessThan},
      {Variant(std::int16_t{3}), Variant(std::uint8_t{2}), vrGreaterThan},
      {Variant::FromCurrency(15000), Variant(1.5), vrEqual},
      {Variant::FromCurrency(1), Variant::FromCurrency(2), vrLessThan},
      {Variant("abc"), Variant("abd"), vrLessThan},
      {Variant("abc"), Variant("ABC"), vrGreaterThan},  // case counts
      {Variant("abc"), Variant::FromOleStr("abc"), vrEqual},
      {Variant("10"), Variant(10), vrEqual},
      {Variant(9), Variant("10"), vrLessThan},
      {Variant("abc"), Variant(1), vrNotEqual},
      {Variant(true), Variant(false), vrGreaterThan},
      {Variant::Null(), Variant::Null(), vrEqual},
      {Variant(), Variant(), vrEqual},
      {Variant::Null(), Variant(0), vrLessThan},
      {Variant(""), Variant(), vrGreaterThan},
      {Variant(), Variant::Null(), vrLessThan},
      {Variant(std::nan("")), Variant(1.0), vrNotEqual},
      {VarArrayOf({1, "a"}), VarArrayOf({1.0, "a"}), vrEqual},
      {VarArrayOf({1, "a"}), VarArrayOf({1, "b"}), vrNotEqual},
      {VarArrayOf({1}), Variant(1), vrNotEqual},
  };
  for (std::size_t I = 0; I < std::size(Cases); ++I) {
    const Case& C = Cases[I];
    EXPECT_EQ(VarCompareValue(C.A, C.B), C.Expected) << "case " << I;
    // Both operators have to agree with VarCompareValue. For a vrNotEqual pair this means that ==
    // and < are both false, so a false < does not imply greater or equal.
    EXPECT_EQ(C.A == C.B, C.Expected == vrEqual) << "case " << I;
    EXPECT_EQ(C.A < C.B, C.Expected == vrLessThan) << "case " << I;
  }
}

TEST(VariantArrays, BoundsElementsAndConversionOfTypedElements) {
  // Both bounds are inclusive, so 1 to 3 makes three elements, and new integer elements start at
  // 0.
  Variant A = VarArrayCreate(1, 3, varInteger);
  EXPECT_EQ(VarArrayLowBound(A), 1);
  EXPECT_EQ(VarArrayHighBound(A), 3);
  EXPECT_EQ(VarType(A[2]), varInteger);
  EXPECT_EQ(A[2].AsInteger(), 0);
  // A typed array keeps its element kind: the text "7" is stored as the integer 7, and a text that
  // does not convert is refused.
  A.PutElement(3, Variant("7"));
  EXPECT_EQ(VarType(A[3]), varInteger);
  EXPECT_EQ(A[3].AsInteger(), 7);
  EXPECT_THROW(A.PutElement(1, Variant("x")), EVariantError);

  // 0 and 4 are the nearest indexes outside 1 to 3, so a bound that is off by one at either end
  // shows up here.
  for (int Bad : {0, 4}) {
    try {
      (void)A[Bad];
      ADD_FAILURE() << Bad;
    } catch (const EVariantError& E) {
      EXPECT_EQ(E.Message(), "Variant or safe array index out of bounds");
    }
    EXPECT_THROW(A.PutElement(Bad, Variant(1)), EVariantError);
  }
  try {
    (void)Variant(1)[0];
    ADD_FAILURE();
  } catch (const EVariantError& E) {
    EXPECT_EQ(E.Message(), "Invalid variant type");
  }
  EXPECT_THROW(VarArrayHighBound(Variant(1)), EVariantError);
  // A high bound of -2 under a low bound of 0 is refused; -1 is the high bound an empty array
  // reports, as the next test shows.
  EXPECT_THROW(VarArrayCreate(0, -2, varVariant), EVariantError);
  EXPECT_THROW(VarArrayCreate(0, 1, varNull), EVariantError);
}

TEST(VariantArrays, ArraysOfVariantsHoldAnyKindAndCopyDeeply) {
  Variant A = VarArrayOf({Variant(1), Variant("two"), Variant::Null(), VarArrayOf({3})});
  EXPECT_EQ(VarArrayLowBound(A), 0);
  EXPECT_EQ(VarArrayHighBound(A), 3);
  EXPECT_EQ(VarType(A[0]), varInteger);
  EXPECT_EQ(VarType(A[1]), varString);
  EXPECT_TRUE(VarIsNull(A[2]));
  EXPECT_EQ(A[3][0].AsInteger(), 3);

  // Writing to the copy must leave the original alone, so the two may not share their elements
  // after the write.
  Variant Copy = A;
  Copy.PutElement(1, Variant("changed"));
  EXPECT_EQ(A[1].AsString(), "two");
  EXPECT_EQ(Copy[1].AsString(), "changed");

  Variant Empty = VarArrayOf({});
  EXPECT_EQ(VarArrayHighBound(Empty), -1);
}

}  // namespace
}  // namespace zephrin
