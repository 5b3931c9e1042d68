/*
 * Runs a program as a child process and collects its output until the output closes or a deadline
 * passes. StartChild forks with a pipe as the screen; the child sets up its surroundings and
 * becomes the program, while the parent keeps the read end. FinishChild drains and closes that end
 * and reaps the pid, so call it once for each started child.
 */
#include "child.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
constexpr uid_t nobody = 65534;

// Failed setup ends with status 126, a failed exec with 127. _exit skips the exit handlers and
// stdio buffers copied from the parent.
[[noreturn]] void ExecChild(const ChildPlan& plan, int screenWrite) {
  int in = ::open(plan.typedPath.empty() ? "/dev/null" : plan.typedPath.c_str(), O_RDONLY);
  if (in < 0 || ::dup2(in, STDIN_FILENO) < 0) ::_exit(126);
  if (::dup2(screenWrite, STDOUT_FILENO) < 0 || ::dup2(screenWrite, STDERR_FILENO) < 0) ::_exit(126);
  if (::chdir(plan.folder.c_str()) != 0) ::_exit(126);
  if (plan.fileSizeLimit >= 0) {
    // A write past the limit then fails with EFBIG instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{static_cast<rlim_t>(plan.fileSizeLimit), static_cast<rlim_t>(plan.fileSizeLimit)};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
  }
  // Groups go before the user, since after setuid the process may no longer change them.
  if (plan.unprivileged && ::geteuid() == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(126);
  }
  ::setenv("TZ", "UTC", 1);
  std::vector<std::string> words;
  if (!plan.fakeTime.empty()) words = {"faketime", "-f", plan.fakeTime};  // a clock that stands still
  words.push_back(plan.program);
  words.insert(words.end(), plan.args.begin(), plan.args.end());
  std::vector<char*> argv;
  // The pointers lead into words, which must not grow from here on.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  ::execvp(argv[0], argv.data());
  ::_exit(127);
}
}  // namespace

pid_t StartChild(const ChildPlan& plan, int& screenFd) {
  int screen[2];
  if (::pipe2(screen, O_CLOEXEC) != 0) return -1;
  pid_t pid = ::fork();
  if (pid == 0) ExecChild(plan, screen[1]);
  ::close(screen[1]);
  // With the parent's write end closed, read can report end of file once the child's side has
  // closed its copies.
  screenFd = screen[0];
  return pid;
}

ChildOutcome FinishChild(pid_t pid, int screenFd, int deadlineSeconds) {
  ChildOutcome outcome;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(deadlineSeconds);
  char buffer[65536];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                      std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      outcome.hung = true;
      ::kill(pid, SIGKILL);
      break;
    }
    pollfd ready{screenFd, POLLIN, 0};
    int n = ::poll(&ready, 1, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    // A timeout returns 0 and goes back to the deadline check, which marks the child hung.
    if (n <= 0) continue;
    ssize_t got = ::read(screenFd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    // Keep the end of a long screen: that is where the outcome is told.
    outcome.screen.append(buffer, static_cast<size_t>(got));
    // Cutting from 8 MiB down to 4 MiB leaves room for many reads before the next cut.
    if (outcome.screen.size() > (8u << 20)) outcome.screen.erase(0, outcome.screen.size() - (4u << 20));
  }
  ::close(screenFd);
  int raw = 0;
  while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(raw)) outcome.status = WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) outcome.signal = WTERMSIG(raw);
  return outcome;
}

ChildOutcome RunChild(const ChildPlan& plan) {
  int screenFd = -1;
  pid_t pid = StartChild(plan, screenFd);
  if (pid < 0) return {};
  return FinishChild(pid, screenFd, plan.deadlineSeconds);
}

bool HaveFaketime() { return std::system("command -v faketime >/dev/null 2>&1") == 0; }
