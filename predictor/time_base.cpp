/*
 * Converts the clock reading into a fractional day of its own year.
 */
#include "predictor/time_base.h"

TimeBase ClockDayOfYear(const ClockReading& clock) {
  // 18:30:36 gives 18 + 0.5 + 0.01 = 18.51 hours.
  double hours = clock.hour + clock.minute / 60.0 + clock.second / 3600.0;
  TimeBase time;
  time.nowDay = CalendarToDayTime(clock.month, clock.day, hours, clock.year);
  time.clockYear = static_cast<std::uint16_t>(clock.year);
  return time;
}
