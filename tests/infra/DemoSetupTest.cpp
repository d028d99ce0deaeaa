// The demo's embedded default: created on the first run in the user's data
// folder, registered as a data source in a private ODBC configuration there,
// reachable through the SQLite ODBC driver, and kept on later runs.
#include <gtest/gtest.h>

#include <cstdio>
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

  // Runs the set-up under the umask `mask` (octal digits) with the data
  // folder `dataHome`.
  ProgramResult RunDemoSetupUnder(const std::string& mask, const fs::path& dataHome) {
    return RunProgram({"/bin/sh", "-c", "umask " + mask + " && exec \"$0\" --setup-only",
                       std::string(ZEPHRIN_SOURCE_DIR) + "/scripts/demo"},
                      {{"XDG_DATA_HOME", dataHome.string()}, {"HOME", (root_ / "home").string()}});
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

// The mode of `p` in octal ("0644"), readable in a failure.
std::string ModeOf(const fs::path& p) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(fs::status(p).permissions() & fs::perms::mask));
  return text;
}

// odbcinst.ini names a library that gets loaded: whatever the umask, what
// the set-up creates is writable by the user alone and readable by all,
// folders that it creates on the way included.
TEST_F(DemoSetup, CreatedFilesGetTheirModesWhateverTheUmask) {
  const std::string file = "0644", folder = "0755";
  for (const std::string mask : {"000", "077"}) {
    SCOPED_TRACE("umask " + mask);
    const fs::path share = root_ / ("umask-" + mask) / "share";  // missing: the set-up creates it
    fs::create_directories(share.parent_path());
    fs::permissions(share.parent_path(), fs::perms(0755));
    auto run = RunDemoSetupUnder(mask, share);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const fs::path data = share / "zephrin";
    EXPECT_EQ(ModeOf(share), folder);
    EXPECT_EQ(ModeOf(data), folder);
    for (const char* name : {"demo.db", "odbcinst.ini", "odbc.ini"}) EXPECT_EQ(ModeOf(data / name), file) << name;
    // Nothing else was left beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(data), fs::directory_iterator()), 3);
  }
}

// A later run takes write access for group and others from what an earlier
// run under a permissive umask left, and keeps a mode the user narrowed.
TEST_F(DemoSetup, LaterRunsTakeWriteAccessFromOthers) {
  ASSERT_EQ(RunDemoSetup().exitCode, 0);
  fs::permissions(data_, fs::perms(0777));
  fs::permissions(data_ / "odbcinst.ini", fs::perms(0666));
  fs::permissions(data_ / "odbc.ini", fs::perms(0600));
  fs::permissions(data_ / "demo.db", fs::perms(0664));
  auto again = RunDemoSetupUnder("000", root_ / "data");
  ASSERT_EQ(again.exitCode, 0) << again.output;
  EXPECT_EQ(ModeOf(data_), "0755");
  EXPECT_EQ(ModeOf(data_ / "odbcinst.ini"), "0644");
  EXPECT_EQ(ModeOf(data_ / "odbc.ini"), "0600");
  EXPECT_EQ(ModeOf(data_ / "demo.db"), "0644");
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
  // It edits through the table component and rolls its changes back: the
  // database holds the sample data afterwards.
  for (const char* shown :
       {"changed:   2  Carla Berger  Vienna", "appended:  51  Zoe Example  Oslo", "deleted:   11  Bruno Costa",
        "with its 2 orders", "Rolled back: 50 customers", "order 88  2024-04-09  22.68  Hugo Berger",
        "order 11  2024-08-06  457.21  Ines Berger", "Orders above 500: 49"})
    EXPECT_NE(after.output.find(shown), std::string::npos) << shown << "\n" << after.output;
  auto q = Query({"SELECT count(*), max(ID) FROM CUSTOMER", "SELECT CITY FROM CUSTOMER WHERE ID = 2",
                  "SELECT count(*) FROM ORDERS"});
  EXPECT_EQ(q.output, "driver: sqlite3odbc.so\n50\t50\nGraz\n120\n");

  auto refused = RunProgram({ZEPHRIN_SHOWCASE, "--dsn", "X", "--password", "secret"}, env);
  EXPECT_EQ(refused.exitCode, 2) << refused.output;
  EXPECT_EQ(refused.output.find("secret"), std::string::npos) << refused.output;
}

