// The real VELTA on a pseudo-terminal: the key wait of the age warning in raw mode, what it
// leaves for the station prompts, the terminal as it was after every way out, a stop with
// Ctrl-Z and its continuation, and a clock in a time zone far from UTC.
#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/pty_child.h"
#include "tests/support/scratch.h"
#include "tests/support/screen_texts.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using test_files::Slurp;

namespace {
// Elements of 15 March read on 1 June: the age warning and its key wait; read on 16 March,
// none.
constexpr const char* freshClock = "2026-03-16 12:00:00";
constexpr const char* staleClock = "2026-06-01 12:00:00";
using screen_texts::latitudePrompt;
using screen_texts::pressAnyKey;

struct RunOptions {
  std::string zone = "UTC";
  JobStart start = JobStart::foreground;
  std::string typedBefore = {};          // in the terminal's input before VELTA starts
  std::vector<int> ignoredSignals = {};  // ignored from the start
  std::vector<int> blockedSignals = {};  // blocked from the start
  std::optional<std::string> term = "xterm";
  bool nonblocking = false;  // the terminal left with O_NONBLOCK by another program
};

// A run of VELTA F8 in a folder of its own, on its own terminal; what is left of it is
// killed when it goes.
struct TerminalRun {
  Scratch folder{"velta-tty"};
  PtyChild child;
  bool started = false;
  TerminalRun(const std::string& clock, const RunOptions& options = {}) {
    fs::copy_file(fs::path(EXAMPLES_DIR) / "F8.DAT", folder.station / "F8.DAT");
    ChildPlan plan;
    plan.program = VELTA_PATH;
    plan.args = {"F8"};
    plan.folder = folder.station.string();
    plan.deadlineSeconds = 15;
    plan.fakeTime = clock;
    plan.timeZone = options.zone;
    plan.ignoredSignals = options.ignoredSignals;
    plan.blockedSignals = options.blockedSignals;
    plan.term = options.term;
    plan.keyboardNonblocking = options.nonblocking;
    started = StartPty(plan, child, options.start, options.typedBefore);
  }
  ~TerminalRun() { EndPty(child); }
};

// The age warning is shown and the keyboard is in raw mode for its key.
testing::AssertionResult AtKeyWait(TerminalRun& run) {
  if (!run.started) return testing::AssertionFailure() << "no terminal";
  if (!AwaitScreen(run.child, pressAnyKey)) return testing::AssertionFailure() << run.child.screen;
  if (!AwaitRawMode(run.child, true)) return testing::AssertionFailure() << "no raw mode";
  return testing::AssertionSuccess();
}

const fs::path northWest = fs::path(FIXTURES_DIR) / "north-west";

// True when the screen shows text after position from within ms milliseconds.
bool ShownWithin(PtyChild& child, const std::string& text, size_t from, int ms) {
  long long deadline = child.deadline;
  child.deadline = std::min(deadline, SteadyMs() + ms);
  bool shown = AwaitScreen(child, text, from);
  child.deadline = deadline;
  return shown;
}

// The station typed, the run to its end: the listing of the worked example for 45 N 75 W,
// and the terminal as it was before VELTA started.
void AnswerTheStationAndFinish(TerminalRun& run, const std::string& name) {
  TypeKeys(run.child, "45\r-75\r");
  PtyOutcome end = FinishPty(run.child);
  EXPECT_EQ(end.status, 0) << name << "\n" << end.screen;
  EXPECT_TRUE(SameModes(TerminalModes(run.child), run.child.initial)) << name;
  EXPECT_EQ(Slurp(run.folder.station / "VELTA.OUT"), Slurp(northWest / "VELTA.OUT")) << name;
}
}  // namespace

TEST(VeltaTerminal, OneKeyContinuesUnechoedAndTheLatitudeIsEchoed) {
  SKIP_WITHOUT_FAKETIME();
  TerminalRun run(staleClock);
  ASSERT_TRUE(AtKeyWait(run));
  size_t waitAt = run.child.screen.size();
  TypeKeys(run.child, "x");
  ASSERT_TRUE(AwaitScreen(run.child, latitudePrompt, waitAt)) << run.child.screen;
  // Not echoed: the screen is cleared right after the warning.
  EXPECT_EQ(run.child.screen.compare(waitAt, 4, "\x1b[2J"), 0) << run.child.screen;
  EXPECT_TRUE(SameModes(TerminalModes(run.child), run.child.initial));

  size_t promptAt = run.child.screen.size();
  TypeKeys(run.child, "45\r");
  EXPECT_TRUE(AwaitScreen(run.child, "45\r\n", promptAt)) << run.child.screen;
  TypeKeys(run.child, "-75\r");
  PtyOutcome end = FinishPty(run.child);
  EXPECT_EQ(end.status, 0) << end.screen;
  EXPECT_TRUE(SameModes(TerminalModes(run.child), run.child.initial));
  EXPECT_EQ(Slurp(run.folder.station / "VELTA.OUT"), Slurp(northWest / "VELTA.OUT"));
}

