#include "time_base.h"

#include "calendar.h"

double CalendarToDayTime(int month, int day, double hours, int year) {
  double dayTime = (daysBeforeMonth[static_cast<size_t>(month)] + day) + hours / 24;
  if (IsLeapYear(year) && month > 2) dayTime = dayTime + 1;
  return dayTime;
}

TimeBase ClockDayOfYear(const ClockReading& clock) {
  // Hundredths of a second are not used.
  double hours = clock.hour + clock.minute / 60.0 + clock.second / 3600.0;
  TimeBase time;
  time.nowDay = CalendarToDayTime(clock.month, clock.day, hours, clock.year);
  time.clockYear = static_cast<std::uint16_t>(clock.year);
  return time;
}
