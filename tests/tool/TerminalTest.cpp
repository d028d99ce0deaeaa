// The data tool on a terminal (a private tmux server): `zephrin browse`
// scrolling past the block cache both ways, filtering, editing a cell, a
// refused post shown on the screen, deleting and inserting rows, each change
// checked through plain ODBC, an order; and the interactive `zephrin sql` asking for
// the password without echo and for parameter values, going on after an
// error.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ToolFixture.h"

namespace zephrin::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* TmuxPath = "/usr/bin/tmux";

std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// A tmux server of the test's own, with one window of 100 x 24 running a
// command.
class Tmux {
 public:
  explicit Tmux(const fs::path& dir) : socket_((dir / "tmux.sock").string()) {}
  ~Tmux() { RunTool({TmuxPath, "-S", socket_, "kill-server"}); }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  // The server takes its environment, and so the command's, from `env`.
  ToolResult Start(const std::string& command, const std::map<std::string, std::optional<std::string>>& env) {
    return RunTool({TmuxPath, "-S", socket_, "-f", "/dev/null", "new-session", "-d", "-x", "100", "-y", "24", command},
                   {}, env);
  }
  void Keys(const std::vector<std::string>& keys) {
    std::vector<std::string> argv{TmuxPath, "-S", socket_, "send-keys"};
    argv.insert(argv.end(), keys.begin(), keys.end());
    RunTool(argv);
  }
  // Types `text` as it is (tmux reads a trailing ';' as a separator).
  void Type(const std::string& text) {
    const std::string keys = text.back() == ';' ? text.substr(0, text.size() - 1) + "\\;" : text;
    RunTool({TmuxPath, "-S", socket_, "send-keys", "-l", keys});
  }
  std::string Screen() { return RunTool({TmuxPath, "-S", socket_, "capture-pane", "-p"}).out; }
  // The screen once `shown` holds for it (or after thirty seconds, as it is
  // then, with a failure naming `what`).
  template <class F>
  std::string WaitUntil(F shown, const std::string& what) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::string screen;
    while (std::chrono::steady_clock::now() < deadline) {
      screen = Screen();
      if (shown(screen)) return screen;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "the screen never showed " << what << ":\n" << screen;
    return screen;
  }
  std::string WaitFor(const std::string& text) {
    return WaitUntil([&](const std::string& s) { return s.find(text) != std::string::npos; }, "\"" + text + "\"");
  }

 private:
  std::string socket_;
};

// The line of the current row (marked ">").
std::string CurrentRow(const std::string& screen) {
  std::istringstream lines(screen);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && line[0] == '>') return line;
  return {};
}

// Whether the screen shows the row whose name is `name`.
bool Shows(const std::string& screen, const std::string& name) {
  return screen.find("| " + name + " ") != std::string::npos;
}

// The screen once the current row is the one named `name`.
std::string WaitForCurrent(Tmux& tmux, const std::string& name) {
  return tmux.WaitUntil([&](const std::string& s) { return Shows(CurrentRow(s), name); }, "the current row " + name);
}

class Browse : public EngineTest {};

