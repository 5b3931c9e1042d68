// The two ascending-node crossings that NODEFIT writes for a published element set: the
// pair whose element file, read as VELTA reads it, predicts the model's own nodes best.
#pragma once

#include "common/element_file.h"
#include "derivation/nodes.h"
#include "derivation/two_line_set.h"

struct CrossingPair {
  NodalCrossing first;   // the reference crossing, within the 24 hours before the clock
  NodalCrossing second;  // about 7 days after it
  int firstYear = 0, secondYear = 0;
  // The orbit numbers were above what the element file holds and were reduced by whole
  // ten-thousands to their last four digits.
  bool orbitsReduced = false;
  double worstMinutes = 0;  // the chosen file's largest node time error over 14 days
};

// The pair for `set` at the clock `now`. The model must have no initError.
CrossingPair ChooseCrossingPair(const TwoLineSet& set, const Sgp4Model& model, UtcTenths now);

// Whether VELTA's fixed ground track (inclination 98.83 degrees) serves an orbit of this
// inclination (degrees): the track at 75 degrees latitude moves by at most 2 degrees of
// longitude.
bool TrackServes(double inclination);
