// The parameter property editor and its two forms, worked as a user would.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DesignFixture.h"
#include "zephrin/components/Params.h"
#include "zephrin/components/Query.h"
#include "zephrin/components/StoredProc.h"
#include "zephrin/design/ParamsEditor.h"
#include "zephrin/design/ParamsProperty.h"

namespace zephrin {
namespace {

using test::EditorOf;
using test::LinesOf;
using test::TScript;
using test::TTestDesigner;

// A query on the designed form with the parameters ID and NAME; ID holds 7.
TODBCQuery* MakeQuery(TTestDesigner& Designer) {
  // The form is the owner, so the caller gets a plain pointer that it must not delete and that is
  // valid only while `Designer` lives.
  auto* Q = new TODBCQuery(&Designer.Form());
  Q->SetName("Query1");
  // The text has to come first, since it is what creates the parameters: ParamByName("ID") on the
  // next line finds ID only because ":ID" stands here. NAME gets neither a type nor a value, which
  // the tests below rely on.
  Q->SQL().SetText("SELECT * FROM CUSTOMER WHERE ID = :ID AND NAME = :NAME");
  Q->ParamByName("ID")->SetAsInteger(7);
  return Q;
}

// A stored procedure on the designed form with parameters of the given types.
TODBCStoredProc* MakeProc(TTestDesigner& Designer, const std::vector<TFieldType>& Types) {
  auto* P = new TODBCStoredProc(&Designer.Form());
  P->SetName("Proc1");
  // Names count from 1 while the index counts from 0, so three types make P1, P2 and P3. An empty
  // list makes a procedure without parameters.
  for (std::size_t I = 0; I < Types.size(); ++I)
    P->Params().CreateParam(Types[I], "P" + std::to_string(I + 1), ptInput);
  return P;
}

// A copy of `Params`, to compare with later.
std::unique_ptr<TODBCParams> Copy(TODBCParams& Params) {
  auto C = std::make_unique<TODBCParams>();
  C->Assign(&Params);
  return C;
}

// The steps are queued on the script first and played while Edit() has the form open. Expectations
// inside Then() therefore see the live form, and those after Edit() see what OK left in the query.
TEST(ParamsEditorTest, QueryFormShowsTheParametersAndOkReplacesThem) {
  TTestDesigner Designer;
  TODBCQuery* Q = MakeQuery(Designer);
  TScript S;
  S->Then([](TForm& F) {
     auto& Form = dynamic_cast<TParamsEdit&>(F);
     EXPECT_EQ(Form.ParamsGroup()->Caption(), "Define Zephrin Query Parameters");
     EXPECT_TRUE(Form.ParamsList()->Enabled());
     EXPECT_TRUE(Form.TypeChoice()->Enabled());
     EXPECT_TRUE(Form.ValueEdit()->Enabled());
     EXPECT_EQ(LinesOf(Form.ParamsList()->Items()), (std::vector<std::string>{"ID", "NAME"}));
     // The first one is shown: an integer, bound, holding 7.
     EXPECT_EQ(Form.ParamsList()->ItemIndex(), 0);
     EXPECT_EQ(Form.TypeChoice()->Text(), "Integer");
     EXPECT_EQ(Form.ValueEdit()->Text(), "7");
   })
      .Choose("TypeChoice", "Float")
      .Fill("ValueEdit", "2.5")
      .ClickItem("ParamsList", "NAME")
      .Then([](TForm& F) {
        // NAME is unbound: the value field keeps its text.
        auto& Form = dynamic_cast<TParamsEdit&>(F);
        // Without a type no item matches, hence -1. The "2.5" below is what was typed for ID, so a
        // kept text says nothing about the value of NAME.
        EXPECT_EQ(Form.TypeChoice()->ItemIndex(), -1);
        EXPECT_EQ(Form.ValueEdit()->Text(), "2.5");
      })
      .Choose("TypeChoice", "String")
      .Fill("ValueEdit", "Ann")
      .Click("OKBtn");
  EditorOf(*Q, "Params", &Designer)->Edit();

  // This has to be an assertion that ends the test, because the next lines index the first shown
  // form.
  ASSERT_EQ(S->Shown().size(), 1u);
  EXPECT_EQ(S->Shown()[0].FormName, "ParamsEdit");
  // The caption joins the names of the form and the component: "Form1" and "Query1" give
  // "Form1.Query1 Parameters".
  EXPECT_EQ(S->Shown()[0].Caption, "Form1.Query1 Parameters");
  EXPECT_EQ(S->Shown()[0].FocusedControl, "ParamsList");
  // ID began as the integer 7 and was edited before the list moved to NAME. Finding a float of 2.5
  // here shows that moving on kept the edit, and that it went to ID and not to NAME.
  EXPECT_EQ(Q->ParamByName("ID")->DataType(), ftFloat);
  EXPECT_DOUBLE_EQ(Q->ParamByName("ID")->GetAsFloat(), 2.5);
  EXPECT_EQ(Q->ParamByName("NAME")->DataType(), ftString);
  EXPECT_EQ(Q->ParamByName("NAME")->GetAsString(), "Ann");
  // One OK counts as one modification, although two parameters changed.
  EXPECT_EQ(Designer.ModifiedCount(), 1);
}

TEST(ParamsEditorTest, LeavingTheFormAnyOtherWayChangesNothing) {
  // The query form is left by closing its window and the stored procedure form by its Cancel
  // button, so both ways out are covered in two rounds.
  for (bool ProcForm : {false, true}) {
    SCOPED_TRACE(ProcForm ? "stored procedure" : "query");
    TTestDesigner Designer;
    // Both branches need the cast: pointers to two different derived classes have no common type
    // that the conditional operator would pick by itself.
    TComponent* C = ProcForm ? static_cast<TComponent*>(MakeProc(Designer, {ftInteger, ftString}))
                             : static_cast<TComponent*>(MakeQuery(Designer));
    // This is a reference to the component's own collection, so after Edit() it shows whatever the
    // form did to it. The copy must be taken before that.
    TODBCParams& Params =
        ProcForm ? dynamic_cast<TODBCStoredProc*>(C)->Params() : dynamic_cast<TODBCQuery*>(C)->Params();
    auto Before = Copy(Params);
    TScript S;
    // The second parameter is chosen by index because its name differs: NAME in the query, P2 in
    // the procedure. Both parameters are edited, so a form that wrote to the component early would
    // be noticed.
    S->Choose("TypeChoice", "Boolean").Fill("ValueEdit", "True").ClickItem("ParamsList", 1).Fill("ValueEdit", "x");
    if (ProcForm)
      S->Click("CancelBtn");
    else
      S->CloseWindow();
    EditorOf(*C, "Params", &Designer)->Edit();
    EXPECT_TRUE(Params.IsEqual(Before.get()));
    EXPECT_EQ(Designer.ModifiedCount(), 0);
  }
}

TEST(ParamsEditorTest, QueryWithoutParametersShowsDisabledControls) {
  TTestDesigner Designer;
  auto* Q = new TODBCQuery(&Designer.Form());
  Q->SetName("Query1");
  // No ":name" in the text, so the parameter collection stays empty.
  Q->SQL().SetText("SELECT * FROM CUSTOMER");
  TScript S;
  S->Then([](TForm& F) {
     auto& Form = dynamic_cast<TParamsEdit&>(F);
     EXPECT_FALSE(Form.ParamsList()->Enabled());
     EXPECT_FALSE(Form.TypeChoice()->Enabled());
     EXPECT_FALSE(Form.ValueEdit()->Enabled());
     EXPECT_EQ(Form.ParamsList()->Items().Count(), 0);
   })
      // Nothing can be chosen or typed; OK replaces the (no) parameters.
      .Choose("TypeChoice", "Integer")
      .Click("OKBtn");
  EditorOf(*Q, "Params", &Designer)->Edit();
  // The form opens even when there is nothing to edit.
  EXPECT_EQ(S->Shown().size(), 1u);
  EXPECT_EQ(Q->Params().Count(), 0);
}

TEST(ParamsEditorTest, StoredProcedureFormControls) {
  TTestDesigner Designer;
  // No types, so no parameters. Unlike the query form above, this one leaves the type and value
  // controls enabled in that state.
  TODBCStoredProc* P = MakeProc(Designer, {});
  TScript S;
  S->Then([](TForm& F) {
    auto& Form = dynamic_cast<TPParamsEdit&>(F);
    EXPECT_EQ(Form.ParamsGroup()->Caption(), "Define Zephrin Stored Procedure Parameters");
    // Only the list starts disabled.
    EXPECT_FALSE(Form.ParamsList()->Enabled());
    EXPECT_TRUE(Form.TypeChoice()->Enabled());
    EXPECT_TRUE(Form.ValueEdit()->Enabled());
    EXPECT_EQ(LinesOf(Form.ParamType()->Items()),
              (std::vector<std::string>{"Input", "Input/Output", "Output", "Result"}));
    // The button's name is added to the message, as the loop would otherwise not tell which of the
    // three failed.
    for (TButton* B : {Form.AddBtn(), Form.DeleteBtn(), Form.ClearBtn()}) EXPECT_FALSE(B->Enabled()) << B->Name();
    EXPECT_EQ(Form.AddBtn()->Caption(), "Add");
    EXPECT_EQ(Form.DeleteBtn()->Caption(), "Delete");
    EXPECT_EQ(Form.ClearBtn()->Caption(), "Clear");
    // There is no item for currency or BCD; the next test shows what becomes of parameters of such
    // types.
    EXPECT_EQ(LinesOf(Form.TypeChoice()->Items()),
              (std::vector<std::string>{"Blob", "Boolean", "Date", "Datetime", "Float", "Integer", "Memo", "SmallInt",
                                        "String", "Time", "Word"}));
    EXPECT_EQ(Form.ParmsBar()->Panels(), (std::vector<std::string>{"Please select a Parameter from the list"}));
    EXPECT_EQ(Form.ParamsList()->Hint(),
              "For changing parameter values, select one\nparameter from the list and assign new values\n"
              "in the edit fields on this right");
    EXPECT_EQ(Form.ValueEdit()->Hint(),
              "Please enter a default value for this parameter\nIf you wish to have a NULL value, leave this\n"
              "field blank");
    EXPECT_EQ(Form.TypeChoice()->Hint(), "Please select a parameter type");
  });
  EditorOf(*P, "Params", &Designer)->Edit();
  ASSERT_EQ(S->Shown().size(), 1u);
  EXPECT_EQ(S->Shown()[0].FormName, "PParamsEdit");
  EXPECT_EQ(S->Shown()[0].Caption, "Form1.Proc1 Parameters");
}

// The type choice shows a parameter's type when it has an item; storing
// takes the chosen item, or ftUnknown without one.
TEST(ParamsEditorTest, TypesShownAndStoredInBothForms) {
  // One row: the parameter starts as `Type`, the form must show the text `Shown`, `Choose` is
  // picked if given, and `Stored` is the type expected after OK.
  struct Case {
    TFieldType Type;
    const char* Shown;
    const char* Choose;  // nullptr: leave the choice as shown
    TFieldType Stored;
  };
  // A type without an item is lost when the form stores: ftCurrency shows a blank choice and comes
  // back as ftUnknown. ftBCD is blank as well, but choosing "Memo" stores ftMemo. A type with an
  // item, such as ftDateTime, survives untouched.
  const Case Cases[] = {
      {ftString, "String", "Integer", ftInteger}, {ftUnknown, "", nullptr, ftUnknown},
      {ftCurrency, "", nullptr, ftUnknown},       {ftDateTime, "Datetime", nullptr, ftDateTime},
      {ftSmallint, "SmallInt", "Word", ftWord},   {ftBCD, "", "Memo", ftMemo},
  };
  for (bool ProcForm : {false, true}) {
    for (const Case& C : Cases) {
      SCOPED_TRACE(std::string(ProcForm ? "stored procedure, " : "query, ") + "shown " + C.Shown);
      TTestDesigner Designer;
      // These two let the script and the checks at the end be the same for either component.
      TODBCParams* Params = nullptr;
      TComponent* Component = nullptr;
      if (ProcForm) {
        TODBCStoredProc* P = MakeProc(Designer, {C.Type});
        Params = &P->Params();
        Component = P;
      } else {
        auto* Q = new TODBCQuery(&Designer.Form());
        Q->SetName("Query1");
        Q->SQL().SetText("SELECT :P1");
        // The query text creates P1 without the type wanted here, so the type is set by hand. This
        // must follow SetText, or there would be no parameter at index 0.
        Q->Params().GetParam(0)->SetDataType(C.Type);
        Params = &Q->Params();
        Component = Q;
      }
      TScript S;
      // The cast goes to the base class that both forms share, so one step serves both. Capturing
      // by reference is fine because Edit() plays the script within this round of the loop.
      S->Then([&](TForm& F) { EXPECT_EQ(dynamic_cast<TParamsEditForm&>(F).TypeChoice()->Text(), C.Shown); });
      if (C.Choose != nullptr) S->Choose("TypeChoice", C.Choose);
      // Leaving the (empty) value field stores the shown values.
      S->Focus("ValueEdit").Tab().Click("OKBtn");
      EditorOf(*Component, "Params", &Designer)->Edit();
      EXPECT_EQ(Params->GetParam(0)->DataType(), C.Stored);
      // The value field was empty, and an empty text is stored as NULL whatever the type.
      EXPECT_TRUE(Params->GetParam(0)->IsNull());
    }
  }
}

TEST(ParamsEditorTest, ValuesStoredAsTypedEmptyAsNullUnconvertibleAsText) {
  TTestDesigner Designer;
  // P1 is an integer without a value, P2 will hold 5 and P3 "kept". Each goes through a different
  // edit: a plain number, an emptied field, and a text that does not fit the chosen type.
  TODBCStoredProc* P = MakeProc(Designer, {ftInteger, ftInteger, ftString});
  P->Params().GetParam(1)->SetAsInteger(5);
  P->Params().GetParam(2)->SetAsString("kept");
  TScript S;
  // P1 is the parameter shown first, so "12" goes to it without a click in the list. Each later
  // click on the list moves on and leaves the previous entry stored.
  S->Fill("ValueEdit", "12")
      .ClickItem("ParamsList", "P2")
      .Then([](TForm& F) { EXPECT_EQ(dynamic_cast<TPParamsEdit&>(F).ValueEdit()->Text(), "5"); })
      .Fill("ValueEdit", "")
      .ClickItem("ParamsList", "P3")
      .Then([](TForm& F) { EXPECT_EQ(dynamic_cast<TPParamsEdit&>(F).ValueEdit()->Text(), "kept"); })
      .Choose("TypeChoice", "Integer")
      .Fill("ValueEdit", "not a number")
      .Click("OKBtn");
  EditorOf(*P, "Params", &Designer)->Edit();
  TODBCParams& Params = P->Params();
  EXPECT_EQ(Params.GetParam(0)->GetAsInteger(), 12);
  EXPECT_FALSE(Params.GetParam(0)->IsNull());
  // Emptying the field clears the 5 but keeps the type.
  EXPECT_EQ(Params.GetParam(1)->DataType(), ftInteger);
  EXPECT_TRUE(Params.GetParam(1)->IsNull());
  EXPECT_EQ(Params.GetParam(2)->DataType(), ftInteger);
  // The type did change to integer, yet the typed text is kept as it was. It is read through the
  // variant because reading it as an integer would need a conversion that this text does not
  // allow.
  EXPECT_EQ(Params.GetParam(2)->GetAsVariant().AsString(), "not a number");
}

}  // namespace
}  // namespace zephrin
