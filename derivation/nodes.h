// The ascending nodes of a published element set by the SGP4 model: where the TEME z
// coordinate turns from negative to positive, and the West longitude under it there.
#pragma once

#include "common/calendar.h"
#include "derivation/sgp4.h"

#include <vector>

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
