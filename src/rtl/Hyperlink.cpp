// Opening an address with xdg-open.
//
// The opener runs in a grandchild: the child between waits a bounded time
// for it and ends, so that the caller never waits for a browser that the
// opener keeps in the foreground, and an opener still running is adopted and
// reaped by the system rather than left a zombie of this process. Between
// fork and exec only async-signal-safe calls are made.
#include "zephrin/rtl/Hyperlink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

extern char** environ;

namespace zephrin {

namespace {

constexpr const char* Opener = "xdg-open";
// How long the opener is given to finish, in 20 ms steps (3 seconds).
constexpr int WaitSteps = 150;
// Exit status of the child between when the grandchild could not be made.
constexpr int ForkFailed = 126;

bool Fail(std::string* Why, std::string Text) {
  if (Why != nullptr) *Why = std::move(Text);
  return false;
}

bool Set(const char* Name) {
  const char* Value = std::getenv(Name);
  return Value != nullptr && *Value != 0;
}

// The opener's full path from PATH (the usual folders when PATH is unset);
// empty when no folder holds an executable file of that name.
std::string FindOpener() {
  const char* Path = std::getenv("PATH");
  std::string Folders = Path != nullptr ? Path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t Start = 0;
  while (Start <= Folders.size()) {
    std::size_t End = Folders.find(':', Start);
    if (End == std::string::npos) End = Folders.size();
    std::string Folder = Folders.substr(Start, End - Start);
    if (Folder.empty()) Folder = ".";
    const std::string Candidate = Folder + "/" + Opener;
    struct stat Info {};
    if (::stat(Candidate.c_str(), &Info) == 0 && S_ISREG(Info.st_mode) && ::access(Candidate.c_str(), X_OK) == 0)
      return Candidate;
    Start = End + 1;
  }
  return {};
}

// Closes a descriptor, keeping errno.
void CloseKeepErrno(int Fd) {
  const int Saved = errno;
  ::close(Fd);
  errno = Saved;
}

// In the grandchild: standard streams on /dev/null, then the opener. On
// failure the errno goes back through `ErrorPipe`.
[[noreturn]] void RunOpener(const char* Program, char* const* Argv, int DevNull, int ErrorPipe) {
  ::dup2(DevNull, STDIN_FILENO);
  ::dup2(DevNull, STDOUT_FILENO);
  ::dup2(DevNull, STDERR_FILENO);
  ::execve(Program, Argv, environ);
  const int Error = errno;
  ssize_t Ignored = ::write(ErrorPipe, &Error, sizeof Error);
  (void)Ignored;
  ::_exit(127);
}

// In the child between: starts the grandchild and waits a bounded time for
// it; ends with its exit status, or 0 when it still runs.
[[noreturn]] void SuperviseOpener(const char* Program, char* const* Argv, int DevNull, int ErrorPipe) {
  const pid_t Pid = ::fork();
  if (Pid < 0) ::_exit(ForkFailed);
  if (Pid == 0) RunOpener(Program, Argv, DevNull, ErrorPipe);
  ::close(ErrorPipe);
  const struct timespec Step { 0, 20 * 1000 * 1000 };
  for (int I = 0; I < WaitSteps; ++I) {
    int Status = 0;
    const pid_t Done = ::waitpid(Pid, &Status, WNOHANG);
    if (Done == Pid) ::_exit(WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status));
    if (Done < 0 && errno != EINTR) ::_exit(0);
    ::nanosleep(&Step, nullptr);
  }
  ::_exit(0);
}

}  // namespace

bool OpenDocument(const std::string& Address, std::string* Why) {
  if (Address.empty()) return Fail(Why, "no address was given");
  if (Address.front() == '-') return Fail(Why, "the address \"" + Address + "\" starts with \"-\"");
  if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY"))
    return Fail(Why, "there is no desktop to open it (neither DISPLAY nor WAYLAND_DISPLAY is set)");
  const std::string Program = FindOpener();
  if (Program.empty()) return Fail(Why, std::string(Opener) + " was not found on PATH");

  // Everything the children need is made before the fork.
  std::vector<char> ProgramArg(Program.begin(), Program.end());
  ProgramArg.push_back(0);
  std::vector<char> AddressArg(Address.begin(), Address.end());
  AddressArg.push_back(0);
  char* const Argv[] = {ProgramArg.data(), AddressArg.data(), nullptr};

  const int DevNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (DevNull < 0) return Fail(Why, std::string("cannot open /dev/null: ") + std::strerror(errno));
  int Pipe[2];
  if (::pipe2(Pipe, O_CLOEXEC) != 0) {
    CloseKeepErrno(DevNull);
    return Fail(Why, std::string("cannot start ") + Opener + ": " + std::strerror(errno));
  }
  const pid_t Child = ::fork();
  if (Child < 0) {
    const std::string Error = std::strerror(errno);
    ::close(DevNull);
    ::close(Pipe[0]);
    ::close(Pipe[1]);
    return Fail(Why, std::string("cannot start ") + Opener + ": " + Error);
  }
  if (Child == 0) {
    ::close(Pipe[0]);
    SuperviseOpener(Program.c_str(), Argv, DevNull, Pipe[1]);
  }
  ::close(DevNull);
  ::close(Pipe[1]);

  // The pipe ends when the opener has started (its copy closes at exec) or
  // has written why it could not.
  int ExecError = 0;
  ssize_t Got = 0;
  do {
    Got = ::read(Pipe[0], &ExecError, sizeof ExecError);
  } while (Got < 0 && errno == EINTR);
  ::close(Pipe[0]);

  int Status = 0;
  pid_t Done = 0;
  do {
    Done = ::waitpid(Child, &Status, 0);
  } while (Done < 0 && errno == EINTR);

  if (Got == static_cast<ssize_t>(sizeof ExecError))
    return Fail(Why, "cannot start " + Program + ": " + std::strerror(ExecError));
  if (Done != Child) return Fail(Why, std::string("cannot follow ") + Opener + ": " + std::strerror(errno));
  if (!WIFEXITED(Status)) return Fail(Why, std::string(Opener) + " ended abnormally");
  const int Code = WEXITSTATUS(Status);
  if (Code == ForkFailed) return Fail(Why, std::string("cannot start ") + Opener);
  if (Code != 0) return Fail(Why, std::string(Opener) + " failed (exit status " + std::to_string(Code) + ")");
  return true;
}

}  // namespace zephrin
