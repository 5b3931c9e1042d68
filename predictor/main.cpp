// VELTA: predicts the passes of a polar-orbiting satellite near the ground station.
#include "common/clock.h"
#include "common/command_line.h"
#include "predictor/velta_run.h"

// Gathers what the process is given and hands it to the run: the clock first, read before
// anything else, then the arguments and the console.
int main(int argc, char** argv) {
  ClockReading clock = ReadClock();
  SetUpProcess();
  Console console = StandardConsole();
  return RunVelta(ProgramArguments(argc, argv), clock, console, ".");
}
