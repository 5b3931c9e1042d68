#include "derivation/derive.h"

#include "common/calendar.h"
#include "derivation/runtime_error.h"

#include <cmath>

Derivation DeriveElements(const NodalCrossing& first, double lambda1, int firstYear,
                          const NodalCrossing& second, double lambda2) {
  Derivation d;
  d.orbitCount = second.orbit - first.orbit;

  // Only the first month's length is added, whatever the two months are.
  if (first.month == second.month)
    d.dayCount = second.day - first.day;
  else
    d.dayCount = monthLengths[static_cast<size_t>(first.month)] + second.day - first.day;

  // The minute difference is whole; it becomes a real only in the division.
  int minuteDifference = second.minute - first.minute;
  d.elapsedHours = static_cast<double>(d.dayCount * 24) +
                   ((second.hour + minuteDifference / 60.0) - first.hour);

  // The node's advance short of full turns, brought into 0 to 360. The full turns are the
  // count that brings the whole advance nearest to the Earth's turn of 15 degrees an hour:
  // counting whole days in the elapsed hours puts crossings a whole number of days apart,
  // to within the typed minute, one turn out.
  double remainder = lambda2 - lambda1;
  if (lambda2 < lambda1) remainder += 360;
  d.wholeDays = std::floor((d.elapsedHours * 15 - remainder) / 360 + 0.5);
  d.nodeAdvance = d.wholeDays * 360 + (lambda2 - lambda1);
  if (lambda2 < lambda1) d.nodeAdvance += 360;

  if (d.orbitCount == 0) RuntimeError(divisionByZeroCode, "derivation, orbit count");
  d.periodMinutes = (d.elapsedHours / static_cast<double>(d.orbitCount)) * 60;
  d.precessionPerOrbit = d.nodeAdvance / static_cast<double>(d.orbitCount);
  if (d.periodMinutes == 0) RuntimeError(divisionByZeroCode, "derivation, period");
  if (d.precessionPerOrbit == 0) RuntimeError(divisionByZeroCode, "derivation, precession");
  d.meanMotion = ((1440 / d.periodMinutes) + (360 / d.precessionPerOrbit)) * 0.5;
  // Longitudes near the limit of a real overflow the node advance, and a vanishing one the
  // mean motion; neither could be written as a number in the element file.
  if (!std::isfinite(d.precessionPerOrbit)) RuntimeError(overflowCode, "derivation, precession");
  if (!std::isfinite(d.meanMotion)) RuntimeError(overflowCode, "derivation, mean motion");

  int minuteOfDay = first.hour * 60 + first.minute;
  d.epochDay = DayOfYear(firstYear, first.month, first.day) + minuteOfDay / 1440.0;
  return d;
}
