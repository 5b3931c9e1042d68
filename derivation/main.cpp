// NODEFIT: derives a satellite's elements from two observed ascending-node crossings.
#include "common/command_line.h"
#include "derivation/nodefit_run.h"

// Gathers what the process is given and hands it to the run: the arguments and the console.
int main(int argc, char** argv) {
  SetUpProcess();
  Console console = StandardConsole();
  return RunNodefit(ProgramArguments(argc, argv), console, ".");
}
