// The F8 element set of the layout's worked example: 12345 at 123.45 W on 15 March 10:05,
// 12359 at 118.70 W on 16 March 09:47.
#pragma once

#include "common/element_file.h"
#include "tests/support/files.h"

#include <filesystem>
#include <string>

namespace test_files {

inline ElementSet WorkedExampleElements() {
  ElementSet e;
  e.first = {12345, 123.45, 'W', 3, 15, 10, 5};
  e.second = {12359, 118.70, 'W', 3, 16, 9, 47};
  e.periodMinutes = 101.571428571428571;
  e.precessionPerOrbit = 25.375;
  e.meanMotion = 14.182204;
  return e;
}

// The element file NODEFIT writes for the worked example, byte for byte: the sample users
// receive in examples/, the one copy the tests compare with.
inline std::string WorkedElementFile() { return Slurp(std::filesystem::path(EXAMPLES_DIR) / "F8.DAT"); }

// A file of tests/fixtures, byte for byte.
inline std::string Fixture(const char* name) { return Slurp(std::filesystem::path(FIXTURES_DIR) / name); }

// The operator's answers of the worked example, one a line: F8, the two crossings, and
// the end at "another satellite?".
inline std::string WorkedAnswers() { return Fixture("worked.typed"); }

}  // namespace test_files
