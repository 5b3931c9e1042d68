#include "common/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

std::string PadLeft(std::string_view text, int width) {
  size_t blanks = width > 0 && text.size() < static_cast<size_t>(width)
                      ? static_cast<size_t>(width) - text.size()
                      : 0;
  std::string out(blanks + text.size(), ' ');
  text.copy(out.data() + blanks, text.size());
  return out;
}

std::string IntegerField(long long value, int width) {
  char digits[24];
  auto res = std::to_chars(digits, digits + sizeof digits, value);
  return PadLeft({digits, static_cast<size_t>(res.ptr - digits)}, width);
}

// The rule itself, for any value: the shortest round-trip digits laid out around the point
// and rounded there. FastFixed gives the same for the values of a listing.
static std::string ShortestDigitsFixed(double value, int decimals) {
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

// The usual case, without the digit search: the magnitude a in units of the last decimal,
// y = a * 10^decimals, below 1e9. The shortest digits S of a and y then differ by less than
// y * 2^-52 < 1e-6 of a unit, so the whole units w are y's, and where y's fraction is
// further than that from a half, S rounds as y does. Nearer, S rounds up when it reaches the
// half h = (w + 0.5) / 10^decimals. The doubles round to a are too close together to hold
// any decimal shorter than h, so S is h itself when h reads back as a, and otherwise lies on
// a's side of h: S reaches h exactly when h, read as a double (one correctly rounded
// division), is at most a. The text goes to `text` (room for 24 characters); 0 when y is
// too large, for the digit search to decide.
static size_t FastFixed(char* text, double value, int decimals) {
  static constexpr double unitsPerOne[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  if (decimals > 9) return 0;
  const double a = std::fabs(value), y = a * unitsPerOne[decimals];
  if (!(y < 1e9)) return 0;
  const double whole = std::floor(y), rest = y - whole;  // rest exact
  const bool up = std::fabs(rest - 0.5) > 1e-6 ? rest > 0.5
                                               : (2 * whole + 1) / (2 * unitsPerOne[decimals]) <= a;
  auto units = static_cast<unsigned long>(whole) + (up ? 1 : 0);
  // The digits from the last decimal backwards, at least one before the point.
  char reversed[24];
  int n = 0;
  do {
    if (n == decimals && decimals > 0) reversed[n++] = '.';
    reversed[n++] = static_cast<char>('0' + units % 10);
    units /= 10;
  } while (units > 0 || n <= decimals);
  if (value < 0) reversed[n++] = '-';
  std::reverse_copy(reversed, reversed + n, text);
  return static_cast<size_t>(n);
}

std::string FixedText(double value, int decimals) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  if (decimals < 0) decimals = 0;
  char text[24];
  if (size_t n = FastFixed(text, value, decimals)) return std::string(text, n);
  return ShortestDigitsFixed(value, decimals);
}

std::string FixedField(double value, int width, int decimals) {
  char text[24];
  size_t n = std::isfinite(value) ? FastFixed(text, value, std::max(decimals, 0)) : 0;
  if (n) return PadLeft({text, n}, width);
  return PadLeft(FixedText(value, decimals), width);
}
