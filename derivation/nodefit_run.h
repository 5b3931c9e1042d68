// The element derivation program: one dialogue per satellite until the operator declines.
#pragma once

#include "common/calendar.h"
#include "common/console.h"
#include "common/files.h"
#include "derivation/derive.h"
#include "derivation/dialogue.h"

#include <string>
#include <vector>

// Runs the whole program against a console, with every file named inside `folder`. args
// are the command-line arguments after the program name: a first one of exactly --help or
// --version is answered, --tle runs that command (derivation/tle_run.h) at the UTC clock
// reading utcClock, any other is passed over. Returns the exit status: 0 for a normal end
// (or the help or version text), the fatal report's code otherwise, whose words say when
// satellites before were saved. No exception leaves it: memory running out, and anything
// unforeseen, is a fatal report too.
int RunNodefit(const std::vector<std::string>& args, const ClockReading& utcClock, Console& console,
               const std::string& folder);

// The save of a derivation, the dialogue's and --tle's alike: the element file of the two
// crossings and the watch list's values of the first, through SaveElementsAndWatchList.
void SaveDerivation(Console& console, RunFiles& files, const std::string& designator,
                    const CrossingEntry& first, const CrossingEntry& second,
                    const Derivation& derived);
