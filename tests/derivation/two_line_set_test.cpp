// Files of published element sets: every field of both lines, each refusal naming its line
// and column, the forms a file comes in, and the choice of the satellite's set.
#include "derivation/two_line_set.h"
#include "common/file_seam.h"
#include "common/files.h"

#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/scratch.h"
#include "tests/support/worked_example.h"

#include <string>

namespace {
// NOAA 19's set as the study has it.
const std::string noaa19Name = "NOAA 19                 ";
// Columns are counted from 1. The digits of the first 68 columns add up to 172 and the one minus
// counts 1, so the sum is 173 and column 69 holds its last digit, 3.
const std::string noaa19Line1 =
    "1 33591U 09005A   24169.86755025  .00000269  00000+0  16868-3 0  9993";
// The last run of digits is three fields with nothing between them: mean motion 14.13028542 in
// columns 53 to 63, revolution 79146 in 64 to 68, and the checksum 6.
const std::string noaa19Line2 =
    "2 33591  99.0469 225.6740 0012750 291.7508  68.2307 14.13028542791466";

// The line with columns from `column` on replaced by `text`, and its checksum made good
// again unless told otherwise, so that each case reaches the field it damages.
std::string Changed(std::string line, int column, const std::string& text, bool sum = true) {
  // The text overwrites as many columns as it has characters, so later fields keep their places.
  // It must end within the line, or the line would grow past 69 columns.
  line.replace(static_cast<size_t>(column - 1), text.size(), text);
  // With `sum` false the old checksum stays, which is how a case damages the checksum itself.
  if (sum && line.size() == 69) {
    int total = 0;
    // Column 69 is left out of its own sum. Letters, points, blanks and plus signs add nothing.
    for (int c = 0; c < 68; ++c) {
      if (line[c] >= '0' && line[c] <= '9') total += line[c] - '0';
      if (line[c] == '-') ++total;
    }
    // For example, turning the year 24 into 98 takes 6 from the sum of 173 and adds 17; 184 makes
    // the checksum 4.
    line[68] = static_cast<char>('0' + total % 10);
  }
  return line;
}

SetDamage ReadFile(const std::string& text, const std::string& satellite, SatelliteSets& found,
                   UtcTenths now = 0) {
  Scratch s("tle-file");
  test_files::Put(s.station / "sets.tle", text);
  LineReader reader;
  // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that returns
  // a value.
  EXPECT_EQ(OpenLineReader(reader, (s.station / "sets.tle").string()), 0);
  SetDamage damage = ReadSatelliteSets(reader, satellite, now, found);
  CloseLineReader(reader);
  return damage;
}
}  // namespace

