// zephrin-designer on a terminal of its own (a private tmux server of 80 x 24):
// a form file made from the palette with the registered editors, saved, and
// then loaded and browsed by an application; quitting with unsaved changes,
// a refused value and a broken file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/TestSupport.h"
#include "zephrin/zephrin.h"

extern char** environ;

namespace zephrin::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* TmuxPath = "/usr/bin/tmux";

// Runs `Argv` (argv[0] a path, no shell) and returns what it wrote. With
// `Capture` false its output goes to /dev/null (for a command that leaves a
// server running, which would keep a pipe open).
std::string Run(const std::vector<std::string>& Argv, bool Capture = true) {
  int Out[2];
  if (pipe(Out) != 0) return {};
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  if (Capture) {
    posix_spawn_file_actions_adddup2(&Actions, Out[1], 1);
    posix_spawn_file_actions_adddup2(&Actions, Out[1], 2);
  } else {
    posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addclose(&Actions, Out[0]);
  posix_spawn_file_actions_addclose(&Actions, Out[1]);
  std::vector<char*> Args;
  for (const std::string& A : Argv) Args.push_back(const_cast<char*>(A.c_str()));
  Args.push_back(nullptr);
  pid_t Pid = 0;
  int Failed = posix_spawn(&Pid, Args[0], &Actions, nullptr, Args.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  close(Out[1]);
  std::string Text;
  char Buf[4096];
  for (ssize_t N; (N = read(Out[0], Buf, sizeof Buf)) > 0;) Text.append(Buf, static_cast<std::size_t>(N));
  close(Out[0]);
  if (Failed == 0) waitpid(Pid, nullptr, 0);
  return Text;
}

std::string Quoted(const std::string& S) {
  std::string Q = "'";
  for (char C : S) Q += C == '\'' ? std::string("'\\''") : std::string(1, C);
  return Q + "'";
}

std::vector<std::string> LinesOf(const std::string& Screen) {
  std::vector<std::string> Lines;
  std::istringstream In(Screen);
  for (std::string L; std::getline(In, L);) {
    while (!L.empty() && L.back() == ' ') L.pop_back();
    Lines.push_back(L);
  }
  while (!Lines.empty() && Lines.back().empty()) Lines.pop_back();
  return Lines;
}

std::string LastLine(const std::string& Screen) {
  std::vector<std::string> Lines = LinesOf(Screen);
  return Lines.empty() ? std::string() : Lines.back();
}

// The number in front of `Entry` in a numbered list ("  12 TableName  ..."),
// or "" when the screen lists no such entry.
std::string NumberOf(const std::string& Screen, const std::string& Entry) {
  for (const std::string& L : LinesOf(Screen)) {
    std::smatch M;
    static const std::regex Numbered(R"(^ *(\d+) (?:[*] |  |\[.\] |\(.\) )?(.*)$)");
    if (!std::regex_match(L, M, Numbered)) continue;
    std::string Rest = M[2];
    if (Rest == Entry || Rest.rfind(Entry + " ", 0) == 0) return M[1];
  }
  return {};
}

// The designer in a tmux window of 80 x 24 of a server of the test's own.
// The window stays after the designer ends and shows "[exit <status>]".
class DesignerTerminal {
 public:
  explicit DesignerTerminal(const fs::path& Dir) : FSocket((Dir / "tmux.sock").string()) {}
  ~DesignerTerminal() { Run({TmuxPath, "-S", FSocket, "kill-server"}, false); }
  DesignerTerminal(const DesignerTerminal&) = delete;
  DesignerTerminal& operator=(const DesignerTerminal&) = delete;

  void Start(const fs::path& File) {
    EnsureOdbcConfig();
    const char* SysIni = std::getenv("ODBCSYSINI");
    const char* Ini = std::getenv("ODBCINI");
    std::string Command =
        Quoted(ZEPHRIN_DESIGNER) + " " + Quoted(File.string()) + "; echo \"[exit $?]\"; exec sleep 600";
    Run({TmuxPath, "-S", FSocket, "-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "24", "-e",
         std::string("ODBCSYSINI=") + (SysIni ? SysIni : ""), "-e", std::string("ODBCINI=") + (Ini ? Ini : ""), "-e",
         "TERM=xterm", Command},
        false);
  }

  // Clears the window, so that what is awaited next is new.
  void Fresh() { Run({TmuxPath, "-S", FSocket, "send-keys", "-R", ";", "clear-history"}); }
  void Keys(const std::vector<std::string>& Keys) {
    std::vector<std::string> Argv{TmuxPath, "-S", FSocket, "send-keys"};
    Argv.insert(Argv.end(), Keys.begin(), Keys.end());
    Run(Argv);
  }
  void Type(const std::string& Text) { Run({TmuxPath, "-S", FSocket, "send-keys", "-l", Text}); }

  // The window's lines, lines that the terminal wrapped joined again.
  std::string Screen() { return Run({TmuxPath, "-S", FSocket, "capture-pane", "-p", "-J"}); }

  // The screen once `Shown` holds for it; after ten seconds a failure naming
  // `What`. Every line seen must fit 80 columns.
  std::string WaitUntil(const std::function<bool(const std::string&)>& Shown, const std::string& What,
                        bool CheckWidth = true) {
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string S;
    for (;;) {
      S = Screen();
      if (Shown(S)) break;
      if (std::chrono::steady_clock::now() > Deadline) {
        ADD_FAILURE() << "the screen never showed " << What << ":\n" << S;
        throw std::runtime_error("designer screen not reached");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    if (CheckWidth) {
      for (const std::string& L : LinesOf(S)) EXPECT_LE(L.size(), 80u) << L;
    }
    return S;
  }
  // The screen once its last line is `Prompt` and it shows `Text`.
  std::string WaitPrompt(const std::string& Prompt, const std::string& Text = {}) {
    return WaitUntil([&](const std::string& S) { return LastLine(S) == Prompt && S.find(Text) != std::string::npos; },
                     "the prompt \"" + Prompt + "\" with \"" + Text + "\"");
  }
  // The screen once `Text` shows (a message of the program outside its
  // screens, such as a refusal to start, may be longer than a line).
  std::string WaitFor(const std::string& Text, bool CheckWidth = true) {
    return WaitUntil([&](const std::string& S) { return S.find(Text) != std::string::npos; }, "\"" + Text + "\"",
                     CheckWidth);
  }

  // Types a command line on a fresh window and waits for `Prompt` with
  // `Text`. The command's screen then is whole on the 24 lines: its first
  // line (`Title`, when given) is still in sight when the prompt shows.
  std::string Command(const std::string& Line, const std::string& Prompt, const std::string& Text = {},
                      const std::string& Title = {}) {
    Fresh();
    if (!Line.empty()) Type(Line);
    Keys({"Enter"});
    std::string S = WaitPrompt(Prompt, Text);
    if (!Title.empty()) {
      EXPECT_NE(S.find(Title), std::string::npos) << "the screen did not fit:\n" << S;
    }
    return S;
  }

  // On a component's screen: edits property `Name` choosing `Value` from
  // its list, and waits for the component's screen to show it.
  void ChooseProperty(const std::string& Component, const std::string& Name, const std::string& Value) {
    std::string S = Command("", Component + ">");
    std::string N = NumberOf(S, Name);
    ASSERT_FALSE(N.empty()) << Name << "\n" << S;
    S = Command(N, "Value>", Component + "." + Name + " =");
    std::string Choice = NumberOf(S, Value);
    for (int Page = 0; Choice.empty() && S.find("+ more values") != std::string::npos && Page < 20; ++Page) {
      S = Command("+", "Value>");
      Choice = NumberOf(S, Value);
    }
    ASSERT_FALSE(Choice.empty()) << Value << " is not offered for " << Name << "\n" << S;
    Command(Choice, Component + ">", Name);
    S = Screen();
    EXPECT_TRUE(std::regex_search(S, std::regex(" " + Name + " +" + Value + " "))) << S;
  }

  // On a component's screen: types `Value` for property `Name`.
  void TypeProperty(const std::string& Component, const std::string& Name, const std::string& Value) {
    std::string S = Command("", Component + ">");
    std::string N = NumberOf(S, Name);
    ASSERT_FALSE(N.empty()) << Name << "\n" << S;
    Command(N, "Value>", Component + "." + Name + " =");
    Command(Value, Component + ">", Name);
  }

  // In a form shown by the terminal presenter: presses `Key` on a fresh
  // window and waits for the focused control's line ("> ...").
  void Press(const std::string& Key) {
    Fresh();
    Keys({Key});
    WaitUntil([](const std::string& S) { return !FocusLine(S).empty(); }, "a focused control after " + Key);
  }
  // Presses Tab until the focused control's line starts with `Focus`.
  void FocusOn(const std::string& Focus) {
    for (int Tries = 0; Tries < 30; ++Tries) {
      if (FocusLine(Screen()).rfind(Focus, 0) == 0) return;
      Press("Tab");
    }
    FAIL() << "no control's line starts with " << Focus << "\n" << Screen();
  }
  static std::string FocusLine(const std::string& Screen) {
    std::string Last;
    for (const std::string& L : LinesOf(Screen))
      if (L.rfind("> ", 0) == 0) Last = L;
    return Last;
  }

 private:
  std::string FSocket;
};

class DesignerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(TmuxPath)) << "the designer is driven through tmux, which is not installed";
    char Template[] = "/tmp/zephrin-designer-XXXXXX";
    ASSERT_NE(mkdtemp(Template), nullptr);
    FDir = Template;
    T = std::make_unique<DesignerTerminal>(FDir);
  }
  void TearDown() override {
    T.reset();
    std::error_code Ec;
    fs::remove_all(FDir, Ec);
  }

  fs::path FDir;
  std::unique_ptr<DesignerTerminal> T;
};

TEST_F(DesignerTest, MakesAFormFileThatAnApplicationLoadsAndBrowses) {
  DataSource Ds = FreshSqlite();
  ExecSql(Ds,
          {"CREATE TABLE CUSTOMER (ID INTEGER PRIMARY KEY, NAME VARCHAR(40), CITY VARCHAR(30))",
           "INSERT INTO CUSTOMER VALUES (1, 'Anna Costa', 'Rome')",
           "INSERT INTO CUSTOMER VALUES (2, 'Bo Berg', 'Oslo')", "INSERT INTO CUSTOMER VALUES (3, 'Cy Lund', 'Lima')"});
  const fs::path File = FDir / "customers.zfm";
  T->Start(File);
  std::string S = T->WaitPrompt("Command>", "New form file");
  EXPECT_NE(S.find("Palette \"Zephrin Data\":  1 TODBCSession  2 TODBCDatabase  3 TODBCTable"), std::string::npos) << S;
  EXPECT_NE(S.find("   4 TODBCQuery  5 TODBCUpdateSQL  6 TODBCStoredProc"), std::string::npos) << S;

  // The database: its data source chosen from the driver manager's list.
  T->Command("a2", "Database1>", "Database1: TODBCDatabase", "Database1: TODBCDatabase");
  T->ChooseProperty("Database1", "DataSourceName", Ds.dsn);
  T->ChooseProperty("Database1", "LoginPrompt", "False");
  T->Command("b", "Command>", "   1 Database1", "Zephrin Designer: " + File.string() + " (changed)");

  // The table: picked from the data source's tables; its rows shown.
  T->Command("a3", "Table1>", "Table1: TODBCTable", "Table1: TODBCTable");
  T->ChooseProperty("Table1", "Database", "Database1");
  T->ChooseProperty("Table1", "TableName", "CUSTOMER");
  S = T->Command("o", "Enter: back>", "Table1: the first rows", "Table1: the first rows");
  EXPECT_NE(S.find("Anna Costa"), std::string::npos) << S;
  EXPECT_NE(S.find("Cy Lund"), std::string::npos) << S;
  T->Command("", "Table1>");
  T->Command("b", "Command>", "   2 Table1");

  // The query: its text typed in the string list editor, its parameter
  // given a type and a value in the parameter dialog.
  T->Command("a4", "Query1>", "Query1: TODBCQuery");
  T->ChooseProperty("Query1", "Database", "Database1");
  S = T->Command("", "Query1>");
  T->Fresh();
  T->Type(NumberOf(S, "SQL"));
  T->Keys({"Enter"});
  T->WaitFor("String List Editor");
  T->Fresh();
  T->Type("1");
  T->Keys({"Enter"});
  T->WaitPrompt("  1:");
  T->Type("SELECT * FROM CUSTOMER WHERE ID >= :ID");
  T->Keys({"Enter"});
  T->WaitFor("  1 SELECT * FROM CUSTOMER WHERE ID >= :ID");
  T->Keys({"Enter"});  // OK
  S = T->WaitPrompt("Query1>", "(TStrings)");

  T->Fresh();
  T->Type(NumberOf(S, "Params"));
  T->Keys({"Enter"});
  S = T->WaitFor("Keys:");
  EXPECT_NE(S.find("customers.Query1 Parameters"), std::string::npos) << S;
  EXPECT_NE(S.find("-- Define Zephrin Query Parameters --"), std::string::npos) << S;
  EXPECT_NE(S.find("Status: Please select a Parameter from the list"), std::string::npos) << S;
  T->FocusOn("> TypeChoice:");
  T->Fresh();
  T->Keys({"Space"});
  S = T->WaitFor("Number and Enter: choose");
  std::string Integer = NumberOf(S, "Integer");
  ASSERT_FALSE(Integer.empty()) << S;
  T->Type(Integer);
  T->Keys({"Enter"});
  T->WaitFor("> TypeChoice: Integer");
  T->FocusOn("> ValueEdit:");
  T->Type("2");
  T->Press("Tab");  // leaving the value stores it into the parameter
  T->FocusOn("> [ OK ]");
  T->Keys({"Enter"});
  T->WaitPrompt("Query1>");
  T->TypeProperty("Query1", "UpdateTable", "CUSTOMER");
  T->ChooseProperty("Query1", "Active", "True");
  T->Command("b", "Command>", "   3 Query1");

  // The update object, linked to the query; its statements generated with
  // ID as the only key.
  T->Command("a5", "UpdateSQL1>", "UpdateSQL1: TODBCUpdateSQL");
  T->Command("b", "Command>", "   4 UpdateSQL1");
  T->Command("e3", "Query1>");
  T->ChooseProperty("Query1", "UpdateObject", "UpdateSQL1");
  T->Command("b", "Command>");
  S = T->Command("e4", "UpdateSQL1>", "v1 ODBCUpdateSQL Editor...");
  T->Fresh();
  T->Type("v1");
  T->Keys({"Enter"});
  S = T->WaitFor("Keys:");
  EXPECT_NE(S.find("UpdateEdit"), std::string::npos) << S;
  EXPECT_NE(S.find("Pages: [Options]  SQL"), std::string::npos) << S;
  T->FocusOn("> KeyFieldsList:");
  for (const char* Field : {"NAME", "CITY"}) {
    S = T->Screen();
    std::string N = NumberOf(S, Field);
    ASSERT_FALSE(N.empty()) << Field << "\n" << S;
    T->Fresh();
    T->Type(N);
    T->Keys({"Enter"});
    T->WaitFor(N + " [ ] " + Field);
  }
  T->FocusOn("> [ Generate SQL ]");
  T->Fresh();
  T->Keys({"Space"});
  S = T->WaitFor("Pages:  Options  [SQL]");
  EXPECT_NE(S.find("ModifySQL: (7 lines) UPDATE CUSTOMER"), std::string::npos) << S;
  T->FocusOn("> ModifySQL:");
  T->Keys({"Enter"});  // OK
  T->WaitPrompt("UpdateSQL1>");

  T->Command("b", "Command>", "(changed)");
  T->Command("s", "Command>", "Saved " + File.string());
  S = T->Screen();
  EXPECT_EQ(S.find("(changed)"), std::string::npos) << S;
  T->Fresh();
  T->Type("q");
  T->Keys({"Enter"});
  T->WaitFor("[exit 0]");

  // An application loads the file and browses it.
  TComponent Owner(nullptr);
  ReadComponentsFile(File.string(), Owner);
  auto* Table = dynamic_cast<TODBCTable*>(Owner.FindComponent("Table1"));
  auto* Query = dynamic_cast<TODBCQuery*>(Owner.FindComponent("Query1"));
  auto* Update = dynamic_cast<TODBCUpdateSQL*>(Owner.FindComponent("UpdateSQL1"));
  ASSERT_NE(Table, nullptr);
  ASSERT_NE(Query, nullptr);
  ASSERT_NE(Update, nullptr);
  Table->Open();
  std::vector<std::string> Names;
  for (Table->First(); !Table->Eof(); Table->Next()) Names.push_back(Table->FieldByName("NAME")->AsString());
  EXPECT_EQ(Names, (std::vector<std::string>{"Anna Costa", "Bo Berg", "Cy Lund"}));
  ASSERT_TRUE(Query->GetActive());
  EXPECT_EQ(Query->Params().GetParam(0)->DataType(), ftInteger);
  std::vector<int> Ids;
  for (Query->First(); !Query->Eof(); Query->Next()) Ids.push_back(Query->FieldByName("ID")->AsInteger());
  EXPECT_EQ(Ids, (std::vector<int>{2, 3}));
  EXPECT_EQ(Query->UpdateObject(), Update);
  EXPECT_EQ(Update->ModifySQL().CommaText(),
            "\"UPDATE CUSTOMER\",SET,\"  ID = :ID,\",\"  NAME = :NAME,\",\"  CITY = :CITY\",WHERE,\"  ID = :OLD_ID\"");
  EXPECT_EQ(Update->DeleteSQL().CommaText(), "\"DELETE FROM CUSTOMER\",WHERE,\"  ID = :OLD_ID\"");
}

TEST_F(DesignerTest, RefusedValuesAndUnsavedChangesAreTold) {
  const fs::path File = FDir / "new.zfm";
  T->Start(File);
  T->WaitPrompt("Command>", "(none yet: add one from the palette)");
  T->Command("a3", "Table1>");
  // A value the property cannot take: the error is shown, the designer goes on.
  T->TypeProperty("Table1", "RowSetSize", "many");
  std::string S = T->Screen();
  EXPECT_NE(S.find("Error: Invalid property value"), std::string::npos) << S;
  EXPECT_TRUE(std::regex_search(S, std::regex(" RowSetSize +20 "))) << S;
  T->Command("b", "Command>", "   1 Table1");
  // Names stay unique; a removed component's name is free again.
  T->Command("a3", "Table2>");
  T->Command("b", "Command>", "   2 Table2");
  T->Command("r1", "[Yes / No]", "Confirm: Remove Table1?");
  T->Keys({"y"});
  T->WaitPrompt("Command>", "   1 Table2");
  T->Command("a3", "Table1>");
  T->Command("b", "Command>", "   2 Table1");
  // Quitting asks first: Cancel stays, No leaves without saving.
  T->Command("q", "[Yes / No / Cancel]", "Confirm: Save the changes to " + File.string() + "?");
  T->Keys({"c"});
  T->WaitPrompt("Command>");
  T->Command("q", "[Yes / No / Cancel]", "Confirm: Save the changes to " + File.string() + "?");
  T->Keys({"n"});
  T->WaitFor("[exit 0]");
  EXPECT_FALSE(fs::exists(File));

  // At the end of input unsaved changes are named and the status is 1.
  DesignerTerminal Again(FDir / "again");
  fs::create_directories(FDir / "again");
  Again.Start(File);
  Again.WaitPrompt("Command>");
  Again.Command("a2", "Database1>");
  Again.Command("b", "Command>");
  Again.Keys({"C-d"});
  S = Again.WaitFor("[exit 1]");
  EXPECT_NE(S.find("Warning: the changes to " + File.string() + " were not saved."), std::string::npos) << S;
  EXPECT_FALSE(fs::exists(File));
}

TEST_F(DesignerTest, ABrokenFileIsRefusedAndLeftAsItWas) {
  const fs::path File = FDir / "broken.zfm";
  const std::string Text = "object Demo: TODBCDatabase\n  DataSourceName = 'x'\n  Conected = True\nend\n";
  std::ofstream(File) << Text;
  T->Start(File);
  std::string S = T->WaitFor("[exit 1]", false);
  EXPECT_NE(S.find("Line 3: Demo.Conected: property does not exist"), std::string::npos) << S;
  std::ifstream In(File);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(In), {}), Text);
}

}  // namespace
}  // namespace zephrin::test
