// Both programs with a screen that cannot take their words (standard output closed, or
// full): every stop still reaches standard error, once, with its status; --help and
// --version that cannot be written end with status 1 and a line on standard error.
#include <gtest/gtest.h>

#include "tests/support/child.h"
#include "tests/support/scratch.h"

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
  const std::string notFound =
      "Warning....NOPE.DAT not found!  ** Program Halted **\n"
      "Be sure to update file by running NODEFIT\n"
      "before attempting to run the program again.\n";
  const Case cases[] = {
      {"VELTA, no element file", VELTA_PATH, {"NOPE"}, "", 1, notFound},
      {"VELTA, the usage line",
       VELTA_PATH,
       {},
       "",
       2,
       "Use VELTA F* to run program! * = 8 or 10\n"},
      {"VELTA --help", VELTA_PATH, {"--help"}, "", 1, "VELTA: help: "},
      {"VELTA --version", VELTA_PATH, {"--version"}, "", 1, "VELTA: version: "},
      {"NODEFIT, no watch list", NODEFIT_PATH, {}, "", 0, " File WATCH.DAT not found.\n"},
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
