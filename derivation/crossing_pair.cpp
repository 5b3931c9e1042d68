#include "derivation/crossing_pair.h"

CrossingPair ChooseCrossingPair(const TwoLineSet&, const Sgp4Model&, UtcTenths) { return {}; }

bool TrackServes(double) { return true; }
