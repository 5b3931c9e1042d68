// Text fit to show on a terminal, and the one way a name is shown to the operator.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Control and non-ASCII bytes as \xNN, the text cut at `limit` characters and "..." added.
std::string PrintableText(std::string_view text, size_t limit = 60);

// The longest shown name: any path the system can open (PATH_MAX) is shown whole.
inline constexpr size_t shownNameLimit = 4096;

// A file's name in a message: PrintableText cut at shownNameLimit.
std::string ShownName(std::string_view name);

// The widest line a message takes, so that a terminal of 80 columns never breaks one.
inline constexpr size_t screenColumns = 80;

// The text with every line wider than screenColumns broken at blanks, each line after the
// first indented as the line was. A word too wide for an indented line (a long name)
// begins a line at the first column, and one wider than screenColumns is broken there into
// lines of screenColumns, the words after it going on as usual: no line is wider, but for
// a line of blanks alone. The blanks a line is broken at are left out, and so are trailing
// blanks past the last column; lines that fit are kept byte for byte.
std::string FitLines(std::string_view text);
