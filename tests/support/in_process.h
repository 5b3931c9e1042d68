// Whole runs of the programs inside the test process, as their mains hand them over: the
// typed answers from a string, the screen caught in a string, neither one a terminal.
// Inline, because test_support links only common: each test binary links the program
// library it drives, and a runner it does not call asks for nothing at link time.
#pragma once

#include "common/clock.h"
#include "common/console.h"
#include "derivation/nodefit_run.h"
#include "predictor/velta_run.h"
#include "tests/support/scratch.h"

#include <sstream>
#include <string>
#include <vector>

struct InProcessOutcome {
  int status;
  std::string screen;
};

// VELTA in the scratch station; by default at noon of 16 March 2026, a day after the
// worked example's first crossing.
inline InProcessOutcome RunVeltaInProcess(const Scratch& s, const std::vector<std::string>& args,
                                          const std::string& typed,
                                          const ClockReading& clock = {2026, 3, 16, 12, 0, 0}) {
  std::istringstream in(typed);
  std::ostringstream out;
  Console console{in, out, false, false, -1};
  int status = RunVelta(args, clock, console, s.station.string());
  return {status, out.str()};
}

// NODEFIT in the scratch station, without arguments.
inline InProcessOutcome RunNodefitInProcess(const Scratch& s, const std::string& typed) {
  std::istringstream in(typed);
  std::ostringstream out;
  Console console{in, out};
  int status = RunNodefit({}, console, s.station.string());
  return {status, out.str()};
}
