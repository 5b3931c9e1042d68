#include "common/element_file.h"

#include <gtest/gtest.h>

#include "tests/support/element_text.h"
#include "tests/support/worked_example.h"

#include <cstdio>
#include <optional>
#include <string>

static ElementSet WorkedExample() { return test_files::WorkedExampleElements(); }

static std::string Joined(const std::array<std::string, 18>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  return text;
}

TEST(ElementFile, WorkedExampleLayout) {
  EXPECT_EQ(Joined(ElementFileLines("F8", WorkedExample())),
            "F8\r\n"
            "   12345  First  Orbit\r\n"
            "  123.45  W  Nodal Longitude\r\n"
            "    3  Month\r\n"
            "   15  Day\r\n"
            "   10  Hour\r\n"
            "    5  Minute\r\n"
            "\r\n"
            "   12359  Second Orbit\r\n"
            "  118.70  W  Nodal Longitude\r\n"
            "    3  Month\r\n"
            "   16  Day\r\n"
            "    9  Hour\r\n"
            "   47  Minute\r\n"
            "\r\n"
            "  101.57143  Period\r\n"
            "   25.37500  Precession\r\n"
            "   14.18220  Mean Motion\r\n");
}

TEST(ElementFile, EastLongitudeAndShortOrbit) {
  ElementSet e = WorkedExample();
  e.first.orbit = 7;
  e.first.longitude = 5.5;
  e.first.letter = 'E';
  auto lines = ElementFileLines("F8", e);
  EXPECT_EQ(lines[1], "       7  First  Orbit");
  EXPECT_EQ(lines[2], "    5.50  E  Nodal Longitude");
}

using test_files::ReadBack;

static ElementDamage ReadText(const std::string& text, ReadBack& read) {
  return test_files::ReadElementText(text, read);
}

TEST(ElementFile, ReadsWhatTheWriterWrites) {
  ReadBack f;
  ElementDamage d = ReadText(Joined(ElementFileLines("F8", WorkedExample())), f);
  ASSERT_EQ(d.line, 0) << d.expected;
  EXPECT_EQ(f.designator, "F8");
  EXPECT_EQ(f.elements.first.orbit, 12345);
  EXPECT_DOUBLE_EQ(f.elements.first.longitude, 123.45);
  EXPECT_EQ(f.elements.first.letter, 'W');
  EXPECT_EQ(f.elements.first.month, 3);
  EXPECT_EQ(f.elements.first.day, 15);
  EXPECT_EQ(f.elements.first.hour, 10);
  EXPECT_EQ(f.elements.first.minute, 5);
  EXPECT_DOUBLE_EQ(f.elements.periodMinutes, 101.57143);
  EXPECT_DOUBLE_EQ(f.elements.precessionPerOrbit, 25.375);
}

// The sound worked-example file with one line replaced.
static std::string WithLine(int number, const std::string& text) {
  auto lines = ElementFileLines("F8", WorkedExample());
  lines[static_cast<size_t>(number - 1)] = text;
  return Joined(lines);
}

// Sound files: each line as written, or as a hand or another writer may leave it.
TEST(ElementFile, LetterAndOrbitFieldRules) {
  struct Case {
    int line;
    const char* text;
    bool east;
    long long orbit;
  } cases[] = {
      {3, "   75.50  E  Nodal Longitude", true, 12345},
      {3, "   75.50  W  Nodal Longitude", false, 12345},
      {3, "   75.50  E", true, 12345},  // no label behind the letter
      {3, "   75.50  e  Nodal Longitude", true, 12345},
      {3, "   75.50 \t w  Nodal Longitude", false, 12345},  // blanks and tabs before it
      {3, "   75.50", false, 12345},                        // no letter at all: West
      {3, "   75.50  ", false, 12345},
      {3, "359.9999999  E  Nodal Longitude", true, 12345},  // wide number: letter found behind it
      {2, "12345     First  Orbit", false, 12345},          // written at the left of the field
      {2, "  -12345  First  Orbit", false, -12345},
      {2, "   32767  First  Orbit", false, 32767},
      {2, "  -32768  First  Orbit", false, -32768},
      {2, "      +7", false, 7},
  };
  for (const auto& c : cases) {
    ReadBack f;
    ElementDamage d = ReadText(WithLine(c.line, c.text), f);
    ASSERT_EQ(d.line, 0) << c.text << ": " << d.expected;
    EXPECT_EQ(f.elements.first.letter, c.east ? 'E' : 'W') << c.text;
    EXPECT_EQ(f.elements.first.orbit, c.orbit) << c.text;
  }
}

