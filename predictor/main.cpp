// VELTA: predicts the passes of a polar-orbiting satellite near the ground station.
#include "common/calendar.h"
#include "common/process.h"
#include "predictor/velta_run.h"

#include <cstdlib>

// Gathers what the process is given and hands it to the run: the clock first, read before
// anything else, then the arguments and the console, with the one thing of the environment
// it reads, TERM: whether the screen can be cleared.
int main(int argc, char** argv) try {
  ClockReading clock = ReadClock();
  SetUpProcess({1, veltaOutOfMemory});
  Console console = StandardConsole(std::getenv("TERM"));
  return RunVelta(ProgramArguments(argc, argv), clock, console, ".");
} catch (...) {
  return ReportLastStop();  // the arguments could not even be gathered
}
