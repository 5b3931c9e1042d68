// The pass search: steps the nodes orbit by orbit from the reference crossing into the
// window of days around today and lists every half-orbit that passes near the station.
#pragma once

#include "common/calendar.h"
#include "predictor/velta.h"

#include <optional>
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

// The present moment as a day-of-year time, from the computer clock.
TimeBase ClockDayOfYear(const ClockReading& clock);

// Trigonometry in degrees, by factors that rest on pi taken as 3.1415927 (search.cpp).
double COSD(double angle);
double TAND(double angle);
// Arcsine in degrees, -90 to 90. A value just past +-1 (below 1.001) counts as +-1; beyond
// that there is no angle, and nullopt is returned.
std::optional<double> ARCSIND(double x);

// Where the ground track meets the station's latitude relative to an ascending node: the
// time from the node and the westward offset, both fixed for the run.
// Stops the run (ProgramStop, status 1) with the ARCSIN warning for a latitude beyond the
// orbit's reach.
StationGeometry DeriveStationGeometry(const BaseStation& station, double periodMinutes);
