// The two arguments both programs answer alike, before anything else: --help and --version.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

// The release number of both programs, set once by the build.
extern const char* const programVersion;

// When the first argument is exactly "--help" or "--version", writes the usage text, or the
// program's name and release number, and returns the exit status 0. Any other command line,
// another spelling of these two included, gives nullopt: the program goes on as it would.
std::optional<int> AnswerHelpOrVersion(const std::vector<std::string>& args, const char* program,
                                       const char* usage, std::ostream& out);
