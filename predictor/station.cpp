#include "station.h"

#include "number_read.h"
#include "stop.h"
#include "trig/trig.h"

#include <cmath>
#include <ostream>

static const char latitudePrompt[] = "Enter latitude (0 to 90, North = positive):  ";
static const char longitudePrompt[] = "Enter longitude (0 to 180, East = positive):  ";
static const char longitudeRetry[] = "Please enter a longitude between 0 and 180:\n";

// Reads a number; a word that is not one gets a short note and the same prompt again.
static double ReadNumber(Console& console, const char* prompt) {
  for (;;) {
    auto word = ReadWord(console);
    if (!word)
      throw ProgramStop{1, "\nEnd of input: the station position was not entered.\n"};
    if (auto value = ParseReal(*word)) return *value;
    console.out << "A number is expected.\n" << prompt;
  }
}

double WestPositive(double eastLongitude) {
  return eastLongitude > 0 ? 360 - eastLongitude : std::fabs(eastLongitude);
}

BaseStation EnterStation(Console& console) {
  ClearScreen(console);
  console.out << "    SSM/I - OLS  Velta Determination Program  Ver 2.0 \n"
              << "\n"
              << "    " << issuingOffice << "       12 December 1990\n"
              << "\n\n";
  BaseStation station;
  console.out << latitudePrompt;
  station.baseLatitude = ReadNumber(console, latitudePrompt);
  console.out << longitudePrompt;
  double longitude = ReadNumber(console, longitudePrompt);
  // No lower bound: a negative longitude stands for West.
  while (longitude > 180) {
    console.out << longitudeRetry;
    longitude = ReadNumber(console, longitudeRetry);
  }
  station.baseLongitude = WestPositive(longitude);
  return station;
}

StationGeometry DeriveStationGeometry(const BaseStation& station, double periodMinutes) {
  StationGeometry g;
  g.nodeToLatitudeMinutes = periodMinutes * station.baseLatitude / 360;
  double ratio = TAND(station.baseLatitude) / TAND(inclinationSupplement);
  g.crossingOffset = ARCSIND(ratio) + g.nodeToLatitudeMinutes * earthRotationPerMinute;
  return g;
}
