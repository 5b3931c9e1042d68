// The present moment as a day-of-year time, from the computer clock.
#pragma once

#include "common/calendar.h"
#include "common/clock.h"
#include "predictor/velta.h"

TimeBase ClockDayOfYear(const ClockReading& clock);
