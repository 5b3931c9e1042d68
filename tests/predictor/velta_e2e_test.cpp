// The real VELTA executable in a scratch folder, with piped answers and a fixed clock
// (libfaketime), its files compared byte for byte with the expected ones.
#include <gtest/gtest.h>

#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/scratch.h"

#include <filesystem>

namespace fs = std::filesystem;
using test_files::Slurp;

namespace {
// Runs VELTA in the scratch station with the typed text piped in; clock empty: the real one.
ChildOutcome RunVelta(const Scratch& s, const std::vector<std::string>& args,
                      const std::string& typed, const std::string& clock) {
  ChildPlan plan;
  plan.program = VELTA_PATH;
  plan.args = args;
  plan.folder = s.station.string();
  plan.typed = typed;
  plan.fakeTime = clock;
  return RunChild(plan);
}
}  // namespace

TEST(VeltaExecutable, TheSampleElementFileGivesTheExpectedListings) {
  SKIP_WITHOUT_FAKETIME();
  struct Case {
    const char* clock;
    const char* typed;
    const char* expected;  // folder under fixtures holding VELTA.OUT and F8VELTA.TMP
  } cases[] = {
      {"2026-03-16 12:00:00", "45\n-75\n", "north-west"},
      {"2028-03-20 06:30:00", "-33.94\n18.6\n", "leap-south"},  // leap year, southern station
      {"2026-03-16 12:00:00", "51.5\n-0.5\n", "meridian"},      // tracks across 0/360
  };
  for (const auto& c : cases) {
    Scratch s("velta-e2e");
    fs::copy_file(fs::path(EXAMPLES_DIR) / "F8.DAT", s.station / "F8.DAT");
    ChildOutcome o = RunVelta(s, {"F8"}, c.typed, c.clock);
    ASSERT_EQ(o.status, 0) << c.expected << "\n" << o.screen;
    fs::path expected = fs::path(FIXTURES_DIR) / c.expected;
    EXPECT_EQ(Slurp(s.station / "VELTA.OUT"), Slurp(expected / "VELTA.OUT")) << c.expected;
    EXPECT_EQ(Slurp(s.station / "F8VELTA.TMP"), Slurp(expected / "F8VELTA.TMP")) << c.expected;
  }
}

TEST(VeltaExecutable, WithoutArgumentOrElementFileItStopsWithItsMessage) {
  Scratch s("velta-e2e");
  ChildOutcome o = RunVelta(s, {}, "", "");
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.screen, "Use VELTA F* to run program! * = 8 or 10\n");
  o = RunVelta(s, {"F9"}, "", "");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.screen,
            "Warning....F9.DAT not found!  ** Program Halted **\n"
            "Be sure to update file by running NODEFIT\n"
            "before attempting to run the program again.\n");
}

TEST(VeltaExecutable, StaleWarningDoesNotWaitForAPipedKeyboard) {
  SKIP_WITHOUT_FAKETIME();
  Scratch s("velta-e2e");
  fs::copy_file(fs::path(EXAMPLES_DIR) / "F8.DAT", s.station / "F8.DAT");
  ChildOutcome o = RunVelta(s, {"F8"}, "45\n-75\n", "2026-06-01 12:00:00");
  ASSERT_EQ(o.status, 0) << o.screen;
  const std::string& screen = o.screen;
  EXPECT_TRUE(screen.starts_with(
      "\nWARNING...the ephemeris elements are over 2 weeks old.\nPress any key to continue..."
      "    SSM/I - OLS"))
      << screen;
  EXPECT_TRUE(fs::exists(s.station / "F8VELTA.TMP"));
}
