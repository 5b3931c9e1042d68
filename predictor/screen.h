// VELTA's screen and keyboard as a run meets them failing: a screen that cannot take what
// is shown, and a keyboard that cannot be read, end the run before any report file is
// replaced, with the reason; the stop then reaches standard error, as the screen cannot
// take it.
#pragma once

#include "common/console.h"

#include <string_view>

// Shows text, and what waits for the screen before it, at once (ShowNow), or stops the run
// (status 1) with the reason. `unshown` is text the operator must not lose, carried to
// standard error with the reason: the age warning.
void ShowOrStop(Console& console, std::string_view text = {}, std::string_view unshown = {});

// The stop for answers that ended before the station was entered: the end of the input, or
// a keyboard that cannot be read, with the system's reason.
[[noreturn]] void StopForNoStation(const Console& console);
