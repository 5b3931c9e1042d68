/*
 * Trigonometry in degrees, whose arcsine throws when no angle exists.
 */
#include "trig.h"

#include "number_text.h"
#include "stop.h"

#include <cmath>

double COSD(double angle) { return std::cos(angle * degreesToRadians); }

double TAND(double angle) {
  double r = angle * degreesToRadians;
  return std::sin(r) / std::cos(r);
}

double ARCSIND(double x) {
  double magnitude = std::fabs(x);
  if (magnitude >= 1 && magnitude < arcsinBandLimit) return x > 0 ? 90 : -90;
  double d = 1 - x * x;
  // 0.5 gives atan(0.5 / 0.866), about 30 degrees; d is positive only for magnitudes below 1.
  if (d > 0) return std::atan(x / std::sqrt(d)) * radiansToDegrees;
  throw ProgramStop{0, "\nWARNING *** ARCSIN error, trying ARCSIN of " + FixedField(x, 8, 4) + "\n"};
}
