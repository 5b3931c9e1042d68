#include "derivation/two_line_set.h"
#include "common/calendar.h"
#include "common/text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <strings.h>

namespace {
// The longest line kept: a name line is 24 columns, a set's line 69; longer is no such file.
constexpr size_t setLineKeep = 256;

// One line being checked; columns count from 1 as the format numbers them.
struct Line {
  std::string_view text;
  long number;
};

char At(const Line& l, int column) { return l.text[static_cast<size_t>(column - 1)]; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

SetDamage Damage(const Line& l, int column, std::string what) {
  return {l.number, column, std::move(what), 0};
}

// Damage at `column` of the field from `from` to `to`: what is wrong, and the field's
// columns as they stand, escaped.
SetDamage Wrong(const Line& l, int column, int from, int to, const std::string& what) {
  std::string_view field =
      l.text.substr(static_cast<size_t>(from - 1), static_cast<size_t>(to - from + 1));
  return Damage(l, column, what + " (found \"" + PrintableText(field) + "\")");
}

#define CHECK(call)         \
  do {                      \
    SetDamage d_ = (call);  \
    if (d_.line) return d_; \
  } while (false)

// Digits in every column from `first` to the field's last; `wrong` says what the field
// from `from` is not.
SetDamage Digits(const Line& l, int from, int first, int to, const std::string& wrong,
                 long& value) {
  value = 0;
  for (int c = first; c <= to; ++c) {
    if (!IsDigit(At(l, c))) return Wrong(l, c, from, to, wrong);
    value = value * 10 + (At(l, c) - '0');
  }
  return {};
}

// A field that is blanks, then digits to its last column, at least one.
SetDamage WholeField(const Line& l, int from, int to, const char* name, long& value) {
  int c = from;
  while (c <= to && At(l, c) == ' ') ++c;
  if (c > to) return Damage(l, from, std::string(name) + " is blank");
  return Digits(l, from, c, to, std::string(name) + " is not a whole number", value);
}

// A number with its decimal point at a fixed column: blanks, perhaps a sign, digits (none
// when a point begins the number), the point, and digits to the field's last column.
SetDamage PointField(const Line& l, int from, int to, int point, bool sign, const char* name,
                     const char* form, double& value) {
  const std::string wrong = std::string(name) + " is not of the form " + form;
  int c = from;
  while (c < point && At(l, c) == ' ') ++c;
  double negative = 1;
  if (sign && c < point && (At(l, c) == '-' || At(l, c) == '+')) {
    if (At(l, c) == '-') negative = -1;
    ++c;
  }
  long whole = 0, fraction = 0;
  CHECK(Digits(l, from, c, point - 1, wrong, whole));
  if (At(l, point) != '.' || point == to) return Wrong(l, point, from, to, wrong);
  CHECK(Digits(l, from, point + 1, to, wrong, fraction));
  double scale = std::pow(10.0, to - point);
  value = negative * (static_cast<double>(whole) + static_cast<double>(fraction) / scale);
  return {};
}

// The format's implied point with an exponent, eight columns: a sign or blank, five digits
// read as 0.ddddd (blanks before them allowed), the exponent's sign and its one digit.
SetDamage ExponentField(const Line& l, int from, const char* name, double& value) {
  const int to = from + 7;
  const std::string wrong =
      std::string(name) + " is not of the form +ddddd-d (0.ddddd times a power of ten)";
  auto bad = [&](int column) { return Wrong(l, column, from, to, wrong); };
  char s = At(l, from);
  if (s != ' ' && s != '+' && s != '-') return bad(from);
  int c = from + 1;
  while (c < from + 6 && At(l, c) == ' ') ++c;
  if (c == from + 6) return bad(c - 1);
  long mantissa = 0;
  CHECK(Digits(l, from, c, from + 5, wrong, mantissa));
  char e = At(l, from + 6);
  if (e != '+' && e != '-') return bad(from + 6);
  if (!IsDigit(At(l, to))) return bad(to);
  int exponent = (At(l, to) - '0') * (e == '-' ? -1 : 1);
  value = (s == '-' ? -1 : 1) * static_cast<double>(mantissa) * 1e-5 * std::pow(10.0, exponent);
  return {};
}

// Columns from `from` to `to` that hold blanks or digits, as a field that may be left blank.
SetDamage BlanksOrDigits(const Line& l, int from, int to, const char* wrong) {
  for (int c = from; c <= to; ++c)
    if (At(l, c) != ' ' && !IsDigit(At(l, c))) return Wrong(l, c, from, to, wrong);
  return {};
}

SetDamage Blanks(const Line& l, std::initializer_list<int> columns) {
  for (int c : columns)
    if (At(l, c) != ' ') return Damage(l, c, "a blank belongs between two fields here");
  return {};
}

// Columns 3 to 7: five digits, blanks before them allowed; or the catalogue's form for
// numbers from 100000, a capital letter (I and O left out) for the ten-thousands.
SetDamage CatalogueField(const Line& l, long& catalogue) {
  char first = At(l, 3);
  if (first >= 'A' && first <= 'Z' && first != 'I' && first != 'O') {
    long rest = 0;
    CHECK(Digits(l, 3, 4, 7, "the catalogue number is not a number", rest));
    long letter = first - 'A' + 10;
    if (first > 'I') --letter;
    if (first > 'O') --letter;
    catalogue = letter * 10000 + rest;
    return {};
  }
  return WholeField(l, 3, 7, "the catalogue number", catalogue);
}

// Column 69 against the digits of columns 1 to 68, each minus counting one.
SetDamage Checksum(const Line& l) {
  int sum = 0;
  for (int c = 1; c <= 68; ++c) {
    char ch = At(l, c);
    if (IsDigit(ch)) sum += ch - '0';
    if (ch == '-') ++sum;
  }
  char given = At(l, 69);
  if (!IsDigit(given)) return Wrong(l, 69, 69, 69, "the checksum is not a digit");
  if (given - '0' != sum % 10)
    return Damage(l, 69,
                  "the checksum is " + std::string(1, given) + ", the line's digits give " +
                      std::to_string(sum % 10) + ": the line was changed or mistyped");
  return {};
}

// The line number, the length and the checksum, what makes the line a set's line at all;
// then the blanks between its fields and its catalogue number, which both lines hold.
SetDamage Frame(const Line& l, char number, std::initializer_list<int> blanks, long& catalogue) {
  if (l.text.empty() || l.text[0] != number)
    return Damage(l, 1, std::string("line ") + number + " of a set begins with " + number);
  std::string_view body = l.text;
  while (body.size() > setLineLength && body.back() == ' ') body.remove_suffix(1);
  if (body.size() < setLineLength)
    return Damage(l, static_cast<int>(body.size()) + 1,
                  "the line is cut short: " + std::to_string(body.size()) +
                      " columns, where a set's line has 69");
  if (body.size() > setLineLength)
    return Damage(l, 70, "text after the 69 columns of a set's line");
  CHECK(Checksum(l));
  CHECK(Blanks(l, blanks));
  return CatalogueField(l, catalogue);
}

SetDamage FirstLine(const Line& l, TwoLineSet& set) {
  CHECK(Frame(l, '1', {2, 9, 18, 33, 44, 53, 62, 64}, set.catalogue));
  char classification = At(l, 8);
  if (classification != 'U' && classification != 'C' && classification != 'S')
    return Wrong(l, 8, 8, 8, "the classification is not U, C or S");
  for (int c = 10; c <= 17; ++c)
    if (At(l, c) < ' ' || At(l, c) > '~')
      return Damage(l, c, "the international designator holds a control or non-ASCII byte");
  long year = 0;
  CHECK(Digits(l, 19, 19, 20, "the epoch year is not two digits", year));
  set.epochYear = static_cast<int>(year < 57 ? 2000 + year : 1900 + year);
  CHECK(PointField(l, 21, 32, 24, false, "the epoch day", "ddd.dddddddd", set.epochDay));
  int yearLength = DayOfYear(set.epochYear, 12, 31);
  if (set.epochDay < 1 || set.epochDay >= yearLength + 1)
    return Wrong(l, 21, 21, 32,
                 "the epoch day lies outside 1 to " + std::to_string(yearLength) + " of its year");
  CHECK(PointField(l, 34, 43, 35, true, "the mean motion's first derivative", "-.dddddddd",
                   set.meanMotionDot));
  CHECK(ExponentField(l, 45, "the mean motion's second derivative", set.meanMotionDdot));
  CHECK(ExponentField(l, 54, "the drag term", set.bstar));
  CHECK(BlanksOrDigits(l, 63, 63, "the ephemeris type is not a digit"));
  return BlanksOrDigits(l, 65, 68, "the element set number is not a whole number");
}

// An angle with four decimals at its fixed columns, within 0 to `most` degrees.
SetDamage Angle(const Line& l, int from, const char* name, double most, double& value) {
  CHECK(PointField(l, from, from + 7, from + 3, false, name, "ddd.dddd", value));
  if (value > most)
    return Wrong(
        l, from, from, from + 7,
        std::string(name) + " lies outside 0 to " + std::to_string(int(most)) + " degrees");
  return {};
}

SetDamage SecondLine(const Line& l, long catalogue, TwoLineSet& set) {
  long second = 0;
  CHECK(Frame(l, '2', {2, 8, 17, 26, 34, 43, 52}, second));
  if (second != catalogue)
    return Damage(l, 3,
                  "the catalogue number is " + std::to_string(second) + ", line 1's is " +
                      std::to_string(catalogue) + ": the two lines are of different sets");
  CHECK(Angle(l, 9, "the inclination", 180, set.inclination));
  CHECK(Angle(l, 18, "the right ascension of the node", 360, set.rightAscension));
  long eccentricity = 0;
  CHECK(Digits(l, 27, 27, 33, "the eccentricity is not seven digits (0.ddddddd, its point implied)",
               eccentricity));
  set.eccentricity = static_cast<double>(eccentricity) * 1e-7;
  CHECK(Angle(l, 35, "the argument of perigee", 360, set.argumentOfPerigee));
  CHECK(Angle(l, 44, "the mean anomaly", 360, set.meanAnomaly));
  CHECK(PointField(l, 53, 63, 55, false, "the mean motion", "dd.dddddddd", set.meanMotion));
  if (!(set.meanMotion > 0))
    return Wrong(l, 53, 53, 63, "the mean motion is not above 0 revolutions a day");
  CHECK(WholeField(l, 64, 68, "the revolution number", set.revolution));
  return {};
}

bool StartsSetLine(std::string_view text, char number) {
  return text.size() >= 2 && text[0] == number && text[1] == ' ';
}

std::string HeldText(const TwoLineSet& set) {
  return std::to_string(set.catalogue) + (set.name.empty() ? "" : " " + set.name);
}
// True when `satellite` names the set: its catalogue number (leading zeros allowed) or its
// name line, blanks around either and letter case ignored.
bool NamesSet(std::string_view satellite, const TwoLineSet& set) {
  std::string_view asked = TrimBlanks(satellite);
  if (asked.empty()) return false;
  bool digits = asked.size() <= 9;
  long number = 0;
  for (char c : asked) {
    digits = digits && IsDigit(c);
    if (digits) number = number * 10 + (c - '0');
  }
  // Neither holds a NUL, and the C locale's case is ASCII's.
  return (digits && number == set.catalogue) ||
         (!set.name.empty() && strcasecmp(std::string(asked).c_str(), set.name.c_str()) == 0);
}
}  // namespace

SetDamage ReadSetLines(std::string_view line1, std::string_view line2, long firstLine,
                       TwoLineSet& set) {
  CHECK(FirstLine({line1, firstLine}, set));
  return SecondLine({line2, firstLine + 1}, set.catalogue, set);
}

SetDamage ReadSatelliteSets(LineReader& reader, std::string_view satellite, UtcTenths now,
                            SatelliteSets& found) {
  long number = 0;
  // The name line and line 1 waiting for the rest of their set: nameLine is 0 and first
  // empty when none waits.
  std::string name, first;
  long nameLine = 0;
  BoundedLine line;
  while (NextBoundedLine(reader, line, setLineKeep)) {
    ++number;
    const Line l{line.text, number};
    if (line.cut)
      return Damage(l, static_cast<int>(setLineKeep) + 1, "the line is longer than any of a set's");
    if (!first.empty()) {
      TwoLineSet set;
      set.name = name;
      if (!StartsSetLine(line.text, '2'))
        return Damage(l, 1,
                      "line 2 of the set begun on line " + std::to_string(number - 1) +
                          " belongs here, and begins with 2");
      CHECK(ReadSetLines(first, line.text, number - 1, set));
      std::string held = HeldText(set);
      std::vector<std::string>& h = found.held;
      if (h.size() < heldLimit && std::find(h.begin(), h.end(), held) == h.end()) h.push_back(held);
      if (NamesSet(satellite, set)) {
        if (found.count == 0 || SecondsFromEpoch(set, now) < SecondsFromEpoch(found.nearest, now))
          found.nearest = set;
        ++found.count;
      }
      first.clear();
      name.clear();
      nameLine = 0;
      continue;
    }
    if (StartsSetLine(line.text, '1')) {
      first = line.text;
      continue;
    }
    if (StartsSetLine(line.text, '2'))
      return Damage(l, 1, "line 2 of a set with no line 1 before it (are the two swapped?)");
    bool empty = TrimBlanks(line.text).empty();
    if (nameLine != 0)
      return Damage(l, 1,
                    "line 1 of the set named on line " + std::to_string(nameLine) +
                        " belongs here" + (empty ? "" : ", and begins with 1"));
    if (empty) continue;  // empty lines between sets
    // The catalogue's three-line form may begin a name line with "0 ".
    std::string_view text = line.text;
    if (text.starts_with("0 ")) text.remove_prefix(2);
    for (char c : text)
      if (static_cast<unsigned char>(c) < ' ' && c != '\t')
        return Damage(l, 1, "the name line holds a control character");
    name = TrimBlanks(text);
    nameLine = number;
  }
  SetDamage end{number + 1, 1, "", reader.error};
  if (reader.error) return end;
  // The first set is always held: a file with none holds nothing.
  if (!first.empty())
    end.what = "the file ends where line 2 of the set begun on line " + std::to_string(number) +
               " belongs";
  else if (nameLine != 0)
    end.what = "the file ends where the set named on line " + std::to_string(nameLine) + " belongs";
  else if (found.held.empty())
    end.what = "the file holds no element set";
  else
    return {};
  return end;
}

namespace {
long long DaysSince1970(int year, int month, int day) {
  return DayNumber(year, month, day) - DayNumber(1970, 1, 1);
}
}  // namespace

UtcTenths UtcInstant(const ClockReading& utc) {
  long long days = DaysSince1970(utc.year, utc.month, utc.day);
  return (days * 86400 + utc.hour * 3600 + utc.minute * 60 + utc.second) * 10;
}

double EpochUtcSeconds(const TwoLineSet& set) {
  double days = static_cast<double>(DaysSince1970(set.epochYear, 1, 1));
  return (days + set.epochDay - 1) * 86400;
}

double SecondsFromEpoch(const TwoLineSet& set, UtcTenths now) {
  return std::fabs(EpochUtcSeconds(set) - static_cast<double>(now) / 10);
}

std::string UtcText(const ClockReading& utc, bool seconds) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", utc.year, utc.month, utc.day,
                utc.hour, utc.minute, utc.second);
  std::string shown = text;
  if (!seconds) shown.resize(shown.size() - 3);  // ":59"
  return shown;
}

std::string EpochText(const TwoLineSet& set) {
  // To the second: the last second of a year, rounded, is the first of the next.
  long long days = DaysSince1970(set.epochYear, 1, 1);
  return UtcText(UtcClockAt(days * 86400 + std::llround((set.epochDay - 1) * 86400)), true) +
         " UTC";
}
