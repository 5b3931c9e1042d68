// NODEFIT: derives a satellite's elements from two observed ascending-node crossings.
#include "common/command_line.h"
#include "common/console.h"
#include "common/temporaries.h"
#include "derivation/nodefit_run.h"

#include <iostream>
#include <unistd.h>

namespace {
const char usage[] =
    "Usage: NODEFIT             new elements from two node crossings, beside WATCH.DAT\n"
    "       NODEFIT --help      this text\n"
    "       NODEFIT --version   the program's name and release number\n"
    "The dialogue, the files and the exit statuses: man NODEFIT\n";
}  // namespace

// Only a first argument of exactly --help or --version means anything; the dialogue takes
// no arguments and every other one is passed over.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (std::optional<int> status = AnswerHelpOrVersion(args, "NODEFIT", usage, std::cout))
    return *status;
  Console console{std::cin, std::cout, ::isatty(STDIN_FILENO) != 0, ::isatty(STDOUT_FILENO) != 0,
                  STDIN_FILENO, &std::cerr};
  // A run ended by a signal while it writes leaves no temporary behind.
  SetUpFileSignals();
  return RunNodefit(console, ".");
}
