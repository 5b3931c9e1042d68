// Both programs as the real executables, with answers that hold the bytes of cursor and
// editing keys, with standard input that cannot be read at all, and under a memory limit:
// every run ends with its message and its documented status, never an abort, and a run
// that stops replaces nothing.
#include <gtest/gtest.h>

#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/pty_child.h"
#include "tests/support/scratch.h"
#include "tests/support/screen_texts.h"
#include "tests/support/worked_example.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using test_files::Fixture;
using test_files::oldF8Elements;
using test_files::Put;
using test_files::Slurp;
using test_files::Snapshot;

// A sanitized build reserves more address space than any limit here leaves.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

namespace {
const fs::path northWest = fs::path(FIXTURES_DIR) / "north-west";
const std::string oldHeader = "OLD HEADER\r\n", oldRows = "OLD ROWS\r\n";
constexpr const char* freshClock = "2026-03-16 12:00:00";  // a day after the first crossing
// Said when an answer is no number, and asked again.
const std::string askedAgain = screen_texts::numberExpected + screen_texts::latitudePrompt;

// The worked example's answers, one a line, with answer `index` (0: the designator)
// replaced by `answer`, which may be several lines.
std::string WorkedWith(size_t index, const std::string& answer) {
  std::string typed = test_files::WorkedAnswers(), out;
  size_t start = 0;
  for (size_t line = 0; start < typed.size(); ++line) {
    size_t end = typed.find('\n', start) + 1;
    std::string whole = typed.substr(start, end - start);
    out += line == index ? answer : whole;
    start = end;
  }
  return out;
}

struct Folder {
  Scratch scratch{"keyboard"};
  fs::path dir = scratch.station;
};

void PrepareVelta(const fs::path& dir) {
  Put(dir / "F8.DAT", test_files::WorkedElementFile());
  Put(dir / "VELTA.OUT", oldHeader);
  Put(dir / "F8VELTA.TMP", oldRows);
}

ChildPlan VeltaPlan(const fs::path& dir, const std::string& typed) {
  ChildPlan plan;
  plan.program = VELTA_PATH;
  plan.args = {"F8"};
  plan.folder = dir.string();
  plan.typed = typed;
  plan.fakeTime = freshClock;
  plan.timeZone = "America/New_York";
  plan.deadlineSeconds = 20;
  return plan;
}

// VELTA's folder: the listing of 45 N 75 W, or the old files untouched; nothing else.
void ExpectVeltaFolder(const fs::path& dir, bool reported) {
  auto files = Snapshot(dir);
  EXPECT_EQ(files.size(), 3u);
  EXPECT_EQ(files["F8.DAT"], test_files::WorkedElementFile());
  EXPECT_EQ(files["VELTA.OUT"], reported ? Slurp(northWest / "VELTA.OUT") : oldHeader);
  EXPECT_EQ(files["F8VELTA.TMP"], reported ? Slurp(northWest / "F8VELTA.TMP") : oldRows);
}

// NODEFIT's folder: the worked example written, or the old files untouched; nothing else.
void ExpectNodefitFolder(const fs::path& dir, bool written) {
  auto files = Snapshot(dir);
  EXPECT_EQ(files.size(), 2u);
  EXPECT_EQ(files["F8.DAT"], written ? test_files::WorkedElementFile() : oldF8Elements);
  EXPECT_EQ(files["WATCH.DAT"], written ? Fixture("WATCH.after") : Fixture("WATCH.before"));
}
}  // namespace

