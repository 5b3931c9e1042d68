// One run of VELTA, from the command line to the report files.
#pragma once

#include "common/calendar.h"
#include "common/console.h"

#include <string>
#include <vector>

// The stop of a run that ran out of memory, fixed so that writing it needs none.
inline constexpr char veltaOutOfMemory[] = "Out of memory: the run stopped.\n";

// args are the command-line arguments after the program name: the designator, or exactly
// --help or --version. Files are read and written in folder. Returns the exit status: 0 for
// a report (or the help or version text), 1 for a stop without one, 2 for the usage line.
// No exception leaves it: memory running out, and anything unforeseen, is a stop too.
int RunVelta(const std::vector<std::string>& args, const ClockReading& clock, Console& console,
             const std::string& folder);