// Reads a real set first, then a changed one for the forms it lacks. The comparisons are near
// rather than exact where the point is implied, to leave room for rounding in the last bits.
TEST(TwoLineSet, EveryFieldIsReadWithItsImpliedPointsAndExponents) {
  TwoLineSet set;
  ASSERT_EQ(ReadSetLines(noaa19Line1, noaa19Line2, 1, set).line, 0);
  EXPECT_EQ(set.catalogue, 33591);
  EXPECT_EQ(set.epochYear, 2024);
  EXPECT_DOUBLE_EQ(set.epochDay, 169.86755025);
  EXPECT_DOUBLE_EQ(set.meanMotionDot, 0.00000269);
  EXPECT_DOUBLE_EQ(set.meanMotionDdot, 0);
  // The field reads 16868-3: digits behind an implied point, then a signed power of ten, so
  // 0.16868 times 10 to the -3.
  EXPECT_NEAR(set.bstar, 0.16868e-3, 1e-15);
  EXPECT_DOUBLE_EQ(set.inclination, 99.0469);
  EXPECT_DOUBLE_EQ(set.rightAscension, 225.674);
  // The field is 0012750 with the point implied before its first digit, so 0.0012750.
  EXPECT_NEAR(set.eccentricity, 0.001275, 1e-15);
  EXPECT_DOUBLE_EQ(set.argumentOfPerigee, 291.7508);
  EXPECT_DOUBLE_EQ(set.meanAnomaly, 68.2307);
  EXPECT_DOUBLE_EQ(set.meanMotion, 14.13028542);
  EXPECT_EQ(set.revolution, 79146);

  // Signs, an exponent's minus, a year of the last century, a catalogue number past 99999.
  TwoLineSet other;
  std::string line1 =
      Changed(Changed(Changed(noaa19Line1, 19, "98"), 34, "-.00012345"), 45, "-12345-3");
  // A drag term of zero with a negative exponent must still read as plain zero.
  line1 = Changed(Changed(line1, 3, "A0001"), 54, " 00000-0");
  // Both lines must carry the same catalogue number, or the set is refused before the other fields
  // can be compared.
  std::string line2 = Changed(noaa19Line2, 3, "A0001");
  ASSERT_EQ(ReadSetLines(line1, line2, 1, other).line, 0)
      << ReadSetLines(line1, line2, 1, other).what;
  EXPECT_EQ(other.epochYear, 1998);
  EXPECT_DOUBLE_EQ(other.meanMotionDot, -0.00012345);
  EXPECT_NEAR(other.meanMotionDdot, -0.12345e-3, 1e-18);
  EXPECT_EQ(other.bstar, 0);
  // The letter stands for the ten-thousands, with A as 10: 10 times 10000 plus 0001 is 100001.
  EXPECT_EQ(other.catalogue, 100001);
  // 56 is still this century, 57 the last.
  ASSERT_EQ(ReadSetLines(Changed(noaa19Line1, 19, "56"), noaa19Line2, 1, other).line, 0);
  EXPECT_EQ(other.epochYear, 2056);
  ASSERT_EQ(ReadSetLines(Changed(noaa19Line1, 19, "57"), noaa19Line2, 1, other).line, 0);
  EXPECT_EQ(other.epochYear, 1957);
}

// Each case damages one line and expects the refusal to name that line, the column and the fault.
// A wrong character is named at its own column: 33x91 written from column 3 has its x in column 5.
// A value out of range is named where its field begins, as day 367 at column 21. A line of the
// wrong length is named at the first column missing or too many, 61 or 70.
TEST(TwoLineSet, ADamagedLineIsRefusedAtItsColumnWithWhatIsWrong) {
  struct Case {
    std::string line1, line2;
    long line;
    int column;
    std::string what;  // a part of the words
  };
  const Case cases[] = {
      {Changed(noaa19Line1, 69, "4", false), noaa19Line2, 1, 69, "the checksum is 4"},
      // A minus counts one: made a plus, the sum is one short.
      {Changed(noaa19Line1, 59, "+", false), noaa19Line2, 1, 69, "checksum"},
      {noaa19Line1.substr(0, 60), noaa19Line2, 1, 61, "cut short: 60 columns"},
      {noaa19Line1, noaa19Line2 + "7", 2, 70, "after the 69 columns"},
      {Changed(noaa19Line1, 1, "3"), noaa19Line2, 1, 1, "line 1 of a set begins with 1"},
      {noaa19Line1, Changed(noaa19Line2, 3, "33592"), 2, 3, "line 1's is 33591"},
      {Changed(noaa19Line1, 3, "33x91"), Changed(noaa19Line2, 3, "33x91"), 1, 5,
       "catalogue number is not a whole number"},
      {Changed(noaa19Line1, 8, "X"), noaa19Line2, 1, 8, "classification"},
      {Changed(noaa19Line1, 9, "0"), noaa19Line2, 1, 9, "a blank belongs"},
      {Changed(noaa19Line1, 19, "2x"), noaa19Line2, 1, 20, "epoch year"},
      {Changed(noaa19Line1, 24, "8"), noaa19Line2, 1, 24, "ddd.dddddddd"},
      {Changed(noaa19Line1, 21, "367"), noaa19Line2, 1, 21, "outside 1 to 366"},
      {Changed(noaa19Line1, 21, "000"), noaa19Line2, 1, 21, "outside 1 to 366"},
      {Changed(noaa19Line1, 35, "0"), noaa19Line2, 1, 35, "first derivative"},
      {Changed(noaa19Line1, 45, " 00000 0"), noaa19Line2, 1, 51, "second derivative"},
      {Changed(noaa19Line1, 54, " 1686x-3"), noaa19Line2, 1, 59, "drag term"},
      {Changed(noaa19Line1, 63, "x"), noaa19Line2, 1, 63, "ephemeris type"},
      {Changed(noaa19Line1, 65, " 9x9"), noaa19Line2, 1, 67, "element set number"},
      {noaa19Line1, Changed(noaa19Line2, 9, "199.0469"), 2, 9, "inclination lies outside"},
      {noaa19Line1, Changed(noaa19Line2, 9, " 99,0469"), 2, 12, "inclination is not"},
      {noaa19Line1, Changed(noaa19Line2, 18, "360.0001"), 2, 18, "right ascension"},
      {noaa19Line1, Changed(noaa19Line2, 27, "00127 0"), 2, 32, "eccentricity"},
      {noaa19Line1, Changed(noaa19Line2, 35, "291.75-8"), 2, 41, "argument of perigee"},
      {noaa19Line1, Changed(noaa19Line2, 44, " 68x2307"), 2, 47, "mean anomaly"},
      {noaa19Line1, Changed(noaa19Line2, 53, " 0.00000000"), 2, 53, "not above 0"},
      {noaa19Line1, Changed(noaa19Line2, 64, "7914x"), 2, 68, "revolution number"},
  };
  for (const Case& c : cases) {
    TwoLineSet set;
    SetDamage damage = ReadSetLines(c.line1, c.line2, 1, set);
    EXPECT_EQ(damage.line, c.line) << c.line1 << "\n" << c.line2;
    EXPECT_EQ(damage.column, c.column) << damage.what;
    EXPECT_NE(damage.what.find(c.what), std::string::npos) << damage.what;
  }
  // Blanks after the 69 columns are no text.
  TwoLineSet set;
  EXPECT_EQ(ReadSetLines(noaa19Line1 + "  ", noaa19Line2, 1, set).line, 0);
}

