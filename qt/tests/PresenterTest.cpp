// The Qt presenter: forms become dialogs with a widget per control, the
// user's actions reach the form model, message dialogs become message boxes.
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <atomic>
#include <bit>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "QtTestSupport.h"
#include "zephrin/components/LoginDialog.h"
#include "zephrin/rtl/ComControls.h"
#include "zephrin/rtl/Forms.h"
#include "zephrin/rtl/StdControls.h"

namespace zephrin::qt::test {
namespace {

// The form is handed to the constructor as owner, while Parent decides where the control sits; the
// two differ for controls inside a group or page. Name matters beyond the model, since the tests
// find the matching widget by it. Parent may be null, as for the tab sheets, which are attached to
// their page control afterwards.
template <class T>
T* Add(TForm* Form, TWinControl* Parent, const char* Name, int Left, int Top, int Width, int Height) {
  auto* C = new T(Form);
  C->SetName(Name);
  C->SetParent(Parent);
  C->SetBounds(Left, Top, Width, Height);
  return C;
}

// A form with one control of every kind, logging the events its controls
// fire.
struct TEveryControlForm : TForm {
  // Entries are in firing order and the tests compare the whole list, so an extra, missing or
  // misplaced event fails them.
  std::vector<std::string> Log;
  TLabel* NameLabel;
  TEdit* NameEdit;
  TEdit* Secret;
  TCheckBox* Check;
  TComboBox* Combo;
  TListBox* List;
  TMemo* Memo;
  TGroupBox* Group;
  TPageControl* Pages;
  TTabSheet* First;
  TTabSheet* Second;
  TTreeView* Tree;
  TStatusBar* Status;
  TSpeedButton* Speed;
  TBitBtn* Ok;
  TButton* CancelButton;

