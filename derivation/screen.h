// NODEFIT's screen as a run meets it failing: a screen that cannot take the dialogue ends
// the run with the run-time report at "screen", which then reaches standard error, as the
// screen cannot take it.
#pragma once

#include "common/console.h"

#include <string_view>

// Shows text at once (ShowNow), or ends the run with the system's code at "screen"
// (SystemError): a full screen file gives 101, one that gives no reason an I/O error.
void ShowOrStop(Console& console, std::string_view text);
