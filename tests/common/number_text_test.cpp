/*
 * Checks numbers written as decimal text, with chosen decimals and right-aligned in a field.
 * Expected texts are compared whole, so padding, sign and rounding all count.
 */
#include "common/number_text.h"

#include <gtest/gtest.h>

struct FixedCase {
  double value;
  // The width is a minimum: 0 asks for no padding, and a longer text is never cut.
  int width, decimals;
  const char* text;
};

// 123.125 is an exact tie, which rounding to even would write as 123.12. 12.95 is rounded from its
// decimal text, giving 13.0 where the stored binary value would give 12.9.
TEST(NumberText, FixedRoundsHalfAwayFromZeroOnShortestDigits) {
  const FixedCase cases[] = {
      {123.125, 8, 2, "  123.13"},  // shortest digits end in 5: rounds up
      {12.95, 0, 1, "13.0"},        // 12.95 is stored below, its shortest text is not
      {123.456, 8, 2, "  123.46"},
      {5.5, 8, 2, "    5.50"},
      {-3.24, 11, 1, "       -3.2"},
      {12.96, 11, 1, "       13.0"},
      {-0.04, 0, 1, "-0.0"},  // below zero keeps its sign
      {-0.0, 0, 1, "0.0"},    // negative zero has none
      {0.0, 9, 1, "      0.0"},
      {101.571428571, 11, 5, "  101.57143"},
      {14.182204, 8, 5, "14.18220"},
      {366.9993, 8, 4, "366.9993"},
      {5.25, 8, 4, "  5.2500"},
      {74.42013888, 8, 4, " 74.4201"},
      {9.9999, 0, 2, "10.00"},
      {999.96, 0, 1, "1000.0"},
      {0.000049, 0, 4, "0.0000"},
      {0.00005, 0, 4, "0.0001"},
      {1e-300, 0, 2, "0.00"},
      {1234567.891, 8, 2, "1234567.89"},  // wider than its field: written whole
      {-1.5, 8, 4, " -1.5000"},
      {3.0, 0, 0, "3"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FixedField(c.value, c.width, c.decimals), c.text) << c.value;
}

TEST(NumberText, FixedWritesHugeValuesWhole) {
  std::string text = FixedText(1e308, 2);
  // 1e308 has 309 digits before the point; the point and two decimals add 3.
  EXPECT_EQ(text.size(), 309u + 3u);
  EXPECT_EQ(text.substr(0, 4), "1000");
  EXPECT_EQ(text.substr(text.size() - 3), ".00");
}

TEST(NumberText, IntegersAreRightAligned) {
  EXPECT_EQ(IntegerField(7, 8), "       7");
  // Six characters in a field of five: the number is kept whole.
  EXPECT_EQ(IntegerField(-32768, 5), "-32768");
  EXPECT_EQ(IntegerField(12345, 6), " 12345");
  EXPECT_EQ(PadLeft("F10", 4), " F10");
  EXPECT_EQ(PadLeft("ABCDE", 4), "ABCDE");
}
