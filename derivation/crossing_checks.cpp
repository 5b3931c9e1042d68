/*
 * Weighs two typed crossings for signs of a mistyped answer, words the doubt and asks whether to
 * keep them. DoubtCrossings gathers the findings into one Doubts: the Sun's pace and the spacing
 * need only the pair and its derivation, while the two checks against earlier elements run only
 * when there are some. Those two start from one PlacePair, so they agree on the places, the
 * reference year and the reach. DoubtNote and KeepDoubtedCrossings then take their findings from
 * the Doubts and judge nothing anew. Moments are in days, periods in minutes, longitudes in
 * West-positive degrees.
 */
#include "derivation/crossing_checks.h"

#include "common/calendar.h"
#include "common/numbers.h"

#include "derivation/runtime_error.h"
#include <cmath>
#include <cstdio>

namespace {
constexpr double minutesPerDay = 1440;

// 0 to under 360: a sliver below 0, which a whole turn added rounds to 360, is 0.
double Turned(double west) {
  // fmod keeps the sign of its argument: -370 gives -10, which the next step lifts to 350.
  double w = std::fmod(west, 360);
  if (w < 0) w += 360;
  return w < 360 ? w : 0;
}
}  // namespace

// The orbit count must not be 0, since the slack divides by it; ComputeDerivation fails on equal
// orbit numbers. With the second crossing the earlier one, count and elapsed time are both
// negative and the period is still positive, so only the slack needs the count's absolute value.
// Over 100 orbits the slack is 0.003 + 0.01 = 0.013 degrees an orbit.
PaceCheck CheckSunPace(const Derivation& derived, double firstWest) {
  PaceCheck pace;
  pace.periodMinutes = derived.periodMinutes;
  pace.offPace = std::fabs(derived.precessionPerOrbit - derived.periodMinutes / 4);
  pace.tooLong = derived.periodMinutes > sunPaceLongestPeriod;
  pace.orbitCount = derived.orbitCount;
  pace.elapsedMinutes = derived.elapsedHours * 60;
  // From 350 West, 100 minutes later gives 375, turned to 15; a negative elapsed time moves the
  // node back east.
  pace.paceWest = Turned(firstWest + pace.elapsedMinutes / 4);
  // A typed minute moves the period by 1/N minute over N orbits: the slack narrows with N.
  double slack = 0.3 / std::fabs(static_cast<double>(derived.orbitCount)) + sunPaceSlack;
  pace.doubted = pace.tooLong || pace.offPace > slack;
  return pace;
}

double CrossingMoment(const CrossingEntry& entry) {
  const NodalCrossing& c = entry.typed;
  return static_cast<double>(DayNumber(entry.year, c.month, c.day)) +
         (c.hour * 60 + c.minute) / minutesPerDay;
}

// The reference crossing carries a month and day but no year, so ReferenceYear picks one from the
// day of the year, with its fraction, of the latest crossing. The 0 fills a member that
// CrossingMoment does not read.
double EarlierReferenceMoment(const EarlierElements& earlier, const CrossingEntry& latest) {
  const NodalCrossing& reference = earlier.elements.first;
  const NodalCrossing& l = latest.typed;
  const double against =
      DayOfYear(latest.year, l.month, l.day) + (l.hour * 60 + l.minute) / minutesPerDay;
  const int year = ReferenceYear(reference, latest.year, against, LeapRule::gregorian);
  return CrossingMoment({reference, year, 0});
}

CrossingOff PlaceAgainstEarlier(const CrossingEntry& crossing, const EarlierElements& earlier,
                                const CrossingEntry& latest) {
  const ElementSet& e = earlier.elements;
  const double reference = EarlierReferenceMoment(earlier, latest);
  // The spacing comes from the orbit numbers and the period: 100 orbits of 100.8 minutes are 7
  // days.
  const double spacingDays =
      static_cast<double>(earlier.secondOrbit - e.first.orbit) * e.periodMinutes / minutesPerDay;
  CrossingOff place;
  place.typed = crossing;
  // Negative for a crossing before the reference, so the same steps then count time and longitude
  // backward.
  const double orbits = static_cast<double>(crossing.typed.orbit - e.first.orbit);
  const double expected = reference + orbits * e.periodMinutes / minutesPerDay;
  // Back into the calendar, to the nearest minute.
  const long long minutes = std::llround(expected * minutesPerDay);
  // UtcClockAt takes seconds after 1970, so the day count of 1 January 1970 comes off first, in
  // minutes.
  place.at = UtcClockAt((minutes - DayNumber(1970, 1, 1) * 1440) * 60);
  place.west =
      Turned(WestPositive(e.first.longitude, e.first.letter) + orbits * e.precessionPerOrbit);
  // Measured from the unrounded moment, so it can differ by up to half a minute from what the
  // shown clock time suggests.
  place.minutes = std::fabs(CrossingMoment(crossing) - expected) * minutesPerDay;
  place.degrees = std::fabs(ShortWayRound(crossing.westLongitude - place.west));
  place.ageDays = std::fabs(CrossingMoment(crossing) - reference);
  // At an age of 14 days and a spacing of 7 the slack is 3 + 4 = 7 minutes, and 0.5 + 1.75 = 2.25
  // degrees.
  double slackMinutes = 3 + 2 * place.ageDays / spacingDays;
  double slackDegrees = 0.5 + slackMinutes / 4;
  place.off = place.minutes > slackMinutes || place.degrees > slackDegrees;
  return place;
}