  // The client width of 400 set here is the base from which the layout test works out its scale.
  // The event handlers capture this, so the form has to stay at its address while they can fire.
  TEveryControlForm() : TForm(nullptr) {
    SetName("EveryControl");
    SetCaption("Every control");
    SetBorderStyle(bsDialog);
    SetClientWidth(400);
    SetClientHeight(300);
    // Created before its label, because the label's SetFocusControl needs the pointer.
    NameEdit = Add<TEdit>(this, this, "NameEdit", 80, 8, 150, 21);
    NameEdit->SetTabOrder(0);
    NameEdit->SetHint("The customer's name");
    NameEdit->SetShowHint(true);
    NameEdit->SetOnExit([this](TObject*) { Log.push_back("exit NameEdit"); });
    NameLabel = new TLabel(this);
    NameLabel->SetName("NameLabel");
    NameLabel->SetParent(this);
    NameLabel->SetBounds(8, 12, 60, 13);
    NameLabel->SetCaption("&Name:");
    NameLabel->SetFocusControl(NameEdit);
    Secret = Add<TEdit>(this, this, "Secret", 80, 34, 150, 21);
    Secret->SetPasswordChar('*');
    Secret->SetMaxLength(8);
    // Tab orders 0 to 5 run NameEdit, Secret, Check, Combo, Ok, CancelButton. Ok and CancelButton
    // are created after the group and the pages, so a dialog that merely followed creation order
    // would fail the tab test.
    Secret->SetTabOrder(1);
    Check = Add<TCheckBox>(this, this, "Check", 240, 8, 120, 17);
    Check->SetCaption("&Active");
    Check->SetTabOrder(2);
    // Reads the state when the event fires, so the entry shows whether the model was already
    // updated before the click event.
    Check->SetOnClick([this](TObject*) { Log.push_back(std::string("check ") + (Check->Checked() ? "on" : "off")); });
    Combo = Add<TComboBox>(this, this, "Combo", 240, 34, 120, 21);
    Combo->SetStyle(csDropDownList);
    Combo->SetTabOrder(3);
    // Fills the list on first opening only; the count check keeps a second opening from adding the
    // items twice.
    Combo->SetOnDropDown([this](TObject*) {
      Log.push_back("drop down");
      if (Combo->Items().Count() == 0) {
        Combo->Items().Add("red");
        Combo->Items().Add("green");
      }
    });
    Combo->SetOnClick([this](TObject*) { Log.push_back("combo " + Combo->Text()); });
    Group = Add<TGroupBox>(this, this, "Group", 8, 62, 190, 110);
    Group->SetCaption("Lists");
    Group->SetTabOrder(6);
    // The parent is Group, so these bounds count from the group's corner and not from the form's.
    List = Add<TListBox>(this, Group, "List", 8, 16, 170, 40);
    List->SetMultiSelect(true);
    List->Items().Add("one");
    List->Items().Add("two");
    List->Items().Add("three");
    List->SetOnClick([this](TObject*) { Log.push_back("list click"); });
    Memo = Add<TMemo>(this, Group, "Memo", 8, 60, 170, 40);
    Memo->Lines().Add("first line");
    Pages = Add<TPageControl>(this, this, "Pages", 206, 62, 186, 110);
    Pages->SetTabOrder(7);
    // A page has no parent or size of its own here; SetPageControl attaches it. The order of these
    // calls gives the tab index: FirstPage is 0 and SecondPage is 1.
    First = Add<TTabSheet>(this, nullptr, "FirstPage", 0, 0, 0, 0);
    First->SetCaption("&General");
    First->SetPageControl(Pages);
    Second = Add<TTabSheet>(this, nullptr, "SecondPage", 0, 0, 0, 0);
    Second->SetCaption("&Tree");
    Second->SetPageControl(Pages);
    Pages->SetActivePage(First);
    Tree = Add<TTreeView>(this, Second, "Tree", 4, 4, 160, 70);
    // One root with two leaves, so the layout test can check nesting by reading the root's child
    // 1, ORDERS.
    Tree->Items().push_back(TTreeNode{"Tables", {TTreeNode{"CUSTOMER", {}}, TTreeNode{"ORDERS", {}}}});
    Speed = Add<TSpeedButton>(this, this, "Speed", 8, 180, 23, 22);
    Speed->SetCaption("+");
    Speed->SetTabOrder(8);
    Speed->SetOnClick([this](TObject*) { Log.push_back("speed"); });
    Ok = Add<TBitBtn>(this, this, "Ok", 236, 240, 75, 25);
    // The kind alone supplies the rest: no caption, default flag or modal result is set here, yet
    // the tests expect the text "OK", a default button and mrOk.
    Ok->SetKind(bkOK);
    Ok->SetTabOrder(4);
    CancelButton = Add<TButton>(this, this, "CancelButton", 316, 240, 75, 25);
    CancelButton->SetCaption("Cancel");
    // Cancel ties the button to Escape, and the modal result is what closes the form. The click
    // handler below still runs, so the log can prove that Escape went through the button.
    CancelButton->SetCancel(true);
    CancelButton->SetModalResult(mrCancel);
    CancelButton->SetTabOrder(5);
    CancelButton->SetOnClick([this](TObject*) { Log.push_back("cancel clicked"); });
    // Only the height counts; position and width are left at 0, and the presenter has to put the
    // bar along the bottom edge.
    Status = Add<TStatusBar>(this, this, "Status", 0, 0, 0, 19);
    Status->Panels() = {"Ready", "2 rows"};
    SetActiveControl(NameEdit);
  }
};

// Makes the dialog the active window, so that focus changes are real.
void Activate(QDialog& Dialog) {
  // Qt reports a focus widget only while one of the application's windows is active. Without this
  // the focus checks and the exit event would depend on the window system.
  QApplication::setActiveWindow(&Dialog);
  Dialog.activateWindow();
  (void)QTest::qWaitForWindowActive(&Dialog, 2000);
}

// The checks run inside ShowModal, from the hook called once the dialog is on the screen. The hook
// must end by closing the dialog, or ShowModal would not return.
TEST(QtPresenterTest, BuildsADialogFromEveryControlOfTheForm) {
  TEveryControlForm Form;
  bool Seen = false;
  TPresenterFixture Fixture([&](QDialog& Dialog, TForm* Shown) {
    // Tells a run with passing checks from one in which the hook was never called.
    Seen = true;
    EXPECT_EQ(Shown, &Form);
    EXPECT_EQ(Dialog.windowTitle(), QStringLiteral("Every control"));
    EXPECT_TRUE(Dialog.isModal());
    auto* NameEdit = Child<QLineEdit>(Dialog, "NameEdit");
    auto* Secret = Child<QLineEdit>(Dialog, "Secret");
    auto* Label = Child<QLabel>(Dialog, "NameLabel");
    auto* Combo = Child<QComboBox>(Dialog, "Combo");
    auto* List = Child<QListWidget>(Dialog, "List");
    auto* Memo = Child<QPlainTextEdit>(Dialog, "Memo");
    auto* Group = Child<QGroupBox>(Dialog, "Group");
    auto* Pages = Child<QTabWidget>(Dialog, "Pages");
    auto* Tree = Child<QTreeWidget>(Dialog, "Tree");
    auto* Status = Child<QStatusBar>(Dialog, "Status");
    auto* Ok = Child<QPushButton>(Dialog, "Ok");
    auto* Check = Child<QCheckBox>(Dialog, "Check");
    if (!NameEdit || !Secret || !Label || !Combo || !List || !Memo || !Group || !Pages || !Tree || !Status || !Ok ||
        !Check)
      return;
    // Captions keep their accelerators; the label's focuses its edit.
    EXPECT_EQ(Label->text(), QStringLiteral("&Name:"));
    EXPECT_EQ(Label->buddy(), NameEdit);
    EXPECT_EQ(Check->text(), QStringLiteral("&Active"));
    EXPECT_EQ(Group->title(), QStringLiteral("Lists"));
    EXPECT_EQ(Ok->text(), QStringLiteral("OK"));
    EXPECT_TRUE(Ok->isDefault());
    EXPECT_FALSE(Combo->isEditable());
    // The password edit hides what is typed and takes at most 8 characters.
    EXPECT_EQ(Secret->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Secret->maxLength(), 8);
    EXPECT_EQ(NameEdit->toolTip(), QStringLiteral("The customer's name"));
    // Secret was given no hint, so its tool tip must stay empty.
    EXPECT_TRUE(Secret->toolTip().isEmpty());
    // Items, lines, pages, tree nodes and status panels.
    ASSERT_EQ(List->count(), 3);
    EXPECT_EQ(List->selectionMode(), QAbstractItemView::MultiSelection);
    EXPECT_EQ(Memo->toPlainText(), QStringLiteral("first line"));
    ASSERT_EQ(Pages->count(), 2);
    EXPECT_EQ(Pages->tabText(1), QStringLiteral("&Tree"));
    EXPECT_EQ(Pages->currentIndex(), 0);
    ASSERT_EQ(Tree->topLevelItemCount(), 1);
    EXPECT_EQ(Tree->topLevelItem(0)->child(1)->text(0), QStringLiteral("ORDERS"));
    // Each panel is a label directly inside the bar; direct children only, so that labels nested
    // deeper are not counted as panels.
    const QList<QLabel*> Panels = Status->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(Panels.size(), 2);
    EXPECT_EQ(Panels[1]->text(), QStringLiteral("2 rows"));
    // Positions follow the model, scaled to the dialog's font.
    const double Scale = Dialog.width() / 400.0;
    EXPECT_GE(Scale, 1.0);
    EXPECT_NEAR(NameEdit->x(), 80 * Scale, 1.5);
    EXPECT_NEAR(Ok->width(), 75 * Scale, 1.5);
    EXPECT_EQ(List->parentWidget(), Group);
    EXPECT_NEAR(Status->y() + Status->height(), Dialog.height(), 1.5);
    // Tab goes through the form's tab order.
    std::vector<QWidget*> Chain{NameEdit};
    // Qt's focus chain is a ring that also holds widgets of no interest here. The walk keeps only
    // the six known ones and stops when it has them all or is back at NameEdit, so a missing
    // widget gives a short chain and not an endless loop.
    for (QWidget* W = NameEdit->nextInFocusChain(); W != NameEdit && Chain.size() < 6; W = W->nextInFocusChain())
      if (W == Secret || W == Check || W == Combo || W == Ok || W == Child<QPushButton>(Dialog, "CancelButton"))
        Chain.push_back(W);
    ASSERT_EQ(Chain.size(), 6u);
    EXPECT_EQ(Chain[1], Secret);
    EXPECT_EQ(Chain[2], Check);
    EXPECT_EQ(Chain[3], Combo);
    EXPECT_EQ(Chain[4], Ok);
    // Escape clicks the cancel button.
    QTest::keyClick(&Dialog, Qt::Key_Escape);
  });
  EXPECT_EQ(Form.ShowModal(), mrCancel);
  EXPECT_TRUE(Seen);
  // The single entry also shows that building and closing the dialog fires no events of its own,
  // such as an exit from the focused edit.
  EXPECT_EQ(Form.Log, std::vector<std::string>{"cancel clicked"});
}

// The steps form one continuous session: each action is checked against the model at once, while
// the dialog is still open, and the log at the end checks the order of the events.
TEST(QtPresenterTest, UserInputGoesBackIntoTheFormModel) {
  TEveryControlForm Form;
  TPresenterFixture Fixture([&](QDialog& Dialog, TForm*) {
    Activate(Dialog);
    auto* NameEdit = Child<QLineEdit>(Dialog, "NameEdit");
    auto* Secret = Child<QLineEdit>(Dialog, "Secret");
    auto* Check = Child<QCheckBox>(Dialog, "Check");
    auto* Combo = Child<QComboBox>(Dialog, "Combo");
    auto* List = Child<QListWidget>(Dialog, "List");
    auto* Memo = Child<QPlainTextEdit>(Dialog, "Memo");
    auto* Pages = Child<QTabWidget>(Dialog, "Pages");
    // Looked up by the common button base class, so the test does not depend on which kind of
    // button stands for a speed button.
    auto* Speed = Dialog.findChild<QAbstractButton*>(QStringLiteral("Speed"));
    if (!NameEdit || !Secret || !Check || !Combo || !List || !Memo || !Pages || !Speed) return;
    // The form's active control decides where the focus starts.
    EXPECT_EQ(QApplication::focusWidget(), NameEdit);
    QTest::keyClicks(NameEdit, "Ada");
    // The model has the text before the edit loses the focus, so handlers can read it at any
    // moment.
    EXPECT_EQ(Form.NameEdit->Text(), "Ada");
    // Tab leaves the name edit: its exit event fires.
    QTest::keyClick(NameEdit, Qt::Key_Tab);
    EXPECT_EQ(Form.ActiveControl(), Form.Secret);
    // Ten digits typed, the first eight kept: the limit of 8 holds in the widget and in the model.
    QTest::keyClicks(Secret, "0123456789");
    EXPECT_EQ(Form.Secret->Text(), "01234567");
    // Aims at the box near the left edge. The middle of a wide check box may lie beyond its text,
    // where a click does nothing.
    QTest::mouseClick(Check, Qt::LeftButton, {}, QPoint(8, Check->height() / 2));
    EXPECT_TRUE(Form.Check->Checked());
    // The list is filled by the drop-down event before it opens.
    Combo->showPopup();
    Combo->hidePopup();
    ASSERT_EQ(Combo->count(), 2);
    // Nothing is selected yet, so Down moves to the first item, index 0. With the popup closed the
    // key changes the selection directly and fires the combo's click event.
    QTest::keyClick(Combo, Qt::Key_Down);
    EXPECT_EQ(Form.Combo->ItemIndex(), 0);
    EXPECT_EQ(Form.Combo->Text(), "red");
    // Clicks on a multi-selection list flip the items clicked.
    QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, List->visualItemRect(List->item(2)).center());
    QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, List->visualItemRect(List->item(0)).center());
    // The second click on item 2 takes its selection back, while item 0, clicked once, stays
    // selected. All three clicks fire the event, which gives three "list click" entries. The
    // clicks go to the viewport because visualItemRect uses its coordinates.
    QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, List->visualItemRect(List->item(2)).center());
    EXPECT_TRUE(Form.List->Selected(0));
    EXPECT_FALSE(Form.List->Selected(2));
    EXPECT_TRUE(List->item(0)->isSelected());
    EXPECT_FALSE(List->item(2)->isSelected());
    // The line break splits the text into two model lines, replacing the "first line" set by the
    // form; Get counts from 0.
    Memo->setPlainText(QStringLiteral("line one\nline two"));
    ASSERT_EQ(Form.Memo->Lines().Count(), 2);
    EXPECT_EQ(Form.Memo->Lines().Get(1), "line two");
    Pages->setCurrentIndex(1);
    EXPECT_EQ(Form.Pages->ActivePage(), Form.Second);
    QTest::mouseClick(Speed, Qt::LeftButton);
    // Enter clicks the default button, which closes the form with OK.
    QTest::keyClick(&Dialog, Qt::Key_Return);
  });
  EXPECT_EQ(Form.ShowModal(), mrOk);
  // "exit NameEdit" appears once because the focus never returns to that edit. "combo red" follows
  // "drop down" since the items exist only after the list has been opened.
  EXPECT_EQ(Form.Log, (std::vector<std::string>{"exit NameEdit", "check on", "drop down", "combo red", "list click",
                                                "list click", "list click", "speed"}));
}

