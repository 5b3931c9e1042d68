// Every element file the derivation's writer can produce reads back through the
// predictor's loader to the values written, to the written decimals.
#include "common/element_file.h"
#include "common/numbers.h"
#include "common/text.h"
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

// A designator as the dialogue takes it: one typed line without its line end, of at most
// 251 characters here (within the 255 the dialogue keeps), letters made capitals, blanks
// and tabs around it taken off.
static std::string TakeDesignator(FuzzBytes& in) {
  size_t length = 1 + TakeByte(in) % 251u;
  std::string line;
  while (line.size() < length && !in.rest.empty()) {
    char c = static_cast<char>(TakeByte(in));
    if (c != '\n') line.push_back(c);  // a line end ends the answer
  }
  std::string designator = DesignatorOfLine(line);
  for (char& c : designator)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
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
static double AsWritten(double value, int decimals) {
  return *ParseReal(FixedText(value, decimals));
}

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

  test_files::ReadBack f;
  ElementDamage damage = ReadElementText(text, f);
  // The dialogue refuses what the designator rule refuses; the predictor finds it damage,
  // save for a byte order mark in front, which it takes for an editor's and passes over.
  if (CheckDesignator(designator) != DesignatorFault::none) {
    if (designator.starts_with("\xEF\xBB\xBF")) return 0;
    FUZZ_REQUIRE(damage.line == 1, "a designator the rule refuses is damage on line 1");
    return 0;
  }

  // What the writer can put down but the predictor holds to bounds: each is refused at its
  // own line, the first one in the file first.
  double longitude = AsWritten(e.first.longitude, 2);
  double period = AsWritten(e.periodMinutes, 5);
  double precession = AsWritten(e.precessionPerOrbit, 5);
  if (!(longitude >= 0 && longitude <= 360)) {
    FUZZ_REQUIRE(damage.line == 3, "a longitude outside 0 to 360 is refused at line 3");
    return 0;
  }
  if (!(period >= shortestPeriodMinutes && period <= longestPeriodMinutes)) {
    FUZZ_REQUIRE(damage.line == 16, "a period the search cannot step by is refused at line 16");
    return 0;
  }
  if (!(precession >= -360 && precession <= 360)) {
    FUZZ_REQUIRE(damage.line == 17, "a precession beyond a turn is refused at line 17");
    return 0;
  }
  FUZZ_REQUIRE(damage.line == 0, "a written element file loads");
  const NodalCrossing& r = f.elements.first;
  FUZZ_REQUIRE(f.designator == designator, "designator read back");
  FUZZ_REQUIRE(r.orbit == e.first.orbit, "orbit read back");
  FUZZ_REQUIRE(r.longitude == longitude, "longitude read back");
  FUZZ_REQUIRE(r.letter == e.first.letter, "letter read back");
  FUZZ_REQUIRE(r.month == e.first.month && r.day == e.first.day && r.hour == e.first.hour &&
                   r.minute == e.first.minute,
               "date and time read back");
  FUZZ_REQUIRE(f.elements.periodMinutes == period, "period read back");
  FUZZ_REQUIRE(f.elements.precessionPerOrbit == precession, "precession read back");
  return 0;
}
