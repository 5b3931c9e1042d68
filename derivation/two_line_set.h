// Published element sets (TLEs), as the tracking networks give them: two-line sets, each
// perhaps after a name line (three-line form), any number of them in a file, LF or CR LF line
// ends. Every line is checked as the format defines it, and the satellite's set is chosen;
// with the sets' times: UTC instants, the epoch's, and their text for the screen.
#pragma once

#include "common/calendar.h"
#include "common/files.h"

#include <string>
#include <string_view>
#include <vector>

// One published element set: the fields of its two lines as the format gives them.
struct TwoLineSet {
  std::string name;           // the name line, blanks around it taken off; empty without one
  long catalogue = 0;         // satellite catalogue number
  int epochYear = 0;          // four digits: 57-99 are 1957-1999, 00-56 are 2000-2056
  double epochDay = 0;        // day of the year and its fraction, 1.0 = 1 January 0h UTC
  double meanMotionDot = 0;   // first derivative of the mean motion over 2, rev/day^2
  double meanMotionDdot = 0;  // second derivative over 6, rev/day^3
  double bstar = 0;           // drag term, per Earth radius
  double inclination = 0;     // degrees
  double rightAscension = 0;  // of the ascending node, degrees
  double eccentricity = 0;
  double argumentOfPerigee = 0;  // degrees
  double meanAnomaly = 0;        // degrees
  double meanMotion = 0;         // revolutions per day
  long revolution = 0;           // revolution number at epoch
};

// An instant in whole tenths of a second UTC since 1970-01-01 0h: an integer, so that a
// node refined to 0.1 s is held exactly however many years lie between two instants.
using UtcTenths = long long;

// A UTC date and time (a clock's reading, a crossing's minute) as an instant.
UtcTenths UtcInstant(const ClockReading& utc);

// The set's epoch in seconds UTC since 1970-01-01 0h: a double, as the epoch's day fraction
// (eight decimals, about a millisecond) needs more than whole tenths.
double EpochUtcSeconds(const TwoLineSet& set);

// How far the set's epoch lies from `now`, either way, in seconds.
double SecondsFromEpoch(const TwoLineSet& set, UtcTenths now);

// A UTC date and time for the screen, "2024-06-17 22:15", with its seconds ":59" when asked.
std::string UtcText(const ClockReading& utc, bool seconds);

inline constexpr size_t setLineLength = 69;  // columns of each of a set's two lines

// Where a file of sets fails: its line and column (both from 1), and what is wrong there.
struct SetDamage {
  long line = 0;  // 0 when the file is sound
  int column = 0;
  std::string what;
  int readError = 0;  // an errno value when the file could not be read to its end
};

// One set's two lines, without their line ends, checked column by column: the line
// numbers, the length, the blanks between fields, each field's form (implied decimal
// points and exponents included) and range, the catalogue number equal on both lines and
// each line's checksum (its digits' sum, plus one for each minus, modulo 10). firstLine is
// line 1's number in the file, for the damage.
SetDamage ReadSetLines(std::string_view line1, std::string_view line2, long firstLine,
                       TwoLineSet& set);

// What a file holds of one satellite: of its sets, the one whose epoch lies nearest the
// clock (the first of equals), and for a refusal the first catalogue numbers and names of
// the file's sets, each once. Only these are kept, however long the file.
struct SatelliteSets {
  long count = 0;  // the satellite's sets
  TwoLineSet nearest;
  std::vector<std::string> held;  // "33591 NOAA 19", in the file's order
};
inline constexpr size_t heldLimit = 24;  // more than a screen line shows

// Reads the whole file from `reader`, keeping the set nearest `now` of those `satellite` names
// (by its catalogue number, leading zeros allowed, or its name line, blanks around either and
// letter case ignored); the first damaged line ends the reading. A file with no set at all is
// damaged at its end.
SetDamage ReadSatelliteSets(LineReader& reader, std::string_view satellite, UtcTenths now,
                            SatelliteSets& found);

// The epoch for the screen: "2024-06-17 22:15:59 UTC".
std::string EpochText(const TwoLineSet& set);
