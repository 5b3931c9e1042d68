#include "common/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

std::string PadLeft(std::string_view text, int width) {
  std::string out;
  if (width > 0 && text.size() < static_cast<size_t>(width))
    out.assign(static_cast<size_t>(width) - text.size(), ' ');
  out.append(text);
  return out;
}

std::string IntegerField(long long value, int width) {
  return PadLeft(std::to_string(value), width);
}

std::string FixedText(double value, int decimals) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  if (decimals < 0) decimals = 0;

  // Shortest round-trip digits d1.d2d3...e+-X of the magnitude.
  char sci[64];
  auto res = std::to_chars(sci, sci + sizeof sci, std::fabs(value), std::chars_format::scientific);
  char digits[32];
  int count = 0, exponent = 0;
  const char* at = sci;
  for (; at < res.ptr && *at != 'e'; ++at)
    if (*at != '.' && count < static_cast<int>(sizeof digits)) digits[count++] = *at;
  std::from_chars(at + 1 + (at[1] == '+'), res.ptr, exponent);

  // The digits laid out around the decimal point: digit k of the expansion stands at
  // integer place k when k < pointPos, else at fraction place k - pointPos; places past the
  // digits are zeros.
  const int pointPos = exponent + 1;
  auto digitAt = [&](int k) { return k >= 0 && k < count ? digits[k] : '0'; };
  const int intLen = pointPos <= 0 ? 1 : pointPos;
  const int fracLen = pointPos <= 0 ? count - pointPos : std::max(0, count - pointPos);
  const bool roundUp = fracLen > decimals && digitAt(pointPos + decimals) >= '5';

  // kept[1..] holds the integer digits and the decimals; kept[0] takes a carry out.
  std::string kept(static_cast<size_t>(1 + intLen + decimals), '0');
  if (pointPos > 0)
    for (int j = 0; j < intLen; ++j) kept[static_cast<size_t>(1 + j)] = digitAt(j);
  for (int i = 0; i < decimals; ++i)
    kept[static_cast<size_t>(1 + intLen + i)] = digitAt(pointPos + i);
  size_t first = 1;
  if (roundUp) {
    size_t i = kept.size();
    while (--i > 0 && kept[i] == '9') kept[i] = '0';
    if (i == 0) first = 0;  // every digit was 9: the carry makes a new leading 1
    kept[i] = i == 0 ? '1' : static_cast<char>(kept[i] + 1);
  }
  std::string out;
  out.reserve(kept.size() + 2);
  if (value < 0) out.push_back('-');
  const size_t intEnd = static_cast<size_t>(1 + intLen);
  out.append(kept, first, intEnd - first);
  if (decimals > 0) {
    out.push_back('.');
    out.append(kept, intEnd, std::string::npos);
  }
  return out;
}

std::string FixedField(double value, int width, int decimals) {
  return PadLeft(FixedText(value, decimals), width);
}