TEST_P(Browse, ScrollsFiltersOrdersEditsDeletesAndInsertsRows) {
  if (::access(TmuxPath, X_OK) != 0) {
    if (::getenv("CI")) FAIL() << "tmux is missing (" << TmuxPath << ")";
    GTEST_SKIP() << "tmux is missing (" << TmuxPath << ")";
  }
  std::vector<std::string> setup{"DROP TABLE IF EXISTS tool_browse",
                                 "CREATE TABLE tool_browse (id INTEGER PRIMARY KEY, name VARCHAR(20))"};
  // Sixty rows: three blocks of the table's block cache, three screens.
  for (int i = 1; i <= 60; ++i)
    setup.push_back("INSERT INTO tool_browse VALUES (" + std::to_string(i) + ", 'row" + std::to_string(i) + "')");
  ExecSql(ds_, setup);
  auto nameOf = [&](int id) {
    return QueryValue(ds_, "SELECT name FROM tool_browse WHERE id = " + std::to_string(id), false);
  };

  const fs::path dir = fs::path(OdbcConfigDir()) / ("browse-" + GetParam());
  fs::create_directories(dir);
  Tmux tmux(dir);
  std::string command = Quoted(ZEPHRIN_TOOL) + " browse";
  for (const auto& a : ConnectArgs(ds_)) command += " " + Quoted(a);
  command += " tool_browse; echo zephrin-exit-$?; sleep 60";
  ToolResult started = tmux.Start(command, ToolEnv(ds_));
  ASSERT_EQ(started.exitCode, 0) << started.err;

  tmux.WaitFor("Browsing tool_browse");
  WaitForCurrent(tmux, "row1");

  // To the end, past the blocks in between, and back: the last screen holds
  // rows 42 to 60.
  tmux.Keys({"End"});
  std::string screen = WaitForCurrent(tmux, "row60");
  EXPECT_TRUE(Shows(screen, "row42")) << screen;
  EXPECT_FALSE(Shows(screen, "row41")) << screen;
  tmux.Keys({"PPage"});
  WaitForCurrent(tmux, "row41");
  tmux.Keys({"Home"});
  WaitForCurrent(tmux, "row1");
  tmux.Keys({"NPage"});
  WaitForCurrent(tmux, "row20");
  tmux.Keys({"Up"});
  WaitForCurrent(tmux, "row19");

  // A filter narrows the rows on the server.
  tmux.Keys({"f"});
  tmux.WaitFor("Filter (an SQL condition");
  tmux.Type("id > 55");
  tmux.Keys({"Enter"});
  screen = tmux.WaitFor("filter: id > 55");
  EXPECT_TRUE(Shows(CurrentRow(screen), "row56")) << screen;
  EXPECT_TRUE(Shows(screen, "row60")) << screen;
  EXPECT_FALSE(Shows(screen, "row55")) << screen;

  // An order on the server, one it refuses (the order stays), and none.
  tmux.Keys({"o"});
  tmux.WaitFor("Order (SQL columns");
  tmux.Type("id DESC");
  tmux.Keys({"Enter"});
  tmux.WaitFor("order: id DESC");
  WaitForCurrent(tmux, "row60");
  tmux.Keys({"o", "C-u"});
  tmux.Type("no_such_column");
  tmux.Keys({"Enter"});
  screen = tmux.WaitFor("Invalid Expression in IndexParams");
  EXPECT_NE(screen.find("order: id DESC"), std::string::npos) << screen;
  tmux.Keys({"o", "C-u", "Enter"});
  tmux.WaitFor("Order removed.");
  WaitForCurrent(tmux, "row56");

  // One cell edited and posted.
  tmux.Keys({"Down", "Right", "Enter"});
  tmux.WaitFor("name: row57");
  tmux.Keys({"C-u"});
  tmux.Type("changed");
  tmux.Keys({"Enter"});
  screen = tmux.WaitFor("Posted.");
  EXPECT_TRUE(Shows(CurrentRow(screen), "changed")) << screen;
  EXPECT_EQ(nameOf(57), "changed");

  // A key that is taken: the data source refuses the post, the error stays
  // on the screen with the row still being edited, and Esc gives it up.
  tmux.Keys({"Left", "Enter"});
  tmux.WaitFor("id: 57");
  tmux.Keys({"C-u"});
  tmux.Type("56");
  tmux.Keys({"Enter"});
  screen = tmux.WaitFor("Post failed: ERROR 23");
  EXPECT_NE(screen.find("[editing, not posted"), std::string::npos) << screen;
  tmux.Keys({"Escape"});
  screen = tmux.WaitFor("Change cancelled.");
  EXPECT_TRUE(Shows(CurrentRow(screen), "changed")) << screen;
  EXPECT_EQ(nameOf(57), "changed");
  EXPECT_EQ(nameOf(56), "row56");

  // A row deleted, and one inserted.
  tmux.Keys({"Down", "d"});
  tmux.WaitFor("Delete this row? (y/n)");
  tmux.Keys({"y", "Enter"});
  screen = tmux.WaitFor("Deleted.");
  EXPECT_FALSE(Shows(screen, "row58")) << screen;
  EXPECT_EQ(nameOf(58), "<none>");
  tmux.Keys({"i"});
  tmux.WaitFor("New row, id");
  tmux.Type("100");
  tmux.Keys({"Enter"});
  tmux.WaitFor("New row, name");
  tmux.Type("new row");
  tmux.Keys({"Enter"});
  tmux.WaitFor("Posted.");
  EXPECT_EQ(nameOf(100), "new row");

  tmux.Keys({"q"});
  tmux.WaitFor("zephrin-exit-0");
}

