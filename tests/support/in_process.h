// Whole runs of the programs inside the test process, as their mains hand them over: the
// typed answers from a string, the screen caught in a string, neither one a terminal.
// Inline, because test_support links only common: each test binary links the program
// library it drives, and a runner it does not call asks for nothing at link time.
#pragma once

#include "common/calendar.h"
#include "common/console.h"
#include "derivation/nodefit_run.h"
#include "predictor/velta_run.h"
#include "tests/support/scratch.h"

#include <cerrno>
#include <ios>
#include <new>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <system_error>
#include <vector>

// Typed answers that give their text, then fail the way `failure` says at the next read: a
// keyboard that can no longer be read (ios, with the system's error number `error`), memory
// that ran out (memory), or an exception that no step of a run expects (other).
struct FailingKeyboard : std::streambuf {
  enum Failure { ios, memory, other };
  std::string text;
  Failure failure;
  int error;
  bool served = false;
  FailingKeyboard(std::string typed, Failure f, int e = EIO)
      : text(std::move(typed)), failure(f), error(e) {}
  int_type underflow() override {
    if (!served && !text.empty()) {
      served = true;
      setg(text.data(), text.data(), text.data() + text.size());
      return traits_type::to_int_type(text[0]);
    }
    if (failure == ios) throw std::ios_base::failure("read", {error, std::system_category()});
    if (failure == memory) throw std::bad_alloc();
    throw std::length_error("basic_string::_M_create");
  }
};

struct InProcessOutcome {
  int status;
  std::string screen;
};

// VELTA in the scratch station; by default at noon of 16 March 2026, a day after the
// worked example's first crossing.
inline InProcessOutcome RunVeltaInProcess(const Scratch& s, const std::vector<std::string>& args,
                                          const std::string& typed,
                                          const ClockReading& clock = {2026, 3, 16, 12, 0, 0}) {
  std::istringstream in(typed);
  std::ostringstream out;
  Console console{in, out, false, false, -1};
  int status = RunVelta(args, clock, console, s.station.string());
  return {status, out.str()};
}

// NODEFIT in the scratch station, without arguments.
inline InProcessOutcome RunNodefitInProcess(const Scratch& s, const std::string& typed) {
  std::istringstream in(typed);
  std::ostringstream out;
  Console console{in, out};
  int status = RunNodefit({}, ClockReading{}, console, s.station.string());
  return {status, out.str()};
}

// The same two runs with typed answers that fail after their text.
inline InProcessOutcome RunVeltaFailing(const Scratch& s, FailingKeyboard& typed) {
  std::istream in(&typed);
  std::ostringstream out;
  Console console{in, out, false, false, -1};
  int status = RunVelta({"F8"}, {2026, 3, 16, 12, 0, 0}, console, s.station.string());
  return {status, out.str()};
}
inline InProcessOutcome RunNodefitFailing(const Scratch& s, FailingKeyboard& typed) {
  std::istream in(&typed);
  std::ostringstream out;
  Console console{in, out};
  int status = RunNodefit({}, ClockReading{}, console, s.station.string());
  return {status, out.str()};
}
