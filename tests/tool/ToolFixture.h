// What the data tool's tests share: the tool's path, the data source of each
// engine, and running the tool logged on to it.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ToolRunner.h"
#include "support/TestSupport.h"

namespace zephrin::test {

// The data source of an engine: "sqlite" (a fresh database), "postgres",
// "postgres-noupd" or "mariadb".
inline DataSource SourceFor(const std::string& kind) {
  if (kind == "sqlite") return FreshSqlite();
  if (kind == "postgres") return Postgres(true);
  if (kind == "postgres-noupd") return Postgres(false);
  return MariaDB();
}

// The connection options of `ds` on the tool's command line.
inline std::vector<std::string> ConnectArgs(const DataSource& ds) {
  std::vector<std::string> args{"--dsn", ds.dsn};
  if (!ds.user.empty()) {
    args.push_back("--user");
    args.push_back(ds.user);
  }
  return args;
}

// The tool's environment: the password of `ds` (none for SQLite) and no
// history file.
inline std::map<std::string, std::optional<std::string>> ToolEnv(const DataSource& ds) {
  std::map<std::string, std::optional<std::string>> env;
  env["ZEPHRIN_PASSWORD"] = ds.user.empty() ? std::nullopt : std::optional<std::string>(ds.password);
  env["ZEPHRIN_HISTORY"] = std::string();
  return env;
}

// Runs "zephrin <command> <connection of ds> <args>" with `input` on
// standard input.
inline ToolResult Zephrin(const std::string& command, const DataSource& ds, const std::vector<std::string>& args,
                          const std::string& input = {}) {
  std::vector<std::string> argv{ZEPHRIN_TOOL, command};
  for (const auto& a : ConnectArgs(ds)) argv.push_back(a);
  argv.insert(argv.end(), args.begin(), args.end());
  return RunTool(argv, input, ToolEnv(ds));
}

// A test run once per engine, on that engine's data source.
class EngineTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    ds_ = SourceFor(GetParam());
    ZEPHRIN_REQUIRE_SERVER(ds_);
  }
  DataSource ds_;
};

inline std::string EngineName(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
}

}  // namespace zephrin::test
