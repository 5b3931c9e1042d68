// The fatal run-time report: one line "Runtime error NNN at PLACE." on the screen, never
// broken (the stop's reportLine), and the code NNN as the exit status, after a sentence that
// tells the operator what happened and what to do (broken at blanks where it is wider than
// the screen). Every failure the derivation program cannot go on from ends here, thrown as
// a ProgramStop to the run loop, which cleans up and writes it.
#pragma once

#include "common/stop.h"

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

// The report's text, line end included.
std::string RuntimeErrorText(int code, const std::string& place);

// What the place of a stop is, for its explanation. A place's text tells it ("designator",
// "first orbit, hour", "WATCH.DAT, lock", "derivation, period", a file's name); the kinds
// from designatorText on are given by the check that knows them.
enum class StopKind {
  fromPlace,
  designatorText,  // the designator breaks its rule; the detail says how
  fileKind,        // a file that is no regular file; the detail says what it is
  watchBlock,      // a watch-list block with fewer than four value lines; the detail shows it
};

// The line before the report, without its line end: the table of explanations by code and
// place, the one place they are kept.
std::string RuntimeErrorExplanation(int code, const std::string& place,
                                    StopKind kind = StopKind::fromPlace,
                                    std::string_view detail = {});

// The explanation from the table, then the report.
[[noreturn]] void RuntimeError(int code, const std::string& place,
                               StopKind kind = StopKind::fromPlace, std::string_view detail = {});

// The report after an explanation the caller gives, without its line end, for a stop the
// table has no words for.
[[noreturn]] void ExplainedRuntimeError(int code, const std::string& explanation,
                                        const std::string& place);

// The code of a failure the system gave as an errno value: that value, except a full disk
// (ENOSPC), which gives 101 wherever it is met, and no value at all, an I/O error.
int SystemErrorCode(int error);

// A file or screen operation that failed with an errno value, coded by SystemErrorCode.
[[noreturn]] void FileError(int error, const std::string& place);

// The same after one line, given with its line end, that says what was replaced.
[[noreturn]] void ExplainedFileError(int error, const std::string& explanation,
                                     const std::string& place);

// A stop met after satellites were saved earlier in the run: its words say so, as
// "nothing more was written, the satellites before were saved", in place of "nothing was
// written".
ProgramStop AfterEarlierSaves(ProgramStop stop);