// Keys typed at once with the one that ends the wait answer the station prompts: the wait
// takes the bytes of its own key only, and restoring the terminal keeps the rest. Esc is
// one key: the digits typed at once behind it are the latitude, not part of a sequence.
// Alt with a key sends an escape and the key together: one key press, all of it taken.
TEST(VeltaTerminal, TypeAheadAfterTheKeyIsKeptForTheStation) {
  struct Case {
    const char* name;
    const char* key;
  } cases[] = {
      {"letter", "x"},
      {"Enter", "\r"},
      {"arrow up", "\x1b[A"},
      {"F1", "\x1bOP"},
      {"F5", "\x1b[15~"},
      {"Linux console F1", "\x1b[[A"},
      {"Esc", "\x1b"},
      {"e acute", "\xc3\xa9"},
      {"euro sign", "\xe2\x82\xac"},
      {"Alt and a letter", "\x1bx"},
      {"Alt and a comma", "\x1b,"},
      {"Alt and e acute", "\x1b\xc3\xa9"},
      {"Alt and arrow up, as rxvt sends it", "\x1b\x1b[A"},
  };
  SKIP_WITHOUT_FAKETIME();
  for (const Case& c : cases) {
    TerminalRun run(staleClock);
    ASSERT_TRUE(AtKeyWait(run)) << c.name;
    TypeKeys(run.child, std::string(c.key) + "45\r-75\r");
    PtyOutcome end = FinishPty(run.child);
    EXPECT_EQ(end.status, 0) << c.name << "\n" << end.screen;
    EXPECT_EQ(Slurp(run.folder.station / "VELTA.OUT"), Slurp(northWest / "VELTA.OUT")) << c.name;
    EXPECT_TRUE(SameModes(TerminalModes(run.child), run.child.initial)) << c.name;
  }
}

