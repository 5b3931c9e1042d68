#include "common/numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iomanip>
#include <string>
#include <vector>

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

// The rule as first written, kept as the judge of the faster one: the shortest digits that
// read back as the same double (std::to_chars), rounded half away from zero at the last
// decimal, a carry running through the nines.
static std::string ShortestDigitsFixed(double value, int decimals) {
  char sci[64];
  auto res = std::to_chars(sci, sci + sizeof sci, std::fabs(value), std::chars_format::scientific);
  std::string digits;
  const char* at = sci;
  for (; at < res.ptr && *at != 'e'; ++at)
    if (*at != '.') digits += *at;
  int exponent = 0;
  std::from_chars(at + 1 + (at[1] == '+'), res.ptr, exponent);
  int point = exponent + 1;  // digits before the decimal point; below 1, zeros after it first
  std::string whole =
      point > 0 ? digits.substr(
                      0, static_cast<size_t>(std::min<int>(point, static_cast<int>(digits.size()))))
                : "0";
  if (point > static_cast<int>(digits.size()))
    whole.append(static_cast<size_t>(point - static_cast<int>(digits.size())), '0');
  std::string fraction = point >= 0 ? (static_cast<size_t>(point) < digits.size()
                                           ? digits.substr(static_cast<size_t>(point))
                                           : "")
                                    : std::string(static_cast<size_t>(-point), '0') + digits;
  bool up = static_cast<int>(fraction.size()) > decimals &&
            fraction[static_cast<size_t>(decimals)] >= '5';
  fraction.resize(static_cast<size_t>(decimals), '0');
  std::string kept = "0" + whole + fraction;
  if (up) {
    size_t i = kept.size() - 1;
    while (kept[i] == '9') kept[i--] = '0';
    ++kept[i];
  }
  if (kept[0] == '0') kept.erase(0, 1);
  std::string text = value < 0 ? "-" : "";
  text += kept.substr(0, kept.size() - static_cast<size_t>(decimals));
  if (decimals > 0) text += "." + kept.substr(kept.size() - static_cast<size_t>(decimals));
  return text;
}

TEST(NumberText, FixedAgreesWithTheShortestDigitsRule) {
  std::vector<double> values;
  // The half-way points of hundredths to 40 and of tenths to 400, exact in binary or the
  // nearest double, and two steps either side.
  for (int k = 0; k < 12000; ++k) {
    double exact = k < 8000 ? (k + 0.5) / 100.0 : (k - 8000 + 0.5) / 10.0;
    values.push_back(exact);
    for (double v = exact, w = exact, n = 0; n < 2; ++n) {
      v = std::nextafter(v, 1e9), w = std::nextafter(w, -1e9);
      values.push_back(v), values.push_back(w);
    }
  }
  // The decimals as typed ("0.15", "99.95"), which are stored a hair above or below.
  for (int k = 0; k < 5000; ++k) {
    for (int scale : {10, 100, 1000, 100000}) {
      std::string typed =
          std::to_string(k / scale) + "." + std::to_string(scale + k % scale).substr(1) + "5";
      values.push_back(std::strtod(typed.c_str(), nullptr));
    }
  }
  // Magnitudes from the tiny to the huge, pseudo-random.
  std::uint64_t seed = 12345;
  for (int k = 0; k < 20000; ++k) {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    double mantissa = static_cast<double>(seed >> 11) / 9007199254740992.0;
    values.push_back(mantissa * std::pow(10.0, static_cast<int>(seed % 30) - 12));
  }
  for (double v : {0.0, 1e-300, 4.9e-324, 1e15, 1e17 + 8, 9.999999999999999e22, 1e308})
    values.push_back(v);
  size_t mismatches = 0;
  for (double magnitude : values) {
    for (double value : {magnitude, -magnitude}) {
      for (int decimals = 0; decimals <= 5; ++decimals) {
        std::string expected = ShortestDigitsFixed(value, decimals);
        if (FixedText(value, decimals) != expected && ++mismatches <= 10)
          ADD_FAILURE() << std::setprecision(17) << value << " to " << decimals << ": "
                        << FixedText(value, decimals) << ", not " << expected;
      }
    }
  }
  EXPECT_EQ(mismatches, 0u);
}
