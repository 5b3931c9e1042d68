// The ending signals' rule set up as the system sees it, by wrapping sigaction at link
// time: by the first hold of the write phase for the fault signals, by the key wait for
// every ending signal. Every action is set while every ending signal is held back, so that a
// signal ignored at start is never caught, not even between taking it and giving its ignore
// back; a hold lets the fault signals through, and the caller's own mask comes back exactly.
#include "common/process.h"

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

sigset_t MaskNow() {
  sigset_t now;
  sigprocmask(SIG_BLOCK, nullptr, &now);
  return now;
}

bool Caught(int signalNumber) {
  struct sigaction now {};
  sigaction(signalNumber, nullptr, &now);
  return now.sa_handler != SIG_DFL && now.sa_handler != SIG_IGN;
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
  sigset_t maskBefore;
  sigemptyset(&maskBefore);
  sigaddset(&maskBefore, SIGUSR2);  // the caller's own, which must stay as it was
  sigprocmask(SIG_SETMASK, &maskBefore, nullptr);
  const int ignoredAtStart[] = {SIGINT, SIGRTMIN + 1, SIGBUS};
  for (int signalNumber : ignoredAtStart) signal(signalNumber, SIG_IGN);

  // The start catches nothing (its one action, SIGXFSZ ignored, never catches); the first
  // hold catches the faults and holds the rest.
  SetUpEndingSignals();
  recording = true;
  EXPECT_FALSE(Caught(SIGTERM));
  // A sanitized build's runtime catches the faults itself before the program starts.
  EXPECT_EQ(Caught(SIGSEGV), before[SIGSEGV].sa_handler != SIG_DFL);
  {
    HeldSignals held;
    {
      HeldSignals inner;  // nested: nothing more set, nothing given back early
    }
    sigset_t during = MaskNow();
    EXPECT_EQ(sigismember(&during, SIGTERM), 1);
    EXPECT_EQ(sigismember(&during, SIGRTMAX), 1);
    EXPECT_EQ(sigismember(&during, SIGSEGV), 0);  // a fault cannot wait
    EXPECT_TRUE(Caught(SIGSEGV));
    EXPECT_TRUE(Caught(SIGABRT));
    EXPECT_FALSE(Caught(SIGTERM));
  }
  EXPECT_TRUE(SameMask(MaskNow(), maskBefore));
  size_t faultCalls = calls.size();
  EXPECT_GE(faultCalls, 6u);

  // The key wait's: every ending signal.
  CatchEndingSignals();
  recording = false;
  EXPECT_GT(calls.size(), faultCalls + 30);
  for (const Call& call : calls) EXPECT_TRUE(call.heldAll) << strsignal(call.signalNumber);
  EXPECT_TRUE(SameMask(MaskNow(), maskBefore));
  for (int signalNumber : ignoredAtStart) {
    struct sigaction now {};
    sigaction(signalNumber, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN) << strsignal(signalNumber);
  }
  EXPECT_TRUE(Caught(SIGTERM));
  EXPECT_TRUE(Caught(SIGRTMAX));
  struct sigaction fileSize {};
  sigaction(SIGXFSZ, nullptr, &fileSize);
  EXPECT_EQ(fileSize.sa_handler, SIG_IGN);

  for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber)
    sigaction(signalNumber, &before[signalNumber], nullptr);
  sigemptyset(&maskBefore);
  sigprocmask(SIG_SETMASK, &maskBefore, nullptr);
}
