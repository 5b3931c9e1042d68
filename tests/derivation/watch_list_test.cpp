/*
 * Checks how one satellite's four value lines are replaced in a watch list while the lines around
 * them are carried over. Most cases write a list to a scratch folder, stream it through the update
 * into a replacement, commit that only if the designator was found, and compare the file read
 * back. The check for odd lines in a block is run twice, by a lookup at the designator and by the
 * update itself, and the two must agree. Lines are written with CR LF, and numbers are
 * right-aligned in at least eight columns.
 */
#include "derivation/watch_list.h"

#include "common/files.h"

#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/scratch.h"

namespace {
// The worked example's values: orbit 12345 at 123.45 W, 15 March 10:05, 14.182204 a day.
const WatchValues f8Values{12345, 236.55, 74 + 605.0 / 1440, 14.182204};
// The values above as written: 360 - 123.45 is 236.55 East, 10:05 is 605 minutes and so 0.42014 of
// a day, and 14.182204 is cut to five decimals by rounding.
const std::string f8New = "   12345\r\n  236.55\r\n 74.4201\r\n14.18220\r\n";

// The list streamed through the update the program makes, from a file into a replacement;
// nullopt when the designator's block was not found.
std::optional<std::string> Updated(const std::string& before, const std::string& designator,
                                   const WatchValues& values = f8Values) {
  Scratch s("watch");
  const std::string path = (s.station / "WATCH.DAT").string();
  test_files::Put(path, before);
  Replacement replace;
  EXPECT_EQ(BeginReplace(replace, LookAtFile(path), nodefitTemporaries), 0);
  WatchStream stream = StreamWatchUpdate(path, replace, designator, values);
  EXPECT_EQ(stream.readError, 0);
  EXPECT_EQ(stream.writeError, 0);
  // Leaves before the commit, so a list without the designator is not replaced.
  if (!stream.found) return std::nullopt;
  EXPECT_EQ(CommitReplace({&replace}, Durability::renameOnly).error, 0);
  // Read from the list's own path, so the comparison covers the commit as well as the stream.
  return test_files::Slurp(path);
}
}  // namespace

// Where a value is expected, a line that begins with a non-blank and ends in a blank, or
// is shorter than a value's 8 columns, is a designator line by its shape.
TEST(WatchList, ADesignatorLineIsToldFromAValueLineByItsShape) {
  // Eight columns is the dividing width: 14.18010 fills them and ends in no blank, so it is a
  // value, while 19 is shorter and so a designator. A leading blank or tab always makes it a value
  // line, and an empty line is no designator although it is short.
  struct Case {
    const char* line;
    bool shape;
  } cases[] = {
      {"F8  ", true},      {"F8", true},        {"F8   ", true},     {"F8 \t", true},
      {"F", true},         {"F10 ", true},      {"19  ", true},      {"19", true},
      {"ABCDEFGH ", true}, {"   12101", false}, {"14.18010", false}, {"123.45679", false},
      {"", false},         {"    ", false},     {"\t12101", false},  {"   12101 ", false},
      {" F8 ", false},
  };
  // The quotes make blanks at the end of a line visible when a case fails.
  for (const Case& c : cases)
    EXPECT_EQ(HasDesignatorLineShape(c.line), c.shape) << '"' << c.line << '"';
}