// Line 9's orbit number, by line 2's rule; the predictor never reads the line, so one that
// holds no orbit number leaves the file sound.
TEST(ElementFile, LineNineOrbitIsReadByLineTwosRule) {
  struct Case {
    const char* text;
    std::optional<long long> orbit;
  } cases[] = {
      {"   12359  Second Orbit", 12359},
      {"   12359", 12359},
      {"   32767  Second Orbit", 32767},
      {"  -32768 \t Second Orbit ", -32768},
      {"12359     Second Orbit", 12359},
      {"   12359  First  Orbit", std::nullopt},  // another line's label
      {"   32768  Second Orbit", std::nullopt},
      {"  123.59  Second Orbit", std::nullopt},
      {"", std::nullopt},
      {"Second Orbit", std::nullopt},
  };
  for (const Case& c : cases) {
    ReadBack f;
    ElementDamage d = ReadText(WithLine(9, c.text), f);
    ASSERT_EQ(d.line, 0) << c.text << ": " << d.expected;
    EXPECT_EQ(f.secondOrbit, c.orbit) << c.text;
    EXPECT_EQ(f.elements.first.orbit, 12345) << c.text;
  }
}

// The accepted side of every bound the reader holds the fields to.
TEST(ElementFile, TheLastValueInsideEachBoundIsRead) {
  auto lines = ElementFileLines("F8", WorkedExample());
  lines[3] = "   12  Month";
  lines[4] = "   31  Day" + std::string(4086, ' ');  // the longest line read: 4096 characters
  lines[5] = "   23  Hour";
  lines[6] = "   59  Minute";
  lines[15] = " 1440.00000  Period";
  ReadBack f;
  ElementDamage d = ReadText(Joined(lines), f);
  ASSERT_EQ(d.line, 0) << d.expected;
  EXPECT_EQ(f.elements.first.month, 12);
  EXPECT_EQ(f.elements.first.day, 31);
  EXPECT_EQ(f.elements.first.hour, 23);
  EXPECT_EQ(f.elements.first.minute, 59);
  EXPECT_EQ(f.elements.periodMinutes, 1440);
  lines[15] = "    1.00000  Period";
  ASSERT_EQ(ReadText(Joined(lines), f).line, 0);
  EXPECT_EQ(f.elements.periodMinutes, 1);
  // The first value inside each lower bound.
  lines[3] = "    1  Month";
  lines[4] = "    1  Day";
  lines[5] = "    0  Hour";
  lines[6] = "    0  Minute";
  ASSERT_EQ(ReadText(Joined(lines), f).line, 0);
  EXPECT_EQ(f.elements.first.month, 1);
  EXPECT_EQ(f.elements.first.day, 1);
  EXPECT_EQ(f.elements.first.hour, 0);
  EXPECT_EQ(f.elements.first.minute, 0);

  // The longitude from 0 to 360 and the precession from -360 to 360, both ends taken.
  struct Case {
    const char* longitude;
    const char* precession;
    double west, perOrbit;
  } cases[] = {
      {"    0.00  W  Nodal Longitude", "  -360.00000  Precession", 0, -360},
      {"  360.00  W  Nodal Longitude", "   360.00000  Precession", 360, 360},
  };
  for (const Case& c : cases) {
    lines[2] = c.longitude;
    lines[16] = c.precession;
    ASSERT_EQ(ReadText(Joined(lines), f).line, 0) << c.longitude;
    EXPECT_EQ(f.elements.first.longitude, c.west);
    EXPECT_EQ(f.elements.precessionPerOrbit, c.perOrbit);
  }
}