// The screen is cleared only on a terminal that can be cleared: TERM set, not empty, not
// dumb. Otherwise not one escape code is written, the key ends the line of its prompt, so
// that the banner starts a line of its own, and the report is the same.
TEST(VeltaTerminal, TheScreenIsClearedOnlyWhenTermNamesATerminalThatCanBe) {
  SKIP_WITHOUT_FAKETIME();
  const struct {
    const char* name;
    std::optional<std::string> term;
    bool clears;
  } cases[] = {
      {"xterm", "xterm", true}, {"linux", "linux", true},       {"dumb", "dumb", false},
      {"empty", "", false},     {"unset", std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions options;
    options.term = c.term;
    TerminalRun run(staleClock, options);
    ASSERT_TRUE(AtKeyWait(run));
    TypeKeys(run.child, "x");
    ASSERT_TRUE(AwaitScreen(run.child, latitudePrompt)) << run.child.screen;
    TypeKeys(run.child, "45\r-75\r");
    PtyOutcome end = FinishPty(run.child);
    EXPECT_EQ(end.status, 0) << end.screen;
    std::string afterKey = c.clears ? "\x1b[2J\x1b[H" : "\r\n";
    EXPECT_NE(end.screen.find(pressAnyKey + afterKey + "    SSM/I"), std::string::npos)
        << end.screen;
    size_t clears = 0;
    for (size_t at = end.screen.find("\x1b[2J\x1b[H"); at != std::string::npos;
         at = end.screen.find("\x1b[2J\x1b[H", at + 1))
      ++clears;
    EXPECT_EQ(clears, c.clears ? 2u : 0u) << end.screen;  // before the banner, after the station
    if (!c.clears) {
      EXPECT_EQ(end.screen.find('\x1b'), std::string::npos) << end.screen;
    }
    EXPECT_EQ(Slurp(run.folder.station / "VELTA.OUT"), Slurp(northWest / "VELTA.OUT"));
  }
}

TEST(VeltaTerminal, EndOfInputAtTheLatitudeLeavesTheTerminalAsItWas) {
  SKIP_WITHOUT_FAKETIME();
  TerminalRun run(staleClock);
  ASSERT_TRUE(AtKeyWait(run));
  TypeKeys(run.child, " ");
  ASSERT_TRUE(AwaitScreen(run.child, latitudePrompt)) << run.child.screen;
  TypeKeys(run.child, "\x04");
  PtyOutcome end = FinishPty(run.child);
  EXPECT_EQ(end.status, 1) << end.screen;
  EXPECT_TRUE(SameModes(TerminalModes(run.child), run.child.initial));
  EXPECT_FALSE(fs::exists(run.folder.station / "VELTA.OUT"));
}

// Every signal that ends the process, at the key wait: caught there, the terminal put back first,
// and the process still ends by that signal, so its parent sees what happened; a fault signal too,
// by its own default action.
TEST(VeltaTerminal, EndingSignalsAtTheKeyWaitRestoreTheTerminal) {
  struct Case {
    const char* typed;  // the key that sends the signal, or nothing for kill
    int signal;
  };
  std::vector<Case> cases = {{"\x03", SIGINT}, {"\x1c", SIGQUIT}};
  for (int signalNumber :
       {SIGHUP, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE,
        SIGALRM, SIGTERM, SIGXCPU, SIGSTKFLT, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSYS})
    cases.push_back({"", signalNumber});
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
    cases.push_back({"", signalNumber});
  SKIP_WITHOUT_FAKETIME();
  for (const Case& c : cases) {
    // A sanitized build reports these itself and ends otherwise.
    if (sanitizedBuild && (c.signal == SIGSEGV || c.signal == SIGBUS || c.signal == SIGFPE))
      continue;
    TerminalRun run(staleClock);
    ASSERT_TRUE(AtKeyWait(run)) << strsignal(c.signal);
    // The rule is in place while the keyboard is raw.
    EXPECT_EQ(ProcessSignals(run.child.job, "SigCgt").count(c.signal), 1u) << strsignal(c.signal);
    if (*c.typed)
      TypeKeys(run.child, c.typed);
    else
      ::kill(run.child.job, c.signal);
    PtyOutcome end = FinishPty(run.child);
    EXPECT_EQ(end.signal, c.signal) << end.screen;
    EXPECT_FALSE(end.hung);
    EXPECT_TRUE(SameModes(TerminalModes(run.child), run.child.initial)) << strsignal(c.signal);
  }
}

// Ctrl-Z at the wait, as often as it is pressed: each time the terminal as it was, the stop,
// and at fg the wait again. After the key the signal actions are those from before the
// wait: Ctrl-Z at the latitude prompt is the ordinary stop of a cooked terminal.
TEST(VeltaTerminal, CtrlZStopsWithTheTerminalRestoredAndFgGoesOnWaiting) {
  SKIP_WITHOUT_FAKETIME();
  TerminalRun run(staleClock);
  ASSERT_TRUE(AtKeyWait(run));
  std::set<int> caughtBefore = ProcessSignals(run.child.job, "SigCgt");
  caughtBefore.erase(SIGTSTP);  // the wait's own
  size_t stopAt = 0;
  for (int press = 1; press <= 2; ++press) {
    TypeKeys(run.child, "\x1a");
    ASSERT_TRUE(AwaitStopped(run.child, true)) << press;
    EXPECT_TRUE(SameModes(TerminalModes(run.child), run.child.initial)) << press;
    stopAt = run.child.screen.size();
    ::kill(-run.child.job, SIGCONT);  // fg: the job is still the terminal's foreground
    ASSERT_TRUE(AwaitStopped(run.child, false)) << press;
    ASSERT_TRUE(AwaitRawMode(run.child, true)) << press;
    EXPECT_EQ(run.child.screen.find(latitudePrompt, stopAt), std::string::npos);
  }

  TypeKeys(run.child, "x");
  ASSERT_TRUE(AwaitScreen(run.child, latitudePrompt, stopAt)) << run.child.screen;
  EXPECT_EQ(ProcessSignals(run.child.job, "SigCgt"), caughtBefore);
  TypeKeys(run.child, "\x1a");
  ASSERT_TRUE(AwaitStopped(run.child, true));
  EXPECT_TRUE(SameModes(TerminalModes(run.child), run.child.initial));
  ::kill(-run.child.job, SIGCONT);
  ASSERT_TRUE(AwaitStopped(run.child, false));
  AnswerTheStationAndFinish(run, "after Ctrl-Z and fg");
}

// Started with & from an interactive shell: the warning is shown, then the terminal stops
// the job before it touches the terminal, which the shell holds in its prompt's modes. At
// fg the wait takes the foreground's modes and puts those back after the key. With SIGTTOU
// ignored the job stops as a read would stop it.
TEST(VeltaTerminal, StartedInTheBackgroundItWaitsForFgAndKeepsTheForegroundModes) {
  SKIP_WITHOUT_FAKETIME();
  for (std::vector<int> ignored : {std::vector<int>{}, std::vector<int>{SIGTTOU}}) {
    std::string name = ignored.empty() ? "background" : "background, SIGTTOU ignored";
    TerminalRun run(staleClock, {.start = JobStart::background, .ignoredSignals = ignored});
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(AwaitScreen(run.child, pressAnyKey)) << run.child.screen;
    ASSERT_TRUE(AwaitStopped(run.child, true)) << name;
    struct termios prompt = TerminalModes(run.child);
    EXPECT_EQ(prompt.c_lflag & (ICANON | ECHO), 0u) << name;  // still the shell's

    size_t stopAt = run.child.screen.size();
    BringToForeground(run.child);
    ASSERT_TRUE(AwaitStopped(run.child, false)) << name;
    ASSERT_TRUE(AwaitRawMode(run.child, true)) << name;
    EXPECT_FALSE(ShownWithin(run.child, latitudePrompt, stopAt, 200)) << name << ": no key yet";
    TypeKeys(run.child, "x");
    ASSERT_TRUE(AwaitScreen(run.child, latitudePrompt, stopAt)) << run.child.screen;
    EXPECT_TRUE(SameModes(TerminalModes(run.child), run.child.initial)) << name;
    AnswerTheStationAndFinish(run, name);
  }
}

// Started in the background with both terminal stops ignored or blocked, in any mix, the
// job can never take the keyboard: there is no wait, the run ends at once at the latitude
// that cannot be read, and the shell's modes are untouched.
TEST(VeltaTerminal, InTheBackgroundIgnoringBothStopsItNeverTakesTheKeyboard) {
  const struct {
    const char* name;
    std::vector<int> ignored, blocked;
  } cases[] = {
      {"both ignored", {SIGTTIN, SIGTTOU}, {}},
      {"both blocked", {}, {SIGTTIN, SIGTTOU}},
      {"SIGTTIN blocked, SIGTTOU ignored", {SIGTTOU}, {SIGTTIN}},
  };
  SKIP_WITHOUT_FAKETIME();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalRun run(
        staleClock,
        {.start = JobStart::background, .ignoredSignals = c.ignored, .blockedSignals = c.blocked});
    ASSERT_TRUE(run.started);
    struct termios prompt = run.child.initial;
    prompt.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    PtyOutcome end = FinishPty(run.child);
    EXPECT_FALSE(end.hung) << end.screen;
    EXPECT_EQ(end.status, 1) << end.screen;
    EXPECT_TRUE(end.screen.ends_with(screen_texts::OnTerminal(
        screen_texts::Cannot("read", "standard input", "Input/output error"))))
        << end.screen;
    EXPECT_TRUE(SameModes(TerminalModes(run.child), prompt));
    EXPECT_FALSE(fs::exists(run.folder.station / "VELTA.OUT"));
  }
}

