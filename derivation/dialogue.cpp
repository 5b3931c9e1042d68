#include "derivation/dialogue.h"

#include "common/element_file.h"
#include "common/files.h"
#include "common/numbers.h"
#include "common/text.h"
#include "derivation/runtime_error.h"

#include <cerrno>

// The answers ended at place: at the end of the input, or at a keyboard that cannot be
// read, whose error number is then the system's.
[[noreturn]] static void AnswersEnded(const Console& console, const StopPlace& place) {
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
  long long low, high;
};

constexpr Entry orbitEntry = {"Enter orbit #:  ", "orbit #", int16Low, int16High};
constexpr Entry longitudeEntry = {"Enter long:     ", "longitude", 0, 360};
constexpr Entry letterEntry = {"E or W:         ", "E or W", 0, 0};
constexpr Entry yearEntry = {"Enter Year [YYYY]:    ", "year", 1901, 2099};
constexpr Entry monthEntry = {"Enter month:    ", "month", 1, 12};
constexpr Entry dayEntry = {"Enter day:      ", "day", 1, 31};
constexpr Entry hourEntry = {"Enter hour:     ", "hour", 0, 23};
constexpr Entry minuteEntry = {"Enter minutes:  ", "minutes", 0, 59};

// The first word of the next answer that holds one; blank answers are waited through.
std::string TakeWord(Console& console, const StopPlace& place) {
  std::optional<std::string> word = ReadWord(console);
  if (!word) AnswersEnded(console, place);
  return *word;
}

// A whole number, asked again until it lies in the entry's range.
int TakeWhole(Console& console, const std::string& which, const Entry& entry) {
  const StopPlace place{Where::answer, which, entry.place};
  for (;;) {
    ShowOrStop(console, entry.prompt);
    WholeNumber whole = ParseWhole(TakeWord(console, place), int16Low, int16High);
    if (whole.status == WholeStatus::notANumber) RuntimeError(notANumberCode, place);
    if (whole.status == WholeStatus::outOfRange) RuntimeError(rangeErrorCode, place);
    if (whole.value >= entry.low && whole.value <= entry.high) return static_cast<int>(whole.value);
  }
}

// A real, asked again until it lies in the entry's range (both ends taken).
double TakeReal(Console& console, const std::string& which, const Entry& entry) {
  const StopPlace place{Where::answer, which, entry.place};
  for (;;) {
    ShowOrStop(console, entry.prompt);
    std::optional<double> real = ParseReal(TakeWord(console, place));
    if (!real) RuntimeError(notANumberCode, place);
    if (*real >= static_cast<double>(entry.low) && *real <= static_cast<double>(entry.high))
      return *real;
  }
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
  typed.longitude = TakeReal(console, which, longitudeEntry);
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
    if (console.readError) SystemError(console.readError, {Where::repeatQuestion});
    return false;
  }
  return answer == "Y" || answer == "y";
}