// Labels: each of its own line, or none; blanks and tabs around them passed over. A file
// with no labels at all is read.
TEST(ElementFile, ALineCarriesItsOwnLabelOrNone) {
  auto lines = ElementFileLines("F8", WorkedExample());
  for (size_t i : {1, 3, 4, 5, 6, 15, 16}) lines[i] = lines[i].substr(0, lines[i].find("  ", 3));
  lines[1] = "   12345";
  lines[3] = "    3";
  ReadBack f;
  ElementDamage d = ReadText(Joined(lines), f);
  ASSERT_EQ(d.line, 0) << d.line << " " << d.expected << " " << d.found;
  EXPECT_EQ(f.elements.first.month, 3);
  EXPECT_DOUBLE_EQ(f.elements.precessionPerOrbit, 25.375);
  EXPECT_EQ(ReadText(WithLine(5, "   15 \t Day\t "), f).line, 0);
  EXPECT_EQ(ReadText(WithLine(2, "   12345\tFirst  Orbit"), f).line, 0);
}

TEST(ElementFile, SoundFileEndsAndMarks) {
  const std::string whole = Joined(ElementFileLines("F8", WorkedExample()));
  const std::string seventeen = whole.substr(0, whole.find("   14.18220"));
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"17 whole lines", seventeen},
      {"line 18 without its line end", seventeen + "   14.18220  Mean Motion"},
      {"a byte order mark in front", "\xEF\xBB\xBF" + whole},
  };
  for (const auto& c : cases) {
    ReadBack f;
    ElementDamage d = ReadText(c.text, f);
    EXPECT_EQ(d.line, 0) << c.name << ": line " << d.line << " " << d.found;
    EXPECT_EQ(f.designator, "F8") << c.name;
    EXPECT_DOUBLE_EQ(f.elements.precessionPerOrbit, 25.375) << c.name;
  }
}

TEST(ElementFile, LfOnlyLineEndsReadLikeCrLf) {
  std::string text;
  for (const auto& l : ElementFileLines("F8", WorkedExample())) text += l + "\n";
  ReadBack f;
  ASSERT_EQ(ReadText(text, f).line, 0);
  EXPECT_EQ(f.designator, "F8");
  EXPECT_DOUBLE_EQ(f.elements.precessionPerOrbit, 25.375);
}

TEST(ElementFile, DamageNamesTheLineAndWhatWasFound) {
  const std::string longLine(4097, '1');  // one past the longest line read
  struct Case {
    int line;
    const char* text;
    int damagedLine;
    const char* found;
  } cases[] = {
      {2, "99999999  First  Orbit", 2, "\"99999999\""},
      {2, "   32768  First  Orbit", 2, "\"   32768\""},
      {2, "", 2, "\"\""},
      {2, "12 45     First  Orbit", 2, "\"12 45   \""},
      {2, "\t12345  First  Orbit", 2, "\"\\x0912345  \""},  // a tab is part of the field
      {2, "   x2345  First  Orbit", 2, "\"   x2345\""},
      {3, "   75.50  X  Nodal Longitude", 3, "\"  X  Nodal Longitude\""},
      {3, "   75.50  Nodal Longitude", 3, "\"  Nodal Longitude\""},
      {3,
       "   75.50  \x01"
       "E",
       3, "\"  \\x01E\""},
      {3, "", 3, "an empty line"},
      {3, "  abc  W  Nodal Longitude", 3, "\"abc\""},
      {4, "   13  Month", 4, "\"13\""},
      {4, "    0  Month", 4, "\"0\""},
      {4, "  3.0  Month", 4, "\"3.0\""},
      {5, "   32  Day", 5, "\"32\""},
      {5, "    0  Day", 5, "\"0\""},
      {6, "   -1  Hour", 6, "\"-1\""},
      {7, "   -1  Minute", 7, "\"-1\""},
      {6, "   24  Hour", 6, "\"24\""},
      {7, "   60  Minute", 7, "\"60\""},
      {7,
       "\x9b"
       "2J",
       7,
       "\"\\x9b"
       "2J\""},
      {16, "        0.0  Period", 16, "\"0.0\""},
      {16, "       -5.0  Period", 16, "\"-5.0\""},
      {16, "     1e-300  Period", 16, "\"1e-300\""},
      {16, "     1440.1  Period", 16, "\"1440.1\""},
      {16, "      1e999  Period", 16, "\"1e999\""},
      {17, "        nan  Precession", 17, "\"nan\""},
      {17, "      1e300  Precession", 17, "\"1e300\""},
      {17, " -360.00001  Precession", 17, "\"-360.00001\""},
      {3, "  360.01  W  Nodal Longitude", 3, "\"360.01\""},
      {3, "   -0.01  E  Nodal Longitude", 3, "\"-0.01\""},
      {3, "   1e308  W  Nodal Longitude", 3, "\"1e308\""},
      // Lines swapped by a hand edit: each value stands under another line's label.
      {4, "    5  Day", 4, "\"    5  Day\""},
      {6, "    5  Minute", 6, "\"    5  Minute\""},
      {2, "   12345  Second Orbit", 2, "\"   12345  Second Orbit\""},
      {16, "  101.57143  Mean Motion", 16, "\"  101.57143  Mean Motion\""},
      {1, "F/8", 1, "\"F/8\""},
      {1, "F\x1b[2J8", 1, "\"F\\x1b[2J8\""},
      {1, "F8\x7f", 1, "\"F8\\x7f\""},
      {1, "F8\xEF\xBB\xBF", 1, "\"F8\\xef\\xbb\\xbf\""},  // a second byte order mark
      {5, longLine.c_str(), 5, "a line of more than 4096 characters"},
  };
  for (const auto& c : cases) {
    ReadBack f;
    ElementDamage d = ReadText(WithLine(c.line, c.text), f);
    EXPECT_EQ(d.line, c.damagedLine) << c.text;
    EXPECT_EQ(d.found, c.found) << c.text;
    EXPECT_FALSE(d.expected.empty());
  }
}

