#!/usr/bin/python3
"""Accuracy study of VELTA listings against SGP4; rewrites the tables of docs/accuracy.md.

    tools/accuracy/study.py              build, run every case, rewrite the tables
    tools/accuracy/study.py --no-build   use the programs already in build/release

For every element set, clock, crossing spacing and element age it types two
true ascending-node crossings into NODEFIT as an operator would (to the minute,
longitude to two decimals), runs VELTA at the fixed clock for every station,
and compares each row with the half-orbit SGP4 says it stands for.  Every
compared half-orbit goes to build/accuracy/halves.csv.

It then measures NODEFIT's two doubts on real crossings (a real pair that is
doubted fails the study) and types every single typing mistake of true pairs
into NODEFIT; every mistake goes to build/accuracy/mistakes.csv.
"""

import argparse
import csv
import datetime
import math
import os
import shutil
import sys
import tempfile
from multiprocessing import Pool

sys.dont_write_bytecode = True     # keep the source folder clean
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)

try:
    import sgp4   # noqa: F401
except ImportError:
    sys.exit("the study needs SGP4 for Python: apt-get install python3-sgp4, "
             "and run it with the system's /usr/bin/python3")

import cases      # noqa: E402
import doubt_tables  # noqa: E402
import doubts     # noqa: E402
import mistakes   # noqa: E402
import programs   # noqa: E402
import tables     # noqa: E402
import truth      # noqa: E402

from sgp4.api import Satrec  # noqa: E402

LISTED_LIMIT = 13.0      # degrees: VELTA lists half-orbits closer than this
MARK_LIMIT = 6.0         # degrees: and marks those closer than this


def operator_entry(base, node, orbit):
    """A true crossing as an operator types it: minute rounded, longitude to 0.01 deg."""
    t, east = node
    when = truth.to_datetime(base, t)
    typed = (when + datetime.timedelta(seconds=30)).replace(second=0, microsecond=0)
    longitude = float("%.2f" % east)
    return {"orbit": orbit, "longitude": abs(longitude),
            "letter": "E" if longitude >= 0.0 else "W",
            "year": typed.year, "month": typed.month, "day": typed.day,
            "hour": typed.hour, "minute": typed.minute}


def element_value(lines, number):
    """The number that opens a line of the element file (1-based line number)."""
    return float(lines[number - 1].split()[0])


def true_elements(ascending, k1, k2):
    """Mean nodal period (minutes) and westward node advance per orbit between two nodes."""
    period = (ascending[k2][0] - ascending[k1][0]) / (k2 - k1) * 1440.0
    advance = sum((ascending[k][1] - ascending[k + 1][1]) % 360.0 for k in range(k1, k2))
    return period, advance / (k2 - k1)


def wrap(degrees):
    return (degrees + 180.0) % 360.0 - 180.0


def descending_by_orbit(ascending, descending):
    """Descending node of each orbit: the one after that orbit's ascending node."""
    up = [t for t, _ in ascending]
    found = {}
    for t, east in descending:
        n = truth.nearest(up, t)
        if up[n] > t:
            n -= 1
        found[n] = (t, east)
    return found


def clock_text(base, t):
    return truth.to_datetime(base, t).strftime("%Y-%m-%d %H:%M:%S")


def window_truth(sat, base, ascending, descending, t_clock):
    """The clock's text, the orbits VELTA's window surely covers, and each station's halves."""
    now_day = truth.day_of_year_time(base, t_clock)
    middle = math.floor(now_day + 0.5)
    lo = middle - 1 + cases.WINDOW_MARGIN_DAYS
    hi = middle + 2 - cases.WINDOW_MARGIN_DAYS
    core = [k for k, (t, _) in enumerate(ascending)
            if lo <= truth.day_of_year_time(base, t) < hi]
    samples = truth.latitude_samples(sat, base, ascending[core[0]][0] - 0.04,
                                     ascending[core[-1] + 1][0] + 0.04)
    station_truth = {}
    for name, latitude, _ in cases.STATIONS:
        crossings = truth.latitude_crossings(sat, base, samples, latitude)
        station_truth[name] = truth.half_orbits(ascending, descending, crossings)
    return clock_text(base, t_clock), core, station_truth


