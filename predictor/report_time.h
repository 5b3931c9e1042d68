// The dates the report shows: a day-of-year time of the clock's year placed in the year it
// falls in, and the DD/HHMM time text.
#pragma once

#include <string>

// A day-of-year time and the year whose leap day applies to it.
struct YearTime {
  double t = 0;
  int year = 0;
};

// Past the clock's last day a time belongs to the next year, before its day 1 to the
// previous one; each is counted from that year's start.
YearTime PlaceInYear(double t, int clockYear);

// Seven characters: day, "/", hour and minute, each as two characters.
std::string TimeColumnText(int day, int hour, int minute);
