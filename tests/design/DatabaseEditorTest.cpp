// The database editor, worked as a user would.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "DesignFixture.h"
#include "support/TestSupport.h"
#include "zephrin/components/Database.h"
#include "zephrin/design/ComponentEditors.h"
#include "zephrin/design/DatabaseEditor.h"

namespace zephrin {
namespace {

using test::LinesOf;
using test::TScript;
using test::TTestDesigner;

// A database "Database1" on the designed form (or without owner).
TODBCDatabase* MakeDatabase(TComponent* Owner) {
  // The two switches get opposite values, so an editor that mixed them up would be noticed. The
  // three parameters include a password, which the editor has to treat differently from the
  // others.
  auto* D = new TODBCDatabase(Owner);
  D->SetName("Database1");
  D->SetDataSourceName("first_source");
  D->SetLoginPrompt(true);
  D->SetKeepConnection(false);
  D->Params()->SetText("USER NAME=ann\nPASSWORD=secret\nTIMEOUT=5");
  return D;
}

// Register() comes first because the component editor is looked up among the registered ones.
// Edit() returns when the dialog has closed, so a test queues its script steps before calling
// this.
void RunEditor(TODBCDatabase& D, IFormDesigner* Designer = nullptr) {
  Register();
  CreateComponentEditor(D, Designer)->Edit();
}

// Opens the editor and confirms without touching anything. The point is the password: the memo
// shows "(unchanged)" in its place, and OK must write back "secret", not that marker.
TEST(DatabaseEditorTest, ShowsTheDatabaseAndOkWritesTheSameValuesBack) {
  TTestDesigner Designer;
  TODBCDatabase* D = MakeDatabase(&Designer.Form());
  TScript S;
  S->Then([&](TForm& F) {
     // The cast to a reference throws if another form was shown, so a wrong dialog cannot pass
     // unnoticed.
     auto& Form = dynamic_cast<TDataBaseEditor&>(F);
     EXPECT_EQ(TheDesigner, &Designer);
     EXPECT_EQ(Form.GroupBox1()->Caption(), "TODBCDatabase Options");
     EXPECT_EQ(Form.GroupBox2()->Caption(), "Options ");
     EXPECT_EQ(Form.LoginCheck()->Caption(), "Login Prompt");
     EXPECT_EQ(Form.KeepConnected()->Caption(), "Keep inactive connection");
     EXPECT_EQ(Form.DSNChoice()->Text(), "first_source");
     EXPECT_TRUE(Form.LoginCheck()->Checked());
     EXPECT_FALSE(Form.KeepConnected()->Checked());
     // The password is not shown.
     EXPECT_EQ(LinesOf(Form.ParamsMemo()->Lines()),
               (std::vector<std::string>{"USER NAME=ann", "PASSWORD=(unchanged)", "TIMEOUT=5"}));
     EXPECT_EQ(Form.MyDataBase()->Name(), "MyDataBase");
   }).Click("BitBtn1");
  RunEditor(*D, &Designer);
  ASSERT_EQ(S->Shown().size(), 1u);
  // The caption starts with the owner's name and a dot, then the component's name.
  EXPECT_EQ(S->Shown()[0].Caption, "Form1.Database1 ODBCDataBase");
  EXPECT_EQ(D->DataSourceName(), "first_source");
  EXPECT_TRUE(D->LoginPrompt());
  EXPECT_FALSE(D->KeepConnection());
  EXPECT_EQ(LinesOf(*D->Params()), (std::vector<std::string>{"USER NAME=ann", "PASSWORD=secret", "TIMEOUT=5"}));
  // OK reports one modification even though the values are the same as before.
  EXPECT_EQ(Designer.ModifiedCount(), 1);
}

// Runs the same edits twice and ends them with BitBtn1 (OK) or BitBtn2 (Cancel). Each expectation
// depends on Confirm, so Cancel has to leave all four settings and the designer's count as they
// were.
TEST(DatabaseEditorTest, EditedValuesAreWrittenOnOkOnly) {
  for (bool Confirm : {true, false}) {
    SCOPED_TRACE(Confirm ? "OK" : "Cancel");
    TTestDesigner Designer;
    TODBCDatabase* D = MakeDatabase(&Designer.Form());
    TScript S;
    S->Fill("DSNChoice", "second_source")
        .Check("LoginCheck", false)
        .SetLines("ParamsMemo", "USER NAME=bob\nPASSWORD=new one")
        .Check("KeepConnected", true)
        .Click(Confirm ? "BitBtn1" : "BitBtn2");
    RunEditor(*D, &Designer);
    EXPECT_EQ(D->DataSourceName(), Confirm ? "second_source" : "first_source");
    // The prompt starts as true and the script clears it: false after OK, still true after Cancel.
    EXPECT_EQ(D->LoginPrompt(), !Confirm);
    EXPECT_EQ(D->KeepConnection(), Confirm);
    // The memo replaces the whole list: TIMEOUT, left out of the new text, is gone, and a password
    // typed in place of the marker becomes the new one.
    const std::vector<std::string> Written{"USER NAME=bob", "PASSWORD=new one"};
    const std::vector<std::string> Kept{"USER NAME=ann", "PASSWORD=secret", "TIMEOUT=5"};
    EXPECT_EQ(LinesOf(*D->Params()), Confirm ? Written : Kept);
    EXPECT_EQ(Designer.ModifiedCount(), Confirm ? 1 : 0);
  }
}

TEST(DatabaseEditorTest, ClearAndDefaultsButtons) {
  TODBCDatabase D(nullptr);
  D.SetName("Database1");
  D.Params()->SetText("USER NAME=ann\nPASSWORD=secret\nOTHER=1");
  TScript S;
  // Three other lines are put in before Button2 is clicked, so the check shows that the defaults
  // replace the memo's content and are not added to it.
  S->Click("Button1")
      .Then([](TForm& F) { EXPECT_EQ(dynamic_cast<TDataBaseEditor&>(F).ParamsMemo()->Lines().Count(), 0); })
      .SetLines("ParamsMemo", "A=1\nB=2\nC=3")
      .Click("Button2")
      .Then([](TForm& F) {
        EXPECT_EQ(LinesOf(dynamic_cast<TDataBaseEditor&>(F).ParamsMemo()->Lines()),
                  (std::vector<std::string>{"USER NAME=", "PASSWORD="}));
      })
      .Click("BitBtn1");
  RunEditor(D);
  // Not owned by a form: there is no designer to tell.
  EXPECT_EQ(TheDesigner, nullptr);
  // Without an owner the part before the dot is empty.
  EXPECT_EQ(S->Shown()[0].Caption, ".Database1 ODBCDataBase");
  // "PASSWORD=" is written as an empty password. Only the "(unchanged)" marker stands for the
  // stored one, so "secret" does not come back.
  EXPECT_EQ(LinesOf(*D.Params()), (std::vector<std::string>{"USER NAME=", "PASSWORD="}));
}

TEST(DatabaseEditorTest, DroppingTheListDownTwiceShowsEachDataSourceOnce) {
  const test::DataSource Ds = test::FreshSqlite();
  TODBCDatabase D(nullptr);
  // Keeps the list as it was after the first drop-down; the list after Choose must equal it, with
  // no name added a second time.
  std::vector<std::string> First;
  TScript S;
  S->DropDown("DSNChoice")
      .Then([&](TForm& F) { First = LinesOf(dynamic_cast<TDataBaseEditor&>(F).DSNChoice()->Items()); })
      .Choose("DSNChoice", Ds.dsn)
      .Then([&](TForm& F) {
        const auto Items = LinesOf(dynamic_cast<TDataBaseEditor&>(F).DSNChoice()->Items());
        EXPECT_EQ(Items, First);
        for (const std::string& N : Items) EXPECT_EQ(std::count(Items.begin(), Items.end(), N), 1) << N;
      })
      .Click("BitBtn1");
  RunEditor(D);
  EXPECT_NE(std::find(First.begin(), First.end(), Ds.dsn), First.end());
  // This name is expected without asking whether its server runs, since the list holds configured
  // sources, not reachable ones.
  EXPECT_NE(std::find(First.begin(), First.end(), "zephrin_pg"), First.end());
  EXPECT_EQ(D.DataSourceName(), Ds.dsn);
}

}  // namespace
}  // namespace zephrin