// A file that ends inside one of the lines read was cut off while it was written: the
// number there may be cut too.
TEST(ElementFile, AFileCutInsideALineIsDamage) {
  const std::string whole = Joined(ElementFileLines("F8", WorkedExample()));
  auto cutAt = [&](const std::string& after) { return whole.substr(0, whole.find(after)); };
  struct Case {
    const char* name;
    std::string text;
    int line;
  } cases[] = {
      {"inside the precession", cutAt("500  Precession"), 17},
      {"after the precession, no line end", cutAt("\r\n   14.18220"), 17},
      {"after the precession, a lone CR", cutAt("\n   14.18220"), 17},
      {"inside the designator", "F", 1},
      {"inside the longitude", cutAt(".45  W"), 3},
      {"inside the second crossing", cutAt("  Second Orbit"), 9},
  };
  for (const auto& c : cases) {
    ReadBack f;
    ElementDamage d = ReadText(c.text, f);
    EXPECT_EQ(d.line, c.line) << c.name;
    EXPECT_EQ(d.found, "the end of the file inside the line") << c.name;
  }
}

TEST(ElementFile, EveryMissingLineTheReaderNeedsIsDamage) {
  auto lines = ElementFileLines("F8", WorkedExample());
  for (int keep = 0; keep < 17; ++keep) {
    std::string text;
    for (int i = 0; i < keep; ++i) text += lines[static_cast<size_t>(i)] + "\r\n";
    ReadBack f;
    ElementDamage d = ReadText(text, f);
    int expectedLine = keep < 7 ? keep + 1 : 16;
    if (keep == 16) expectedLine = 17;
    EXPECT_EQ(d.line, expectedLine) << keep;
    EXPECT_EQ(d.found, "the end of the file") << keep;
  }
}

// The file holds no year: a reference crossing more than a day after the moment it is
// measured against is last year's, by either leap rule; exactly a day after is this year's.
TEST(ElementFile, ReferenceYearByEitherLeapRule) {
  NodalCrossing march2{1, 0, 'W', 3, 2, 12, 0};
  struct Case {
    int year;
    double against;
    LeapRule rule;
    int expected;
  } cases[] = {
      // 2024 is leap by both rules: 2 March 12h is day 62.5.
      {2024, 61.5, LeapRule::everyFourth, 2024},
      {2024, 61.49, LeapRule::everyFourth, 2023},
      {2024, 61.5, LeapRule::gregorian, 2024},
      {2024, 61.49, LeapRule::gregorian, 2023},
      // 2100 is leap only every fourth year: 2 March 12h is day 62.5 there, 61.5 here.
      {2100, 61.5, LeapRule::everyFourth, 2100},
      {2100, 61.4, LeapRule::everyFourth, 2099},
      {2100, 60.5, LeapRule::gregorian, 2100},
      {2100, 60.4, LeapRule::gregorian, 2099},
      // A crossing before the moment is always this year's.
      {2025, 300, LeapRule::gregorian, 2025},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReferenceYear(march2, c.year, c.against, c.rule), c.expected)
        << c.year << " " << c.against;
}
