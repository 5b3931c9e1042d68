// The watch list WATCH.DAT: a header line, then per satellite a designator line and four
// value lines. The update replaces the four value lines of one satellite's block and
// writes every other line back as it was read.
#pragma once

#include "console.h"
#include "file_steps.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct WatchValues {
  long long orbit = 0;        // the reference (first) crossing's orbit number
  double watchLongitude = 0;  // East-positive
  double epochDay = 0;
  double meanMotion = 0;
};

// The designator padded with blanks to 4 characters; a longer one stands as it is.
std::string WatchKey(std::string_view designator);

// The lines of the list rewritten for one satellite, without their line ends; nullopt
// when no line from line 2 on is the designator's key. Reading stops at an end-of-file
// mark; lines of any length and any number of lines are carried through whole.
std::optional<std::vector<std::string>> UpdatedWatchLines(std::string_view oldText,
                                                          std::string_view designator,
                                                          const WatchValues& values);

// Reads the list opened at the start of the dialogue, then rewrites it durably. A
// designator missing from the list is told on the screen and leaves the list as it was.
void UpdateWatchList(Console& console, WatchList& watch, Replacement& replace,
                     const std::string& path, const std::string& designator,
                     const WatchValues& values);
