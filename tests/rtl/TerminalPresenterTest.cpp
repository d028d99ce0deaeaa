// The terminal presenter on a pseudo-terminal: every control of the form
// model worked with the keyboard, and what the screen shows.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/PseudoTerminal.h"
#include "zephrin/rtl/Application.h"
#include "zephrin/rtl/ComControls.h"
#include "zephrin/rtl/Exceptions.h"
#include "zephrin/rtl/StdControls.h"
#include "zephrin/rtl/TerminalPresenter.h"

namespace zephrin {
namespace {

using test::PseudoTerminal;
using test::ScreenLines;

const std::string Tab = "\t";
const std::string ShiftTab = "\x1b[Z";
const std::string Down = "\x1b[B";
const std::string Enter = "\r";
const std::string Escape = "\x1b";

template <class T>
T* Add(TForm& Form, TWinControl* Parent, const std::string& Name, int Top, int TabOrder = 0) {
  auto* C = new T(&Form);
  C->SetName(Name);
  C->SetParent(Parent);
  C->SetTop(Top);
  if constexpr (std::is_base_of_v<TWinControl, T>) C->SetTabOrder(TabOrder);
  return C;
}

TLabel* AddLabel(TForm& Form, TWinControl* Parent, const std::string& Caption, int Top, TWinControl* Focus = nullptr) {
  auto* L = Add<TLabel>(Form, Parent, "", Top);
  L->SetCaption(Caption);
  L->SetFocusControl(Focus);
  return L;
}

// OK (default) and Cancel buttons at the bottom of the form.
void AddButtons(TForm& Form) {
  auto* Ok = Add<TButton>(Form, &Form, "OKButton", 500, 90);
  Ok->SetCaption("&OK");
  Ok->SetDefault(true);
  Ok->SetModalResult(mrOk);
  auto* Cancel = Add<TButton>(Form, &Form, "CancelButton", 500, 91);
  Cancel->SetCaption("Cancel");
  Cancel->SetCancel(true);
  Cancel->SetModalResult(mrCancel);
}

class TerminalFormTest : public ::testing::Test {
 public:
  // Shows `Form` on the terminal while `Script` types; the script starts
  // once the form is drawn (the terminal then reads single keys). A form
  // still open five seconds after the script is given the end of input.
  TModalResult Show(TForm& Form, const std::function<void()>& Script) {
    TPresenterScope Scope(Presenter);
    std::packaged_task<TModalResult()> Task([&Form] { return Form.ShowModal(); });
    std::future<TModalResult> Result = Task.get_future();
    std::thread Shower(std::move(Task));
    T.ReadUntil("Keys:");
    Script();
    if (Result.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      ADD_FAILURE() << "the form did not close\n" << T.Drain();
      T.CloseMaster();
    }
    Shower.join();
    T.Drain();
    return Result.get();
  }

  // Every line shown must fit the 80 columns of the screen.
  void ExpectLinesFit() const {
    for (const std::string& L : ScreenLines(T.Output)) EXPECT_LE(L.size(), 80u) << L;
  }

