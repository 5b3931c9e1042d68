#include "common/numbers.h"

#include <cmath>
#include <cstdlib>
#include <string>

WordSplit FirstWord(std::string_view text) {
  size_t start = 0;
  while (start < text.size() && IsBlankOrControl(text[start])) ++start;
  if (start == text.size()) return {};
  size_t end = start;
  while (end < text.size() && !IsBlankOrControl(text[end])) ++end;
  // Both views point into the caller's text, which must outlive them.
  return {true, text.substr(start, end - start), text.substr(end)};
}

static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether word[at] is a sign, "+" or "-".
static bool IsSignAt(std::string_view word, size_t at) {
  return at < word.size() && (word[at] == '+' || word[at] == '-');
}

// Moves `at` past the decimal digits that begin there; returns how many there were.
static size_t PassDigits(std::string_view word, size_t& at) {
  const size_t start = at;
  while (at < word.size() && IsDigit(word[at])) ++at;
  return at - start;
}

std::optional<double> ParseReal(std::string_view word) {
  size_t i = IsSignAt(word, 0) ? 1 : 0;
  size_t mantissaDigits = PassDigits(word, i);
  if (i < word.size() && word[i] == '.') mantissaDigits += PassDigits(word, ++i);
  if (mantissaDigits == 0) return std::nullopt;
  if (i < word.size() && (word[i] == 'e' || word[i] == 'E')) {
    i += IsSignAt(word, i + 1) ? 2u : 1u;
    if (PassDigits(word, i) == 0) return std::nullopt;
  }
  if (i != word.size()) return std::nullopt;

  // The grammar above is a subset of what strtod takes in the C locale.
  std::string text(word);
  double value = std::strtod(text.c_str(), nullptr);
  if (std::isinf(value)) return std::nullopt;
  return value;
}

WholeNumber ParseWhole(std::string_view word, long long low, long long high) {
  const bool negative = word.starts_with('-');
  size_t i = IsSignAt(word, 0) ? 1 : 0;
  if (i == word.size()) return {};
  // Saturate well beyond any 16-bit or 32-bit range so long digit runs cannot overflow.
  constexpr long long cap = 1'000'000'000'000LL;
  long long magnitude = 0;
  for (; i < word.size(); ++i) {
    if (!IsDigit(word[i])) return {};
    if (magnitude < cap) magnitude = magnitude * 10 + (word[i] - '0');
  }
  long long value = negative ? -magnitude : magnitude;
  if (value < low || value > high) return {WholeStatus::outOfRange, value};
  return {WholeStatus::ok, value};
}
