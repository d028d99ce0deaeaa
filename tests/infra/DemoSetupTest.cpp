// The demo's embedded default: created on the first run in the user's data
// folder, registered as a data source in a private ODBC configuration there,
// reachable through the SQLite ODBC driver, and kept on later runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "RunProgram.h"
#include "support/TestSupport.h"

namespace zephrin::test {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class DemoSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both folders inside this process's private folder, removed with it.
    root_ = fs::path(OdbcConfigDir()) /
            ("demo-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(root_ / "home");
    fs::create_directories(root_ / "data");
    data_ = root_ / "data" / "zephrin";
  }

  ProgramResult RunDemoSetup() {
    return RunProgram({std::string(ZEPHRIN_SOURCE_DIR) + "/scripts/demo", "--setup-only"},
                      {{"XDG_DATA_HOME", (root_ / "data").string()}, {"HOME", (root_ / "home").string()}});
  }

  // Runs statements on the data source ZephrinDemo, with the driver manager
  // pointed at the demo's configuration only.
  ProgramResult Query(const std::vector<std::string>& statements) {
    std::vector<std::string> argv{ZEPHRIN_ODBC_QUERY, "ZephrinDemo"};
    argv.insert(argv.end(), statements.begin(), statements.end());
    return RunProgram(argv, {{"ODBCSYSINI", data_.string()},
                             {"ODBCINI", (data_ / "odbc.ini").string()},
                             {"HOME", (root_ / "home").string()}});
  }

  fs::path root_, data_;
};

TEST_F(DemoSetup, FirstRunCreatesAndRegistersTheEmbeddedDatabase) {
  const std::string etcOdbcIni = ReadAll("/etc/odbc.ini");
  auto run = RunDemoSetup();
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("ZephrinDemo"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find((data_ / "demo.db").string()), std::string::npos) << run.output;
  EXPECT_TRUE(fs::is_regular_file(data_ / "demo.db"));
  EXPECT_TRUE(fs::is_regular_file(data_ / "odbcinst.ini"));
  EXPECT_TRUE(fs::is_regular_file(data_ / "odbc.ini"));
  // The user's and the machine's own configuration stay as they were.
  EXPECT_FALSE(fs::exists(root_ / "home" / ".odbc.ini"));
  EXPECT_FALSE(fs::exists(root_ / "home" / ".odbcinst.ini"));
  EXPECT_EQ(ReadAll("/etc/odbc.ini"), etcOdbcIni);

  auto q = Query({"SELECT count(*), count(CITY), min(ID), max(ID) FROM CUSTOMER",
                  "SELECT count(*) FROM ORDERS o JOIN CUSTOMER c ON c.ID = o.CUSTOMER_ID",
                  "SELECT NAME, BALANCE, SINCE FROM CUSTOMER WHERE ID = 1"});
  ASSERT_EQ(q.exitCode, 0) << q.output;
  EXPECT_EQ(q.output,
            "driver: sqlite3odbc.so\n"
            "50\t46\t1\t50\n"
            "120\n"
            "Bruno Berger\t-170.81\t2015-04-08\n");
}

TEST_F(DemoSetup, LaterRunsKeepTheDatabase) {
  ASSERT_EQ(RunDemoSetup().exitCode, 0);
  auto marked = Query({"INSERT INTO CUSTOMER (ID, NAME) VALUES (1000, 'kept')"});
  ASSERT_EQ(marked.exitCode, 0) << marked.output;

  auto again = RunDemoSetup();
  ASSERT_EQ(again.exitCode, 0) << again.output;
  EXPECT_NE(again.output.find("set up already"), std::string::npos) << again.output;
  auto q = Query({"SELECT NAME FROM CUSTOMER WHERE ID = 1000"});
  EXPECT_EQ(q.output, "driver: sqlite3odbc.so\nkept\n");
}

TEST_F(DemoSetup, ShowcaseFindsTheEmbeddedDefault) {
  const std::vector<std::string> showcase{ZEPHRIN_SHOWCASE};
  const std::map<std::string, std::optional<std::string>> env{{"XDG_DATA_HOME", (root_ / "data").string()},
                                                              {"HOME", (root_ / "home").string()}};
  auto before = RunProgram(showcase, env);
  EXPECT_EQ(before.exitCode, 1) << before.output;
  EXPECT_NE(before.output.find("Run scripts/demo"), std::string::npos) << before.output;

  ASSERT_EQ(RunDemoSetup().exitCode, 0);
  auto after = RunProgram(showcase, env);
  EXPECT_EQ(after.exitCode, 0) << after.output;
  EXPECT_NE(after.output.find("ZephrinDemo"), std::string::npos) << after.output;
  EXPECT_NE(after.output.find((data_ / "demo.db").string()), std::string::npos) << after.output;

  auto refused = RunProgram({ZEPHRIN_SHOWCASE, "--dsn", "X", "--password", "secret"}, env);
  EXPECT_EQ(refused.exitCode, 2) << refused.output;
  EXPECT_EQ(refused.output.find("secret"), std::string::npos) << refused.output;
}

}  // namespace
}  // namespace zephrin::test
