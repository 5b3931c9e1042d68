// The designator rule both programs keep, and the way text and names are shown.
#include "common/text.h"

#include <gtest/gtest.h>

#include <string>

// The rows stand close to the ends of the refused ranges, so a range one code point too wide or
// too narrow fails by name: U+2027 passes while U+2028 is a separator, and U+2065 passes between
// U+2064, a format character, and U+2066, a direction mark. A new range needs rows on both sides
// of its ends.
TEST(Designator, TheRuleTakesUtf8TextAndRefusesWhatAFileNameOrTerminalMisreads) {
  using F = DesignatorFault;
  // Some literals are cut in two because a \x escape takes in every hex digit that follows: in
  // "F\x9B8" the 8 would join the escape, where "F\x9B" "8" gives the three bytes meant.
  struct Case {
    const char* name;
    // A std::string rather than a char pointer, so that the NUL row can give its length of 3; read
    // as a C string it would end after the F and be accepted.
    std::string designator;
    // One fault for each row, so the table also settles which is told when two could fit. Faults
    // go by the decoded character, not the byte: C2 9B decodes to U+009B and is a control, while
    // 9B alone is not UTF-8. C0 AF would decode to 2F, the slash, but the overlong form is refused
    // as not UTF-8. U+10FFFF lies in a private-use plane and is still told as a noncharacter,
    // where U+10FFFD is private use.
    DesignatorFault fault;
  } cases[] = {
      {"F8", "F8", F::none},
      {"Cyrillic", "\xD0\xA4\xD0\x95\xD0\x9D-1", F::none},
      {"three dots", "...", F::none},
      {"tilde, the last ASCII", "F~", F::none},
      {"U+00A1, after the C1 controls and the no-break space", "F\xC2\xA1", F::none},
      {"U+00AC, before the soft hyphen", "F\xC2\xAC", F::none},
      {"U+00AE, after it", "F\xC2\xAE", F::none},
      {"U+061B, before U+061C", "F\xD8\x9B", F::none},
      {"U+2010, the hyphen, after the zero-width marks", "F\xE2\x80\x90", F::none},
      {"U+2027, before U+2028", "F\xE2\x80\xA7", F::none},
      {"U+2030, after U+202F", "F\xE2\x80\xB0", F::none},
      {"U+2065, before U+2066", "F\xE2\x81\xA5", F::none},
      {"U+2070, after U+206F", "F\xE2\x81\xB0", F::none},
      {"U+3001, after the ideographic space", "F\xE3\x80\x81", F::none},
      {"U+D7FF, before the surrogates", "F\xED\x9F\xBF", F::none},
      {"U+F900, after the private-use area", "F\xEF\xA4\x80", F::none},
      {"U+FDCF, before the noncharacters", "F\xEF\xB7\x8F", F::none},
      {"U+FDF0, after them", "F\xEF\xB7\xB0", F::none},
      {"U+FE10, after the variation selectors", "F\xEF\xB8\x90", F::none},
      {"U+FFFD, the replacement character", "F\xEF\xBF\xBD", F::none},
      {"U+1F600, an emoji", "F\xF0\x9F\x98\x80", F::none},
      {"U+E01F0, after the last variation selector", "F\xF3\xA0\x87\xB0", F::none},
      {"U+EFFFD, before the private-use planes", "F\xF3\xAF\xBF\xBD", F::none},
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
      {"a lead byte F5", "F\xF5\x80\x80\x80", F::notUtf8},
      {"a lead byte FF", "F\xFF", F::notUtf8},
      {"a bad continuation byte", "F\xC3\x28", F::notUtf8},
      {"a bad third byte", "F\xE2\x82\x28", F::notUtf8},
      {"an overlong three-byte form", "F\xE0\x80\xAF", F::notUtf8},
      {"an overlong four-byte form", "F\xF0\x80\x80\xAF", F::notUtf8},
      {"U+DFFF, the last surrogate", "F\xED\xBF\xBF", F::notUtf8},
      {"U+00AD, the soft hyphen",
       "F\xC2\xAD"
       "8",
       F::format},
      {"U+200B, the zero-width space", "F8\xE2\x80\x8B", F::format},
      {"U+200D, the zero-width joiner", "F\xE2\x80\x8D", F::format},
      {"U+2060, the word joiner",
       "F\xE2\x81\xA0"
       "8",
       F::format},
      {"U+2064, the invisible plus", "F\xE2\x81\xA4", F::format},
      {"U+206A, after the isolates", "F\xE2\x81\xAA", F::format},
      {"U+206F", "F\xE2\x81\xAF", F::format},
      {"U+180E, the Mongolian vowel separator", "F\xE1\xA0\x8E", F::format},
      {"U+0600, an Arabic number sign", "F\xD8\x80", F::format},
      {"U+FFF9, an annotation anchor", "F\xEF\xBF\xB9", F::format},
      {"U+E0001, the language tag", "F\xF3\xA0\x80\x81", F::format},
      {"U+E007F, the cancel tag", "F\xF3\xA0\x81\xBF", F::format},
      {"U+1D173, a musical format character", "F\xF0\x9D\x85\xB3", F::format},
      {"U+2028, the line separator", "F\xE2\x80\xA8", F::separator},
      {"U+2029, the paragraph separator", "F\xE2\x80\xA9", F::separator},
      {"U+00A0, the no-break space",
       "F\xC2\xA0"
       "8",
       F::otherBlank},
      {"U+1680, the ogham space", "F\xE1\x9A\x80", F::otherBlank},
      {"U+2000, the en quad", "F\xE2\x80\x80", F::otherBlank},
      {"U+200A, the hair space", "F\xE2\x80\x8A", F::otherBlank},
      {"U+202F, the narrow no-break space", "F\xE2\x80\xAF", F::otherBlank},
      {"U+205F, the mathematical space", "F\xE2\x81\x9F", F::otherBlank},
      {"U+3000, the ideographic space", "F\xE3\x80\x80", F::otherBlank},
      {"U+180B, a Mongolian selector", "F\xE1\xA0\x8B", F::variationSelector},
      {"U+180F", "F\xE1\xA0\x8F", F::variationSelector},
      {"U+FE00, the first selector", "F\xEF\xB8\x80", F::variationSelector},
      {"U+FE0F, the emoji selector", "F8\xEF\xB8\x8F", F::variationSelector},
      {"U+E0100", "F\xF3\xA0\x84\x80", F::variationSelector},
      {"U+E01EF, the last selector", "F\xF3\xA0\x87\xAF", F::variationSelector},
      {"U+FDD0, the first noncharacter", "F\xEF\xB7\x90", F::noncharacter},
      {"U+FDEF", "F\xEF\xB7\xAF", F::noncharacter},
      {"U+FFFE", "F\xEF\xBF\xBE", F::noncharacter},
      {"U+FFFF", "F\xEF\xBF\xBF", F::noncharacter},
      {"U+1FFFE", "F\xF0\x9F\xBF\xBE", F::noncharacter},
      {"U+10FFFF, the last code point", "F\xF4\x8F\xBF\xBF", F::noncharacter},
      {"U+E000, the first private-use character", "F\xEE\x80\x80", F::privateUse},
      {"U+F8FF", "F\xEF\xA3\xBF", F::privateUse},
      {"U+F0000", "F\xF3\xB0\x80\x80", F::privateUse},
      {"U+10FFFD", "F\xF4\x8F\xBF\xBD", F::privateUse},
  };
  // A failure prints the row's name, since many designators hold bytes that a terminal would act
  // on or not show. EXPECT rather than ASSERT lets the remaining rows run after a mismatch.
  for (const Case& c : cases) EXPECT_EQ(CheckDesignator(c.designator), c.fault) << c.name;
}