// The check of the block the update would replace, by the update's own rule: the same at
// the designator (FindWatchBlock) and as the list streams through the update under the lock.
TEST(WatchList, TheBlockCheckFindsALineThatIsNoValue) {
  const std::string values = "   12101\r\n  240.10\r\n 57.4583\r\n14.18010\r\n";
  // A value line of 64 columns still passes and one of 70 is odd, so the length limit lies between
  // them.
  const std::string digits70(70, '1'), digits64(64, '1');
  struct Case {
    const char* name;
    std::string list;
    long long oddLine;
  } cases[] = {
      {"whole", "H\r\nF8  \r\n" + values + "F10 \r\n", 0},
      {"stripped designator line", "H\r\nF8\r\n" + values, 0},
      {"the next block's line among the values",
       "H\r\nF8  \r\n   12101\r\n  240.10\r\n 57.4583\r\nF10 \r\n", 6},
      {"a digit designator after a short block",
       "H\r\nF8  \r\n   12101\r\n  240.10\r\n 57.4583\r\n19  \r\n", 6},
      {"its padding stripped", "H\r\nF8  \r\n   12101\r\n  240.10\r\n19\r\n", 5},
      {"a 70-digit value line", "H\r\nF8  \r\n   12101\r\n" + digits70 + "\r\n", 4},
      {"a 64-digit value line", "H\r\nF8  \r\n   12101\r\n" + digits64 + "\r\n", 0},
      {"another block's damage", "H\r\nF8  \r\n" + values + "F10 \r\nx\r\n", 0},
      {"no block", "H\r\nF10 \r\nx\r\n", 0},
  };
  for (const Case& c : cases) {
    Scratch s("watch-block");
    const std::string path = (s.station / "WATCH.DAT").string();
    test_files::Put(path, c.list);
    WatchBlock block = FindWatchBlock(path, "F8");
    EXPECT_EQ(block.readError, 0) << c.name;
    EXPECT_EQ(block.oddLine, c.oddLine) << c.name;
    Replacement update;
    // The replacement is begun for another name and never committed, so the list stays as the
    // lookup read it.
    ASSERT_EQ(BeginReplace(update, LookAtFile((s.station / "NEW.DAT").string()), ".test-"), 0);
    WatchStream stream = StreamWatchUpdate(path, update, "F8", {12345, 240.1, 57.4583, 14.1801});
    EXPECT_EQ(stream.readError, 0) << c.name;
    // An odd line is reported beside the result and is no read error: the stream must find the
    // same line, with the same text, as the lookup did.
    EXPECT_EQ(stream.block.oddLine, c.oddLine) << c.name;
    EXPECT_EQ(stream.block.oddText, block.oddText) << c.name;
  }
}

// The key is the first line after the header that equals the designator once blanks at its end are
// dropped. That line keeps its own padding; the next four lines, or as many as are left, give way
// to the four new ones.
TEST(WatchList, UpdateReplacesTheFourValueLinesOfTheFirstMatchingBlock) {
  const std::string f10 = "F10 \r\n   20001\r\n   10.00\r\n 12.0000\r\n14.10000\r\n";
  // Old values that differ from the new ones in every line, so a line left unreplaced shows up.
  const std::string old8 = "   12101\r\n  240.10\r\n 57.4583\r\n14.18010\r\n";
  // Where a literal is split after \x1a, the split is needed: a hex escape takes in every hex
  // digit that follows, so a 0 or an F right behind it would become part of the escape.
  struct Case {
    const char* name;
    std::string before, designator;
    std::optional<std::string> after;  // nullopt: no block for the designator
  } cases[] = {
      {"worked example", "WATCH LIST\r\nF8  \r\n" + old8 + f10, "F8",
       "WATCH LIST\r\nF8  \r\n" + f8New + f10},
      {"padding stripped", "H\r\nF8\r\n" + old8 + "F10 \r\n", "F8",
       "H\r\nF8\r\n" + f8New + "F10 \r\n"},
      {"padding grown", "H\r\nF8     \r\n" + old8, "F8", "H\r\nF8     \r\n" + f8New},
      {"the first of the two", "H\r\nF8\r\n" + old8 + "F8  \r\n" + old8, "F8",
       "H\r\nF8\r\n" + f8New + "F8  \r\n" + old8},
      {"padding longer than a piece", "H\r\nF8" + std::string(70000, ' ') + "\r\n" + old8, "F8",
       "H\r\nF8" + std::string(70000, ' ') + "\r\n" + f8New},
      {"a tab is no padding", "H\r\nF8\t\r\n" + old8, "F8", std::nullopt},
      {"nor a blank in front", "H\r\n F8 \r\n" + old8, "F8", std::nullopt},
      {"a designator line shorter than the designator", "H\r\nF\r\n" + old8, "F8", std::nullopt},
      {"another designator that begins alike", "H\r\nF80 \r\n" + old8, "F8", std::nullopt},
      {"header line is never the key", "F8  \r\nF8  \r\n" + old8, "F8", "F8  \r\nF8  \r\n" + f8New},
      {"only the first of two blocks", "H\r\nF8  \r\n" + old8 + "F8  \r\n" + old8, "F8",
       "H\r\nF8  \r\n" + f8New + "F8  \r\n" + old8},
      {"four-character designator", "H\r\nABCD\r\n" + old8, "ABCD", "H\r\nABCD\r\n" + f8New},
      {"last line is the designator line", "H\r\nX\r\nF8  \r\n", "F8",
       "H\r\nX\r\nF8  \r\n" + f8New},
      {"two lines after it", "H\r\nF8  \r\na\r\nb\r\n", "F8", "H\r\nF8  \r\n" + f8New},
      {"value lines not examined", "H\r\nF8  \r\nF10 \r\n\r\nx\r\ny\r\nz\r\n", "F8",
       "H\r\nF8  \r\n" + f8New + "z\r\n"},
      {"empty lines kept", "H\r\n\r\nF8  \r\n" + old8 + "\r\n\r\n", "F8",
       "H\r\n\r\nF8  \r\n" + f8New + "\r\n\r\n"},
      {"last line without line end", "H\r\nF8  \r\n" + old8 + "F10 ", "F8",
       "H\r\nF8  \r\n" + f8New + "F10 \r\n"},
      {"LF alone read like CR LF", "H\nF8  \n1\n2\n3\n4\nF10 \n", "F8",
       "H\r\nF8  \r\n" + f8New + "F10 \r\n"},
      // The lines end at an end-of-file mark; from the mark on the bytes come back as they were.
      {"end-of-file mark ends the lines",
       "H\r\nF8  \r\n" + old8 +
           "F1\x1a"
           "0 \r\nmore\r\n",
       "F8",
       "H\r\nF8  \r\n" + f8New +
           "F1\r\n\x1a"
           "0 \r\nmore\r\n"},
      {"mark at the start of a line", "H\r\nF8  \r\n" + old8 + "\x1a", "F8",
       "H\r\nF8  \r\n" + f8New + "\x1a"},
      {"block before a mark, a block after it",
       "H\r\nF8  \r\n" + old8 +
           "\x1a"
           "F10 \r\n1\r\n2\n",
       "F8",
       "H\r\nF8  \r\n" + f8New +
           "\x1a"
           "F10 \r\n1\r\n2\n"},
      {"key after the mark is not read", "H\r\n\x1a\r\nF8  \r\n" + old8, "F8", std::nullopt},
      {"long lines carried whole",
       "a header longer than ten\r\nF8  \r\n" + old8 + "a line of more than ten characters \r\n",
       "F8",
       "a header longer than ten\r\nF8  \r\n" + f8New + "a line of more than ten characters \r\n"},
      {"long designator", "H\r\nSATELLITE-LONG\r\n" + old8, "SATELLITE-LONG",
       "H\r\nSATELLITE-LONG\r\n" + f8New},
      {"capitals and small letters differ", "H\r\nf8  \r\n" + old8, "F8", std::nullopt},
      {"empty list", "", "F8", std::nullopt},
      {"header alone", "F8  \r\n", "F8", std::nullopt},
  };
  // A missing block compares as nullopt, which no text equals, so a list written back unchanged
  // can't pass for one where the designator wasn't found.
  for (const Case& c : cases) EXPECT_EQ(Updated(c.before, c.designator), c.after) << c.name;
}

