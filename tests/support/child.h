// Running the real programs as child processes, as an operator starts them from a shell:
// typed answers piped in (or a file or device as standard input), the screen captured, a
// fixed clock, a limit on the size of any file written, an unprivileged user, and a deadline
// on every wait, after which the child counts as hung and is killed.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

enum class ScreenKind { captured, closed, full };

struct ChildPlan {
  std::string program;
  std::vector<std::string> args;
  std::string folder;              // the child's current directory
  std::string typed;               // piped to standard input as the child reads
  bool keyboardStaysOpen = false;  // the pipe stays open after typed: an operator still at the desk
  std::string typedPath;           // instead of the pipe: this file or device as standard input
  int typedPathFlags = 0;          // added to O_RDONLY when typedPath is opened (O_WRONLY: EBADF)
  bool keyboardClosed = false;     // no standard input at all: descriptor 0 closed
  ScreenKind screen = ScreenKind::captured;
  bool errorsApart = false;  // standard error captured on its own, not with the screen
  std::string fakeTime;      // when set, the clock stands still at this local time
  std::string timeZone = "UTC";
  mode_t umask = 022;
  long long fileSizeLimit = -1;      // RLIMIT_FSIZE in bytes; writes beyond it fail with EFBIG
  long long openFileLimit = -1;      // RLIMIT_NOFILE; an open beyond it fails with EMFILE
  long long addressSpaceLimit = -1;  // RLIMIT_AS in bytes, as prlimit --as sets it
  std::optional<std::string> term = "xterm";  // TERM on a pseudo-terminal; nullopt: unset
  bool unprivileged = false;                  // run as nobody when the tests run as root
  std::vector<gid_t> nobodysGroups;           // the groups nobody belongs to besides nogroup
  std::vector<int> ignoredSignals;   // ignored from the start, as a shell's trap '' leaves them
  std::vector<int> blockedSignals;   // blocked from the start, as a parent's mask can leave them
  bool keyboardNonblocking = false;  // O_NONBLOCK on standard input, as another program leaves it
  int deadlineSeconds = 60;          // for the whole run
};

struct Child {
  pid_t pid = -1;
  int keyboard = -1;       // write end of standard input while typed text is pending or kept open
  int screen = -1;         // read end of the screen
  int errors = -1;         // read end of standard error when captured apart
  std::string pending;     // typed text not yet taken by the child
  std::string copyFolder;  // the unprivileged user's copy of the program, removed at the end
  bool fakeClock = false;  // libfaketime is preloaded
  long long deadline = 0;  // steady-clock milliseconds
  std::string shown, errorText;  // all read so far
};

struct ChildOutcome {
  int status = -1;     // exit status, or -1 when the child was killed or hung
  int signal = 0;      // the signal that ended it, if any
  bool hung = false;   // it passed its deadline and was killed
  std::string screen;  // standard output, with standard error unless captured apart
  std::string errors;  // standard error when captured apart
  rusage usage{};      // what the child used
};

// Starts the child; pid -1 when it could not be started.
Child StartChild(const ChildPlan& plan);

// Types more on a keyboard kept open; false when the child no longer reads.
bool TypeOn(Child& child, const std::string& text);
// Reads the screen until it shows text `times` times in all; false at the deadline.
bool AwaitShown(Child& child, const std::string& text, int times = 1);
// Ends the typing: the child reads the end of its input after what is pending.
void CloseKeyboard(Child& child);

// Reads the screen until the child closes it, then reaps the child; at the deadline it is
// killed and counts as hung.
ChildOutcome FinishChild(Child& child);

ChildOutcome RunChild(const ChildPlan& plan);

// The real NODEFIT in folder with typed piped in, every other setting as ChildPlan gives it;
// a test changes what it needs before the start.
ChildPlan NodefitPlan(const std::filesystem::path& folder, const std::string& typed);

// Empty when the plan can run as planned; otherwise why not (the unprivileged user cannot
// reach the folder, or the user switch is impossible), for a test to skip with.
std::string WhyChildCannotRun(const ChildPlan& plan);

// The libfaketime library to preload; empty when it is not installed.
std::string FaketimeLibrary();

// In a test body: skips the test when libfaketime is not installed, since without it the
// child's clock cannot be held still.
#define SKIP_WITHOUT_FAKETIME()                                                    \
  do {                                                                             \
    if (FaketimeLibrary().empty()) GTEST_SKIP() << "libfaketime is not installed"; \
  } while (false)

// The signals a running process catches (field "SigCgt") or ignores ("SigIgn"), as the
// system reports them in /proc; empty when it cannot be read.
std::set<int> ProcessSignals(pid_t pid, const std::string& field);

// A sanitized build handles the fault signals itself and holds freed memory back, so tests
// of those signals and of memory bounds are made in a plain build only.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool sanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool sanitizedBuild = true;
#else
inline constexpr bool sanitizedBuild = false;
#endif
#else
inline constexpr bool sanitizedBuild = false;
#endif

// Steady-clock milliseconds, for deadlines.
long long SteadyMs();

// In a forked child: the folder, the limits, the user, the clock, then exec of the program;
// never returns (status 126 when the set-up fails, 127 when the exec does).
[[noreturn]] void ExecProgram(const ChildPlan& plan, const std::string& program);

// libfaketime keeps a shared clock in /dev/shm named after the process and removes it when
// the process exits; a process ended by a signal leaves it behind. Removes it after the end.
void DropFakeClock(pid_t pid);

// Waits for pid until the deadline, then kills it and reaps it; false when it was killed.
bool ReapBy(pid_t pid, long long deadline, int& status, rusage* usage = nullptr);

// The id of a process that has ended and been reaped, as a killed run's is; -1 when no
// process could be started.
pid_t EndedProcessId();
