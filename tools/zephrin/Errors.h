// How the tool reports a failure: the server's SQLSTATE and message for an
// ODBC error, the library's or the system's sentence otherwise.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace zephrin::tool {

/// A mistake in how the tool was called (exit status 2).
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Exit statuses: 0 done, 1 a statement, connection or file failed, 2 the
/// command line was wrong.
inline constexpr int ExitFailure = 1;
inline constexpr int ExitUsage = 2;

/// The text of a failure, one line per diagnostic record of an ODBC error
/// ("ERROR 42P01: relation "x" does not exist"), else the exception's own
/// sentence. Ends without a line break.
std::string ErrorText(const std::exception& E);

/// Prints "zephrin: " and the text of `E` to standard error.
void ReportError(const std::exception& E);

}  // namespace zephrin::tool
