// The one way numbers are read, from the keyboard and from text files alike: blanks and
// control characters before the number are passed over, the number is the following run
// of characters that are neither, and the caller then drops the rest of the line.
#pragma once

#include <optional>
#include <string_view>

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