// The strings passed to LoginDialogEx are both input and output: they start empty here and receive
// the typed values when the dialog is accepted.
TEST(QtPresenterTest, TheLoginDialogReturnsWhatWasTyped) {
  TPresenterFixture Fixture([](QDialog& Dialog, TForm*) {
    Activate(Dialog);
    auto* User = Child<QLineEdit>(Dialog, "UserName");
    auto* Password = Child<QLineEdit>(Dialog, "Password");
    if (!User || !Password) return;
    // No user name proposed: the focus starts in the user name.
    EXPECT_EQ(QApplication::focusWidget(), User);
    QTest::keyClicks(User, "scott");
    QTest::keyClick(User, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Password);
    // Of the 40 characters typed, 31 fit. The caller must get the same 31, as checked after the
    // dialog has closed.
    QTest::keyClicks(Password, QString(40, QLatin1Char('x')));
    EXPECT_EQ(Password->text().size(), 31);
    QTest::keyClick(&Dialog, Qt::Key_Return);
  });
  std::string User, Password;
  ASSERT_TRUE(LoginDialogEx("zephrin_demo", User, Password, false));
  EXPECT_EQ(User, "scott");
  EXPECT_EQ(Password, std::string(31, 'x'));
}

TEST(QtPresenterTest, CancellingTheLoginDialogKeepsTheValues) {
  TPresenterFixture Fixture([](QDialog& Dialog, TForm*) {
    auto* Password = Child<QLineEdit>(Dialog, "Password");
    if (Password == nullptr) return;
    QTest::keyClicks(Password, "secret");
    Dialog.close();  // the window's close button
  });
  // Both start with a value, so that a dialog writing back what was typed, or clearing them on
  // cancel, would be noticed.
  std::string User = "scott", Password = "before";
  EXPECT_FALSE(LoginDialogEx("zephrin_demo", User, Password, true));
  EXPECT_EQ(User, "scott");
  EXPECT_EQ(Password, "before");
}