namespace {
struct PairPlaces {
  CrossingOff first, second;
  bool withinReach = false;  // the first crossing, or the second, within the elements' reach
};

PairPlaces PlacePair(const CrossingEntry& first, const CrossingEntry& second,
                     const EarlierElements& earlier) {
  // Both crossings are placed with the second as the latest, so one reference year holds for the
  // two even when the pair spans a new year.
  PairPlaces places{PlaceAgainstEarlier(first, earlier, second),
                    PlaceAgainstEarlier(second, earlier, second)};
  // One crossing within its limit is enough to have both judged: a first crossing mistyped to 50
  // days away is still reported when the second lies at 40.
  places.withinReach = places.first.ageDays <= earlierLongestAge ||
                       places.second.ageDays <= earlierLongestAge + earlierLaterReach;
  return places;
}

std::vector<CrossingOff> OffOf(const PairPlaces& places) {
  std::vector<CrossingOff> off;
  // An empty list thus means either that both crossings fit or that neither was near enough to
  // judge.
  if (!places.withinReach) return off;
  for (const CrossingOff* place : {&places.first, &places.second})
    if (place->off) off.push_back(*place);
  return off;
}

// The pair's period against the earlier elements', over the longest span they give.
PeriodCheck CheckPeriodAgainstEarlier(const PairPlaces& places, const Derivation& derived,
                                      const EarlierElements& earlier) {
  PeriodCheck check;
  if (!places.withinReach) return check;
  const CrossingEntry& first = places.first.typed;
  check.made = true;
  check.pairPeriod = derived.periodMinutes;
  check.fromOrbit = earlier.elements.first.orbit;
  check.toOrbit = earlier.secondOrbit;
  check.earlierPeriod = earlier.elements.periodMinutes;
  // A pair that begins after the earlier elements' second orbit gives a longer span and so a finer
  // period. With a reference orbit of 1000, a second of 1100 and a pair starting at 1300, the
  // period is taken over 300 orbits instead of 100. The moment must use the same latest crossing
  // as PlacePair, or the two checks could disagree on the year.
  if (first.typed.orbit > earlier.secondOrbit) {
    const double reference = EarlierReferenceMoment(earlier, places.second.typed);
    check.toOrbit = first.typed.orbit;
    check.earlierPeriod = (CrossingMoment(first) - reference) * minutesPerDay /
                          static_cast<double>(check.toOrbit - check.fromOrbit);
  }
  const double pairOrbits = std::fabs(static_cast<double>(derived.orbitCount));
  const double earlierOrbits = static_cast<double>(check.toOrbit - check.fromOrbit);
  // For a pair 100 orbits apart, an earlier span of 300 and an age of 20 days: 0.01 + 0.0033 +
  // 0.002, about 0.015 minutes. Periods of 100.02 and 100.00 are then doubted.
  check.slack = 1 / pairOrbits + 1 / earlierOrbits + periodDriftPerDay * places.second.ageDays;
  check.doubted = std::fabs(check.pairPeriod - check.earlierPeriod) > check.slack;
  return check;
}
}  // namespace

std::vector<CrossingOff> CheckAgainstEarlier(const CrossingEntry& first,
                                             const CrossingEntry& second,
                                             const EarlierElements& earlier) {
  return OffOf(PlacePair(first, second, earlier));
}

// The derivation must be the one made from these same two crossings, in this order; nothing here
// compares them.
Doubts DoubtCrossings(const CrossingEntry& first, const CrossingEntry& second,
                      const Derivation& derived, const std::optional<EarlierElements>& earlier) {
  Doubts doubts;
  doubts.first = first;
  doubts.second = second;
  doubts.pace = CheckSunPace(derived, first.westLongitude);
  doubts.spacingDays = CrossingMoment(second) - CrossingMoment(first);
  doubts.farApart = std::fabs(doubts.spacingDays) > longestSpacingDays;
  if (earlier) {
    const PairPlaces places = PlacePair(first, second, *earlier);
    doubts.offEarlier = OffOf(places);
    doubts.earlierPeriod = CheckPeriodAgainstEarlier(places, derived, *earlier);
  }
  return doubts;
}

