// The layout's worked example: its F8 element set (12345 at 123.45 W on 15 March 10:05,
// 12359 at 118.70 W on 16 March 09:47), the files and answers around it, and the station
// folder NODEFIT runs it in.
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
inline std::string WorkedElementFile() {
  return Slurp(std::filesystem::path(EXAMPLES_DIR) / "F8.DAT");
}

// A file of tests/fixtures, byte for byte.
inline std::string Fixture(const char* name) {
  return Slurp(std::filesystem::path(FIXTURES_DIR) / name);
}

// The operator's answers of the worked example, one a line: F8, the two crossings, and
// the end at "another satellite?".
inline std::string WorkedAnswers() { return Fixture("worked.typed"); }

// The same answers up to the question "another satellite?", for a test to answer it.
inline std::string WorkedF8Answers() {
  std::string answers = WorkedAnswers();
  return answers.substr(0, answers.size() - 1);
}

// F10 through the worked example's dates, times and node advance, orbits 20400 and 20414
// east, up to the question "another satellite?": the second block of the watch list,
// updated in one run.
inline std::string WorkedF10Answers() {
  return "f10\n20400\n301.42\nE\n2025\n3\n15\n10\n5\n20414\n306.17\nE\n2025\n3\n16\n9\n47\n";
}

// The watch list before the worked example's run: blocks for F8 and F10.
inline std::string WorkedWatchList() { return Fixture("WATCH.before"); }

// An earlier F8.DAT, there to be replaced: a run that fails must leave it as it was.
inline const std::string oldF8Elements = "OLD F8 ELEMENTS\r\n";

// A NODEFIT station folder before a run: the watch list given and the earlier F8.DAT.
inline void PrepareNodefitFolder(const std::filesystem::path& folder,
                                 const std::string& watch = WorkedWatchList()) {
  Put(folder / "WATCH.DAT", watch);
  Put(folder / "F8.DAT", oldF8Elements);
}

// The key line and the four value lines of a watch list's block, or "" without the block.
inline std::string WatchListBlock(const std::string& watch, const std::string& key) {
  size_t at = watch.find("\r\n" + key + "\r\n");
  return at == std::string::npos ? "" : watch.substr(at + 2, key.size() + 2 + 4 * 10);
}

}  // namespace test_files
