// The present moment as a day-of-year time, from the computer clock.
#pragma once

#include "calendar.h"
#include "clock.h"
#include "velta.h"

TimeBase ClockDayOfYear(const ClockReading& clock);
