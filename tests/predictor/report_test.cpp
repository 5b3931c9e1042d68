/*
 * Checks the text of the pass report: the header is compared for a station's latitude and
 * longitude, and table rows for hand-built passes. Entry fills each pass directly, so no orbit
 * search runs and a mismatch points at the formatting. Expected strings are exact, down to padding
 * and line ends.
 */
#include "predictor/report.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Report, HeaderLines) {
  EXPECT_EQ(HeaderFileText({45, 75}),
            "Base Latitude:      45.0 N        Base Longitude:     75.0 W  \r\n"
            " SAT  ORBIT   NODAL CROSS        JUL    NODAL   OVERHEAD   DEGREES FROM  SSMI\r\n"
            "        #      LONGITUDE  MONTH  DAY    TIME        TIME        NADIR      ?  \r\n"
            "\r\n");
  // Longitudes count westward from 0 to 360, so 355.5 prints as 360 - 355.5 = 4.5 E, while 180
  // itself stays W. A latitude of negative zero must still print as N.
  struct Case {
    BaseStation station;
    const char* line1;
  } cases[] = {
      {{-33.94, 355.5}, "Base Latitude:      33.9 S        Base Longitude:      4.5 E  "},
      {{0, 180}, "Base Latitude:       0.0 N        Base Longitude:    180.0 W  "},
      {{-0.0, 0}, "Base Latitude:       0.0 N        Base Longitude:      0.0 W  "},
  };
  for (const auto& c : cases) {
    std::string text = HeaderFileText(c.station);
    EXPECT_EQ(text.substr(0, text.find('\r')), c.line1);
  }
}

static PassEntry Entry(double nodalTime, double overheadTime, double longitude, double distance,
                       bool ascending = true) {
  PassEntry e;
  e.orbit = 12357;
  e.ascending = ascending;
  e.nodeLongitude = longitude;
  e.nodalTime = nodalTime;
  e.overheadTime = overheadTime;
  e.distance = distance;
  // Strictly below 6 on either side: -3.24 earns the row's asterisk, 12.96 does not.
  e.withinSixDegrees = std::fabs(distance) < 6;
  return e;
}

TEST(Report, RowColumns) {
  struct Case {
    // Times are day numbers with a fraction: 105.99 is day 105 plus 1425.6 minutes, shown as
    // 15/2345.
    PassEntry entry;
    const char* designator;
    // The year that day 1 belongs to; in 2027, -0.75 floors to day -1, which is 30 December 2026
    // at 06:00, day 364.
    int year;
    const char* row;
  } cases[] = {
      {Entry(105.99, 105.99 + 20.0 / 1440, 68.04, -3.24), "F8", 2026,
       "  F8 12357 A     68.0 W      4    105   15/2345   16/0005       -3.2      *\r\n"},
      // 75.3 lies a hair below 07:12, so 07:11 is shown: fractions are dropped, not rounded.
      {Entry(75.3, 75.29, 360, 12.96, false), "F10", 2026,
       " F10 12357 D      0.0 E      3     75   16/0711   16/0657       13.0\r\n"},
      {Entry(366.5, 366.51, 200, 0.04), "", 2024,
       "     12357 A    160.0 E     12    366   31/1200   31/1214        0.0      *\r\n"},
      // Day 366 of a common year is 1 January of the next, day 0 the last day of the year
      // before; the overhead time is placed on its own.
      {Entry(366.5, 366.51, 180, -0.04), "SAT5", 2026,
       "SAT5 12357 A    180.0 W      1      1   01/1200   01/1214       -0.0      *\r\n"},
      {Entry(0.5, 1.01, 180, 1), "F8", 2025,
       "  F8 12357 A    180.0 W     12    366   31/1200   01/0014        1.0      *\r\n"},
      {Entry(-0.75, -0.76, 180, 1), "F8", 2027,
       "  F8 12357 A    180.0 W     12    364   30/0600   30/0545        1.0      *\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PassRowText(c.entry, c.designator, 1, c.year).text, c.row);
  }
}
