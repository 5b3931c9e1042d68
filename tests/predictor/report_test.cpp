#include "predictor/report.h"

#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iterator>
#include <vector>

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

// Many rows and headers, compared byte for byte with the text the report gave before its
// number text was made faster (tests/fixtures/many-rows): longitudes either side of 180 and
// 360, distances of both signs at the rounding edges (.x5, a hair either side, -0.04, 99.95
// and other carries into a new digit), times across the turn of a year, leap and common
// years, designators of every width and orbits past 16 bits.
static std::string ManyReports() {
  const double longitudes[] = {0,      0.04,   0.05,   0.15,   9.95,   99.95,  100.0,
                               179.95, 180,    180.04, 180.05, 180.15, 260.25, 350.05,
                               359.95, 359.96, 360,    123.45, 68.04,  0.25};
  const double distances[] = {0,      -0.0, 0.04,  -0.04, 0.05,  -0.05, 0.15,  -0.15,  0.25,
                              -0.25,  0.35, 5.95,  -5.95, 9.95,  -9.95, 12.95, -12.95, 99.95,
                              -99.95, 3.24, -3.24, 1.05,  -1.05, 12.96, 0.45,  -0.45,  123.456};
  const double times[] = {1.0,   31.75,   59.99, 60.5,  61.25,  75.3,        105.99, 365.5,
                          366.5, 366.999, 0.5,   -0.75, 1.0e-9, 200.0416666, 32.0,   367.2};
  const char* designators[] = {"", "F8", "F10", "SAT5", "LONGER"};
  const long long orbits[] = {0, 7, 12357, -32768, 32767, 123456};
  std::string text;
  const BaseStation stations[] = {{45, 75},      {-33.94, 355.5}, {0, 180},      {-0.0, 0},
                                  {-0.04, 0.05}, {81.17, 180.05}, {9.95, 99.95}, {-81.05, 359.95}};
  for (const BaseStation& s : stations) text += HeaderFileText(s);
  for (int year : {2024, 2026}) {
    for (size_t d = 0; d < std::size(designators); ++d) {
      std::vector<PassEntry> passes;
      for (size_t i = 0; i < 60; ++i) {
        PassEntry e = Entry(times[(i + d) % std::size(times)],
                            times[(i + d) % std::size(times)] + (i % 3) * 0.01 - 0.005,
                            longitudes[i % std::size(longitudes)],
                            distances[(i * 7 + d) % std::size(distances)], i % 2 == 0);
        e.orbit = orbits[(i + d) % std::size(orbits)];
        passes.push_back(e);
      }
      text += RowsFileText(passes, designators[d], year);
    }
  }
  return text;
}

TEST(Report, ManyRowsAsBefore) {
  EXPECT_EQ(ManyReports(), test_files::Slurp(std::filesystem::path(FIXTURES_DIR) / "many-rows"));
}
