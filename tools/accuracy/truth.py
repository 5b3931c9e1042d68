"""SGP4 truth: where a satellite really crosses the equator and a station's latitude.

Times are days since `base`, a Julian date at 0h UTC (kept apart from the
offset so that double precision holds to a few microseconds).  Positions are
turned from the propagator's TEME frame into Earth-fixed coordinates by the
Greenwich mean sidereal angle (IAU 1982, the angle SGP4 itself is built on);
UT1 is taken equal to UTC and polar motion is left out, both of which move a
ground track by a few metres only.  Latitudes are geodetic on WGS-84, the
latitude a station's position is given in.
"""

import datetime
import math

from sgp4.api import Satrec
from sgp4.propagation import gstime

WGS84_A = 6378.137                       # km
WGS84_F = 1.0 / 298.257223563
WGS84_E2 = WGS84_F * (2.0 - WGS84_F)

SCAN_STEP_DAYS = 1.0 / 1440.0            # one minute: well inside a half-orbit
REFINE_STEPS = 40                        # bisection halvings: below a microsecond

UNIX_EPOCH_JD = 2440587.5


def read_tles(path):
    """Element sets of a file of blocks: '<designator> <name>  [src]', line 1, line 2."""
    lines = [l.rstrip("\r\n") for l in open(path, encoding="ascii")]
    lines = [l for l in lines if l.strip() and not l.startswith("#")]
    sets = []
    for i in range(0, len(lines) - 2, 3):
        title, line1, line2 = lines[i], lines[i + 1], lines[i + 2]
        if not (line1.startswith("1 ") and line2.startswith("2 ")):
            raise ValueError("element set out of step at: " + title)
        designator, _, rest = title.partition(" ")
        source = rest[rest.rfind("[") + 1:rest.rfind("]")] if "[" in rest else ""
        name = rest[:rest.rfind("[")].strip() if "[" in rest else rest.strip()
        sat = Satrec.twoline2rv(line1, line2)
        sets.append({"designator": designator, "name": name, "source": source,
                     "line1": line1, "line2": line2, "sat": sat})
    return sets


def epoch_jd(sat):
    return sat.jdsatepoch + sat.jdsatepochF


def day_base(jd):
    """Julian date of 0h UTC of the day holding jd."""
    return math.floor(jd - 0.5) + 0.5


def to_datetime(base, t):
    return (datetime.datetime(1970, 1, 1)
            + datetime.timedelta(days=(base - UNIX_EPOCH_JD) + t))


def from_datetime(base, when):
    return (when - datetime.datetime(1970, 1, 1)).total_seconds() / 86400.0 \
        - (base - UNIX_EPOCH_JD)


def day_of_year_time(base, t):
    """The programs' day-of-year time: 1 January 0h is 1.0."""
    when = to_datetime(base, t)
    start = datetime.datetime(when.year, 1, 1)
    return 1.0 + (when - start).total_seconds() / 86400.0


def earth_fixed(sat, base, t):
    """Earth-fixed position (km) at base + t; TEME turned about the pole by GMST."""
    err, r, _ = sat.sgp4(base, t)
    if err != 0:
        raise RuntimeError("SGP4 error %d at t=%.5f" % (err, t))
    g = gstime(base + t)
    c, s = math.cos(g), math.sin(g)
    return (c * r[0] + s * r[1], -s * r[0] + c * r[1], r[2])


def geodetic(x, y, z):
    """Geodetic latitude and east longitude, degrees, of an Earth-fixed point."""
    p = math.hypot(x, y)
    lat = math.atan2(z, p * (1.0 - WGS84_E2))
    for _ in range(6):
        s = math.sin(lat)
        n = WGS84_A / math.sqrt(1.0 - WGS84_E2 * s * s)
        lat = math.atan2(z + WGS84_E2 * n * s, p)
    return math.degrees(lat), math.degrees(math.atan2(y, x))


def sub_point(sat, base, t):
    return geodetic(*earth_fixed(sat, base, t))


def refine(f, t0, t1):
    """Root of f between t0 and t1 (f(t0) < 0 <= f(t1) or the reverse), by halving."""
    f0 = f(t0)
    for _ in range(REFINE_STEPS):
        tm = 0.5 * (t0 + t1)
        fm = f(tm)
        if (fm < 0.0) == (f0 < 0.0):
            t0, f0 = tm, fm
        else:
            t1 = tm
    return 0.5 * (t0 + t1)


def nodes(sat, base, t0, t1):
    """Equator crossings in [t0, t1]: lists of (t, east longitude), ascending and descending."""
    height = lambda t: earth_fixed(sat, base, t)[2]
    ascending, descending = [], []
    ta, za = t0, height(t0)
    while ta < t1:
        tb = ta + SCAN_STEP_DAYS
        zb = height(tb)
        if za < 0.0 <= zb or za >= 0.0 > zb:
            t = refine(height, ta, tb)
            lon = sub_point(sat, base, t)[1]
            (ascending if zb >= 0.0 else descending).append((t, lon))
        ta, za = tb, zb
    return ascending, descending


def latitude_samples(sat, base, t0, t1):
    """Geodetic latitude every scan step over [t0, t1], for latitude_crossings."""
    samples = []
    t = t0
    while t <= t1:
        samples.append((t, sub_point(sat, base, t)[0]))
        t += SCAN_STEP_DAYS
    return samples


def latitude_crossings(sat, base, samples, latitude):
    """Times the sub-satellite point crosses `latitude`: (t, east longitude, rising)."""
    f = lambda t: sub_point(sat, base, t)[0] - latitude
    found = []
    for (ta, la), (tb, lb) in zip(samples, samples[1:]):
        da, db = la - latitude, lb - latitude
        if (da < 0.0) != (db < 0.0):
            t = refine(f, ta, tb)
            found.append((t, sub_point(sat, base, t)[1], db >= 0.0))
    return found


def nearest(times, t):
    """Index of the value in the sorted list `times` nearest to t."""
    lo, hi = 0, len(times) - 1
    while hi - lo > 1:
        mid = (lo + hi) // 2
        if times[mid] <= t:
            lo = mid
        else:
            hi = mid
    return lo if abs(times[lo] - t) <= abs(times[hi] - t) else hi


def half_orbits(ascending, descending, crossings):
    """Give each latitude crossing its half-orbit.

    A rising crossing belongs to the ascending half of the orbit whose ascending
    node is nearest (after it in the north, before it in the south); a falling
    one to the descending half of the orbit whose descending node is nearest.
    The descending half carries the index of the ascending node before it.
    Returns {(ascending node index, 'A' or 'D'): (t, east longitude)}.
    """
    up = [t for t, _ in ascending]
    down = [t for t, _ in descending]
    halves = {}
    for t, lon, rising in crossings:
        if rising:
            halves[(nearest(up, t), "A")] = (t, lon)
        else:
            td = down[nearest(down, t)]
            n = nearest(up, td)
            if up[n] > td:
                n -= 1
            halves[(n, "D")] = (t, lon)
    return halves


def west_positive(east):
    """East longitude to the programs' west-positive 0..360."""
    return (-east) % 360.0


def east_west_distance(track_east, station_east, latitude):
    """Signed degrees at the station's latitude, positive when the track lies west."""
    d = (west_positive(track_east) - west_positive(station_east) + 180.0) % 360.0 - 180.0
    return d * math.cos(math.radians(latitude))
