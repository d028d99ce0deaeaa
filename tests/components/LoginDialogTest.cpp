// The login dialog through the scripted presenter and, once, through the
// terminal presenter on a pseudo-terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>

#include "zephrin/components/LoginDialog.h"
#include "zephrin/rtl/ScriptedPresenter.h"
#include "zephrin/rtl/TerminalPresenter.h"

namespace zephrin {
namespace {

// Holds what a caller of LoginDialogEx is left with: its return value and the two strings passed
// in. Keeping all three lets a test tell texts that were handed back from texts that were left
// alone.
struct TResult {
  bool Ok;
  std::string UserName;
  std::string Password;
};

TResult RunDialog(const std::shared_ptr<TPresenter>& Presenter, const std::string& Dsn, std::string UserName,
                  bool ReadOnly = false) {
  // LoginDialogEx takes no presenter argument, so the scope has to be alive for the whole call.
  TPresenterScope Scope(Presenter);
  // A marker instead of an empty string, so a cancelled run that cleared the password would be
  // noticed.
  std::string Password = "unchanged";
  bool Ok = LoginDialogEx(Dsn, UserName, Password, ReadOnly);
  return {Ok, UserName, Password};
}

TEST(LoginDialogTest, FocusStartsInTheFieldThatNeedsTyping) {
  struct Case {
    std::string Proposed;
    bool ReadOnly;
    std::string Focused;
  };
  const Case Cases[] = {
      {"", false, "UserName"},
      {"scott", false, "Password"},
      {"", true, "Password"},  // a disabled user name never takes the focus
  };
  for (const Case& C : Cases) {
    auto P = std::make_shared<TScriptedPresenter>();
    // The step runs while the form is shown, so the controls are checked here; focus and caption
    // are read from the presenter's record afterwards.
    P->Then([&](TForm& F) {
      auto& D = dynamic_cast<TODBCLoginDialog&>(F);
      EXPECT_EQ(D.UserName()->Enabled(), !C.ReadOnly);
      EXPECT_EQ(D.UserName()->Text(), C.Proposed);
      EXPECT_EQ(D.Password()->Text(), "");
    });
    RunDialog(P, "dsn", C.Proposed, C.ReadOnly);
    // Asserted, because the next lines index the first record.
    ASSERT_EQ(P->Shown().size(), 1u);
    EXPECT_EQ(P->Shown()[0].FocusedControl, C.Focused) << C.Proposed << C.ReadOnly;
    EXPECT_EQ(P->Shown()[0].Caption, "Please enter your Login Information");
  }
}

TEST(LoginDialogTest, OkHandsBackBothTextsAndNeitherTakesA32ndCharacter) {
  auto P = std::make_shared<TScriptedPresenter>();
  const std::string Long(40, 'u');
  // No Focus call is needed: the proposed name is empty, so typing starts in the user name. Of the
  // 40 characters in each field 31 are kept.
  P->Type(Long)
      .Tab()
      .Type(std::string(40, 'p'))
      .Then([](TForm& F) {
        // 31 asterisks prove two things at once: the password is masked, and the limit holds while
        // typing, not just on return.
        EXPECT_EQ(dynamic_cast<TODBCLoginDialog&>(F).Password()->DisplayText(), std::string(31, '*'));
      })
      .Enter();
  TResult R = RunDialog(P, "dsn", "");
  EXPECT_TRUE(R.Ok);
  EXPECT_EQ(R.UserName, std::string(31, 'u'));
  EXPECT_EQ(R.Password, std::string(31, 'p'));
}

TEST(LoginDialogTest, CancelLeavesTheCallersTextsAsTheyWere) {
  // Four endings count as cancel: Escape, the Cancel button, closing the window, and a script that
  // simply runs out. The unary plus turns each captureless lambda into a function pointer; without
  // it the list would have no common element type.
  for (auto Close :
       {+[](TScriptedPresenter& P) { P.Escape(); }, +[](TScriptedPresenter& P) { P.Click("CancelButton"); },
        +[](TScriptedPresenter& P) { P.CloseWindow(); }, +[](TScriptedPresenter&) {}}) {
    auto P = std::make_shared<TScriptedPresenter>();
    // The focus is moved explicitly because the proposed name "scott" would start it in the
    // password. Both fields then differ from the caller's strings, so a text copied back by
    // mistake would show.
    P->Focus("UserName").Type("mallory").Tab().Type("pw");
    Close(*P);
    TResult R = RunDialog(P, "dsn", "scott");
    EXPECT_FALSE(R.Ok);
    EXPECT_EQ(R.UserName, "scott");
    EXPECT_EQ(R.Password, "unchanged");
  }
}

TEST(LoginDialogTest, ALongDataSourceNameIsCutFivePixelsInsideThePanel) {
  struct Case {
    std::string Dsn;
    int Width;
  };
  // A short name is as wide as its text, five characters here. Sixty characters are held to 257 -
  // 91 - 5 = 161 pixels, the last 5 being the gap to the panel's edge.
  const Case Cases[] = {
      {"short", 5 * DefaultCharWidth},
      {std::string(60, 'x'), 257 - 91 - 5},
  };
  for (const Case& C : Cases) {
    auto P = std::make_shared<TScriptedPresenter>();
    // No label has this width, so a step that never ran would fail the comparison.
    int Width = -1;
    P->Then([&](TForm& F) { Width = dynamic_cast<TODBCLoginDialog&>(F).DatabaseName()->Width(); });
    RunDialog(P, C.Dsn, "");
    EXPECT_EQ(Width, C.Width) << C.Dsn;
  }
}

TEST(LoginDialogTest, AcceleratorsLeadToTheirFields) {
  TODBCLoginDialog D(nullptr);
  EXPECT_EQ(D.AccelTarget('u'), D.UserName());
  EXPECT_EQ(D.AccelTarget('P'), D.Password());
  EXPECT_EQ(D.AccelTarget('x'), nullptr);
  EXPECT_EQ(D.DefaultButton(), D.OKButton());
  // The qualified call asks the form which button acts as cancel; the dialog's own CancelButton
  // accessor hides that base method.
  EXPECT_EQ(D.TForm::CancelButton(), D.CancelButton());
  std::vector<TWinControl*> Tabs = D.TabList();
  std::vector<std::string> Names;
  for (TWinControl* W : Tabs) Names.push_back(W->Name());
  // The buttons come before the fields in the tab order, so the starting focus checked in the
  // first test is not simply the first tab stop.
  EXPECT_EQ(Names, (std::vector<std::string>{"OKButton", "CancelButton", "UserName", "Password"}));
}

// A pseudo-terminal: the dialog reads from and writes to the slave side, the
// test types on the master side and reads what was shown.
class Pty {
 public:
  Pty() {
    // On failure both ends are -1; the tests assert on Master, and the destructor skips closing.
    if (openpty(&Master, &Slave, nullptr, nullptr, nullptr) != 0) Master = Slave = -1;
  }
  ~Pty() {
    if (Master >= 0) close(Master);
    if (Slave >= 0) close(Slave);
  }
  void Type(const std::string& Keys) const {
    ssize_t N = write(Master, Keys.data(), Keys.size());
    (void)N;
  }
  // Reads whatever the dialog wrote, waiting until `Until` appears.
  std::string ReadUntil(const std::string& Until) {
    // Gives up after 100 tries, about five seconds if nothing arrives, and returns what it has so
    // the caller's expectations fail instead of the test hanging. The search covers everything
    // read since the start, so text that was already received ends the loop at once.
    for (int Tries = 0; Tries < 100 && Output.find(Until) == std::string::npos; ++Tries) {
      pollfd P{Master, POLLIN, 0};
      if (poll(&P, 1, 50) <= 0) continue;
      char Buf[512];
      ssize_t N = read(Master, Buf, sizeof Buf);
      if (N > 0) Output.append(Buf, static_cast<std::size_t>(N));
    }
    return Output;
  }
  // Reads until the dialog has written nothing for a moment.
  std::string Drain() {
    // A silence of 100 ms counts as the end. The result is the whole accumulated output, including
    // what ReadUntil took earlier.
    for (;;) {
      pollfd P{Master, POLLIN, 0};
      if (poll(&P, 1, 100) <= 0) return Output;
      char Buf[512];
      ssize_t N = read(Master, Buf, sizeof Buf);
      if (N <= 0) return Output;
      Output.append(Buf, static_cast<std::size_t>(N));
    }
  }
  int Master = -1;
  int Slave = -1;
  std::string Output;
};

TEST(LoginDialogTest, TerminalAsksForTheNameThenThePasswordWithoutEcho) {
  Pty T;
  ASSERT_GE(T.Master, 0);
  auto P = std::make_shared<TTerminalPresenter>(T.Slave, T.Slave);
  TResult R{};
  // The dialog blocks for input, so it runs on its own thread while the test types. R is written
  // there and may be read only after the join.
  std::thread Dialog([&] { R = RunDialog(P, "zephrin_pg", ""); });
  T.ReadUntil("User Name: ");
  // 40 characters: the 32nd and later ring the bell and are dropped; a
  // backspace then removes the last one taken.
  T.Type(std::string(40, 'a') + "\x7f" + "\r");
  T.ReadUntil("Password: ");
  T.Type("s3cret\r");
  Dialog.join();
  EXPECT_TRUE(R.Ok);
  // 40 typed, 31 kept, one removed by the backspace: 30.
  EXPECT_EQ(R.UserName, std::string(30, 'a'));
  EXPECT_EQ(R.Password, "s3cret");
  // The title was written before the first prompt, yet it is still found because Drain returns the
  // full transcript.
  std::string Shown = T.Drain();
  EXPECT_NE(Shown.find("Please enter your Login Information"), std::string::npos) << Shown;
  EXPECT_NE(Shown.find("Database: zephrin_pg"), std::string::npos) << Shown;
  EXPECT_NE(Shown.find("\a"), std::string::npos);
  EXPECT_EQ(Shown.find("s3cret"), std::string::npos) << "the password was echoed";
}

TEST(LoginDialogTest, TerminalEndOfInputCancels) {
  Pty T;
  ASSERT_GE(T.Master, 0);
  auto P = std::make_shared<TTerminalPresenter>(T.Slave, T.Slave);
  TResult R{};
  std::thread Dialog([&] { R = RunDialog(P, "dsn", "scott"); });
  // The proposed name is shown; the focus starts in the password.
  std::string Shown = T.ReadUntil("Password: ");
  EXPECT_NE(Shown.find("User Name: scott"), std::string::npos) << Shown;
  // Some password text comes before the end of input, to show that a half-typed entry does not
  // reach the caller.
  T.Type("pw\x04");  // Ctrl+D
  Dialog.join();
  EXPECT_FALSE(R.Ok);
  EXPECT_EQ(R.UserName, "scott");
  EXPECT_EQ(R.Password, "unchanged");
}

}  // namespace
}  // namespace zephrin
