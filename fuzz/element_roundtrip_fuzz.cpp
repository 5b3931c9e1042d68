// Every element file the derivation's writer can produce reads back through the
// predictor's loader to the values written, to the written decimals.
#include "common/element_file.h"
#include "common/number_read.h"
#include "common/number_text.h"
#include "fuzz/fuzz_support.h"

#include <cmath>
#include <cstring>

static double TakeReal(FuzzBytes& in) {
  char bytes[8] = {};
  for (char& b : bytes) b = static_cast<char>(TakeByte(in));
  double value;
  std::memcpy(&value, bytes, sizeof value);
  return std::isfinite(value) ? value : 101.5;
}

// A designator as the dialogue takes it: one typed line without its line end, letters
// made capitals, a name that can carry ".DAT".
static std::string TakeDesignator(FuzzBytes& in) {
  size_t length = 1 + TakeByte(in) % 251u;
  std::string designator;
  while (designator.size() < length && !in.rest.empty()) {
    char c = static_cast<char>(TakeByte(in));
    if (c == '\n' || c == '/' || c == '\0') c = '_';
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    designator.push_back(c);
  }
  if (designator.empty() || designator == "." || designator == ".." || designator == "WATCH")
    designator = "F8";
  return designator;
}

static NodalCrossing TakeCrossing(FuzzBytes& in) {
  NodalCrossing c;
  c.orbit = static_cast<std::int16_t>(TakeU16(in));
  c.longitude = TakeReal(in);
  c.letter = TakeByte(in) & 1 ? 'E' : 'W';
  c.month = 1 + TakeByte(in) % 12;
  c.day = 1 + TakeByte(in) % 31;
  c.hour = TakeByte(in) % 24;
  c.minute = TakeByte(in) % 60;
  return c;
}

// The value a reader gets from the written text.
static double AsWritten(double value, int decimals) { return *ParseReal(FixedText(value, decimals)); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  FuzzBytes in{{reinterpret_cast<const char*>(data), size}};
  ElementSet e;
  e.first = TakeCrossing(in);
  e.second = TakeCrossing(in);
  e.periodMinutes = TakeReal(in);
  e.precessionPerOrbit = TakeReal(in);
  e.meanMotion = TakeReal(in);
  std::string designator = TakeDesignator(in);

  std::string text;
  auto lines = ElementFileLines(designator, e);
  for (const std::string& line : lines) {
    FUZZ_REQUIRE(line.find('\n') == std::string::npos, "no line feed inside a line");
    text += line + "\r\n";
  }
  FUZZ_REQUIRE(lines[1].substr(8) == "  First  Orbit" && lines[8].substr(8) == "  Second Orbit",
               "orbit numbers end in column 8");
  FUZZ_REQUIRE(lines[2].ends_with(std::string("  ") + e.first.letter + "  Nodal Longitude"),
               "letter field and label behind the longitude");

  ElementFields f;
  ElementDamage damage = ReadElementText(text, f);

  double period = AsWritten(e.periodMinutes, 5);
  if (!(period >= shortestPeriodMinutes && period <= longestPeriodMinutes)) {
    FUZZ_REQUIRE(damage.line == 16, "a period the search cannot step by is refused at line 16");
    return 0;
  }
  FUZZ_REQUIRE(damage.line == 0, "a written element file loads");
  // A byte order mark in front of the file is no part of line 1.
  std::string_view readBack = designator;
  if (readBack.starts_with("\xEF\xBB\xBF")) readBack.remove_prefix(3);
  FUZZ_REQUIRE(f.designator == readBack, "designator read back");
  FUZZ_REQUIRE(f.refOrbit == e.first.orbit, "orbit read back");
  FUZZ_REQUIRE(f.longitudeNumber == AsWritten(e.first.longitude, 2), "longitude read back");
  FUZZ_REQUIRE(f.east == (e.first.letter == 'E'), "letter read back");
  FUZZ_REQUIRE(f.month == e.first.month && f.day == e.first.day && f.hour == e.first.hour &&
                   f.minute == e.first.minute,
               "date and time read back");
  FUZZ_REQUIRE(f.periodMinutes == period, "period read back");
  FUZZ_REQUIRE(f.precessionPerOrbit == AsWritten(e.precessionPerOrbit, 5), "precession read back");
  return 0;
}
