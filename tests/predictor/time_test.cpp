#include "common/calendar.h"
#include "predictor/day_time.h"
#include "predictor/time_base.h"

#include <gtest/gtest.h>

TEST(TimeBase, ClockToDayOfYear) {
  struct Case {
    ClockReading clock;
    double nowDay;
  } cases[] = {
      {{2024, 3, 1, 6, 0, 0}, 61.25},
      {{2026, 3, 1, 6, 0, 0}, 60.25},
      {{2024, 2, 29, 0, 0, 0}, 60.0},  // February takes no leap day
      {{2024, 3, 1, 0, 0, 0}, 61.0},
      {{2026, 3, 1, 0, 0, 0}, 60.0},
      {{2100, 3, 1, 0, 0, 0}, 61.0},  // no century rule
      {{2026, 1, 1, 12, 0, 59}, 1 + (12 + 0 / 60.0 + 59 / 3600.0) / 24},
  };
  for (const auto& c : cases) {
    TimeBase t = ClockDayOfYear(c.clock);
    EXPECT_EQ(t.nowDay, c.nowDay) << c.clock.year << "-" << c.clock.month << "-" << c.clock.day;
    EXPECT_EQ(t.clockYear, c.clock.year);
  }
  double lastMoment = ClockDayOfYear({2024, 12, 31, 23, 59, 59}).nowDay;
  EXPECT_LT(lastMoment, 367);
  EXPECT_GT(lastMoment, 366.999);
}

TEST(DayTime, SplitDayTime) {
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
    int month = c.monthIn;
    DayTime d = SplitDayTime(c.t, month, c.year);
    EXPECT_EQ(month, c.month) << c.t << " " << c.year;
    EXPECT_EQ(d.day, c.day) << c.t << " " << c.year;
    EXPECT_EQ(d.hour, c.hour) << c.t << " " << c.year;
    EXPECT_EQ(d.minute, c.minute) << c.t << " " << c.year;
  }
}

TEST(DayTime, SplitUndoesTheCalendarConversionForEveryDate) {
  static const int lengths[] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int year : {2024, 2026}) {
    for (int m = 1; m <= 12; ++m) {
      int last = lengths[m] + (m == 2 && year == 2024 ? 1 : 0);
      for (int day = 1; day <= last; ++day) {
        int month = 1;
        DayTime d = SplitDayTime(CalendarToDayTime(m, day, 12, year), month, year);
        ASSERT_EQ(month, m) << year << "-" << m << "-" << day;
        ASSERT_EQ(d.day, day) << year << "-" << m << "-" << day;
        ASSERT_EQ(d.hour, 12);
      }
    }
  }
}

// Past the clock year's last day a time belongs to the next year, before day 1 to the last.
TEST(DayTime, PlaceInYear) {
  struct Case {
    double t;
    int clockYear;
    double placed;
    int year;
  } cases[] = {
      {366.25, 2026, 1.25, 2027}, {365.75, 2026, 365.75, 2026}, {366.25, 2024, 366.25, 2024},
      {367.5, 2024, 1.5, 2025},   {1.0, 2027, 1.0, 2027},       {0.75, 2027, 365.75, 2026},
      {0.75, 2025, 366.75, 2024}, {-2.5, 2027, 362.5, 2026},
  };
  for (const auto& c : cases) {
    YearTime y = PlaceInYear(c.t, c.clockYear);
    EXPECT_EQ(y.t, c.placed) << c.t << " " << c.clockYear;
    EXPECT_EQ(y.year, c.year) << c.t << " " << c.clockYear;
  }
}

TEST(DayTime, LeapRulesAndWholeDays) {
  EXPECT_TRUE(IsLeapYearEveryFourth(2100));
  EXPECT_FALSE(IsLeapYearGregorian(2100));
  EXPECT_TRUE(IsLeapYearGregorian(2000));
  EXPECT_EQ(YearLengthEveryFourth(2024), 366);
  EXPECT_EQ(YearLengthEveryFourth(2026), 365);
  EXPECT_EQ(WholeDay(-0.25), -1);
  EXPECT_EQ(WholeDay(-1.0), -1);
  EXPECT_EQ(WholeDay(0.0), 0);
  EXPECT_EQ(WholeDay(366.99), 366);
}

TEST(DayTime, FormatDayTime) {
  EXPECT_EQ(FormatDayTime(5, 9, 32), "05/0932");
  EXPECT_EQ(FormatDayTime(31, 23, 59), "31/2359");
  EXPECT_EQ(FormatDayTime(0, 0, 0), "00/0000");
  EXPECT_EQ(FormatDayTime(5, 9, 3), "05/0903");
  EXPECT_EQ(FormatDayTime(123, 10, 99), "12/1099");
  EXPECT_EQ(FormatDayTime(-5, 0, 0), "0-/0000");
}
