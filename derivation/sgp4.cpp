// SGP4, near-Earth branch, from the equations of Spacetrack Report No. 3 (Hoots and
// Roehrich, 1980) as revised in "Revisiting Spacetrack Report #3" (Vallado et al., 2006):
// Brouwer's mean motion recovered from the set's Kozai value, the secular effects of J2
// and J4 and of drag (the power-density atmosphere above a perigee-dependent height s),
// the long-period J3 terms, Kepler's equation solved in the equinoctial form, and the
// short-period J2 terms.
#include "derivation/sgp4.h"

#include <cmath>

namespace {

constexpr double twoPi = 2 * pi;
constexpr double degree = pi / 180;

// WGS-72, the constants the element sets are fitted with.
constexpr double earthRadiusKm = 6378.135;
constexpr double mu = 398600.8;  // km^3/s^2
constexpr double j2 = 0.001082616;
constexpr double j3 = -0.00000253881;
constexpr double j4 = -0.00000165597;
constexpr double j3oj2 = j3 / j2;
const double xke = 60.0 / std::sqrt(earthRadiusKm * earthRadiusKm * earthRadiusKm / mu);
const double velocityKmPerSecond = earthRadiusKm * xke / 60.0;

// The atmosphere's reference heights: q0 = 120 km, s = 78 km above the surface.
constexpr double heightS = 78;
constexpr double heightQ0 = 120;

}  // namespace