namespace {
const char* const monthNames[] = {"January",   "February", "March",    "April",
                                  "May",       "June",     "July",     "August",
                                  "September", "October",  "November", "December"};

std::string Count(long long n, const char* unit) {
  return std::to_string(n) + " " + unit + (n == 1 ? "" : "s");
}

// "10 days 23 hours 42 minutes", the parts that are not 0.
std::string Duration(double minutes) {
  // Rounded before it is split, so 59.6 minutes reads "1 hour" and not "60 minutes". The sign is
  // dropped; a caller that needs it says "before" or "after" itself. 15822 minutes split into 10
  // days, 23 hours and 42 minutes.
  long long whole = std::llround(std::fabs(minutes));
  std::string text;
  auto add = [&](long long n, const char* unit) {
    if (n == 0) return;
    if (!text.empty()) text += " ";
    text += Count(n, unit);
  };
  add(whole / 1440, "day");
  add(whole / 60 % 24, "hour");
  add(whole % 60, "minute");
  return text.empty() ? Count(0, "minute") : text;
}

std::string Clock(int hour, int minute) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", hour, minute);
  return text;
}

std::string Date(int year, int month, int day, bool withYear) {
  // The month must be 1 to 12, as it indexes the table directly.
  std::string text = std::to_string(day) + " " + monthNames[month - 1];
  return withYear ? text + " " + std::to_string(year) : text;
}

// A West-positive longitude as the operator types one: up to 180 West, beyond it East.
std::string Place(double west) {
  return west <= 180 ? FixedText(west, 2) + " W" : FixedText(360 - west, 2) + " E";
}

// Shows the longitude and letter as they were entered, not the West-positive value, so that the
// operator recognises the answer.
std::string Typed(const CrossingEntry& c) {
  return FixedText(c.typed.longitude, 2) + " " + c.typed.letter;
}

// "F8.DAT puts orbit 12346 at 16 March 09:47 at 118.70 W; you typed 11:29 at 144.10 W."
// The typed date is named where it is not the one the file gives, the years where they differ.
std::string OffEarlier(const CrossingOff& off, const std::string& elementName) {
  const CrossingEntry& typed = off.typed;
  const NodalCrossing& t = typed.typed;
  const ClockReading& at = off.at;
  // Differing years also make sameDay false, so both dates are then written, each with its year:
  // 31 December of one against 1 January of the next.
  bool years = typed.year != at.year;
  bool sameDay = !years && t.month == at.month && t.day == at.day;
  std::string when = sameDay ? "" : Date(typed.year, t.month, t.day, years) + " ";
  return " " + elementName + " puts orbit " + std::to_string(t.orbit) + " at " +
         Date(at.year, at.month, at.day, years) + " " + Clock(at.hour, at.minute) + " at " +
         Place(off.west) + ";\n you typed " + when + Clock(t.hour, t.minute) + " at " +
         Typed(typed) + ".\n";
}

}  // namespace

std::string DoubtNote(const Doubts& doubts, const std::string& elementName) {
  std::string note;
  const PaceCheck& pace = doubts.pace;
  if (doubts.farApart)
    note += " The two crossings are " + Duration(doubts.spacingDays * 1440) +
            " apart;\n the elements are best from crossings 1 to 14 days apart.\n";
  // An overlong period is told alone: the pace sentence below would blame times and longitudes
  // where the orbit numbers are the likelier misfit.
  if (pace.tooLong)
    note += " The orbit numbers and the times do not fit each other:\n " +
            Count(pace.orbitCount, "orbit") + " in " + Duration(pace.elapsedMinutes) +
            " make each " + FixedText(pace.periodMinutes, 2) + " minutes long,\n but no orbit " +
            "longer than " + FixedText(sunPaceLongestPeriod, 0) +
            " minutes keeps its node moving west with the Sun.\n";
  else if (pace.doubted)
    note += " The times and the longitudes of orbits " + std::to_string(doubts.first.typed.orbit) +
            " and " + std::to_string(doubts.second.typed.orbit) +
            " do not fit each other.\n The node moves west with the Sun: " +
            Duration(pace.elapsedMinutes) + (pace.elapsedMinutes < 0 ? " before " : " after ") +
            Typed(doubts.first) + "\n it crosses at " + Place(pace.paceWest) + "; you typed " +
            Typed(doubts.second) + ".\n";
  for (const CrossingOff& off : doubts.offEarlier) note += OffEarlier(off, elementName);
  // A crossing off the file already names the answer; the period speaks when none is.
  if (const PeriodCheck& period = doubts.earlierPeriod; period.doubted && doubts.offEarlier.empty())
    note += " The times of orbits " + std::to_string(doubts.first.typed.orbit) + " and " +
            std::to_string(doubts.second.typed.orbit) + " make each orbit " +
            FixedText(period.pairPeriod, 3) + " minutes long;\n " + elementName + " from orbit " +
            std::to_string(period.fromOrbit) + " to orbit " + std::to_string(period.toOrbit) +
            " makes it " + FixedText(period.earlierPeriod, 3) + ".\n";
  // Added whatever came before, so a Doubts without any doubt still gives this line; ask Doubted
  // first.
  note += " A time, a longitude or an orbit number may be mistyped.\n";
  return note;
}

bool KeepDoubtedCrossings(Console& console, const Doubts& doubts, const std::string& elementName) {
  ShowOrStop(console, "\n" + DoubtNote(doubts, elementName) +
                          " Keep these crossings? (Y) or (RETURN) to type them again \n");
  std::string answer;
  if (!ReadLine(console, answer)) return false;
  return answer == "Y" || answer == "y";
}
