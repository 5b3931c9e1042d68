// The element file <designator>.DAT: the 18-line layout that the derivation writes and the
// predictor reads. It carries no year; the predictor applies the clock's leap-day rule.
#pragma once

#include <array>
#include <cstdio>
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

// The 18 lines, without their line ends.
std::array<std::string, elementFileLineCount> ElementFileLines(std::string_view designator,
                                                                const ElementSet& elements);

// The fields the predictor takes: lines 1 to 7, 16 and 17.
struct ElementFields {
  std::string designator;
  long long refOrbit = 0;
  double longitudeNumber = 0;  // as written, before the E/W letter is applied
  bool east = false;
  int month = 1, day = 1, hour = 0, minute = 0;
  double periodMinutes = 0;
  double precessionPerOrbit = 0;
};

// Where a damaged file fails: the line, what was expected there and what was found.
struct ElementDamage {
  int line = 0;  // 0 when the file is sound
  std::string expected;
  std::string found;  // printable: control and non-ASCII bytes escaped, long text shortened
  int readError = 0;  // an errno value when the file could not be read to its end
};

inline constexpr size_t designatorMaxLength = 255;
inline constexpr double shortestPeriodMinutes = 1.0;
inline constexpr double longestPeriodMinutes = 1440.0;

// Reads the predictor's fields from an open element file. Every value the pass search
// relies on is checked, so a damaged file cannot make it loop or misbehave. Lines 1 to 17
// must each end with a line end (LF, or CR LF); a file cut off inside one is damaged.
ElementDamage ReadElementFields(std::FILE* file, ElementFields& fields);

// Text fit to show on a terminal: control and non-ASCII bytes as \xNN, cut at `limit`.
std::string PrintableText(std::string_view text, size_t limit = 60);