// The form-file example loads the demo's form: the database connects, the
// table opens filtered and ordered with its persistent fields, and a broken
// form is refused with the line and the property.
TEST_F(DemoSetup, FormBrowseLoadsTheDemoForm) {
  ASSERT_EQ(RunDemoSetup().exitCode, 0);
  // Without a configuration of the caller's, the example uses the demo's.
  const std::map<std::string, std::optional<std::string>> env{{"XDG_DATA_HOME", (root_ / "data").string()},
                                                              {"HOME", (root_ / "home").string()},
                                                              {"ODBCSYSINI", std::nullopt},
                                                              {"ODBCINI", std::nullopt}};
  auto shown =
      RunProgram({ZEPHRIN_FORMBROWSE, std::string(ZEPHRIN_SOURCE_DIR) + "/examples/customers.zfm", "--rows", "3"}, env);
  EXPECT_EQ(shown.exitCode, 0) << shown.output;
  for (const char* line : {"Form file", ": 6 components", "Customers (TODBCTable)", "No.", "BigOrders (TODBCQuery)"})
    EXPECT_NE(shown.output.find(line), std::string::npos) << line << "\n" << shown.output;
  // ID > 5, ordered by name, the persistent fields only.
  EXPECT_NE(shown.output.find("Anna Costa"), std::string::npos) << shown.output;
  EXPECT_EQ(shown.output.find("BALANCE"), std::string::npos) << shown.output;

  const fs::path broken = root_ / "broken.zfm";
  std::ofstream(broken) << "object Demo: TODBCDatabase\n  DataSourceName = 'ZephrinDemo'\n  Conected = True\nend\n";
  auto refused = RunProgram({ZEPHRIN_FORMBROWSE, broken.string()}, env);
  EXPECT_EQ(refused.exitCode, 1) << refused.output;
  EXPECT_NE(refused.output.find("Line 3: Demo.Conected: property does not exist"), std::string::npos) << refused.output;
}

// The README's program reaches the demo the two ways the README says: the
// data source, with the driver manager pointed at the demo's configuration,
// and a connection string naming the driver and the database file, with no
// configuration at all. Without either it fails with the driver manager's
// reason.
TEST_F(DemoSetup, ReadmeProgramReachesTheDemo) {
  ASSERT_EQ(RunDemoSetup().exitCode, 0);
  const fs::path empty = root_ / "no-odbc-config";
  fs::create_directories(empty);
  const std::map<std::string, std::optional<std::string>> demoConfig{{"ODBCSYSINI", data_.string()},
                                                                     {"ODBCINI", (data_ / "odbc.ini").string()}};
  const std::map<std::string, std::optional<std::string>> noConfig{{"ODBCSYSINI", empty.string()},
                                                                   {"ODBCINI", (empty / "odbc.ini").string()}};
  // The driver library the set-up registered.
  const std::string odbcinst = ReadAll(data_ / "odbcinst.ini");
  const auto at = odbcinst.find("\nDriver=");
  ASSERT_NE(at, std::string::npos) << odbcinst;
  const std::string driver = odbcinst.substr(at + 8, odbcinst.find('\n', at + 1) - at - 8);

  const struct {
    const char* what;
    std::vector<std::string> argv;
    const std::map<std::string, std::optional<std::string>>& env;
  } ways[] = {
      {"data source", {ZEPHRIN_QUICKSTART}, demoConfig},
      {"connection string",
       {ZEPHRIN_QUICKSTART, "DRIVER=" + driver + ";Database=" + (data_ / "demo.db").string()},
       noConfig},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.what);
    auto run = RunProgram(way.argv, way.env);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    for (const char* shown : {"1  Bruno Berger\n", "50  Anna Novak\n", "order 38: 667.18\norder 88: 22.68\n"})
      EXPECT_NE(run.output.find(shown), std::string::npos) << shown << "\n" << run.output;
  }
  auto q = Query({"SELECT CITY FROM CUSTOMER WHERE ID = 1"});
  EXPECT_EQ(q.output.find("Vienna"), std::string::npos) << "rolled back:\n" << q.output;

  auto lost = RunProgram({ZEPHRIN_QUICKSTART}, noConfig);
  EXPECT_EQ(lost.exitCode, 1) << lost.output;
  EXPECT_NE(lost.output.find("ODBC error IM002: ODBC32 error IM002 : "), std::string::npos) << lost.output;
  EXPECT_NE(lost.output.find("Data source name not found"), std::string::npos) << lost.output;
}

// The program the README shows is examples/quickstart.cpp, character for
// character: the code block after the marker naming the file.
TEST(Readme, ShowsTheQuickstartProgramAsItIs) {
  const std::string readme = ReadAll(fs::path(ZEPHRIN_SOURCE_DIR) / "README.md");
  const std::string marker = "<!-- examples/quickstart.cpp -->\n```cpp\n";
  const auto at = readme.find(marker);
  ASSERT_NE(at, std::string::npos) << "README.md has no block after " << marker;
  const auto begin = at + marker.size();
  const auto end = readme.find("```\n", begin);
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(readme.substr(begin, end - begin), ReadAll(fs::path(ZEPHRIN_SOURCE_DIR) / "examples/quickstart.cpp"));
}

}  // namespace
}  // namespace zephrin::test
