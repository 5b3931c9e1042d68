// Text: blanks and tabs trimmed, text and names fit for the screen and lines fit to its
// 80 columns, and the designator rule.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The one blank trimmer: the blanks and tabs around a text, as a typed or read line has them,
// or only the characters of `blanks` (a field in which a tab is part of the text).
std::string_view TrimBlanks(std::string_view text, const char* blanks = " \t");

// Text fit to show on a terminal, and the one way a name is shown to the operator.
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

// What a satellite designator may be, the one rule both programs and the fuzz target keep:
// NODEFIT refuses a typed one that breaks it, VELTA finds an element file's line 1 that
// breaks it damaged. A designator names the element file and VELTA's rows file, and the
// report prints it, so it holds nothing a file name or a terminal would take for more.
inline constexpr size_t designatorMaxLength = 255;

// The designator a line gives: its first 255 characters, the blanks and tabs around them
// taken off. Letter case is the caller's: NODEFIT makes a to z capitals, VELTA reads as is.
std::string DesignatorOfLine(std::string_view line);

enum class DesignatorFault {
  none,
  empty,
  dots,           // "." or "..": a folder's name, not a file's
  slash,          // a folder separator
  control,        // U+0000 to U+001F, U+007F, and the C1 controls U+0080 to U+009F
  notUtf8,        // bytes that are no UTF-8, a lone 0x80 to 0x9F among them
  direction,      // a mark that reorders the text shown: U+061C, U+200E, U+200F,
                  // U+202A to U+202E, U+2066 to U+2069
  byteOrderMark,  // U+FEFF
  // What shows as nothing, or as another character would: a file that ls shows as F8.DAT
  // would be another satellite's.
  format,             // the other format characters: U+00AD soft hyphen, U+200B zero-width
                      // space, U+2060 word joiner, ...
  separator,          // U+2028 line separator, U+2029 paragraph separator
  otherBlank,         // a blank other than the space: U+00A0 no-break space, U+2000 to U+200A,
                      // U+3000, ...
  variationSelector,  // U+180B to U+180D, U+180F, U+FE00 to U+FE0F, U+E0100 to U+E01EF
  noncharacter,       // U+FDD0 to U+FDEF, and U+FFFE and U+FFFF of every plane
  privateUse,         // U+E000 to U+F8FF, U+F0000 to U+FFFFD, U+100000 to U+10FFFD
};

DesignatorFault CheckDesignator(std::string_view designator);

// What is wrong, for a message: "holds a control character", ...
const char* DesignatorFaultText(DesignatorFault fault);