// One call of MessageDlg and what must come of it: the first two fields are passed in, Click
// drives the box, and the others are compared with the box or the result.
struct TMessageCase {
  TMsgDlgType Type;
  TMsgDlgButtons Buttons;
  const char* Click;  // text of the button clicked
  TModalResult Expected;
  const char* Title;
  QMessageBox::Icon Icon;
};

TEST(QtPresenterTest, MessageDialogsOfferTheButtonsAskedFor) {
  // The last case asks for no buttons at all and must still offer OK, since a box without a button
  // could not be answered.
  const TMessageCase Cases[] = {
      {mtConfirmation, mbYesNoCancel, "&No", mrNo, "Confirm", QMessageBox::Question},
      {mtError, {mbOK}, "&OK", mrOk, "Error", QMessageBox::Critical},
      {mtWarning, {mbAll, mbCancel}, "&All", mrAll, "Warning", QMessageBox::Warning},
      {mtInformation, mbAbortRetryIgnore, "&Retry", mrRetry, "Information", QMessageBox::Information},
      {mtCustom, {}, "&OK", mrOk, "Message", QMessageBox::NoIcon},
  };
  for (const TMessageCase& C : Cases) {
    SCOPED_TRACE(C.Title);
    int Buttons = 0;
    // A new presenter for each case, because the hook refers to that case's expectations and to
    // its own Buttons counter.
    TPresenterFixture Fixture([&](QDialog& Dialog, TForm* Form) {
      // A message box is not built from a form, so the hook gets a null form and must not use it.
      EXPECT_EQ(Form, nullptr);
      auto* Box = qobject_cast<QMessageBox*>(&Dialog);
      ASSERT_NE(Box, nullptr);
      EXPECT_EQ(Box->windowTitle(), QString::fromLatin1(C.Title));
      EXPECT_EQ(Box->text(), QStringLiteral("Text of the message"));
      EXPECT_EQ(Box->icon(), C.Icon);
      // Counted before the click, since the box is to be examined only while it is open; the
      // comparison follows after MessageDlg has returned.
      Buttons = static_cast<int>(Box->buttons().size());
      // Accelerator marks are removed from both texts before comparing, because whether and where
      // a button carries one can depend on the platform.
      for (QAbstractButton* B : Box->buttons())
        if (QString(B->text()).remove(QLatin1Char('&')) == QString::fromLatin1(C.Click).remove(QLatin1Char('&'))) {
          B->click();
          return;
        }
      // Reached only when no button matched. Rejecting the box lets MessageDlg return, so the test
      // fails instead of hanging.
      ADD_FAILURE() << "no button " << C.Click;
      Box->reject();
    });
    EXPECT_EQ(MessageDlg("Text of the message", C.Type, C.Buttons), C.Expected);
    // Each button is one bit of the set: Yes, No and Cancel give 3, All and Cancel give 2. The
    // empty set gives 0, raised to 1 for the OK button that is added.
    EXPECT_EQ(Buttons, std::max(std::popcount(C.Buttons.Bits()), 1));
  }
}

