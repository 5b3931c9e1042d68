#include "common/signals.h"

#include "common/key_wait.h"
#include "common/temporary_registry.h"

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

// Only async-signal-safe work: tcsetattr, unlink, sigaction, raise.
extern "C" void EndBySignal(int signalNumber) {
  PutKeyboardBack();
  RemoveNotedTemporaries();
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  ::sigaction(signalNumber, &standard, nullptr);
  ::raise(signalNumber);  // blocked inside the handler: the default action as it returns
}

// Puts `action` in place of a signal's default action; one that is ignored or handled
// already gets its own back. One call for the usual case, a signal at its default; the
// caller holds the signals back meanwhile, so that an ignored one is never caught.
void TakeIfDefault(int signalNumber, const struct sigaction& action) {
  struct sigaction old {};
  if (::sigaction(signalNumber, &action, &old) != 0) return;
  if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL)
    ::sigaction(signalNumber, &old, nullptr);
}
}  // namespace

sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signalNumber : endingSignals) sigaddset(&set, signalNumber);
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
    sigaddset(&set, signalNumber);
  return set;
}

void SetUpEndingSignals() {
  HeldSignals held;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  TakeIfDefault(SIGXFSZ, ignore);
  struct sigaction end {};
  end.sa_handler = EndBySignal;
  sigemptyset(&end.sa_mask);
  sigset_t ending = EndingSignals();
  for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber)
    if (sigismember(&ending, signalNumber) == 1) TakeIfDefault(signalNumber, end);
}

void CatchUnlessIgnored(int signalNumber, void (*handler)(int), struct sigaction* before) {
  ::sigaction(signalNumber, nullptr, before);
  if (before->sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  ::sigaction(signalNumber, &action, nullptr);
}

HeldSignals::HeldSignals() {
  sigset_t set = EndingSignals();
  ::sigprocmask(SIG_BLOCK, &set, &old);
}

HeldSignals::~HeldSignals() { ::sigprocmask(SIG_SETMASK, &old, nullptr); }