Sgp4Model Sgp4Init(const TwoLineSet& set) {
  Sgp4Model m;
  auto refused = [&m](Sgp4Error error) {
    m.initError = error;
    return m;
  };
  m.eccentricity = set.eccentricity;
  m.inclination = set.inclination * degree;
  m.rightAscension = set.rightAscension * degree;
  m.argumentOfPerigee = set.argumentOfPerigee * degree;
  m.meanAnomaly = set.meanAnomaly * degree;
  m.bstar = set.bstar;
  double kozai = set.meanMotion * twoPi / minutesPerDay;  // radians per minute
  if (kozai < 0) return refused(Sgp4Error::meanMotion);
  // At 1 the recovery of the mean motion divides by zero; the propagation's own test
  // would then see only NaN.
  if (!(set.eccentricity >= 0 && set.eccentricity < 1)) return refused(Sgp4Error::eccentricity);

  // Brouwer's mean motion and semi-major axis from the Kozai mean motion.
  double e = m.eccentricity;
  double eSquared = e * e;
  double beta0Squared = 1 - eSquared;
  double beta0 = std::sqrt(beta0Squared);
  m.cosio = std::cos(m.inclination);
  m.sinio = std::sin(m.inclination);
  double theta2 = m.cosio * m.cosio;
  double a1 = std::pow(xke / kozai, 2.0 / 3.0);
  double d1 = 0.75 * j2 * (3 * theta2 - 1) / (beta0 * beta0Squared);
  double del = d1 / (a1 * a1);
  double a0 = a1 * (1 - del * del - del * (1.0 / 3.0 + 134 * del * del / 81));
  del = d1 / (a0 * a0);
  m.meanMotion = kozai / (1 + del);
  double ao = std::pow(xke / m.meanMotion, 2.0 / 3.0);

  if (twoPi / m.meanMotion >= deepSpaceMinutes) return refused(Sgp4Error::deepSpace);

  double po = ao * beta0Squared;
  double con42 = 1 - 5 * theta2;
  m.con41 = 3 * theta2 - 1;
  double posq = po * po;
  double perigeeRadius = ao * (1 - e);
  m.x1mth2 = 1 - theta2;
  m.x7thm1 = 7 * theta2 - 1;

  // Below 220 km of perigee the drag terms past the first are dropped.
  m.simple = perigeeRadius < 220 / earthRadiusKm + 1;
  // The atmosphere's s, lowered for a perigee below 156 km.
  double sfour = heightS / earthRadiusKm + 1;
  double qzms24 = std::pow((heightQ0 - heightS) / earthRadiusKm, 4);
  double perigeeKm = (perigeeRadius - 1) * earthRadiusKm;
  if (perigeeKm < 156) {
    double s = perigeeKm < 98 ? 20 : perigeeKm - heightS;
    qzms24 = std::pow((heightQ0 - s) / earthRadiusKm, 4);
    sfour = s / earthRadiusKm + 1;
  }
  double pinvsq = 1 / posq;
  double tsi = 1 / (ao - sfour);
  m.eta = ao * e * tsi;
  double etasq = m.eta * m.eta;
  double eeta = e * m.eta;
  double psisq = std::fabs(1 - etasq);
  double coef = qzms24 * std::pow(tsi, 4);
  double coef1 = coef / std::pow(psisq, 3.5);
  double n0 = m.meanMotion;
  double cc2 = coef1 * n0 *
               (ao * (1 + 1.5 * etasq + eeta * (4 + etasq)) +
                0.375 * j2 * tsi / psisq * m.con41 * (8 + 3 * etasq * (8 + etasq)));
  m.c1 = m.bstar * cc2;
  double cc3 = e > 1e-4 ? -2 * coef * tsi * j3oj2 * n0 * m.sinio / e : 0;
  m.c4 = 2 * n0 * coef1 * ao * beta0Squared *
         (m.eta * (2 + 0.5 * etasq) + e * (0.5 + 2 * etasq) -
          j2 * tsi / (ao * psisq) *
              (-3 * m.con41 * (1 - 2 * eeta + etasq * (1.5 - 0.5 * eeta)) +
               0.75 * m.x1mth2 * (2 * etasq - eeta * (1 + etasq)) *
                   std::cos(2 * m.argumentOfPerigee)));
  m.c5 = 2 * coef1 * ao * beta0Squared * (1 + 2.75 * (etasq + eeta) + eeta * etasq);

  // The secular rates of the mean anomaly, the perigee and the node by J2 and J4.
  double theta4 = theta2 * theta2;
  double temp1 = 1.5 * j2 * pinvsq * n0;
  double temp2 = 0.5 * temp1 * j2 * pinvsq;
  double temp3 = -0.46875 * j4 * pinvsq * pinvsq * n0;
  m.mdot = n0 + 0.5 * temp1 * beta0 * m.con41 +
           0.0625 * temp2 * beta0 * (13 - 78 * theta2 + 137 * theta4);
  m.argpdot = -0.5 * temp1 * con42 + 0.0625 * temp2 * (7 - 114 * theta2 + 395 * theta4) +
              temp3 * (3 - 36 * theta2 + 49 * theta4);
  double xhdot1 = -temp1 * m.cosio;
  m.nodedot = xhdot1 + (0.5 * temp2 * (4 - 19 * theta2) + 2 * temp3 * (3 - 7 * theta2)) * m.cosio;
  m.omgcof = m.bstar * cc3 * std::cos(m.argumentOfPerigee);
  m.xmcof = e > 1e-4 ? -2.0 / 3.0 * coef * m.bstar / eeta : 0;
  m.nodecf = 3.5 * beta0Squared * xhdot1 * m.c1;
  m.t2cof = 1.5 * m.c1;
  // The long-period J3 term's divisor 1 + cos i, kept from zero at an inclination of 180.
  double onePlusCos = std::fabs(m.cosio + 1) > 1.5e-12 ? 1 + m.cosio : 1.5e-12;
  m.xlcof = -0.25 * j3oj2 * m.sinio * (3 + 5 * m.cosio) / onePlusCos;
  m.aycof = -0.5 * j3oj2 * m.sinio;
  m.delmo = std::pow(1 + m.eta * std::cos(m.meanAnomaly), 3);
  m.sinmao = std::sin(m.meanAnomaly);

  if (!m.simple) {
    double c1sq = m.c1 * m.c1;
    m.d2 = 4 * ao * tsi * c1sq;
    double temp = m.d2 * tsi * m.c1 / 3;
    m.d3 = (17 * ao + sfour) * temp;
    m.d4 = 0.5 * temp * ao * tsi * (221 * ao + 31 * sfour) * m.c1;
    m.t3cof = m.d2 + 2 * c1sq;
    m.t4cof = 0.25 * (3 * m.d3 + m.c1 * (12 * m.d2 + 10 * c1sq));
    m.t5cof = 0.2 * (3 * m.d4 + 12 * m.c1 * m.d3 + 6 * m.d2 * m.d2 + 15 * c1sq * (2 * m.d2 + c1sq));
  }

  // The published model refuses at initialisation a set that fails at its own epoch.
  m.initError = Sgp4Propagate(m, 0).error;
  return m;
}