// A line holding a key control is no number wherever it stands: VELTA asks again, NODEFIT
// ends with 106 and writes nothing, and its E or W answer is asked again. Tabs and CR LF
// line ends are blanks, as ever.
TEST(TypedAnswers, AnAnswerHoldingAKeyControlIsNoNumber) {
  SKIP_WITHOUT_FAKETIME();
  const struct {
    const char* name;
    std::string latitude;
    int timesAskedAgain;
  } velta[] = {
      {"4, Left, 5", "4\x1b[D5\n", 1},
      {"4, Backspace as 0x08, 5", "4\b5\n", 1},
      {"4, DEL, 5",
       "4\x7f"
       "5\n",
       1},
      {"45, a blank and Left", "45 \x1b[D\n", 1},
      {"Up alone, then 4 and Left", "\x1b[A\n4\x1b[D\n", 2},
      {"a NUL after 45", std::string("45\0\n", 4), 1},
      {"the accepted side: tabs and a CR", "\t45\t\r\n", 0},
  };
  for (const auto& c : velta) {
    SCOPED_TRACE(std::string("VELTA: ") + c.name);
    Folder f;
    PrepareVelta(f.dir);
    std::string typed = c.latitude + (c.timesAskedAgain ? "45\n" : "") + "-75\n";
    ChildOutcome o = RunChild(VeltaPlan(f.dir, typed));
    EXPECT_EQ(o.status, 0) << o.screen;
    size_t asked = 0;
    for (size_t at = o.screen.find(askedAgain); at != std::string::npos;
         at = o.screen.find(askedAgain, at + 1))
      ++asked;
    EXPECT_EQ(asked, static_cast<size_t>(c.timesAskedAgain)) << o.screen;
    ExpectVeltaFolder(f.dir, true);
  }

  const struct {
    const char* name;
    std::string typed;
    std::string report;  // empty: the worked example is written
  } nodefit[] = {
      {"minutes 4, Left, 7", WorkedWith(8, "4\x1b[D7\n"),
       "Runtime error 106 at first orbit, minutes.\n"},
      {"a second longitude 118, Left, .70", WorkedWith(10, "118\x1b[D.70\n"),
       "Runtime error 106 at second orbit, longitude.\n"},
      {"an orbit number with a backspace", WorkedWith(1, "1234\b5\n"),
       "Runtime error 106 at first orbit, orbit #.\n"},
      {"a year behind an arrow alone", WorkedWith(4, "\x1b[A\n2025\n"),
       "Runtime error 106 at first orbit, year.\n"},
      {"W and Left, asked again, then W", WorkedWith(3, "W\x1b[D\nW\n"), ""},
      {"an escape alone as E or W, asked again", WorkedWith(11, "\x1b\nW\n"), ""},
      {"the accepted side: tabs and CR LF", WorkedWith(9, "\t12359\t\r\n"), ""},
  };
  for (const auto& c : nodefit) {
    SCOPED_TRACE(std::string("NODEFIT: ") + c.name);
    Folder f;
    test_files::PrepareNodefitFolder(f.dir);
    ChildOutcome o = RunChild(NodefitPlan(f.dir, c.typed));
    EXPECT_EQ(o.status, c.report.empty() ? 0 : 106) << o.screen;
    EXPECT_TRUE(o.screen.ends_with(c.report.empty() ? std::string("EXIT \n") : c.report))
        << o.screen;
    ExpectNodefitFolder(f.dir, c.report.empty());
  }
}

