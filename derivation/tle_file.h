// A file of published element sets, as the tracking networks give them: two-line sets, each
// perhaps after a name line (three-line form), any number of them, LF or CR LF line ends.
// Every line is checked as the format defines it, and the satellite's set is chosen.
#pragma once

#include "common/files.h"
#include "derivation/nodes.h"
#include "derivation/two_line_set.h"

#include <string>
#include <string_view>
#include <vector>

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