Sgp4State Sgp4Propagate(const Sgp4Model& m, double t) {
  // Secular gravity and drag.
  double xmdf = m.meanAnomaly + m.mdot * t;
  double argpdf = m.argumentOfPerigee + m.argpdot * t;
  double nodedf = m.rightAscension + m.nodedot * t;
  double argpm = argpdf;
  double mm = xmdf;
  double t2 = t * t;
  double nodem = nodedf + m.nodecf * t2;
  double tempa = 1 - m.c1 * t;
  double tempe = m.bstar * m.c4 * t;
  double templ = m.t2cof * t2;
  if (!m.simple) {
    double delomg = m.omgcof * t;
    double delm = m.xmcof * (std::pow(1 + m.eta * std::cos(xmdf), 3) - m.delmo);
    mm = xmdf + delomg + delm;
    argpm = argpdf - delomg - delm;
    double t3 = t2 * t;
    double t4 = t3 * t;
    tempa -= m.d2 * t2 + m.d3 * t3 + m.d4 * t4;
    tempe += m.bstar * m.c5 * (std::sin(mm) - m.sinmao);
    templ += m.t3cof * t3 + t4 * (m.t4cof + t * m.t5cof);
  }
  double nm = m.meanMotion;
  if (nm <= 0) return Sgp4State{Sgp4Error::meanMotion};
  double am = std::pow(xke / nm, 2.0 / 3.0) * tempa * tempa;
  nm = xke / std::pow(am, 1.5);
  double em = m.eccentricity - tempe;
  if (em >= 1 || em < -0.001) return Sgp4State{Sgp4Error::eccentricity};
  if (em < 1e-6) em = 1e-6;
  mm += m.meanMotion * templ;
  double xlm = mm + argpm + nodem;
  nodem = std::fmod(nodem, twoPi);
  argpm = std::fmod(argpm, twoPi);
  xlm = std::fmod(xlm, twoPi);
  mm = std::fmod(xlm - argpm - nodem, twoPi);

  // Long-period J3 terms, in the equinoctial elements a_xN and a_yN.
  double axnl = em * std::cos(argpm);
  double temp = 1 / (am * (1 - em * em));
  double aynl = em * std::sin(argpm) + temp * m.aycof;
  double xl = mm + argpm + nodem + temp * m.xlcof * axnl;

  // Kepler's equation for E + omega, by Newton's method with the step held to 0.95.
  double u = std::fmod(xl - nodem, twoPi);
  double eo1 = u;
  double step = 9999.9;
  double sineo1 = 0, coseo1 = 0;
  for (int k = 0; std::fabs(step) >= 1e-12 && k < 10; k++) {
    sineo1 = std::sin(eo1);
    coseo1 = std::cos(eo1);
    step = (u - aynl * coseo1 + axnl * sineo1 - eo1) / (1 - coseo1 * axnl - sineo1 * aynl);
    if (std::fabs(step) >= 0.95) step = step > 0 ? 0.95 : -0.95;
    eo1 += step;
  }

  // Short-period preliminaries.
  double ecose = axnl * coseo1 + aynl * sineo1;
  double esine = axnl * sineo1 - aynl * coseo1;
  double el2 = axnl * axnl + aynl * aynl;
  double pl = am * (1 - el2);
  if (pl < 0) return Sgp4State{Sgp4Error::semiLatusRectum};
  double rl = am * (1 - ecose);
  double rdotl = std::sqrt(am) * esine / rl;
  double rvdotl = std::sqrt(pl) / rl;
  double betal = std::sqrt(1 - el2);
  temp = esine / (1 + betal);
  double sinu = am / rl * (sineo1 - aynl - axnl * temp);
  double cosu = am / rl * (coseo1 - axnl + aynl * temp);
  double su = std::atan2(sinu, cosu);
  double sin2u = (cosu + cosu) * sinu;
  double cos2u = 1 - 2 * sinu * sinu;
  temp = 1 / pl;
  double temp1 = 0.5 * j2 * temp;
  double temp2 = temp1 * temp;

  // Short-period J2 terms.
  double mrt = rl * (1 - 1.5 * temp2 * betal * m.con41) + 0.5 * temp1 * m.x1mth2 * cos2u;
  su -= 0.25 * temp2 * m.x7thm1 * sin2u;
  double xnode = nodem + 1.5 * temp2 * m.cosio * sin2u;
  double xinc = m.inclination + 1.5 * temp2 * m.cosio * m.sinio * cos2u;
  double mvt = rdotl - nm * temp1 * m.x1mth2 * sin2u / xke;
  double rvdot = rvdotl + nm * temp1 * (m.x1mth2 * cos2u + 1.5 * m.con41) / xke;

  // Orientation vectors, and the state in km and km/s.
  Sgp4State state;
  double sinsu = std::sin(su), cossu = std::cos(su);
  double snod = std::sin(xnode), cnod = std::cos(xnode);
  double sini = std::sin(xinc), cosi = std::cos(xinc);
  double xmx = -snod * cosi;
  double xmy = cnod * cosi;
  const double uvec[3] = {xmx * sinsu + cnod * cossu, xmy * sinsu + snod * cossu, sini * sinsu};
  const double vvec[3] = {xmx * cossu - cnod * sinsu, xmy * cossu - snod * sinsu, sini * cossu};
  for (int i = 0; i < 3; i++) {
    state.position[i] = mrt * uvec[i] * earthRadiusKm;
    state.velocity[i] = (mvt * uvec[i] + rvdot * vvec[i]) * velocityKmPerSecond;
  }
  // Below the Earth's surface: the published model gives the state and the error both.
  if (mrt < 1) state.error = Sgp4Error::decayed;
  return state;
}
