#include "derivation/derive.h"

#include "derivation/runtime_error.h"

#include <gtest/gtest.h>

#include "tests/support/screen_texts.h"

#include <cmath>

namespace {
NodalCrossing At(long long orbit, int month, int day, int hour, int minute) {
  NodalCrossing c;
  c.orbit = orbit;
  c.month = month;
  c.day = day;
  c.hour = hour;
  c.minute = minute;
  return c;
}

// The line before a refusal of crossings no satellite has.
constexpr const char* implausibleLine =
    " These two crossings give no orbit a satellite can have; nothing was written. "
    "Check the orbit numbers, the longitudes with their E or W, the dates and times.\n";
}  // namespace

TEST(Derivation, WorkedExamplesGiveTheirElements) {
  struct Case {
    const char* name;
    NodalCrossing first, second;
    double lambda1, lambda2;
    long long orbitCount, dayCount;
    double elapsedHours, wholeDays, nodeAdvance, period, precession, meanMotion, epochDay;
  } cases[] = {
      {"A", At(200, 3, 10, 12, 0), At(214, 3, 11, 11, 45), 100.00, 96.30, 14, 1, 23.75, 0, 356.30,
       101.785714, 25.450000, 14.146376, 69.500000},
      {"B", At(500, 1, 31, 23, 10), At(515, 2, 2, 0, 37), 350.00, 11.75, 15, 2, 25.45, 1, 381.75,
       101.800000, 25.450000, 14.145383, 31.965278},
  };
  for (const Case& c : cases) {
    Derivation d = DeriveElements(c.first, c.lambda1, 2025, c.second, c.lambda2, 2025);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(d.orbitCount, c.orbitCount);
    EXPECT_EQ(d.dayCount, c.dayCount);
    EXPECT_NEAR(d.elapsedHours, c.elapsedHours, 5e-7);
    EXPECT_EQ(d.wholeDays, c.wholeDays);
    EXPECT_NEAR(d.nodeAdvance, c.nodeAdvance, 5e-7);
    EXPECT_NEAR(d.periodMinutes, c.period, 5e-7);
    EXPECT_NEAR(d.precessionPerOrbit, c.precession, 5e-7);
    EXPECT_NEAR(d.meanMotion, c.meanMotion, 5e-7);
    EXPECT_NEAR(d.epochDay, c.epochDay, 5e-7);
  }
}

// The real days between the dates, each in its own year. The crossings are at midnight
// with equal longitudes and as many orbits as a real satellite makes in those days (fewer
// when the day count is a typing mistake), so that only a count no orbit fits is refused.
TEST(Derivation, DayCountIsTheRealDaysBetweenTheDates) {
  struct Case {
    int year1, month1, day1, year2, month2, day2;
    long long dayCount;
    bool refused = false;  // the orbit numbers are a day's: 14 orbits
  } cases[] = {
      {2023, 12, 31, 2024, 1, 1, 1},   // across the year end
      {2023, 1, 15, 2023, 3, 15, 59},  // two months apart
      {2023, 2, 28, 2023, 3, 1, 1},
      {2024, 2, 28, 2024, 3, 1, 2},    // across the leap day
      {2000, 2, 28, 2000, 3, 2, 3},    // 2000 is a leap year
      {2000, 12, 31, 2001, 1, 1, 1},   // and the year before 2001 has 366 days
      {1900, 12, 31, 1901, 1, 1, 1},   // 1900 is none
      {2023, 2, 31, 2023, 3, 4, 1},    // 31 February 2023 is 3 March
      {2024, 2, 31, 2024, 3, 3, 1},    // and 2 March in a leap year
      {2025, 5, 20, 2025, 5, 18, -2},  // crossings typed in the wrong order, orbits too
      {2025, 1, 1, 2026, 1, 1, 365},
      {2023, 12, 31, 2023, 1, 1, -364, true},  // the second year typed as the first
  };
  for (const Case& c : cases) {
    long long days = c.refused ? 1 : c.dayCount;
    long long orbits = std::llround(static_cast<double>(days) * 1440 / 101.5);
    NodalCrossing first = At(20000, c.month1, c.day1, 0, 0);
    NodalCrossing second = At(20000 + orbits, c.month2, c.day2, 0, 0);
    std::string name = std::to_string(c.year1) + "-" + std::to_string(c.month1) + "-" +
                       std::to_string(c.day1) + " to " + std::to_string(c.year2) + "-" +
                       std::to_string(c.month2) + "-" + std::to_string(c.day2);
    try {
      Derivation d = DeriveElements(first, 100, c.year1, second, 100, c.year2);
      EXPECT_FALSE(c.refused) << name;
      EXPECT_EQ(d.dayCount, c.dayCount) << name;
      EXPECT_NEAR(d.periodMinutes, 1440.0 * static_cast<double>(c.dayCount) / orbits, 1e-9) << name;
    } catch (const RuntimeStop& stop) {
      EXPECT_TRUE(c.refused) << name << ": " << RuntimeErrorReport(stop).message;
      EXPECT_EQ(stop.code, 201) << name;
    }
  }
}

