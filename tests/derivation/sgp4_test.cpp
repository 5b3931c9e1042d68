#include "derivation/sgp4.h"

#include <gtest/gtest.h>

#include "tests/derivation/sgp4_fixture.h"

#include <algorithm>
#include <cmath>

// Every near-Earth set of the published verification set at every listed time: within 1 m
// and 1 mm/s of the published states, each refusal at the time and with the code the
// published model gives, and every deep-space set refused at initialisation.
TEST(Sgp4, MatchesThePublishedVerificationSet) {
  auto cases = sgp4_fixture::Read("sgp4-verification.txt");
  ASSERT_GT(cases.size(), 30u);
  double worstKm = 0, worstKmPerSecond = 0;
  int states = 0, errors = 0, deep = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sgp4Model model = Sgp4Init(c.set);
    for (const auto& row : c.rows) {
      if (row.kind == "deep") {
        EXPECT_EQ(model.initError, Sgp4Error::deepSpace);
        deep++;
      } else if (row.kind == "state") {
        ASSERT_EQ(model.initError, Sgp4Error::none);
        Sgp4State s = Sgp4Propagate(model, row.values[0]);
        EXPECT_EQ(s.error, Sgp4Error::none) << row.values[0];
        for (int i = 0; i < 3; i++) {
          worstKm = std::max(worstKm, std::fabs(s.position[i] - row.values[1 + i]));
          worstKmPerSecond =
              std::max(worstKmPerSecond, std::fabs(s.velocity[i] - row.values[4 + i]));
          EXPECT_NEAR(s.position[i], row.values[1 + i], 1e-3) << row.values[0];
          EXPECT_NEAR(s.velocity[i], row.values[4 + i], 1e-6) << row.values[0];
        }
        states++;
      } else if (row.kind == "error") {
        ASSERT_EQ(model.initError, Sgp4Error::none);
        EXPECT_EQ(static_cast<int>(Sgp4Propagate(model, row.values[0]).error),
                  static_cast<int>(row.values[1]));
        errors++;
      }
    }
  }
  EXPECT_GT(states, 100);
  EXPECT_EQ(errors, 4);
  EXPECT_GT(deep, 20);
  RecordProperty("worstPositionKm", std::to_string(worstKm));
  RecordProperty("worstVelocityKmPerSecond", std::to_string(worstKmPerSecond));
}

// Sets the model cannot start from are refused at initialisation, each with its code.
TEST(Sgp4, InitRefusesWhatTheModelCannotStart) {
  TwoLineSet base = sgp4_fixture::Read("sgp4-verification.txt").front().set;  // 00005
  base.meanMotion = 14.2;
  struct {
    const char* what;
    double meanMotion, eccentricity;
    Sgp4Error error;
  } cases[] = {
      {"sound", 14.2, 0.001, Sgp4Error::none},
      {"mean motion negative", -14.2, 0.001, Sgp4Error::meanMotion},
      {"eccentricity 1 or more", 14.2, 1.0, Sgp4Error::eccentricity},
      {"perigee below the surface at epoch", 14.2, 0.2, Sgp4Error::decayed},
      {"period 225 minutes", 1440.0 / 225, 0.001, Sgp4Error::deepSpace},
      {"period just under 225 minutes", 1440.0 / 224.9, 0.001, Sgp4Error::none},
  };
  for (const auto& c : cases) {
    TwoLineSet s = base;
    s.meanMotion = c.meanMotion;
    s.eccentricity = c.eccentricity;
    EXPECT_EQ(Sgp4Init(s).initError, c.error) << c.what;
  }
}