// Each text must be read without damage, whichever form it comes in. The satellite is asked for by
// number or by name; blanks inside a name count, so NOAA19 doesn't match NOAA 19.
TEST(TwoLineSet, AFileInEitherFormAndEitherLineEndIsReadWhole) {
  const std::string threeLine = noaa19Name + "\n" + noaa19Line1 + "\n" + noaa19Line2 + "\n";
  const std::string twoLine = noaa19Line1 + "\n" + noaa19Line2 + "\n";
  struct Case {
    std::string text, satellite;
    size_t sets;
  };
  const Case cases[] = {
      {threeLine, "33591", 1},
      {threeLine, "033591", 1},      // leading zeros
      {threeLine, "  noaa 19 ", 1},  // blanks around, letter case
      {threeLine, "NOAA19", 0},
      {twoLine, "33591", 1},
      {twoLine + twoLine, "33591", 2},  // two sets of one satellite
      {"0 NOAA 19\r\n" + noaa19Line1 + "\r\n" + noaa19Line2 + "\r\n", "NOAA 19", 1},  // CR LF
      {threeLine + "\n\n" + test_files::Fixture("weather.tle"), "METOP-A", 2},
      {test_files::Fixture("weather.tle"), "dmsp 5d-3 f16 (usa 172)", 1},  // blanks inside
      {noaa19Line1 + "\n" + noaa19Line2, "33591", 1},  // no line end after the last
  };
  for (const Case& c : cases) {
    SatelliteSets found;
    SetDamage damage = ReadFile(c.text, c.satellite, found);
    // A satellite the file doesn't hold is no damage: line stays 0 and only the count of 0 tells.
    EXPECT_EQ(damage.line, 0) << c.satellite << ": " << damage.what;
    EXPECT_EQ(found.count, c.sets) << c.satellite;
  }
  SatelliteSets found;
  ASSERT_EQ(ReadFile(test_files::Fixture("weather.tle"), "NOAA 19", found).line, 0);
  EXPECT_EQ(found.nearest.name, "NOAA 19");  // the padding taken off
  // Every satellite once, by number and name, METOP-A's two sets as one.
  ASSERT_EQ(found.held.size(), 9u);
  EXPECT_EQ(found.held[0], "28054 DMSP 5D-3 F16 (USA 172)");
  EXPECT_EQ(found.held[8], "29499 METOP-A");
}