// A line typed before the warning is shown does not answer it: the wait goes on until a
// key is pressed after it, and the line is not taken for the latitude either.
TEST(VeltaTerminal, KeysTypedBeforeTheWarningAreDropped) {
  SKIP_WITHOUT_FAKETIME();
  TerminalRun run(staleClock, {.typedBefore = "x10\r20\r"});
  ASSERT_TRUE(AtKeyWait(run));
  size_t waitAt = run.child.screen.size();
  EXPECT_FALSE(ShownWithin(run.child, latitudePrompt, waitAt, 300)) << run.child.screen;
  TypeKeys(run.child, "y");
  ASSERT_TRUE(AwaitScreen(run.child, latitudePrompt, waitAt)) << run.child.screen;
  AnswerTheStationAndFinish(run, "typed before");
}

// Started with Ctrl-C or Ctrl-Z ignored, as from a script with trap '' INT or TSTP: the key
// neither ends nor stops the key wait or the run, there or at the prompts after it, and
// the wait does not catch the signal for a moment.
TEST(VeltaTerminal, CtrlCOrCtrlZIgnoredAtStartStaysIgnored) {
  const struct {
    const char* name;
    int signal;
    const char* key;
  } cases[] = {{"Ctrl-C ignored", SIGINT, "\x03"}, {"Ctrl-Z ignored", SIGTSTP, "\x1a"}};
  SKIP_WITHOUT_FAKETIME();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalRun run(staleClock, {.ignoredSignals = {c.signal}});
    ASSERT_TRUE(AtKeyWait(run));
    EXPECT_EQ(ProcessSignals(run.child.job, "SigCgt").count(c.signal), 0u);
    EXPECT_EQ(ProcessSignals(run.child.job, "SigIgn").count(c.signal), 1u);
    size_t waitAt = run.child.screen.size();
    TypeKeys(run.child, c.key);
    EXPECT_FALSE(ShownWithin(run.child, latitudePrompt, waitAt, 300)) << run.child.screen;
    EXPECT_TRUE(AwaitStopped(run.child, false));
    ASSERT_TRUE(AwaitRawMode(run.child, true)) << "the wait has ended";
    TypeKeys(run.child, "x");
    ASSERT_TRUE(AwaitScreen(run.child, latitudePrompt, waitAt)) << run.child.screen;
    TypeKeys(run.child, c.key);
    AnswerTheStationAndFinish(run, c.name);
  }
}

