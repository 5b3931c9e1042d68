#include "common/calendar.h"

#include <gtest/gtest.h>

#include <ctime>
#include <limits>
#include <vector>

TEST(Calendar, SplitDayTime) {
  struct Case {
    double t;
    int year, monthIn;
    int month, day, hour, minute;
  } cases[] = {
      {1.0, 2026, 1, 1, 1, 0, 0},      {31.75, 2026, 1, 1, 31, 18, 0},
      {32.0, 2026, 1, 2, 1, 0, 0},     {60.5, 2026, 1, 3, 1, 12, 0},
      {60.5, 2024, 1, 2, 29, 12, 0},   {61.25, 2024, 1, 3, 1, 6, 0},
      {366.5, 2024, 1, 12, 31, 12, 0}, {366.5, 2026, 1, 12, 32, 12, 0},
      {0.75, 2026, 1, 1, 0, 18, 0},    {0.75, 2026, 7, 7, -180, -6, 0},
      {367.25, 2026, 1, 12, 33, 6, 0}, {0.5, 2026, 0, 1, 0, 12, 0},  // a bad month in: January
  };
  for (const auto& c : cases) {
    CalendarTime d = SplitDayTime(c.t, c.monthIn, c.year);
    EXPECT_EQ(d.month, c.month) << c.t << " " << c.year;
    EXPECT_EQ(d.day, c.day) << c.t << " " << c.year;
    EXPECT_EQ(d.hour, c.hour) << c.t << " " << c.year;
    EXPECT_EQ(d.minute, c.minute) << c.t << " " << c.year;
  }
}

TEST(Calendar, SplitUndoesTheCalendarConversionForEveryDate) {
  static const int lengths[] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int year : {2024, 2026}) {
    for (int m = 1; m <= 12; ++m) {
      int last = lengths[m] + (m == 2 && year == 2024 ? 1 : 0);
      for (int day = 1; day <= last; ++day) {
        CalendarTime d = SplitDayTime(CalendarToDayTime(m, day, 12, year), 1, year);
        ASSERT_EQ(d.month, m) << year << "-" << m << "-" << day;
        ASSERT_EQ(d.day, day) << year << "-" << m << "-" << day;
        ASSERT_EQ(d.hour, 12);
      }
    }
  }
}

TEST(Calendar, LeapRules) {
  EXPECT_TRUE(IsLeapYearEveryFourth(2100));
  EXPECT_FALSE(IsLeapYearGregorian(2100));
  EXPECT_TRUE(IsLeapYearGregorian(2000));
  EXPECT_EQ(YearLengthEveryFourth(2024), 366);
  EXPECT_EQ(YearLengthEveryFourth(2026), 365);
}

TEST(Calendar, DayOfYearByTheFullGregorianRule) {
  struct Case {
    int year, month, day, expected;
  } cases[] = {
      {2025, 1, 1, 1},     {2025, 3, 1, 60},  {2024, 3, 1, 61},  {2025, 12, 31, 365},
      {2024, 12, 31, 366}, {2000, 3, 1, 61},  {1900, 3, 1, 60},  {2100, 3, 1, 60},
      {2024, 2, 29, 60},   {2025, 2, 31, 62}, {2024, 2, 31, 62},  // February gets no leap day
  };
  for (const Case& c : cases)
    EXPECT_EQ(DayOfYear(c.year, c.month, c.day), c.expected)
        << c.year << "-" << c.month << "-" << c.day;
}

// Each rounding at the places that tell them apart: below zero, at halves, and beyond any
// listed time.
TEST(Calendar, WholeDayByEachRounding) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double t;
    int down, towardZero, nearest;
  } cases[] = {
      {0.0, 0, 0, 0},
      {0.75, 0, 0, 1},  // 31 December of last year, late
      {-0.25, -1, 0, 0},
      {-1.0, -1, -1, -1},
      {40.4, 40, 40, 40},
      {40.6, 40, 40, 41},
      {26.5, 26, 26, 27},
      {-132.5, -133, -132, -133},  // halves away from zero below zero too
      {-132.4999, -133, -132, -132},
      {366.99, 366, 366, 367},
      {1e300, 2000000000, 2000000000, 2000000000},
      {-1e300, -2000000000, -2000000000, -2000000000},
      {nan, -2000000000, -2000000000, -2000000000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WholeDay(c.t, DayRounding::down), c.down) << c.t;
    EXPECT_EQ(WholeDay(c.t, DayRounding::towardZero), c.towardZero) << c.t;
    EXPECT_EQ(WholeDay(c.t, DayRounding::nearest), c.nearest) << c.t;
  }
}

// The UTC date and time of an instant, counted without the C library's time zone, as the C
// library's gmtime_r gives them: the epoch, a second before it, the turns of years and
// leap days, the year 2038's limit of 32 bits, and every 967,381 seconds (some 11 days, never
// the same time of day) over two centuries.
TEST(Calendar, UtcClockAtAgreesWithTheCLibrary) {
  std::vector<long long> instants = {0,          -1,         86399,      86400,      951782400,
                                     951868799,  978307199,  1709164800, 2147483647, 2147483648,
                                     4107542399, 4107542400, -2208988800};
  for (long long t = -2208988800; t < 4102444800; t += 9973 * 97) instants.push_back(t);
  for (long long t : instants) {
    std::time_t at = static_cast<std::time_t>(t);
    std::tm utc{};
    ASSERT_NE(gmtime_r(&at, &utc), nullptr);
    ClockReading r = UtcClockAt(t);
    EXPECT_EQ(r.year, utc.tm_year + 1900) << t;
    EXPECT_EQ(r.month, utc.tm_mon + 1) << t;
    EXPECT_EQ(r.day, utc.tm_mday) << t;
    EXPECT_EQ(r.hour, utc.tm_hour) << t;
    EXPECT_EQ(r.minute, utc.tm_min) << t;
    EXPECT_EQ(r.second, utc.tm_sec) << t;
  }
}
