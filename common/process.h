// The process: its set-up with --help and --version, the ending signals, and the stop
// that ends a run.
#pragma once

#include "common/console.h"

#include <csignal>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How a run stops early: the text to show and the exit status, carried up to the program's
// run function, which hands it to ReportStop. One rule for both programs.
struct ProgramStop {
  int status = 0;
  std::string message;  // written to the screen, line ends included, fit to its width
  // Written after the message as it stands, never broken however long the name in it:
  // NODEFIT's "Runtime error NNN at PLACE.", the line a script reads the stop by.
  std::string reportLine = {};
};

// "Cannot <verb> NAME: reason.\n", the name as ShownName shows it.
std::string CannotText(std::string_view verb, std::string_view name, std::string_view reason);

// Writes the stop once, the message's lines fit to the screen (FitLines) and then the
// report line, to the screen; when the screen cannot take it (closed, full, or failed
// already) to standard error as well, so that it is never lost. Returns its status.
int ReportStop(Console& console, const ProgramStop& stop);

// ReportStop for a text fixed in the program, which needs no memory to be written: the
// report of a memory shortage.
int ReportFixedStop(Console& console, int status, std::string_view message) noexcept;

// What both programs' mains do alike, and the two arguments both answer alike before
// anything else: --help and --version.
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
// ending signals' one rule (process.h: the keyboard put back, the temporaries removed,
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

// The signals that end a process by default, in one list, and the one rule both programs
// keep for them: the keyboard put back if the key wait has it raw, the noted temporaries
// removed, then the process ended by that same signal, so that its parent sees what
// happened. The rule is needed at two moments only, and is set up there: while the key wait
// holds the keyboard raw (CatchEndingSignals), and while temporaries exist (HeldSignals).
// At any other moment a signal's own default action does the same.
// Every signal whose default action ends the process and that can be caught, the real-time
// ones SIGRTMIN to SIGRTMAX included. SIGXFSZ is not one: it is ignored, so that a write
// past a file-size limit fails with EFBIG and is reported like any other failure.
sigset_t EndingSignals();

// Ignores SIGXFSZ from the start of the process to its end.
void SetUpEndingSignals();

// Gives every ending signal the rule above, once for the process (later calls do nothing).
// A signal ignored when the process starts (a shell's trap '') stays ignored, without a
// moment caught. A fault signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS)
// ends the process the same way: its default action, a core, once the terminal is back.
void CatchEndingSignals();

// Gives the signal the handler (SIG_DFL, SIG_IGN or a function), with no other signal masked
// while it runs; `before`, when given, gets the action it had. Async-signal-safe: the handlers
// that end or stop the process call it.
int SetSignalAction(int signalNumber, void (*handler)(int), struct sigaction* before = nullptr);

// Holds every ending signal back while it lives (the write phase, from the first temporary
// to the last rename and clean-up): one that comes meanwhile is delivered once the files
// are whole or gone, and ends the process then by its default action. The fault signals
// cannot wait (the system ends a process whose fault is held): they get the rule instead,
// set up by the first hold of the process. A hold within a hold does nothing; the outermost
// gives the caller's own mask back exactly.
struct HeldSignals {
  sigset_t old;
  bool outermost = false;
  HeldSignals();
  ~HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;
};
