// Fuzz target: connection strings (ParseConnectionString and the routines
// that quote values and add or take out the log-on).
//
// The input is split at its first two NUL bytes into a connection string, a
// user name and a password. Properties:
//   - every routine answers for every input;
//   - with a log-on added, the string reads back with exactly one user name
//     entry and one password entry, holding the given values whatever they
//     contain (a value cannot end its entry and add others);
//   - without its password, the string reads back with no password entry;
//   - a value quoted for a connection string reads back as itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "zephrin/engine/ConnectionString.h"

using namespace zephrin;

namespace {

void Check(bool Ok) {
  if (!Ok) std::abort();
}

std::string_view Take(std::string_view& Rest) {
  const std::size_t End = Rest.find('\0');
  std::string_view Part = Rest.substr(0, End);
  Rest = End == std::string_view::npos ? std::string_view() : Rest.substr(End + 1);
  return Part;
}

void CheckLogOn(const std::string& Text, const std::string& User, const std::string& Password) {
  const std::string WithLogOn = ConnectionStringWithLogOn(Text, User, Password);
  int Users = 0, Passwords = 0;
  for (const TConnectionEntry& E : ParseConnectionString(WithLogOn)) {
    if (IsUserNameKey(E.Key)) {
      ++Users;
      if (!User.empty()) Check(E.Value == User);
    }
    if (IsPasswordKey(E.Key)) {
      ++Passwords;
      if (!Password.empty()) Check(E.Value == Password);
    }
  }
  if (!User.empty()) Check(Users == 1);
  if (!Password.empty()) Check(Passwords == 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  std::string_view Rest(reinterpret_cast<const char*>(Data), Size);
  const std::string Text(Take(Rest));
  const std::string User(Take(Rest));
  const std::string Password(Take(Rest));

  ParseConnectionString(Text);
  CheckLogOn(Text, User, Password);

  for (const TConnectionEntry& E : ParseConnectionString(ConnectionStringWithoutPassword(Text)))
    Check(!IsPasswordKey(E.Key));

  const std::string Quoted = "K=" + QuoteConnectionValue(User);
  const auto Entries = ParseConnectionString(Quoted);
  Check(Entries.size() == 1 && Entries[0].Key == "K" && Entries[0].Value == User);
  return 0;
}
