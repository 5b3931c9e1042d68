#include "predictor/search.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Search, WindowOfThreeDaysAroundToday) {
  struct Case {
    double nowDay;
    int start, end;
  } cases[] = {{100.4, 99, 101}, {100.5, 100, 102}, {1.3, 0, 2}, {366.6, 366, 368}, {1.0, 0, 2}};
  for (const auto& c : cases) {
    SearchWindow w = WindowAround(c.nowDay);
    EXPECT_EQ(w.windowStartDay, c.start) << c.nowDay;
    EXPECT_EQ(w.windowEndDay, c.end) << c.nowDay;
  }
}

TEST(Search, NodeLongitudeIsReducedOnceAbove360) {
  ReferenceElements e;
  e.periodMinutes = 101;
  e.precessionPerOrbit = 25.3;
  NodeState node{10.0, 350, 32767};
  AdvanceOneOrbit(node, e);
  EXPECT_NEAR(node.nodeLongitude, 15.3, 1e-9);
  EXPECT_EQ(node.orbit, 32768);  // counts on, never wraps negative
  EXPECT_EQ(node.nodalTime, 10.0 + 101.0 / 1440);

  e.precessionPerOrbit = 25;
  node.nodeLongitude = 335;
  AdvanceOneOrbit(node, e);
  EXPECT_EQ(node.nodeLongitude, 360);  // exactly 360 stays 360

  e.precessionPerOrbit = 25.3;
  node.nodeLongitude = 300;
  HalfStep(node, e);
  EXPECT_DOUBLE_EQ(node.nodeLongitude, 132.65);
}

// A station on the equator under the track: every distance is node minus station.
static VeltaRun EquatorRun(double nowDay, double epochDay, double refLongitude,
                           double baseLongitude, double precession = 0) {
  VeltaRun run;
  run.time = {nowDay, 2026};
  run.elements = {"F8", 100, refLongitude, epochDay, 101.0, precession, "F8.DAT"};
  run.station = {0, baseLongitude};
  run.geometry = {0, 0};
  return run;
}

static std::vector<PassEntry> Search(const VeltaRun& run) { return SearchPasses(run); }

TEST(Search, BothThresholdsAreStrict) {
  struct Case {
    double distance;
    bool listed, marked;
  } cases[] = {{-12.9, true, false}, {13.0, false, false}, {-13.0, false, false},
               {-5.99, true, true},  {6.0, true, false},   {0, true, true}};
  for (const auto& c : cases) {
    auto entries = Search(EquatorRun(100.4, 99.2, 100 + c.distance, 100));
    ASSERT_EQ(!entries.empty(), c.listed) << c.distance;
    for (const auto& e : entries) {
      EXPECT_TRUE(e.ascending);
      EXPECT_NEAR(e.distance, c.distance, 1e-9);
      EXPECT_EQ(e.withinSixDegrees, c.marked) << c.distance;
    }
  }
}

TEST(Search, TracksAcrossTheZeroMeridianAreNearTheStation) {
  // Station at 1 degree East (359 West-positive), track at 1 degree West: 2 degrees apart.
  auto entries = Search(EquatorRun(100.4, 99.2, 1, 359));
  ASSERT_FALSE(entries.empty());
  EXPECT_DOUBLE_EQ(entries[0].distance, 2);
  entries = Search(EquatorRun(100.4, 99.2, 359, 1));
  ASSERT_FALSE(entries.empty());
  EXPECT_DOUBLE_EQ(entries[0].distance, -2);
}

TEST(Search, CatchUpFindsTheFirstCrossingOfTheStartDay) {
  const double step = 101.0 / 1440;
  auto entries = Search(EquatorRun(100.4, 90.25, 100, 100));
  ASSERT_FALSE(entries.empty());
  const PassEntry& first = entries.front();
  EXPECT_EQ(std::trunc(first.nodalTime), 99);
  EXPECT_LT(first.nodalTime - step, 99);
  // 8.75 days of 101-minute orbits: the 125th (12,625 minutes on) is the first on day 99.
  EXPECT_EQ(first.orbit, 225);
  EXPECT_NEAR(first.nodalTime, 99.0173611, 1e-7);
  // The last orbit examined is the first whose node falls on the day after the window.
  const PassEntry& last = entries.back();
  EXPECT_EQ(std::trunc(last.nodalTime), 102);
  EXPECT_LT(last.nodalTime - step, 102);
  for (size_t i = 1; i < entries.size(); ++i) EXPECT_EQ(entries[i].orbit, entries[i - 1].orbit + 1);
}

TEST(Search, NoCatchUpWhenTheEpochIsInOrAfterTheWindow) {
  auto entries = Search(EquatorRun(100.4, 100.1, 100, 100));
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.front().orbit, 100);
  EXPECT_EQ(entries.front().nodalTime, 100.1);
  // Elements dated after the window: the reference orbit alone is examined.
  entries = Search(EquatorRun(3.4, 150.5, 100, 100));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].orbit, 100);
}

TEST(Search, DescendingHalfCarriesTheOrbitNumberOfItsAscendingHalf) {
  VeltaRun run = EquatorRun(100.4, 99.2, 10, 100);
  run.geometry = {20, 90};  // both halves reach the station 90 degrees west of the node
  auto entries = Search(run);
  ASSERT_GE(entries.size(), 4u);
  EXPECT_TRUE(entries[0].ascending);
  EXPECT_FALSE(entries[1].ascending);
  EXPECT_EQ(entries[1].orbit, entries[0].orbit);
  EXPECT_EQ(entries[2].orbit, entries[0].orbit + 1);
  EXPECT_DOUBLE_EQ(entries[1].nodeLongitude, 190);
  // The ascending node at day 99.2 (04:48), overhead 20 minutes after it; the descending
  // node half an orbit (50.5 minutes) later, overhead 20 minutes before that.
  EXPECT_EQ(entries[0].nodalTime, 99.2);
  EXPECT_NEAR(entries[0].overheadTime, 99.2138889, 1e-7);
  EXPECT_NEAR(entries[1].nodalTime, 99.2350694, 1e-7);
  EXPECT_NEAR(entries[1].overheadTime, 99.2211806, 1e-7);
}

// Day 0 is 31 December of last year; its nodal times are counted down from this year's
// day 1, and their days are floors: a node at -0.5 lies on day -1, before the window.
TEST(Search, WindowReachesAcrossTheTurnOfTheYear) {
  const double step = 101.0 / 1440;
  for (double epoch : {-2.6, -0.5}) {
    auto entries = Search(EquatorRun(1.3, epoch, 100, 100));
    ASSERT_FALSE(entries.empty()) << epoch;
    EXPECT_EQ(std::floor(entries.front().nodalTime), 0) << epoch;
    EXPECT_LT(entries.front().nodalTime - step, 0) << epoch;
    EXPECT_EQ(std::floor(entries.back().nodalTime), 3) << epoch;
  }
  auto entries = Search(EquatorRun(366.6, 365.5, 100, 100));
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(std::floor(entries.front().nodalTime), 366);
  EXPECT_EQ(std::floor(entries.back().nodalTime), 369);
}
