// The ascending nodes: the model's z sampled each minute, each sign change from negative to
// positive bisected on whole tenths of a second, and the root placed within its last tenth
// by the straight line through its two ends.
#include "derivation/nodes.h"

#include "common/calendar.h"

#include <cmath>
#include <optional>

namespace {

constexpr double secondsPerDay = 86400;
constexpr UtcTenths sampleStep = 600;  // a minute: far less than half the shortest orbit

// z in km at an instant, or nothing where the model refuses.
std::optional<double> NodeHeight(const Sgp4Model& model, double epoch, UtcTenths t) {
  Sgp4State s = Sgp4Propagate(model, (static_cast<double>(t) / 10 - epoch) / 60);
  if (s.error != Sgp4Error::none) return std::nullopt;
  return s.position[2];
}

struct Root {
  UtcTenths time;  // the tenth nearest the root
  double seconds;  // the root itself
};

// The root between lo and hi (z(lo) < 0 <= z(hi)), or nothing where the model refuses.
std::optional<Root> Refine(const Sgp4Model& model, double epoch, UtcTenths lo, double zLo,
                           UtcTenths hi, double zHi) {
  while (hi - lo > 1) {
    UtcTenths mid = lo + (hi - lo) / 2;
    auto z = NodeHeight(model, epoch, mid);
    if (!z) return std::nullopt;
    if (*z < 0) {
      lo = mid;
      zLo = *z;
    } else {
      hi = mid;
      zHi = *z;
    }
  }
  double fraction = zLo / (zLo - zHi);  // 0 to 1: where in the last tenth z is 0
  return Root{fraction < 0.5 ? lo : hi, (static_cast<double>(lo) + fraction) / 10};
}

}  // namespace

double GreenwichSiderealTime(double utcSeconds) {
  // Julian centuries of UT1 from J2000.0 (2000-01-01 12h, 946728000 s after 1970).
  double t = (utcSeconds - 946728000.0) / secondsPerDay / 36525;
  double seconds =
      ((-6.2e-6 * t + 0.093104) * t + 876600.0 * 3600 + 8640184.812866) * t + 67310.54841;
  double angle = std::fmod(seconds * pi / 43200, 2 * pi);  // 86400 s of time to 2 pi
  return angle < 0 ? angle + 2 * pi : angle;
}

std::vector<AscendingNode> AscendingNodes(const TwoLineSet& set, const Sgp4Model& model,
                                          UtcTenths from, UtcTenths to) {
  // The scan covers the epoch too, so that each node's revolution is counted from it: the
  // node at or before the epoch that begins the epoch's revolution carries the set's
  // number, each later one one more, each earlier one one less.
  double epoch = EpochUtcSeconds(set);
  auto epochTenths = static_cast<UtcTenths>(std::floor(epoch * 10));
  UtcTenths start = std::min(from, epochTenths) - sampleStep;
  UtcTenths end = std::max(to, epochTenths + 1);

  std::vector<Root> roots;
  auto zLo = NodeHeight(model, epoch, start);
  for (UtcTenths lo = start; zLo && lo < end; lo += sampleStep) {
    auto zHi = NodeHeight(model, epoch, lo + sampleStep);
    if (!zHi) break;
    if (*zLo < 0 && *zHi >= 0) {
      auto root = Refine(model, epoch, lo, *zLo, lo + sampleStep, *zHi);
      if (!root) break;
      roots.push_back(*root);
    }
    zLo = zHi;
  }

  long long before = 0;  // the roots at or before the epoch
  for (const Root& r : roots) before += r.seconds <= epoch ? 1 : 0;
  std::vector<AscendingNode> nodes;
  for (size_t k = 0; k < roots.size(); k++) {
    const Root& r = roots[k];
    if (r.time < from || r.time >= to) continue;
    Sgp4State s = Sgp4Propagate(model, (r.seconds - epoch) / 60);
    double east = std::atan2(s.position[1], s.position[0]) - GreenwichSiderealTime(r.seconds);
    double west = std::fmod(-east * 180 / pi, 360.0);
    if (west < 0) west += 360;
    if (west >= 360) west -= 360;
    nodes.push_back({r.time, west, set.revolution + static_cast<long long>(k) - (before - 1)});
  }
  return nodes;
}
