// The fatal run-time report: one line "Runtime error NNN at PLACE." on the screen, never
// broken (the stop's reportLine), and the code NNN as the exit status, after a sentence that
// tells the operator what happened and what to do (broken at blanks where it is wider than
// the screen). Every failure a step of the derivation program meets and cannot go on from is
// thrown as a RuntimeStop to the run loop, which cleans up and writes it: its place and its
// cause are values until then, so the words are made from them and never from text read back.
#pragma once

#include "common/console.h"
#include "common/process.h"

#include <string>
#include <string_view>

inline constexpr int endOfInputCode = 100;      // the keyboard's input ended before an answer
inline constexpr int diskFullCode = 101;        // a write cut short by a full disk
inline constexpr int notANumberCode = 106;      // an answer that is not a number
inline constexpr int divisionByZeroCode = 200;  // crossings that give no period or precession
// A value out of its range: a whole number outside -32768 to 32767, or crossings that give
// elements no satellite has.
inline constexpr int rangeErrorCode = 201;
inline constexpr int outOfMemoryCode = 203;  // memory ran out (the classic heap overflow)
inline constexpr int unforeseenCode = 217;   // an exception no step of the run expects

// The report of a memory shortage, fixed so that writing it needs no memory.
inline constexpr char outOfMemoryReport[] = "Runtime error 203 at memory.\n";

// Where a run stopped, as the report names it.
enum class Where {
  designator,      // "designator": its answer
  answer,          // "first orbit, hour": an answer of a crossing
  repeatQuestion,  // "repeat question"
  elementFile,     // "F8.DAT": the element file, its name as ShownName shows it
  watchList,       // "WATCH.DAT"
  lock,            // "WATCH.DAT, lock": the lock of the files' folders
  screen,          // "screen"
  derivation,      // "derivation, period": a value the crossings cannot give
  named,           // a place named by its text: a file of element sets and its line, the
                   // command line
};

struct StopPlace {
  Where where;
  std::string name = {};  // an answer's crossing ("first orbit"); the element file's designator
  std::string_view part = {};  // the answer ("hour"); the value the derivation lacks ("period")
};

// The place as the report line names it.
std::string PlaceText(const StopPlace& place);

// What stopped the run, which the words tell.
enum class Cause {
  runtimeCode,  // a code of the program's own: 100, 106, 200, 201
  systemError,  // an errno value, told in the system's words whatever its number
  // A check's refusal, coded by the errno value that names the fault; its detail says what
  // the check found.
  designatorText,  // the designator breaks its rule: how
  fileKind,        // a file that is no regular file: what it is
  watchBlock,      // a watch-list block with fewer than four value lines: the line
  answersFile,     // a file to replace is the one the answers are read from
  appendOnly,      // a file to replace is append-only or immutable
  stickyFolder,    // another user's file in a shared (sticky) folder: the owner
  moved,           // a file moved or linked elsewhere while its temporary was written
};

// What NODEFIT's steps throw when the run cannot go on.
struct RuntimeStop {
  int code = 0;  // the report's NNN and the exit status
  Cause cause = Cause::runtimeCode;
  int error = 0;  // the errno value, for every cause but a run-time code
  StopPlace place;
  std::string detail = {};       // what a check found
  std::string explanation = {};  // the caller's words in place of the table's, line end included
};

// A stop with a code of the program's own; an explanation, given with its line end, takes
// the place of the table's words where the table has none for it.
[[noreturn]] void RuntimeError(int code, StopPlace place, std::string explanation = {});

// A stop at an errno value, coded as the system gave it (a full disk, ENOSPC, as 101
// wherever it is met; no value at all as an I/O error): what the system gave at a file, the
// screen or the keyboard, or a check's refusal (cause and detail).
[[noreturn]] void SystemError(int error, StopPlace place, Cause cause = Cause::systemError,
                              std::string detail = {});

// The same after the caller's explanation, given with its line end, for a stop the table
// has no words for: what was replaced.
[[noreturn]] void ExplainedSystemError(int error, std::string explanation, StopPlace place);

// The report line, line end included.
std::string RuntimeErrorText(int code, const std::string& place);

// The stop as the screen shows it: the explanation (the caller's, or the one table of
// explanations by cause and place in runtime_error.cpp), then the report line. After
// satellites saved earlier in the run it says "nothing more was written, the satellites
// before were saved" where it would say "nothing was written".
ProgramStop RuntimeErrorReport(const RuntimeStop& stop, bool earlierSaved = false);

// NODEFIT's screen as a run meets it failing: a screen that cannot take the dialogue ends
// the run with the run-time report at "screen", which then reaches standard error, as the
// screen cannot take it.
// Holds text for the screen until the run must wait (HoldForScreen), or ends the run with
// the system's code at "screen" (SystemError): a full screen file gives 101, one that gives
// no reason an I/O error. A failure met when the held text is sent is told the same way
// where it is met: before a read (the answers end with console.screenError set), before the
// lock, at the end of the run.
void ShowOrStop(Console& console, std::string_view text);
