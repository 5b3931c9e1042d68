// Day-of-year times: the whole part is the day of the year (1 January is day 1), the
// fraction the time of day. Every year divisible by 4 is taken as a leap year.
#pragma once

#include "clock.h"
#include "velta.h"

inline constexpr bool IsLeapYear(int year) { return year % 4 == 0; }

double CalendarToDayTime(int month, int day, double hours, int year);
TimeBase ClockDayOfYear(const ClockReading& clock);
