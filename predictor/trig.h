// Trigonometry in degrees. The conversion factors rest on pi taken as 3.1415927; listings
// depend on them, so neither is derived from a library pi.
#pragma once

#include <optional>

inline constexpr double degreesToRadians = 0.0174532927778;
inline constexpr double radiansToDegrees = 57.2957786667;
inline constexpr double arcsinBandLimit = 1.001;

double COSD(double angle);
double TAND(double angle);
// Arcsine in degrees, -90 to 90. A value just past +-1 (below 1.001) counts as +-1; beyond
// that there is no angle, and nullopt is returned.
std::optional<double> ARCSIND(double x);
