// Numbers as text: fixed-width number text, the one number reader, and East and West
// longitudes.
#pragma once

#include <cmath>
#include <optional>
#include <string>
#include <string_view>

// Fixed-width number text for the report, element and watch-list files.
// Right-aligns text in a field of the given width; longer text is kept whole.
std::string PadLeft(std::string_view text, int width);

// Decimal text of a whole number, right-aligned in width.
std::string IntegerField(long long value, int width);

// Fixed-point text with the given number of decimals. Rounds half away from zero on the
// shortest decimal text that reads back as the same double, so 123.125 gives 123.13.
// A value below zero keeps its "-" even when it rounds to zero; zero has no sign.
std::string FixedText(double value, int decimals);

// FixedText right-aligned in width.
std::string FixedField(double value, int width, int decimals);

// The one way numbers are read, from the keyboard and from text files alike: blanks and
// control characters before the number are passed over, the number is the following run
// of characters that are neither, and the caller then drops the rest of the line.
inline constexpr bool IsBlankOrControl(char c) {
  return static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) == 0x7f;
}

// The first word of text and what follows it. `found` is false when text holds no word.
struct WordSplit {
  bool found = false;
  std::string_view word;
  std::string_view rest;  // the characters right after the word
};
WordSplit FirstWord(std::string_view text);

// A real: optional sign ("+" too), digits, optional fraction, optional exponent.
// "inf", "nan", hexadecimal, an empty word and values too large for a double are refused.
std::optional<double> ParseReal(std::string_view word);

enum class WholeStatus { ok, notANumber, outOfRange };
struct WholeNumber {
  WholeStatus status = WholeStatus::notANumber;
  long long value = 0;
};
// A whole number: optional sign, then decimal digits only. outOfRange when it lies
// outside [low, high].
WholeNumber ParseWhole(std::string_view word, long long low, long long high);

inline constexpr long long int16Low = -32768;
inline constexpr long long int16High = 32767;

// East and West longitudes. The predictor and the derivation count degrees westward,
// 0 to 360 (West-positive); the watch list counts them eastward (East-positive).
// A longitude written with its letter, as in the element file and the dialogue.
inline double WestPositive(double degrees, char letter) {
  return letter == 'E' ? 360 - degrees : degrees;
}
inline double EastPositive(double degrees, char letter) {
  return letter == 'W' ? 360 - degrees : degrees;
}

// A station longitude typed East-positive (West as negative, from -360 to 180) to
// West-positive.
inline double WestPositiveFromSigned(double eastLongitude) {
  return eastLongitude > 0 ? 360 - eastLongitude : std::fabs(eastLongitude);
}

// A difference of two West-positive longitudes the short way round, -180 to under 180: a
// track just across the 0/360 meridian from a place is near it, and any number of turns
// of the node comes to the same.
inline double ShortWayRound(double difference) {
  // fmod is exact and leaves less than a turn as it is; the pass search's differences
  // mostly are, and skip its call.
  double d = std::fabs(difference) < 360 ? difference : std::fmod(difference, 360);
  if (d >= 180) return d - 360;
  if (d < -180) return d + 360;
  return d;
}
