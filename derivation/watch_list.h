// The watch list WATCH.DAT: a header line, then per satellite a designator line and four
// value lines. The update replaces the four value lines of one satellite's block and
// writes every other line back as it was read. The list passes through line by line, in
// pieces, so that neither a long list nor a long line is ever held whole.
#pragma once

#include "common/replace.h"

#include <string>
#include <string_view>

inline constexpr char endOfFileMark = '\x1a';  // the lines end here; what follows is kept as is

struct WatchValues {
  long long orbit = 0;        // the reference (first) crossing's orbit number
  double watchLongitude = 0;  // East-positive
  double epochDay = 0;
  double meanMotion = 0;
};

// The designator padded with blanks to 4 characters; a longer one stands as it is.
std::string WatchKey(std::string_view designator);

// The update as the old lines pass through it.
struct WatchUpdate {
  std::string key;
  std::string values;  // the four new value lines, line ends included
  long long line = 0;  // the number of the line in hand, 1 = the header
  bool atLineStart = true;
  bool matching = false;  // the line in hand is still equal to the key so far
  size_t matched = 0;     // characters of it compared
  bool found = false;     // the designator line has been passed
  int toDrop = 0;         // old value lines still to leave out
};
WatchUpdate StartWatchUpdate(std::string_view designator, const WatchValues& values);
// Appends to `out` what the new list holds for one piece of an old line; lineEnds closes
// the line. Lines of any length are carried through whole, each ended with CR LF.
void PassWatchPiece(WatchUpdate& update, std::string_view piece, bool lineEnds, std::string& out);

struct WatchStream {
  bool found = false;  // the designator's block was passed and updated
  int readError = 0;   // errno values; the update stops at the first
  int writeError = 0;
};
// Streams the list at path through the update into `replace`. An end-of-file mark ends the
// lines read; the bytes from the mark to the end of the file are written back after the
// rewritten lines as they stand, so nothing behind the mark is lost.
WatchStream StreamWatchUpdate(const std::string& path, Replacement& replace,
                              std::string_view designator, const WatchValues& values);

// What the update would leave out of the designator's block: the four lines after its
// designator line, found by the update's own rule.
struct WatchBlock {
  long long oddLine = 0;  // the first of them that holds text that is not a number, or 0
  std::string oddText;    // that line, its first characters
  int readError = 0;      // an errno value
};
WatchBlock FindWatchBlock(const std::string& path, std::string_view designator);
