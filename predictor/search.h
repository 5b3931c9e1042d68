// The pass search: steps the nodes orbit by orbit from the reference crossing into the
// window of days around today and lists every half-orbit that passes near the station.
#pragma once

#include "predictor/velta.h"

#include <vector>

struct NodeState {
  double nodalTime = 0;      // day-of-year time of the clock's year; never wrapped
  double nodeLongitude = 0;  // West-positive; reduced by 360 once when a step passes 360
  long long orbit = 0;
};

struct SearchWindow {
  int windowStartDay = 0, windowEndDay = 0;
};

SearchWindow WindowAround(double nowDay);
void AdvanceOneOrbit(NodeState& node, const ReferenceElements& elements);
// From one node to the next node of the other direction: half an orbit on.
void HalfStep(NodeState& node, const ReferenceElements& elements);
// Runs the whole search; the passes in the order found.
std::vector<PassEntry> SearchPasses(const VeltaRun& run);
