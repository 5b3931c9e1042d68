/*
 * Checks how typed numbers are read, in two stages: a word is cut from a line, then parsed as a
 * real or as a whole number between two limits. The two parsers get their words straight from
 * tables here, so a failure in one stage does not hide the other. Refusal is checked as closely as
 * acceptance.
 */
#include "common/numbers.h"

#include <gtest/gtest.h>

TEST(NumberRead, FirstWordSkipsBlanksAndControlCharacters) {
  WordSplit s = FirstWord(" \t\r 45 100");
  ASSERT_TRUE(s.found);
  EXPECT_EQ(s.word, "45");
  // The blank before the next word stays in the rest; cutting again skips it.
  EXPECT_EQ(s.rest, " 100");
  EXPECT_FALSE(FirstWord(" \t ").found);
  EXPECT_FALSE(FirstWord("").found);
  // A control character ends a word too. The escape stops at 01 because x is no hex digit; a
  // letter from a to f there would be taken into it.
  EXPECT_EQ(FirstWord("12\x01x").word, "12");
}

TEST(NumberRead, RealGrammar) {
  struct Case {
    const char* word;
    bool ok;
    double value;
  } cases[] = {
      {"45", true, 45},       {"-75", true, -75},  {"+1.5", true, 1.5},  {"1e2", true, 100},
      {"2.5E-1", true, 0.25}, {".5", true, 0.5},   {"5.", true, 5},      {"1e-300", true, 1e-300},
      {"0", true, 0},         {"", false, 0},      {"inf", false, 0},    {"nan", false, 0},
      {"0x10", false, 0},     {"1e999", false, 0}, {"-1e999", false, 0}, {"abc", false, 0},
      {"1.2.3", false, 0},    {"+", false, 0},     {".", false, 0},      {"1e", false, 0},
      {"12W", false, 0},      {"1,5", false, 0},
  };
  for (const auto& c : cases) {
    auto r = ParseReal(c.word);
    EXPECT_EQ(r.has_value(), c.ok) << c.word;
    // An empty optional must not be dereferenced, and a word wrongly accepted has already failed
    // above.
    if (r && c.ok) {
      EXPECT_DOUBLE_EQ(*r, c.value) << c.word;
    }
  }
}

TEST(NumberRead, WholeNumbersAndTheirRange) {
  struct Case {
    const char* word;
    WholeStatus status;
    long long value;
  } cases[] = {
      {"12345", WholeStatus::ok, 12345},
      {"-32768", WholeStatus::ok, -32768},
      {"+7", WholeStatus::ok, 7},
      {"32768", WholeStatus::outOfRange, 32768},
      {"-32769", WholeStatus::outOfRange, -32769},
      {"99999999999999999999", WholeStatus::outOfRange, 0},
      {"18446744073709551617", WholeStatus::outOfRange, 0},  // 2 to the 64th, plus 1
      {"-18446744073709551617", WholeStatus::outOfRange, 0},
      {"12.5", WholeStatus::notANumber, 0},
      {"1e3", WholeStatus::notANumber, 0},
      {"-", WholeStatus::notANumber, 0},
      {"", WholeStatus::notANumber, 0},
      {"x1", WholeStatus::notANumber, 0},
  };
  for (const auto& c : cases) {
    // Cut to 64 bits, 18446744073709551617 would become 1 and pass as in range, so overflow must
    // be caught while reading.
    WholeNumber n = ParseWhole(c.word, int16Low, int16High);
    EXPECT_EQ(n.status, c.status) << c.word;
    // The value is compared for accepted words only; the numbers in the other rows are not
    // checked.
    if (c.status == WholeStatus::ok) {
      EXPECT_EQ(n.value, c.value) << c.word;
    }
  }
}
