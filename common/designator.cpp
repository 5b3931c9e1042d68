/*
 * Cuts a designator out of a line and judges whether it can name a file. CheckDesignator decodes
 * the text one code point at a time and returns the first fault from the left, which
 * DesignatorFaultText puts into words. DesignatorOfLine does not check, so its caller must.
 */
#include "common/designator.h"

#include "common/trim.h"

std::string DesignatorOfLine(std::string_view line) {
  // The cut comes before the trim, so leading blanks use up part of the 255 bytes, and a character
  // split by the cut is later found as notUtf8.
  return std::string(TrimBlanks(line.substr(0, designatorMaxLength)));
}

namespace {
// The next character of UTF-8 text at `at`, moving past it; -1 for bytes that are no
// well-formed UTF-8 (a stray continuation byte, an overlong form, a surrogate, beyond
// U+10FFFF, or cut short).
long NextCodePoint(std::string_view text, size_t& at) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(at++);
  if (lead < 0x80) return lead;
  int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (more < 0 || lead > 0xF4 || at + static_cast<size_t>(more) > text.size()) return -1;
  // Keeps the lead byte's payload bits: E2 80 8E starts as 2, then becomes 0x80 and 0x200E.
  long code = lead & (0x3F >> more);
  for (int i = 0; i < more; ++i) {
    unsigned char next = byte(at++);
    if ((next & 0xC0) != 0x80) return -1;
    code = (code << 6) | (next & 0x3F);
  }
  // Indexed by the count of continuation bytes. C0 AF would decode to '/', but 0x2F is below 0x80
  // and is refused.
  static const long shortest[] = {0, 0x80, 0x800, 0x10000};
  if (code < shortest[more] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return -1;
  return code;
}

bool IsDirectionMark(long code) {
  return code == 0x061C || code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E) ||
         (code >= 0x2066 && code <= 0x2069);
}
}  // namespace

DesignatorFault CheckDesignator(std::string_view designator) {
  if (designator.empty()) return DesignatorFault::empty;
  if (designator == "." || designator == "..") return DesignatorFault::dots;
  // NextCodePoint moves `at` on by at least one byte, so the loop ends.
  for (size_t at = 0; at < designator.size();) {
    long code = NextCodePoint(designator, at);
    if (code < 0) return DesignatorFault::notUtf8;
    if (code == '/') return DesignatorFault::slash;
    // Code points are tested, not bytes: the 0x85 inside C3 85 (U+00C5) is no control.
    if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) return DesignatorFault::control;
    if (IsDirectionMark(code)) return DesignatorFault::direction;
    if (code == 0xFEFF) return DesignatorFault::byteOrderMark;
  }
  return DesignatorFault::none;
}

const char* DesignatorFaultText(DesignatorFault fault) {
  switch (fault) {
    case DesignatorFault::none:
      return "is sound";
    case DesignatorFault::empty:
      return "is empty";
    case DesignatorFault::dots:
      return "is a folder's name";
    case DesignatorFault::slash:
      return "holds a '/'";
    case DesignatorFault::control:
      return "holds a control character";
    case DesignatorFault::notUtf8:
      return "holds bytes that are not UTF-8 text";
    case DesignatorFault::direction:
      return "holds a mark that changes the direction of the text";
    case DesignatorFault::byteOrderMark:
      return "holds a byte order mark";
  }
  return "cannot be used";
}
