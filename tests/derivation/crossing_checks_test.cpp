// The two checks of typed crossings, at both sides of each bound: the Sun's pace, and the
// satellite's earlier elements with their slack, their age limit and their year.
#include "derivation/crossing_checks.h"

#include "common/file_seam.h"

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
      doubted.push_back(off.orbit);
    EXPECT_EQ(doubted, c.doubted) << c.name;
  }

  std::vector<CrossingOff> off =
      CheckAgainstEarlier(first, Typed(1013, 91, 2025, 3, 11, 11, 20), Earlier(3, 10, 12, 0));
  ASSERT_EQ(off.size(), 1u);
  EXPECT_NEAR(off[0].minutes, 100, 1e-6);
  EXPECT_NEAR(off[0].degrees, 26, 1e-9);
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

// Elements up to 30 days from either crossing are asked, older ones not; the file's crossing
// is placed in the second crossing's year, or the year before when it would lie more than a
// day after it. Each case types a crossing 90 degrees off, which every check made doubts.
TEST(EarlierElements, OnlyElementsWithin30DaysOfTheirYearAreAsked) {
  struct Case {
    const char* name;
    EarlierElements earlier;
    CrossingEntry first, second;
    bool asked;
  } cases[] = {
      // Orbit 1432 is due 43200 minutes, 30 days, after the reference.
      {"30 days", Earlier(3, 10, 12, 0), Typed(1418, 200, 2025, 4, 8, 12, 40),
       Typed(1432, 100, 2025, 4, 9, 12, 0), true},
      {"a minute more", Earlier(3, 10, 12, 0), Typed(1418, 200, 2025, 4, 8, 12, 40),
       Typed(1432, 100, 2025, 4, 9, 12, 1), false},
      {"last year's December", Earlier(12, 31, 12, 0), Typed(1014, 180, 2026, 1, 1, 11, 20),
       Typed(1028, 80, 2026, 1, 2, 10, 40), true},
      {"23 hours 20 after the second", Earlier(1, 2, 8, 0), Typed(972, 210, 2025, 12, 31, 9, 20),
       Typed(986, 110, 2026, 1, 1, 8, 40), true},
      {"25 hours after the second: last year's", Earlier(1, 2, 10, 0),
       Typed(986, 190, 2025, 12, 31, 10, 20), Typed(1000, 100, 2026, 1, 1, 9, 0), false},
      {"31 February is 3 March", Earlier(2, 31, 12, 0), Typed(1000, 190, 2025, 3, 3, 12, 0),
       Typed(1014, 90, 2025, 3, 4, 11, 20), true},
      {"the leap day", Earlier(2, 28, 12, 0), Typed(1014, 180, 2024, 2, 29, 11, 20),
       Typed(1028, 80, 2024, 3, 1, 10, 40), true},
  };
  for (const Case& c : cases) {
    std::vector<CrossingOff> off = CheckAgainstEarlier(c.first, c.second, c.earlier);
    EXPECT_EQ(!off.empty(), c.asked) << c.name;
    // Only the crossing typed 90 degrees off: the times fit where the elements are asked.
    if (c.asked) {
      ASSERT_EQ(off.size(), 1u) << c.name;
      EXPECT_EQ(off[0].orbit, c.first.typed.orbit) << c.name;
      EXPECT_NEAR(off[0].degrees, 90, 1e-6) << c.name;
    }
  }
}

TEST(Doubts, EitherCheckDoubtsAndNoEarlierElementsAskNothing) {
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
