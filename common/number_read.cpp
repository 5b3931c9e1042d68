#include "common/numbers.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

WordSplit FirstWord(std::string_view text) {
  size_t start = 0;
  while (start < text.size() && IsBlankOrControl(text[start])) ++start;
  if (start == text.size()) return {};
  size_t end = start;
  while (end < text.size() && !IsBlankOrControl(text[end])) ++end;
  return {true, text.substr(start, end - start), text.substr(end)};
}

static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::optional<double> ParseReal(std::string_view word) {
  size_t i = 0;
  if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
  size_t mantissaDigits = 0;
  while (i < word.size() && IsDigit(word[i])) ++i, ++mantissaDigits;
  if (i < word.size() && word[i] == '.') {
    ++i;
    while (i < word.size() && IsDigit(word[i])) ++i, ++mantissaDigits;
  }
  if (mantissaDigits == 0) return std::nullopt;
  if (i < word.size() && (word[i] == 'e' || word[i] == 'E')) {
    ++i;
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < word.size() && IsDigit(word[i])) ++i, ++expDigits;
    if (expDigits == 0) return std::nullopt;
  }
  if (i != word.size()) return std::nullopt;

  // The grammar above is a subset of what strtod takes in the C locale.
  std::string text(word);
  errno = 0;
  double value = std::strtod(text.c_str(), nullptr);
  if (std::isinf(value)) return std::nullopt;
  return value;
}

WholeNumber ParseWhole(std::string_view word, long long low, long long high) {
  size_t i = 0;
  bool negative = false;
  if (i < word.size() && (word[i] == '+' || word[i] == '-')) negative = word[i++] == '-';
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
