#include "common/text.h"

#include <iterator>

std::string DesignatorOfLine(std::string_view line) {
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
  long code = lead & (0x3F >> more);
  for (int i = 0; i < more; ++i) {
    unsigned char next = byte(at++);
    if ((next & 0xC0) != 0x80) return -1;
    code = (code << 6) | (next & 0x3F);
  }
  static const long shortest[] = {0, 0x80, 0x800, 0x10000};
  if (code < shortest[more] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return -1;
  return code;
}

bool IsDirectionMark(long code) {
  return code == 0x061C || code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E) ||
         (code >= 0x2066 && code <= 0x2069);
}

struct Range {
  long first, last;
};

bool InRanges(long code, const Range* ranges, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (code >= ranges[i].first && code <= ranges[i].last) return true;
  return false;
}

// The format characters (Unicode's category Cf) but the direction marks and the byte order
// mark, told apart above: each shows as nothing, or as nothing the eye can tell.
bool IsFormatCharacter(long code) {
  static const Range format[] = {
      {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
      {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200D},
      {0x2060, 0x2064},   {0x206A, 0x206F},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
      {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
      {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
  };
  return InRanges(code, format, sizeof format / sizeof format[0]);
}

// The space separators (category Zs) but the space itself.
bool IsOtherBlank(long code) {
  return code == 0x00A0 || code == 0x1680 || (code >= 0x2000 && code <= 0x200A) || code == 0x202F ||
         code == 0x205F || code == 0x3000;
}

bool IsVariationSelector(long code) {
  return (code >= 0x180B && code <= 0x180D) || code == 0x180F ||
         (code >= 0xFE00 && code <= 0xFE0F) || (code >= 0xE0100 && code <= 0xE01EF);
}

bool IsNoncharacter(long code) {
  return (code >= 0xFDD0 && code <= 0xFDEF) || (code & 0xFFFE) == 0xFFFE;
}

bool IsPrivateUse(long code) {
  return (code >= 0xE000 && code <= 0xF8FF) || (code >= 0xF0000 && code <= 0xFFFFD) ||
         (code >= 0x100000 && code <= 0x10FFFD);
}
}  // namespace

DesignatorFault CheckDesignator(std::string_view designator) {
  if (designator.empty()) return DesignatorFault::empty;
  if (designator == "." || designator == "..") return DesignatorFault::dots;
  for (size_t at = 0; at < designator.size();) {
    long code = NextCodePoint(designator, at);
    if (code < 0) return DesignatorFault::notUtf8;
    if (code == '/') return DesignatorFault::slash;
    if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) return DesignatorFault::control;
    if (IsDirectionMark(code)) return DesignatorFault::direction;
    if (code == 0xFEFF) return DesignatorFault::byteOrderMark;
    if (IsFormatCharacter(code)) return DesignatorFault::format;
    if (code == 0x2028 || code == 0x2029) return DesignatorFault::separator;
    if (IsOtherBlank(code)) return DesignatorFault::otherBlank;
    if (IsVariationSelector(code)) return DesignatorFault::variationSelector;
    if (IsNoncharacter(code)) return DesignatorFault::noncharacter;
    if (IsPrivateUse(code)) return DesignatorFault::privateUse;
  }
  return DesignatorFault::none;
}

const char* DesignatorFaultText(DesignatorFault fault) {
  // What each fault says, in the order of DesignatorFault.
  static const char* const texts[] = {"is sound",
                                      "is empty",
                                      "is a folder's name",
                                      "holds a '/'",
                                      "holds a control character",
                                      "holds bytes that are not UTF-8 text",
                                      "holds a mark that changes the direction of the text",
                                      "holds a byte order mark",
                                      "holds an invisible format character",
                                      "holds a line or paragraph separator",
                                      "holds a blank other than the space",
                                      "holds a variation selector",
                                      "holds a noncharacter",
                                      "holds a private-use character"};
  static_assert(std::size(texts) == static_cast<size_t>(DesignatorFault::privateUse) + 1);
  auto index = static_cast<size_t>(fault);
  return index < std::size(texts) ? texts[index] : "cannot be used";
}
