// Three checks of crossings whose elements are a satellite's, but perhaps not this one's: a
// digit typed wrong in a time, a longitude or an orbit number gives an orbit all the same.
// None doubts a real pair typed to the minute and to 0.01 degree, 1 to 14 days apart.
#pragma once

#include "common/calendar.h"
#include "common/console.h"
#include "derivation/derive.h"
#include "derivation/dialogue.h"
#include "derivation/earlier_elements.h"

#include <optional>
#include <string>
#include <vector>

// A sun-synchronous node keeps its local time: it moves west as the Sun does, 360 degrees
// in 1440 minutes, so the precession is the period divided by 4.
inline constexpr double sunPaceLongestPeriod = 228;  // minutes; no longer orbit keeps the pace
inline constexpr double sunPaceSlack = 0.01;         // degrees an orbit, beside 0.3 / orbits

struct PaceCheck {
  bool doubted = false;
  bool tooLong = false;       // the period is longer than any orbit that keeps the pace
  double periodMinutes = 0;   // the derived period
  double offPace = 0;         // |precession - period / 4|, degrees an orbit
  long long orbitCount = 0;   // orbits from the first crossing to the second
  double elapsedMinutes = 0;  // from the first crossing to the second
  double paceWest = 0;        // where the pace puts the second node: the first's West longitude
                              // plus a quarter degree a minute, 0 to 360
};
PaceCheck CheckSunPace(const Derivation& derived, double firstWest = 0);

// Crossings further apart than this are doubted: the advice is 1 to 14 days, and a day
// typed wrong can carry a crossing a month away.
inline constexpr double longestSpacingDays = 30;

// Where the earlier elements put a typed crossing's orbit, and how far it lies from there.
struct CrossingOff {
  CrossingEntry typed;  // the crossing
  ClockReading at;      // the minute they put it at
  double west = 0;      // and its West-positive longitude
  double minutes = 0;   // how far the typed time is off, either way
  double degrees = 0;   // how far the typed longitude is off, either way, at most 180
  double ageDays = 0;   // from their reference crossing, either way
  bool off = false;     // further off than their error can have grown since
};

// The check is made when the first crossing lies within 30 days of the earlier elements'
// reference crossing, or the second, up to two weeks further, within 44: a file up to 30
// days older than the first crossing is asked whichever single answer is mistyped, even
// one that carries its crossing out of reach. Each crossing is held to its own slack.
inline constexpr double earlierLongestAge = 30;  // days, for the first crossing
inline constexpr double earlierLaterReach = 14;  // days further, for the second

// A crossing's moment: days in one unbroken count (DayNumber), so that years and leap days
// fall where they are.
double CrossingMoment(const CrossingEntry& crossing);

// The moment of the earlier elements' reference crossing, in the year ReferenceYear gives it
// measured against `latest`.
double EarlierReferenceMoment(const EarlierElements& earlier, const CrossingEntry& latest);

// One crossing against the earlier elements. Their slack is 3 + 2 * age / spacing minutes
// and 0.5 + a quarter of that in degrees, the age counted from their reference crossing and
// the spacing the time between their two crossings. Their reference crossing's year is
// given by `latest` (ReferenceYear): the pair's second crossing, or the crossing itself when
// it stands alone.
CrossingOff PlaceAgainstEarlier(const CrossingEntry& crossing, const EarlierElements& earlier,
                                const CrossingEntry& latest);
inline CrossingOff PlaceAgainstEarlier(const CrossingEntry& crossing,
                                       const EarlierElements& earlier) {
  return PlaceAgainstEarlier(crossing, earlier, crossing);
}

// The crossings of the pair that lie off; none when neither lies within its reach.
std::vector<CrossingOff> CheckAgainstEarlier(const CrossingEntry& first,
                                             const CrossingEntry& second,
                                             const EarlierElements& earlier);

// The pair's period against the earlier elements', over the longest span they give: from
// their reference crossing to the pair's first crossing, or their own two crossings when the
// pair's first comes no later than their second. Each period is good to a typed minute
// divided by its orbits, and the real period drifts by well under a ten-thousandth of a
// minute a day; a minute slipped in either crossing of a week-apart pair moves its period
// by more, where the Sun's pace and each crossing's own slack may still let it pass.
inline constexpr double periodDriftPerDay = 0.0001;  // minutes
struct PeriodCheck {
  bool made = false;  // within the earlier elements' reach (as CheckAgainstEarlier)
  bool doubted = false;
  double pairPeriod = 0, earlierPeriod = 0;  // minutes
  double slack = 0;                          // minutes
  long long fromOrbit = 0, toOrbit = 0;      // the span earlierPeriod is taken over
};

struct Doubts {
  CrossingEntry first, second;  // as typed
  PaceCheck pace;
  double spacingDays = 0;               // from the first crossing to the second
  bool farApart = false;                // more than longestSpacingDays either way
  std::vector<CrossingOff> offEarlier;  // empty without earlier elements
  PeriodCheck earlierPeriod;            // not made without earlier elements
};
Doubts DoubtCrossings(const CrossingEntry& first, const CrossingEntry& second,
                      const Derivation& derived, const std::optional<EarlierElements>& earlier);
inline bool Doubted(const Doubts& doubts) {
  return doubts.pace.doubted || doubts.farApart || !doubts.offEarlier.empty() ||
         doubts.earlierPeriod.doubted;
}

// The question put to the operator when the crossings do not fit the satellite: what does
// not fit, and whether to keep them or type them again.
// The lines that say what does not fit, in the dialogue's words, each with its line end:
// which answers do not fit each other (the times and the longitudes, or the orbit numbers
// and the times), how far apart the crossings are, and where the earlier element file puts
// an orbit beside what was typed for it. elementName is that file's name as it may be shown.
std::string DoubtNote(const Doubts& doubts, const std::string& elementName);

// Shows the note and asks; true for an answer of exactly Y or y. Any other answer, the
// end of the input included, is a no: the crossings are typed again.
bool KeepDoubtedCrossings(Console& console, const Doubts& doubts, const std::string& elementName);
