// The ending signals' rule set up as the system sees it, by wrapping sigaction at link
// time: every action is set while every ending signal is held back, so that a signal ignored
// at start is never caught, not even between taking it and giving its ignore back, and the
// caller's own mask comes back exactly.
#include "common/signals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace {
struct Call {
  int signalNumber;
  bool heldAll;  // every ending signal blocked when the action was set
};
bool recording = false;
std::vector<Call> calls;

bool EndingSignalsHeld() {
  sigset_t now, ending = EndingSignals();
  sigprocmask(SIG_BLOCK, nullptr, &now);
  for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber)
    if (sigismember(&ending, signalNumber) == 1 && sigismember(&now, signalNumber) != 1)
      return false;
  return true;
}

bool SameMask(const sigset_t& a, const sigset_t& b) {
  for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber)
    if (sigismember(&a, signalNumber) != sigismember(&b, signalNumber)) return false;
  return true;
}
}  // namespace

extern "C" int __real_sigaction(int, const struct sigaction*, struct sigaction*);
extern "C" int __wrap_sigaction(int signalNumber, const struct sigaction* action,
                                struct sigaction* old) {
  if (recording && action) calls.push_back({signalNumber, EndingSignalsHeld()});
  return __real_sigaction(signalNumber, action, old);
}

TEST(SignalSetUp, EveryActionIsSetWithTheEndingSignalsHeld) {
  std::vector<struct sigaction> before(NSIG);
  for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber)
    sigaction(signalNumber, nullptr, &before[signalNumber]);
  sigset_t maskBefore, maskAfter;
  sigemptyset(&maskBefore);
  sigaddset(&maskBefore, SIGUSR2);  // the caller's own, which must stay as it was
  sigprocmask(SIG_SETMASK, &maskBefore, nullptr);
  const int ignoredAtStart[] = {SIGINT, SIGRTMIN + 1};
  for (int signalNumber : ignoredAtStart) signal(signalNumber, SIG_IGN);

  recording = true;
  SetUpEndingSignals();
  recording = false;
  sigprocmask(SIG_SETMASK, nullptr, &maskAfter);

  EXPECT_GT(calls.size(), 30u);
  for (const Call& call : calls) EXPECT_TRUE(call.heldAll) << strsignal(call.signalNumber);
  EXPECT_TRUE(SameMask(maskAfter, maskBefore));
  struct sigaction now {};
  for (int signalNumber : ignoredAtStart) {
    sigaction(signalNumber, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN) << strsignal(signalNumber);
  }
  sigaction(SIGTERM, nullptr, &now);
  EXPECT_NE(now.sa_handler, SIG_DFL);

  for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber)
    sigaction(signalNumber, &before[signalNumber], nullptr);
  sigemptyset(&maskBefore);
  sigprocmask(SIG_SETMASK, &maskBefore, nullptr);
}