def compare_listings(velta, folder, designator, clock, station_truth, core, ascending, down,
                     base, orbit0, t_elements, record):
    """VELTA at the clock for every station, each row matched to its SGP4 half-orbit.

    Orbit numbers of the rows less orbit0 are indices of `ascending`; ages at a pass
    count from t_elements.  Returns the half-orbit records and the rows that match none.
    """
    halves, unmatched = [], 0
    for name, latitude, longitude in cases.STATIONS:
        rows = programs.run_velta(velta, folder, designator, clock, latitude, longitude)
        listed = {}
        for row in rows:
            listed[(row["orbit"] - orbit0, row["direction"])] = row
        unmatched += sum(1 for key in listed
                         if key[0] in core and key not in station_truth[name])
        for key, (t, east) in station_truth[name].items():
            k, direction = key
            if k not in core:
                continue
            distance = truth.east_west_distance(east, longitude, latitude)
            row = listed.get(key)
            if row is None and abs(distance) >= LISTED_LIMIT:
                continue
            half = dict(record, station=name, latitude=latitude, orbit=orbit0 + k,
                        direction=direction, age_at_pass=t - t_elements,
                        true_distance=distance, true_listed=abs(distance) < LISTED_LIMIT,
                        true_marked=abs(distance) < MARK_LIMIT, listed=row is not None,
                        marked=row is not None and row["marked"])
            if row is not None:
                node_t, node_east = ascending[k] if direction == "A" else down[k]
                half.update({
                    "time_error": (row["overhead_time"]
                                   - truth.day_of_year_time(base, t)) * 1440.0,
                    "distance_error": row["distance"] - distance,
                    "node_time_error": (row["nodal_time"]
                                        - truth.day_of_year_time(base, node_t)) * 1440.0,
                    "node_longitude_error": wrap(
                        row["node_west"] - truth.west_positive(node_east)),
                })
            halves.append(half)
    return halves, unmatched


def satellite_truth(tle, t_first):
    """One element set's SGP4, its day base, and its nodes from t_first to past the last
    clock's window: ascending, descending, and the descending ones by orbit."""
    sat = Satrec.twoline2rv(tle["line1"], tle["line2"])
    base = truth.day_base(truth.epoch_jd(sat))
    ascending, descending = truth.nodes(sat, base, t_first, max(cases.CLOCK_DAYS) + 4.0)
    return sat, base, ascending, descending, descending_by_orbit(ascending, descending)


def study_satellite(job):
    """Every clock, spacing, age and station for one element set."""
    tle, nodefit, velta = job
    designator = tle["designator"]
    sat, base, ascending, descending, down = satellite_truth(
        tle, min(cases.CLOCK_DAYS) + 0.5 - max(cases.AGES_DAYS) - max(cases.SPACINGS_DAYS) - 1.0)
    t_epoch = truth.epoch_jd(sat) - base
    rough_period = 2.0 * math.pi / sat.no_kozai     # minutes

    # Orbit numbers count ascending nodes from the element set's revolution
    # number, brought into 10000..20000 so that they fit a 16-bit field.
    after_epoch = next(k for k, (t, _) in enumerate(ascending) if t > t_epoch)
    orbit0 = 10000 + sat.revnum % 10000 + 1 - after_epoch

    halves, derivations = [], []
    folder = tempfile.mkdtemp(prefix="accuracy-")
    try:
        for clock_day in cases.CLOCK_DAYS:
            t_clock = clock_day + 0.5
            clock, core, station_truth = window_truth(sat, base, ascending, descending, t_clock)
            for spacing in cases.SPACINGS_DAYS:
                for age in cases.AGES_DAYS:
                    k2 = max(k for k, (t, _) in enumerate(ascending) if t <= t_clock - age)
                    k1 = k2 - round(spacing * 1440.0 / rough_period)
                    first = operator_entry(base, ascending[k1], orbit0 + k1)
                    second = operator_entry(base, ascending[k2], orbit0 + k2)
                    programs.write_watch_list(folder, designator)
                    lines = programs.run_nodefit(nodefit, folder, designator, first, second)
                    period, precession = element_value(lines, 16), element_value(lines, 17)
                    true_period, true_precession = true_elements(ascending, k1, k2)
                    derivations.append({
                        "designator": designator, "clock": clock, "spacing": spacing,
                        "age": age, "orbits": k2 - k1,
                        "period_error_s": (period - true_period) * 60.0,
                        "precession_error": precession - true_precession,
                        "unmatched_rows": 0,
                    })
                    found, unmatched = compare_listings(
                        velta, folder, designator, clock, station_truth, core, ascending, down,
                        base, orbit0, ascending[k2][0],
                        {"designator": designator, "clock": clock, "spacing": spacing,
                         "age": age})
                    halves += found
                    derivations[-1]["unmatched_rows"] += unmatched
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return halves, derivations


