// The element file <designator>.DAT: the 18-line layout that the derivation writes and the
// predictor reads. It carries no year; the predictor applies the clock's leap-day rule.
#pragma once

#include "common/files.h"
#include "common/text.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

struct NodalCrossing {
  long long orbit = 0;
  double longitude = 0;  // degrees, as entered, beside its letter
  char letter = 'W';     // 'E' or 'W'
  int month = 1, day = 1, hour = 0, minute = 0;
};

struct ElementSet {
  NodalCrossing first;  // the reference crossing
  NodalCrossing second;
  double periodMinutes = 0;
  double precessionPerOrbit = 0;
  double meanMotion = 0;
};

inline constexpr int elementFileLineCount = 18;

// The leap rules of calendar.h: the predictor's, every fourth year, and the derivation's,
// the Gregorian.
enum class LeapRule { everyFourth, gregorian };

// The year of the file's reference crossing. The file holds no year, and no crossing is
// observed in the future: one dated more than a day after the moment it is measured against
// (a day covers any time zone) was last year's. `against` is that moment's day-of-year time
// in `year` by `rule`; the crossing's own is taken by the same rule.
int ReferenceYear(const NodalCrossing& reference, int year, double against, LeapRule rule);

// The 18 lines, without their line ends.
std::array<std::string, elementFileLineCount> ElementFileLines(std::string_view designator,
                                                               const ElementSet& elements);

// Where a damaged file fails: the line, what was expected there and what was found.
struct ElementDamage {
  int line = 0;  // 0 when the file is sound
  std::string expected;
  std::string found;  // printable: control and non-ASCII bytes escaped, long text shortened
  int readError = 0;  // an errno value when the file could not be read to its end
};

inline constexpr double shortestPeriodMinutes = 1.0;
inline constexpr double longestPeriodMinutes = 1440.0;
// A line longer than this cannot be an element file's; reading stops at it.
inline constexpr size_t elementLineLimit = 4096;

// Reads, from an element file opened by `reader`, what the predictor takes: the designator
// (line 1, blanks and tabs around it taken off, sound by CheckDesignator) and, into the same model
// the writer takes, the first crossing (lines 2 to 7), the period and the precession (lines 16 and
// 17); the second crossing and the mean motion are not read. Every value the pass search relies on
// is checked, so that a damaged file cannot make it loop or misbehave, and a line may carry only
// its own label. Lines 1 to 17 must each end with a line end (LF, or CR LF); a file cut off inside
// one is damaged.
ElementDamage ReadElementFile(LineReader& reader, std::string& designator, ElementSet& elements);
// The same, and line 9's orbit number read by line 2's rule: nullopt when line 9 holds none
// (the file is not damaged by that; the predictor never reads the line).
ElementDamage ReadElementFile(LineReader& reader, std::string& designator, ElementSet& elements,
                              std::optional<long long>& secondOrbit);
