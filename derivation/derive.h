// From two observed ascending-node crossings: the orbital period, the westward advance of
// the node per orbit, the mean motion and the epoch of the first crossing.
#pragma once

#include "common/calendar.h"
#include "common/element_file.h"

#include <string_view>

struct Derivation {
  long long orbitCount = 0;  // orbits from the first crossing to the second
  long long dayCount = 0;    // real days between the crossings' dates
  double elapsedHours = 0;
  double wholeDays = 0;    // full turns of the node, nearest the Earth's turn meanwhile
  double nodeAdvance = 0;  // westward node advance between the crossings, degrees
  double periodMinutes = 0;
  double precessionPerOrbit = 0;  // degrees per orbit
  double meanMotion = 0;          // orbits per day
  double epochDay = 0;            // day-of-year time of the first crossing
};

// lambda1 and lambda2 are the crossings' West-positive longitudes; each year is the one
// typed for its crossing. Crossings that would divide by zero (equal orbit numbers, equal
// times, no node advance) end the run with the fatal report 200, and crossings that give
// elements no satellite has (a period outside 84 to 1440 minutes, a precession more than
// 1.5 degrees from the Earth's turn during one period) with 201 after a line that says
// what to check; either before anything is written.
// The derivation and why it fails, if it does: the code (200 or 201, as above) and what
// the crossings cannot give ("period"), 0 and empty when they give elements. For a caller
// that weighs candidate crossings rather than an operator's answers.
struct DerivationResult {
  Derivation derived;
  int code = 0;
  std::string_view lacks;
};
DerivationResult ComputeDerivation(const NodalCrossing& first, double lambda1, int firstYear,
                                   const NodalCrossing& second, double lambda2, int secondYear);

Derivation DeriveElements(const NodalCrossing& first, double lambda1, int firstYear,
                          const NodalCrossing& second, double lambda2, int secondYear);