  PseudoTerminal T;
  std::shared_ptr<TTerminalPresenter> Presenter = std::make_shared<TTerminalPresenter>(T.Slave, T.Slave);
  std::vector<std::string> Events;
};

TEST_F(TerminalFormTest, EveryControlKindIsWorkedFromTheKeyboard) {
  TForm Form(nullptr);
  Form.SetCaption("Options");
  auto* Name = Add<TEdit>(Form, &Form, "NameEdit", 10, 0);
  AddLabel(Form, &Form, "&Name:", 10, Name);
  auto* Kind = Add<TComboBox>(Form, &Form, "Kind", 40, 1);
  auto* Keep = Add<TCheckBox>(Form, &Form, "Keep", 70, 2);
  Keep->SetCaption("&Keep connected");
  auto* Fields = Add<TListBox>(Form, &Form, "Fields", 100, 3);
  Fields->SetMultiSelect(true);
  Fields->Items().SetCommaText("ID,NAME,CITY");
  AddButtons(Form);
  Name->SetOnExit([&](TObject*) { Events.push_back("exit Name=" + Name->Text()); });
  Kind->SetOnDropDown([&](TObject*) {
    Events.push_back("dropdown");
    Kind->Items().SetCommaText("alpha,beta,gamma");
  });
  Kind->SetOnClick([&](TObject*) { Events.push_back("click Kind=" + Kind->Text()); });
  Keep->SetOnClick([&](TObject*) { Events.push_back("click Keep"); });
  Fields->SetOnClick([&](TObject*) { Events.push_back("click Fields " + std::to_string(Fields->ItemIndex())); });

  TModalResult R = Show(Form, [&] {
    T.Type("scotX\x7ft" + Tab);  // a backspace takes back the X
    T.Type("be" + Down);         // an editable combo takes text; Down opens its list
    T.ReadUntil("Number and Enter: choose");
    T.Type("3" + Enter);
    T.Type(Tab + " " + Tab);
    T.Type("1" + Enter + "3" + Enter + "1" + Enter);  // a second click deselects
    T.ReadUntil("[ ] ID");
    T.Type(Enter);  // Enter without a number: the default button
  });

  EXPECT_EQ(R, mrOk);
  EXPECT_EQ(Name->Text(), "scott");
  EXPECT_EQ(Kind->Text(), "gamma");
  EXPECT_TRUE(Keep->Checked());
  EXPECT_FALSE(Fields->Selected(0));
  EXPECT_FALSE(Fields->Selected(1));
  EXPECT_TRUE(Fields->Selected(2));
  EXPECT_EQ(Events, (std::vector<std::string>{"exit Name=scott", "dropdown", "click Kind=gamma", "click Keep",
                                              "click Fields 0", "click Fields 2", "click Fields 0"}));
  // The drawn form names each control with its label and state.
  for (const char* Shown : {"Options", "  Name: ", "  Kind:  [v]", "  [ ] Keep connected", "  Fields: (3 entries)",
                            "  [ OK ]  [ Cancel ]", "> [x] Keep connected"})
    EXPECT_NE(T.Output.find(Shown), std::string::npos) << Shown << "\n" << T.Output;
  ExpectLinesFit();
}

TEST_F(TerminalFormTest, ADropDownListTakesOnlyItsEntries) {
  TForm Form(nullptr);
  auto* Type = Add<TComboBox>(Form, &Form, "TypeChoice", 10, 0);
  Type->SetStyle(csDropDownList);
  Type->Items().SetCommaText("Blob,Boolean,Integer");
  Type->SetOnExit([&](TObject*) { Events.push_back("exit " + Type->Text()); });
  auto* Value = Add<TEdit>(Form, &Form, "ValueEdit", 40, 1);
  AddButtons(Form);

  TModalResult R = Show(Form, [&] {
    T.Type("x");                    // no typing into a list: the bell
    T.Type(" 9" + Enter);           // a number beyond the entries: the bell, the list stays
    T.Type(Enter);                  // Enter alone keeps the text
    T.Type(Down + "3" + Enter);     // Down opens it too
    T.Type(Tab + "42" + ShiftTab);  // back to the list: the edit is left
    T.Type(" " + Enter);            // opened again: the chosen entry is marked
    T.ReadUntil("  3 * Integer");
    T.Type(Escape);
  });

  EXPECT_EQ(R, mrCancel);
  EXPECT_EQ(Type->Text(), "Integer");
  EXPECT_EQ(Value->Text(), "42");
  EXPECT_EQ(Events, (std::vector<std::string>{"exit Integer"}));
  EXPECT_GE(std::count(T.Output.begin(), T.Output.end(), '\a'), 2);
}

TEST_F(TerminalFormTest, MemoLinesAreEditedByNumber) {
  TForm Form(nullptr);
  auto* Memo = Add<TMemo>(Form, &Form, "SQLMemo", 10, 0);
  Memo->Lines().SetCommaText("\"SELECT *\",\"FROM T\"");
  AddButtons(Form);

  TModalResult R = Show(Form, [&] {
    T.Type("2" + Enter + "\x7f\x7f\x7f\x7f\x7f\x7f" + "FROM CUSTOMER" + Enter);  // line 2 typed over
    T.Type("3" + Enter + "WHERE ID = :ID" + Enter);                              // the line after the last is added
    T.Type("i1" + Enter + "-- customers" + Enter);                               // inserted before line 1
    T.Type("1" + Enter + "lost" + Escape);                                       // Escape keeps the line as it was
    T.Type("i2" + Enter + "gone" + Escape);                                      // and drops an inserted one
    T.Type("d1" + Enter);
    T.Type("9" + Enter);  // no line 9: the bell
    T.ReadUntil("3 WHERE ID = :ID");
    T.Type(Enter);
  });

  EXPECT_EQ(R, mrOk);
  EXPECT_EQ(Memo->Lines().CommaText(), "\"SELECT *\",\"FROM CUSTOMER\",\"WHERE ID = :ID\"");
  EXPECT_NE(T.Output.find('\a'), std::string::npos);
}

// A read-only memo and a rich-text area show their lines and take no
// command: the typed number rings the bell, Enter then presses OK.
void ExpectShownOnly(TerminalFormTest& Test, TMemo& Memo) {
  const std::string Note = "This page is not finished yet.";
  Memo.Lines().Add(Note);
  EXPECT_EQ(Test.Show(*Memo.ParentForm(), [&] { Test.T.Type("1" + Enter); }), mrOk);
  ASSERT_EQ(Memo.Lines().Count(), 1);
  EXPECT_EQ(Memo.Lines().Strings(0), Note);
  EXPECT_NE(Test.T.Output.find("  1 This page is not finished yet."), std::string::npos) << Test.T.Output;
  EXPECT_NE(Test.T.Output.find("read only"), std::string::npos) << Test.T.Output;
  EXPECT_NE(Test.T.Output.find('\a'), std::string::npos);
}

TEST_F(TerminalFormTest, ReadOnlyMemoIsOnlyShown) {
  TForm Form(nullptr);
  auto* Memo = Add<TMemo>(Form, &Form, "Note", 10, 0);
  Memo->SetReadOnly(true);
  AddButtons(Form);
  ExpectShownOnly(*this, *Memo);
}

TEST_F(TerminalFormTest, RichEditIsOnlyShown) {
  TForm Form(nullptr);
  auto* Rich = Add<TRichEdit>(Form, &Form, "RichEdit1", 10, 0);
  AddButtons(Form);
  ExpectShownOnly(*this, *Rich);
}

TEST_F(TerminalFormTest, OnlyTheShownPageIsDrawnAndWorked) {
  TForm Form(nullptr);
  auto* Pages = Add<TPageControl>(Form, &Form, "UpdatePage", 10, 0);
  auto* Options = new TTabSheet(&Form);
  Options->SetCaption("Options");
  Options->SetPageControl(Pages);
  auto* Sql = new TTabSheet(&Form);
  Sql->SetCaption("SQL");
  Sql->SetPageControl(Pages);
  auto* Table = Add<TEdit>(Form, Options, "TableEdit", 20, 0);
  auto* Where = Add<TEdit>(Form, Sql, "WhereEdit", 20, 0);
  AddButtons(Form);

  TModalResult R = Show(Form, [&] {
    T.Type(" ");  // the next page
    T.ReadUntil("Pages:  Options  [SQL]");
    T.Type(Tab + "ID = 1" + Enter);
  });

  EXPECT_EQ(R, mrOk);
  EXPECT_EQ(Where->Text(), "ID = 1");
  EXPECT_EQ(Table->Text(), "");
  EXPECT_EQ(Pages->ActivePage(), Sql);
  // Each drawing shows the controls of its page only.
  std::size_t Second = T.Output.find("Pages:  Options  [SQL]");
  ASSERT_NE(Second, std::string::npos);
  EXPECT_NE(T.Output.find("TableEdit:"), std::string::npos);
  EXPECT_LT(T.Output.find("TableEdit:"), Second);
  EXPECT_EQ(T.Output.find("WhereEdit:"), T.Output.find("WhereEdit:", Second)) << T.Output;
  EXPECT_EQ(T.Output.find("TableEdit:", Second), std::string::npos) << T.Output;
}

TEST_F(TerminalFormTest, EveryScreenFitsEightyByTwentyFour) {
  TForm Form(nullptr);
  Form.SetCaption(std::string(120, 'C'));
  auto* Group = Add<TGroupBox>(Form, &Form, "Group", 0);
  Group->SetCaption("Options ");
  AddLabel(Form, Group, std::string(150, 'L'), 20);
  auto* Tree = Add<TTreeView>(Form, Group, "ObjDesc", 40, 0);
  Tree->Items() = {{"Description", {}}, {"Events", {{"OnLogin", {}}}}, {"Methods", {{"Open", {}}}}};
  auto* Long = Add<TEdit>(Form, &Form, "LongEdit", 60, 1);
  Long->SetText(std::string(100, 'a') + "END");
  // An entry carrying a terminal control sequence: it must not reach the screen.
  auto* List = Add<TListBox>(Form, &Form, "Entries", 80, 2);
  for (int I = 1; I <= 40; ++I) List->Items().Add("entry " + std::to_string(I) + (I == 5 ? "\x1b]0;owned\x07" : ""));
  for (int I = 0; I < 30; ++I)
    Add<TCheckBox>(Form, &Form, "Check" + std::to_string(I), 100 + I, 10 + I)->SetCaption("c");
  auto* Status = Add<TStatusBar>(Form, &Form, "ParmsBar", 400);
  Status->Panels() = {"Please select a Parameter from the list"};
  AddButtons(Form);
  Form.SetActiveControl(Tree);

  TModalResult R = Show(Form, [&] {
    T.ReadUntil("      OnLogin");
    T.Type(Tab + "x");  // a text longer than the line shows its end
    T.ReadUntil("ENDx");
    T.Type(Tab + "+");  // the second page of the list
    T.ReadUntil("32 ( )");
    T.Type("40" + Enter);
    T.ReadUntil("40 (*)");
    T.Type(Escape);
  });

  EXPECT_EQ(R, mrCancel);
  EXPECT_EQ(List->ItemIndex(), 39);
  EXPECT_EQ(Long->Text(), std::string(100, 'a') + "ENDx");
  ExpectLinesFit();
  std::vector<std::string> Lines = ScreenLines(T.Output);
  // The drawn form: from its caption to its line of keys, at most 22 lines.
  std::size_t Caption = 0;
  while (Caption < Lines.size() && Lines[Caption].rfind("CCCC", 0) != 0) ++Caption;
  std::size_t Keys = Caption;
  while (Keys < Lines.size() && Lines[Keys].rfind("Keys:", 0) != 0) ++Keys;
  ASSERT_LT(Keys, Lines.size()) << T.Output;
  EXPECT_LE(Keys - Caption + 1, 22u) << T.Output;
  std::string Drawn;
  for (std::size_t I = Caption; I <= Keys; ++I) Drawn += Lines[I] + "\n";
  for (const char* Shown : {"-- Options --", "ObjDesc: Description, Events, Methods", "more lines: Tab shows each",
                            "Status: Please select a Parameter from the list"})
    EXPECT_NE(Drawn.find(Shown), std::string::npos) << Shown << "\n" << Drawn;
  // The list shows at most 16 entries at a time; the tree its nodes indented.
  int Listings = 0;
  for (std::size_t I = 0; I < Lines.size(); ++I) {
    if (Lines[I].rfind("> Entries: (40 entries, page ", 0) != 0) continue;
    ++Listings;
    std::size_t Prompt = I + 1;
    while (Prompt < Lines.size() && Lines[Prompt].rfind("  Number and Enter", 0) != 0) ++Prompt;
    EXPECT_LE(Prompt - I - 1, 16u) << Lines[I];
  }
  EXPECT_EQ(Listings, 3);  // page 1, page 2, and page 3 after the click on entry 40
  auto Events = std::find(Lines.begin(), Lines.end(), "    Events");
  ASSERT_NE(Events, Lines.end()) << T.Output;
  EXPECT_EQ(*(Events + 1), "      OnLogin");
  EXPECT_NE(T.Output.find("LongEdit: <"), std::string::npos);
  EXPECT_EQ(T.Output.find("\x1b]"), std::string::npos) << "a control sequence from an entry reached the screen";
}

TEST_F(TerminalFormTest, HandlerErrorsAreReportedAndTheFormStaysOpen) {
  TForm Form(nullptr);
  auto* Fail = Add<TButton>(Form, &Form, "Fail", 10, 0);
  Fail->SetCaption("Fail");
  Fail->SetOnClick([](TObject*) { throw Exception("Unable to reach the data source"); });
  auto* Ask = Add<TButton>(Form, &Form, "Ask", 10, 1);
  Ask->SetCaption("Ask");
  Ask->SetOnClick([&](TObject*) {
    Events.push_back(MessageDlg("Really?", mtConfirmation, {mbYes, mbNo}) == mrYes ? "yes" : "no");
  });
  // A default button that does not close: its click runs, the form stays.
  auto* Apply = Add<TButton>(Form, &Form, "Apply", 10, 2);
  Apply->SetCaption("Apply");
  Apply->SetDefault(true);
  Apply->SetOnClick([&](TObject*) { Events.push_back("apply"); });
  Apply->SetOnExit([&](TObject*) { Events.push_back("exit Apply"); });
  auto* Flag = Add<TCheckBox>(Form, &Form, "Flag", 10, 3);
  Flag->SetCaption("Flag");

  TModalResult R = Show(Form, [&] {
    T.Type(" ");
    T.ReadUntil("Error: Unable to reach the data source");
    T.Type(Tab + Enter);  // Enter on a focused button presses it
    T.ReadUntil("[Yes / No]");
    T.Type("y");
    T.Type(Tab + Tab);  // over Apply to the check box: Apply is left
    T.ReadUntil("> [ ] Flag");
    T.Type(Enter);  // the default button
    T.ReadUntil("> [ ] Flag");
    T.Type("\x04");  // Ctrl+D: without a cancel button the form closes cancelled
  });

  EXPECT_EQ(R, mrCancel);
  EXPECT_EQ(Events, (std::vector<std::string>{"yes", "exit Apply", "apply"}));
}

}  // namespace
}  // namespace zephrin
