#include "common/element_file.h"

#include "common/calendar.h"
#include "common/numbers.h"
#include "common/text.h"

#include <cerrno>
#include <optional>

std::array<std::string, elementFileLineCount> ElementFileLines(std::string_view designator,
                                                               const ElementSet& e) {
  auto crossing = [](const NodalCrossing& c, const char* orbitLabel, std::string* lines) {
    lines[0] = IntegerField(c.orbit, 8) + orbitLabel;
    lines[1] = FixedField(c.longitude, 8, 2) + "  " + c.letter + "  Nodal Longitude";
    lines[2] = IntegerField(c.month, 5) + "  Month";
    lines[3] = IntegerField(c.day, 5) + "  Day";
    lines[4] = IntegerField(c.hour, 5) + "  Hour";
    lines[5] = IntegerField(c.minute, 5) + "  Minute";
  };
  std::array<std::string, elementFileLineCount> lines;
  lines[0] = std::string(designator);
  crossing(e.first, "  First  Orbit", &lines[1]);
  crossing(e.second, "  Second Orbit", &lines[8]);
  lines[15] = FixedField(e.periodMinutes, 11, 5) + "  Period";
  lines[16] = FixedField(e.precessionPerOrbit, 11, 5) + "  Precession";
  lines[17] = FixedField(e.meanMotion, 11, 5) + "  Mean Motion";
  return lines;
}

int ReferenceYear(const NodalCrossing& reference, int year, double against, LeapRule rule) {
  const double day = rule == LeapRule::everyFourth
                         ? CalendarToDayTime(reference.month, reference.day,
                                             reference.hour + reference.minute / 60.0, year)
                         : DayOfYear(year, reference.month, reference.day) +
                               (reference.hour * 60 + reference.minute) / 1440.0;
  return day - against > 1 ? year - 1 : year;
}

namespace {
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view designatorExpected =
    "a designator that can name a file (no '/', control, invisible or private-use character, "
    "direction mark, byte order mark or bytes that are not UTF-8)";

struct Reader {
  LineReader& file;
  int lineNumber = 0;
  BoundedLine line;
  ElementDamage damage;
  std::optional<long long> secondOrbit;  // line 9's, when it holds one

