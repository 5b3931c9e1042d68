// What a satellite designator may be, the one rule both programs and the fuzz target keep:
// NODEFIT refuses a typed one that breaks it, VELTA finds an element file's line 1 that
// breaks it damaged. A designator names the element file and VELTA's rows file, and the
// report prints it, so it holds nothing a file name or a terminal would take for more.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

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
};

DesignatorFault CheckDesignator(std::string_view designator);

// What is wrong, for a message: "holds a control character", ...
const char* DesignatorFaultText(DesignatorFault fault);