TEST(TwoLineSet, AFileOutOfOrderIsRefusedAtTheLineThatBreaksIt) {
  const std::string name = noaa19Name + "\n";
  const std::string l1 = noaa19Line1 + "\n", l2 = noaa19Line2 + "\n";
  struct Case {
    std::string text;
    long line;
    std::string what;
  };
  const Case cases[] = {
      {name + l2 + l1, 2, "no line 1 before it (are the two swapped?)"},
      {l1 + name + l2, 2, "line 2 of the set begun on line 1"},
      {name + name + l1 + l2, 2, "line 1 of the set named on line 1"},
      {name + "\n" + l1 + l2, 2, "line 1 of the set named on line 1"},
      {name + l1, 3, "ends where line 2 of the set begun on line 2"},
      {l1 + l2 + name, 4, "ends where the set named on line 3"},
      {"", 1, "holds no element set"},
      {"\n\n", 3, "holds no element set"},
      {std::string(300, 'X') + "\n" + l1 + l2, 1, "longer than any"},
      {name + l1 + noaa19Line2.substr(0, 68) + "\n", 3, "cut short"},
  };
  for (const Case& c : cases) {
    SatelliteSets found;
    SetDamage damage = ReadFile(c.text, "33591", found);
    EXPECT_EQ(damage.line, c.line) << damage.what;
    EXPECT_NE(damage.what.find(c.what), std::string::npos) << damage.what;
  }
}

// The two middle clocks stand close on either side of the halfway point. 1338900000 is 23117392
// seconds after the first epoch and 23238183 before the second, so the first wins; 100000 seconds
// later the distances are 23217392 and 23138183, and the second wins.
TEST(TwoLineSet, OfTwoSetsTheEpochNearestTheClockIsChosen) {
  // 2011-09-11 23:10:08 and 2013-03-01 11:43:03 UTC: halfway between lies 2012-06-05 17:56.
  struct Case {
    UtcTenths now;
    std::string epoch;
  };
  // The clock counts tenths of a second, hence the factor 10; LL keeps the product, beyond 32
  // bits, from overflowing.
  const Case cases[] = {
      {1316000000LL * 10, "2011-09-11 23:10:08 UTC"},  // 2011-09-14
      {1338900000LL * 10, "2011-09-11 23:10:08 UTC"},  // 2012-06-05 12:40
      {1339000000LL * 10, "2013-03-01 11:43:03 UTC"},  // 2012-06-06 16:26
      {1700000000LL * 10, "2013-03-01 11:43:03 UTC"},  // 2023
  };
  for (const Case& c : cases) {
    SatelliteSets found;
    ASSERT_EQ(ReadFile(test_files::Fixture("weather.tle"), "29499", found, c.now).line, 0);
    // The count takes in both sets, whichever one is chosen.
    EXPECT_EQ(found.count, 2);
    EXPECT_EQ(EpochText(found.nearest), c.epoch);
  }
}

// Days count from 1, so 1.0 is midnight on 1 January and day 60 is 29 February in a leap year but
// 1 March in a common one. The last case lies under a tenth of a millisecond before midnight:
// rounding to the second must carry into the next day, month and year.
TEST(TwoLineSet, TheEpochIsShownAsADateAndTimeUtc) {
  struct Case {
    int year;
    double day;
    std::string text;
  };
  const Case cases[] = {
      {2024, 1.0, "2024-01-01 00:00:00 UTC"},           {2024, 60.5, "2024-02-29 12:00:00 UTC"},
      {2023, 60.5, "2023-03-01 12:00:00 UTC"},          {2024, 366.75, "2024-12-31 18:00:00 UTC"},
      {2023, 365.999999999, "2024-01-01 00:00:00 UTC"},
  };
  for (const Case& c : cases) {
    TwoLineSet set;
    set.epochYear = c.year;
    set.epochDay = c.day;
    EXPECT_EQ(EpochText(set), c.text) << c.year << " " << c.day;
  }
}
