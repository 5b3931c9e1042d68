#include "common/process.h"

#include "common/console.h"
#include "common/files.h"

namespace {
// Every signal whose default action ends the process, but SIGKILL and SIGSTOP, which cannot
// be caught, SIGXFSZ, which is ignored, and the real-time ones, a range added where the set
// is made.
constexpr int endingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE, SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,  SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

// The signals a fault raises in the process itself, which no mask may hold back.
constexpr int faultSignals[] = {SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSYS};

// Only async-signal-safe work: tcsetattr, unlink, sigaction, raise.
extern "C" void EndBySignal(int signalNumber) {
  PutKeyboardBack();
  RemoveNotedTemporaries();
  SetSignalAction(signalNumber, SIG_DFL);
  ::raise(signalNumber);  // blocked inside the handler: the default action as it returns
}

// Puts the rule in place of a signal's default action; one that is ignored or handled
// already gets its own back. One call for the usual case, a signal at its default; the
// caller holds the signals back meanwhile, so that an ignored one is never caught.
void TakeIfDefault(int signalNumber, void (*handler)(int)) {
  struct sigaction old {};
  if (SetSignalAction(signalNumber, handler, &old) != 0) return;
  if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL)
    ::sigaction(signalNumber, &old, nullptr);
}

bool everyCaught = false, faultsCaught = false;
int holds = 0;  // how deep the holds now alive are nested
}  // namespace

sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signalNumber : endingSignals) sigaddset(&set, signalNumber);
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
    sigaddset(&set, signalNumber);
  return set;
}

void SetUpEndingSignals() { TakeIfDefault(SIGXFSZ, SIG_IGN); }

void CatchEndingSignals() {
  if (everyCaught) return;
  everyCaught = faultsCaught = true;
  sigset_t ending = EndingSignals(), old;
  ::sigprocmask(SIG_BLOCK, &ending, &old);
  for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber)
    if (sigismember(&ending, signalNumber) == 1) TakeIfDefault(signalNumber, EndBySignal);
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

int SetSignalAction(int signalNumber, void (*handler)(int), struct sigaction* before) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  return ::sigaction(signalNumber, &action, before);
}

HeldSignals::HeldSignals() {
  if (holds++ > 0) return;
  outermost = true;
  sigset_t held = EndingSignals();
  if (faultsCaught)
    for (int signalNumber : faultSignals) sigdelset(&held, signalNumber);
  ::sigprocmask(SIG_BLOCK, &held, &old);
  if (faultsCaught) return;
  // The first hold: the fault signals get the rule while they too are held, so that one
  // ignored at start is never caught; then they are let through.
  faultsCaught = true;
  for (int signalNumber : faultSignals) TakeIfDefault(signalNumber, EndBySignal);
  sigset_t now;
  sigorset(&now, &old, &held);
  for (int signalNumber : faultSignals)
    if (sigismember(&old, signalNumber) != 1) sigdelset(&now, signalNumber);
  ::sigprocmask(SIG_SETMASK, &now, nullptr);
}

HeldSignals::~HeldSignals() {
  --holds;
  if (outermost) ::sigprocmask(SIG_SETMASK, &old, nullptr);
}
