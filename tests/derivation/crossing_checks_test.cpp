// The two checks of typed crossings, at both sides of each bound: the Sun's pace, and the
// satellite's earlier elements with their slack, their age limit and their year.
#include "derivation/crossing_checks.h"

#include "common/file_seam.h"
#include "common/text.h"

#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/scratch.h"
#include "tests/support/worked_example.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

#include <optional>
#include <vector>

namespace {
CrossingEntry Typed(long long orbit, double west, int year, int month, int day, int hour,
                    int minute) {
  CrossingEntry entry;
  entry.typed = {orbit, west, 'W', month, day, hour, minute};
  entry.year = year;
  entry.westLongitude = west;
  return entry;
}

Derivation Derived(const CrossingEntry& first, const CrossingEntry& second) {
  return DeriveElements(first.typed, first.westLongitude, first.year, second.typed,
                        second.westLongitude, second.year);
}

Derivation Elements(long long orbitCount, double period, double precession) {
  Derivation d;
  d.orbitCount = orbitCount;
  d.periodMinutes = period;
  d.precessionPerOrbit = precession;
  return d;
}

// Earlier elements of a 100-minute orbit whose node moves 25 degrees an orbit, derived from
// orbits 1000 and 1014: 14 orbits, 0.9722 days apart.
EarlierElements Earlier(int month, int day, int hour, int minute, double west = 100) {
  EarlierElements earlier;
  earlier.elements.first = {1000, west, 'W', month, day, hour, minute};
  earlier.elements.periodMinutes = 100;
  earlier.elements.precessionPerOrbit = 25;
  earlier.secondOrbit = 1014;
  return earlier;
}
}  // namespace

TEST(SunPace, RealPairsKeepItAndTheBoundsHoldOnBothSides) {
  // The worked examples: the README's pair and the derivations A and B.
  struct Pair {
    const char* name;
    CrossingEntry first, second;
  } pairs[] = {
      {"README", Typed(12345, 123.45, 2025, 3, 15, 10, 5),
       Typed(12359, 118.70, 2025, 3, 16, 9, 47)},
      {"A", Typed(200, 100.00, 2025, 3, 10, 12, 0), Typed(214, 96.30, 2025, 3, 11, 11, 45)},
      {"B", Typed(500, 350.00, 2025, 1, 31, 23, 10), Typed(515, 11.75, 2025, 2, 2, 0, 37)},
  };
  for (const Pair& p : pairs)
    EXPECT_FALSE(CheckSunPace(Derived(p.first, p.second)).doubted) << p.name;

  // 14 orbits allow 0.3 / 14 + 0.01 = 0.03143 degrees an orbit either way.
  struct Case {
    const char* name;
    Derivation derived;
    bool doubted, tooLong;
  } cases[] = {
      {"inside, ahead", Elements(14, 100, 25.0314), false, false},
      {"outside, ahead", Elements(14, 100, 25.0315), true, false},
      {"inside, behind", Elements(14, 100, 24.9686), false, false},
      {"outside, behind", Elements(14, 100, 24.9685), true, false},
      {"one orbit apart", Elements(1, 100, 25.309), false, false},
      {"orbits counted down", Elements(-14, 100, 25.0315), true, false},
      {"the longest period on pace", Elements(14, 228, 57), false, false},
      {"longer, on pace", Elements(14, 228.01, 57.0025), true, true},
  };
  for (const Case& c : cases) {
    PaceCheck pace = CheckSunPace(c.derived);
    EXPECT_EQ(pace.doubted, c.doubted) << c.name;
    EXPECT_EQ(pace.tooLong, c.tooLong) << c.name;
  }
  EXPECT_NEAR(CheckSunPace(Elements(14, 100, 26)).offPace, 1, 1e-12);
  // The sun's place is told within one turn: a sliver west of 0 is 0, never 360.
  Derivation still = Elements(14, 100, 25);
  still.elapsedHours = 0;
  EXPECT_EQ(CheckSunPace(still, -1e-14).paceWest, 0);
  EXPECT_EQ(CheckSunPace(still, 359.5).paceWest, 359.5);
}

