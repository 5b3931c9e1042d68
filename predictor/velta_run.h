// One run of VELTA, from the command line to the report files.
#pragma once

#include "common/clock.h"
#include "common/console.h"

#include <string>
#include <vector>

// args are the command-line arguments after the program name: the designator, or exactly
// --help or --version. Files are read and written in folder. Returns the exit status: 0 for
// a report (or the help or version text), 1 for a stop without one, 2 for the usage line.
int RunVelta(const std::vector<std::string>& args, const ClockReading& clock, Console& console,
             const std::string& folder);
