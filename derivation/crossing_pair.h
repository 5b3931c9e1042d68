// The two ascending-node crossings that NODEFIT writes for a published element set: of the
// pairs a week apart, the one whose element file, read as VELTA reads it, predicts the
// model's own nodes best.
#pragma once

#include "common/element_file.h"
#include "derivation/nodes.h"
#include "derivation/two_line_set.h"

struct CrossingPair {
  // False when the model gives no such pair, or loses the satellite within the 14 days
  // after the clock (it decays).
  bool found = false;
  // The crossings as an operator would type them: whole minutes UTC, the West longitude to
  // hundredths of a degree, the orbit numbers as the file holds them. The minutes are aimed
  // half a minute after the model's nodes, for VELTA cuts its listed times to the minute.
  // The reference crossing: its node within the 24 hours before the clock, its minute not
  // after the clock.
  NodalCrossing first;
  NodalCrossing second;  // about 7 days after it
  int firstYear = 0, secondYear = 0;
  AscendingNode firstNode, secondNode;  // the model's nodes they were taken from
  // The revolution numbers, or those VELTA counts on to over the 14 days after the
  // reference, pass what the file's orbit fields hold (32767): the same whole
  // ten-thousands were taken off both, leaving the reference's last four digits.
  bool orbitsReduced = false;
  // The chosen file's largest miss of the model's nodes over those 14 days, in minutes of
  // the satellite's flight: its time error and its longitude error across the track.
  double worstMinutes = 0;
};

// The pair for `set` at the clock `now`; none from a model with an initError.
CrossingPair ChooseCrossingPair(const TwoLineSet& set, const Sgp4Model& model, UtcTenths now);

// The inclinations (degrees) VELTA's fixed ground track serves, to hundredths. The track
// reaches latitude phi at a longitude, measured in space from the node, of
// asin(tan phi / tan(180 - i)) (the spherical triangle of the node, the point of the orbit
// at phi and the foot of its meridian on the equator), plus the Earth's turn during the
// time to phi, which VELTA takes as period * phi / 360 whatever the inclination. With the
// model's i = 98.83 the first term is 35.433 degrees at phi = 75; it falls by 2 degrees at
// i = 98.398 and rises by 2 at i = 99.250.
inline constexpr double trackLowestInclination = 98.40;
inline constexpr double trackHighestInclination = 99.25;

// Whether VELTA's fixed ground track (inclination 98.83 degrees) serves an orbit of this
// inclination (degrees): the track at 75 degrees latitude moves by at most 2 degrees of
// longitude.
bool TrackServes(double inclination);
