// The signals that end a process by default, in one list, and the one rule both programs
// keep for them: the keyboard put back if the key wait has it raw, the noted temporaries
// removed, then the process ended by that same signal, so that its parent sees what
// happened. The key wait and the file layer take no ending signal of their own.
#pragma once

#include <csignal>

// Every signal whose default action ends the process and that can be caught, the real-time
// ones SIGRTMIN to SIGRTMAX included. SIGXFSZ is not one: it is ignored, so that a write
// past a file-size limit fails with EFBIG and is reported like any other failure.
sigset_t EndingSignals();

// Gives every ending signal the rule above and ignores SIGXFSZ. A signal ignored when the
// process starts (a shell's trap '') stays ignored, without a moment caught. A fault
// signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS) ends the process the
// same way: its default action, a core, once the terminal is back.
void SetUpEndingSignals();

// Catches the signal with handler unless it is ignored; before gets the action it had.
void CatchUnlessIgnored(int signalNumber, void (*handler)(int), struct sigaction* before);

// Holds every ending signal back while it lives (a temporary being made and noted, the
// renames of a commit), then gives the caller's own mask back exactly.
struct HeldSignals {
  sigset_t old;
  HeldSignals();
  ~HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;
};
