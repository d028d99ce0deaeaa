// The child process runner: three pipes served by one poll loop, so that a
// program that writes much to both outputs while its input is still being
// written never blocks on a full pipe.
#include "ToolRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

// Runs a child program to its end and collects what it writes. The argument and environment arrays
// are built before the fork, so the child only has to attach its pipe ends and call execve. The
// parent then feeds and drains the pipes until both outputs reach their end, the deadline passes
// or poll fails, and reaps the child last.
extern char** environ;

namespace zephrin::test {

namespace {

// O_CLOEXEC drops the original descriptors at execve, while the dup2 copies survive. Otherwise the
// child would hold a write end of its own input and never see it end.
void Pipe(int Fds[2]) {
  if (::pipe2(Fds, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
}

}  // namespace

ToolResult RunTool(const std::vector<std::string>& argv, const std::string& input,
                   const std::map<std::string, std::optional<std::string>>& env, int timeoutSeconds) {
  if (argv.empty()) throw std::invalid_argument("RunTool: no program given");
  std::vector<std::string> envText;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    // An inherited entry that `env` names is left out here, so std::nullopt removes it and a new
    // value does not appear twice.
    if (env.find(entry.substr(0, entry.find('='))) == env.end()) envText.push_back(entry);
  }
  for (const auto& [name, value] : env)
    if (value) envText.push_back(name + "=" + *value);
  std::vector<char*> envp, args;
  for (auto& s : envText) envp.push_back(s.data());
  envp.push_back(nullptr);
  // execve takes non-const pointers, which point into this copy: it must not change until the
  // fork.
  std::vector<std::string> argText(argv);
  for (auto& s : argText) args.push_back(s.data());
  args.push_back(nullptr);

  int in[2], out[2], err[2];
  Pipe(in);
  Pipe(out);
  Pipe(err);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    ::execve(args[0], args.data(), envp.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // A child that stops reading its input must not stop the test with SIGPIPE.
  struct sigaction ignore {}, saved{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &saved);

  ToolResult result;
  std::size_t written = 0;
  int inFd = in[1];
  // With no input the pipe is closed at once, so a child that reads sees the end of its input.
  if (input.empty()) {
    ::close(inFd);
    inFd = -1;
  } else {
    ::fcntl(inFd, F_SETFL, O_NONBLOCK);
  }
  int outFd = out[0], errFd = err[0];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  bool timedOut = false;
  while (outFd >= 0 || errFd >= 0) {
    pollfd fds[3];
    int n = 0;
    if (inFd >= 0) fds[n++] = {inFd, POLLOUT, 0};
    if (outFd >= 0) fds[n++] = {outFd, POLLIN, 0};
    if (errFd >= 0) fds[n++] = {errFd, POLLIN, 0};
    // Recomputed each round, so the limit covers the whole run and not each wait.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    if (::poll(fds, static_cast<nfds_t>(n), static_cast<int>(left.count())) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < n; ++i) {
      // Any event counts: a closed pipe may report POLLHUP without POLLIN, and the read then
      // returns 0.
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == inFd) {
        const ssize_t w = ::write(inFd, input.data() + written, input.size() - written);
        if (w > 0) written += static_cast<std::size_t>(w);
        // An error such as EPIPE counts the rest as written, which closes the pipe below while
        // output is still collected.
        if (w < 0 && errno != EAGAIN && errno != EINTR) written = input.size();
        if (written == input.size()) {
          ::close(inFd);
          inFd = -1;
        }
        continue;
      }
      char buf[65536];
      const ssize_t r = ::read(fds[i].fd, buf, sizeof buf);
      if (r > 0) {
        (fds[i].fd == outFd ? result.out : result.err).append(buf, static_cast<std::size_t>(r));
      } else if (r == 0 || (errno != EINTR && errno != EAGAIN)) {
        ::close(fds[i].fd);
        (fds[i].fd == outFd ? outFd : errFd) = -1;
      }
    }
  }
  if (inFd >= 0) ::close(inFd);
  if (outFd >= 0) ::close(outFd);
  if (errFd >= 0) ::close(errFd);
  // Killed before waitpid, which would otherwise wait for the program to finish by itself.
  if (timedOut) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ::sigaction(SIGPIPE, &saved, nullptr);
  if (!timedOut && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

}  // namespace zephrin::test