// The full turns are those that bring the node's advance nearest to the Earth's turn of 15
// degrees an hour, halves upward.
TEST(Derivation, FullTurnsFollowTheEarthsTurn) {
  struct Case {
    const char* name;
    NodalCrossing first, second;
    double lambda1, lambda2, wholeDays, nodeAdvance;
  } cases[] = {
      {"23.75 hours, remainder 10", At(1, 3, 10, 12, 0), At(15, 3, 11, 11, 45), 100, 110, 1, 370},
      {"equal longitudes 23 hours apart", At(1, 3, 10, 12, 0), At(15, 3, 11, 11, 0), 100, 100, 1,
       360},
      {"a day typed as 24 hours, node a hair short", At(100, 3, 10, 12, 0), At(114, 3, 11, 12, 0),
       100.00, 99.93, 0, 359.93},
      // Crossings typed in the wrong order, orbit numbers too: the turns go back.
      {"30 hours back", At(100, 5, 10, 0, 0), At(83, 5, 8, 18, 0), 10, 280, -2, -450},
      {"exactly a half turn short: upward", At(1, 3, 10, 0, 0), At(2, 3, 10, 12, 0), 10, 190, 0,
       180},
  };
  for (const Case& c : cases) {
    Derivation d = DeriveElements(c.first, c.lambda1, 2025, c.second, c.lambda2, 2025);
    EXPECT_EQ(d.wholeDays, c.wholeDays) << c.name;
    EXPECT_NEAR(d.nodeAdvance, c.nodeAdvance, 1e-9) << c.name;
  }
}

// Crossings a day, two days and a week apart, at whole days and a minute either side, with
// a node that advances a hair less or a hair more than whole turns: the advance is always
// the whole turns of the days plus or minus the hair, never a turn more or less.
TEST(Derivation, CrossingsNearWholeDaysKeepTheirTurns) {
  struct Span {
    int days, orbits;
  } spans[] = {{1, 14}, {2, 28}, {7, 99}};
  for (const Span& span : spans)
    for (int minute : {-1, 0, 1})
      for (double hair : {-0.07, 0.07, -1e-6, 1e-6}) {
        int at = 12 * 60 + span.days * 1440 + minute;  // minutes from 10 March 00:00
        NodalCrossing first = At(1000, 3, 10, 12, 0);
        NodalCrossing second = At(1000 + span.orbits, 3, 10 + at / 1440, at % 1440 / 60, at % 60);
        double lambda1 = 100, lambda2 = 100 + hair;
        Derivation d = DeriveElements(first, lambda1, 2025, second, lambda2, 2025);
        ASSERT_NEAR(d.elapsedHours, span.days * 24 + minute / 60.0, 1e-9);
        EXPECT_NEAR(d.nodeAdvance, span.days * 360 + hair, 1e-9)
            << span.days << " days, minute " << minute << ", hair " << hair;
        EXPECT_NEAR(d.precessionPerOrbit, (span.days * 360 + hair) / span.orbits, 1e-9);
      }
}

TEST(Derivation, NodeAdvanceAddsATurnOnlyWhenTheNodeFallsBack) {
  NodalCrossing first = At(1, 3, 10, 12, 0), second = At(30, 3, 12, 13, 0);  // 2 days, 1 hour
  EXPECT_EQ(DeriveElements(first, 100, 2025, second, 100, 2025).nodeAdvance, 720);
  EXPECT_NEAR(DeriveElements(first, 100, 2025, second, 100 - 1e-9, 2025).nodeAdvance, 720, 1e-6);
  EXPECT_NEAR(DeriveElements(first, 100, 2025, second, 101, 2025).nodeAdvance, 721, 1e-12);
}

TEST(Derivation, EpochCountsTheMinutesOfTheDay) {
  // One orbit of 101 minutes each time.
  Derivation d = DeriveElements(At(1, 1, 1, 23, 59), 10, 2025, At(2, 1, 2, 1, 40), 35.3, 2025);
  EXPECT_DOUBLE_EQ(d.epochDay, 1 + 1439.0 / 1440);
  // The first crossing's year decides the leap day.
  EXPECT_DOUBLE_EQ(
      DeriveElements(At(1, 3, 1, 0, 0), 10, 2024, At(2, 3, 1, 1, 41), 35.3, 2024).epochDay, 61);
}

