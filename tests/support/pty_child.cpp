#include "tests/support/pty_child.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
int LeftMs(const PtyChild& child) {
  long long left = child.deadline - SteadyMs();
  return left > 0 ? static_cast<int>(left) : 0;
}

bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Reads exactly size bytes from the leader's report, or fails at the deadline.
bool ReadReport(PtyChild& child, void* data, size_t size);

// Takes what the screen shows within waitMs; false when nothing came.
bool Pump(PtyChild& child, int waitMs) {
  pollfd ready{child.master, POLLIN, 0};
  int n = ::poll(&ready, 1, waitMs);
  if (n <= 0 || (ready.revents & POLLIN) == 0) return false;
  char buffer[4096];
  ssize_t got = ::read(child.master, buffer, sizeof buffer);
  if (got <= 0) return false;
  child.screen.append(buffer, static_cast<size_t>(got));
  return true;
}

bool ReadReport(PtyChild& child, void* data, size_t size) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    int left = LeftMs(child);
    if (left == 0) return false;
    pollfd ready[2] = {{child.report, POLLIN, 0}, {child.master, POLLIN, 0}};
    if (::poll(ready, 2, left) <= 0) continue;
    if (ready[1].revents & POLLIN) Pump(child, 0);  // a full screen must not hold the job up
    if ((ready[0].revents & (POLLIN | POLLHUP)) == 0) continue;
    ssize_t n = ::read(child.report, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Kills the job unless it has ended, and reaps the leader; the terminal stays open.
void StopProcesses(PtyChild& child) {
  if (child.job > 0 && !child.ended) ::kill(-child.job, SIGKILL);
  if (child.leader > 0) {
    ::kill(child.leader, SIGKILL);
    int status = 0;
    ReapBy(child.leader, SteadyMs() + 5000, status);
  }
  if (child.job > 0 && child.fakeClock) DropFakeClock(child.job);
  child.ended = true;
  child.leader = -1;
}

// The job: its own process group, in the foreground of the terminal or not, as a shell
// starts it.
[[noreturn]] void ExecJob(const ChildPlan& plan, int slave, JobStart start) {
  ::setpgid(0, 0);
  std::signal(SIGTTOU, SIG_IGN);
  if (start == JobStart::foreground && ::tcsetpgrp(slave, ::getpid()) != 0) ::_exit(126);
  for (int fd = 0; fd < 3; ++fd)
    if (::dup2(slave, fd) < 0) ::_exit(126);
  if (slave > 2) ::close(slave);
  if (plan.term)
    ::setenv("TERM", plan.term->c_str(), 1);
  else
    ::unsetenv("TERM");
  ExecProgram(plan, plan.program);
}

// The session leader: owns the terminal, starts the job, reports its pid and how it ended.
// Being the job's parent in the same session keeps the job's group from being orphaned,
// where the kernel would drop the stop of Ctrl-Z. For a job in the background it is the
// shell too: it holds the terminal in its prompt's modes and gives it to the job when the
// control pipe asks.
[[noreturn]] void LeadSession(const ChildPlan& plan, int slave, int report, int control,
                              JobStart start) {
  if (::setsid() < 0 || ::ioctl(slave, TIOCSCTTY, 0) != 0) ::_exit(126);
  struct termios before {};
  ::tcgetattr(slave, &before);
  if (start == JobStart::background) {
    struct termios prompt = before;
    prompt.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    ::tcsetattr(slave, TCSANOW, &prompt);
  }
  pid_t job = ::fork();
  if (job == 0) {
    ::close(report);
    ::close(control);
    ExecJob(plan, slave, start);
  }
  if (job < 0) ::_exit(126);
  ::setpgid(job, job);
  WriteAll(report, &job, sizeof job);
  int status = 0;
  for (;;) {
    pid_t ended = ::waitpid(job, &status, control >= 0 ? WNOHANG : 0);
    if (ended == job) break;
    if (ended < 0 && errno != EINTR) ::_exit(126);
    if (control < 0) continue;
    pollfd asked{control, POLLIN, 0};
    if (::poll(&asked, 1, 10) <= 0) continue;
    char what = 0;
    if (::read(control, &what, 1) != 1) {
      ::close(control);  // no more asks: only the job's end is waited for
      control = -1;
    } else if (what == 'f') {
      ::tcsetattr(slave, TCSADRAIN, &before);
      ::tcsetpgrp(slave, job);
      ::kill(-job, SIGCONT);
    }
  }
  WriteAll(report, &status, sizeof status);
  ::_exit(0);
}
}  // namespace

