#include "common/text.h"

#include <iterator>
#include <span>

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

struct Range {
  long first, last;
};

// U+0000 to U+001F, U+007F, and the C1 controls.
constexpr Range controls[] = {{0x0000, 0x001F}, {0x007F, 0x009F}};
constexpr Range directionMarks[] = {
    {0x061C, 0x061C}, {0x200E, 0x200F}, {0x202A, 0x202E}, {0x2066, 0x2069}};
// The format characters (Unicode's category Cf) but the direction marks and the byte order
// mark, told apart above: each shows as nothing, or as nothing the eye can tell.
constexpr Range formatCharacters[] = {
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
    {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200D},
    {0x2060, 0x2064},   {0x206A, 0x206F},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
    {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
    {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
};
// The space separators (category Zs) but the space itself.
constexpr Range otherBlanks[] = {{0x00A0, 0x00A0}, {0x1680, 0x1680}, {0x2000, 0x200A},
                                 {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000}};
constexpr Range variationSelectors[] = {
    {0x180B, 0x180D}, {0x180F, 0x180F}, {0xFE00, 0xFE0F}, {0xE0100, 0xE01EF}};
// U+FFFE and U+FFFF of every plane are noncharacters too, told by their low bits.
constexpr Range noncharacters[] = {{0xFDD0, 0xFDEF}};
constexpr Range privateUse[] = {{0xE000, 0xF8FF}, {0xF0000, 0xFFFFD}, {0x100000, 0x10FFFD}};
constexpr Range slash[] = {{'/', '/'}};
constexpr Range byteOrderMark[] = {{0xFEFF, 0xFEFF}};
constexpr Range separators[] = {{0x2028, 0x2029}};

// Each fault, in the order of DesignatorFault: what it says, for a message, and the ranges of
// characters it is told by (none for those told otherwise).
struct Fault {
  const char* text;
  std::span<const Range> ranges;
};
constexpr Fault faults[] = {
    {"is sound", {}},
    {"is empty", {}},
    {"is a folder's name", {}},
    {"holds a '/'", slash},
    {"holds a control character", controls},
    {"holds bytes that are not UTF-8 text", {}},
    {"holds a mark that changes the direction of the text", directionMarks},
    {"holds a byte order mark", byteOrderMark},
    {"holds an invisible format character", formatCharacters},
    {"holds a line or paragraph separator", separators},
    {"holds a blank other than the space", otherBlanks},
    {"holds a variation selector", variationSelectors},
    {"holds a noncharacter", noncharacters},
    {"holds a private-use character", privateUse},
};
static_assert(std::size(faults) == static_cast<size_t>(DesignatorFault::privateUse) + 1);
}  // namespace

DesignatorFault CheckDesignator(std::string_view designator) {
  if (designator.empty()) return DesignatorFault::empty;
  if (designator == "." || designator == "..") return DesignatorFault::dots;
  for (size_t at = 0; at < designator.size();) {
    long code = NextCodePoint(designator, at);
    if (code < 0) return DesignatorFault::notUtf8;
    if (code > 0x20 && code < 0x7F && code != '/') continue;  // the usual case, a letter or digit
    if ((code & 0xFFFE) == 0xFFFE) return DesignatorFault::noncharacter;
    for (size_t fault = 0; fault < std::size(faults); ++fault)
      for (const Range& range : faults[fault].ranges)
        if (code >= range.first && code <= range.last) return static_cast<DesignatorFault>(fault);
  }
  return DesignatorFault::none;
}

const char* DesignatorFaultText(DesignatorFault fault) {
  auto index = static_cast<size_t>(fault);
  return index < std::size(faults) ? faults[index].text : "cannot be used";
}
