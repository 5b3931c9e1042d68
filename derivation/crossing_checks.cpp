#include "derivation/crossing_checks.h"

#include "common/calendar.h"
#include "common/longitude.h"

#include <cmath>

PaceCheck CheckSunPace(const Derivation& derived) {
  PaceCheck pace;
  pace.periodMinutes = derived.periodMinutes;
  pace.offPace = std::fabs(derived.precessionPerOrbit - derived.periodMinutes / 4);
  pace.tooLong = derived.periodMinutes > sunPaceLongestPeriod;
  // A typed minute moves the period by 1/N minute over N orbits: the slack narrows with N.
  double slack = 0.3 / std::fabs(static_cast<double>(derived.orbitCount)) + sunPaceSlack;
  pace.doubted = pace.tooLong || pace.offPace > slack;
  return pace;
}

namespace {
constexpr double minutesPerDay = 1440;

// Days in one unbroken count, so that years and leap days fall where they are.
double Moment(int year, int month, int day, int hour, int minute) {
  return static_cast<double>(DayNumber(year, month, day)) + (hour * 60 + minute) / minutesPerDay;
}

double MomentOf(const CrossingEntry& entry) {
  const NodalCrossing& c = entry.typed;
  return Moment(entry.year, c.month, c.day, c.hour, c.minute);
}

// The element file holds no year: its crossing lies in the year of the second typed one,
// or in the year before when it would otherwise lie more than a day after it.
double ReferenceMoment(const NodalCrossing& reference, const CrossingEntry& second) {
  double moment =
      Moment(second.year, reference.month, reference.day, reference.hour, reference.minute);
  if (moment - MomentOf(second) > 1)
    moment =
        Moment(second.year - 1, reference.month, reference.day, reference.hour, reference.minute);
  return moment;
}

}  // namespace

std::vector<CrossingOff> CheckAgainstEarlier(const CrossingEntry& first,
                                             const CrossingEntry& second,
                                             const EarlierElements& earlier) {
  const ElementSet& e = earlier.elements;
  const double reference = ReferenceMoment(e.first, second);
  const double referenceLongitude = WestPositive(e.first.longitude, e.first.letter);
  const double spacingDays =
      static_cast<double>(earlier.secondOrbit - e.first.orbit) * e.periodMinutes / minutesPerDay;
  const CrossingEntry* typed[] = {&first, &second};
  for (const CrossingEntry* entry : typed)
    if (std::fabs(MomentOf(*entry) - reference) > earlierLongestAge) return {};

  std::vector<CrossingOff> off;
  for (const CrossingEntry* entry : typed) {
    double ageDays = std::fabs(MomentOf(*entry) - reference);
    double orbits = static_cast<double>(entry->typed.orbit - e.first.orbit);
    double expected = reference + orbits * e.periodMinutes / minutesPerDay;
    double minutes = std::fabs(MomentOf(*entry) - expected) * minutesPerDay;
    double expectedLongitude = referenceLongitude + orbits * e.precessionPerOrbit;
    double degrees = std::fabs(ShortWayRound(entry->westLongitude - expectedLongitude));
    double slackMinutes = 3 + 2 * ageDays / spacingDays;
    double slackDegrees = 0.5 + slackMinutes / 4;
    if (minutes > slackMinutes || degrees > slackDegrees)
      off.push_back({entry->typed.orbit, minutes, degrees});
  }
  return off;
}

Doubts DoubtCrossings(const CrossingEntry& first, const CrossingEntry& second,
                      const Derivation& derived, const std::optional<EarlierElements>& earlier) {
  Doubts doubts;
  doubts.pace = CheckSunPace(derived);
  if (earlier) doubts.offEarlier = CheckAgainstEarlier(first, second, *earlier);
  return doubts;
}
