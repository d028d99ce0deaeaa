// Parameters and fields: values taken from a dataset's fields and given back
// to them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "db/DbTestSupport.h"
#include "zephrin/components/Param.h"
#include "zephrin/db/Field.h"
#include "zephrin/rtl/Exceptions.h"

namespace zephrin {
namespace {

using test::TMemoryDataSet;

// Orders with an integer, a nullable string, a short and a long memo.
std::unique_ptr<TMemoryDataSet> MakeOrders() {
  auto DataSet = std::make_unique<TMemoryDataSet>();
  DataSet->SetName("Orders");
  DataSet->AddColumn("ID", ftInteger);
  DataSet->AddColumn("NAME", ftString, 10);
  DataSet->AddColumn("SHORTNOTE", ftMemo, 100);
  DataSet->AddColumn("LONGNOTE", ftMemo, 300);
  // Gives values for ID and NAME only. The memos are filled through Blobs, which is indexed by
  // column position: 2 is SHORTNOTE and 3 is LONGNOTE.
  const int Row = DataSet->AddRow(17, nullptr);
  DataSet->Rows[static_cast<std::size_t>(Row)].Blobs[2] = "short";
  DataSet->Rows[static_cast<std::size_t>(Row)].Blobs[3] = "long";
  DataSet->Open();
  return DataSet;
}

TEST(ParamField, AssignFieldTakesTypeValueAndName) {
  auto Orders = MakeOrders();
  TODBCParam P(nullptr, ptInput);
  // The general Assign recognises a field as its source; the later calls use AssignField directly.
  // The direction given at construction is not touched by either value.
  P.Assign(Orders->FieldByName("ID"));
  EXPECT_EQ(P.DataType(), ftInteger);
  EXPECT_EQ(P.GetAsInteger(), 17);
  EXPECT_EQ(P.Name(), "ID");
  EXPECT_TRUE(P.Bound());
  EXPECT_FALSE(P.IsNull());
  EXPECT_EQ(P.ParamType(), ptInput);

  // A null field gives a null parameter that is still bound.
  P.AssignField(Orders->FieldByName("NAME"));
  EXPECT_EQ(P.DataType(), ftString);
  EXPECT_TRUE(P.IsNull());
  EXPECT_TRUE(P.Bound());
  EXPECT_EQ(P.Name(), "NAME");

  P.AssignField(nullptr);
  // A null field is ignored, so the name from the previous assignment remains.
  EXPECT_EQ(P.Name(), "NAME");
}

TEST(ParamField, LongMemoFieldsGiveStringParameters) {
  auto Orders = MakeOrders();
  TODBCParam Short(nullptr), Long(nullptr);
  // The declared column size decides the type, not the content: "long" has four characters, but
  // its column was declared with 300 against 100 for the other, and only the larger one becomes a
  // string.
  Short.AssignField(Orders->FieldByName("SHORTNOTE"));
  Long.AssignField(Orders->FieldByName("LONGNOTE"));
  EXPECT_EQ(Short.DataType(), ftMemo);
  EXPECT_EQ(Short.GetAsString(), "short");
  EXPECT_EQ(Long.DataType(), ftString);
  EXPECT_EQ(Long.GetAsString(), "long");
}

TEST(ParamField, AssignFieldValueKeepsTheName) {
  auto Orders = MakeOrders();
  TODBCParam P(nullptr);
  P.SetName("NewId");
  // The field supplies just the type and the variant the value: the row holds 17, the parameter
  // gets 5.
  P.AssignFieldValue(Orders->FieldByName("ID"), Variant(5));
  EXPECT_EQ(P.Name(), "NewId");
  EXPECT_EQ(P.DataType(), ftInteger);
  EXPECT_EQ(P.GetAsInteger(), 5);
  EXPECT_TRUE(P.Bound());

  // With a null value the type still comes from the field, and the large memo maps to a string
  // here as well.
  P.AssignFieldValue(Orders->FieldByName("LONGNOTE"), Null());
  EXPECT_EQ(P.DataType(), ftString);
  EXPECT_TRUE(P.IsNull());
  EXPECT_TRUE(P.Bound());

  // Bound was left true by the calls above; clearing it first makes visible that a null field
  // changes nothing.
  P.SetBound(false);
  P.AssignFieldValue(nullptr, Variant(1));
  EXPECT_FALSE(P.Bound());
}

TEST(ParamField, AssignToGivesTheFieldTheValue) {
  auto Orders = MakeOrders();
  // The dataset has to be in edit state before its fields take values; the Cancel at the end drops
  // them again.
  Orders->Edit();
  TODBCParam P(nullptr);
  P.SetAsString("Ann");
  // The opposite direction: the field is the target and pulls its value from the parameter,
  // whatever type the parameter had before.
  Orders->FieldByName("NAME")->Assign(&P);
  EXPECT_EQ(Orders->FieldByName("NAME")->AsString(), "Ann");
  P.SetAsInteger(99);
  Orders->FieldByName("ID")->Assign(&P);
  EXPECT_EQ(Orders->FieldByName("ID")->AsInteger(), 99);
  // A null parameter makes the field null, not zero.
  P.Clear();
  Orders->FieldByName("ID")->Assign(&P);
  EXPECT_TRUE(Orders->FieldByName("ID")->IsNull());
  Orders->Cancel();
}

}  // namespace
}  // namespace zephrin
