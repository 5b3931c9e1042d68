// The crossing pair: every reference node of the 24 hours before the clock with every
// node 7 days after it, give or take 12 hours, each crossing's time taken to the minute
// before it and to the minute after it, written as the element file and read back by
// VELTA's reader; then VELTA's stepping of the reference crossing by the period and the
// precession laid against the model's nodes of the 14 days after the reference. Either
// minute may be the better: the period's error from the two minutes' errors grows over
// the orbits, and a satellite whose period is near a whole minute has nodes that keep the
// same fraction of a minute for days, so the nearest minutes alone can miss by nearly a minute.
// The file is aimed half a minute after the model's nodes: VELTA cuts the times it lists to
// the minute, half a minute early on the average, and the cut then centres them on the sky.
#include "derivation/crossing_pair.h"

#include "common/calendar.h"
#include "common/files.h"
#include "common/numbers.h"
#include "derivation/derive.h"

#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace {

constexpr UtcTenths tenthsPerMinute = 600;
constexpr UtcTenths tenthsPerDay = 864000;
constexpr UtcTenths pairSpan = 7 * tenthsPerDay;
constexpr UtcTenths pairSlack = tenthsPerDay / 2;
constexpr UtcTenths checkedSpan = 14 * tenthsPerDay;
constexpr UtcTenths aimedLate = tenthsPerMinute / 2;

// The whole minutes after 1970 at and after an instant: the one it falls in and the next
// (the same twice on a whole minute, which the pair choice then merely weighs twice).
std::array<long long, 2> MinutesAround(UtcTenths t) {
  long long down = t / tenthsPerMinute;  // instants after 1970
  return {down, t % tenthsPerMinute == 0 ? down : down + 1};
}

// A model node as typed: at the minute `minutes` after 1970, the West longitude to
// hundredths (360.00 is 0).
NodalCrossing AsTyped(const AscendingNode& node, long long minutes, long long orbit, int& year) {
  ClockReading m = UtcClockAt(minutes * 60);
  double longitude = std::round(node.westLongitude * 100) / 100;
  year = m.year;
  return {orbit, longitude >= 360 ? 0 : longitude, 'W', m.month, m.day, m.hour, m.minute};
}

// What VELTA reads of the file the pair gives, or nothing when the derivation refuses it.
std::optional<ElementSet> AsVeltaReads(const CrossingPair& pair) {
  DerivationResult result = ComputeDerivation(pair.first, pair.first.longitude, pair.firstYear,
                                              pair.second, pair.second.longitude, pair.secondYear);
  if (result.code) return std::nullopt;
  const Derivation& d = result.derived;
  ElementSet written{pair.first, pair.second, d.periodMinutes, d.precessionPerOrbit, d.meanMotion};
  std::string text;
  for (const std::string& line : ElementFileLines("X", written)) text += line + "\r\n";
  LineReader reader;
  if (OpenTextReader(reader, text) != 0) return std::nullopt;
  std::string designator;
  ElementSet read;
  if (ReadElementFile(reader, designator, read).line != 0) return std::nullopt;
  return read;
}

// The largest miss, in minutes of flight, of VELTA's stepping of the file's reference
// crossing against the model's nodes from `reference` on, each aimed half a minute late;
// nodes[reference] is the node the file's reference crossing was taken from.
double WorstMiss(const ElementSet& e, int year, const std::vector<AscendingNode>& nodes,
                 size_t reference, double inclination) {
  const NodalCrossing& c = e.first;
  double start = static_cast<double>(UtcInstant({year, c.month, c.day, c.hour, c.minute, 0})) / 10;
  double longitude = WestPositive(e.first.longitude, e.first.letter);
  double across = std::fabs(std::sin(inclination * pi / 180)) * e.periodMinutes / 360;
  UtcTenths end = nodes[reference].time + checkedSpan;
  double worst = 0;
  for (size_t k = reference; k < nodes.size() && nodes[k].time <= end; k++) {
    auto orbits = static_cast<double>(nodes[k].revolution - nodes[reference].revolution);
    double minutes = (start + orbits * e.periodMinutes * 60 -
                      static_cast<double>(nodes[k].time + aimedLate) / 10) /
                     60;
    double degrees =
        ShortWayRound(longitude + orbits * e.precessionPerOrbit - nodes[k].westLongitude);
    worst = std::max(worst, std::hypot(minutes, degrees * across));
  }
  return worst;
}

}  // namespace

CrossingPair ChooseCrossingPair(const TwoLineSet& set, const Sgp4Model& model, UtcTenths now) {
  if (model.initError != Sgp4Error::none) return CrossingPair{};
  // A satellite the model loses within the span checked (it decays) gets no pair.
  double end = static_cast<double>(now + checkedSpan) / 10;
  if (Sgp4Propagate(model, (end - EpochUtcSeconds(set)) / 60).error != Sgp4Error::none)
    return CrossingPair{};
  std::vector<AscendingNode> nodes =
      AscendingNodes(set, model, now - tenthsPerDay, now + checkedSpan + 1);
  CrossingPair best;
  best.worstMinutes = std::numeric_limits<double>::infinity();
  for (size_t r = 0; r < nodes.size() && nodes[r].time < now; r++) {
    // The orbit numbers as the file holds them: what VELTA counts on to over the span
    // checked must fit its orbit field too.
    long long last = nodes[r].revolution;
    for (size_t k = r; k < nodes.size() && nodes[k].time <= nodes[r].time + checkedSpan; k++)
      last = nodes[k].revolution;
    long long reduction = last > int16High ? nodes[r].revolution / 10000 * 10000 : 0;
    for (size_t s = r + 1; s < nodes.size(); s++) {
      UtcTenths apart = nodes[s].time - nodes[r].time;
      if (apart < pairSpan - pairSlack) continue;
      if (apart > pairSpan + pairSlack) break;
      for (long long firstMinute : MinutesAround(nodes[r].time + aimedLate))
        for (long long secondMinute : MinutesAround(nodes[s].time + aimedLate)) {
          if (firstMinute * tenthsPerMinute > now) continue;  // never a reference to come
          CrossingPair pair;
          pair.found = true;
          pair.first =
              AsTyped(nodes[r], firstMinute, nodes[r].revolution - reduction, pair.firstYear);
          pair.second =
              AsTyped(nodes[s], secondMinute, nodes[s].revolution - reduction, pair.secondYear);
          pair.firstNode = nodes[r];
          pair.secondNode = nodes[s];
          pair.orbitsReduced = reduction != 0;
          std::optional<ElementSet> read = AsVeltaReads(pair);
          if (!read) continue;
          pair.worstMinutes = WorstMiss(*read, pair.firstYear, nodes, r, set.inclination);
          if (pair.worstMinutes < best.worstMinutes) best = pair;
        }
    }
  }
  return best.found ? best : CrossingPair{};
}

bool TrackServes(double inclination) {
  return inclination >= trackLowestInclination && inclination <= trackHighestInclination;
}
