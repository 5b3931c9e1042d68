#include "common/command_line.h"

#include <ostream>

const char* const programVersion = PROGRAM_VERSION;

std::optional<int> AnswerHelpOrVersion(const std::vector<std::string>& args, const char* program,
                                       const char* usage, std::ostream& out) {
  if (args.empty()) return std::nullopt;
  if (args[0] == "--help") {
    out << usage << std::flush;
    return 0;
  }
  if (args[0] == "--version") {
    out << program << ' ' << programVersion << '\n' << std::flush;
    return 0;
  }
  return std::nullopt;
}
