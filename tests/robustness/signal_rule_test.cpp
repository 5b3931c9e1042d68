// The one rule for the signals that end a process, seen from outside both real programs:
// which signals each catches and ignores while it waits for an answer, as the system
// reports them, and that a signal ignored at start stays ignored. Every wait has a deadline.
#include <gtest/gtest.h>

#include "tests/support/child.h"
#include "tests/support/scratch.h"
#include "tests/support/screen_texts.h"
#include "tests/support/worked_example.h"

#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
// Every signal whose default action ends a process and that can be caught, written out
// here apart from the programs' own list.
std::set<int> EndingSignalNumbers() {
  std::set<int> ending = {SIGHUP,  SIGINT,    SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                          SIGFPE,  SIGUSR1,   SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                          SIGXCPU, SIGSTKFLT, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
    ending.insert(signalNumber);
  return ending;
}
}  // namespace

// At a prompt, with no temporary and the keyboard not raw, both programs leave every ending
// signal to its default action, which ends them as the rule would (the rule is set up at the
// key wait and the write phase, whose tests see it caught and held), ignore SIGXFSZ, and
// catch no signal that stops or continues them; one that a shell's trap '' ignored stays
// ignored.
TEST(SignalRule, AtAPromptBothProgramsLeaveEveryEndingSignalToItsDefaultAndKeepWhatWasIgnored) {
  struct Case {
    const char* program;
    std::vector<int> ignoredAtStart;
  } cases[] = {
      {"VELTA", {}},
      {"NODEFIT", {}},
      {"VELTA", {SIGINT, SIGRTMIN + 1}},
      {"NODEFIT", {SIGINT, SIGRTMIN + 1}},
  };
  for (const Case& c : cases) {
    bool velta = std::string(c.program) == "VELTA";
    SCOPED_TRACE(std::string(c.program) + (c.ignoredAtStart.empty() ? "" : ", trap ''"));
    Scratch s("signal-rule");
    ChildPlan plan;
    if (velta) {
      fs::copy_file(fs::path(EXAMPLES_DIR) / "F8.DAT", s.station / "F8.DAT");
      plan.program = VELTA_PATH;
      plan.args = {"F8"};
      plan.folder = s.station.string();
    } else {
      test_files::PrepareNodefitFolder(s.station);
      plan = NodefitPlan(s.station, "");
    }
    plan.keyboardStaysOpen = true;
    plan.timeZone = "Australia/Adelaide";
    plan.deadlineSeconds = 15;
    plan.ignoredSignals = c.ignoredAtStart;
    Child child = StartChild(plan);
    ASSERT_TRUE(
        AwaitShown(child, velta ? screen_texts::latitudePrompt : screen_texts::designatorPrompt))
        << child.shown;

    std::set<int> caught = ProcessSignals(child.pid, "SigCgt");
    std::set<int> ignored = ProcessSignals(child.pid, "SigIgn");
    for (int signalNumber : c.ignoredAtStart)
      EXPECT_EQ(ignored.count(signalNumber), 1u) << strsignal(signalNumber);
    for (int signalNumber : EndingSignalNumbers()) {
      // A sanitized build's runtime catches the faults itself.
      bool fault = signalNumber == SIGSEGV || signalNumber == SIGBUS || signalNumber == SIGFPE ||
                   signalNumber == SIGILL || signalNumber == SIGTRAP || signalNumber == SIGABRT ||
                   signalNumber == SIGSYS;
      if (sanitizedBuild && fault) continue;
      EXPECT_EQ(caught.count(signalNumber), 0u) << strsignal(signalNumber);
    }
    for (int signalNumber : {SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT})
      EXPECT_EQ(caught.count(signalNumber) + ignored.count(signalNumber), 0u)
          << strsignal(signalNumber);
    EXPECT_EQ(ignored.count(SIGXFSZ), 1u);

    ::kill(child.pid, SIGRTMAX);
    ChildOutcome o = FinishChild(child);
    EXPECT_EQ(o.signal, SIGRTMAX) << o.status;
  }
}
