// NODEFIT --tle run in process at a given UTC clock: each refusal with its code and words,
// and nothing written by any of them.
#include "common/file_seam.h"
#include "derivation/nodefit_run.h"

#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/scratch.h"
#include "tests/support/worked_example.h"

#include <cerrno>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {
using test_files::Fixture;

// A day after the study's sets' epochs (2024 day 169).
const ClockReading nearEpoch{2024, 6, 18, 12, 0, 0};

struct Outcome {
  int status;
  std::string screen;
};

// The typed input is empty, so a run that asked a question would meet end of input at once: the
// answers have to come from args.
Outcome RunTle(const Scratch& s, const std::vector<std::string>& args,
               const ClockReading& clock = nearEpoch) {
  std::istringstream in;
  std::ostringstream out;
  Console console{in, out};
  int status = RunNodefit(args, clock, console, s.station.string());
  return {status, out.str()};
}

// A set's line with its checksum made good for the changed text.
std::string WithChecksum(std::string line) {
  // Digits in columns 1 to 68 count at their value, a minus sign counts 1 and other characters
  // nothing. The line must already have its 69th character, which is overwritten.
  int total = 0;
  for (int c = 0; c < 68; ++c) {
    if (line[c] >= '0' && line[c] <= '9') total += line[c] - '0';
    if (line[c] == '-') ++total;
  }
  // NOAA 19's second line, unchanged, sums to 216, so its last character is 6.
  line[68] = static_cast<char>('0' + total % 10);
  return line;
}

// NOAA 19 with a changed second line: an orbit no VELTA track can list.
std::string Noaa19With(int column, const std::string& text) {
  // The column counts from 1, as element sets number them. The text replaces as many characters as
  // it has, so it must be padded to the field's width or the later columns keep their place but
  // the old digits show through. Column 1 with "2" leaves the set as it was.
  std::string line2 = "2 33591  99.0469 225.6740 0012750 291.7508  68.2307 14.13028542791466";
  line2.replace(static_cast<size_t>(column - 1), text.size(), text);
  return "NOAA 19\n1 33591U 09005A   24169.86755025  .00000269  00000+0  16868-3 0  9993\n" +
         WithChecksum(line2) + "\n";
}
}  // namespace

