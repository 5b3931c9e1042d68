#include "common/calendar.h"

#include <cmath>
#include <ctime>

// Days of a common year before each month; index 1 is January, index 0 is unused.
static constexpr std::int16_t daysBeforeMonth[13] = {0,   0,   31,  59,  90,  120, 151,
                                                     181, 212, 243, 273, 304, 334};

double CalendarToDayTime(int month, int day, double hours, int year) {
  double dayTime = (daysBeforeMonth[static_cast<size_t>(month)] + day) + hours / 24;
  if (IsLeapYearEveryFourth(year) && month > 2) dayTime = dayTime + 1;
  return dayTime;
}

std::int16_t DayOfYear(int year, int month, int day) {
  int dayOfYear = daysBeforeMonth[static_cast<size_t>(month)] + day;
  if (month > 2 && IsLeapYearGregorian(year)) dayOfYear += 1;
  return static_cast<std::int16_t>(dayOfYear);
}

long long DayNumber(int year, int month, int day) {
  long long before = year - 1LL;  // whole years before this one
  // The three quotients count the leap days of the years before: for 2025, 2024 / 4 - 2024 / 100 +
  // 2024 / 400 = 506 - 20 + 5 = 491.
  return before * 365 + before / 4 - before / 100 + before / 400 + DayOfYear(year, month, day);
}

static double Fraction(double x) { return x - std::trunc(x); }

static int Dropped(double x) { return WholeDay(x, DayRounding::towardZero); }

CalendarTime SplitDayTime(double t, int monthBefore, int year) {
  CalendarTime out;
  out.month = monthBefore >= 1 && monthBefore <= 12 ? monthBefore : 1;  // it indexes the table
  int wholeDay = Dropped(t);
  double r;
  if (IsLeapYearEveryFourth(year) && wholeDay == 60) {
    out.month = 2;
    out.day = 29;
    r = t;
  } else {
    if (IsLeapYearEveryFourth(year) && wholeDay >= 61) {
      t = t - 1;
      wholeDay = wholeDay - 1;
    }
    for (int m = 1; m <= 12; ++m)
      if (daysBeforeMonth[static_cast<size_t>(m)] < wholeDay) out.month = m;
    r = t - daysBeforeMonth[static_cast<size_t>(out.month)];
    out.day = Dropped(r);
  }
  double h = Fraction(r) * 24;
  out.hour = Dropped(h);
  double u = Fraction(h) * 60;
  out.minute = Dropped(u);
  return out;
}

ClockReading ReadClock() {
  // One reading of the time gives date and time of the same instant, so a run started at
  // midnight cannot pair one day's date with the next day's time.
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
          local.tm_hour,        local.tm_min,     local.tm_sec};
}

ClockReading UtcClockAt(long long seconds) {
  long long days = seconds / 86400, second = seconds % 86400;
  if (second < 0) {
    second += 86400;
    --days;
  }
  long long day = DayNumber(1970, 1, 1) + days;
  // A first guess never after the year sought, then counted up to it.
  int year = static_cast<int>(1970 + (days >= 0 ? days / 366 : days / 365 - 1));
  while (DayNumber(year + 1, 1, 1) <= day) ++year;
  int month = 12;
  while (DayNumber(year, month, 1) > day) --month;
  int dayOfMonth = static_cast<int>(day - DayNumber(year, month, 1)) + 1;
  int s = static_cast<int>(second);
  return {year, month, dayOfMonth, s / 3600, s / 60 % 60, s % 60};
}

// UTC is counted here rather than by the C library, whose conversion reads the local time
// zone's file first.
ClockReading ReadClockUtc() { return UtcClockAt(static_cast<long long>(std::time(nullptr))); }
