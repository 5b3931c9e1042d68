#include "predictor/search.h"

#include <gtest/gtest.h>

TEST(Trig, CosineAndTangentInDegrees) {
  EXPECT_EQ(COSD(0), 1.0);
  // pi taken as 3.1415927 puts 90 degrees a little past pi/2.
  EXPECT_LT(COSD(90), -2.0e-8);
  EXPECT_GT(COSD(90), -2.6e-8);
  EXPECT_NEAR(TAND(81.17), 6.4373, 1e-4);
  EXPECT_EQ(TAND(-33.5), -TAND(33.5));
  EXPECT_LT(TAND(90), -4.0e7);
}

TEST(Trig, ArcsineInDegreesWithItsToleranceBand) {
  EXPECT_EQ(ARCSIND(0), 0.0);
  EXPECT_NEAR(*ARCSIND(0.5), 30, 1e-6);
  EXPECT_LT(*ARCSIND(0.5), 30);
  for (double x : {1.0, 1.0009}) {
    EXPECT_EQ(ARCSIND(x), 90) << x;
    EXPECT_EQ(ARCSIND(-x), -90) << x;
  }
  // Just short of 1 there is an angle just short of 90.
  EXPECT_NEAR(*ARCSIND(0.9999999), 89.97438, 1e-4);
  EXPECT_NEAR(*ARCSIND(-0.9999999), -89.97438, 1e-4);
}

TEST(Trig, ArcsineBeyondTheBandHasNoAngle) {
  for (double x : {1.001, 1.0053, -1.5, TAND(90) / TAND(81.17)})
    EXPECT_FALSE(ARCSIND(x).has_value()) << x;
}
