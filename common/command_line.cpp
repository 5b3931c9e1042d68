#include "common/command_line.h"

#include "common/signals.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <unistd.h>

const char* const programVersion = PROGRAM_VERSION;

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

Console StandardConsole() {
  return Console{std::cin,     std::cout, ::isatty(STDIN_FILENO) == 1, ::isatty(STDOUT_FILENO) == 1,
                 STDIN_FILENO, &std::cerr};
}

void SetUpProcess() {
  std::ios::sync_with_stdio(false);
  SetUpEndingSignals();
}

std::optional<int> AnswerHelpOrVersion(const std::vector<std::string>& args, const char* program,
                                       const char* usage, Console& console) {
  if (args.empty() || (args[0] != "--help" && args[0] != "--version")) return std::nullopt;
  errno = 0;
  if (args[0] == "--help")
    console.out << usage << std::flush;
  else
    console.out << program << ' ' << programVersion << '\n' << std::flush;
  if (console.out) return 0;
  const char* why = errno ? std::strerror(errno) : "the screen cannot be written";
  if (console.err)
    *console.err << program << ": " << args[0].substr(2) << ": " << why << '\n' << std::flush;
  return 1;
}
