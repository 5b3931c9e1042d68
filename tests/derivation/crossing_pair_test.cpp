#include "derivation/crossing_pair.h"

#include <gtest/gtest.h>

#include "tests/derivation/sgp4_fixture.h"

#include "common/calendar.h"

#include <cmath>
#include <tuple>

namespace {
constexpr UtcTenths hour = 36000, day = 24 * hour;

// Seconds since 1970 of a UTC date and time, for the table.
UtcTenths At(int year, int month, int dayOfMonth, int hours, int minutes) {
  long long days = DayNumber(year, month, dayOfMonth) - DayNumber(1970, 1, 1);
  return (days * 86400 + hours * 3600 + minutes * 60) * 10;
}

TwoLineSet WeatherSet(const std::string& name, int epochYear) {
  for (const auto& c : sgp4_fixture::Read("weather-nodes.txt"))
    if (c.name == name && c.set.epochYear == epochYear) return c.set;
  ADD_FAILURE() << name;
  return {};
}
}  // namespace

// The pair at clocks of each kind: the reference among the nodes of the 24 hours before the
// clock, the second a week after it; the crossings as typed (the minute before or after half a
// minute past the node, hundredths of a degree) from the model's nodes, with the years they
// fall in, across a year's turn too; the revolution numbers carried over, or, where they pass
// 32767, the reference's last four digits with the count between the two kept.
TEST(CrossingPair, ChosenAtClocksOfEachKind) {
  struct Case {
    const char* what;
    const char* name;
    int epochYear;
    double epochDay;  // 0: the set's own
    long revolution;  // 0: the set's own
    UtcTenths now;
    int firstYear, secondYear;
    bool reduced;
  } cases[] = {
      {"at the epoch", "METOP-C", 2024, 0, 0, At(2024, 6, 17, 20, 49), 2024, 2024, false},
      {"a week after it", "METOP-C", 2024, 0, 0, At(2024, 6, 25, 3, 0), 2024, 2024, false},
      {"before it", "METOP-C", 2024, 0, 0, At(2024, 6, 10, 12, 0), 2024, 2024, false},
      {"the second in the new year", "METOP-C", 2024, 360.5, 0, At(2024, 12, 28, 6, 0), 2024, 2025,
       false},
      {"the reference last year", "METOP-C", 2024, 365.5, 0, At(2025, 1, 1, 0, 30), 2024, 2025,
       false},
      {"both in the new year", "METOP-C", 2024, 366.9, 0, At(2025, 1, 2, 23, 0), 2025, 2025, false},
      {"a leap day between", "METOP-C", 2024, 57.5, 0, At(2024, 2, 26, 18, 0), 2024, 2024, false},
      {"revolution 90930", "DMSP 5D-3 F17 (USA 191)", 2024, 0, 0, At(2024, 6, 18, 1, 0), 2024, 2024,
       true},
      {"revolution 33027", "METOP-A", 2013, 0, 0, At(2013, 3, 1, 18, 0), 2013, 2013, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TwoLineSet set = WeatherSet(c.name, c.epochYear);
    if (c.epochDay != 0) set.epochDay = c.epochDay;
    if (c.revolution != 0) set.revolution = c.revolution;
    Sgp4Model model = Sgp4Init(set);
    ASSERT_EQ(model.initError, Sgp4Error::none);
    CrossingPair pair = ChooseCrossingPair(set, model, c.now);
    ASSERT_TRUE(pair.found);
    EXPECT_GE(pair.firstNode.time, c.now - day);
    EXPECT_LT(pair.firstNode.time, c.now);
    const NodalCrossing& f = pair.first;
    EXPECT_LE(At(pair.firstYear, f.month, f.day, f.hour, f.minute), c.now);
    UtcTenths apart = pair.secondNode.time - pair.firstNode.time;
    EXPECT_LE(std::llabs(apart - 7 * day), 12 * hour);
    EXPECT_EQ(pair.firstYear, c.firstYear);
    EXPECT_EQ(pair.secondYear, c.secondYear);
    for (auto [crossing, node, year] :
         {std::tuple(pair.first, pair.firstNode, pair.firstYear),
          std::tuple(pair.second, pair.secondNode, pair.secondYear)}) {
      auto written = At(year, crossing.month, crossing.day, crossing.hour, crossing.minute);
      EXPECT_LT(std::llabs(written - (node.time + 300)), 600);  // aimed half a minute late
      EXPECT_EQ(crossing.letter, 'W');
      EXPECT_NEAR(crossing.longitude, node.westLongitude, 0.005);
    }
    EXPECT_EQ(pair.orbitsReduced, c.reduced);
    long long reduction = c.reduced ? pair.firstNode.revolution / 10000 * 10000 : 0;
    EXPECT_EQ(pair.first.orbit, pair.firstNode.revolution - reduction);
    EXPECT_EQ(pair.second.orbit - pair.first.orbit,
              pair.secondNode.revolution - pair.firstNode.revolution);
    EXPECT_LT(pair.first.orbit, 10000 * (c.reduced ? 1 : 4));
    EXPECT_LT(pair.worstMinutes, 0.1);
  }
}

// The orbit numbers are cut only where VELTA, counting on from the reference over the 14
// days after it, would pass 32767: at 32767 they stand, at 32768 the reference keeps its
// last four digits and the second the same count of orbits after it.
TEST(CrossingPair, OrbitNumbersCutOnlyPastWhatTheFieldHolds) {
  TwoLineSet set = WeatherSet("METOP-C", 2024);
  const UtcTenths now = At(2024, 6, 17, 20, 49);
  Sgp4Model model = Sgp4Init(set);
  CrossingPair pair = ChooseCrossingPair(set, model, now);
  auto nodes = AscendingNodes(set, model, pair.firstNode.time, pair.firstNode.time + 14 * day + 1);
  const long shift = 32767 - static_cast<long>(nodes.back().revolution);
  const long original = set.revolution;
  for (long beyond : {0, 1}) {
    SCOPED_TRACE(beyond);
    set.revolution = original + shift + beyond;
    pair = ChooseCrossingPair(set, model, now);
    ASSERT_TRUE(pair.found);
    EXPECT_EQ(pair.orbitsReduced, beyond == 1);
    EXPECT_EQ(pair.first.orbit,
              beyond == 1 ? pair.firstNode.revolution % 10000 : pair.firstNode.revolution);
    EXPECT_EQ(pair.second.orbit - pair.first.orbit,
              pair.secondNode.revolution - pair.firstNode.revolution);
  }
}

// For every weather set, five hours after its epoch, the chosen file's nodes stay within a
// tenth of a minute of the model's, aimed half a minute late, for 14 days; but for the two
// whose periods lie within 0.04 of a whole minute, whose aimed nodes keep nearly the same
// fraction of a minute for days: NOAA 15 (101.00 minutes; its aimed nodes all lie about 0.25
// of a minute past one, and the nearest minutes alone would miss by more) and NOAA 19
// (101.965 minutes).
TEST(CrossingPair, EveryWeatherSetFollowsTheModelFor14Days) {
  for (const auto& c : sgp4_fixture::Read("weather-nodes.txt")) {
    SCOPED_TRACE(c.name + " " + std::to_string(c.set.epochYear));
    Sgp4Model model = Sgp4Init(c.set);
    auto now = static_cast<UtcTenths>(EpochUtcSeconds(c.set) * 10) + 5 * hour;
    CrossingPair pair = ChooseCrossingPair(c.set, model, now);
    ASSERT_TRUE(pair.found);
    EXPECT_LT(pair.worstMinutes, c.name == "NOAA 15" ? 0.6 : c.name == "NOAA 19" ? 0.35 : 0.1);
  }
}

// A set that decays before a week is out gives no pair.
TEST(CrossingPair, NoneForASatelliteThatDecays) {
  for (const auto& c : sgp4_fixture::Read("sgp4-verification.txt")) {
    if (c.name != "28872") continue;  // decays 55 minutes after its epoch
    Sgp4Model model = Sgp4Init(c.set);
    ASSERT_EQ(model.initError, Sgp4Error::none);
    auto now = static_cast<UtcTenths>(EpochUtcSeconds(c.set) * 10) + hour / 2;
    EXPECT_FALSE(ChooseCrossingPair(c.set, model, now).found);
  }
}

// The served inclinations: at each bound the track at 75 degrees moves by at most 2
// degrees from the fixed track's (the arcsine term of the track's longitude from the node;
// the Earth's turn term does not depend on the inclination), and a hundredth of a degree
// beyond either it moves by more.
TEST(CrossingPair, TrackServesTheInclinationsWithin2DegreesAt75) {
  auto trackLongitude = [](double inclination) {
    const double r = 3.14159265358979323846 / 180;
    return std::asin(std::tan(75 * r) / std::tan((180 - inclination) * r)) / r;
  };
  double fixed = trackLongitude(98.83);
  for (double i : {trackLowestInclination, trackHighestInclination}) {
    EXPECT_TRUE(TrackServes(i));
    EXPECT_LE(std::fabs(trackLongitude(i) - fixed), 2.0);
  }
  for (double i : {trackLowestInclination - 0.01, trackHighestInclination + 0.01}) {
    EXPECT_FALSE(TrackServes(i));
    EXPECT_GT(std::fabs(trackLongitude(i) - fixed), 2.0);
  }
  EXPECT_TRUE(TrackServes(98.83));
  for (double i : {0.0, 51.6, 81.17, 97.0, 180.0}) EXPECT_FALSE(TrackServes(i)) << i;
}
