#include "common/calendar.h"

#include <cmath>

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
  return before * 365 + before / 4 - before / 100 + before / 400 + DayOfYear(year, month, day);
}

static double Fraction(double x) { return x - std::trunc(x); }

// Whole part toward zero as an integer; values no listed time can reach are held at the
// int range.
static int WholePart(double x) {
  if (!(x > -2e9 && x < 2e9)) return x > 0 ? 2000000000 : -2000000000;
  return static_cast<int>(x);
}

DayTime SplitDayTime(double t, int& month, int year) {
  if (!IsValidMonth(month)) month = 1;  // a month carried in must index the table
  int wholeDay = WholePart(t);
  DayTime out;
  double r;
  if (IsLeapYearEveryFourth(year) && wholeDay == 60) {
    month = 2;
    out.day = 29;
    r = t;
  } else {
    if (IsLeapYearEveryFourth(year) && wholeDay >= 61) {
      t = t - 1;
      wholeDay = wholeDay - 1;
    }
    for (int m = 1; m <= 12; ++m)
      if (daysBeforeMonth[static_cast<size_t>(m)] < wholeDay) month = m;
    r = t - daysBeforeMonth[static_cast<size_t>(month)];
    out.day = WholePart(r);
  }
  double h = Fraction(r) * 24;
  out.hour = WholePart(h);
  double u = Fraction(h) * 60;
  out.minute = WholePart(u);
  return out;
}
