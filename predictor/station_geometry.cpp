/*
 * Derives from latitude and period the time and longitude shifts between a node and the station's
 * latitude.
 */
#include "predictor/station_geometry.h"

#include "common/number_text.h"
#include "common/stop.h"
#include "predictor/trig.h"

StationGeometry DeriveStationGeometry(const BaseStation& station, double periodMinutes) {
  StationGeometry g;
  // Latitude's share of a 360-degree orbit: 102 minutes at 45 degrees gives 12.75; southern
  // latitudes give negative times.
  g.nodeToLatitudeMinutes = periodMinutes * station.baseLatitude / 360;
  double ratio = TAND(station.baseLatitude) / TAND(inclinationSupplement);
  std::optional<double> offsetInSpace = ARCSIND(ratio);
  if (!offsetInSpace)
    throw ProgramStop{
        1, "\nWARNING *** ARCSIN error, trying ARCSIN of " + FixedField(ratio, 8, 4) + "\n"};
  g.crossingOffset = *offsetInSpace + g.nodeToLatitudeMinutes * earthRotationPerMinute;
  return g;
}
