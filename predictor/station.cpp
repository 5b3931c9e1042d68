#include "predictor/station.h"

#include "common/numbers.h"
#include "common/process.h"
#include "predictor/velta.h"

#include <cstring>
#include <optional>
#include <string>

static const char banner[] =
    "    SSM/I - OLS  Velta Determination Program  Ver 2.0 \n\n"
    "    Ground Station Operations       12 December 1990\n\n\n";
static const char latitudePrompt[] = "Enter latitude (0 to 90, North = positive):  ";
static const char longitudePrompt[] = "Enter longitude (0 to 180, East = positive):  ";
static const char latitudeRetry[] = "Please enter a latitude between -90 and 90:\n";
static const char longitudeRetry[] = "Please enter a longitude between 0 and 180:\n";

// The stop for answers that ended before the station was entered: the end of the input, or
// a keyboard that cannot be read, with the system's reason.
[[noreturn]] static void StopForNoStation(const Console& console) {
  if (console.screenError) ScreenStop(console.screenError);  // its prompt could not be shown
  if (console.readError)
    throw ProgramStop{
        1, "\n" + CannotText("read", "standard input", std::strerror(console.readError))};
  throw ProgramStop{1, "\nEnd of input: the station position was not entered.\n"};
}

// Shows `before` and the prompt, and reads a number until one lies from low to high: a word
// that is not one gets a short note and the same prompt again, a number out of range `retry`
// in place of the prompt. All of it is shown by ShowOrStop, fit to the screen, and sent
// before the read waits.
static double ReadInRange(Console& console, const char* prompt, const char* retry, double low,
                          double high, std::string before = {}) {
  for (;;) {
    ShowOrStop(console, before + prompt);
    auto word = ReadWord(console);
    if (!word) StopForNoStation(console);
    std::optional<double> value = ParseReal(*word);
    if (value && *value >= low && *value <= high) return *value;
    before = value ? "" : "A number is expected.\n";
    if (value) prompt = retry;
  }
}

BaseStation EnterStation(Console& console) {
  ClearScreen(console);
  BaseStation station;
  // A latitude beyond the pole is a typing slip (100 for 10.0), never a station.
  station.baseLatitude = ReadInRange(console, latitudePrompt, latitudeRetry, -90, 90, banner);
  // A negative longitude stands for West, down to -360 (-200 is 160 E); below that it is a
  // typing slip (-750 for -75), which no station has.
  double longitude = ReadInRange(console, longitudePrompt, longitudeRetry, -360, 180);
  station.baseLongitude = WestPositiveFromSigned(longitude);
  return station;
}

void ShowOrStop(Console& console, std::string_view text, std::string_view unshown) {
  if (int error = HoldForScreen(console, text)) ScreenStop(error, unshown);
}

void ScreenStop(int error, std::string_view unshown) {
  std::string kept(unshown);
  if (!kept.empty() && !kept.ends_with('\n')) kept += '\n';
  throw ProgramStop{1, kept + CannotText("write", "the screen", std::strerror(error))};
}
