// Runs the data tool (or any program) as a child process: arguments, a
// changed environment and a text on standard input in; exit status,
// standard output and standard error out, each kept apart.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zephrin::test {

struct ToolResult {
  int exitCode = -1;  // -1 when the program did not exit normally
  std::string out;    // standard output
  std::string err;    // standard error
};

// Runs argv[0] (a path) with argv, without a shell, feeding `input` to its
// standard input. Entries of `env` set a variable (a value) or remove it
// (std::nullopt); the rest is inherited. A program still running after
// `timeoutSeconds` is killed (exit code -1).
ToolResult RunTool(const std::vector<std::string>& argv, const std::string& input = {},
                   const std::map<std::string, std::optional<std::string>>& env = {}, int timeoutSeconds = 120);

}  // namespace zephrin::test
