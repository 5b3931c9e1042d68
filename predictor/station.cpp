#include "predictor/station.h"

#include "common/numbers.h"
#include "common/process.h"
#include "predictor/velta.h"

#include <cmath>
#include <cstring>
#include <string>

static const char latitudePrompt[] = "Enter latitude (0 to 90, North = positive):  ";
static const char longitudePrompt[] = "Enter longitude (0 to 180, East = positive):  ";
static const char latitudeRetry[] = "Please enter a latitude between -90 and 90:\n";
static const char longitudeRetry[] = "Please enter a longitude between 0 and 180:\n";

// Shows `before` and the prompt, and reads a number; a word that is not one gets a short
// note and the same prompt again. All of it is shown by ShowOrStop, fit to the screen.
static double ReadNumber(Console& console, const char* prompt, std::string before = {}) {
  for (;;) {
    ShowOrStop(console, before + prompt);  // the prompt must be on the screen before the wait
    auto word = ReadWord(console);
    if (!word) StopForNoStation(console);
    if (auto value = ParseReal(*word)) return *value;
    before = "A number is expected.\n";
  }
}

BaseStation EnterStation(Console& console) {
  ClearScreen(console);
  std::string banner = "    SSM/I - OLS  Velta Determination Program  Ver 2.0 \n\n    ";
  banner += issuingOffice;
  banner += "       12 December 1990\n\n\n";
  BaseStation station;
  double latitude = ReadNumber(console, latitudePrompt, banner);
  // A latitude beyond the pole is a typing slip (100 for 10.0), never a station.
  while (std::fabs(latitude) > 90) {
    latitude = ReadNumber(console, latitudeRetry);
  }
  station.baseLatitude = latitude;
  double longitude = ReadNumber(console, longitudePrompt);
  // A negative longitude stands for West, down to -360 (-200 is 160 E); below that it is a
  // typing slip (-750 for -75), which no station has.
  while (longitude > 180 || longitude < -360) {
    longitude = ReadNumber(console, longitudeRetry);
  }
  station.baseLongitude = WestPositiveFromSigned(longitude);
  return station;
}

void ShowOrStop(Console& console, std::string_view text, std::string_view unshown) {
  int error = ShowNow(console, text);
  if (error == 0) return;
  std::string kept(unshown);
  if (!kept.empty() && !kept.ends_with('\n')) kept += '\n';
  throw ProgramStop{1, kept + CannotText("write", "the screen", std::strerror(error))};
}

void StopForNoStation(const Console& console) {
  if (console.readError)
    throw ProgramStop{
        1, "\n" + CannotText("read", "standard input", std::strerror(console.readError))};
  throw ProgramStop{1, "\nEnd of input: the station position was not entered.\n"};
}