// On a terminal that does not edit the line (raw keys reach the program, as from a serial
// line or a terminal in another mode), 4, Left, 7, Enter shows 4^[[D7: not 4, not 47.
TEST(TypedAnswers, OnATerminalLeftInsideANumberIsNoNumber) {
  SKIP_WITHOUT_FAKETIME();
  {
    Folder f;
    test_files::PrepareNodefitFolder(f.dir);
    PtyChild child;
    ASSERT_TRUE(StartPty(NodefitPlan(f.dir, ""), child));
    std::string typed = test_files::WorkedAnswers();
    typed = typed.substr(0, typed.find("5\n12359"));  // up to the first minutes
    for (char& c : typed)
      if (c == '\n') c = '\r';
    TypeKeys(child, typed);
    ASSERT_TRUE(AwaitScreen(child, screen_texts::crossingPromptList[7])) << child.screen;
    TypeKeys(child, "4\x1b[D7\r");
    PtyOutcome end = FinishPty(child);
    EndPty(child);
    EXPECT_EQ(end.status, 106) << end.screen;
    EXPECT_NE(end.screen.find("4^[[D7\r\n The minutes are not a number: type them in digits, 0 "
                              "to 59; nothing was\r\n written.\r\nRuntime error 106 at first "
                              "orbit, minutes.\r\n"),
              std::string::npos)
        << end.screen;
    ExpectNodefitFolder(f.dir, false);
  }
  {
    Folder f;
    PrepareVelta(f.dir);
    PtyChild child;
    ASSERT_TRUE(StartPty(VeltaPlan(f.dir, ""), child));
    ASSERT_TRUE(AwaitScreen(child, screen_texts::latitudePrompt)) << child.screen;
    TypeKeys(child, "4\x1b[D5\r");
    ASSERT_TRUE(AwaitScreen(child, screen_texts::OnTerminal(screen_texts::numberExpected)))
        << child.screen;
    TypeKeys(child, "45\r-75\r");
    PtyOutcome end = FinishPty(child);
    EndPty(child);
    EXPECT_EQ(end.status, 0) << end.screen;
    ExpectVeltaFolder(f.dir, true);
  }
}

// Standard input left non-blocking by another program (O_NONBLOCK on the pipe or the
// terminal, which stty sane keeps) with nothing typed yet is no failure: each program waits
// for its answers as on any keyboard, and the run is the ordinary one. On the terminal the
// screen shares the flag, and its output held by Ctrl-S is waited for until Ctrl-Q.
// VELTA's key wait on such a terminal is in velta_tty_test.cpp.
TEST(TypedAnswers, AKeyboardLeftNonBlockingIsWaitedFor) {
  SKIP_WITHOUT_FAKETIME();
  const struct {
    const char* name;
    bool velta;
    bool terminal;
  } cases[] = {
      {"VELTA, a pipe", true, false},
      {"NODEFIT, a pipe", false, false},
      {"NODEFIT, a terminal", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Folder f;
    ChildPlan plan;
    if (c.velta) {
      PrepareVelta(f.dir);
      plan = VeltaPlan(f.dir, "");
    } else {
      test_files::PrepareNodefitFolder(f.dir);
      plan = NodefitPlan(f.dir, "");
    }
    plan.keyboardNonblocking = true;
    plan.keyboardStaysOpen = true;
    plan.deadlineSeconds = 15;
    const std::string& prompt =
        c.velta ? screen_texts::latitudePrompt : screen_texts::designatorPrompt;
    std::string typed = c.velta ? "45\n-75\n" : test_files::WorkedAnswers();
    int status = -1;
    std::string screen;
    if (c.terminal) {
      PtyChild child;
      ASSERT_TRUE(StartPty(plan, child));
      ASSERT_TRUE(AwaitScreen(child, screen_texts::OnTerminal(prompt))) << child.screen;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));  // nothing typed yet
      for (char& k : typed)
        if (k == '\n') k = '\r';
      TypeKeys(child, "\x13" + typed);  // Ctrl-S: the screen takes nothing
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      TypeKeys(child, "\x11");  // Ctrl-Q
      PtyOutcome end = FinishPty(child);
      EndPty(child);
      status = end.status;
      screen = end.screen;
    } else {
      Child child = StartChild(plan);
      ASSERT_TRUE(AwaitShown(child, prompt)) << child.shown;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));  // nothing typed yet
      EXPECT_TRUE(TypeOn(child, typed));
      CloseKeyboard(child);
      ChildOutcome end = FinishChild(child);
      status = end.status;
      screen = end.screen;
    }
    EXPECT_EQ(status, 0) << screen;
    if (c.velta)
      ExpectVeltaFolder(f.dir, true);
    else
      ExpectNodefitFolder(f.dir, true);
  }
}

