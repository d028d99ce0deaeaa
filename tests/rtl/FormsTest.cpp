// The form model: focus order, typing limits, buttons and modal showing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "zephrin/rtl/Forms.h"
#include "zephrin/rtl/ScriptedPresenter.h"

namespace zephrin {
namespace {

// A form with two edits in a panel, a disabled edit and two buttons.
struct TSampleForm {
  // Declared first because members are initialised in order and each control below takes the
  // form's address as its owner. The fixture itself deletes none of the controls.
  TForm Form{nullptr};
  TPanel* Panel = new TPanel(&Form);
  TEdit* First = new TEdit(&Form);
  TEdit* Second = new TEdit(&Form);
  TEdit* Disabled = new TEdit(&Form);
  TButton* Ok = new TButton(&Form);
  TButton* Cancel = new TButton(&Form);
  TSampleForm() {
    Panel->SetParent(&Form);
    Panel->SetTabOrder(1);
    for (TEdit* E : {First, Second, Disabled}) E->SetParent(Panel);
    First->SetName("First");
    Second->SetName("Second");
    Disabled->SetName("Disabled");
    // The tab orders inside the panel reverse the creation order, so a list built by creation
    // order would fail. The panel's own 1 places its edits between Ok at 0 and Cancel at 2.
    Second->SetTabOrder(0);
    First->SetTabOrder(1);
    Disabled->SetTabOrder(2);
    Disabled->SetEnabled(false);
    Ok->SetParent(&Form);
    Ok->SetName("Ok");
    Ok->SetDefault(true);
    Ok->SetModalResult(mrOk);
    Ok->SetTabOrder(0);
    Cancel->SetParent(&Form);
    Cancel->SetName("Cancel");
    Cancel->SetCancel(true);
    Cancel->SetModalResult(mrCancel);
    Cancel->SetTabOrder(2);
  }
};

TEST(FormsTest, TabOrderFollowsTabOrderDepthFirstAndSkipsWhatCannotFocus) {
  TSampleForm S;
  std::vector<std::string> Names;
  for (TWinControl* W : S.Form.TabList()) Names.push_back(W->Name());
  // TabList still contains the disabled edit; it is SelectNext that passes over it, as the visited
  // names show.
  EXPECT_EQ(Names, (std::vector<std::string>{"Ok", "Second", "First", "Disabled", "Cancel"}));
  std::vector<std::string> Visited;
  // Four controls can take the focus, so the fifth step wraps from Cancel to Ok. The backward step
  // after the loop wraps the other way.
  for (int I = 0; I < 5; ++I) {
    S.Form.SelectNext();
    Visited.push_back(S.Form.ActiveControl()->Name());
  }
  EXPECT_EQ(Visited, (std::vector<std::string>{"Ok", "Second", "First", "Cancel", "Ok"}));
  S.Form.SelectNext(false);
  EXPECT_EQ(S.Form.ActiveControl(), S.Cancel);
}

TEST(FormsTest, TypingHonoursMaxLengthAndEnabled) {
  TSampleForm S;
  S.First->SetMaxLength(3);
  // TypeText returns how many characters were accepted, here three of six.
  EXPECT_EQ(S.First->TypeText("abcdef"), 3);
  EXPECT_EQ(S.First->Text(), "abc");
  S.First->Backspace();
  EXPECT_TRUE(S.First->TypeChar('z'));
  EXPECT_EQ(S.First->Text(), "abz");
  S.First->SetText("a longer text");  // the program is not limited
  EXPECT_EQ(S.First->Text(), "a longer text");
  EXPECT_FALSE(S.Disabled->TypeChar('x'));
  S.Panel->SetEnabled(false);  // a disabled parent disables its children
  EXPECT_FALSE(S.Second->TypeChar('x'));
  S.Second->SetPasswordChar('*');
  S.Second->SetText("pw");
  EXPECT_EQ(S.Second->DisplayText(), "**");
}

TEST(FormsTest, LabelsSizeToTheirCaptionAndNameTheirAccelerator) {
  TForm Form(nullptr);
  auto* L = new TLabel(&Form);
  L->SetParent(&Form);
  EXPECT_EQ(L->Width(), 3);
  L->SetCaption("&User && Name:");
  EXPECT_EQ(StripAccelChar(L->Caption()), "User & Name:");
  // The width counts characters as shown: the single & vanishes and && becomes one, leaving the 12
  // of "User & Name:".
  EXPECT_EQ(L->Width(), 12 * DefaultCharWidth);
  // The accelerator comes back in lower case, yet AccelTarget below finds it by 'U', so the lookup
  // ignores case.
  EXPECT_EQ(AccelCharOf(L->Caption()), 'u');
  EXPECT_EQ(AccelCharOf("A && B"), 0);
  auto* E = new TEdit(&Form);
  L->SetFocusControl(E);
  EXPECT_EQ(Form.AccelTarget('U'), E);
  delete E;  // the label forgets it
  EXPECT_EQ(L->FocusControl(), nullptr);
}

TEST(FormsTest, ShowModalFiresOnShowThenAsksThePresenter) {
  TSampleForm S;
  std::vector<std::string> Order;
  S.Form.SetOnShow([&](TObject* Sender) {
    EXPECT_EQ(Sender, &S.Form);
    Order.push_back("show");
  });
  struct TCase {
    std::function<void(TScriptedPresenter&)> Script;
    TModalResult Result;
  };
  // The last script does nothing, so a form that no action closes must end as mrCancel.
  const std::vector<TCase> Cases = {
      {[](TScriptedPresenter& P) { P.Enter(); }, mrOk},
      {[](TScriptedPresenter& P) { P.Escape(); }, mrCancel},
      {[](TScriptedPresenter& P) { P.Click("Ok"); }, mrOk},
      {[](TScriptedPresenter&) {}, mrCancel},
  };
  for (const TCase& C : Cases) {
    auto P = std::make_shared<TScriptedPresenter>();
    // Queued ahead of the case's own action, so it is logged before the form closes. Four cases
    // with two entries each give the 8 checked below.
    P->Then([&](TForm&) { Order.push_back("presenter"); });
    C.Script(*P);
    TPresenterScope Scope(P);
    // The same form is shown in each round, so a result left from the round before must not leak
    // in: Escape has to give mrCancel right after an mrOk.
    EXPECT_EQ(S.Form.ShowModal(), C.Result);
    EXPECT_EQ(S.Form.ModalResult(), C.Result);
  }
  EXPECT_EQ(Order.size(), 8u);
  EXPECT_EQ(Order[0], "show");
  EXPECT_EQ(Order[1], "presenter");
  // The standard-error presenter shows no forms: Cancel.
  TPresenterScope None(nullptr);
  EXPECT_EQ(S.Form.ShowModal(), mrCancel);
}

TEST(FormsTest, ADisabledButtonDoesNotClose) {
  TSampleForm S;
  S.Ok->SetEnabled(false);
  S.Ok->Click();
  // mrNone shows that the click on the disabled button set no result at all.
  EXPECT_EQ(S.Form.ModalResult(), mrNone);
  S.Cancel->Click();
  EXPECT_EQ(S.Form.ModalResult(), mrCancel);
}

}  // namespace
}  // namespace zephrin
