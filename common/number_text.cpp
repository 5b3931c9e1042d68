#include "common/number_text.h"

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

  // Shortest round-trip digits d1.d2d3...e±X of the magnitude.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
  std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
  size_t ePos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, ePos))
    if (c != '.') digits.push_back(c);
  int exponent = std::atoi(std::string(sci.substr(ePos + 1)).c_str());

  // Lay the digits out as an integer part and enough fraction digits to see the first dropped one.
  int pointPos = exponent + 1;  // digits before the decimal point
  std::string intPart, fracPart;
  if (pointPos <= 0) {
    intPart = "0";
    fracPart.assign(static_cast<size_t>(-pointPos), '0');
    fracPart += digits;
  } else if (static_cast<size_t>(pointPos) >= digits.size()) {
    intPart = digits + std::string(static_cast<size_t>(pointPos) - digits.size(), '0');
  } else {
    intPart = digits.substr(0, static_cast<size_t>(pointPos));
    fracPart = digits.substr(static_cast<size_t>(pointPos));
  }
  bool roundUp = fracPart.size() > static_cast<size_t>(decimals) &&
                 fracPart[static_cast<size_t>(decimals)] >= '5';
  fracPart.resize(static_cast<size_t>(decimals), '0');

  std::string kept = intPart + fracPart;
  if (roundUp) {
    size_t i = kept.size();
    while (i > 0) {
      --i;
      if (kept[i] == '9') {
        kept[i] = '0';
      } else {
        ++kept[i];
        break;
      }
      if (i == 0) kept.insert(kept.begin(), '1');
    }
  }
  size_t intLen = kept.size() - static_cast<size_t>(decimals);
  std::string out;
  if (value < 0) out.push_back('-');
  out.append(kept, 0, intLen);
  if (decimals > 0) {
    out.push_back('.');
    out.append(kept, intLen, std::string::npos);
  }
  return out;
}

std::string FixedField(double value, int width, int decimals) {
  return PadLeft(FixedText(value, decimals), width);
}
