// Running a real program on a pseudo-terminal, as an operator meets it: the program is the
// foreground job of the terminal, so Ctrl-C and Ctrl-Z typed on it reach the program, and
// a stop is a real stop; or it is started in the background, with &, and brought to the
// foreground later as the shell's fg does. Every wait has a deadline.
#pragma once

#include "tests/support/child.h"

#include <string>
#include <sys/types.h>
#include <termios.h>

// Of the plan, the program, its arguments, folder, clock, time zone and deadline hold; the
// terminal is its standard input, output and error.

struct PtyChild {
  pid_t leader = -1;          // the session leader that holds the terminal and reaps the job
  pid_t job = -1;             // the program: its pid is its process group too
  int master = -1;            // the keyboard and the screen, seen from the operator's side
  int slave = -1;             // kept open to read the terminal's modes at any time
  int report = -1;            // the leader sends the job's pid, then its wait status
  int control = -1;           // asks the leader to bring the job to the foreground
  struct termios initial {};  // the terminal's modes before the program started
  bool ended = false;         // the leader has told how the job ended
  std::string screen;         // all that was shown so far
  long long deadline = 0;     // steady-clock milliseconds
  bool fakeClock = false;     // libfaketime is preloaded
};

struct PtyOutcome {
  int status = -1;  // exit status, or -1 when the program ended by a signal or hung
  int signal = 0;   // the signal that ended it
  bool hung = false;
  std::string screen;
};

enum class JobStart {
  foreground,
  // As with & from an interactive shell: the shell keeps the terminal, in the modes of its
  // line editor (no echo, no line editing) while it waits at its prompt.
  background,
};

// False when the terminal or the processes could not be made. `typedBefore` is in the
// terminal's input before the program starts.
bool StartPty(const ChildPlan& plan, PtyChild& child, JobStart start = JobStart::foreground,
              const std::string& typedBefore = "");

// The shell's fg for a job started in the background: the terminal's modes back as they
// were before the program started, the terminal given to the job, and SIGCONT to it.
void BringToForeground(PtyChild& child);

// Sends keys as typed: "\r" is Enter, "\x03" Ctrl-C, "\x1a" Ctrl-Z, "\x04" Ctrl-D.
void TypeKeys(PtyChild& child, const std::string& keys);

// Reads the screen until it holds text after position from (or the deadline passes).
bool AwaitScreen(PtyChild& child, const std::string& text, size_t from = 0);

// Waits until the terminal is in raw mode (no line editing) or out of it.
bool AwaitRawMode(PtyChild& child, bool raw);

// Waits until the program is stopped (state T), or no longer stopped.
bool AwaitStopped(PtyChild& child, bool stopped);

// Reads the screen until the program ends, then reaps it; kills it at the deadline. The
// terminal stays open, so its modes can still be read.
PtyOutcome FinishPty(PtyChild& child);

// Kills what is left of the run and closes the terminal; safe to call more than once.
void EndPty(PtyChild& child);

struct termios TerminalModes(const PtyChild& child);
bool SameModes(const struct termios& a, const struct termios& b);