// MessageDlg blocks the worker until the box is answered, while the box itself must run in the GUI
// thread, which here is the test's own thread.
TEST(QtPresenterTest, AMessageFromAWorkerIsShownByTheGuiLoop) {
  QThread* GuiThread = QThread::currentThread();
  std::atomic<bool> ShownInGuiThread{false};
  TPresenterFixture Fixture([&](QDialog& Dialog, TForm*) {
    ShownInGuiThread = QThread::currentThread() == GuiThread;
    auto* Box = qobject_cast<QMessageBox*>(&Dialog);
    if (Box != nullptr && Box->button(QMessageBox::Yes) != nullptr) Box->button(QMessageBox::Yes)->click();
  });
  std::atomic<TModalResult> Answer{mrNone};
  // Set after Answer, so once the loop sees Done the answer is already stored.
  std::atomic<bool> Done{false};
  std::thread Worker([&] {
    Answer = MessageDlg("From a worker", mtConfirmation, {mbYes, mbNo});
    Done = true;
  });
  // Events have to be processed while the worker waits. Joining first would block the very thread
  // that must show the box, and neither side could go on.
  QEventLoop Loop;
  while (!Done) Loop.processEvents(QEventLoop::AllEvents, 20);
  Worker.join();
  EXPECT_TRUE(ShownInGuiThread);
  EXPECT_EQ(Answer.load(), mrYes);
}

}  // namespace
}  // namespace zephrin::qt::test
