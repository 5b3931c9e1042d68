// The signals that end a process by default, in one list, and the one rule both programs
// keep for them: the keyboard put back if the key wait has it raw, the noted temporaries
// removed, then the process ended by that same signal, so that its parent sees what
// happened. The rule is needed at two moments only, and is set up there: while the key wait
// holds the keyboard raw (CatchEndingSignals), and while temporaries exist (HeldSignals).
// At any other moment a signal's own default action does the same.
#pragma once

#include <csignal>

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

// Catches the signal with handler unless it is ignored; before gets the action it had.
void CatchUnlessIgnored(int signalNumber, void (*handler)(int), struct sigaction* before);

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
