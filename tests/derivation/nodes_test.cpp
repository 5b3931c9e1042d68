#include "derivation/nodes.h"

#include <gtest/gtest.h>

#include "tests/derivation/sgp4_fixture.h"

#include <cmath>

namespace {
double Degrees(double radians) { return radians * 180 / 3.14159265358979323846; }
}  // namespace

// The ten weather sets from a day before each epoch to three days after: every node the
// oracle finds, no other, each within 0.1 s and 0.001 degrees, with the revolution counted
// from the set's on both sides of the epoch.
TEST(AscendingNodes, MatchTheOraclesNodes) {
  auto cases = sgp4_fixture::Read("weather-nodes.txt");
  ASSERT_EQ(cases.size(), 10u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " " + std::to_string(c.set.epochYear));
    Sgp4Model model = Sgp4Init(c.set);
    ASSERT_EQ(model.initError, Sgp4Error::none);
    ASSERT_EQ(c.rows.front().kind, "span");
    auto from = static_cast<UtcTenths>(std::llround(c.rows.front().values[0] * 10));
    auto to = static_cast<UtcTenths>(std::llround(c.rows.front().values[1] * 10));
    auto nodes = AscendingNodes(c.set, model, from, to);
    ASSERT_EQ(nodes.size(), c.rows.size() - 1);
    for (size_t k = 0; k < nodes.size(); k++) {
      const auto& expected = c.rows[k + 1].values;
      EXPECT_NEAR(static_cast<double>(nodes[k].time) / 10, expected[0], 0.05);
      double dl = std::fabs(nodes[k].westLongitude - expected[1]);
      EXPECT_LT(std::min(dl, 360 - dl), 0.001);
      EXPECT_EQ(nodes[k].revolution, static_cast<long long>(expected[2]));
    }
  }
}

// The sidereal time at J2000.0 itself (18h 41m 50.54841s), and decades away from it within
// 0.1 s of time of the Naval Observatory's linear form, 18.697374558 h + 24.06570982441908 h
// a day since J2000.0.
TEST(AscendingNodes, SiderealTimeOfKnownInstants) {
  EXPECT_NEAR(Degrees(GreenwichSiderealTime(946728000.0)), 280.4606184, 1e-6);
  for (double seconds : {0.0, 1704067200.0, 1798977600.0}) {
    double days = (seconds - 946728000.0) / 86400;
    double hours = std::fmod(18.697374558 + 24.06570982441908 * days, 24.0);
    if (hours < 0) hours += 24;
    EXPECT_NEAR(Degrees(GreenwichSiderealTime(seconds)) / 15 * 3600, hours * 3600, 0.1) << seconds;
  }
}

// The epoch instant from the four-digit year and the day of the year, leap days counted.
TEST(AscendingNodes, EpochInstants) {
  struct {
    int year;
    double day;
    double seconds;
  } cases[] = {
      {1970, 1.0, 0},
      {2000, 1.5, 946728000},
      {2024, 61.0, 1709251200},  // 1 March of a leap year
      {2100, 60.0, 4107542400},  // 1 March: 2100 is no leap year
  };
  for (const auto& c : cases) {
    TwoLineSet s;
    s.epochYear = c.year;
    s.epochDay = c.day;
    EXPECT_DOUBLE_EQ(EpochUtcSeconds(s), c.seconds) << c.year << " " << c.day;
  }
}