// Standard input that cannot be read at all ends the run at once with the system's reason:
// a folder (EISDIR), a closed descriptor and one open for writing only (EBADF). VELTA runs
// on the real clock (the age warning shown, no key waited for): the clock's library would
// take descriptor 0 for a file of its own.
TEST(UnreadableKeyboard, EveryFailureToReadTheAnswersEndsWithItsReason) {
  const struct {
    const char* name;
    std::string path;
    int flags;
    bool closed;
    const char* reason;
    int code;
  } cases[] = {
      {"a folder, as with < .", ".", 0, false, "Is a directory", 21},
      {"descriptor 0 closed", "", 0, true, "Bad file descriptor", 9},
      {"open for writing only", "/dev/null", O_WRONLY, false, "Bad file descriptor", 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Folder v;
    PrepareVelta(v.dir);
    ChildPlan velta = VeltaPlan(v.dir, "");
    velta.fakeTime.clear();
    velta.typedPath = c.path;
    velta.typedPathFlags = c.flags;
    velta.keyboardClosed = c.closed;
    ChildOutcome o = RunChild(velta);
    EXPECT_EQ(o.signal, 0);
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(
        o.screen.ends_with("  \nCannot read standard input: " + std::string(c.reason) + ".\n"))
        << o.screen;
    ExpectVeltaFolder(v.dir, false);

    Folder n;
    test_files::PrepareNodefitFolder(n.dir);
    ChildPlan nodefit = NodefitPlan(n.dir, "");
    nodefit.typedPath = c.path;
    nodefit.typedPathFlags = c.flags;
    nodefit.keyboardClosed = c.closed;
    o = RunChild(nodefit);
    EXPECT_EQ(o.signal, 0);
    EXPECT_EQ(o.status, c.code);
    EXPECT_TRUE(o.screen.ends_with(screen_texts::RuntimeErrorLine(c.code, "designator")))
        << o.screen;
    ExpectNodefitFolder(n.dir, false);
  }
}

// NODEFIT served over a network connection (its standard input and output one socket, as
// inetd or socat start it, with SIGPIPE ignored) whose far end goes away while the
// designator is asked: the read fails with ECONNRESET (104), which the stop tells in the
// system's words on standard error, the screen being gone with the connection.
TEST(UnreadableKeyboard, AConnectionResetAtTheDesignatorIsToldInTheSystemsWords) {
  Folder f;
  test_files::PrepareNodefitFolder(f.dir);
  ChildPlan plan = NodefitPlan(f.dir, "");
  plan.ignoredSignals = {SIGPIPE};
  plan.timeZone = "Asia/Kolkata";
  int link[2], errors[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, link), 0);
  ASSERT_EQ(::pipe(errors), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(link[1], 0);
    ::dup2(link[1], 1);
    ::dup2(errors[1], 2);
    for (int fd : {link[0], link[1], errors[0], errors[1]}) ::close(fd);
    ExecProgram(plan, plan.program);
  }
  ::close(link[1]);
  ::close(errors[1]);
  const long long deadline = SteadyMs() + 20000;
  // The prompt arrives and is left unread: closing the end that holds it resets the link.
  pollfd prompt{link[0], POLLIN, 0};
  EXPECT_EQ(::poll(&prompt, 1, 20000), 1);
  ::close(link[0]);
  std::string said;
  for (char buffer[4096];;) {
    pollfd more{errors[0], POLLIN, 0};
    int wait = static_cast<int>(std::max(0LL, deadline - SteadyMs()));
    if (::poll(&more, 1, wait) != 1) break;
    ssize_t n = ::read(errors[0], buffer, sizeof buffer);
    if (n <= 0) break;
    said.append(buffer, static_cast<size_t>(n));
  }
  ::close(errors[0]);
  int status = 0;
  ASSERT_TRUE(ReapBy(pid, deadline, status)) << "hung";
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 104) << said;
  for (size_t at = 0; (at = said.find("\n ", at)) != std::string::npos;) said.replace(at, 2, " ");
  EXPECT_EQ(said,
            " The keyboard could not be read at the designator: Connection reset by peer; "
            "nothing was written. Run NODEFIT where it can read the typed answers.\n"
            "Runtime error 104 at designator.\n");
  ExpectNodefitFolder(f.dir, false);
}

