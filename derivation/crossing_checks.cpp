#include "derivation/crossing_checks.h"

#include "common/calendar.h"
#include "common/longitude.h"

#include <cmath>

namespace {
constexpr double minutesPerDay = 1440;

// 0 to under 360.
double Turned(double west) {
  double w = std::fmod(west, 360);
  return w < 0 ? w + 360 : w;
}
}  // namespace

PaceCheck CheckSunPace(const Derivation& derived, double firstWest) {
  PaceCheck pace;
  pace.periodMinutes = derived.periodMinutes;
  pace.offPace = std::fabs(derived.precessionPerOrbit - derived.periodMinutes / 4);
  pace.tooLong = derived.periodMinutes > sunPaceLongestPeriod;
  pace.orbitCount = derived.orbitCount;
  pace.elapsedMinutes = derived.elapsedHours * 60;
  pace.paceWest = Turned(firstWest + pace.elapsedMinutes / 4);
  // A typed minute moves the period by 1/N minute over N orbits: the slack narrows with N.
  double slack = 0.3 / std::fabs(static_cast<double>(derived.orbitCount)) + sunPaceSlack;
  pace.doubted = pace.tooLong || pace.offPace > slack;
  return pace;
}

namespace {
// Days in one unbroken count, so that years and leap days fall where they are.
double Moment(int year, int month, int day, int hour, int minute) {
  return static_cast<double>(DayNumber(year, month, day)) + (hour * 60 + minute) / minutesPerDay;
}

double MomentOf(const CrossingEntry& entry) {
  const NodalCrossing& c = entry.typed;
  return Moment(entry.year, c.month, c.day, c.hour, c.minute);
}

double ReferenceMoment(const NodalCrossing& reference, const CrossingEntry& latest) {
  double moment =
      Moment(latest.year, reference.month, reference.day, reference.hour, reference.minute);
  if (moment - MomentOf(latest) > 1)
    moment =
        Moment(latest.year - 1, reference.month, reference.day, reference.hour, reference.minute);
  return moment;
}

// A moment back into the calendar, to the nearest minute.
void PutAt(double moment, CrossingOff& place) {
  long long minutes = std::llround(moment * minutesPerDay);
  long long dayNumber = minutes / 1440;
  int year = static_cast<int>(static_cast<double>(dayNumber) / 365.2425) + 1;
  while (DayNumber(year, 1, 1) > dayNumber) --year;
  while (DayNumber(year + 1, 1, 1) <= dayNumber) ++year;
  int month = 12;
  while (month > 1 && DayNumber(year, month, 1) > dayNumber) --month;
  place.year = year;
  place.month = month;
  place.day = static_cast<int>(dayNumber - DayNumber(year, month, 1)) + 1;
  place.hour = static_cast<int>(minutes % 1440 / 60);
  place.minute = static_cast<int>(minutes % 60);
}

// Whether the first crossing, or the second, lies within the earlier elements' reach.
bool WithinReach(const CrossingOff& first, const CrossingOff& second) {
  return first.ageDays <= earlierLongestAge ||
         second.ageDays <= earlierLongestAge + earlierLaterReach;
}
}  // namespace

CrossingOff PlaceAgainstEarlier(const CrossingEntry& crossing, const EarlierElements& earlier,
                                const CrossingEntry& latest) {
  const ElementSet& e = earlier.elements;
  const double reference = ReferenceMoment(e.first, latest);
  const double spacingDays =
      static_cast<double>(earlier.secondOrbit - e.first.orbit) * e.periodMinutes / minutesPerDay;
  CrossingOff place;
  place.typed = crossing;
  const double orbits = static_cast<double>(crossing.typed.orbit - e.first.orbit);
  const double expected = reference + orbits * e.periodMinutes / minutesPerDay;
  PutAt(expected, place);
  place.west =
      Turned(WestPositive(e.first.longitude, e.first.letter) + orbits * e.precessionPerOrbit);
  place.minutes = std::fabs(MomentOf(crossing) - expected) * minutesPerDay;
  place.degrees = std::fabs(ShortWayRound(crossing.westLongitude - place.west));
  place.ageDays = std::fabs(MomentOf(crossing) - reference);
  double slackMinutes = 3 + 2 * place.ageDays / spacingDays;
  double slackDegrees = 0.5 + slackMinutes / 4;
  place.off = place.minutes > slackMinutes || place.degrees > slackDegrees;
  return place;
}

std::vector<CrossingOff> CheckAgainstEarlier(const CrossingEntry& first,
                                             const CrossingEntry& second,
                                             const EarlierElements& earlier) {
  const CrossingOff places[] = {PlaceAgainstEarlier(first, earlier, second),
                                PlaceAgainstEarlier(second, earlier, second)};
  if (!WithinReach(places[0], places[1])) return {};
  std::vector<CrossingOff> off;
  for (const CrossingOff& place : places)
    if (place.off) off.push_back(place);
  return off;
}

PeriodCheck CheckPeriodAgainstEarlier(const CrossingEntry& first, const CrossingEntry& second,
                                      const Derivation& derived, const EarlierElements& earlier) {
  PeriodCheck check;
  const ElementSet& e = earlier.elements;
  CrossingOff firstOff = PlaceAgainstEarlier(first, earlier, second);
  CrossingOff secondOff = PlaceAgainstEarlier(second, earlier, second);
  if (!WithinReach(firstOff, secondOff)) return check;
  check.made = true;
  check.pairPeriod = derived.periodMinutes;
  check.fromOrbit = e.first.orbit;
  check.toOrbit = earlier.secondOrbit;
  check.earlierPeriod = e.periodMinutes;
  if (first.typed.orbit > earlier.secondOrbit) {
    const double reference = ReferenceMoment(e.first, second);
    check.toOrbit = first.typed.orbit;
    check.earlierPeriod = (MomentOf(first) - reference) * minutesPerDay /
                          static_cast<double>(check.toOrbit - check.fromOrbit);
  }
  const double pairOrbits = std::fabs(static_cast<double>(derived.orbitCount));
  const double earlierOrbits = static_cast<double>(check.toOrbit - check.fromOrbit);
  check.slack = 1 / pairOrbits + 1 / earlierOrbits + periodDriftPerDay * secondOff.ageDays;
  check.doubted = std::fabs(check.pairPeriod - check.earlierPeriod) > check.slack;
  return check;
}

Doubts DoubtCrossings(const CrossingEntry& first, const CrossingEntry& second,
                      const Derivation& derived, const std::optional<EarlierElements>& earlier) {
  Doubts doubts;
  doubts.first = first;
  doubts.second = second;
  doubts.pace = CheckSunPace(derived, first.westLongitude);
  doubts.spacingDays = MomentOf(second) - MomentOf(first);
  doubts.farApart = std::fabs(doubts.spacingDays) > longestSpacingDays;
  if (earlier) {
    doubts.offEarlier = CheckAgainstEarlier(first, second, *earlier);
    doubts.earlierPeriod = CheckPeriodAgainstEarlier(first, second, derived, *earlier);
  }
  return doubts;
}
