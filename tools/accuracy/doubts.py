"""How close real crossings come to NODEFIT's doubts.

For one element set: every pair of true ascending nodes 1 to 14 days apart,
typed as an operator types them, against the Sun's pace and the longest
spacing; and every true node typed after an earlier element file, derived from
true nodes 1 to 7 days apart, against where that file puts it, up to 30 + 14
days from the file's crossing: the first crossing of a pair makes the check
when it lies within 30 days, and the second, up to 14 days later, is held to
its own slack.  Each crossing is checked on its own, so a real pair is doubted
exactly when one of its crossings is.  A real pair or crossing that is doubted
is a fault of the checks' bounds, not of the operator.  And every real pair 1 to 14
days apart whose first crossing follows such a file within 30 days, its period against the
file's.
"""

import math

import cases
import checks
import truth

SPAN_DAYS = (-46.0, 20.0)        # true nodes around the element set's epoch
PAIR_DAYS = (1, 14)              # days between the two crossings of a pair
FILE_PAIR_DAYS = range(1, 8)     # days between the two crossings of an earlier file


def typed_nodes(sat, entry):
    """Every true ascending node of the span, typed; orbit numbers as the study counts them."""
    base = truth.day_base(truth.epoch_jd(sat))
    t_epoch = truth.epoch_jd(sat) - base
    ascending, _ = truth.nodes(sat, base, *SPAN_DAYS)
    after_epoch = next(k for k, (t, _) in enumerate(ascending) if t > t_epoch)
    orbit0 = 10000 + sat.revnum % 10000 + 1 - after_epoch
    return [entry(base, node, orbit0 + k) for k, node in enumerate(ascending)]


def pace_of_pairs(typed, rough_period):
    """Every pair 1 to 14 days apart (each whole number of orbits in that span)."""
    lo = round(PAIR_DAYS[0] * 1440.0 / rough_period)
    hi = round(PAIR_DAYS[1] * 1440.0 / rough_period)
    found = {"pairs": 0, "doubted": 0, "worst_used": 0.0, "worst_offset": 0.0,
             "worst_bound": 0.0, "worst_orbits": 0, "largest_offset": 0.0,
             "longest_period": 0.0, "longest_days": 0.0, "far_apart": 0}
    for orbits in range(lo, hi + 1):
        bound = checks.pace_bound(orbits)
        for k in range(len(typed) - orbits):
            period, precession = checks.derive(typed[k], typed[k + orbits])
            offset = abs(precession - period / 4.0)
            used = checks.pace_used(period, precession, orbits)
            found["pairs"] += 1
            found["doubted"] += used > 1.0
            found["longest_period"] = max(found["longest_period"], period)
            days = checks.spacing_days(typed[k], typed[k + orbits])
            found["longest_days"] = max(found["longest_days"], days)
            found["far_apart"] += days > checks.LONGEST_SPACING_DAYS
            found["largest_offset"] = max(found["largest_offset"], offset)
            if used > found["worst_used"]:
                found.update(worst_used=used, worst_offset=offset, worst_bound=bound,
                             worst_orbits=orbits)
    return found


def crossings_against_files(typed, rough_period):
    """Every node after an earlier file's second crossing, within 30 + 14 days of its first;
    the worst share of the slack is kept apart for the nodes within 30 days."""
    reach = checks.FILE_LONGEST_AGE + checks.FILE_LATER_REACH
    found = {"files": 0, "crossings": 0, "doubted": 0, "worst_used": 0.0,
             "worst_used_within": 0.0, "worst_minutes": 0.0, "worst_degrees": 0.0,
             "oldest": 0.0}
    days = [checks.typed_days(c) for c in typed]
    for file_days in FILE_PAIR_DAYS:
        orbits = round(file_days * 1440.0 / rough_period)
        for k1 in range(len(typed) - orbits - 1):
            k2 = k1 + orbits
            elements = checks.element_file(typed[k1], typed[k2])
            found["files"] += 1
            for k in range(k2 + 1, len(typed)):
                reference = checks.reference_days(elements, typed[k])
                age = abs(days[k] - reference)
                if age > reach:
                    break
                minutes, degrees, slack_minutes, slack_degrees = checks.file_offsets(
                    elements, typed[k], reference)
                used = max(abs(minutes) / slack_minutes, abs(degrees) / slack_degrees)
                found["crossings"] += 1
                found["doubted"] += used > 1.0
                found["oldest"] = max(found["oldest"], age)
                found["worst_minutes"] = max(found["worst_minutes"], abs(minutes))
                found["worst_degrees"] = max(found["worst_degrees"], abs(degrees))
                found["worst_used"] = max(found["worst_used"], used)
                if age <= checks.FILE_LONGEST_AGE:
                    found["worst_used_within"] = max(found["worst_used_within"], used)
    return found


