// The watch list WATCH.DAT: a header line, then per satellite a designator line and four
// value lines. The update replaces the four value lines of one satellite's block and
// writes every other line back as it was read. The list passes through line by line, in
// pieces, so that neither a long list nor a long line is ever held whole.
//
// The list writes a designator line as the designator padded with blanks to four
// characters, and a value right-aligned in 8 columns. Editors strip or add trailing
// blanks, so the satellite's line is its designator followed by any number of blanks,
// none included, and is written back as it was. A designator line begins with a
// non-blank; a value line begins with a blank unless its number fills its 8 columns. So a
// line that begins with a non-blank and ends in a blank, or is shorter than 8 characters,
// is a designator line, never a value line.
#pragma once

#include "common/files.h"

#include <string>
#include <string_view>

inline constexpr char endOfFileMark = '\x1a';  // the lines end here; what follows is kept as is

struct WatchValues {
  long long orbit = 0;        // the reference (first) crossing's orbit number
  double watchLongitude = 0;  // East-positive
  double epochDay = 0;
  double meanMotion = 0;
};

// True when line, standing where a value is expected, is a designator line by its shape.
bool HasDesignatorLineShape(std::string_view line);

// What the update would leave out of the designator's block: the four lines after its
// designator line, found by the update's own rule. A block is whole when none of them is
// a designator line by its shape or holds text that is not a number; empty lines may
// stand there, and the list may end before the four.
struct WatchBlock {
  long long oddLine = 0;  // the first of them that is no value line, or 0
  std::string oddText;    // that line, its first characters
  int readError = 0;      // an errno value
};
// The designator's block of the list at path, opened and closed here.
WatchBlock FindWatchBlock(const std::string& path, std::string_view designator);
// The same for the list open in `list` (with the end-of-file mark, not read yet), which is
// closed here.
WatchBlock FindWatchBlock(LineReader& list, std::string_view designator);

struct WatchStream {
  bool found = false;  // the designator's block was passed and updated
  int readError = 0;   // errno values; the update stops at the first
  int writeError = 0;
  WatchBlock block;  // the block as the lines streamed showed it (its readError unused)
};
// Streams the list at path through the update into `replace`, checking the designator's
// block on the way as FindWatchBlock does, so that one read of the list serves both. An
// end-of-file mark ends the lines read; the bytes from the mark to the end of the file are
// written back after the rewritten lines as they stand, so nothing behind the mark is lost.
WatchStream StreamWatchUpdate(const std::string& path, Replacement& replace,
                              std::string_view designator, const WatchValues& values);

// When the list at path, not found, is a symbolic link that leads to no file (its target
// moved, or on a drive not mounted): what the operator is told of it, naming where it
// points as the link holds it ("a file" when that cannot be read), line end included.
// Empty when it is no such link.
std::string DanglingLinkText(const std::string& path);
