#!/usr/bin/python3
# Writes the SGP4 fixtures the tests compare with, from Debian's python3-sgp4 run as an
# oracle (apt-get install python3-sgp4); run once by hand from the project's top folder,
# never by the tests:
#   tests/fixtures/sgp4-verification.txt  the published verification set: each element
#       set, its fields, and either its expected states (the published output at every
#       listed time), the first error the oracle meets, or that it is deep space
#   tests/fixtures/weather-nodes.txt      the oracle's ascending nodes of the sets of
#       tests/fixtures/weather.tle from a day before each epoch to three days after
# Only facts are written: element sets, states and node times.
import math
import os
from sgp4.api import Satrec, WGS72

PACKAGE = os.path.dirname(__import__("sgp4").__file__)
HERE = "tests/fixtures"


def implied(text):
    """A field written with an implied decimal point and an exponent: ' 12345-3'."""
    text = text.strip()
    if not text:
        return 0.0
    sign = -1.0 if text[0] == "-" else 1.0
    text = text.lstrip("+-")
    mantissa, exponent = text[:-2], text[-2:]
    return sign * float("0." + mantissa.strip()) * 10.0 ** int(exponent)


def fields(line1, line2):
    """The set's fields by the format's columns."""
    yy = int(line1[18:20])
    return [
        1900 + yy if yy >= 57 else 2000 + yy,
        float(line1[20:32]),
        float(line1[33:43]),
        implied(line1[44:52]),
        implied(line1[53:61]),
        float(line2[8:16]),
        float(line2[17:25]),
        float("0." + line2[26:33].strip()),
        float(line2[34:42]),
        float(line2[43:51]),
        float(line2[52:63]),
        int(line2[63:68]),
    ]


def set_lines(out, name, line1, line2):
    out.append("set " + name)
    out.append("line1 " + line1)
    out.append("line2 " + line2)
    out.append("fields " + " ".join(repr(v) for v in fields(line1, line2)))


def published_states():
    """The expected output: catalogue number -> list of (minutes, x, y, z, vx, vy, vz)."""
    states, current = {}, None
    for line in open(os.path.join(PACKAGE, "tcppver.out")):
        words = line.split()
        if len(words) == 2 and words[1] == "xx":
            current = states.setdefault(int(words[0]), [])
        elif words and current is not None:
            current.append([float(w) for w in words[:7]])
    return states


def verification():
    out = ["# The published SGP4 verification set: per set its two lines and fields (epoch",
           "# year, epoch day, ndot/2, nddot/6, bstar, inclination, right ascension,",
           "# eccentricity, argument of perigee, mean anomaly, mean motion, revolution),",
           "# then 'deep' (period 225 minutes or more), or 'state' rows (minutes since",
           "# epoch, TEME km and km/s) as published, and 'error minutes code' where the",
           "# model first refuses."]
    states = published_states()
    seen = set()
    lines = [l.rstrip("\n") for l in open(os.path.join(PACKAGE, "SGP4-VER.TLE"))]
    for i, line in enumerate(lines):
        if not line.startswith("1 "):
            continue
        line1, rest = line[:69], lines[i + 1]
        line2, times = rest[:69], [float(w) for w in rest[69:].split()]
        catalogue = int(line1[2:7])
        sat = Satrec.twoline2rv(line1, line2, WGS72)
        # The last set repeats a deep-space one with another span; it is left out.
        if catalogue in seen:
            continue
        seen.add(catalogue)
        set_lines(out, "%05d" % catalogue, line1, line2)
        if sat.method == "d":
            out.append("deep")
            continue
        start, stop, step = times
        published = {round(s[0], 6): s for s in states.get(catalogue, [])}
        error = 0
        listed = [0.0] + [start + k * step for k in range(int(round((stop - start) / step)) + 1)]
        for t in sorted(set(listed)):
            e, r, v = sat.sgp4_tsince(t)
            if e != 0:
                out.append("error %.8f %d" % (t, e))
                error = e
                break
            s = published.get(round(t, 6))
            if s is not None:
                out.append("state " + " ".join("%.8f" % x for x in s[:4]) + " " +
                           " ".join("%.9f" % x for x in s[4:]))
        if error == 0 and stop not in listed:
            e, r, v = sat.sgp4_tsince(stop)
            if e != 0:
                out.append("error %.8f %d" % (stop, e))
    return out


def gmst(unix):
    """Greenwich mean sidereal time, IAU-82, radians; UT1 taken as UTC."""
    centuries = (unix / 86400.0 + 2440587.5 - 2451545.0) / 36525.0
    seconds = (-6.2e-6 * centuries ** 3 + 0.093104 * centuries ** 2 +
               (876600.0 * 3600 + 8640184.812866) * centuries + 67310.54841)
    return math.fmod(seconds * math.pi / 43200.0, 2 * math.pi) % (2 * math.pi)


def nodes():
    out = ["# Ascending nodes by the oracle: per set its two lines and fields (as in",
           "# sgp4-verification.txt) and the search span in UTC seconds since 1970, then",
           "# 'node' rows: UTC seconds since 1970 (the root, to a microsecond), West",
           "# longitude in degrees, the revolution number (the set's, plus one at each node",
           "# after the epoch, minus one at each before the node that begins the epoch's)."]
    lines = [l.rstrip("\r\n") for l in open(os.path.join(HERE, "weather.tle"))]
    for i in range(0, len(lines) - 2, 3):
        name, line1, line2 = lines[i].strip(), lines[i + 1], lines[i + 2]
        sat = Satrec.twoline2rv(line1, line2, WGS72)
        f = fields(line1, line2)
        year, day = f[0], f[1]
        days1970 = (year - 1970) * 365 + (year - 1969) // 4  # every fourth: 1970 to 2099
        epoch = (days1970 + day - 1) * 86400.0
        set_lines(out, name, line1, line2)
        start, stop = epoch - 86400.0, epoch + 3 * 86400.0
        out.append("span %.1f %.1f" % (start, stop))
        z = lambda unix: sat.sgp4_tsince((unix - epoch) / 60.0)[1][2]
        found = []
        t, step = epoch - 2 * 86400.0, 60.0
        while t < stop:
            if z(t) < 0 <= z(t + step):
                lo, hi = t, t + step
                while hi - lo > 1e-6:
                    mid = 0.5 * (lo + hi)
                    if z(mid) < 0:
                        lo = mid
                    else:
                        hi = mid
                root = 0.5 * (lo + hi)
                r = sat.sgp4_tsince((root - epoch) / 60.0)[1]
                west = math.degrees(gmst(root) - math.atan2(r[1], r[0])) % 360.0
                found.append((root, west))
            t += step
        before = [n for n in found if n[0] <= epoch]
        for k, (root, west) in enumerate(found):
            revolution = f[11] + k - (len(before) - 1)
            if start <= root < stop:
                out.append("node %.6f %.7f %d" % (root, west, revolution))
    return out


for name, text in (("sgp4-verification.txt", verification()), ("weather-nodes.txt", nodes())):
    with open(os.path.join(HERE, name), "w") as f:
        f.write("\n".join(text) + "\n")