def periods_against_files(typed, rough_period):
    """Every real pair 1 to 14 days apart whose first crossing lies from an earlier file's
    second up to 30 days after the file's first, against the file's period (checks.period_used,
    its arithmetic inlined here for the 30 million pairs; the file's crossing year is the
    pair's, as it is for every pair of the span)."""
    reach = round(checks.FILE_LONGEST_AGE * 1440.0 / rough_period)
    pair_orbits = sorted({round(d * 1440.0 / rough_period)
                          for d in range(PAIR_DAYS[0], PAIR_DAYS[1] + 1)})
    days = [checks.typed_days(c) for c in typed]
    n = len(days)
    found = {"files": 0, "pairs": 0, "doubted": 0, "worst_used": 0.0, "worst_pair": 0,
             "worst_span": 0}
    for file_days in FILE_PAIR_DAYS:
        file_orbits = round(file_days * 1440.0 / rough_period)
        for n_p in pair_orbits:
            periods = [(days[k + n_p] - days[k]) * 1440.0 / n_p for k in range(n - n_p)]
            for k1 in range(n - file_orbits):
                written = float("%.5f" % ((days[k1 + file_orbits] - days[k1]) * 1440.0
                                          / file_orbits))
                if n_p == pair_orbits[0]:
                    found["files"] += 1
                for k in range(k1 + file_orbits, min(n - n_p, k1 + reach + 1)):
                    span = k - k1 if k - k1 > file_orbits else file_orbits
                    earlier = ((days[k] - days[k1]) * 1440.0 / span if k - k1 > file_orbits
                               else written)
                    slack = (1.0 / n_p + 1.0 / span
                             + checks.PERIOD_DRIFT_PER_DAY * (days[k + n_p] - days[k1]))
                    used = abs(periods[k] - earlier) / slack
                    found["pairs"] += 1
                    if used > 1.0:
                        found["doubted"] += 1
                    if used > found["worst_used"]:
                        found.update(worst_used=used, worst_pair=n_p, worst_span=span)
    return found


def measure_satellite(job):
    """Both measurements for one element set (a pool job: the set without its Satrec)."""
    from sgp4.api import Satrec
    import study   # the operator's typing; study imports this module in turn
    tle = job
    sat = Satrec.twoline2rv(tle["line1"], tle["line2"])
    typed = typed_nodes(sat, study.operator_entry)
    rough_period = 2.0 * math.pi / sat.no_kozai
    return {"designator": tle["designator"], "pace": pace_of_pairs(typed, rough_period),
            "file": crossings_against_files(typed, rough_period),
            "period": periods_against_files(typed, rough_period),
            "mistake_pairs": mistake_pairs(sat, typed, rough_period)}


def mistake_pairs(sat, typed, rough_period):
    """The true pairs whose typing mistakes the study types, each with its earlier pairs by
    the file's age: [(spacing, first, second, {age: (earlier first, earlier second)})].

    The earlier file's first crossing lies `age` days (the nearest whole number of orbits)
    before the pair's first, and its second the file's spacing after it, or the age when
    that is shorter: at 1 and 2 days the file's second crossing is the pair's first."""
    base = truth.day_base(truth.epoch_jd(sat))
    clock = truth.to_datetime(base, cases.MISTAKES_CLOCK_DAY + 0.5)
    k2 = max(k for k, c in enumerate(typed)
             if (c["year"], c["month"], c["day"], c["hour"], c["minute"])
             <= (clock.year, clock.month, clock.day, clock.hour, clock.minute))
    pairs = []
    for spacing in cases.SPACINGS_DAYS:
        k1 = k2 - round(spacing * 1440.0 / rough_period)
        earlier = {}
        for age in cases.EARLIER_FILE_AGES_DAYS:
            e1 = k1 - round(age * 1440.0 / rough_period)
            e2 = e1 + round(min(age, cases.EARLIER_FILE_SPACING_DAYS) * 1440.0 / rough_period)
            earlier[age] = (typed[e1], typed[e2])
        pairs.append((spacing, typed[k1], typed[k2], earlier))
    return pairs
