#include "common/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <system_error>

// A field of a listing is made in a buffer of blanks, fieldRoom wide, and copied out once.
constexpr size_t fieldRoom = 48;

std::string PadLeft(std::string_view text, int width) {
  const size_t wide = width > 0 ? static_cast<size_t>(width) : 0;
  if (text.size() >= wide) return std::string(text);
  if (wide <= fieldRoom) {
    char field[fieldRoom];
    std::memset(field, ' ', sizeof field);
    text.copy(field + wide - text.size(), text.size());
    return std::string(field, wide);
  }
  std::string out(wide - text.size(), ' ');
  return out.append(text);
}

// The decimal digits of `units` right-aligned in width, with a point before the last
// `decimals` of them, at least one digit before the point and a "-" when `negative`. The
// digits are written backwards at the end of a buffer of blanks, so that the blanks in front
// of the field are the buffer's own.
static std::string UnitsField(unsigned long long units, int decimals, bool negative, int width) {
  char text[fieldRoom];
  std::memset(text, ' ', sizeof text);
  char* const end = text + sizeof text;
  char* at = end;
  for (int written = 0; units > 0 || written <= decimals; ++written) {
    if (written == decimals && decimals > 0) *--at = '.';
    *--at = static_cast<char>('0' + units % 10);
    units /= 10;
  }
  if (negative) *--at = '-';
  const auto used = static_cast<size_t>(end - at);
  if (width <= 0 || used >= static_cast<size_t>(width)) return std::string(at, used);
  if (static_cast<size_t>(width) <= fieldRoom) return std::string(end - width, end);
  return PadLeft({at, used}, width);
}

std::string IntegerField(long long value, int width) {
  auto magnitude = static_cast<unsigned long long>(value);
  if (value < 0) magnitude = 0 - magnitude;
  return UnitsField(magnitude, 0, value < 0, width);
}

// The rule itself, for any value: the shortest round-trip digits laid out around the point
// and rounded there. FastUnits gives the same for the values of a listing.
static std::string ShortestDigitsFixed(double value, int decimals) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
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
  // integer place k when k < pointPos, else at fraction place k - pointPos; places before and
  // past the digits are zeros, the integer digit of a magnitude below one among them.
  const int pointPos = exponent + 1;
  auto digitAt = [&](int k) { return k >= 0 && k < count ? digits[k] : '0'; };
  const int intLen = std::max(pointPos, 1);

  // kept[1..] holds the integer digits and the decimals; kept[0] takes a carry out.
  std::string kept(static_cast<size_t>(1 + intLen + decimals), '0');
  for (int j = 0; j < intLen + decimals; ++j)
    kept[static_cast<size_t>(1 + j)] = digitAt(pointPos - intLen + j);
  size_t first = 1;
  if (digitAt(pointPos + decimals) >= '5') {  // the first digit left out rounds the rest
    size_t i = kept.size();
    while (--i > 0 && kept[i] == '9') kept[i] = '0';
    if (i == 0) first = 0;  // every digit was 9: the carry makes a new leading 1
    kept[i] = i == 0 ? '1' : static_cast<char>(kept[i] + 1);
  }
  std::string out = value < 0 ? "-" : "";
  const size_t intEnd = static_cast<size_t>(1 + intLen);
  out.append(kept, first, intEnd - first);
  if (decimals > 0) out.append(".").append(kept, intEnd);
  return out;
}

// The usual case, without the digit search: the magnitude a in units of the last decimal,
// y = a * 10^decimals, below 1e9. The shortest digits S of a and y then differ by less than
// y * 2^-52 < 1e-6 of a unit, so the whole units w are y's, and where y's fraction is
// further than that from a half, S rounds as y does. Nearer, S rounds up when it reaches the
// half h = (w + 0.5) / 10^decimals. The reals that read back as a span too little to hold
// a decimal as short as h other than h, so S is h itself when h reads back as a, and
// otherwise lies on a's side of h: S reaches h exactly when h, read as a double (one
// correctly rounded division), is at most a. False when y is too large, or no number, for
// the digit search to decide.
static bool FastUnits(double value, int decimals, unsigned long long& units) {
  static constexpr double unitsPerOne[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  if (decimals > 9) return false;
  const double a = std::fabs(value), y = a * unitsPerOne[decimals];
  if (!(y < 1e9)) return false;
  const double whole = std::floor(y), rest = y - whole;  // rest exact
  const bool up = std::fabs(rest - 0.5) > 1e-6 ? rest > 0.5
                                               : (2 * whole + 1) / (2 * unitsPerOne[decimals]) <= a;
  units = static_cast<unsigned long long>(whole) + (up ? 1 : 0);
  return true;
}

std::string FixedField(double value, int width, int decimals) {
  decimals = std::max(decimals, 0);
  unsigned long long units = 0;
  if (FastUnits(value, decimals, units)) return UnitsField(units, decimals, value < 0, width);
  return PadLeft(ShortestDigitsFixed(value, decimals), width);
}

std::string FixedText(double value, int decimals) { return FixedField(value, 0, decimals); }