// Two steps are held here, a cut at 255 characters and a trim of blanks and tabs at both ends, and
// their order changes the result.
TEST(Designator, ALineGivesItsFirst255CharactersWithoutTheBlanksAround) {
  EXPECT_EQ(DesignatorOfLine(" \tF8 \t"), "F8");
  // Only the ends are trimmed; a blank inside belongs to the designator.
  EXPECT_EQ(DesignatorOfLine("F 8"), "F 8");
  // A line of nothing but blanks gives the empty string, which CheckDesignator tells as empty.
  EXPECT_EQ(DesignatorOfLine(" \t "), "");
  EXPECT_EQ(DesignatorOfLine(std::string(300, 'D')), std::string(255, 'D'));
  // The first 255 characters are 254 blanks and the D, so the E is lost before the trim. Trimming
  // first would give "DE".
  EXPECT_EQ(DesignatorOfLine(std::string(254, ' ') + "DE"), "D");  // the cut comes first
  EXPECT_EQ(TrimBlanks("\t  Period  "), "Period");
}

TEST(PrintableText, EscapesAndShortens) {
  // Each escaped byte becomes a backslash, an x and two lower-case hex digits, with the zero kept
  // for the tab's 09. The last byte, C3, opens a two-byte UTF-8 character that never comes, and is
  // escaped as well.
  EXPECT_EQ(PrintableText("a\tb\x7f\xc3"), "a\\x09b\\x7f\\xc3");
  // The limit counts the text kept and not the dots, so a limit of 10 gives 13 characters here.
  EXPECT_EQ(PrintableText(std::string(100, 'x'), 10), std::string(10, 'x') + "...");
}

// A name is shown whole up to the longest path the system opens, its bytes escaped.
TEST(PrintableText, AShownNameIsEscapedAndCutAtOneLimit) {
  // Only the escape byte is rewritten. The "[2J" after it is plain text once that byte is gone, so
  // the name can no longer clear a terminal's screen.
  EXPECT_EQ(ShownName("F\x1b[2J.DAT"), "F\\x1b[2J.DAT");
  // A name of exactly the limit gets no dots. Both lengths are built from shownNameLimit, so the
  // test follows a change of that constant.
  EXPECT_EQ(ShownName(std::string(shownNameLimit, 'F')), std::string(shownNameLimit, 'F'));
  // One character more is enough for the cut, and the dots show that the name went on.
  EXPECT_EQ(ShownName(std::string(shownNameLimit + 1, 'F')),
            std::string(shownNameLimit, 'F') + "...");
}
