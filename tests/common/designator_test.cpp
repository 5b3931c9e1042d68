// The designator rule both programs keep, and the way text and names are shown.
#include "common/designator.h"
#include "common/printable_text.h"
#include "common/trim.h"

#include <gtest/gtest.h>

#include <string>

TEST(Designator, TheRuleTakesUtf8TextAndRefusesWhatAFileNameOrTerminalMisreads) {
  using F = DesignatorFault;
  struct Case {
    const char* name;
    std::string designator;
    DesignatorFault fault;
  } cases[] = {
      {"F8", "F8", F::none},
      {"Cyrillic", "\xD0\xA4\xD0\x95\xD0\x9D-1", F::none},
      {"three dots", "...", F::none},
      {"tilde, the last ASCII", "F~", F::none},
      {"U+00A0, after the C1 controls", "F\xC2\xA0", F::none},
      {"U+061B, before U+061C", "F\xD8\x9B", F::none},
      {"U+200D, before U+200E", "F\xE2\x80\x8D", F::none},
      {"U+2029, before U+202A", "F\xE2\x80\xA9", F::none},
      {"U+202F, after U+202E", "F\xE2\x80\xAF", F::none},
      {"U+2065, before U+2066", "F\xE2\x81\xA5", F::none},
      {"U+206A, after U+2069", "F\xE2\x81\xAA", F::none},
      {"U+10FFFF, the last code point", "F\xF4\x8F\xBF\xBF", F::none},
      {"empty", "", F::empty},
      {".", ".", F::dots},
      {"..", "..", F::dots},
      {"a slash", "F/8", F::slash},
      {"NUL",
       std::string("F\0"
                   "8",
                   3),
       F::control},
      {"the F8 key's escape sequence", "\x1b[19~", F::control},
      {"a tab inside", "F\t8", F::control},
      {"DEL", "F8\x7f", F::control},
      {"U+0080, the first C1 control", "F\xC2\x80", F::control},
      {"U+0085, next line", "F\xC2\x85", F::control},
      {"U+009B, the C1 escape", "F\xC2\x9B", F::control},
      {"U+009F, the last C1 control", "F\xC2\x9F", F::control},
      {"a raw 0x9B byte",
       "F\x9B"
       "8",
       F::notUtf8},
      {"a raw 0x80 byte", "\x80", F::notUtf8},
      {"Latin-1 text", "F\xE9", F::notUtf8},
      {"an overlong slash", "F\xC0\xAF", F::notUtf8},
      {"a surrogate", "F\xED\xA0\x80", F::notUtf8},
      {"beyond U+10FFFF", "F\xF4\x90\x80\x80", F::notUtf8},
      {"cut short", "F\xE2\x80", F::notUtf8},
      {"U+061C", "F\xD8\x9C", F::direction},
      {"U+200E", "F\xE2\x80\x8E", F::direction},
      {"U+200F", "F\xE2\x80\x8F", F::direction},
      {"U+202A", "F\xE2\x80\xAA", F::direction},
      {"U+202E, the right-to-left override",
       "\xE2\x80\xAE"
       "8F",
       F::direction},
      {"U+2066", "F\xE2\x81\xA6", F::direction},
      {"U+2069", "F\xE2\x81\xA9", F::direction},
      {"a byte order mark", "F8\xEF\xBB\xBF", F::byteOrderMark},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckDesignator(c.designator), c.fault) << c.name;
}

TEST(Designator, ALineGivesItsFirst255CharactersWithoutTheBlanksAround) {
  EXPECT_EQ(DesignatorOfLine(" \tF8 \t"), "F8");
  EXPECT_EQ(DesignatorOfLine("F 8"), "F 8");
  EXPECT_EQ(DesignatorOfLine(" \t "), "");
  EXPECT_EQ(DesignatorOfLine(std::string(300, 'D')), std::string(255, 'D'));
  EXPECT_EQ(DesignatorOfLine(std::string(254, ' ') + "DE"), "D");  // the cut comes first
  EXPECT_EQ(TrimBlanks("\t  Period  "), "Period");
}

TEST(PrintableText, EscapesAndShortens) {
  EXPECT_EQ(PrintableText("a\tb\x7f\xc3"), "a\\x09b\\x7f\\xc3");
  EXPECT_EQ(PrintableText(std::string(100, 'x'), 10), std::string(10, 'x') + "...");
}

// A name is shown whole up to the longest path the system opens, its bytes escaped.
TEST(PrintableText, AShownNameIsEscapedAndCutAtOneLimit) {
  EXPECT_EQ(ShownName("F\x1b[2J.DAT"), "F\\x1b[2J.DAT");
  EXPECT_EQ(ShownName(std::string(shownNameLimit, 'F')), std::string(shownNameLimit, 'F'));
  EXPECT_EQ(ShownName(std::string(shownNameLimit + 1, 'F')),
            std::string(shownNameLimit, 'F') + "...");
}