// A terminal left non-blocking by another program (O_NONBLOCK, which stty sane keeps): the
// key is waited for, and so is each station answer, however long the operator takes, and
// so is the screen while Ctrl-S holds its output, until Ctrl-Q.
TEST(VeltaTerminal, ATerminalLeftNonBlockingIsWaitedFor) {
  SKIP_WITHOUT_FAKETIME();
  TerminalRun run(staleClock, {.zone = "America/New_York", .nonblocking = true});
  ASSERT_TRUE(AtKeyWait(run));
  size_t waitAt = run.child.screen.size();
  EXPECT_FALSE(ShownWithin(run.child, latitudePrompt, waitAt, 300)) << run.child.screen;
  TypeKeys(run.child, "x");
  ASSERT_TRUE(AwaitScreen(run.child, latitudePrompt, waitAt)) << run.child.screen;
  size_t promptAt = run.child.screen.size();
  EXPECT_FALSE(ShownWithin(run.child, "\n", promptAt, 300)) << run.child.screen;
  TypeKeys(run.child,
           "\x13"
           "45\r");  // Ctrl-S, then the latitude
  EXPECT_FALSE(ShownWithin(run.child, screen_texts::longitudePrompt, promptAt, 300))
      << run.child.screen;
  TypeKeys(run.child, "\x11");  // Ctrl-Q
  ASSERT_TRUE(AwaitScreen(run.child, screen_texts::longitudePrompt, promptAt)) << run.child.screen;
  EXPECT_FALSE(ShownWithin(run.child, "\n", run.child.screen.size(), 300)) << run.child.screen;
  TypeKeys(run.child, "-75\r");
  PtyOutcome end = FinishPty(run.child);
  EXPECT_EQ(end.status, 0) << end.screen;
  EXPECT_TRUE(SameModes(TerminalModes(run.child), run.child.initial));
  EXPECT_EQ(Slurp(run.folder.station / "VELTA.OUT"), Slurp(northWest / "VELTA.OUT"));
}

// Today is the local day. At noon of 16 March on Kiritimati (UTC+14) it is still 15 March
// in UTC, a rounded day earlier, yet the listing is the one of 16 March noon; the same
// instant read in UTC lists other days.
TEST(VeltaTerminal, TodayIsTheLocalDayFarFromUtc) {
  SKIP_WITHOUT_FAKETIME();
  struct Case {
    const char* zone;
    const char* clock;  // local time of the zone
    bool listsSixteenthNoon;
  } cases[] = {
      {"Pacific/Kiritimati", "2026-03-16 12:00:00", true},
      {"UTC", "2026-03-15 22:00:00", false},  // the same instant
  };
  if (!fs::exists("/usr/share/zoneinfo/Pacific/Kiritimati"))
    GTEST_SKIP() << "tzdata is not installed";
  for (const Case& c : cases) {
    TerminalRun run(c.clock, {.zone = c.zone});
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(AwaitScreen(run.child, latitudePrompt)) << run.child.screen;
    TypeKeys(run.child, "45\r-75\r");
    PtyOutcome end = FinishPty(run.child);
    EXPECT_EQ(end.status, 0) << end.screen;
    EXPECT_EQ(end.screen.find("WARNING"), std::string::npos) << end.screen;
    EXPECT_EQ(Slurp(run.folder.station / "F8VELTA.TMP") == Slurp(northWest / "F8VELTA.TMP"),
              c.listsSixteenthNoon)
        << c.zone << "\n"
        << Slurp(run.folder.station / "F8VELTA.TMP");
    EXPECT_EQ(Slurp(run.folder.station / "VELTA.OUT"), Slurp(northWest / "VELTA.OUT"));
  }
}
