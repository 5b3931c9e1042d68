#include "day_time.h"

#include "calendar.h"
#include "time_base.h"

#include <cmath>

static double Fraction(double x) { return x - std::trunc(x); }

// Whole part as an integer; values no listed time can reach are held at the int range.
static int WholePart(double x) {
  if (!(x > -2e9 && x < 2e9)) return x > 0 ? 2000000000 : -2000000000;
  return static_cast<int>(x);
}

DayTime SplitDayTime(double t, int& month, std::uint16_t clockYear) {
  if (!IsValidMonth(month)) month = 1;  // a month carried in must index the table
  int wholeDay = WholePart(t);
  DayTime out;
  double r;
  if (IsLeapYear(clockYear) && wholeDay == 60) {
    month = 2;
    out.day = 29;
    r = t;
  } else {
    if (IsLeapYear(clockYear) && wholeDay >= 61) {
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

// The decimal text cut to two characters; below 10 (negatives too) a "0" goes in front.
static std::string TwoCharacters(int value) {
  std::string text = std::to_string(value).substr(0, 2);
  if (value < 10) text = ("0" + text).substr(0, 2);
  return text;
}

std::string FormatDayTime(int day, int hour, int minute) {
  return TwoCharacters(day) + "/" + TwoCharacters(hour) + TwoCharacters(minute);
}
