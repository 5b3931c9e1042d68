#include "derivation/dialogue.h"

#include "common/element_file.h"
#include "common/files.h"
#include "common/numbers.h"
#include "common/text.h"
#include "derivation/runtime_error.h"

#include <cerrno>

// The answers ended at place: at the end of the input, or at a keyboard that cannot be
// read, whose error number is then the system's; or at a screen that could not show the
// prompt, the stop then the screen's.
[[noreturn]] static void AnswersEnded(const Console& console, const StopPlace& place) {
  if (console.screenError) SystemError(console.screenError, {Where::screen});
  if (console.readError) SystemError(console.readError, place);
  RuntimeError(endOfInputCode, place);
}

std::string TakeDesignator(Console& console) {
  ShowOrStop(console, "Enter Satellite Designator: F8, F9, F10, or N11: \n");
  std::string line;
  if (!ReadLine(console, line)) AnswersEnded(console, {Where::designator});
  return DesignatorOfAnswer(line);
}

std::string DesignatorOfAnswer(std::string_view line) {
  // Blanks around it would give a file name VELTA is never asked for.
  std::string designator = DesignatorOfLine(line);
  for (char& c : designator)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  // VELTA names its rows file after the designator: it must have room for "VELTA.TMP".
  if (designator.size() > designatorFileLength)
    SystemError(ENAMETOOLONG, {Where::elementFile, designator});
  return designator;
}

namespace {
struct Entry {
  const char* prompt;
  const char* place;
  double low, high;
  bool whole;  // a whole number, which must lie in -32768 to 32767; else a real
};

constexpr Entry orbitEntry = {"Enter orbit #:  ", "orbit #", int16Low, int16High, true};
constexpr Entry longitudeEntry = {"Enter long:     ", "longitude", 0, 360, false};
constexpr Entry letterEntry = {"E or W:         ", "E or W", 0, 0, false};
constexpr Entry yearEntry = {"Enter Year [YYYY]:    ", "year", 1901, 2099, true};
constexpr Entry monthEntry = {"Enter month:    ", "month", 1, 12, true};
constexpr Entry dayEntry = {"Enter day:      ", "day", 1, 31, true};
constexpr Entry hourEntry = {"Enter hour:     ", "hour", 0, 23, true};
constexpr Entry minuteEntry = {"Enter minutes:  ", "minutes", 0, 59, true};

// The first word of the next answer that holds one (blank answers are waited through) as a
// number, asked again until it lies in the entry's range (both ends taken).
double TakeNumber(Console& console, const std::string& which, const Entry& entry) {
  const StopPlace place{Where::answer, which, entry.place};
  for (;;) {
    ShowOrStop(console, entry.prompt);
    std::optional<std::string> word = ReadWord(console);
    if (!word) AnswersEnded(console, place);
    std::optional<double> value;
    if (entry.whole) {
      WholeNumber whole = ParseWhole(*word, int16Low, int16High);
      if (whole.status == WholeStatus::outOfRange) RuntimeError(rangeErrorCode, place);
      if (whole.status == WholeStatus::ok) value = static_cast<double>(whole.value);
    } else {
      value = ParseReal(*word);
    }
    if (!value) RuntimeError(notANumberCode, place);
    if (*value >= entry.low && *value <= entry.high) return *value;
  }
}

// The same of a whole entry.
int TakeWhole(Console& console, const std::string& which, const Entry& entry) {
  return static_cast<int>(TakeNumber(console, which, entry));
}

// The first character of the answer, made a capital; asked again until it is E or W. An
// answer holding a key control is asked again too: "W" and a Left is not what it shows.
char TakeLetter(Console& console, const std::string& which, const Entry& entry) {
  const StopPlace place{Where::answer, which, entry.place};
  for (;;) {
    ShowOrStop(console, entry.prompt);
    std::optional<AnswerLine> answer = ReadAnswerLine(console);
    if (!answer) AnswersEnded(console, place);
    if (answer->keyControl) continue;
    const std::string& line = answer->text;
    char letter = line.empty() ? '\0' : line[0];
    if (letter == 'e' || letter == 'w') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter == 'E' || letter == 'W') return letter;
  }
}
}  // namespace

CrossingEntry TakeCrossing(Console& console, const std::string& which) {
  CrossingEntry entry;
  NodalCrossing& typed = entry.typed;
  typed.orbit = TakeWhole(console, which, orbitEntry);
  typed.longitude = TakeNumber(console, which, longitudeEntry);
  typed.letter = TakeLetter(console, which, letterEntry);
  entry.westLongitude = WestPositive(typed.longitude, typed.letter);
  entry.year = TakeWhole(console, which, yearEntry);
  typed.month = TakeWhole(console, which, monthEntry);
  typed.day = TakeWhole(console, which, dayEntry);
  typed.hour = TakeWhole(console, which, hourEntry);
  typed.minute = TakeWhole(console, which, minuteEntry);
  return entry;
}

double WatchLongitude(const CrossingEntry& entry) {
  return EastPositive(entry.typed.longitude, entry.typed.letter);
}

bool AskAnother(Console& console) {
  ShowOrStop(console, "\nProcess another satellite? (Y) or (RETURN) to EXIT \n");
  std::string answer;
  if (!ReadLine(console, answer)) {
    if (console.screenError || console.readError) AnswersEnded(console, {Where::repeatQuestion});
    return false;
  }
  return answer == "Y" || answer == "y";
}
