#include "common/element_file.h"

#include "common/number_read.h"
#include "common/number_text.h"

#include <cerrno>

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

std::string PrintableText(std::string_view text, size_t limit) {
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (out.size() >= limit) {
      out += "...";
      break;
    }
    auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7f) {
      out.push_back(static_cast<char>(c));
    } else {
      out += "\\x";
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

// Lines are kept up to this length; a longer one cannot be an element file line.
static constexpr size_t lineKeep = 4096;

namespace {
struct Reader {
  std::FILE* file = nullptr;
  int lineNumber = 0;
  std::string line;
  bool ended = false;  // the line has its line end
  bool cut = false;    // characters past lineKeep were passed over
  int readError = 0;
  ElementDamage damage;

  // Reads the next line without its line end: LF, with or without a CR before it. False
  // when the file ends where the line would begin.
  bool Next() {
    ++lineNumber;
    line.clear();
    ended = cut = false;
    int c;
    while ((c = std::getc(file)) != EOF && c != '\n') {
      if (line.size() < lineKeep + 1)  // one spare to hold a CR that may end the line
        line.push_back(static_cast<char>(c));
      else
        cut = true;
    }
    if (c == EOF && std::ferror(file) && !readError) readError = errno ? errno : EIO;
    ended = c == '\n';
    if (ended && !line.empty() && line.back() == '\r' && !cut) line.pop_back();
    if (line.size() > lineKeep) {
      line.resize(lineKeep);
      cut = true;
    }
    // A byte order mark that an editor put in front of the file is no part of line 1.
    if (lineNumber == 1 && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
    return ended || !line.empty() || cut;
  }
  bool Fail(std::string expected, std::string found) {
    damage = {lineNumber, std::move(expected), std::move(found)};
    return false;
  }
  bool FailText(std::string expected, std::string_view text) {
    std::string quoted = "\"";
    quoted += PrintableText(text);
    quoted += '"';
    return Fail(std::move(expected), std::move(quoted));
  }
  // A line that the file ends inside of was cut off when it was written.
  bool RequireLineEnd(const std::string& expected) {
    if (!ended) return Fail(expected, "the end of the file inside the line");
    return true;
  }
  // Moves to the next line, which must exist whole and be of a sane length.
  bool Require(const std::string& expected) {
    if (!Next()) return Fail(expected, "the end of the file");
    if (!RequireLineEnd(expected)) return false;
    if (cut) return Fail(expected, "a line of more than " + std::to_string(lineKeep) + " characters");
    return true;
  }
  // The first word of the current line; the number is never looked for on a later line.
  bool Word(const std::string& expected, WordSplit& split) {
    split = FirstWord(line);
    if (!split.found) return Fail(expected, "an empty line");
    return true;
  }
  bool Real(const std::string& expected, double& value, std::string_view* rest = nullptr) {
    WordSplit split;
    if (!Require(expected) || !Word(expected, split)) return false;
    auto real = ParseReal(split.word);
    if (!real) return FailText(expected, split.word);
    value = *real;
    if (rest) *rest = split.rest;
    return true;
  }
  bool Whole(const std::string& expected, int low, int high, int& value) {
    WordSplit split;
    if (!Require(expected) || !Word(expected, split)) return false;
    WholeNumber whole = ParseWhole(split.word, low, high);
    if (whole.status != WholeStatus::ok) return FailText(expected, split.word);
    value = static_cast<int>(whole.value);
    return true;
  }
};

// Line 2's orbit field: the first 8 characters, blanks on either side passed over, hold a
// signed whole number. A tab is no blank here: it is part of the field.
std::string_view OrbitField(std::string_view line) {
  std::string_view field = line.substr(0, 8);
  size_t start = field.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  size_t end = field.find_last_not_of(' ');
  return field.substr(start, end - start + 1);
}

// The letter behind the longitude: the first character after the number that is not a
// blank or a tab. E or e is East; W, w or no letter at all is West.
enum class Letter { east, west, other };
Letter LetterBehind(std::string_view rest) {
  size_t at = rest.find_first_not_of(" \t");
  if (at == std::string_view::npos) return Letter::west;
  switch (rest[at]) {
    case 'E': case 'e': return Letter::east;
    case 'W': case 'w': return Letter::west;
    default: return Letter::other;
  }
}

// The text behind a number, blanks at either end passed over, is the label or nothing.
bool IsLabelOrNothing(std::string_view rest, std::string_view label) {
  while (!rest.empty() && IsBlankOrControl(rest.front())) rest.remove_prefix(1);
  while (!rest.empty() && IsBlankOrControl(rest.back())) rest.remove_suffix(1);
  return rest.empty() || rest == label;
}
}  // namespace

static ElementDamage ReadFields(Reader& r, ElementFields& fields) {
  if (!r.Next()) {
    r.Fail("the designator line", "the end of the file");
    return r.damage;
  }
  if (!r.RequireLineEnd("the designator line")) return r.damage;
  fields.designator = r.line.substr(0, designatorMaxLength);
  if (fields.designator.find_first_of(std::string_view("/\0", 2)) != std::string::npos) {
    r.FailText("a designator that can name a file (no '/' and no NUL)", fields.designator);
    return r.damage;
  }

  const std::string orbitExpected = "an orbit number from -32768 to 32767 in the first 8 characters";
  if (!r.Require(orbitExpected)) return r.damage;
  WholeNumber orbit = ParseWhole(OrbitField(r.line), int16Low, int16High);
  if (orbit.status != WholeStatus::ok) {
    r.FailText(orbitExpected, std::string_view(r.line).substr(0, 8));
    return r.damage;
  }
  fields.refOrbit = orbit.value;

  std::string_view rest;
  if (!r.Real("the nodal longitude in degrees", fields.longitudeNumber, &rest)) return r.damage;
  Letter letter = LetterBehind(rest);
  if (letter == Letter::other) {
    r.FailText("the letter E or W behind the nodal longitude", rest);
    return r.damage;
  }
  fields.east = letter == Letter::east;

  if (!r.Whole("a month from 1 to 12", 1, 12, fields.month) ||
      !r.Whole("a day from 1 to 31", 1, 31, fields.day) ||
      !r.Whole("an hour from 0 to 23", 0, 23, fields.hour) ||
      !r.Whole("a minute from 0 to 59", 0, 59, fields.minute))
    return r.damage;

  // Lines 8 to 15: the empty lines and the second crossing, not used here. The two empty
  // lines must be empty: with a line lost above them, the period and the precession would
  // be taken from the lines below theirs.
  for (int skip = 0; skip < 8; ++skip) {
    if (!r.Next()) {
      r.lineNumber = 16;
      r.Fail("the period in minutes", "the end of the file");
      return r.damage;
    }
    if (!r.RequireLineEnd(skip == 0 || skip == 7 ? "an empty line" : "a line of the second crossing"))
      return r.damage;
    if ((skip == 0 || skip == 7) && FirstWord(r.line).found) {
      r.FailText("an empty line", r.line);
      return r.damage;
    }
  }

  const std::string periodExpected = "the period in minutes (at least 1, at most 1440)";
  std::string_view label;
  if (!r.Real(periodExpected, fields.periodMinutes, &label)) return r.damage;
  if (!(fields.periodMinutes >= shortestPeriodMinutes &&
        fields.periodMinutes <= longestPeriodMinutes)) {
    r.FailText(periodExpected, FirstWord(r.line).word);
    return r.damage;
  }
  // A label, when the line has one, must be the line's own: a lost line 16 or 17 moves the
  // precession or the mean motion up into the line read.
  if (!IsLabelOrNothing(label, "Period")) {
    r.FailText("the period in minutes, labelled Period", r.line);
    return r.damage;
  }
  const std::string precessionExpected = "the precession in degrees per orbit";
  if (r.Real(precessionExpected, fields.precessionPerOrbit, &label) &&
      !IsLabelOrNothing(label, "Precession"))
    r.FailText(precessionExpected + ", labelled Precession", r.line);
  return r.damage;
}

ElementDamage ReadElementFields(std::FILE* file, ElementFields& fields) {
  Reader r;
  r.file = file;
  ElementDamage damage = ReadFields(r, fields);
  damage.readError = r.readError;
  return damage;
}
