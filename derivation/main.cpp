#include "console.h"
#include "run.h"

#include <iostream>
#include <unistd.h>

int main() {
  Console console{std::cin, std::cout, ::isatty(STDIN_FILENO) != 0, ::isatty(STDOUT_FILENO) != 0,
                  STDIN_FILENO, &std::cerr};
  return RunNodefit(console, ".");
}
