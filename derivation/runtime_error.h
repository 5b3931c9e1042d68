// The fatal run-time report: one line "Runtime error NNN at PLACE." on the screen, and the
// code NNN as the exit status. Every failure the derivation program cannot go on from ends
// here, thrown as a ProgramStop to the run loop, which cleans up and writes it.
#pragma once

#include <string>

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

[[noreturn]] void RuntimeError(int code, const std::string& place);

// The report after one line that tells the operator what went wrong and what to do; the
// line is given without its line end.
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
