// Connecting: the data source or connection string of the command line, the
// user name, and a password that never passes through the command line.
#include "Connection.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <stdexcept>

#include "Errors.h"
#include "zephrin/components/Database.h"

namespace zephrin::tool {

namespace {

std::string Upper(std::string S) {
  for (char& C : S) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
  return S;
}

std::string Trim(const std::string& S) {
  const auto B = S.find_first_not_of(" \t");
  if (B == std::string::npos) return {};
  return S.substr(B, S.find_last_not_of(" \t") - B + 1);
}

// A file descriptor closed when the scope ends.
struct Fd {
  int Value;
  ~Fd() {
    if (Value >= 0) ::close(Value);
  }
};

}  // namespace

void Wipe(std::string& Secret) {
  volatile char* P = Secret.data();
  for (std::size_t I = 0; I < Secret.size(); ++I) P[I] = 0;
  Secret.clear();
}

void CheckConnectionString(const std::string& Text) {
  // Entries are KEY=VALUE separated by ';'; a value in braces may hold ';'.
  std::size_t I = 0;
  while (I < Text.size()) {
    const std::size_t Eq = Text.find('=', I);
    if (Eq == std::string::npos) break;
    const std::string Key = Upper(Trim(Text.substr(I, Eq - I)));
    if (Key == "PWD" || Key == "PASSWORD")
      throw UsageError(
          "the connection string holds a password, and the command line is readable by every user of the "
          "machine: leave it out and set ZEPHRIN_PASSWORD or let zephrin ask for it");
    std::size_t J = Eq + 1;
    while (J < Text.size() && Text[J] == ' ') ++J;
    if (J < Text.size() && Text[J] == '{') {
      // "}}" inside braces stands for one "}".
      for (++J; J < Text.size(); ++J) {
        if (Text[J] != '}') continue;
        if (J + 1 < Text.size() && Text[J + 1] == '}') {
          ++J;
          continue;
        }
        break;
      }
    }
    const std::size_t Semi = Text.find(';', J);
    if (Semi == std::string::npos) break;
    I = Semi + 1;
  }
}

std::string AskWithoutEcho(const std::string& Prompt) {
  Fd Tty{::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)};
  if (Tty.Value < 0) throw std::runtime_error("no terminal to ask for the password: set ZEPHRIN_PASSWORD");
  termios Saved{};
  const bool Restore = ::tcgetattr(Tty.Value, &Saved) == 0;
  if (Restore) {
    termios Quiet = Saved;
    Quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    Quiet.c_lflag |= ICANON;
    ::tcsetattr(Tty.Value, TCSAFLUSH, &Quiet);
  }
  (void)!::write(Tty.Value, Prompt.data(), Prompt.size());
  std::string Line;
  for (char C; ::read(Tty.Value, &C, 1) == 1 && C != '\n';) Line.push_back(C);
  if (!Line.empty() && Line.back() == '\r') Line.pop_back();
  if (Restore) ::tcsetattr(Tty.Value, TCSAFLUSH, &Saved);
  (void)!::write(Tty.Value, "\n", 1);
  return Line;
}

std::string ObtainPassword(const ConnectOptions& Options) {
  if (const char* Env = std::getenv("ZEPHRIN_PASSWORD")) return Env;
  if (Options.User.empty()) return {};
  return AskWithoutEcho("Password for " + Options.User + ": ");
}

void OpenDatabase(TODBCDatabase& Db, const ConnectOptions& Options) {
  Db.SetName("Database");
  if (!Options.ConnectionString.empty()) {
    CheckConnectionString(Options.ConnectionString);
    Db.SetConnectionString(Options.ConnectionString);
  } else {
    Db.SetDataSourceName(Options.Dsn);
  }
  // The log-on goes through the login event rather than `Params`, so that
  // the database keeps no password line once it is connected.
  Db.SetLoginPrompt(true);
  Db.SetOnLogin([&Options](TODBCDatabase*, TStrings* LoginParams) {
    std::string Password = ObtainPassword(Options);
    if (!Options.User.empty()) LoginParams->SetValues("USER NAME", Options.User);
    LoginParams->SetValues("PASSWORD", Password);
    Wipe(Password);
  });
  Db.Open();
  Db.SetOnLogin({});
}

}  // namespace zephrin::tool
