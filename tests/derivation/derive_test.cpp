#include "derivation/derive.h"

#include "common/stop.h"

#include <gtest/gtest.h>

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
}  // namespace

TEST(Derivation, WorkedExamplesGiveTheirElements) {
  struct Case {
    const char* name;
    NodalCrossing first, second;
    double lambda1, lambda2;
    long long orbitCount, dayCount;
    double elapsedHours, wholeDays, nodeAdvance, period, precession, meanMotion, epochDay;
  } cases[] = {
      {"A", At(200, 3, 10, 12, 0), At(214, 3, 11, 11, 45), 100.00, 96.30, 14, 1, 23.75, 0,
       356.30, 101.785714, 25.450000, 14.146376, 69.500000},
      {"B", At(500, 1, 31, 23, 10), At(515, 2, 2, 0, 37), 350.00, 11.75, 15, 2, 25.45, 1, 381.75,
       101.800000, 25.450000, 14.145383, 31.965278},
  };
  for (const Case& c : cases) {
    Derivation d = DeriveElements(c.first, c.lambda1, 2025, c.second, c.lambda2);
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

TEST(Derivation, DayCountAddsOnlyTheFirstMonthsLength) {
  struct Case {
    int month1, day1, month2, day2, year;
    long long dayCount;
  } cases[] = {
      {12, 31, 1, 1, 2025, 1},   // across the year end
      {1, 15, 3, 15, 2025, 31},  // two months apart: only January is added
      {2, 28, 3, 1, 2025, 1},
      {2, 28, 3, 1, 2024, 1},    // one day short in a leap year, as it stands
      {5, 20, 5, 18, 2025, -2},  // same month, going back
  };
  for (const Case& c : cases) {
    Derivation d = DeriveElements(At(1, c.month1, c.day1, 0, 0), 10, c.year,
                                  At(2, c.month2, c.day2, 0, 1), 20);
    EXPECT_EQ(d.dayCount, c.dayCount) << c.month1 << "/" << c.day1 << " to " << c.month2 << "/" << c.day2;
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
      {"equal longitudes 23 hours apart", At(1, 3, 10, 12, 0), At(15, 3, 11, 11, 0), 100, 100, 1, 360},
      {"a day typed as 24 hours, node a hair short", At(100, 3, 10, 12, 0), At(114, 3, 11, 12, 0),
       100.00, 99.93, 0, 359.93},
      {"30 hours back", At(1, 5, 10, 0, 0), At(2, 5, 8, 18, 0), 10, 20, -1, -350},
      {"exactly a half turn short: upward", At(1, 3, 10, 0, 0), At(2, 3, 10, 12, 0), 10, 190, 0, 180},
  };
  for (const Case& c : cases) {
    Derivation d = DeriveElements(c.first, c.lambda1, 2025, c.second, c.lambda2);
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
        Derivation d = DeriveElements(first, lambda1, 2025, second, lambda2);
        ASSERT_NEAR(d.elapsedHours, span.days * 24 + minute / 60.0, 1e-9);
        EXPECT_NEAR(d.nodeAdvance, span.days * 360 + hair, 1e-9)
            << span.days << " days, minute " << minute << ", hair " << hair;
        EXPECT_NEAR(d.precessionPerOrbit, (span.days * 360 + hair) / span.orbits, 1e-9);
      }
}

TEST(Derivation, NodeAdvanceAddsATurnOnlyWhenTheNodeFallsBack) {
  NodalCrossing first = At(1, 3, 10, 12, 0), second = At(2, 3, 12, 13, 0);  // 2 days, 1 hour
  EXPECT_EQ(DeriveElements(first, 100, 2025, second, 100).nodeAdvance, 720);
  EXPECT_NEAR(DeriveElements(first, 100, 2025, second, 100 - 1e-9).nodeAdvance, 720, 1e-6);
  EXPECT_NEAR(DeriveElements(first, 100, 2025, second, 101).nodeAdvance, 721, 1e-12);
}

TEST(Derivation, EpochCountsTheMinutesOfTheDay) {
  Derivation d = DeriveElements(At(1, 1, 1, 23, 59), 10, 2025, At(2, 1, 2, 1, 0), 20);
  EXPECT_DOUBLE_EQ(d.epochDay, 1 + 1439.0 / 1440);
  // The first crossing's year decides the leap day.
  EXPECT_DOUBLE_EQ(DeriveElements(At(1, 3, 1, 0, 0), 10, 2024, At(2, 3, 2, 0, 0), 20).epochDay, 61);
}

TEST(Derivation, DivisionByZeroIsFatalCode200) {
  struct Case {
    const char* name;
    NodalCrossing first, second;
    double lambda1, lambda2;
  } cases[] = {
      {"equal orbit numbers", At(7, 3, 10, 12, 0), At(7, 3, 11, 12, 0), 100, 90},
      {"equal crossing times", At(7, 3, 10, 12, 0), At(9, 3, 10, 12, 0), 100, 90},
      {"no node advance", At(7, 3, 10, 12, 0), At(9, 3, 10, 14, 0), 100, 100},
  };
  for (const Case& c : cases) {
    try {
      DeriveElements(c.first, c.lambda1, 2025, c.second, c.lambda2);
      ADD_FAILURE() << c.name << ": no stop";
    } catch (const ProgramStop& stop) {
      EXPECT_EQ(stop.status, 200) << c.name;
      EXPECT_TRUE(stop.message.starts_with("Runtime error 200 at derivation")) << stop.message;
    }
  }
}

TEST(DayOfYear, FullGregorianRule) {
  struct Case {
    int year, month, day, expected;
  } cases[] = {
      {2025, 1, 1, 1},    {2025, 3, 1, 60},   {2024, 3, 1, 61},  {2025, 12, 31, 365},
      {2024, 12, 31, 366}, {2000, 3, 1, 61},  {1900, 3, 1, 60},  {2100, 3, 1, 60},
      {2024, 2, 29, 60},  {2025, 2, 31, 62},  {2024, 2, 31, 62},  // February gets no leap day
  };
  for (const Case& c : cases)
    EXPECT_EQ(DayOfYear(c.year, c.month, c.day), c.expected)
        << c.year << "-" << c.month << "-" << c.day;
}
