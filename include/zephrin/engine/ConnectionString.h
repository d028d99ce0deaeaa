// ODBC connection strings: "DRIVER={PostgreSQL};SERVER=db;UID=me;PWD=..."
// read into their entries, values quoted for them, and the log-on entries
// added or taken out.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zephrin {

/// One "KEY=value" entry of a connection string.
struct TConnectionEntry {
  /// The keyword as written, blanks around it removed.
  std::string Key;
  /// The value: a braced value without its braces and with each "}}" read
  /// as one "}"; any other value as written.
  std::string Value;
};

/// The entries of `Text` in order. Entries are separated by ";". A value
/// that starts with "{" runs to the "}" that closes it and may hold ";" and
/// "=" ("}}" inside stands for one "}"); a brace left open runs to the end
/// of the text. Empty entries are skipped; an entry without "=" is a key
/// with an empty value.
std::vector<TConnectionEntry> ParseConnectionString(const std::string& Text);

/// `Value` written as a connection string value: as it is, unless it holds
/// ";" or "}", starts with "{" or has a blank at either end; then in braces,
/// each "}" doubled. Drivers take a plain value as written (psqlODBC keeps
/// the braces of a user name or database name), so only a value that needs
/// them is braced.
std::string QuoteConnectionValue(const std::string& Value);

/// The value of the first entry named `Key` (ignoring case), or nothing.
std::optional<std::string> ConnectionStringValue(const std::string& Text, const std::string& Key);

/// Whether `Key` names a password entry ("PWD" or "PASSWORD", any case).
bool IsPasswordKey(const std::string& Key);
/// Whether `Key` names a user name entry ("UID", "USER" or "USERNAME").
bool IsUserNameKey(const std::string& Key);

/// `Text` without its password entries; every other entry stays as written
/// (a braced value that the text leaves open is closed).
std::string ConnectionStringWithoutPassword(const std::string& Text);

/// `Text` with a log-on: a non-empty `UserName` replaces the user name
/// entries of the text with "UID=<name>", a non-empty `Password` its
/// password entries with "PWD=<password>", both quoted with
/// `QuoteConnectionValue`. An empty one leaves the text's entries as they
/// are. A braced value that the text leaves open is closed first, so that
/// the log-on cannot be read as part of it. The result holds the password:
/// the caller overwrites it after use.
std::string ConnectionStringWithLogOn(const std::string& Text, const std::string& UserName,
                                      const std::string& Password);

}  // namespace zephrin
