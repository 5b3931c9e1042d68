#include "tests/support/child.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <poll.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
constexpr uid_t nobody = 65534;

// Only root can change user, so a plan marked unprivileged runs as the current user when the tests
// are not run as root.
bool SwitchesUser(const ChildPlan& plan) { return plan.unprivileged && ::geteuid() == 0; }

// Never negative, because poll takes a negative timeout as no limit: with the deadline at 5000 and
// the clock at 5200 this gives 0, not -200.
int LeftMs(long long deadline) {
  long long left = deadline - SteadyMs();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Whether nobody can enter each folder: probed in a child that has become nobody.
bool NobodyCanEnter(const std::vector<std::string>& folders) {
  pid_t pid = ::fork();
  if (pid == 0) {
    // The user goes last: once setuid has given up root, the groups can no longer be changed.
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(2);
    for (const std::string& folder : folders)
      if (::access(folder.c_str(), X_OK) != 0) ::_exit(1);
    ::_exit(0);
  }
  int status = 0;
  // Exit 1 (a folder refused), exit 2 (the switch failed), a failed fork and a probe killed after
  // ten seconds all count as no.
  return pid > 0 && ReapBy(pid, SteadyMs() + 10000, status) && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// The unprivileged user may not reach the build tree (a checkout under a folder only its
// owner enters), so it runs a copy in a scratch folder of its own. The programs carry no
// path to the tree, so the copy runs as the original does.
std::string ReachableCopy(const std::string& program, std::string& folder) {
  std::string pattern = (fs::temp_directory_path() / "program-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return {};
  folder = pattern;
  fs::path copy = fs::path(folder) / fs::path(program).filename();
  std::error_code failed;
  fs::copy_file(program, copy, failed);
  if (failed) return {};
  // mkdtemp makes the folder for its owner alone, so it must be opened before another user can
  // enter it.
  fs::permissions(folder, fs::perms(0755), failed);
  fs::permissions(copy, fs::perms(0755), failed);
  return failed ? std::string() : copy.string();
}

// Makes one read, so call it after poll reports the descriptor. End of file and a real error both
// close it and set it to -1, which poll then passes over and the loops take as finished.
void Take(int& fd, std::string& into) {
  char buffer[65536];
  ssize_t got = ::read(fd, buffer, sizeof buffer);
  if (got < 0 && errno == EINTR) return;
  if (got <= 0) {
    ::close(fd);
    fd = -1;
    return;
  }
  // Keep the end of a long screen: that is where the outcome is told.
  into.append(buffer, static_cast<size_t>(got));
  // Trimming starts above 8 MiB and keeps the last 4 MiB, so it happens once in several megabytes
  // rather than at each read.
  if (into.size() > (8u << 20)) into.erase(0, into.size() - (4u << 20));
}

// Writes until nothing is pending or the pipe is full. On EAGAIN the rest stays in pending for a
// later call, once poll reports room.
void Feed(Child& child) {
  while (!child.pending.empty()) {
    ssize_t n = ::write(child.keyboard, child.pending.data(), child.pending.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    if (n <= 0) {  // the child no longer reads
      child.pending.clear();
      ::close(child.keyboard);
      child.keyboard = -1;
      return;
    }
    child.pending.erase(0, static_cast<size_t>(n));
  }
}
}  // namespace

// The steady clock does not jump when the system time is set, so a deadline keeps its length.
long long SteadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

ChildPlan NodefitPlan(const std::filesystem::path& folder, const std::string& typed) {
  ChildPlan plan;
  plan.program = NODEFIT_PATH;
  plan.folder = folder.string();
  plan.typed = typed;
  return plan;
}

std::string FaketimeLibrary() {
  // Found when the build was configured; a library removed since is not preloaded.
  const std::string path = FAKETIME_LIBRARY;
  return !path.empty() && ::access(path.c_str(), R_OK) == 0 ? path : std::string();
}

[[noreturn]] void ExecProgram(const ChildPlan& plan, const std::string& program) {
  // Dispositions and the mask are inherited across exec: the program starts as from a shell.
  sigset_t blocked;
  sigemptyset(&blocked);
  for (int s : plan.blockedSignals) sigaddset(&blocked, s);
  ::sigprocmask(SIG_SETMASK, &blocked, nullptr);
  for (int s = 1; s < NSIG; ++s) std::signal(s, SIG_DFL);
  for (int s : plan.ignoredSignals) std::signal(s, SIG_IGN);
  // The flag is the open file's: on a terminal, the screen's too, as it is for the program.
  if (plan.keyboardNonblocking) ::fcntl(0, F_SETFL, ::fcntl(0, F_GETFL) | O_NONBLOCK);
  if (::chdir(plan.folder.c_str()) != 0) ::_exit(126);
  rlimit noCore{0, 0};  // a signal that dumps core leaves no core file in the folder
  ::setrlimit(RLIMIT_CORE, &noCore);
  if (plan.fileSizeLimit >= 0) {
    // SIGXFSZ stays at its default, as from a shell: the program itself must ignore it.
    rlimit limit{static_cast<rlim_t>(plan.fileSizeLimit), static_cast<rlim_t>(plan.fileSizeLimit)};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
  }
  if (plan.openFileLimit >= 0) {
    rlimit limit{static_cast<rlim_t>(plan.openFileLimit), static_cast<rlim_t>(plan.openFileLimit)};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(126);
  }
  ::umask(plan.umask);
  if (SwitchesUser(plan)) {
    if (::setgroups(plan.nobodysGroups.size(), plan.nobodysGroups.data()) != 0 ||
        ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
      ::_exit(126);
  }
  ::setenv("TZ", plan.timeZone.c_str(), 1);
  if (!plan.fakeTime.empty()) {
    // The library itself, not the faketime wrapper: the wrapper keeps shared memory named
    // after its pid, which a killed run leaves behind for a later one to trip over.
    ::setenv("LD_PRELOAD", FaketimeLibrary().c_str(), 1);
    ::setenv("FAKETIME", plan.fakeTime.c_str(), 1);  // a date without '@' stands still
    ::setenv("FAKETIME_DONT_FAKE_MONOTONIC", "1", 1);
    ::unsetenv("FAKETIME_SHARED");
  }
  std::vector<std::string> words{program};
  words.insert(words.end(), plan.args.begin(), plan.args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  // Last, as it holds for the program only: this process has more mapped than it allows.
  if (plan.addressSpaceLimit >= 0) {
    rlimit limit{static_cast<rlim_t>(plan.addressSpaceLimit),
                 static_cast<rlim_t>(plan.addressSpaceLimit)};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
  }
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

void DropFakeClock(pid_t pid) {
  std::string id = std::to_string(pid);
  ::shm_unlink(("/faketime_shm_" + id).c_str());
  ::sem_unlink(("/faketime_sem_" + id).c_str());
}

// The child is asked for before the clock is looked at, so one that has already ended is reaped
// with true even when the deadline has passed. A wait that fails for a reason other than an
// interruption returns false without a kill.
bool ReapBy(pid_t pid, long long deadline, int& status, rusage* usage) {
  rusage ignored{};
  for (;;) {
    pid_t done = ::wait4(pid, &status, WNOHANG, usage ? usage : &ignored);
    if (done == pid) return true;
    if (done < 0 && errno != EINTR) return false;
    if (LeftMs(deadline) == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ::kill(pid, SIGKILL);
  // SIGKILL cannot be caught, so this wait needs no deadline; it repeats only when a signal
  // interrupts it.
  while (::wait4(pid, &status, 0, usage ? usage : &ignored) < 0 && errno == EINTR) {
  }
  return false;
}

std::string WhyChildCannotRun(const ChildPlan& plan) {
  if (!plan.fakeTime.empty() && FaketimeLibrary().empty())
    return "libfaketime is not installed (Debian package libfaketime)";
  if (!SwitchesUser(plan)) return {};
  std::string temp = fs::temp_directory_path().string();
  // The temporary folder is tried too, since the copy of the program is run from there.
  if (!NobodyCanEnter({plan.folder, temp}))
    return "the unprivileged user cannot enter " + plan.folder + " or " + temp +
           ", so file permissions cannot be tried as root";
  return {};
}

Child StartChild(const ChildPlan& plan) {
  // The test writes to the keyboard of a child that may have ended: no SIGPIPE for the test.
  std::signal(SIGPIPE, SIG_IGN);
  Child child;
  // Fixed once at the start: typing, waiting for the screen and finishing share this time, so a
  // slow first step leaves less for the rest.
  child.deadline = SteadyMs() + plan.deadlineSeconds * 1000LL;
  child.fakeClock = !plan.fakeTime.empty();
  std::string program = plan.program;
  if (SwitchesUser(plan)) {
    program = ReachableCopy(plan.program, child.copyFolder);
    if (program.empty()) {
      std::error_code ignored;
      if (!child.copyFolder.empty()) fs::remove_all(child.copyFolder, ignored);
      return child;
    }
  }
  // A typedPath wins over typed text. With neither of them and no keyboard kept open, the child
  // reads /dev/null and meets the end of input at once.
  bool piped = plan.typedPath.empty() && (!plan.typed.empty() || plan.keyboardStaysOpen);
  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
  // Close-on-exec keeps the pipe ends out of the program. Otherwise it would hold the write end of
  // its own input and never see that input end. The copies made by dup2 do not carry the flag.
  if (piped && ::pipe2(in, O_CLOEXEC) != 0) return child;
  if (::pipe2(out, O_CLOEXEC) != 0) return child;
  if (plan.errorsApart && ::pipe2(err, O_CLOEXEC) != 0) return child;
  pid_t pid = ::fork();
  if (pid == 0) {
    int keyboard = piped ? in[0]
                         : ::open(plan.typedPath.empty() ? "/dev/null" : plan.typedPath.c_str(),
                                  O_RDONLY | plan.typedPathFlags);
    if (keyboard < 0 || ::dup2(keyboard, STDIN_FILENO) < 0) ::_exit(126);
    if (plan.keyboardClosed) ::close(STDIN_FILENO);
    // Standard error goes to a pipe whatever the screen is, so messages are still captured when
    // standard output is closed or full.
    if (::dup2(plan.errorsApart ? err[1] : out[1], STDERR_FILENO) < 0) ::_exit(126);
    if (plan.screen == ScreenKind::captured && ::dup2(out[1], STDOUT_FILENO) < 0) ::_exit(126);
    if (plan.screen == ScreenKind::closed) ::close(STDOUT_FILENO);
    if (plan.screen == ScreenKind::full) {
      int full = ::open("/dev/full", O_WRONLY);
      if (full < 0 || ::dup2(full, STDOUT_FILENO) < 0) ::_exit(126);
    }
    ExecProgram(plan, program);
  }
  // The parent must drop the child's ends: while it held a write end of the output, reading would
  // never reach end of file.
  for (int fd : {in[0], out[1], err[1]})
    if (fd >= 0) ::close(fd);
  if (pid < 0) {
    for (int fd : {in[1], out[0], err[0]})
      if (fd >= 0) ::close(fd);
    return child;
  }
  child.pid = pid;
  child.screen = out[0];
  child.errors = err[0];
  if (piped) {
    // Made non-blocking so that a long text cannot stop the test in write while the child waits
    // for its screen to be read.
    child.keyboard = in[1];
    ::fcntl(child.keyboard, F_SETFL, O_NONBLOCK);
    child.pending = plan.typed;
    Feed(child);
    if (child.pending.empty() && !plan.keyboardStaysOpen) CloseKeyboard(child);
  }
  return child;
}

bool TypeOn(Child& child, const std::string& text) {
  if (child.keyboard < 0) return false;
  child.pending += text;
  // Ends when the text is all written, the child stops reading or the deadline passes; only the
  // first gives true.
  while (!child.pending.empty() && child.keyboard >= 0 && LeftMs(child.deadline) > 0) {
    Feed(child);
    if (child.pending.empty()) break;
    // A child that fills its screen stops reading: take the screen while waiting.
    pollfd ready[3] = {
        {child.keyboard, POLLOUT, 0}, {child.screen, POLLIN, 0}, {child.errors, POLLIN, 0}};
    if (::poll(ready, 3, LeftMs(child.deadline)) <= 0) continue;
    if (ready[1].revents) Take(child.screen, child.shown);
    if (ready[2].revents) Take(child.errors, child.errorText);
  }
  return child.keyboard >= 0 && child.pending.empty();
}

bool AwaitShown(Child& child, const std::string& text, int times) {
  // Counts over the whole text kept so far, so a match split between two reads is found. The
  // search moves on by one character, so overlapping matches count: "aa" occurs twice in "aaa".
  auto count = [&] {
    int n = 0;
    for (size_t at = child.shown.find(text); at != std::string::npos;
         at = child.shown.find(text, at + 1))
      ++n;
    return n;
  };
  while (count() < times) {
    int left = LeftMs(child.deadline);
    if (left == 0 || child.screen < 0) return false;
    pollfd ready{child.screen, POLLIN, 0};
    if (::poll(&ready, 1, left) > 0) Take(child.screen, child.shown);
  }
  return true;
}

void CloseKeyboard(Child& child) {
  if (child.keyboard >= 0) ::close(child.keyboard);
  child.keyboard = -1;
  child.pending.clear();
}

ChildOutcome FinishChild(Child& child) {
  ChildOutcome outcome;
  // A child that never started gives the default outcome: status -1, signal 0, not hung.
  if (child.pid < 0) return outcome;
  bool hung = false;
  while (child.screen >= 0 || child.errors >= 0) {
    int left = LeftMs(child.deadline);
    if (left == 0) {
      hung = true;
      break;
    }
    // The keyboard is left out when nothing is pending, since a pipe with room is always ready for
    // writing and the loop would spin.
    pollfd ready[3] = {{child.screen, POLLIN, 0},
                       {child.errors, POLLIN, 0},
                       {child.pending.empty() ? -1 : child.keyboard, POLLOUT, 0}};
    int n = ::poll(ready, 3, left);
    if (n <= 0) continue;
    if (ready[0].revents) Take(child.screen, child.shown);
    if (ready[1].revents) Take(child.errors, child.errorText);
    if (ready[2].revents) Feed(child);
  }
  CloseKeyboard(child);
  for (int* fd : {&child.screen, &child.errors})
    if (*fd >= 0) ::close(*fd), *fd = -1;
  int raw = 0;
  if (hung) ::kill(child.pid, SIGKILL);
  // A child may close its output and still run on, so the reaping has the same deadline and can
  // also find it hung.
  if (!ReapBy(child.pid, child.deadline, raw, &outcome.usage)) hung = true;
  // Only after the reaping, while the pid is still at hand to build the names from.
  if (child.fakeClock) DropFakeClock(child.pid);
  child.pid = -1;
  outcome.hung = hung;
  if (!hung && WIFEXITED(raw)) outcome.status = WEXITSTATUS(raw);
  // The SIGKILL sent to a hung child is not reported as its signal: a hung run keeps status -1 and
  // signal 0.
  if (WIFSIGNALED(raw) && !hung) outcome.signal = WTERMSIG(raw);
  outcome.screen = child.shown;
  outcome.errors = child.errorText;
  if (!child.copyFolder.empty()) {
    std::error_code ignored;
    fs::remove_all(child.copyFolder, ignored);
    child.copyFolder.clear();
  }
  return outcome;
}

ChildOutcome RunChild(const ChildPlan& plan) {
  Child child = StartChild(plan);
  return FinishChild(child);
}

std::set<int> ProcessSignals(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::set<int> signals;
  for (std::string line; std::getline(status, line);) {
    if (!line.starts_with(field + ":")) continue;
    unsigned long long mask = std::stoull(line.substr(field.size() + 1), nullptr, 16);
    // Signal s is bit s - 1 of the hexadecimal mask: 4002 has bits 1 and 14 set, which gives
    // signals 2 and 15.
    for (int s = 1; s <= 64; ++s)
      if (mask & (1ULL << (s - 1))) signals.insert(s);
  }
  return signals;
}

pid_t EndedProcessId() {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  int status = 0;
  return pid > 0 && ReapBy(pid, SteadyMs() + 10000, status) ? pid : -1;
}