TEST(TleRun, EachRefusalSaysWhyAndWritesNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string tle;  // put as sets.tle
    ClockReading clock;
    int status;
    // Fragments that must each appear in the output once its line breaks are undone.
    std::vector<std::string> said;
  };
  const std::string weather = Fixture("weather.tle");
  std::string badSum = weather;
  badSum[3 * 165 + 25 + 68] = badSum[3 * 165 + 25 + 68] == '0' ? '1' : '0';  // NOAA 15's line 1
  const Case cases[] = {
      {{"--tle", "sets.tle", "F8"},
       weather,
       nearEpoch,
       22,
       {"NODEFIT --tle FILE DESIGNATOR SATELLITE [--force]", "Runtime error 022 at command line."}},
      {{"--tle", "sets.tle", "F8", "NOAA 19", "--forced"},
       weather,
       nearEpoch,
       22,
       {"Runtime error 022 at command line."}},
      {{"--tle", "none.tle", "F8", "NOAA 19"},
       weather,
       nearEpoch,
       2,
       {"The element sets of none.tle cannot be read: No such file or directory",
        "Runtime error 002 at none.tle."}},
      {{"--tle", "sets.tle", "F8", "NOAA 99"},
       weather,
       nearEpoch,
       2,
       {"No set of NOAA 99 is in sets.tle; nothing was written. It holds: 28054 DMSP 5D-3 F16 "
        "(USA 172), 29522 DMSP 5D-3 F17 (USA 191),",
        "Runtime error 002 at sets.tle."}},
      {{"--tle", "sets.tle", "F8", "NOAA 19"},
       badSum,
       nearEpoch,
       106,
       {"sets.tle, line 11, column 69: the checksum is",
        "Runtime error 106 at sets.tle, line 11, column 69."}},
      {{"--tle", "sets.tle", "F8", "NOAA 19"},
       weather,
       {2024, 7, 20, 0, 0, 0},
       201,
       {"The set of NOAA 19 has its epoch at 2024-06-17 20:49:16 UTC, 32 days from the clock, "
        "more than the 30",
        "Runtime error 201 at sets.tle."}},
      // A period of 720 minutes: a navigation satellite's.
      {{"--tle", "sets.tle", "F8", "33591"},
       Noaa19With(53, " 2.00000000"),
       nearEpoch,
       201,
       {"NOAA 19 has a period of 720.0 minutes: a deep-space orbit (225 minutes or more)"}},
      {{"--tle", "sets.tle", "F8", "NOAA 19"},
       Noaa19With(9, " 51.6400"),
       nearEpoch,
       201,
       {"NOAA 19 has an inclination of 51.64 degrees: VELTA's fixed track serves 98.40 to "
        "99.25 degrees; nothing was written."}},
      {{"--tle", ".", "F8", "NOAA 19"},
       weather,
       nearEpoch,
       21,
       {"The element sets of . cannot be read: Is a directory", "Runtime error 021 at ."}},
      // The designator's rule and the watch list's refusals come first, as in the dialogue.
      {{"--tle", "sets.tle", "", "NOAA 19"}, weather, nearEpoch, 2, {"The designator"}},
      {{"--tle", "sets.tle", "a/b", "NOAA 19"}, weather, nearEpoch, 22, {"The designator"}},
  };
  // Each case gets a fresh directory with a watch list in place, so that the refusal comes from
  // the case's own arguments, set or clock and not from a missing WATCH.DAT.
  for (const Case& c : cases) {
    Scratch s("tle-run");
    test_files::Put(s.station / "WATCH.DAT", Fixture("WATCH.before"));
    test_files::Put(s.station / "sets.tle", c.tle);
    auto before = test_files::Snapshot(s.station);
    Outcome o = RunTle(s, c.args, c.clock);
    EXPECT_EQ(o.status, c.status) << o.screen;
    // The words as one text, wherever the screen's width broke them.
    std::string flat;
    // A newline before a blank is dropped, since the blank already parts the words; before
    // anything else it becomes a space. A newline at the very end vanishes.
    for (size_t i = 0; i < o.screen.size(); ++i)
      if (o.screen[i] != '\n')
        flat += o.screen[i];
      else if (i + 1 < o.screen.size() && o.screen[i + 1] != ' ')
        flat += ' ';
    for (const std::string& words : c.said)
      EXPECT_NE(flat.find(words), std::string::npos) << o.screen;
    // Comparing whole snapshots catches a changed watch list as well as a new or leftover file.
    EXPECT_EQ(test_files::Snapshot(s.station), before) << o.screen;
    // A last line without a newline is measured to the end of the text, and the step past it ends
    // the loop.
    for (size_t at = 0, end; at < o.screen.size(); at = end + 1) {
      end = o.screen.find('\n', at);
      if (end == std::string::npos) end = o.screen.size();
      EXPECT_LE(end - at, 80u) << o.screen;
    }
  }
}