// The reference crossing 10 March 12:00 at 100 W. Orbit 1014 is due 1400 minutes later at
// 90 W; at that age the slack is 3 + 2 x 1 = 5 minutes and 0.5 + 5 / 4 = 1.75 degrees.
TEST(EarlierElements, ACrossingIsDoubtedOnlyBeyondItsSlack) {
  const CrossingEntry first = Typed(1000, 100, 2025, 3, 10, 12, 0);
  struct Case {
    const char* name;
    CrossingEntry first, second;
    std::vector<long long> doubted;
  } cases[] = {
      {"where they put it", first, Typed(1014, 90, 2025, 3, 11, 11, 20), {}},
      {"5 minutes late", first, Typed(1014, 90, 2025, 3, 11, 11, 25), {}},
      {"6 minutes late", first, Typed(1014, 90, 2025, 3, 11, 11, 26), {1014}},
      // Early, the crossing is younger and its slack a little narrower.
      {"4 minutes early", first, Typed(1014, 90, 2025, 3, 11, 11, 16), {}},
      {"5 minutes early", first, Typed(1014, 90, 2025, 3, 11, 11, 15), {1014}},
      {"1.7 degrees west", first, Typed(1014, 91.7, 2025, 3, 11, 11, 20), {}},
      {"1.8 degrees west", first, Typed(1014, 91.8, 2025, 3, 11, 11, 20), {1014}},
      {"1.8 degrees east", first, Typed(1014, 88.2, 2025, 3, 11, 11, 20), {1014}},
      {"the first 3 minutes off",
       Typed(1000, 100, 2025, 3, 10, 12, 3),
       Typed(1014, 90, 2025, 3, 11, 11, 20),
       {}},
      {"the first 4 minutes off",
       Typed(1000, 100, 2025, 3, 10, 12, 4),
       Typed(1014, 90, 2025, 3, 11, 11, 20),
       {1000}},
      {"an orbit one off", first, Typed(1013, 90, 2025, 3, 11, 11, 20), {1013}},
      {"both off",
       Typed(1000, 110, 2025, 3, 10, 12, 0),
       Typed(1014, 100, 2025, 3, 11, 11, 20),
       {1000, 1014}},
  };
  for (const Case& c : cases) {
    std::vector<long long> doubted;
    for (const CrossingOff& off : CheckAgainstEarlier(c.first, c.second, Earlier(3, 10, 12, 0)))
      doubted.push_back(off.typed.typed.orbit);
    EXPECT_EQ(doubted, c.doubted) << c.name;
  }

  // Orbit 1013 is due 1300 minutes after the reference, on 11 March 09:40, at 100 + 13 x 25
  // = 425, that is 65 W.
  std::vector<CrossingOff> off =
      CheckAgainstEarlier(first, Typed(1013, 91, 2025, 3, 11, 11, 20), Earlier(3, 10, 12, 0));
  ASSERT_EQ(off.size(), 1u);
  EXPECT_NEAR(off[0].minutes, 100, 1e-6);
  EXPECT_NEAR(off[0].degrees, 26, 1e-9);
  EXPECT_NEAR(off[0].west, 65, 1e-9);
  EXPECT_EQ(std::vector<int>(
                {off[0].at.year, off[0].at.month, off[0].at.day, off[0].at.hour, off[0].at.minute}),
            std::vector<int>({2025, 3, 11, 9, 40}));
  EXPECT_TRUE(off[0].off);
}

// The longitude difference is taken across 0 and 360 the short way.
TEST(EarlierElements, LongitudesAreComparedAcrossTheZeroMeridian) {
  // From 10 W, 14 orbits later the node is due at 360, that is 0.
  const EarlierElements earlier = Earlier(3, 10, 12, 0, 10);
  const CrossingEntry first = Typed(1000, 10, 2025, 3, 10, 12, 0);
  for (double west : {359.0, 0.0, 1.0, 360.0})
    EXPECT_TRUE(CheckAgainstEarlier(first, Typed(1014, west, 2025, 3, 11, 11, 20), earlier).empty())
        << west;
  EXPECT_EQ(CheckAgainstEarlier(first, Typed(1014, 358, 2025, 3, 11, 11, 20), earlier).size(), 1u);
  EXPECT_EQ(CheckAgainstEarlier(first, Typed(1014, 2, 2025, 3, 11, 11, 20), earlier).size(), 1u);
}

