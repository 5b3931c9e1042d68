#include "derivation/nodes.h"

double EpochUtcSeconds(const TwoLineSet&) { return 0; }

double GreenwichSiderealTime(double) { return 0; }

std::vector<AscendingNode> AscendingNodes(const TwoLineSet&, const Sgp4Model&, UtcTenths,
                                          UtcTenths) {
  return {};
}
