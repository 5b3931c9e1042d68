// Two checks of crossings whose elements are a satellite's, but perhaps not this one's: a
// digit typed wrong in a time, a longitude or an orbit number gives an orbit all the same.
// Neither doubts a real pair typed to the minute and to 0.01 degree.
#pragma once

#include "derivation/derive.h"
#include "derivation/dialogue.h"
#include "derivation/earlier_elements.h"

#include <optional>
#include <vector>

// A sun-synchronous node keeps its local time: it moves west as the Sun does, 360 degrees
// in 1440 minutes, so the precession is the period divided by 4.
inline constexpr double sunPaceLongestPeriod = 228;  // minutes; no longer orbit keeps the pace
inline constexpr double sunPaceSlack = 0.01;         // degrees an orbit, beside 0.3 / orbits

struct PaceCheck {
  bool doubted = false;
  bool tooLong = false;      // the period is longer than any orbit that keeps the pace
  double periodMinutes = 0;  // the derived period
  double offPace = 0;        // |precession - period / 4|, degrees an orbit
};
PaceCheck CheckSunPace(const Derivation& derived);

// A typed crossing away from where the earlier elements put its orbit.
struct CrossingOff {
  long long orbit = 0;
  double minutes = 0;  // how far its time is off, either way
  double degrees = 0;  // how far its longitude is off, either way, at most 180
};

inline constexpr double earlierLongestAge = 30;  // days; older elements are not asked
// Each crossing that lies further from the earlier elements' prediction than their error can
// have grown since: 3 + 2 * age / spacing minutes and 0.5 + a quarter of that in degrees,
// the age counted from their reference crossing and the spacing the time between their two
// crossings. None when either crossing lies more than 30 days from the reference.
std::vector<CrossingOff> CheckAgainstEarlier(const CrossingEntry& first,
                                             const CrossingEntry& second,
                                             const EarlierElements& earlier);

struct Doubts {
  PaceCheck pace;
  std::vector<CrossingOff> offEarlier;  // empty without earlier elements
};
Doubts DoubtCrossings(const CrossingEntry& first, const CrossingEntry& second,
                      const Derivation& derived, const std::optional<EarlierElements>& earlier);
inline bool Doubted(const Doubts& doubts) {
  return doubts.pace.doubted || !doubts.offEarlier.empty();
}
