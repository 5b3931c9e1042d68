// VELTA: predicts the passes of a polar-orbiting satellite near the ground station.
#include "common/clock.h"
#include "common/console.h"
#include "common/temporaries.h"
#include "predictor/velta_run.h"

#include <iostream>
#include <unistd.h>

int main(int argc, char** argv) {
  ClockReading clock = ReadClock();
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  Console console{std::cin, std::cout, isatty(0) == 1, isatty(1) == 1, 0};
  // A run ended by a signal while it writes its report leaves no temporary behind.
  SetUpFileSignals();
  return RunVelta(args, clock, console, ".");
}
