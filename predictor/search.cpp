#include "search.h"

#include "report.h"
#include "trig/trig.h"

#include <cmath>

SearchWindow WindowAround(double nowDay) {
  int n = static_cast<int>(std::floor(nowDay + 0.5));  // halves upward
  SearchWindow w{n - 1, n + 1};
  if (w.windowStartDay < 1) w.windowStartDay = 1;
  if (w.windowEndDay > 366) w.windowEndDay = 366;
  return w;
}

static double ReducedLongitude(double longitude) {
  return longitude > 360 ? longitude - 360 : longitude;
}

void AdvanceOneOrbit(NodeState& node, const Elements& e) {
  node.nodalTime = node.nodalTime + e.periodMinutes / 1440;
  node.orbit = node.orbit + 1;
  node.nodeLongitude = ReducedLongitude(node.nodeLongitude + e.precessionPerOrbit);
}

void HalfStep(NodeState& node, const Elements& e) {
  node.nodeLongitude = ReducedLongitude(node.nodeLongitude + 180 + e.precessionPerOrbit * 0.5);
  node.nodalTime = node.nodalTime + e.periodMinutes / 2880;
}

double TrackDistance(const VeltaRun& run, double nodeLongitude, bool ascending) {
  double track = ascending ? nodeLongitude + run.geometry.crossingOffset
                           : nodeLongitude - run.geometry.crossingOffset;
  // The short way round: a track just across the 0/360 meridian from the station is near it.
  double difference = track - run.station.baseLongitude;
  if (difference >= 180)
    difference -= 360;
  else if (difference < -180)
    difference += 360;
  return difference * COSD(run.station.baseLatitude);
}

static void TestHalf(const VeltaRun& run, const NodeState& node, bool ascending,
                     PassReport& report) {
  double d = TrackDistance(run, node.nodeLongitude, ascending);
  if (!(std::fabs(d) < listedDistance)) return;
  double toLatitude = run.geometry.nodeToLatitudeMinutes / 1440;
  PassEntry entry;
  entry.orbit = node.orbit;
  entry.ascending = ascending;
  entry.nodeLongitude = node.nodeLongitude;
  entry.nodalTime = node.nodalTime;
  entry.overheadTime = ascending ? node.nodalTime + toLatitude : node.nodalTime - toLatitude;
  entry.distance = d;
  entry.withinSixDegrees = std::fabs(d) < markedDistance;
  WritePassRow(report, entry);
}

static int WholeDay(double t) { return static_cast<int>(std::trunc(t)); }

void SearchPasses(const VeltaRun& run, PassReport& report) {
  const Elements& e = run.elements;
  SearchWindow window = WindowAround(run.time.nowDay);
  NodeState node{e.epochDay, e.refNodeLongitude, e.refOrbit};

  // Catch-up to the first crossing of the start day. A period of at most one day raises
  // the day by at most one a step, so the start day is met exactly; the loader keeps the
  // period between 1 and 1440 minutes, which bounds this to about half a million steps.
  while (WholeDay(node.nodalTime) < window.windowStartDay) AdvanceOneOrbit(node, e);

  for (;;) {
    int currentDay = WholeDay(node.nodalTime);
    TestHalf(run, node, true, report);
    HalfStep(node, e);
    TestHalf(run, node, false, report);
    node.orbit = node.orbit + 1;
    HalfStep(node, e);
    if (currentDay > window.windowEndDay) break;
  }
}