// A missing watch list is no failure: the status is 0, so only the exact message and the absent
// F8.DAT tell this run from one that wrote its elements.
TEST(TleRun, WithoutAWatchListItEndsAsTheDialogueDoes) {
  Scratch s("tle-run");
  test_files::Put(s.station / "sets.tle", Fixture("weather.tle"));
  Outcome o = RunTle(s, {"--tle", "sets.tle", "F8", "NOAA 19"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.screen, " File WATCH.DAT not found.\n");
  EXPECT_FALSE(std::filesystem::exists(s.station / "F8.DAT"));
}

// The inclination limits, 98.40 and 99.25, are themselves accepted, and a hundredth of a degree
// beyond is refused. Thirty days from the epoch falls at 20:49:16 on 17 July and on 18 May, so a
// clock at 20:49 or 20:50 lies 16 seconds to one side or 44 to the other.
TEST(TleRun, TheBoundsOfASetAreKeptOnBothSides) {
  struct Case {
    std::string tle;
    ClockReading clock;
    int status;
  };
  // NOAA 19's epoch is 2024-06-17 20:49:16 UTC.
  const Case cases[] = {
      {Noaa19With(9, " 99.2500"), nearEpoch, 0},
      {Noaa19With(9, " 99.2600"), nearEpoch, 201},
      {Noaa19With(9, " 98.4000"), nearEpoch, 0},
      {Noaa19With(9, " 98.3900"), nearEpoch, 201},
      {Noaa19With(9, " 51.6400"), nearEpoch, 201},
      {Noaa19With(1, "2"), {2024, 7, 17, 20, 49, 0}, 0},
      {Noaa19With(1, "2"), {2024, 7, 17, 20, 50, 0}, 201},
      {Noaa19With(1, "2"), {2024, 5, 18, 20, 50, 0}, 0},
      {Noaa19With(1, "2"), {2024, 5, 18, 20, 49, 0}, 201},
  };
  for (const Case& c : cases) {
    Scratch s("tle-run");
    test_files::Put(s.station / "WATCH.DAT", Fixture("WATCH.before"));
    test_files::Put(s.station / "sets.tle", c.tle);
    Outcome o = RunTle(s, {"--tle", "sets.tle", "F8", "NOAA 19"}, c.clock);
    EXPECT_EQ(o.status, c.status) << o.screen;
    // The element file must exist exactly when the run succeeded, so a refusal that still wrote it
    // fails here too.
    EXPECT_EQ(std::filesystem::exists(s.station / "F8.DAT"), c.status == 0) << o.screen;
  }
}

TEST(TleRun, AFailureAtAnyFileStepIsReportedAndLosesNothing) {
  // The earlier element file of the same satellite two days before, and what a clean run
  // makes of it.
  const std::vector<std::string> args{"--tle", "sets.tle", "F8", "NOAA 19"};
  // File names with their contents: the station after a clean run on 16 June, and after a second
  // one at nearEpoch. They are the only two states a faulted run may leave when it reports
  // failure.
  std::map<std::string, std::string> before, after;
  {
    Scratch s("tle-fault");
    test_files::Put(s.station / "WATCH.DAT", Fixture("WATCH.before"));
    test_files::Put(s.station / "sets.tle", Fixture("weather.tle"));
    ASSERT_EQ(RunTle(s, args, {2024, 6, 16, 12, 0, 0}).status, 0);
    before = test_files::Snapshot(s.station);
    ASSERT_EQ(RunTle(s, args).status, 0);
    after = test_files::Snapshot(s.station);
    // Were the two alike, the checks below could not tell an untouched station from a finished
    // one.
    ASSERT_NE(before, after);
  }
  // EIO alone: a full disk is met by the dialogue's save, the one this run calls.
  for (int error : {EIO}) {
    // The fault moves one file step further each time, until a run ends without reaching it. That
    // run must be a clean one, and it ends the loop, so the number of steps need not be known
    // here.
    for (long step = 1;; ++step) {
      SCOPED_TRACE(std::to_string(error) + " at step " + std::to_string(step));
      Scratch s("tle-fault");
      // The earlier state is laid down afresh, because the previous round may have changed the
      // files.
      for (const auto& [name, content] : before) test_files::Put(s.station / name, content);
      ArmFileFault(step, error);
      Outcome o = RunTle(s, args);
      bool reached = FileFaultSprung(), benign = FileFaultBenign();
      // Disarmed before the snapshot, so that the fault can only strike within the run itself.
      ArmFileFault(0, 0);
      auto files = test_files::Snapshot(s.station);
      if (!reached) {
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(files, after);
        break;
      }
      if (o.status == 0) {
        EXPECT_TRUE(benign) << "a failed step that is no clean-up went unreported";
        // Only the two files that matter are compared: a clean-up that failed may leave another
        // file behind, which a full comparison would reject.
        EXPECT_EQ(files.at("F8.DAT"), after.at("F8.DAT"));
        EXPECT_EQ(files.at("WATCH.DAT"), after.at("WATCH.DAT"));
        continue;
      }
      EXPECT_EQ(o.status, error == ENOSPC ? 101 : error) << o.screen;
      // Both old, or both new where the report says the last sync failed after the renames.
      if (files != before) {
        // A mixture, such as a new F8.DAT beside the old WATCH.DAT, matches neither state and
        // fails.
        EXPECT_EQ(files, after) << o.screen;
      }
      // Stops the test if a run is still being refused at step 500, where the loop might otherwise
      // go on without end.
      ASSERT_LT(step, 500) << "the run never got past its faults";
    }
  }
}