// Crossings that give no orbit at all, and the typing mistakes that give one no satellite
// has, on the worked example (12345 at 123.45 W on 15 March 10:05, 12359 at 118.70 W on 16
// March 09:47): each a fatal end before anything is written.
TEST(Derivation, CrossingsNoSatelliteHasAreFatal) {
  const NodalCrossing workedFirst = At(12345, 3, 15, 10, 5), workedSecond = At(12359, 3, 16, 9, 47);
  auto second = [&](long long orbit, int month, int day, int hour) {
    return At(orbit, month, day, hour, 47);
  };
  struct Case {
    const char* name;
    NodalCrossing first, second;
    double lambda1, lambda2;
    int secondYear, status;
    const char* place;
  } cases[] = {
      {"equal orbit numbers", At(7, 3, 10, 12, 0), At(7, 3, 11, 12, 0), 100, 90, 2025, 200,
       "orbit count"},
      {"equal crossing times", At(7, 3, 10, 12, 0), At(9, 3, 10, 12, 0), 100, 90, 2025, 200,
       "period"},
      {"no node advance", At(7, 3, 10, 12, 0), At(9, 3, 10, 14, 0), 100, 100, 2025, 200,
       "precession"},
      {"second orbit lower than the first", workedFirst, second(12344, 3, 16, 9), 123.45, 118.70,
       2025, 201, "period"},
      {"a digit swapped in the orbit number", workedFirst, second(12395, 3, 16, 9), 123.45, 118.70,
       2025, 201, "period"},
      {"E for W", workedFirst, workedSecond, 123.45, 360 - 118.70, 2025, 201, "precession"},
      {"a longitude far off", workedFirst, workedSecond, 123.45, 18.70, 2025, 201, "precession"},
      {"an hour far off", workedFirst, second(12359, 3, 16, 19), 123.45, 118.70, 2025, 201,
       "precession"},
      {"a month far off", workedFirst, second(12359, 5, 16, 9), 123.45, 118.70, 2025, 201,
       "period"},
      {"the next year", workedFirst, workedSecond, 123.45, 118.70, 2026, 201, "period"},
      {"no number for a longitude", workedFirst, workedSecond, 123.45, NAN, 2025, 201,
       "precession"},
      {"a node advance of 1e-320 degrees", At(1, 3, 15, 10, 5), At(15, 3, 15, 12, 5), 0, 1e-320,
       2025, 201, "period"},
  };
  for (const Case& c : cases) {
    try {
      DeriveElements(c.first, c.lambda1, 2025, c.second, c.lambda2, c.secondYear);
      ADD_FAILURE() << c.name << ": no stop";
    } catch (const RuntimeStop& runtimeStop) {
      ProgramStop stop = RuntimeErrorReport(runtimeStop);
      EXPECT_EQ(stop.status, c.status) << c.name;
      std::string report =
          screen_texts::RuntimeErrorLine(c.status, "derivation, " + std::string(c.place));
      std::string why = c.status == 201 ? implausibleLine
                        : std::string(c.place) == "orbit count"
                            ? " The two crossings have the same orbit number; nothing was "
                              "written. Type each crossing with its own orbit number.\n"
                            : " The two crossings give no period or no node advance; nothing was "
                              "written. Check the orbit numbers, the longitudes, the dates and "
                              "the times.\n";
      EXPECT_EQ(stop.message + stop.reportLine, why + report) << c.name;
    }
  }
}

// The edges of what a satellite can have: a period of 84 to 1440 minutes, and a precession
// within 1.5 degrees of the Earth's turn during one period (360 degrees in 1436.07 minutes)
// and within a whole turn, which VELTA holds it to.
TEST(Derivation, PlausibleElementsReachToTheirBounds) {
  struct Case {
    int minutes;              // one orbit from 10 March 00:00
    double precessionOffset;  // degrees beside the Earth's turn
    bool refused;
  } cases[] = {
      {84, 0, false},
      {83, 0, true},
      {1440, -1.4, false},
      {1441, -1.4, true},
      {1440, 0, true},  // 360.99 degrees: more than a turn
      {101, 1.4, false},
      {101, -1.4, false},
      {101, 1.6, true},
      {101, -1.6, true},
      // The turn is the sidereal day's: 0.07 degrees more than a solar day's in 101 minutes.
      {101, 1.45, false},
      {101, -1.55, true},
  };
  for (const Case& c : cases) {
    NodalCrossing first = At(1, 3, 10, 0, 0);
    NodalCrossing second = At(2, 3, 10 + c.minutes / 1440, c.minutes % 1440 / 60, c.minutes % 60);
    double precession = c.minutes * 360 / 1436.07 + c.precessionOffset;
    double lambda2 = std::fmod(100 + precession, 360);
    try {
      Derivation d = DeriveElements(first, 100, 2025, second, lambda2, 2025);
      EXPECT_FALSE(c.refused) << c.minutes << " minutes, " << c.precessionOffset;
      EXPECT_NEAR(d.precessionPerOrbit, precession, 1e-9) << c.minutes;
    } catch (const RuntimeStop& stop) {
      EXPECT_TRUE(c.refused) << c.minutes << " minutes, " << c.precessionOffset;
      EXPECT_EQ(stop.code, 201);
    }
  }
}
