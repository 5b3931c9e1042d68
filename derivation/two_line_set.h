// One published element set (a TLE) as its two lines give it.
#pragma once

#include <string>

// One published element set: the fields of its two lines as the format gives them.
struct TwoLineSet {
  std::string name;           // the name line, blanks around it taken off; empty without one
  long catalogue = 0;         // satellite catalogue number
  int epochYear = 0;          // four digits: 57-99 are 1957-1999, 00-56 are 2000-2056
  double epochDay = 0;        // day of the year and its fraction, 1.0 = 1 January 0h UTC
  double meanMotionDot = 0;   // first derivative of the mean motion over 2, rev/day^2
  double meanMotionDdot = 0;  // second derivative over 6, rev/day^3
  double bstar = 0;           // drag term, per Earth radius
  double inclination = 0;     // degrees
  double rightAscension = 0;  // of the ascending node, degrees
  double eccentricity = 0;
  double argumentOfPerigee = 0;  // degrees
  double meanAnomaly = 0;        // degrees
  double meanMotion = 0;         // revolutions per day
  long revolution = 0;           // revolution number at epoch
};