// A job in the background that ignores SIGTTIN is not stopped by the terminal when it
// reads: the read fails with EIO, which ends the run as any other failure to read.
TEST(UnreadableKeyboard, ABackgroundJobIgnoringSigttinEndsWithEio) {
  SKIP_WITHOUT_FAKETIME();
  {
    Folder f;
    test_files::PrepareNodefitFolder(f.dir);
    ChildPlan plan = NodefitPlan(f.dir, "");
    plan.ignoredSignals = {SIGTTIN};
    plan.deadlineSeconds = 15;
    PtyChild child;
    ASSERT_TRUE(StartPty(plan, child, JobStart::background));
    PtyOutcome end = FinishPty(child);
    EndPty(child);
    EXPECT_EQ(end.status, 5) << end.screen;
    EXPECT_TRUE(end.screen.ends_with("Runtime error 005 at designator.\r\n")) << end.screen;
    ExpectNodefitFolder(f.dir, false);
  }
  {
    Folder f;
    PrepareVelta(f.dir);
    ChildPlan plan = VeltaPlan(f.dir, "");
    plan.ignoredSignals = {SIGTTIN};
    plan.deadlineSeconds = 15;
    PtyChild child;
    ASSERT_TRUE(StartPty(plan, child, JobStart::background));
    PtyOutcome end = FinishPty(child);
    EndPty(child);
    EXPECT_EQ(end.status, 1) << end.screen;
    EXPECT_TRUE(end.screen.ends_with(screen_texts::OnTerminal(
        screen_texts::Cannot("read", "standard input", "Input/output error"))))
        << end.screen;
    ExpectVeltaFolder(f.dir, false);
  }
}

// Under an address-space limit (prlimit --as), from too small for the system to load the
// program up to enough for a whole run: the loader refuses it (127), or the run ends with
// the memory stop, or it runs to its end; never an abort, never a signal, and a stop
// replaces nothing. A temporary a run had in hand at that moment may stay, as after a kill.
TEST(OutOfMemory, UnderEveryAddressSpaceLimitTheRunEndsAsDocumented) {
  if (sanitized) GTEST_SKIP() << "the sanitizers reserve more address space than the limits";
  const struct {
    const char* name;
    bool velta;
    int stopStatus;
    std::string stop;
  } programs[] = {
      {"VELTA", true, 1, "Out of memory: the run stopped.\n"},
      {"NODEFIT", false, 203, "Runtime error 203 at memory.\n"},
  };
  for (const auto& p : programs) {
    SCOPED_TRACE(p.name);
    int refusals = 0, stops = 0, ends = 0;
    // Finely where the programs start to load, coarsely up to plenty.
    for (long long limit = 3'500'000; limit <= 16'000'000;
         limit += limit < 6'000'000 ? 20'000 : 500'000) {
      SCOPED_TRACE(limit);
      Folder f;
      ChildPlan plan;
      if (p.velta) {
        PrepareVelta(f.dir);
        plan = VeltaPlan(f.dir, "45\n-75\n");
        plan.fakeTime.clear();  // the clock's library needs memory of its own
      } else {
        test_files::PrepareNodefitFolder(f.dir);
        plan = NodefitPlan(f.dir, test_files::WorkedAnswers());
      }
      plan.addressSpaceLimit = limit;
      plan.errorsApart = true;
      plan.deadlineSeconds = 10;
      ChildOutcome o = RunChild(plan);
      ASSERT_EQ(o.signal, 0) << o.screen << o.errors;
      ASSERT_FALSE(o.hung);
      if (o.status == 127) {  // the system's loader: the program never started
        EXPECT_EQ(o.screen, "");
        ++refusals;
        continue;
      }
      auto files = Snapshot(f.dir);
      for (auto it = files.begin(); it != files.end();)
        it = it->first.starts_with(p.velta ? ".velta-" : ".nodefit-") ? files.erase(it) : ++it;
      if (o.status == p.stopStatus && o.screen.ends_with(p.stop)) {
        ++stops;
        EXPECT_EQ(files.size(), p.velta ? 3u : 2u);
        bool untouched =
            p.velta
                ? files["VELTA.OUT"] == oldHeader && files["F8VELTA.TMP"] == oldRows
                : files["F8.DAT"] == oldF8Elements && files["WATCH.DAT"] == Fixture("WATCH.before");
        EXPECT_TRUE(untouched);
        continue;
      }
      ASSERT_EQ(o.status, 0) << o.screen << o.errors;
      ++ends;
      if (p.velta) {
        EXPECT_TRUE(files["VELTA.OUT"] != oldHeader && files["F8VELTA.TMP"] != oldRows);
      } else {
        EXPECT_EQ(files["F8.DAT"], test_files::WorkedElementFile());
        EXPECT_EQ(files["WATCH.DAT"], Fixture("WATCH.after"));
      }
    }
    std::printf("%s under %d limits: %d refused by the loader, %d memory stops, %d whole runs\n",
                p.name, refusals + stops + ends, refusals, stops, ends);
    EXPECT_GT(stops, 0) << "no limit reached the memory stop";
    EXPECT_GT(ends, 0) << "no limit let the run end";
  }
}