  // Reads the next line without its line end. False when the file ends where the line
  // would begin, or cannot be read.
  bool Next() {
    ++lineNumber;
    bool any = NextBoundedLine(file, line, elementLineLimit);
    // A byte order mark that an editor put in front of the file is no part of line 1.
    if (lineNumber == 1 && line.text.starts_with(byteOrderMark))
      line.text.erase(0, byteOrderMark.size());
    return any;
  }
  bool Fail(std::string_view expected, std::string found) {
    damage = {lineNumber, std::string(expected), std::move(found), 0};
    return false;
  }
  bool FailText(std::string_view expected, std::string_view text) {
    std::string quoted = "\"";
    quoted += PrintableText(text);
    quoted += '"';
    return Fail(expected, std::move(quoted));
  }
  // Moves to the next line, which must exist whole and be of a sane length.
  bool Require(std::string_view expected) {
    if (!Next()) return Fail(expected, "the end of the file");
    return Complete(expected);
  }
  // The line in hand must be whole: of a sane length, with its line end.
  bool Complete(std::string_view expected) {
    if (line.cut)
      return Fail(expected,
                  "a line of more than " + std::to_string(elementLineLimit) + " characters");
    if (line.end != LineEnd::newline) return Fail(expected, "the end of the file inside the line");
    return true;
  }
  // The first word of the current line; the number is never looked for on a later line.
  bool Word(std::string_view expected, WordSplit& split) {
    split = FirstWord(line.text);
    if (!split.found) return Fail(expected, "an empty line");
    return true;
  }
  bool Label(std::string_view expected, std::string_view rest, std::string_view label);
  bool Real(std::string_view expected, double low, double high, double& value,
            std::string_view label) {
    WordSplit split;
    if (!Require(expected) || !Word(expected, split)) return false;
    auto real = ParseReal(split.word);
    if (!real || !(*real >= low && *real <= high)) return FailText(expected, split.word);
    value = *real;
    return Label(expected, split.rest, label);
  }
  bool Whole(std::string_view expected, int low, int high, int& value, std::string_view label) {
    WordSplit split;
    if (!Require(expected) || !Word(expected, split)) return false;
    WholeNumber whole = ParseWhole(split.word, low, high);
    if (whole.status != WholeStatus::ok) return FailText(expected, split.word);
    value = static_cast<int>(whole.value);
    return Label(expected, split.rest, label);
  }
};

// The text behind a number is the line's own label or nothing: a line lost, or two lines
// swapped by a hand edit, puts another line's value under this line's name.
bool Reader::Label(std::string_view expected, std::string_view rest, std::string_view label) {
  std::string_view text = TrimBlanks(rest);
  if (text.empty() || text == label) return true;
  return FailText(std::string(expected) + ", labelled " + std::string(label), line.text);
}

// Line 2's orbit field: the first 8 characters, blanks on either side passed over, hold a
// signed whole number. A tab is no blank here: it is part of the field.
std::string_view OrbitField(std::string_view text) { return TrimBlanks(text.substr(0, 8), " "); }

// What follows line 2's or line 9's orbit field.
std::string_view OrbitLabel(std::string_view text) { return text.size() > 8 ? text.substr(8) : ""; }

// Line 9's orbit number by line 2's rule: the field, and its own label or none behind it.
std::optional<long long> SecondOrbit(std::string_view text) {
  WholeNumber orbit = ParseWhole(OrbitField(text), int16Low, int16High);
  std::string_view label = TrimBlanks(OrbitLabel(text));
  if (orbit.status != WholeStatus::ok || !(label.empty() || label == "Second Orbit")) return {};
  return orbit.value;
}

// The letter behind the longitude: the first character after the number that is not a
// blank or a tab. E or e is East; W, w or no letter at all is West.
enum class Letter { east, west, other };
Letter LetterBehind(std::string_view rest) {
  size_t at = rest.find_first_not_of(" \t");
  if (at == std::string_view::npos) return Letter::west;
  switch (rest[at]) {
    case 'E':
    case 'e':
      return Letter::east;
    case 'W':
    case 'w':
      return Letter::west;
    default:
      return Letter::other;
  }
}

// Line 1: the designator, as the dialogue takes a typed one.
bool ReadDesignator(Reader& r, std::string& designator) {
  if (!r.Require("the designator line")) return false;
  designator = DesignatorOfLine(r.line.text);
  if (designator.empty()) return r.Fail(designatorExpected, "an empty line");
  if (CheckDesignator(designator) != DesignatorFault::none)
    return r.FailText(designatorExpected, designator);
  return true;
}

// Line 2: the orbit number in its field, then the line's label.
bool ReadOrbit(Reader& r, NodalCrossing& first) {
  constexpr std::string_view expected =
      "an orbit number from -32768 to 32767 in the first 8 characters";
  if (!r.Require(expected)) return false;
  WholeNumber orbit = ParseWhole(OrbitField(r.line.text), int16Low, int16High);
  if (orbit.status != WholeStatus::ok)
    return r.FailText(expected, std::string_view(r.line.text).substr(0, 8));
  first.orbit = orbit.value;
  return r.Label("the first orbit number", OrbitLabel(r.line.text), "First  Orbit");
}

// Line 3: the nodal longitude and the letter behind it.
bool ReadLongitude(Reader& r, NodalCrossing& first) {
  constexpr std::string_view expected = "the nodal longitude in degrees (0 to 360)";
  WordSplit split;
  if (!r.Require(expected) || !r.Word(expected, split)) return false;
  std::optional<double> longitude = ParseReal(split.word);
  if (!longitude || !(*longitude >= 0 && *longitude <= 360))
    return r.FailText(expected, split.word);
  first.longitude = *longitude;
  Letter letter = LetterBehind(split.rest);
  if (letter == Letter::other)
    return r.FailText("the letter E or W behind the nodal longitude", split.rest);
  first.letter = letter == Letter::east ? 'E' : 'W';
  return true;
}

// Lines 4 to 7: the reference crossing's month, day, hour and minute.
bool ReadCrossingTime(Reader& r, NodalCrossing& first) {
  return r.Whole("a month from 1 to 12", 1, 12, first.month, "Month") &&
         r.Whole("a day from 1 to 31", 1, 31, first.day, "Day") &&
         r.Whole("an hour from 0 to 23", 0, 23, first.hour, "Hour") &&
         r.Whole("a minute from 0 to 59", 0, 59, first.minute, "Minute");
}

// Lines 8 to 15: the empty lines and the second crossing, of which only line 9's orbit
// number is kept, for NODEFIT's check of new crossings. The two empty
// lines must be empty: with a line lost above them, the period and the precession would
// be taken from the lines below theirs.
bool SkipSecondCrossing(Reader& r) {
  for (int skip = 0; skip < 8; ++skip) {
    bool empty = skip == 0 || skip == 7;
    if (!r.Next()) {
      // The file ends before the values read from it: the period is the first missing.
      r.lineNumber = 16;
      return r.Fail("the period in minutes", "the end of the file");
    }
    if (!r.Complete(empty ? "an empty line" : "a line of the second crossing")) return false;
    if (skip == 1) r.secondOrbit = SecondOrbit(r.line.text);
    if (empty && FirstWord(r.line.text).found) return r.FailText("an empty line", r.line.text);
  }
  return true;
}

// Lines 16 and 17: what the pass search steps by.
bool ReadPeriodAndPrecession(Reader& r, ElementSet& elements) {
  return r.Real("the period in minutes (at least 1, at most 1440)", shortestPeriodMinutes,
                longestPeriodMinutes, elements.periodMinutes, "Period") &&
         r.Real("the precession in degrees per orbit (-360 to 360)", -360, 360,
                elements.precessionPerOrbit, "Precession");
}

ElementDamage ReadFields(Reader& r, std::string& designator, ElementSet& elements) {
  ReadDesignator(r, designator) && ReadOrbit(r, elements.first) &&
      ReadLongitude(r, elements.first) && ReadCrossingTime(r, elements.first) &&
      SkipSecondCrossing(r) && ReadPeriodAndPrecession(r, elements);
  return r.damage;
}
}  // namespace

ElementDamage ReadElementFile(LineReader& reader, std::string& designator, ElementSet& elements,
                              std::optional<long long>& secondOrbit) {
  Reader r{reader, 0, {}, {}, {}};
  ElementDamage damage = ReadFields(r, designator, elements);
  damage.readError = reader.error;
  secondOrbit = r.secondOrbit;
  return damage;
}

ElementDamage ReadElementFile(LineReader& reader, std::string& designator, ElementSet& elements) {
  std::optional<long long> secondOrbit;
  return ReadElementFile(reader, designator, elements, secondOrbit);
}