bool StartPty(const ChildPlan& plan, PtyChild& child, JobStart start,
              const std::string& typedBefore) {
  child = PtyChild{};
  child.deadline = SteadyMs() + plan.deadlineSeconds * 1000LL;
  child.fakeClock = !plan.fakeTime.empty();
  winsize size{24, 80, 0, 0};
  if (::openpty(&child.master, &child.slave, nullptr, nullptr, &size) != 0) return false;
  child.initial = TerminalModes(child);
  ::fcntl(child.master, F_SETFD, FD_CLOEXEC);
  ::fcntl(child.slave, F_SETFD, FD_CLOEXEC);
  TypeKeys(child, typedBefore);
  if (!typedBefore.empty()) {
    // The master hands its bytes to the terminal's input a moment later: wait until the
    // job's side can read them, so that they are there before the job starts.
    pollfd typed{child.slave, POLLIN, 0};
    ::poll(&typed, 1, 5000);
  }
  int report[2], control[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return false;
  if (::pipe2(control, O_CLOEXEC) != 0) return false;
  child.leader = ::fork();
  if (child.leader == 0) {
    ::close(report[0]);
    ::close(control[1]);
    ::close(child.master);
    int slave = ::dup(child.slave);  // without close-on-exec, for the job
    LeadSession(plan, slave, report[1], control[0], start);
  }
  ::close(report[1]);
  ::close(control[0]);
  child.report = report[0];
  child.control = control[1];
  if (child.leader < 0) return false;
  return ReadReport(child, &child.job, sizeof child.job);
}

void BringToForeground(PtyChild& child) { WriteAll(child.control, "f", 1); }

void TypeKeys(PtyChild& child, const std::string& keys) {
  WriteAll(child.master, keys.data(), keys.size());
}

bool AwaitScreen(PtyChild& child, const std::string& text, size_t from) {
  for (;;) {
    if (child.screen.size() >= from && child.screen.find(text, from) != std::string::npos)
      return true;
    int left = LeftMs(child);
    if (left == 0) return false;
    Pump(child, left);
  }
}

bool AwaitRawMode(PtyChild& child, bool raw) {
  for (;;) {
    if (((TerminalModes(child).c_lflag & ICANON) == 0) == raw) return true;
    if (LeftMs(child) == 0) return false;
    Pump(child, 10);
  }
}

bool AwaitStopped(PtyChild& child, bool stopped) {
  std::string statPath = "/proc/" + std::to_string(child.job) + "/stat";
  for (;;) {
    std::ifstream stat(statPath);
    std::string line;
    std::getline(stat, line);
    size_t close = line.rfind(')');  // the name in brackets may hold blanks
    char state = close != std::string::npos && close + 2 < line.size() ? line[close + 2] : '?';
    if ((state == 'T' || state == 't') == stopped) return true;
    if (LeftMs(child) == 0) return false;
    Pump(child, 10);
  }
}

PtyOutcome FinishPty(PtyChild& child) {
  PtyOutcome outcome;
  int status = 0;
  if (child.job > 0 && ReadReport(child, &status, sizeof status)) {
    child.ended = true;
    while (Pump(child, 50)) {
    }
    if (WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  } else {
    outcome.hung = true;
  }
  outcome.screen = child.screen;
  StopProcesses(child);
  return outcome;
}

void EndPty(PtyChild& child) {
  StopProcesses(child);
  for (int* fd : {&child.master, &child.slave, &child.report, &child.control})
    if (*fd >= 0) ::close(*fd), *fd = -1;
}

struct termios TerminalModes(const PtyChild& child) {
  struct termios modes {};
  ::tcgetattr(child.slave, &modes);
  return modes;
}

bool SameModes(const struct termios& a, const struct termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}