// The elements are asked when the first crossing lies within 30 days of their crossing or
// the second within 44, and each crossing is then held to its own slack; the file's
// crossing is placed in the second crossing's year, or the year before when it would lie
// more than a day after it. Most cases type a crossing 90 degrees off, which every check
// made doubts.
TEST(EarlierElements, ElementsWithinReachOfEitherCrossingInTheirYearAreAsked) {
  struct Case {
    const char* name;
    EarlierElements earlier;
    CrossingEntry first, second;
    std::vector<long long> doubted;
  } cases[] = {
      // Orbit 1432 is due 43200 minutes, 30 days, after the reference.
      {"the second 30 days on",
       Earlier(3, 10, 12, 0),
       Typed(1418, 200, 2025, 4, 8, 12, 40),
       Typed(1432, 100, 2025, 4, 9, 12, 0),
       {1418}},
      {"the second a minute further",
       Earlier(3, 10, 12, 0),
       Typed(1418, 200, 2025, 4, 8, 12, 40),
       Typed(1432, 100, 2025, 4, 9, 12, 1),
       {1418}},
      {"the first 30 days on",
       Earlier(3, 10, 12, 0),
       Typed(1432, 190, 2025, 4, 9, 12, 0),
       Typed(1446, 90, 2025, 4, 10, 11, 20),
       {1432}},
      {"the first a minute further",
       Earlier(3, 10, 12, 0),
       Typed(1432, 190, 2025, 4, 9, 12, 1),
       Typed(1446, 90, 2025, 4, 10, 11, 20),
       {1432}},
      // Orbit 1633 is due on 23 April 11:00 at 85 W, 43 days 23 hours on; 1619 at 95 W.
      {"the second 44 days on",
       Earlier(3, 10, 12, 0),
       Typed(1619, 185, 2025, 4, 22, 11, 40),
       Typed(1633, 85, 2025, 4, 23, 12, 0),
       {1619}},
      {"the second a minute further",
       Earlier(3, 10, 12, 0),
       Typed(1619, 185, 2025, 4, 22, 11, 40),
       Typed(1633, 85, 2025, 4, 23, 12, 1),
       {}},
      // Orbit 1360 is due 25 days on, 1459 due 31.875 days on, on 11 April 09:00 at 55 W: the
      // second, beyond 30 days, keeps its own slack of 68.6 minutes, so its day typed as 14
      // is doubted; the first, on time, is not.
      {"the second beyond, on time",
       Earlier(3, 10, 12, 0),
       Typed(1360, 100, 2025, 4, 4, 12, 0),
       Typed(1459, 55, 2025, 4, 11, 9, 0),
       {}},
      {"the second beyond, its day mistyped",
       Earlier(3, 10, 12, 0),
       Typed(1360, 100, 2025, 4, 4, 12, 0),
       Typed(1459, 55, 2025, 4, 14, 9, 0),
       {1459}},
      {"last year's December",
       Earlier(12, 31, 12, 0),
       Typed(1014, 180, 2026, 1, 1, 11, 20),
       Typed(1028, 80, 2026, 1, 2, 10, 40),
       {1014}},
      // 2024 is a leap year: 31 December 2023 is 366 days before 31 December 2024.
      {"last year's December beside a leap year",
       Earlier(12, 31, 12, 0),
       Typed(1014, 180, 2024, 1, 1, 11, 20),
       Typed(1028, 80, 2024, 1, 2, 10, 40),
       {1014}},
      {"23 hours 20 after the second",
       Earlier(1, 2, 8, 0),
       Typed(972, 210, 2025, 12, 31, 9, 20),
       Typed(986, 110, 2026, 1, 1, 8, 40),
       {972}},
      {"25 hours after the second: last year's",
       Earlier(1, 2, 10, 0),
       Typed(986, 190, 2025, 12, 31, 10, 20),
       Typed(1000, 100, 2026, 1, 1, 9, 0),
       {}},
      {"31 February is 3 March",
       Earlier(2, 31, 12, 0),
       Typed(1000, 190, 2025, 3, 3, 12, 0),
       Typed(1014, 90, 2025, 3, 4, 11, 20),
       {1000}},
      {"the leap day",
       Earlier(2, 28, 12, 0),
       Typed(1014, 180, 2024, 2, 29, 11, 20),
       Typed(1028, 80, 2024, 3, 1, 10, 40),
       {1014}},
  };
  for (const Case& c : cases) {
    std::vector<long long> doubted;
    for (const CrossingOff& off : CheckAgainstEarlier(c.first, c.second, c.earlier)) {
      doubted.push_back(off.typed.typed.orbit);
      // Only the crossing typed 90 degrees off, or a whole day away, where they are asked.
      if (off.minutes < 1) {
        EXPECT_NEAR(off.degrees, 90, 1e-6) << c.name;
      }
    }
    EXPECT_EQ(doubted, c.doubted) << c.name;
  }

  // Alone, a crossing is placed in its own year.
  CrossingOff alone =
      PlaceAgainstEarlier(Typed(1014, 90, 2026, 1, 1, 11, 20), Earlier(12, 31, 12, 0));
  EXPECT_FALSE(alone.off);
  EXPECT_NEAR(alone.ageDays, 1400.0 / 1440, 1e-9);
  EXPECT_EQ(alone.at.year, 2026);
}