TEST(WatchList, ABlockFarDownALongListIsUpdated) {
  std::string before = "H\r\n", after = "H\r\n";
  for (int i = 0; i < 40; ++i) before += "line " + std::to_string(i) + "\r\n";
  // Copied before the block is added, so both texts share the same first 41 lines.
  after = before;
  before += "F8  \r\n1\r\n2\r\n3\r\n4\r\ntail\r\n";
  after += "F8  \r\n" + f8New + "tail\r\n";
  EXPECT_EQ(Updated(before, "F8"), after);
}

// Eight columns is a least width, not a limit: -32768 is padded to eight, while 123.456789 rounds
// to 123.45679 and takes nine. The four lines carry none, two, four and five decimals.
TEST(WatchList, ValueFieldsAreEightWideAndGrowWhenNeeded) {
  struct Case {
    WatchValues values;
    std::string lines;
  } cases[] = {
      {{7, 5.5, 366.9993, 14.0}, "       7\r\n    5.50\r\n366.9993\r\n14.00000\r\n"},
      {{-32768, 0, 5.25, 1.5}, "  -32768\r\n    0.00\r\n  5.2500\r\n 1.50000\r\n"},
      {{1, 360, 400.123456, 123.456789}, "       1\r\n  360.00\r\n400.1235\r\n123.45679\r\n"},
  };
  // The list ends at the designator line, so the four lines after it are the update's own output
  // and nothing else.
  for (const Case& c : cases)
    EXPECT_EQ(Updated("H\r\nF8  \r\n", "F8", c.values), "H\r\nF8  \r\n" + c.lines);
}