def study_satellite_tle(job):
    """NODEFIT --tle at each age before every clock, then VELTA at every station."""
    tle, nodefit, velta = job
    designator = tle["designator"]
    sat, base, ascending, descending, down = satellite_truth(
        tle, min(cases.CLOCK_DAYS) + 0.5 - max(cases.AGES_DAYS) - 1.5)
    up = [t for t, _ in ascending]

    halves, derivations = [], []
    folder = tempfile.mkdtemp(prefix="accuracy-")
    try:
        for clock_day in cases.CLOCK_DAYS:
            t_clock = clock_day + 0.5
            clock, core, station_truth = window_truth(sat, base, ascending, descending, t_clock)
            for age in cases.AGES_DAYS:
                t_nodefit = t_clock - age
                programs.write_watch_list(folder, designator)
                lines = programs.run_nodefit_tle(nodefit, folder, designator, tle,
                                                 clock_text(base, t_nodefit))
                # The file's orbit numbers are the set's: its reference crossing tells
                # which node of the truth they count from.
                reference = truth.from_datetime(base, datetime.datetime(
                    truth.to_datetime(base, t_nodefit).year, int(element_value(lines, 4)),
                    int(element_value(lines, 5)), int(element_value(lines, 6)),
                    int(element_value(lines, 7))))
                k_ref = truth.nearest(up, reference)
                orbit0 = int(element_value(lines, 2)) - k_ref
                derivations.append({"designator": designator, "clock": clock, "age": age,
                                    "reference_minutes_off": (reference - up[k_ref]) * 1440.0,
                                    "unmatched_rows": 0})
                found, unmatched = compare_listings(
                    velta, folder, designator, clock, station_truth, core, ascending, down,
                    base, orbit0, t_nodefit,
                    {"designator": designator, "clock": clock, "spacing": "tle", "age": age})
                halves += found
                derivations[-1]["unmatched_rows"] += unmatched
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return halves, derivations


def whole_day_trap(nodefit):
    """Two crossings a whole day apart, the second typed at 12:00 and at 11:59.

    Its true time is 11:59:42 and its node 0.07 degrees short of a full turn, so
    typed at 12:00 the elapsed time says one whole day while the longitudes say
    just under one: the node advance comes out a turn too large.
    """
    first = {"orbit": 100, "longitude": 100.0, "letter": "W", "year": 2026,
             "month": 3, "day": 10, "hour": 12, "minute": 0}
    found = []
    folder = tempfile.mkdtemp(prefix="accuracy-")
    try:
        for hour, minute in ((12, 0), (11, 59)):
            second = dict(first, orbit=114, longitude=99.93, day=11, hour=hour, minute=minute)
            programs.write_watch_list(folder, "F8")
            lines = programs.run_nodefit(nodefit, folder, "F8", first, second)
            found.append(("%02d:%02d" % (hour, minute), element_value(lines, 17)))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return found


