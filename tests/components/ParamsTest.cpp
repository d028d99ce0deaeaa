// The parameter collection: ownership, lookup by name, assignment and values
// by name list.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "zephrin/components/Params.h"
#include "zephrin/rtl/Exceptions.h"

namespace zephrin {
namespace {

// Runs F and hands back the text of the EDatabaseError it raises, so a test can compare the exact
// wording. An exception of another type passes through to the test framework, and a call that
// raises nothing gives "(no error)", which matches none of the expected messages.
std::string DatabaseMessage(const std::function<void()>& F) {
  try {
    F();
  } catch (const EDatabaseError& E) {
    return E.Message();
  }
  return "(no error)";
}

TEST(Params, CreateParamNamesTypesAndOwns) {
  TODBCParams List;
  TODBCParam* P = List.CreateParam(ftInteger, "CustNo", ptInput);
  EXPECT_EQ(P->ParamList(), &List);
  EXPECT_EQ(P->Name(), "CustNo");
  EXPECT_EQ(P->DataType(), ftInteger);
  EXPECT_EQ(P->ParamType(), ptInput);
  // Having a type is not having a value: a fresh parameter is not yet bound.
  EXPECT_FALSE(P->Bound());
  EXPECT_EQ(List.Count(), 1);
  EXPECT_EQ(List.GetParam(0), P);
  List.Clear();
  EXPECT_EQ(List.Count(), 0);
}

TEST(Params, RemoveAndAddMoveAParameter) {
  TODBCParams A, B;
  TODBCParam* P = A.CreateParam(ftString, "X", ptInput);
  // RemoveParam only detaches. P stays alive without an owner, which is why it can still be read
  // here and handed to B.
  A.RemoveParam(P);
  EXPECT_EQ(A.Count(), 0);
  EXPECT_EQ(P->ParamList(), nullptr);
  B.AddParam(P);
  EXPECT_EQ(P->ParamList(), &B);
  // Adding to another collection takes it out of the first: one owner only.
  A.AddParam(P);
  EXPECT_EQ(B.Count(), 0);
  EXPECT_EQ(A.Count(), 1);
}

TEST(Params, ParamByNameIgnoresCaseAndReportsTheMissingName) {
  TODBCParams List;
  TODBCParam* P = List.CreateParam(ftString, "OrderNo", ptInput);
  EXPECT_EQ(List.ParamByName("orderno"), P);
  EXPECT_EQ(List.ParamByName("ORDERNO"), P);
  // "Order" is only the beginning of "OrderNo": the whole name has to match, and the message
  // quotes the name as it was asked for.
  EXPECT_EQ(DatabaseMessage([&] { List.ParamByName("Order"); }), "Parameter 'Order' not found");
}

TEST(Params, PositionsResolveToTheFirstOfEqualNames) {
  TODBCParams List;
  TODBCParam* Upper = List.CreateParam(ftInteger, "ID", ptInput);
  List.CreateParam(ftString, "id", ptInput);
  // Position 1 holds the ftString parameter "id", yet the call returns the one at position 0,
  // because the two names are equal when case is ignored.
  EXPECT_EQ(List.GetParam(1), Upper);
  EXPECT_THROW(List.GetParam(2), EListError);
}

TEST(Params, IsEqualComparesPositionByPosition) {
  TODBCParams A, B;
  A.CreateParam(ftInteger, "A", ptInput)->SetAsInteger(1);
  B.CreateParam(ftInteger, "A", ptInput)->SetAsInteger(1);
  EXPECT_TRUE(A.IsEqual(&B));
  // B now has two parameters and A one, so the lists differ by count alone.
  B.CreateParam(ftInteger, "B", ptInput);
  EXPECT_FALSE(A.IsEqual(&B));
  // Count, names and types agree again; only the value differs, 2 in A and none in B.
  A.CreateParam(ftInteger, "B", ptInput)->SetAsInteger(2);
  EXPECT_FALSE(A.IsEqual(&B));
  EXPECT_FALSE(A.IsEqual(nullptr));
}

TEST(Params, AssignCopiesEveryParameter) {
  TODBCParams Source;
  Source.CreateParam(ftInteger, "A", ptInput)->SetAsInteger(1);
  Source.CreateParam(ftString, "B", ptOutput)->SetAsString("b");
  TODBCParams Dest;
  // This parameter has to vanish in the assignment. If it stayed, Dest would hold three parameters
  // against two and IsEqual would fail.
  Dest.CreateParam(ftFloat, "Old", ptInput);
  Dest.Assign(&Source);
  EXPECT_TRUE(Dest.IsEqual(&Source));
  // Equal content in separate objects: each list owns its own copies.
  EXPECT_NE(Dest.GetParam(0), Source.GetParam(0));
  EXPECT_EQ(Dest.GetParam(1)->ParamType(), ptOutput);

  // AssignTo goes through the destination's Assign.
  TODBCParams Other;
  Source.Assign(&Source);  // onto itself: nothing changes
  EXPECT_EQ(Source.Count(), 2);
  Other.Assign(&Dest);
  EXPECT_TRUE(Other.IsEqual(&Source));
}

TEST(Params, AssignValuesMatchesNamesExactly) {
  TODBCParams Target;
  TODBCParam* Exact = Target.CreateParam(ftInteger, "Qty", ptInput);
  TODBCParam* Lower = Target.CreateParam(ftInteger, "price", ptInput);
  TODBCParam* Alone = Target.CreateParam(ftInteger, "Other", ptInput);
  Alone->SetAsInteger(7);
  TODBCParams Values;
  Values.CreateParam(ftInteger, "Qty", ptOutput)->SetAsInteger(3);
  // "Price" and "price" differ only in case. ParamByName would take them as the same name, but
  // AssignValues must not, so Lower stays unbound.
  Values.CreateParam(ftInteger, "Price", ptInput)->SetAsInteger(9);
  Target.AssignValues(&Values);
  EXPECT_EQ(Exact->GetAsInteger(), 3);
  // Only the value moves over; the ptOutput of the source does not replace the target's direction.
  EXPECT_EQ(Exact->ParamType(), ptInput);
  EXPECT_FALSE(Lower->Bound());
  // Reading an unbound integer parameter gives 0 and raises nothing.
  EXPECT_EQ(Lower->GetAsInteger(), 0);
  EXPECT_EQ(Alone->GetAsInteger(), 7);
}

TEST(Params, ValuesByNameList) {
  TODBCParams List;
  List.CreateParam(ftInteger, "A", ptInput)->SetAsInteger(1);
  List.CreateParam(ftString, "B", ptInput)->SetAsString("two");
  // Names are split at the semicolon, blanks around them are dropped and case is ignored. The
  // values follow the order of the name list, not of the parameters, so "B ; a" gives "two" and
  // then 1.
  const Variant Both = List.GetParamValue("B ; a");
  ASSERT_TRUE(Both.IsArray());
  EXPECT_EQ(Both.ArrayLowBound(), 0);
  EXPECT_EQ(Both.ArrayHighBound(), 1);
  EXPECT_EQ(Both[0].AsString(), "two");
  EXPECT_EQ(Both[1].AsInteger(), 1);
  EXPECT_EQ(List.GetParamValue("a").AsInteger(), 1);

  // Values set by name bring their own type along: 5.5 turns A from ftInteger into ftFloat, and
  // true turns B from ftString into ftBoolean.
  List.SetParamValue("A;B", VarArrayOf({Variant(5.5), Variant(true)}));
  EXPECT_EQ(List.ParamByName("A")->DataType(), ftFloat);
  EXPECT_EQ(List.ParamByName("A")->GetAsFloat(), 5.5);
  EXPECT_EQ(List.ParamByName("B")->DataType(), ftBoolean);
  List.SetParamValue("b", Variant(3));
  EXPECT_EQ(List.ParamByName("B")->DataType(), ftInteger);

  EXPECT_EQ(DatabaseMessage([&] { List.GetParamValue("A;C"); }), "Parameter 'C' not found");
  EXPECT_EQ(DatabaseMessage([&] { List.SetParamValue("Z", Variant(1)); }), "Parameter 'Z' not found");
  // Two names need two values; an array with a single element raises.
  EXPECT_THROW(List.SetParamValue("A;B", VarArrayOf({Variant(1)})), EVariantError);

  TList Found;
  // Repeated names are not merged: "B;A;B" gives three entries.
  List.GetParamList(Found, "B;A;B");
  ASSERT_EQ(Found.Count(), 3);
  EXPECT_EQ(Found[0], List.ParamByName("B"));
  EXPECT_EQ(Found[1], List.ParamByName("A"));
}

}  // namespace
}  // namespace zephrin
