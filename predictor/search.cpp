#include "predictor/search.h"

#include "common/calendar.h"
#include "common/numbers.h"
#include "common/process.h"

#include <cmath>

// Degrees: the angle between the orbit plane and the equator on its acute side, 180 less
// the inclination of 98.83 degrees of the sun-synchronous orbit these satellites fly.
static constexpr double inclinationSupplement = 81.17;
// Degrees per minute that the Earth turns under the orbit: 360 degrees in 1440 minutes
// (the solar day; the node's own drift is in the precession).
static constexpr double earthRotationPerMinute = 0.25;
// Degrees of longitude, east-west at the station's latitude: a pass this near is listed,
// and one nearer than markedDistance is marked for the SSM/I swath.
static constexpr double listedDistance = 13;
static constexpr double markedDistance = 6;
// The degrees' conversion factors rest on pi taken as 3.1415927; listings depend on them, so
// neither is derived from a library pi.
static constexpr double degreesToRadians = 0.0174532927778;
static constexpr double radiansToDegrees = 57.2957786667;
static constexpr double arcsinBandLimit = 1.001;

SearchWindow WindowAround(double nowDay) {
  // Halves upward: the clock's day is 1 or later. The window reaches across the turn of the
  // year either way: day 0 is 31 December of last year, day 367 of a leap year 1 January of
  // the next.
  int n = WholeDay(nowDay, DayRounding::nearest);
  return {n - 1, n + 1};
}

static double ReducedLongitude(double longitude) {
  return longitude > 360 ? longitude - 360 : longitude;
}

void AdvanceOneOrbit(NodeState& node, const ReferenceElements& e) {
  node.nodalTime = node.nodalTime + e.periodMinutes / 1440;
  node.orbit = node.orbit + 1;
  node.nodeLongitude = ReducedLongitude(node.nodeLongitude + e.precessionPerOrbit);
}

void HalfStep(NodeState& node, const ReferenceElements& e) {
  node.nodeLongitude = ReducedLongitude(node.nodeLongitude + 180 + e.precessionPerOrbit * 0.5);
  node.nodalTime = node.nodalTime + e.periodMinutes / 2880;
}

// Lists the half-orbit from this node when its track passes near the station. Its distance
// is east-west in degrees at the station's latitude, positive when the track lies west of
// the station. `latitudeScale` is COSD of the station's latitude, the same for every node
// and so taken once.
static void TestHalf(const VeltaRun& run, double latitudeScale, const NodeState& node,
                     bool ascending, std::vector<PassEntry>& passes) {
  double track = ascending ? node.nodeLongitude + run.geometry.crossingOffset
                           : node.nodeLongitude - run.geometry.crossingOffset;
  double d = ShortWayRound(track - run.station.baseLongitude) * latitudeScale;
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
  passes.push_back(entry);
}

std::vector<PassEntry> SearchPasses(const VeltaRun& run) {
  std::vector<PassEntry> passes;
  passes.reserve(32);  // a usual window's passes without regrowing; more still fit
  const ReferenceElements& e = run.elements;
  SearchWindow window = WindowAround(run.time.nowDay);
  NodeState node{e.epochDay, e.refNodeLongitude, e.refOrbit};

  // Catch-up to the first crossing of the start day. A period of at most one day raises
  // the day by at most one a step, so the start day is met exactly. The loader keeps the
  // period between 1 and 1440 minutes and the epoch within a year before today (a date
  // more than a day ahead is last year's, day -362 or so in early January), which bounds
  // this to 366 days of one-minute orbits: under 530,000 steps.
  while (WholeDay(node.nodalTime, DayRounding::down) < window.windowStartDay)
    AdvanceOneOrbit(node, e);

  const double latitudeScale = COSD(run.station.baseLatitude);
  for (;;) {
    int currentDay = WholeDay(node.nodalTime, DayRounding::down);
    TestHalf(run, latitudeScale, node, true, passes);
    HalfStep(node, e);
    TestHalf(run, latitudeScale, node, false, passes);
    node.orbit = node.orbit + 1;
    HalfStep(node, e);
    if (currentDay > window.windowEndDay) break;
  }
  return passes;
}

TimeBase ClockDayOfYear(const ClockReading& clock) {
  double hours = clock.hour + clock.minute / 60.0 + clock.second / 3600.0;
  TimeBase time;
  time.nowDay = CalendarToDayTime(clock.month, clock.day, hours, clock.year);
  time.clockYear = static_cast<std::uint16_t>(clock.year);
  return time;
}

double COSD(double angle) { return std::cos(angle * degreesToRadians); }

double TAND(double angle) {
  double r = angle * degreesToRadians;
  return std::sin(r) / std::cos(r);
}

std::optional<double> ARCSIND(double x) {
  double magnitude = std::fabs(x);
  if (magnitude >= 1 && magnitude < arcsinBandLimit) return x > 0 ? 90 : -90;
  double d = 1 - x * x;
  if (d > 0) return std::atan(x / std::sqrt(d)) * radiansToDegrees;
  return std::nullopt;  // no square root of a negative number is taken
}

StationGeometry DeriveStationGeometry(const BaseStation& station, double periodMinutes) {
  StationGeometry g;
  g.nodeToLatitudeMinutes = periodMinutes * station.baseLatitude / 360;
  double ratio = TAND(station.baseLatitude) / TAND(inclinationSupplement);
  std::optional<double> offsetInSpace = ARCSIND(ratio);
  if (!offsetInSpace)
    throw ProgramStop{
        1, "\nWARNING *** ARCSIN error, trying ARCSIN of " + FixedField(ratio, 8, 4) + "\n"};
  g.crossingOffset = *offsetInSpace + g.nodeToLatitudeMinutes * earthRotationPerMinute;
  return g;
}
