// Day-of-year time to calendar fields, and the DD/HHMM time text of the report.
#pragma once

#include <cstdint>
#include <string>

struct DayTime {
  int day = 0, hour = 0, minute = 0;
};

// Splits t into day of month, hour and minute; `month` is replaced when a month
// qualifies and kept otherwise (a time before day 1). Fractions are dropped at every
// stage, so a time a hair short of a whole minute shows the previous minute.
DayTime SplitDayTime(double t, int& month, std::uint16_t clockYear);

// Seven characters: day, "/", hour and minute, each as two characters.
std::string FormatDayTime(int day, int hour, int minute);