// With the screen closed, the memory stop, made by the run or before it, still reaches
// standard error, the one place left for it: a run under any address-space limit ends
// with the loader's refusal, the memory stop or the stop at the closed screen, each on
// standard error, and never with nothing said.
TEST(OutOfMemory, WithTheScreenClosedTheMemoryStopReachesStandardError) {
  if (sanitized) GTEST_SKIP() << "the sanitizers reserve more address space than the limits";
  const struct {
    const char* name;
    bool velta;
    int stopStatus;
    std::string stop;
    int screenStatus;
    std::string screenStop;  // standard error ends with it
  } programs[] = {
      {"VELTA", true, 1, "Out of memory: the run stopped.\n", 1,
       screen_texts::Cannot("write", "the screen", "Bad file descriptor")},
      {"NODEFIT", false, 203, "Runtime error 203 at memory.\n", 9,
       screen_texts::RuntimeErrorLine(9, "screen")},
  };
  for (const auto& p : programs) {
    SCOPED_TRACE(p.name);
    int refusals = 0, stops = 0, screenStops = 0;
    // Finely where the programs start to load, where memory runs out before the screen.
    for (long long limit = 3'500'000; limit <= 6'000'000; limit += 20'000) {
      SCOPED_TRACE(limit);
      Folder f;
      ChildPlan plan;
      if (p.velta) {
        PrepareVelta(f.dir);
        plan = VeltaPlan(f.dir, "45\n-75\n");
        plan.fakeTime.clear();  // the clock's library needs memory, and a descriptor 1
      } else {
        test_files::PrepareNodefitFolder(f.dir);
        plan = NodefitPlan(f.dir, test_files::WorkedAnswers());
      }
      plan.addressSpaceLimit = limit;
      plan.screen = ScreenKind::closed;
      plan.errorsApart = true;
      plan.deadlineSeconds = 10;
      ChildOutcome o = RunChild(plan);
      ASSERT_EQ(o.signal, 0) << o.errors;
      ASSERT_FALSE(o.hung);
      if (o.status == 127) {  // the system's loader: the program never started
        ++refusals;
      } else if (o.errors == p.stop) {
        ++stops;
        EXPECT_EQ(o.status, p.stopStatus);
      } else {
        ++screenStops;
        EXPECT_EQ(o.status, p.screenStatus) << o.errors;
        EXPECT_TRUE(o.errors.ends_with(p.screenStop)) << o.errors;
      }
    }
    std::printf(
        "%s with the screen closed: %d refused by the loader, %d memory stops, %d stops "
        "at the screen\n",
        p.name, refusals, stops, screenStops);
    EXPECT_GT(stops, 0) << "no limit reached the memory stop";
  }
}
