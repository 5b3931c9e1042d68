#include "common/process.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <unistd.h>

const char* const programVersion = PROGRAM_VERSION;

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

Console StandardConsole(const char* term) {
  Console console{
      std::cin,     std::cout, ::isatty(STDIN_FILENO) == 1, ::isatty(STDOUT_FILENO) == 1,
      STDIN_FILENO, &std::cerr};
  console.outFd = STDOUT_FILENO;
  std::string_view type = term ? term : "";
  console.outClears = console.outIsTerminal && !type.empty() && type != "dumb";
  return console;
}

namespace {
LastStop theLastStop = {1, ""};

// What the standard library would abort with ends here. A temporary in hand at that moment
// stays, as after a kill: the old files are untouched, and the next run removes it.
[[noreturn]] void EndAtLastStop() { ::_exit(ReportLastStop()); }
}  // namespace

int ReportLastStop() noexcept {
  // The C++ streams may be half made when memory ran out: the descriptors are written.
  std::string_view message = theLastStop.message;
  if (WriteWhole(STDOUT_FILENO, message) != 0) WriteWhole(STDERR_FILENO, message);
  return theLastStop.status;
}

void SetUpProcess(LastStop lastStop) {
  theLastStop = lastStop;
  std::set_terminate(EndAtLastStop);
  std::ios::sync_with_stdio(false);
  SetUpEndingSignals();
}

std::optional<int> AnswerHelpOrVersion(const std::vector<std::string>& args, const char* program,
                                       const char* usage, Console& console) {
  if (args.empty() || (args[0] != "--help" && args[0] != "--version")) return std::nullopt;
  std::string text = usage;
  if (args[0] == "--version") text = std::string(program) + ' ' + programVersion + '\n';
  int error = ShowNow(console, text);
  if (error == 0) return 0;
  if (console.err)
    *console.err << program << ": " << args[0].substr(2) << ": " << std::strerror(error) << '\n'
                 << std::flush;
  return 1;
}
