// The calendar and the clock: both leap rules, day-of-year times, and the computer's
// clock read once.
#pragma once

#include <cmath>
#include <cstdint>

// The calendar of both programs: the month table, and each program's leap rule with what
// it counts by it. The predictor's, every fourth year, gives day-of-year times (the whole
// part is the day of the year, 1 January = day 1, the fraction the time of day) and their
// split back into month, day, hour and minute; the derivation's, the Gregorian, gives the
// day of the year and an unbroken count of days.
// The predictor's rule: every year divisible by 4 is a leap year, 2100 included.
inline constexpr bool IsLeapYearEveryFourth(int year) { return year % 4 == 0; }
inline constexpr int YearLengthEveryFourth(int year) {
  return IsLeapYearEveryFourth(year) ? 366 : 365;
}

// The derivation's rule: the full Gregorian calendar.
inline constexpr bool IsLeapYearGregorian(int year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// Day-of-year time of a date and a time of day in hours, by the every-fourth-year rule:
// a date after February of a leap year is one day later. The month must be 1 to 12.
double CalendarToDayTime(int month, int day, double hours, int year);

// Day of the year, 1 January = 1, by the Gregorian rule. The day is not held to its
// month's length: 31 February counts on into March.
std::int16_t DayOfYear(int year, int month, int day);

// The date's place in an unbroken count of days by the Gregorian rule, 1 January of year 1
// being day 1; the day counts on past its month's end as in DayOfYear. The difference of
// two is the real number of days between the dates, across years and leap days.
long long DayNumber(int year, int month, int day);

// The ways a day-of-year time becomes a whole day. down: toward minus infinity, the day a
// moment lies on, so that 31 December of last year, day 0.75, lies on day 0 and a moment
// before it on day -1. towardZero: the fraction dropped, as the report's day, hour and
// minute are. nearest: halves away from zero, as the age of the elements and the search
// window's middle day are taken.
enum class DayRounding { down, towardZero, nearest };

// The one way a day-of-year time, or an hour or minute of one, is taken whole. Values no
// listed time can reach (a NaN too) are held at +-2,000,000,000. Inline: the pass search
// takes one at every orbit.
inline int WholeDay(double t, DayRounding rounding) {
  if (!(t > -2e9 && t < 2e9)) return t > 0 ? 2000000000 : -2000000000;
  double whole = std::trunc(t);
  double rest = t - whole;  // exact, so that a half is told as such
  if (rounding == DayRounding::down && rest < 0) whole -= 1;
  if (rounding == DayRounding::nearest && rest >= 0.5) whole += 1;
  if (rounding == DayRounding::nearest && rest <= -0.5) whole -= 1;
  return static_cast<int>(whole);
}

// A day-of-year time split back into the calendar.
struct CalendarTime {
  int month = 1, day = 0, hour = 0, minute = 0;
};

// The inverse of CalendarToDayTime: month, day of month, hour and minute of t in `year`.
// A time before day 1 names no month of its own and keeps `monthBefore`, the month the
// caller showed last (January when it is no month). Fractions are dropped at every stage,
// so a time a hair short of a whole minute shows the previous minute.
CalendarTime SplitDayTime(double t, int monthBefore, int year);

// The computer clock: local date and time, both from one reading.
struct ClockReading {
  int year = 0, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
};

ClockReading ReadClock();

// The same reading in UTC, for what is timed by UTC (NODEFIT's published element sets).
ClockReading ReadClockUtc();
// The UTC date and time of an instant given in seconds since 1970 (before it, negative).
ClockReading UtcClockAt(long long seconds);