// The pair's period against the earlier elements' (100 minutes, orbits 1000 to 1014 from
// 12:00 on 10 March). A pair a week on, orbits 1100 and 1200 on 17 and 24 March, keeps the
// Sun's pace and each crossing's own slack whatever minute below 10 is slipped; its period is
// held to 1/100 + 1/100 (from the file's crossing to orbit 1100) + 0.0014 of drift: a slip of
// 2 in either crossing passes, 3 in the second or 2 in the first (which moves both periods)
// is doubted. A pair that begins at the file's own crossing is held to the file's period, to
// 1/100 + 1/14 (a slip that passes that moves period/4 off the Sun's pace as well); elements
// out of reach make no check.
TEST(EarlierPeriod, APairsPeriodIsHeldToTheFilesWithinBothResolutions) {
  const EarlierElements march = Earlier(3, 10, 12, 0);
  struct Case {
    const char* name;
    CrossingEntry first, second;
    EarlierElements earlier;
    bool made, doubted;
    double earlierPeriod;
  } cases[] = {
      {"the real pair", Typed(1100, 80, 2025, 3, 17, 10, 40), Typed(1200, 60, 2025, 3, 24, 9, 20),
       march, true, false, 100},
      {"the second 2 late", Typed(1100, 80, 2025, 3, 17, 10, 40),
       Typed(1200, 60, 2025, 3, 24, 9, 22), march, true, false, 100},
      {"the second 3 late", Typed(1100, 80, 2025, 3, 17, 10, 40),
       Typed(1200, 60, 2025, 3, 24, 9, 23), march, true, true, 100},
      {"the second 3 early", Typed(1100, 80, 2025, 3, 17, 10, 40),
       Typed(1200, 60, 2025, 3, 24, 9, 17), march, true, true, 100},
      {"the first 1 late", Typed(1100, 80, 2025, 3, 17, 10, 41),
       Typed(1200, 60, 2025, 3, 24, 9, 20), march, true, false, 100.01},
      {"the first 2 late", Typed(1100, 80, 2025, 3, 17, 10, 42),
       Typed(1200, 60, 2025, 3, 24, 9, 20), march, true, true, 100.02},
      {"from the file's crossing, the second 7 late", Typed(1000, 100, 2025, 3, 10, 12, 0),
       Typed(1100, 80, 2025, 3, 17, 10, 47), march, true, false, 100},
      {"from the file's crossing, the second 9 late", Typed(1000, 100, 2025, 3, 10, 12, 0),
       Typed(1100, 80, 2025, 3, 17, 10, 49), march, true, true, 100},
      {"out of reach", Typed(1100, 80, 2025, 3, 17, 10, 40), Typed(1200, 60, 2025, 3, 24, 9, 23),
       Earlier(1, 10, 12, 0), false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Doubts doubts = DoubtCrossings(c.first, c.second, Derived(c.first, c.second), c.earlier);
    const bool fromTheFilesCrossing = c.first.typed.orbit == 1000;
    EXPECT_EQ(doubts.pace.doubted, fromTheFilesCrossing);
    EXPECT_TRUE(doubts.offEarlier.empty());
    EXPECT_EQ(doubts.earlierPeriod.made, c.made);
    EXPECT_EQ(doubts.earlierPeriod.doubted, c.doubted);
    if (!fromTheFilesCrossing) {
      EXPECT_EQ(Doubted(doubts), c.doubted);
    }
    if (c.made) {
      EXPECT_NEAR(doubts.earlierPeriod.earlierPeriod, c.earlierPeriod, 1e-9);
    }
  }
}

TEST(Doubts, AnyCheckDoubtsAndNoEarlierElementsAskNothing) {
  const CrossingEntry first = Typed(1000, 100, 2025, 3, 10, 12, 0);
  const CrossingEntry onPace = Typed(1014, 90, 2025, 3, 11, 11, 20);
  const CrossingEntry hourOff = Typed(1014, 90, 2025, 3, 11, 10, 20);
  const EarlierElements earlier = Earlier(3, 10, 12, 0);
  EXPECT_FALSE(Doubted(DoubtCrossings(first, onPace, Derived(first, onPace), earlier)));
  EXPECT_FALSE(Doubted(DoubtCrossings(first, onPace, Derived(first, onPace), std::nullopt)));
  Doubts both = DoubtCrossings(first, hourOff, Derived(first, hourOff), earlier);
  EXPECT_TRUE(both.pace.doubted);
  EXPECT_EQ(both.offEarlier.size(), 1u);
  Doubts paceOnly = DoubtCrossings(first, hourOff, Derived(first, hourOff), std::nullopt);
  EXPECT_TRUE(Doubted(paceOnly));
  EXPECT_TRUE(paceOnly.offEarlier.empty());

  // Orbit 1432, 30 days on, keeps the pace; a minute later it still does, but lies more than
  // 30 days from the first.
  for (int minute : {0, 1}) {
    const CrossingEntry month = Typed(1432, 100, 2025, 4, 9, 12, minute);
    Doubts doubts = DoubtCrossings(first, month, Derived(first, month), std::nullopt);
    EXPECT_FALSE(doubts.pace.doubted) << minute;
    EXPECT_EQ(doubts.farApart, minute == 1) << minute;
    EXPECT_EQ(Doubted(doubts), minute == 1) << minute;
  }
}

// The note names what was typed and what fits it, in the words of the dialogue.
TEST(DoubtNote, SaysWhatWasTypedAndWhatFits) {
  const CrossingEntry first = Typed(1000, 100, 2025, 3, 10, 12, 0);
  const std::string mistyped = " A time, a longitude or an orbit number may be mistyped.\n";
  const std::optional<EarlierElements> none, march = Earlier(3, 10, 12, 0);
  struct Case {
    const char* name;
    CrossingEntry first, second;
    std::optional<EarlierElements> earlier;
    std::string note;
  } cases[] = {
      {"the hour one off", first, Typed(1014, 90, 2025, 3, 11, 10, 20), none,
       " The times and the longitudes of orbits 1000 and 1014 do not fit each other.\n"
       " The node moves west with the Sun: 22 hours 20 minutes after 100.00 W\n"
       " it crosses at 75.00 W; you typed 90.00 W.\n"},
      // 1501 minutes are 375.25 degrees: 115.25 W.
      {"1 day 1 hour 1 minute", first, Typed(1015, 107.5, 2025, 3, 11, 13, 1), none,
       " The times and the longitudes of orbits 1000 and 1015 do not fit each other.\n"
       " The node moves west with the Sun: 1 day 1 hour 1 minute after 100.00 W\n"
       " it crosses at 115.25 W; you typed 107.50 W.\n"},
      {"too long an orbit", first, Typed(1004, 90, 2025, 3, 11, 11, 20), none,
       " The orbit numbers and the times do not fit each other:\n"
       " 4 orbits in 23 hours 20 minutes make each 350.00 minutes long,\n"
       " but no orbit longer than 228 minutes keeps its node moving west with the Sun.\n"},
      {"an orbit one off, the file beside", first, Typed(1013, 90, 2025, 3, 11, 11, 20), march,
       " F8.DAT puts orbit 1013 at 11 March 09:40 at 65.00 W;\n"
       " you typed 11:20 at 90.00 W.\n"},
      {"the day mistyped", first, Typed(1014, 90, 2025, 3, 12, 11, 20), march,
       " F8.DAT puts orbit 1014 at 11 March 11:20 at 90.00 W;\n"
       " you typed 12 March 11:20 at 90.00 W.\n"},
      // Orbit 1007 is due at 23:40 at 275 W, across the year's end from orbit 1008's time.
      {"the year's end", Typed(1000, 100, 2025, 12, 31, 12, 0), Typed(1007, 300, 2026, 1, 1, 1, 20),
       Earlier(12, 31, 12, 0),
       " F8.DAT puts orbit 1007 at 31 December 2025 23:40 at 85.00 E;\n"
       " you typed 1 January 2026 01:20 at 300.00 W.\n"},
      {"a week on, the second 3 late", Typed(1100, 80, 2025, 3, 17, 10, 40),
       Typed(1200, 60, 2025, 3, 24, 9, 23), march,
       " The times of orbits 1100 and 1200 make each orbit 100.030 minutes long;\n"
       " F8.DAT from orbit 1000 to orbit 1100 makes it 100.000.\n"},
      {"a month and a minute apart", first, Typed(1432, 100, 2025, 4, 9, 12, 1), none,
       " The two crossings are 30 days 1 minute apart;\n"
       " the elements are best from crossings 1 to 14 days apart.\n"},
  };
  for (const Case& c : cases) {
    std::string note = DoubtNote(
        DoubtCrossings(c.first, c.second, Derived(c.first, c.second), c.earlier), "F8.DAT");
    EXPECT_EQ(FitLines(note), note) << c.name;  // every line within 80 columns
    EXPECT_EQ(note, c.note + mistyped) << c.name;
  }
}

// The earlier file is read only when it is a regular file that reads cleanly; anything else,
// a named pipe included (never waited on), is passed over.
TEST(EarlierElements, OnlyASoundRegularFileIsRead) {
  Scratch s("earlier");
  const std::string folder = s.station.string();
  const std::filesystem::path file = s.station / "F8.DAT";
  EXPECT_FALSE(ReadEarlierElements(folder, "F8"));  // missing

  test_files::Put(file, test_files::WorkedElementFile());
  std::optional<EarlierElements> earlier = ReadEarlierElements(folder, "F8");
  ASSERT_TRUE(earlier);
  EXPECT_EQ(earlier->elements.first.orbit, 12345);
  EXPECT_EQ(earlier->secondOrbit, 12359);
  EXPECT_DOUBLE_EQ(earlier->elements.periodMinutes, 101.57143);
  EXPECT_DOUBLE_EQ(earlier->elements.precessionPerOrbit, 25.375);

  // A fault at any file operation of the read, the close included.
  for (long fault = 1;; ++fault) {
    ArmFileFault(fault, EIO);
    std::optional<EarlierElements> read = ReadEarlierElements(folder, "F8");
    bool sprung = FileFaultSprung();
    ArmFileFault(0, 0);
    if (!sprung) {
      EXPECT_GT(fault, 4);
      break;
    }
    EXPECT_FALSE(read) << fault;
  }

  std::filesystem::remove(file);
  std::filesystem::create_directory(file);
  EXPECT_FALSE(ReadEarlierElements(folder, "F8"));
  std::filesystem::remove(file);
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  EXPECT_FALSE(ReadEarlierElements(folder, "F8"));
}
