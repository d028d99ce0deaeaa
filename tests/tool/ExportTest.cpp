// `zephrin export` driven as a process on every engine: a table and a
// query's result written as CSV exactly, and a failed export leaving the
// file it would have replaced as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ToolFixture.h"

namespace zephrin::test {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps every \r\n as it is on disk, so line ends can be compared exactly. A file that
// cannot be opened reads as "", which equals none of the contents expected here.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Gives each test on each engine its own folder and a newly built tool_export table, so no test
// depends on what another left behind.
class Export : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // A fatal failure or skip in the base SetUp returns only from that function, so it has to be
    // checked here before ds_ is used.
    if (HasFatalFailure() || IsSkipped()) return;
    // GoogleTest puts a slash before the parameter suffix in the test name, so this path is nested
    // and needs create_directories. It lies under the configuration folder and is removed with it.
    dir_ = fs::path(OdbcConfigDir()) / ("export-" + GetParam() + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    ExecSql(ds_, {"DROP TABLE IF EXISTS tool_export",
                  "CREATE TABLE tool_export (id INTEGER PRIMARY KEY, name VARCHAR(20), amount DECIMAL(10,2))",
                  "INSERT INTO tool_export VALUES (1, 'plain', 1.5)",
                  "INSERT INTO tool_export VALUES (2, 'a,b \"q\"', NULL)",
                  "INSERT INTO tool_export VALUES (3, '', -2.25)",
                  "INSERT INTO tool_export VALUES (4, NULL, 10)",
                  "INSERT INTO tool_export VALUES (5, 'two\r\nlines', 0)"});
  }
  fs::path dir_;
};

// The expected text tells NULL from an empty string: row 4's NULL name is a bare empty field, row
// 3's '' is "". Row 2's inner quotes are doubled. --crlf changes only the record ends; the \r\n
// inside row 5 is the same either way.
TEST_P(Export, WritesATableAndAQueryResultAsCsv) {
  struct Case {
    std::vector<std::string> args;
    std::string csv;
  } cases[] = {
      {{"tool_export"},
       "id,name,amount\n"
       "1,plain,1.5\n"
       "2,\"a,b \"\"q\"\"\",\n"
       "3,\"\",-2.25\n"
       "4,,10\n"
       "5,\"two\r\nlines\",0\n"},
      {{"tool_export", "--crlf"},
       "id,name,amount\r\n"
       "1,plain,1.5\r\n"
       "2,\"a,b \"\"q\"\"\",\r\n"
       "3,\"\",-2.25\r\n"
       "4,,10\r\n"
       "5,\"two\r\nlines\",0\r\n"},
      {{"--query", "SELECT id, name FROM tool_export WHERE id >= :low ORDER BY id DESC", "--param", "low=4"},
       "id,name\n"
       "5,\"two\r\nlines\"\n"
       "4,\n"},
      {{"--query", "SELECT id FROM tool_export WHERE id > 99"}, "id\n"},
  };
  // Numbered names, out1.csv to out4.csv, keep one case from passing on a file an earlier case
  // wrote.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    const fs::path file = dir_ / ("out" + std::to_string(++n) + ".csv");
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--csv", file.string()});
    ToolResult r = Zephrin("export", ds_, args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Not a terminal: no progress line.
    EXPECT_EQ(r.out + r.err, "");
    // The table's rows come in the order the data source keeps them.
    EXPECT_EQ(ReadFile(file), c.csv);
  }
  // "-" writes to standard output.
  ToolResult r = Zephrin("export", ds_, {"--query", "SELECT name FROM tool_export WHERE id = 1", "--csv", "-"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "name\nplain\n");
}

TEST_P(Export, AFailedExportLeavesTheOldFileAndNoPartialOne) {
  // MariaDB puts the database name before the table inside the quotes, and that name varies by
  // process, so the match starts at the table name.
  const std::string text = GetParam() == "sqlite"    ? "no such table: tool_nosuch"
                           : GetParam() == "mariadb" ? "tool_nosuch' doesn't exist"
                                                     : "relation \"tool_nosuch\" does not exist";
  const fs::path file = dir_ / "kept.csv";
  {
    // The temporary stream closes at the end of this statement, so the content is on disk before
    // the tool starts.
    std::ofstream(file) << "old content\n";
  }
  for (const std::vector<std::string>& source :
       {std::vector<std::string>{"tool_nosuch"}, std::vector<std::string>{"--query", "SELECT * FROM tool_nosuch"}}) {
    SCOPED_TRACE(source.back());
    std::vector<std::string> args = source;
    args.insert(args.end(), {"--csv", file.string()});
    ToolResult r = Zephrin("export", ds_, args);
    EXPECT_EQ(r.exitCode, 1);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(r.err.rfind("zephrin: ERROR ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(text), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(file), "old content\n");
  }
  // A missing query parameter fails before any file is touched.
  ToolResult r = Zephrin("export", ds_, {"--query", "SELECT id FROM tool_export WHERE id = :id", "--csv", file.string()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("No value for parameter 'id'"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(file), "old content\n");
  // The folder held nothing but kept.csv, so a temporary or partial file left by any of the three
  // failed runs would appear in this list.
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir_)) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"kept.csv"});
}

INSTANTIATE_TEST_SUITE_P(Engines, Export, ::testing::Values("sqlite", "postgres", "mariadb"), EngineName);

}  // namespace
}  // namespace zephrin::test
