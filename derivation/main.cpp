// NODEFIT: derives a satellite's elements from two observed ascending-node crossings.
#include "common/calendar.h"
#include "common/process.h"
#include "derivation/nodefit_run.h"
#include "derivation/runtime_error.h"

// Gathers what the process is given and hands it to the run: the clock in UTC first, read
// once (the published element sets are timed by it), then the arguments and the console.
// The dialogue never clears the screen, so not even TERM is read from the environment.
int main(int argc, char** argv) try {
  ClockReading utcClock = ReadClockUtc();
  SetUpProcess({outOfMemoryCode, outOfMemoryReport});
  Console console = StandardConsole(nullptr);
  return RunNodefit(ProgramArguments(argc, argv), utcClock, console, ".");
} catch (...) {
  return ReportLastStop();  // the arguments could not even be gathered
}
