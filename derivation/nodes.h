// The ascending nodes of a published element set by the SGP4 model: where the TEME z
// coordinate turns from negative to positive, and the West longitude under it there.
#pragma once

#include "common/calendar.h"
#include "derivation/sgp4.h"

#include <vector>

// An instant in whole tenths of a second UTC since 1970-01-01 0h: an integer, so that a
// node refined to 0.1 s is held exactly however many years lie between two instants.
using UtcTenths = long long;

// A UTC date and time (a clock's reading, a crossing's minute) as an instant.
UtcTenths UtcInstant(const ClockReading& utc);

// The set's epoch in seconds UTC since 1970-01-01 0h: a double, as the epoch's day fraction
// (eight decimals, about a millisecond) needs more than whole tenths.
double EpochUtcSeconds(const TwoLineSet& set);

struct AscendingNode {
  UtcTenths time = 0;        // the tenth of a second nearest the node
  double westLongitude = 0;  // at the node itself: degrees, 0 to below 360, West positive
  long long revolution = 0;  // the set's revolution number counted on to this node
};

// Greenwich mean sidereal time (IAU-82) in radians, 0 to below 2 pi, at `utcSeconds`
// since 1970, UT1 taken as UTC.
double GreenwichSiderealTime(double utcSeconds);

// The nodes with from <= time < to, in time order. The model must have no initError;
// the search stops, returning what it found, at the first state the model refuses.
std::vector<AscendingNode> AscendingNodes(const TwoLineSet& set, const Sgp4Model& model,
                                          UtcTenths from, UtcTenths to);