class InteractiveShell : public EngineTest {};

TEST_P(InteractiveShell, AsksForThePasswordAndParametersAndGoesOnAfterErrors) {
  if (::access(TmuxPath, X_OK) != 0) {
    if (::getenv("CI")) FAIL() << "tmux is missing (" << TmuxPath << ")";
    GTEST_SKIP() << "tmux is missing (" << TmuxPath << ")";
  }
  ExecSql(ds_, {"DROP TABLE IF EXISTS tool_ask", "CREATE TABLE tool_ask (id INTEGER, word VARCHAR(10))",
                "INSERT INTO tool_ask VALUES (1, 'one')", "INSERT INTO tool_ask VALUES (2, 'two')"});
  const fs::path dir = fs::path(OdbcConfigDir()) / ("shell-" + GetParam());
  fs::create_directories(dir);
  Tmux tmux(dir);
  std::string command = Quoted(ZEPHRIN_TOOL) + " sql";
  for (const auto& a : ConnectArgs(ds_)) command += " " + Quoted(a);
  command += "; echo zephrin-exit-$?; sleep 60";
  auto env = ToolEnv(ds_);
  env["ZEPHRIN_PASSWORD"] = std::nullopt;
  ToolResult started = tmux.Start(command, env);
  ASSERT_EQ(started.exitCode, 0) << started.err;

  tmux.WaitFor("Password for " + ds_.user + ":");
  tmux.Type(ds_.password);
  tmux.Keys({"Enter"});
  // A captured screen has no blanks at the ends of its lines.
  std::string screen = tmux.WaitFor("zephrin>");
  EXPECT_EQ(screen.find(ds_.password), std::string::npos) << "the password was echoed:\n" << screen;

  // A statement over two lines with a parameter, asked for once it is
  // complete.
  tmux.Type("SELECT word FROM tool_ask");
  tmux.Keys({"Enter"});
  tmux.WaitFor("\n     ->");
  tmux.Type("WHERE id = :id;");
  tmux.Keys({"Enter"});
  tmux.WaitFor("Value of :id:");
  tmux.Type("2");
  tmux.Keys({"Enter"});
  // The time follows the row count in a write of its own: waited for too.
  screen = tmux.WaitFor("(1 row)\nTime: ");
  EXPECT_NE(screen.find(" word\n------\n two\n(1 row)\nTime: "), std::string::npos) << screen;

  // An error is reported and the shell reads on.
  tmux.Type("SELECT * FROM tool_nosuch;");
  tmux.Keys({"Enter"});
  tmux.WaitFor("zephrin: ERROR ");
  tmux.Type("\\q");
  tmux.Keys({"Enter"});
  tmux.WaitFor("zephrin-exit-0");
}

INSTANTIATE_TEST_SUITE_P(Engines, InteractiveShell, ::testing::Values("postgres"), EngineName);

INSTANTIATE_TEST_SUITE_P(Engines, Browse, ::testing::Values("sqlite", "postgres", "postgres-noupd", "mariadb"),
                         EngineName);

}  // namespace
}  // namespace zephrin::test
