// The element derivation program: one dialogue per satellite until the operator declines.
#pragma once

#include "common/console.h"

#include <string>

// Runs the whole program against a console, with every file named inside `folder`.
// Returns the exit status: 0 for a normal end, the fatal report's code otherwise.
int RunNodefit(Console& console, const std::string& folder);
