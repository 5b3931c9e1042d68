// The SGP4 orbit model of the published element sets (Spacetrack Report No. 3, 1980, with
// the corrections of its 2006 revision): the near-Earth branch, with the WGS-72 constants
// the sets are fitted with. Positions and velocities are in TEME, the frame the sets use.
#pragma once

#include "derivation/two_line_set.h"

inline constexpr double pi = 3.14159265358979323846;  // the model's and its nodes' angles
inline constexpr double minutesPerDay = 1440;         // the sets' mean motion is per day

// Period at and above which a set is deep space, where the model adds the Sun's and the
// Moon's terms and the resonances that this branch has not.
inline constexpr double deepSpaceMinutes = 225;

// The model's error codes, numbered as the published model numbers them.
enum class Sgp4Error {
  none = 0,
  eccentricity = 1,           // mean eccentricity, drag's change in, 1 or more or below -0.001
  meanMotion = 2,             // mean motion negative
  perturbedEccentricity = 3,  // perturbed eccentricity outside 0 to 1: deep space only
  semiLatusRectum = 4,        // semi-latus rectum negative
  // 5 (sub-orbital elements at epoch) the revised model no longer gives.
  decayed = 6,      // the satellite has decayed: its radius below the Earth's
  deepSpace = 100,  // a period of 225 minutes or more, which this model does not serve
};

// What the propagation needs of one set, computed once by Sgp4Init.
struct Sgp4Model {
  Sgp4Error initError = Sgp4Error::none;
  bool simple = false;  // perigee below 220 km: the drag terms past the first dropped
  // The mean elements at epoch: radians, and Brouwer's mean motion in radians per minute.
  double inclination = 0, rightAscension = 0, eccentricity = 0, argumentOfPerigee = 0,
         meanAnomaly = 0, meanMotion = 0, bstar = 0;
  // The coefficients of the secular, drag, long-period and short-period terms.
  double cosio = 0, sinio = 0, con41 = 0, x1mth2 = 0, x7thm1 = 0, eta = 0, c1 = 0, c4 = 0, c5 = 0,
         d2 = 0, d3 = 0, d4 = 0, t2cof = 0, t3cof = 0, t4cof = 0, t5cof = 0, mdot = 0, argpdot = 0,
         nodedot = 0, nodecf = 0, omgcof = 0, xmcof = 0, xlcof = 0, aycof = 0, delmo = 0,
         sinmao = 0;
};

// One state: position (km) and velocity (km/s) in TEME.
struct Sgp4State {
  Sgp4Error error = Sgp4Error::none;  // none when the state is sound
  double position[3] = {0, 0, 0};
  double velocity[3] = {0, 0, 0};
};

// The model for a set; its initError is set when the set cannot be propagated.
Sgp4Model Sgp4Init(const TwoLineSet& set);

// The state `minutes` after the set's epoch (before it when negative). A state with an
// error is no satellite's: the decayed one is the model's all the same, the others zero.
Sgp4State Sgp4Propagate(const Sgp4Model& model, double minutes);
