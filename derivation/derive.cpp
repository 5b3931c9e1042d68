#include "derivation/derive.h"

#include "common/calendar.h"
#include "derivation/runtime_error.h"

#include <cmath>

namespace {
// The Earth's turn under the orbit in one period: a sidereal day is 1436.07 minutes.
constexpr double siderealDayMinutes = 1436.07;
constexpr double lowestPeriod = 84, highestPeriod = 1440;  // minutes
constexpr double precessionTolerance = 1.5;                // degrees per orbit

// One wrong answer among the sixteen (a digit, a letter E or W, a month) gives elements no
// satellite has; they are refused before either file is touched. Written so that a NaN
// fails every test. What the elements lack, or empty when they are plausible.
std::string_view Implausible(const Derivation& d) {
  if (!(d.periodMinutes >= lowestPeriod && d.periodMinutes <= highestPeriod)) return "period";
  double earthTurn = d.periodMinutes * 360 / siderealDayMinutes;
  // Beyond a whole turn an orbit is no satellite's either, and VELTA would refuse the file.
  if (!(std::fabs(d.precessionPerOrbit - earthTurn) <= precessionTolerance) ||
      !(std::fabs(d.precessionPerOrbit) <= 360))
    return "precession";
  if (!std::isfinite(d.meanMotion)) return "mean motion";
  return {};
}
}  // namespace

DerivationResult ComputeDerivation(const NodalCrossing& first, double lambda1, int firstYear,
                                   const NodalCrossing& second, double lambda2, int secondYear) {
  DerivationResult result;
  Derivation& d = result.derived;
  d.orbitCount = second.orbit - first.orbit;
  d.dayCount = DayNumber(secondYear, second.month, second.day) -
               DayNumber(firstYear, first.month, first.day);

  // The minute difference is whole; it becomes a real only in the division.
  int minuteDifference = second.minute - first.minute;
  d.elapsedHours =
      static_cast<double>(d.dayCount * 24) + ((second.hour + minuteDifference / 60.0) - first.hour);

  // The node's advance short of full turns, brought into 0 to 360. The full turns are the
  // count that brings the whole advance nearest to the Earth's turn of 15 degrees an hour:
  // counting whole days in the elapsed hours puts crossings a whole number of days apart,
  // to within the typed minute, one turn out.
  const double turn = lambda2 < lambda1 ? 360 : 0;
  const double remainder = lambda2 - lambda1 + turn;
  d.wholeDays = std::floor((d.elapsedHours * 15 - remainder) / 360 + 0.5);
  d.nodeAdvance = d.wholeDays * 360 + (lambda2 - lambda1) + turn;

  auto fail = [&](int code, std::string_view lack) {
    result.code = code;
    result.lacks = lack;
    return result;
  };
  if (d.orbitCount == 0) return fail(divisionByZeroCode, "orbit count");
  d.periodMinutes = (d.elapsedHours / static_cast<double>(d.orbitCount)) * 60;
  d.precessionPerOrbit = d.nodeAdvance / static_cast<double>(d.orbitCount);
  if (d.periodMinutes == 0) return fail(divisionByZeroCode, "period");
  if (d.precessionPerOrbit == 0) return fail(divisionByZeroCode, "precession");
  d.meanMotion = ((1440 / d.periodMinutes) + (360 / d.precessionPerOrbit)) * 0.5;
  if (std::string_view lack = Implausible(d); !lack.empty()) return fail(rangeErrorCode, lack);

  int minuteOfDay = first.hour * 60 + first.minute;
  d.epochDay = DayOfYear(firstYear, first.month, first.day) + minuteOfDay / 1440.0;
  return result;
}

Derivation DeriveElements(const NodalCrossing& first, double lambda1, int firstYear,
                          const NodalCrossing& second, double lambda2, int secondYear) {
  DerivationResult result =
      ComputeDerivation(first, lambda1, firstYear, second, lambda2, secondYear);
  if (result.code) RuntimeError(result.code, {Where::derivation, {}, result.lacks});
  return result.derived;
}
