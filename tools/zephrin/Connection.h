// Where the tool connects to and how it logs on.
#pragma once

#include <string>

namespace zephrin {
class TODBCDatabase;
}

namespace zephrin::tool {

/// The connection named on the command line: a data source name or a
/// connection string, and the user to log on as (empty: the data source's
/// own).
struct ConnectOptions {
  std::string Dsn;
  std::string ConnectionString;
  std::string User;
};

/// Refuses a connection string that carries a password ("PWD=",
/// "PASSWORD="): the command line is readable by every user of the machine.
/// Raises `UsageError`.
void CheckConnectionString(const std::string& Text);

/// The password: the environment variable ZEPHRIN_PASSWORD when it is set
/// (also when empty), else, with a user name given, a line read from the
/// terminal without echo; empty when there is neither.
std::string ObtainPassword(const ConnectOptions& Options);

/// Reads a line from the terminal (/dev/tty) with echo switched off, after
/// `Prompt`. Raises when the process has no terminal.
std::string AskWithoutEcho(const std::string& Prompt);

/// Points `Db` at the connection of `Options`, logs on without a dialog and
/// connects. The password is wiped from the tool's memory once the database
/// has it; the database wipes its own copy after the connect.
void OpenDatabase(TODBCDatabase& Db, const ConnectOptions& Options);

/// Overwrites the characters of `Secret` with zeros and empties it.
void Wipe(std::string& Secret);

}  // namespace zephrin::tool
