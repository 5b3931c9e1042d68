/*
 * Wraps the radian library functions for degrees, with an arcsine that tolerates slight overshoot.
 */
#include "predictor/trig.h"

#include <cmath>

double COSD(double angle) { return std::cos(angle * degreesToRadians); }

double TAND(double angle) {
  double r = angle * degreesToRadians;
  return std::sin(r) / std::cos(r);
}

std::optional<double> ARCSIND(double x) {
  double magnitude = std::fabs(x);
  // 1.0005 yields 90 and -1.0005 yields -90; 1.001 itself falls through to nullopt.
  if (magnitude >= 1 && magnitude < arcsinBandLimit) return x > 0 ? 90 : -90;
  double d = 1 - x * x;
  if (d > 0) return std::atan(x / std::sqrt(d)) * radiansToDegrees;
  return std::nullopt;  // no square root of a negative number is taken
}