def write_csv(path, records):
    keys = []
    for record in records:
        keys.extend(k for k in record if k not in keys)
    with open(path, "w", newline="") as f:
        writer = csv.DictWriter(f, fieldnames=keys)
        writer.writeheader()
        writer.writerows(records)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--no-build", action="store_true",
                        help="use the programs already built in build/release")
    parser.add_argument("--jobs", type=int, default=2, help="element sets run at once")
    args = parser.parse_args()

    if args.no_build:
        nodefit, velta = programs.programs_in(ROOT)
    else:
        nodefit, velta = programs.build(ROOT)
    if programs.faketime_library() is None:
        sys.exit("libfaketime is needed to give VELTA a fixed clock (apt-get install libfaketime)")

    sets = truth.read_tles(os.path.join(HERE, "tles.txt"))
    plain = [{k: v for k, v in tle.items() if k != "sat"} for tle in sets]
    jobs = [(tle, nodefit, velta) for tle in plain]
    with Pool(args.jobs) as pool:
        results = pool.map(study_satellite, jobs)
        measured = pool.map(doubts.measure_satellite, plain)
        pair_jobs = [(nodefit, m["designator"], spacing, first, second, age, earlier.get(age))
                     for m in measured
                     for spacing, first, second, earlier in m["mistake_pairs"]
                     for age in (None,) + cases.EARLIER_FILE_AGES_DAYS]
        records = [r for rs in pool.map(mistakes.study_pair, pair_jobs) for r in rs]
        tle_results = pool.map(study_satellite_tle, jobs)
    halves = [h for r in results for h in r[0]]
    derivations = [d for r in results for d in r[1]]
    tle_halves = [h for r in tle_results for h in r[0]]
    tle_derivations = [d for r in tle_results for d in r[1]]

    out = os.path.join(ROOT, "build", "accuracy")
    os.makedirs(out, exist_ok=True)
    write_csv(os.path.join(out, "halves.csv"), halves)
    write_csv(os.path.join(out, "derivations.csv"), derivations)
    write_csv(os.path.join(out, "mistakes.csv"), records)
    write_csv(os.path.join(out, "tle-halves.csv"), tle_halves)
    write_csv(os.path.join(out, "tle-derivations.csv"), tle_derivations)

    doc = os.path.join(ROOT, "docs", "accuracy.md")
    tables.rewrite(doc, tables.render(halves, derivations, sets, whole_day_trap(nodefit),
                                     tle_halves, tle_derivations))
    tables.rewrite(doc, doubt_tables.render(measured, records),
                   tables.DOUBTS_BEGIN, tables.DOUBTS_END)
    without = sum(1 for r in records if not r["with_file"])
    print("%d half-orbits compared, %d derivations, %d typing mistakes typed without the earlier "
          "file and beside each of %d; tables rewritten in docs/accuracy.md"
          % (len(halves), len(derivations), without, len(cases.EARLIER_FILE_AGES_DAYS)))
    # Every failure is named before the run ends, so that one run shows all of them.
    failures = tables.tle_failures(halves, tle_halves)
    unmatched = sum(d["unmatched_rows"] for d in tle_derivations)
    if unmatched:
        failures.append("%d rows from NODEFIT --tle match no SGP4 half-orbit" % unmatched)
    if failures:
        failures = ["the published set's listings break their bounds: " + "; ".join(failures)]
    doubted = sum(m["pace"]["doubted"] + m["pace"]["far_apart"] + m["file"]["doubted"]
                  + m["period"]["doubted"] for m in measured)
    beyond = [r for r in doubt_tables.beyond_goal(records)
              if r["with_file"] and r["file_age"] >= cases.GOAL_FROM_FILE_AGE_DAYS]
    if doubted:
        failures.append("%d real pairs or crossings are doubted: the bounds of the checks do "
                        "not hold" % doubted)
    if beyond:
        failures.append("%d typing mistakes written beside an earlier file %d to %d days old move the listing "
                        "beyond a 2-minute slip's: the checks do not hold the goal"
                        % (len(beyond), cases.GOAL_FROM_FILE_AGE_DAYS,
                           max(cases.EARLIER_FILE_AGES_DAYS)))
    if failures:
        sys.exit("\n".join(failures))


if __name__ == "__main__":
    main()
