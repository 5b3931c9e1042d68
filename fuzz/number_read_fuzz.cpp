// The shared number reading and number text: the first word of any text, the real and
// whole-number grammars, and that every number text reads back to the value written.
#include "common/numbers.h"
#include "fuzz/fuzz_support.h"

#include <cmath>
#include <cstring>

static bool IsRealCharacter(char c) {
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

// Whatever FirstWord answers is held against the text itself. The number grammars are then tried
// on the found word alone, and a word they refuse is no failure.
static void CheckFirstWord(std::string_view text) {
  WordSplit split = FirstWord(text);
  if (!split.found) {
    for (char c : text) FUZZ_REQUIRE(IsBlankOrControl(c), "no word only in blank text");
    return;
  }
  FUZZ_REQUIRE(!split.word.empty(), "a word has characters");
  // The word must be a view into text, not a copy, so the pointer difference is its offset: 2 for
  // "  12 x".
  size_t start = static_cast<size_t>(split.word.data() - text.data());
  for (size_t i = 0; i < start; ++i)
    FUZZ_REQUIRE(IsBlankOrControl(text[i]), "only blanks before the word");
  for (char c : split.word) FUZZ_REQUIRE(!IsBlankOrControl(c), "no blank inside the word");
  FUZZ_REQUIRE(split.word.data() + split.word.size() == split.rest.data(), "rest follows the word");
  FUZZ_REQUIRE(split.rest.data() + split.rest.size() == text.data() + text.size(),
               "rest runs to the end");
  // This makes the word as long as it can be: for "12 x" an answer of "1" with rest "2 x" fails
  // here.
  FUZZ_REQUIRE(split.rest.empty() || IsBlankOrControl(split.rest[0]), "the word ends at a blank");

  if (std::optional<double> real = ParseReal(split.word)) {
    FUZZ_REQUIRE(std::isfinite(*real), "a real read is finite");
    for (char c : split.word)
      FUZZ_REQUIRE(IsRealCharacter(c), "a real holds digits, sign, point, exponent");
  }
  WholeNumber whole = ParseWhole(split.word, int16Low, int16High);
  if (whole.status == WholeStatus::ok) {
    FUZZ_REQUIRE(whole.value >= int16Low && whole.value <= int16High, "a whole number in range");
    std::optional<double> real = ParseReal(split.word);
    FUZZ_REQUIRE(real && *real == static_cast<double>(whole.value),
                 "a whole number reads as the same real");
  }
}

// FixedText rounds at its last decimal and reads back within half a unit of it.
static void CheckFixedRoundTrip(double value, int decimals) {
  // Raw input bytes can form a NaN or an infinity, for which the rounding bounds below mean
  // nothing.
  if (!std::isfinite(value)) return;
  std::string text = FixedText(value, decimals);
  std::optional<double> back = ParseReal(text);
  FUZZ_REQUIRE(back.has_value(), "fixed-point text reads back as a real");
  size_t point = text.find('.');
  if (decimals == 0)
    FUZZ_REQUIRE(point == std::string::npos, "no point without decimals");
  else
    FUZZ_REQUIRE(
        point != std::string::npos && text.size() - point - 1 == static_cast<size_t>(decimals),
        "exactly the asked decimals");
  // The sign follows the value, not the rounded digits: -0.001 with 2 decimals must give "-0.00",
  // while negative zero is not below 0 and gets no minus.
  FUZZ_REQUIRE((text[0] == '-') == (value < 0), "a minus sign exactly for negative values");
  double half = 0.5 * std::pow(10.0, -decimals);
  // Large doubles lie further apart than half a unit: near 1e20 neighbours differ by 16384, and
  // the relative term allows 40000.
  double slack = std::fabs(value) * 4e-16 + 1e-300;
  FUZZ_REQUIRE(std::fabs(*back - value) <= half * (1 + 1e-9) + slack,
               "read back within half a unit");
  // Zero is exempt because "-0.00" reads back as a value not below 0, which is written without the
  // minus.
  FUZZ_REQUIRE(FixedText(*back, decimals) == text || *back == 0, "written again, the same text");

  // Narrow enough to meet both cases: with 2 decimals the width is 5, so "1.50" is padded and
  // "-12.50" overflows whole.
  int width = decimals + 3;
  std::string field = FixedField(value, width, decimals);
  FUZZ_REQUIRE(field.size() == std::max(text.size(), static_cast<size_t>(width)), "field width");
  FUZZ_REQUIRE(field.ends_with(text) && FirstWord(field).word == text,
               "right-aligned in its field");
}

static void CheckIntegerRoundTrip(long long value, int width) {
  std::string field = IntegerField(value, width);
  WholeNumber back = ParseWhole(FirstWord(field).word, -(1LL << 40), 1LL << 40);
  FUZZ_REQUIRE(back.status == WholeStatus::ok && back.value == value,
               "an integer field reads back");
  FUZZ_REQUIRE(field.size() >= static_cast<size_t>(width), "an integer fills its field");
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckFirstWord(text);

  if (size >= 9) {
    double value;
    std::memcpy(&value, data, sizeof value);
    CheckFixedRoundTrip(value, data[8] % 9);
    // Values of the size the files hold, made from the same bytes.
    std::int64_t bits;
    std::memcpy(&bits, data, sizeof bits);
    // The remainder keeps the sign of bits, giving values within 999999.99999 either way, with 0
    // to 5 decimals.
    CheckFixedRoundTrip(static_cast<double>(bits % 100000000000LL) / 1e5, data[8] % 6);
    CheckIntegerRoundTrip(bits % 1000000000LL, data[8] % 12);
  }
  return 0;
}
