// East and West longitudes. The predictor and the derivation count degrees westward,
// 0 to 360 (West-positive); the watch list counts them eastward (East-positive).
#pragma once

#include <cmath>

// A longitude written with its letter, as in the element file and the dialogue.
inline double WestPositive(double degrees, char letter) {
  return letter == 'E' ? 360 - degrees : degrees;
}
inline double EastPositive(double degrees, char letter) {
  return letter == 'W' ? 360 - degrees : degrees;
}

// A station longitude typed East-positive (West as negative, from -360 to 180) to
// West-positive.
inline double WestPositiveFromSigned(double eastLongitude) {
  return eastLongitude > 0 ? 360 - eastLongitude : std::fabs(eastLongitude);
}

// A difference of two West-positive longitudes the short way round, -180 to under 180: a
// track just across the 0/360 meridian from a place is near it, and any number of turns
// of the node comes to the same.
inline double ShortWayRound(double difference) {
  // fmod is exact and leaves less than a turn as it is; the pass search's differences
  // mostly are, and skip its call.
  double d = std::fabs(difference) < 360 ? difference : std::fmod(difference, 360);
  if (d >= 180) return d - 360;
  if (d < -180) return d + 360;
  return d;
}
