// Runs a program with a changed environment and collects what it printed.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zephrin::test {

struct ProgramResult {
  int exitCode = -1;   // -1 when the program did not exit normally
  std::string output;  // standard output and standard error, interleaved
};

// Runs argv[0] (a path) with argv, without a shell. Entries of `env` set a
// variable (a value) or remove it (std::nullopt); the rest is inherited.
ProgramResult RunProgram(const std::vector<std::string>& argv,
                         const std::map<std::string, std::optional<std::string>>& env = {});

}  // namespace zephrin::test
