// Both programs with a screen that cannot take their words (standard output closed, or
// full): every stop still reaches standard error, once, with its status; --help and
// --version that cannot be written end with status 1 and a line on standard error; VELTA
// stops at a screen that fails before it replaces anything.
#include <gtest/gtest.h>

#include "common/element_file.h"

#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/scratch.h"
#include "tests/support/screen_texts.h"
#include "tests/support/worked_example.h"

#include <ctime>
#include <string>
#include <vector>

namespace {
struct Case {
  const char* name;
  const char* program;
  std::vector<std::string> args;
  const char* typed;
  int status;
  std::string errors;  // standard error, whole
};
}  // namespace

TEST(ClosedScreen, EveryStopReachesStandardErrorOnce) {
  const std::string notFound = screen_texts::NotFound("NOPE.DAT");
  const Case cases[] = {
      {"VELTA, no element file", VELTA_PATH, {"NOPE"}, "", 1, notFound},
      {"VELTA, the usage line", VELTA_PATH, {}, "", 2, screen_texts::usageLine},
      {"VELTA --help", VELTA_PATH, {"--help"}, "", 1, "VELTA: help: "},
      {"VELTA --version", VELTA_PATH, {"--version"}, "", 1, "VELTA: version: "},
      {"NODEFIT, no watch list", NODEFIT_PATH, {}, "", 0, screen_texts::noWatchList},
      {"NODEFIT --help", NODEFIT_PATH, {"--help"}, "", 1, "NODEFIT: help: "},
      {"NODEFIT --version", NODEFIT_PATH, {"--version"}, "", 1, "NODEFIT: version: "},
  };
  for (ScreenKind screen : {ScreenKind::closed, ScreenKind::full}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (screen == ScreenKind::closed ? ", closed" : ", full"));
      Scratch s("closed-screen");
      ChildPlan plan;
      plan.program = c.program;
      plan.args = c.args;
      plan.folder = s.station.string();
      plan.typed = c.typed;
      plan.screen = screen;
      plan.errorsApart = true;
      plan.deadlineSeconds = 10;
      ChildOutcome o = RunChild(plan);
      EXPECT_EQ(o.status, c.status);
      // A help text that cannot be written is told with the reason the system gave.
      if (c.errors.ends_with(": ")) {
        EXPECT_TRUE(o.errors.starts_with(c.errors) && o.errors.ends_with("\n")) << o.errors;
        EXPECT_EQ(o.errors.find('\n'), o.errors.size() - 1) << o.errors;
      } else {
        EXPECT_EQ(o.errors, c.errors);
      }
    }
  }
}

namespace {
// The worked example's elements with the first crossing on the day `daysAgo` days before
// today (UTC, the children's time zone), as an element file.
std::string ElementsOf(int daysAgo) {
  ElementSet e = test_files::WorkedExampleElements();
  std::time_t then = std::time(nullptr) - daysAgo * 86400L;
  std::tm day{};
  ::gmtime_r(&then, &day);
  e.first.month = day.tm_mon + 1;
  e.first.day = day.tm_mday;
  e.first.hour = 0;
  e.first.minute = 5;
  std::string text;
  for (const std::string& line : ElementFileLines("F8", e)) text += line + "\r\n";
  return text;
}
}  // namespace

// VELTA on a screen that cannot take its words stops at the first of them, before any
// report file is replaced: the reason on standard error, status 1. The age warning it
// could not show goes to standard error before the reason, so it is never lost. The real
// clock: the clock's library, preloaded, takes a closed descriptor 1 for a file of its own.
TEST(ClosedScreen, VeltaStopsBeforeAnyReportAndKeepsTheAgeWarning) {
  const std::string oldHeader = "OLD HEADER\r\n", oldRows = "OLD ROWS\r\n";
  // On standard error without the screen's empty line in front.
  const std::string warning = screen_texts::staleWarning.substr(1);
  for (ScreenKind screen : {ScreenKind::closed, ScreenKind::full}) {
    for (bool stale : {false, true}) {
      SCOPED_TRACE(std::string(screen == ScreenKind::closed ? "closed" : "full") +
                   (stale ? ", elements over 2 weeks old" : ""));
      Scratch s("closed-screen-velta");
      test_files::Put(s.station / "F8.DAT", ElementsOf(stale ? 30 : 0));
      test_files::Put(s.station / "VELTA.OUT", oldHeader);
      test_files::Put(s.station / "F8VELTA.TMP", oldRows);
      ChildPlan plan;
      plan.program = VELTA_PATH;
      plan.args = {"F8"};
      plan.folder = s.station.string();
      plan.typed = "45\n-75\n";
      plan.screen = screen;
      plan.errorsApart = true;
      plan.deadlineSeconds = 10;
      ChildOutcome o = RunChild(plan);
      EXPECT_EQ(o.status, 1);
      EXPECT_EQ(o.errors,
                (stale ? warning : "") + screen_texts::Cannot("write", "the screen",
                                                              screen == ScreenKind::closed
                                                                  ? "Bad file descriptor"
                                                                  : "No space left on device"));
      EXPECT_EQ(test_files::Slurp(s.station / "VELTA.OUT"), oldHeader);
      EXPECT_EQ(test_files::Slurp(s.station / "F8VELTA.TMP"), oldRows);
      EXPECT_EQ(test_files::Snapshot(s.station).size(), 3u);
    }
  }
}
