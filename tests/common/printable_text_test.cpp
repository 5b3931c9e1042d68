// Lines fit to an 80-column screen: where FitLines breaks a line, and what it never touches.
#include "common/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// Exactly one full screen line: alone it fits, but a single column of indent makes it 81 and
// forces a break.
const std::string x80(80, 'x');
// Wider than three screen lines: it is cut into 80, 80, 80 and a last piece of 60, to which the
// following text is joined. With ".DAT:" that piece reaches column 65 and " No such file" brings
// it to 78; " or" would make 81, so "or" starts the next line, behind the indent again.
const std::string x300(300, 'X');
}  // namespace

// Widths count characters, not bytes: 77 letters, a blank and two accented letters fill 80 columns
// in 82 bytes. A break replaces the blanks around it, so 78 letters and " yz", 81 columns, become
// two lines with no blank at either side. The indent is repeated as long as the word still fits
// behind it: one blank and 79 letters make 80 and keep it, one blank and 80 letters do not. Blanks
// between a pair of quotes are no place to break; after a lone quote they are, so 70 letters and "
// \"abc def" stop at 79 and "ghi" moves down.
TEST(FitLines, BreaksOnlyTooWideLinesAtBlanksKeepingIndentAndNoLineWiderThanTheScreen) {
  struct Case {
    const char* what;
    std::string text, shown;
  } cases[] = {
      {"a line that fits, its trailing blanks and empty lines kept",
       "Enter long:     \n\n Keep these crossings? (Y) or (RETURN) to type them again \n",
       "Enter long:     \n\n Keep these crossings? (Y) or (RETURN) to type them again \n"},
      {"exactly 80 columns is kept", x80 + "\n", x80 + "\n"},
      {"81 columns is broken at its last blank", std::string(78, 'x') + " yz\n",
       std::string(78, 'x') + "\nyz\n"},
      {"the indentation begins each following line",
       " These two crossings give no orbit a satellite can have; nothing was written. Check "
       "the orbit numbers, the longitudes with their E or W, the dates and the times.\n",
       " These two crossings give no orbit a satellite can have; nothing was written.\n"
       " Check the orbit numbers, the longitudes with their E or W, the dates and the\n"
       " times.\n"},
      {"a word wider than the screen begins a line and is broken at the last column",
       "Runtime error 036 at " + x300 + ".DAT.\n",
       "Runtime error 036 at\n" + x300.substr(0, 80) + "\n" + x300.substr(80, 80) + "\n" +
           x300.substr(160, 80) + "\n" + x300.substr(240) + ".DAT.\n"},
      {"and the words after it go on where it ends",
       " Cannot read " + x300 + ".DAT: No such file or directory.\n",
       " Cannot read\n" + x300.substr(0, 80) + "\n" + x300.substr(80, 80) + "\n" +
           x300.substr(160, 80) + "\n" + x300.substr(240) + ".DAT: No such file\n or directory.\n"},
      {"a first word wider than a line", "   " + x300 + " done",
       x300.substr(0, 80) + "\n" + x300.substr(80, 80) + "\n" + x300.substr(160, 80) + "\n" +
           x300.substr(240) + " done"},
      {"a name that fits no indented line takes one of its own, not beside a word",
       " Satellite " + x80 + " is not in WATCH.DAT; the watch list is left unchanged.\n",
       " Satellite\n" + x80 + "\n is not in WATCH.DAT; the watch list is left unchanged.\n"},
      {"one that fits an indented line keeps the indent",
       " Satellite " + std::string(79, 'x') + " is not\n",
       " Satellite\n " + std::string(79, 'x') + "\n is not\n"},
      {"UTF-8 is broken between its characters", std::string(79, 'x') + "\u00e9\u00e9",
       std::string(79, 'x') + "\u00e9\n\u00e9"},
      {"an indent wider than the screen is left out", std::string(85, ' ') + "ab cd", "ab cd"},
      {"each line of several on its own, a text without a line end too",
       "short\n" + x80 + " a\n  " + x80 + "\nlast words " + x80,
       "short\n" + x80 + "\na\n" + x80 + "\nlast words\n" + x80},
      {"a UTF-8 letter takes one column", std::string(77, 'x') + " \u00e9\u00e9 \u00e9",
       std::string(77, 'x') + " \u00e9\u00e9\n\u00e9"},
      {"double blanks kept inside a line, left out at the break",
       "Warning....F8" + std::string(50, 'X') + ".DAT not found!  ** Program  Halted **\n",
       "Warning....F8" + std::string(50, 'X') + ".DAT not found!\n** Program  Halted **\n"},
      {"the blanks of the break are left out, never a blank added",
       std::string(70, 'x') + " 123456789  ab\n", std::string(70, 'x') + " 123456789\nab\n"},
      {"trailing blanks past the last column begin no empty line", x80 + "  \n" + x80 + " ",
       x80 + "\n" + x80},
      {"a too wide line of blanks alone is kept", std::string(90, ' ') + "\n",
       std::string(90, ' ') + "\n"},
      {"a quoted text is one word, its blanks kept: it is what was found",
       "Damaged element file F8.DAT, line 16: expected the period in minutes, found \"  "
       "101.57143  Period\".\n",
       "Damaged element file F8.DAT, line 16: expected the period in minutes, found\n"
       "\"  101.57143  Period\".\n"},
      {"a quote that is not closed groups nothing", std::string(70, 'x') + " \"abc def ghi\n",
       std::string(70, 'x') + " \"abc def\nghi\n"},
      {"nothing", "", ""},
  };
  // The whole text is compared, so a line end gained or lost at the close fails as surely as a
  // wrong break; input without a final line end must come back without one. EXPECT lets the
  // remaining rows run after a failure, and the description printed with it tells which row
  // failed, since many of the texts look alike.
  for (const Case& c : cases) EXPECT_EQ(FitLines(c.text), c.shown) << c.what;
}
