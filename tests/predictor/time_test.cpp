#include "predictor/report_time.h"
#include "predictor/search.h"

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
    // Exact comparison holds because quarter days are exact in binary; the 12:00:59 row spells out
    // its sum.
    EXPECT_EQ(t.nowDay, c.nowDay) << c.clock.year << "-" << c.clock.month << "-" << c.clock.day;
    EXPECT_EQ(t.clockYear, c.clock.year);
  }
  double lastMoment = ClockDayOfYear({2024, 12, 31, 23, 59, 59}).nowDay;
  EXPECT_LT(lastMoment, 367);
  EXPECT_GT(lastMoment, 366.999);
}

// Past the clock year's last day a time belongs to the next year, before day 1 to the last.
TEST(ReportTime, PlaceInYear) {
  // 366.25 in 2026 loses 365 days and becomes 1.25 of 2027; 0.75 in 2025 gains the 366 of 2024,
  // the year it lands in.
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

// Fields are two characters wide with no range check: 123 is cut to 12, minute 99 passes.
TEST(ReportTime, TimeColumnText) {
  EXPECT_EQ(TimeColumnText(5, 9, 32), "05/0932");
  EXPECT_EQ(TimeColumnText(31, 23, 59), "31/2359");
  EXPECT_EQ(TimeColumnText(0, 0, 0), "00/0000");
  EXPECT_EQ(TimeColumnText(5, 9, 3), "05/0903");
  EXPECT_EQ(TimeColumnText(123, 10, 99), "12/1099");
  EXPECT_EQ(TimeColumnText(-5, 0, 0), "0-/0000");
}
