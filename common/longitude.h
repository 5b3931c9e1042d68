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
