// The SGP4 fixtures (tools/sgp4-fixture.py wrote them from the oracle): each element set
// with its rows, read as the words of each line.
#pragma once

#include "derivation/two_line_set.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace sgp4_fixture {

struct Row {
  std::string kind;  // "state", "error", "deep", "span" or "node"
  // What the numbers mean depends on kind: a state row is read as a time, three position
  // components and three velocity components, an error row as a time and a code.
  std::vector<double> values;
};

struct Case {
  std::string name;
  std::string line1, line2;
  TwoLineSet set;
  std::vector<Row> rows;
};

// A set line opens a case and the lines after it fill the newest one, so a set line has to come
// first. A file that cannot be opened gives an empty list, not an error.
inline std::vector<Case> Read(const std::string& file) {
  std::vector<Case> cases;
  std::ifstream in(std::string(FIXTURES_DIR) + "/" + file);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind.empty() || kind[0] == '#') continue;
    std::string rest = line.size() > kind.size() ? line.substr(kind.size() + 1) : "";
    if (kind == "set") {
      cases.push_back({});
      cases.back().name = rest;
      cases.back().set.name = rest;
    } else if (kind == "line1") {
      cases.back().line1 = rest;
      // Columns 3 to 7 hold the catalogue number: "1 33591U" gives 33591. Text with no number
      // there makes stol throw.
      cases.back().set.catalogue = std::stol(rest.substr(2, 5));
    } else if (kind == "line2") {
      cases.back().line2 = rest;
    } else if (kind == "fields") {
      TwoLineSet& s = cases.back().set;
      words >> s.epochYear >> s.epochDay >> s.meanMotionDot >> s.meanMotionDdot >> s.bstar >>
          s.inclination >> s.rightAscension >> s.eccentricity >> s.argumentOfPerigee >>
          s.meanAnomaly >> s.meanMotion >> s.revolution;
    } else {
      Row row{kind, {}};
      for (double v; words >> v;) row.values.push_back(v);
      cases.back().rows.push_back(row);
    }
  }
  return cases;
}

}  // namespace sgp4_fixture
