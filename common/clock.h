// The computer clock: local date and time, both from one reading.
#pragma once

struct ClockReading {
  int year = 0, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
};

ClockReading ReadClock();

// The same reading in UTC, for what is timed by UTC (NODEFIT's published element sets).
ClockReading ReadClockUtc();
