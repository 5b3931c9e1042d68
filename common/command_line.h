// What both programs' mains do alike, and the two arguments both answer alike before
// anything else: --help and --version.
#pragma once

#include "common/console.h"

#include <optional>
#include <string>
#include <vector>

// The release number of both programs, set once by the build.
extern const char* const programVersion;

// The arguments after the program's name.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// The standard streams as the console, with which of them are terminals; standard error
// takes what the screen cannot. `term` is the TERM of the environment, or null: a terminal
// is cleared only when it names one that can be (set, not empty, not "dumb").
Console StandardConsole(const char* term);

// How a program ends when even its run function cannot report a stop: memory exhausted
// before the run or while an exception is made, or an exception that escapes. A text fixed
// in the program, so that writing it needs no memory, and its exit status.
struct LastStop {
  int status;
  const char* message;
};

// The process set up the same way for both programs: the C++ standard streams apart from C's
// stdio, each with a buffer of its own that the programs flush where a line must show, the
// ending signals' one rule (signals.h: the keyboard put back, the temporaries removed,
// SIGXFSZ ignored so that a write past a size limit is reported), and the last stop in
// place of the standard library's abort.
void SetUpProcess(LastStop lastStop);

// Writes the last stop to the screen, and to standard error as well when the screen
// cannot take it, without allocating; returns its status. For a main's last catch.
int ReportLastStop() noexcept;

// When the first argument is exactly "--help" or "--version", writes the usage text, or the
// program's name and release number, and returns the exit status: 0, or 1 with a line on
// standard error when the screen cannot take it. Any other command line, another spelling
// of these two included, gives nullopt: the program goes on as it would.
std::optional<int> AnswerHelpOrVersion(const std::vector<std::string>& args, const char* program,
                                       const char* usage, Console& console);
