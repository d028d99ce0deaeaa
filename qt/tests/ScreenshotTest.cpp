// Screenshots of the login dialog, the update SQL editor and the browser on
// the demo database, saved as PNG files in the build folder; each window is
// checked through Qt's object tree (it exists, its size, its texts).
#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <fstream>
#include <sstream>
#include <string>

#include "BrowserWindow.h"
#include "QueryPage.h"
#include "QtTestSupport.h"
#include "TablePage.h"
#include "zephrin/components/LoginDialog.h"
#include "zephrin/components/Query.h"
#include "zephrin/components/UpdateSQL.h"
#include "zephrin/qt/DataSetModel.h"

#if __has_include("zephrin/design/DatabaseEditor.h")
#include "zephrin/design/About.h"
#include "zephrin/design/DatabaseEditor.h"
// Set just where the design headers can be included, so that the database editor and About box
// tests drop out of a build without them instead of breaking it.
#define ZEPHRIN_HAS_DESIGN_FORMS 1
#endif
#if __has_include("zephrin/design/UpdateEditor.h")
#include "zephrin/design/UpdateEditor.h"
#define ZEPHRIN_HAS_UPDATE_EDITOR 1
#endif

namespace zephrin::qt::test {
namespace {

// A fresh SQLite database with the demo's customers and orders.
DataSource DemoDatabase() {
  const DataSource Ds = zephrin::test::FreshSqlite();
  // The macro and the path are adjacent string literals joined at compile time. A script that
  // cannot be opened gives an empty text, hence no statements.
  std::ifstream In(ZEPHRIN_SOURCE_DIR "/scripts/demo.sql");
  std::stringstream Text;
  Text << In.rdbuf();
  std::vector<std::string> Statements;
  std::string All = Text.str(), Current;
  std::istringstream Lines(All);
  for (std::string Line; std::getline(Lines, Line);) {
    // The search is pinned to position 0, so only lines that start with the two dashes are
    // skipped; an indented or trailing comment stays in the statement.
    if (Line.rfind("--", 0) == 0) continue;
    Current += Line + "\n";
    // A statement ends at a line whose last character is a semicolon, so one may span several
    // lines: "CREATE TABLE T (" followed by "ID INTEGER);" is collected as one entry. Two
    // statements on one line would go out together, and text after the last such line is dropped.
    if (!Line.empty() && Line.back() == ';') {
      Statements.push_back(Current);
      Current.clear();
    }
  }
  zephrin::test::ExecSql(Ds, Statements);
  return Ds;
}

// The dialog's width and height lie within a window of a dialog's size
// (not a sliver, not a screen).
void ExpectDialogSize(const QWidget& W, int MinWidth, int MinHeight) {
  EXPECT_GE(W.width(), MinWidth);
  EXPECT_GE(W.height(), MinHeight);
  // The upper bound is three times the minimum: 281 by 185 accepts widths from 281 to 843 and
  // heights from 185 to 555.
  EXPECT_LE(W.width(), 3 * MinWidth);
  EXPECT_LE(W.height(), 3 * MinHeight);
}

// The search is recursive, so labels and buttons inside nested panels count too. Texts come back
// as set, with the ampersand of a shortcut still in them.
std::vector<QString> TextsOf(const QWidget& Root) {
  std::vector<QString> Texts;
  for (const QLabel* L : Root.findChildren<QLabel*>()) Texts.push_back(L->text());
  for (const QAbstractButton* B : Root.findChildren<QAbstractButton*>()) Texts.push_back(B->text());
  return Texts;
}

bool HasText(const QWidget& Root, const QString& Text) {
  const auto Texts = TextsOf(Root);
  return std::find(Texts.begin(), Texts.end(), Text) != Texts.end();
}

TEST(ScreenshotTest, LoginDialog) {
  QString Shot;
  // The handler is in place before the modal call below, which does not return until the dialog is
  // closed. It works on the open dialog and hands the screenshot's path out through the captured
  // variable.
  TPresenterFixture Fixture([&](QDialog& Dialog, TForm*) {
    EXPECT_TRUE(Dialog.isVisible());
    EXPECT_EQ(Dialog.windowTitle(), QStringLiteral("Please enter your Login Information"));
    ExpectDialogSize(Dialog, 281, 185);
    EXPECT_TRUE(HasText(Dialog, QStringLiteral("Database:")));
    EXPECT_TRUE(HasText(Dialog, QStringLiteral("&User Name:")));
    EXPECT_TRUE(HasText(Dialog, QStringLiteral("&Password:")));
    EXPECT_TRUE(HasText(Dialog, QStringLiteral("&OK")));
    EXPECT_TRUE(HasText(Dialog, QStringLiteral("Cancel")));
    auto* Name = Child<QLabel>(Dialog, "DatabaseName");
    if (Name != nullptr) {
      EXPECT_EQ(Name->text(), QStringLiteral("ZephrinDemo"));
    }
    auto* User = Child<QLineEdit>(Dialog, "UserName");
    auto* Password = Child<QLineEdit>(Dialog, "Password");
    if (User == nullptr || Password == nullptr) return;
    EXPECT_EQ(User->text(), QStringLiteral("demo"));
    EXPECT_EQ(Password->echoMode(), QLineEdit::Password);
    QTest::keyClicks(Password, "hidden");
    Shot = SaveShot(Dialog, QStringLiteral("login-dialog"));
    // Escape rejects the dialog, which ends the modal call and makes it return false.
    QTest::keyClick(&Dialog, Qt::Key_Escape);
  });
  std::string User = "demo", Password;
  EXPECT_FALSE(LoginDialogEx("ZephrinDemo", User, Password, false));
  // The path is set just before the handler closes the dialog, so this also fails when the handler
  // never got that far.
  EXPECT_TRUE(QFile::exists(Shot));
}

#ifdef ZEPHRIN_HAS_UPDATE_EDITOR
TEST(ScreenshotTest, UpdateSqlEditor) {
  const DataSource Ds = DemoDatabase();
  // Declared before the query, the database is destroyed after it. The link is set before the
  // open, since a dataset cannot open without a database and refuses a new one while active.
  auto Db = OpenDatabase(Ds);
  TODBCQuery Query(nullptr);
  Query.SetName("CustomerQuery");
  Query.SetDataBase(Db.get());
  Query.SetUpdateTable("CUSTOMER");
  Query.SQL().SetText("SELECT ID, NAME, CITY FROM CUSTOMER");
  Query.Open();
  TODBCUpdateSQL Update(nullptr);
  Update.SetName("CustomerUpdate");
  Query.SetUpdateObject(&Update);
  TUpdateEdit Editor(nullptr);
  ASSERT_TRUE(Editor.Open(&Update));
  QString Shot;
  TPresenterFixture Fixture([&](QDialog& Dialog, TForm*) {
    ExpectDialogSize(Dialog, Editor.ClientWidth(), Editor.ClientHeight());
    auto* Pages = Child<QTabWidget>(Dialog, "UpdatePage");
    auto* Keys = Child<QListWidget>(Dialog, "KeyFieldsList");
    auto* Generate = Dialog.findChild<QAbstractButton*>(QStringLiteral("Generate"));
    auto* Modify = Child<QPlainTextEdit>(Dialog, "ModifySQL");
    auto* Table = Child<QLabel>(Dialog, "NameOfTable");
    if (!Pages || !Keys || !Generate || !Modify || !Table) return;
    EXPECT_EQ(Table->text(), QStringLiteral("CUSTOMER"));
    // The three selected columns are expected as key candidates. The check guards the item access
    // below; a failed ASSERT inside the handler leaves the handler, not the test.
    ASSERT_EQ(Keys->count(), 3);
    EXPECT_EQ(Keys->item(1)->text(), QStringLiteral("NAME"));
    EXPECT_TRUE(Generate->isEnabled());
    // Taken before the click, while the page with the key fields is still in front.
    Shot = SaveShot(Dialog, QStringLiteral("update-sql-editor"));
    // Generating shows the statements on the SQL page.
    Generate->click();
    EXPECT_EQ(Pages->currentIndex(), 1);
    EXPECT_TRUE(Modify->toPlainText().contains(QStringLiteral("UPDATE")));
    SaveShot(Dialog, QStringLiteral("update-sql-editor-statements"));
    QTest::keyClick(&Dialog, Qt::Key_Escape);
  });
  EXPECT_EQ(Editor.ShowModal(), mrCancel);
  EXPECT_TRUE(QFile::exists(Shot));
  // The update object is declared after the query and so destroyed first; unlinking it here keeps
  // the query from holding it at that point.
  Query.SetUpdateObject(nullptr);
}
#endif

#ifdef ZEPHRIN_HAS_DESIGN_FORMS
// The database editor is worked as its user would: the data source list
// fills when it drops down, the buttons fill the memo, OK closes.
TEST(ScreenshotTest, DatabaseEditor) {
  // No demo script is run, because the test needs just the data source's name and touches no
  // table.
  const DataSource Ds = zephrin::test::FreshSqlite();
  TDataBaseEditor Editor(nullptr);
  TPresenterFixture Fixture([&](QDialog& Dialog, TForm*) {
    ExpectDialogSize(Dialog, Editor.ClientWidth(), Editor.ClientHeight());
    auto* Choice = Child<QComboBox>(Dialog, "DSNChoice");
    auto* Defaults = Child<QPushButton>(Dialog, "Button2");
    auto* Memo = Child<QPlainTextEdit>(Dialog, "ParamsMemo");
    auto* Ok = Child<QPushButton>(Dialog, "BitBtn1");
    if (!Choice || !Defaults || !Memo || !Ok) return;
    EXPECT_TRUE(Choice->isEditable());
    Choice->showPopup();
    Choice->hidePopup();
    EXPECT_NE(Choice->findText(QString::fromStdString(Ds.dsn)), -1);
    Choice->setCurrentIndex(Choice->findText(QString::fromStdString(Ds.dsn)));
    // Qt sends this signal for a user's choice, not for an index set from code, so the test raises
    // it itself to reach whatever listens for it.
    emit Choice->activated(Choice->currentIndex());
    Defaults->click();
    EXPECT_EQ(Memo->toPlainText(), QStringLiteral("USER NAME=\nPASSWORD="));
    SaveShot(Dialog, QStringLiteral("database-editor"));
    Ok->click();
  });
  EXPECT_EQ(Editor.ShowModal(), mrOk);
  // The form outlives its dialog, so the chosen name and the two memo lines can be read from its
  // controls after closing.
  EXPECT_EQ(Editor.DSNChoice()->Text(), Ds.dsn);
  EXPECT_EQ(Editor.ParamsMemo()->Lines().Count(), 2);
}

TEST(ScreenshotTest, AboutBox) {
  TAbout About(nullptr);
  About.SetComponentName("TODBCTable");
  TPresenterFixture Fixture([&](QDialog& Dialog, TForm*) {
    ExpectDialogSize(Dialog, About.ClientWidth(), About.ClientHeight());
    auto* CompType = Child<QLabel>(Dialog, "CompType");
    if (CompType != nullptr) {
      EXPECT_EQ(CompType->text(), QStringLiteral("TODBCTable"));
      EXPECT_TRUE(CompType->font().bold());
    }
    EXPECT_NE(Dialog.findChild<QTreeWidget*>(QStringLiteral("ObjDesc")), nullptr);
    SaveShot(Dialog, QStringLiteral("about-box"));
    // Return stands for pressing the default button, which ends the box with the OK result
    // expected below.
    QTest::keyClick(&Dialog, Qt::Key_Return);
  });
  EXPECT_EQ(About.ShowModal(), mrOk);
}
#endif

TEST(ScreenshotTest, BrowserOnTheDemoDatabase) {
  const DataSource Ds = DemoDatabase();
  int Logins = 0;
  // The login dialog comes up on connecting; OK takes the (unused) empty
  // credentials of the demo's SQLite database.
  TPresenterFixture Fixture([&](QDialog& Dialog, TForm* Form) {
    if (Form != nullptr && Form->Name() == "ODBCLoginDialog") {
      ++Logins;
      QTest::keyClick(&Dialog, Qt::Key_Return);
      return;
    }
    // The failure is recorded without stopping, and the reject then closes the dialog so that its
    // modal call can return.
    ADD_FAILURE() << "unexpected dialog " << Dialog.windowTitle().toStdString();
    Dialog.reject();
  });
  browser::TBrowserWindow Window;
  Window.show();
  Window.ListDataSources();
  EXPECT_NE(Window.DataSources()->findText(QString::fromStdString(Ds.dsn)), -1);
  ASSERT_TRUE(Window.Connect(QString::fromStdString(Ds.dsn)));
  EXPECT_EQ(Logins, 1);

  QListWidget* Tables = Window.Tables()->TableList();
  // This match compares the whole text and ignores case, so a longer name that merely contains the
  // word is not found.
  const auto Customer = Tables->findItems(QStringLiteral("CUSTOMER"), Qt::MatchFixedString);
  ASSERT_EQ(Customer.size(), 1);
  EXPECT_EQ(Tables->findItems(QStringLiteral("ORDERS"), Qt::MatchFixedString).size(), 1);
  Tables->setCurrentItem(Customer[0]);
  TDataSetModel* Model = Window.Tables()->Model();
  // The unfiltered count is also the bound that the filtered result must stay under.
  ASSERT_EQ(Model->rowCount(), 50);
  EXPECT_EQ(Model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("NAME"));

  // The filter and order boxes work on the server.
  Window.Tables()->FilterBox()->setText(QStringLiteral("CITY = 'Lyon'"));
  Window.Tables()->OrderBox()->setText(QStringLiteral("NAME DESC"));
  ASSERT_TRUE(Window.Tables()->ApplyFilterAndOrder());
  // With no rows the loop below would pass without checking anything, and the first and last row
  // read after it would not exist.
  ASSERT_GT(Model->rowCount(), 0);
  EXPECT_LT(Model->rowCount(), 50);
  for (int R = 0; R < Model->rowCount(); ++R) EXPECT_EQ(Model->data(Model->index(R, 2)).toString(), "Lyon");
  // Descending order is judged by its ends: the first name must not sort before the last.
  EXPECT_GE(Model->data(Model->index(0, 1)).toString(), Model->data(Model->index(Model->rowCount() - 1, 1)).toString());

  // Runs the event loop briefly, so that pending layout and paint events are handled before the
  // size checks and the screenshot.
  QTest::qWait(20);
  EXPECT_GE(Window.width(), 800);
  EXPECT_GE(Window.height(), 500);
  auto* Status = Child<QLabel>(Window, "ConnectionStatus");
  if (Status != nullptr) {
    EXPECT_EQ(Status->text(), QStringLiteral("Connected to %1").arg(QString::fromStdString(Ds.dsn)));
  }
  const QString Shot = SaveShot(Window, QStringLiteral("browser"));
  EXPECT_TRUE(QFile::exists(Shot));

  // The second tab runs a query with a parameter.
  auto* Tabs = Child<QTabWidget>(Window, "Tabs");
  ASSERT_NE(Tabs, nullptr);
  Tabs->setCurrentIndex(1);
  browser::TQueryPage* Query = Window.Query();
  Query->Text()->setPlainText(QStringLiteral("SELECT ID, AMOUNT FROM ORDERS WHERE AMOUNT > :amount ORDER BY ID"));
  // Setting the text has already listed the parameter. Its row must exist before the cells are
  // used: column 0 holds the name, column 1 the value.
  ASSERT_EQ(Query->ParamTable()->rowCount(), 1);
  EXPECT_EQ(Query->ParamTable()->item(0, 0)->text(), QStringLiteral("amount"));
  Query->ParamTable()->item(0, 1)->setText(QStringLiteral("150"));
  ASSERT_TRUE(Query->Run());
  ASSERT_GT(Query->Model()->rowCount(), 0);
  // At most 20 rows are checked, or fewer if the result is shorter. Text that is no number
  // converts to 0 and fails the comparison.
  for (int R = 0; R < std::min(Query->Model()->rowCount(), 20); ++R)
    EXPECT_GT(Query->Model()->data(Query->Model()->index(R, 1)).toString().toDouble(), 150.0);
  SaveShot(Window, QStringLiteral("browser-query"));
}

}  // namespace
}  // namespace zephrin::qt::test
