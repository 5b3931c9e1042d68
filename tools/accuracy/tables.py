"""Statistics of the compared half-orbits, as Markdown tables for docs/accuracy.md."""

import math

import cases

BEGIN = "<!-- study tables: written by tools/accuracy/study.py, do not edit by hand -->"
END = "<!-- end of study tables -->"
DOUBTS_BEGIN = "<!-- doubt tables: written by tools/accuracy/study.py, do not edit by hand -->"
DOUBTS_END = "<!-- end of doubt tables -->"


def percentile(values, p):
    """Nearest-rank percentile of a list (p in 0..100)."""
    ordered = sorted(values)
    if not ordered:
        return float("nan")
    rank = max(1, math.ceil(p / 100.0 * len(ordered)))
    return ordered[rank - 1]


def median(values):
    ordered = sorted(values)
    n = len(ordered)
    if n == 0:
        return float("nan")
    return ordered[n // 2] if n % 2 else 0.5 * (ordered[n // 2 - 1] + ordered[n // 2])


def spread(values, digits):
    """'median / 95th / max' of the absolute values."""
    a = [abs(v) for v in values]
    if not a:
        return "-"
    f = "%%.%df" % digits
    return " / ".join(f % x for x in (median(a), percentile(a, 95), max(a)))


def cell_table(halves, field, digits, title):
    """Ages down, spacings across; each cell median / 95th percentile / maximum of |field|."""
    head = "| element age | " + " | ".join(
        "spacing %d day%s" % (s, "" if s == 1 else "s") for s in cases.SPACINGS_DAYS) + " |"
    lines = ["**%s** (median / 95th percentile / maximum of the absolute error)" % title, "",
             head, "|---|" + "---|" * len(cases.SPACINGS_DAYS)]
    for age in cases.AGES_DAYS:
        cells = []
        for spacing in cases.SPACINGS_DAYS:
            values = [h[field] for h in halves
                      if h["listed"] and h["age"] == age and h["spacing"] == spacing]
            cells.append(spread(values, digits))
        lines.append("| %d days | %s |" % (age, " | ".join(cells)))
    return lines


def agreement(group):
    """Counts of one group of half-orbits: truly within 13, missed, added, marks."""
    truly = sum(1 for h in group if h["true_listed"])
    missed = sum(1 for h in group if h["true_listed"] and not h["listed"])
    added = sum(1 for h in group if h["listed"] and not h["true_listed"])
    mark_missed = sum(1 for h in group if h["true_marked"] and not h["marked"])
    mark_false = sum(1 for h in group if h["marked"] and not h["true_marked"])
    agree = sum(1 for h in group if h["marked"] == h["true_marked"])
    share = 100.0 * agree / len(group) if group else float("nan")
    return truly, missed, added, mark_missed, mark_false, share


def agreement_table(halves):
    lines = ["**Listing and 6-degree mark against the truth**", "",
             "| spacing | element age | true passes within 13 deg | missed | added "
             "| marks missing | marks false | mark agrees |",
             "|---|---|---|---|---|---|---|---|"]
    for spacing in cases.SPACINGS_DAYS:
        for age in cases.AGES_DAYS:
            group = [h for h in halves if h["spacing"] == spacing and h["age"] == age]
            truly, missed, added, mark_missed, mark_false, share = agreement(group)
            lines.append("| %d d | %d d | %d | %d | %d | %d | %d | %.1f %% |"
                         % (spacing, age, truly, missed, added, mark_missed, mark_false, share))
    return lines


def signed_median(values, digits):
    return ("%%+.%df" % digits) % median(values) if values else "-"


def bias_by_direction(rows, field, digits):
    """Median signed error of the ascending and of the descending rows, 'A / D'."""
    return " / ".join(signed_median([h[field] for h in rows if h["direction"] == d], digits)
                      for d in ("A", "D"))


def station_table(halves):
    """Per station, all cases pooled: the bias shows the fixed geometry of the model."""
    lines = ["**By station, all spacings and ages pooled** (bias = median of the signed "
             "error of ascending / descending rows; error = median / 95th percentile of the "
             "absolute error)",
             "",
             "| station | latitude | rows | time bias A / D, min | time error, min "
             "| distance bias A / D, deg | distance error, deg | missed | added |",
             "|---|---|---|---|---|---|---|---|---|"]
    for name, latitude, _ in cases.STATIONS:
        group = [h for h in halves if h["station"] == name]
        rows = [h for h in group if h["listed"]]
        t = [abs(h["time_error"]) for h in rows]
        d = [abs(h["distance_error"]) for h in rows]
        _, missed, added, _, _, _ = agreement(group)
        lines.append("| %s | %.2f | %d | %s | %.1f / %.1f | %s | %.2f / %.2f | %d | %d |" % (
            name, latitude, len(rows), bias_by_direction(rows, "time_error", 1),
            median(t), percentile(t, 95), bias_by_direction(rows, "distance_error", 2),
            median(d), percentile(d, 95), missed, added))
    return lines


def satellite_table(halves, sets):
    """Per element set, all cases pooled: the fixed 81.17 degrees fits some orbits better."""
    lines = ["**By element set, stations at 60 degrees north or more, all cases pooled** (bias = "
             "median of the signed distance error of ascending / descending rows)", "",
             "| element set | inclination, deg | rows | distance bias A / D, deg "
             "| distance error, deg (median / 95th) |",
             "|---|---|---|---|---|"]
    for tle in sets:
        rows = [h for h in halves if h["designator"] == tle["designator"] and h["listed"]
                and h["latitude"] >= 60.0]
        d = [abs(h["distance_error"]) for h in rows]
        lines.append("| %s | %.2f | %d | %s | %.2f / %.2f |" % (
            tle["designator"], float(tle["line2"][8:16]), len(rows),
            bias_by_direction(rows, "distance_error", 2), median(d), percentile(d, 95)))
    return lines


def derivation_table(derivations):
    lines = ["**Elements derived from the typed crossings** (absolute error against the "
             "mean of SGP4 over the same orbits: median / 95th percentile / maximum)", "",
             "| spacing | orbits between crossings | period error, seconds "
             "| precession error, deg per orbit |",
             "|---|---|---|---|"]
    for spacing in cases.SPACINGS_DAYS:
        group = [d for d in derivations if d["spacing"] == spacing]
        orbits = sorted(set(d["orbits"] for d in group))
        lines.append("| %d d | %s | %s | %s |" % (
            spacing, ", ".join(str(o) for o in orbits),
            spread([d["period_error_s"] for d in group], 3),
            spread([d["precession_error"] for d in group], 5)))
    return lines


def trap_table(trap):
    lines = ["**Crossings a whole day apart** (orbit 100 at 100.00 W on 10 March 12:00, "
             "orbit 114 at 99.93 W on 11 March, true time 11:59:42; true precession about "
             "25.71 degrees per orbit)", "",
             "| second crossing typed at | precession from NODEFIT, deg per orbit |",
             "|---|---|"]
    lines += ["| %s | %.5f |" % (typed, precession) for typed, precession in trap]
    return lines


# What the published set's elements must hold to through VELTA, at every age.
TLE_TIME_P95_LIMIT = 1.2       # minutes
TLE_TIME_MAX_LIMIT = 2.5       # minutes


def tle_rows(halves, tle_halves):
    """By age: the typed pair a week apart and the published set, overhead time and distance."""
    rows = []
    for age in cases.AGES_DAYS:
        typed = [h for h in halves if h["listed"] and h["age"] == age
                 and h["spacing"] == max(cases.SPACINGS_DAYS)]
        tle = [h for h in tle_halves if h["listed"] and h["age"] == age]
        rows.append((age, typed, tle))
    return rows


def tle_failures(halves, tle_halves):
    """The bounds the published set's listings break, in words; empty when they hold."""
    failures = []
    for age, typed, tle in tle_rows(halves, tle_halves):
        times = [abs(h["time_error"]) for h in tle]
        distances = [abs(h["distance_error"]) for h in tle]
        typed_distances = [abs(h["distance_error"]) for h in typed]
        if not times:
            failures.append("%d days: nothing listed" % age)
            continue
        if percentile(times, 95) > TLE_TIME_P95_LIMIT:
            failures.append("%d days: overhead time p95 %.2f minutes" % (age, percentile(times, 95)))
        if max(times) > TLE_TIME_MAX_LIMIT:
            failures.append("%d days: an overhead time %.2f minutes off" % (age, max(times)))
        if typed_distances and round(percentile(distances, 95), 2) > round(
                percentile(typed_distances, 95), 2):
            failures.append("%d days: distance p95 %.2f degrees, beyond the typed pair's %.2f"
                            % (age, percentile(distances, 95), percentile(typed_distances, 95)))
    return failures


def tle_table(halves, tle_halves, tle_derivations):
    spacing = max(cases.SPACINGS_DAYS)
    lines = ["**The published element set through NODEFIT --tle, beside the typed pair %d days "
             "apart** (%d runs of NODEFIT --tle; median / 95th percentile / maximum of the "
             "absolute error)" % (spacing, len(tle_derivations)), "",
             "| element age | overhead time, typed pair, min | overhead time, TLE, min "
             "| distance, typed pair, deg | distance, TLE, deg |",
             "|---|---|---|---|---|"]
    for age, typed, tle in tle_rows(halves, tle_halves):
        lines.append("| %d days | %s | %s | %s | %s |" % (
            age, spread([h["time_error"] for h in typed], 2),
            spread([h["time_error"] for h in tle], 2),
            spread([h["distance_error"] for h in typed], 2),
            spread([h["distance_error"] for h in tle], 2)))
    return lines


def render(halves, derivations, sets, trap, tle_halves=(), tle_derivations=()):
    counts = "%d element sets (%s), %d clocks each, %d stations; %d derivations, " \
             "%d half-orbits compared, %d VELTA rows compared; %d VELTA rows matched no " \
             "SGP4 half-orbit." % (
                 len(sets), ", ".join(s["designator"] for s in sets), len(cases.CLOCK_DAYS),
                 len(cases.STATIONS), len(derivations), len(halves),
                 sum(1 for h in halves if h["listed"]),
                 sum(d["unmatched_rows"] for d in derivations))
    parts = [[counts], derivation_table(derivations),
             cell_table(halves, "time_error", 1, "Overhead time error, minutes"),
             cell_table(halves, "distance_error", 2, "Distance error, degrees"),
             agreement_table(halves),
             cell_table(halves, "node_time_error", 1, "Nodal time error, minutes"),
             cell_table(halves, "node_longitude_error", 2, "Node longitude error, degrees"),
             station_table(halves), satellite_table(halves, sets), trap_table(trap)]
    if tle_halves:
        parts.insert(2, tle_table(halves, tle_halves, tle_derivations))
    return "\n\n".join("\n".join(p) for p in parts)


def rewrite(path, body, begin=BEGIN, end=END):
    """Replace the text between two markers of the document, or append it."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    block = begin + "\n\n" + body + "\n\n" + end
    if begin in text and end in text:
        head, rest = text.split(begin, 1)
        text = head + block + rest.split(end, 1)[1]
    else:
        text = text.rstrip("\n") + "\n\n" + block + "\n"
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
