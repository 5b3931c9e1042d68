"""The Markdown tables of NODEFIT's doubts and of the typing mistakes."""

import cases
import checks
import mistakes

ANSWER_ORDER = [(c, f) for c in (1, 2) for f in mistakes.FIELDS]
OUTCOMES = ("asked again", "refused", "doubted", "written")


def answer_name(crossing, field):
    return "%s %s" % ("first" if crossing == 1 else "second",
                      mistakes.FIELD_NAMES[mistakes.FIELDS.index(field)])


def pace_table(measured):
    lines = ["**The Sun's pace and the spacing on real pairs** (every pair of true ascending "
             "nodes 1 to 14 days apart, typed to the minute and to 0.01 degree; doubted above "
             "%.0f minutes or when |precession - period/4| exceeds 0.3/N + 0.01 degrees, N the "
             "orbits between, and when the two lie more than %.0f days apart)"
             % (checks.LONGEST_SUN_SYNCHRONOUS_PERIOD, checks.LONGEST_SPACING_DAYS), "",
             "| element set | pairs | largest \\|precession - period/4\\|, deg "
             "| largest share of the bound (its N) | longest period, min | doubted "
             "| longest spacing, days | over %.0f days |" % checks.LONGEST_SPACING_DAYS,
             "|---|---|---|---|---|---|---|---|"]
    for m in measured:
        p = m["pace"]
        lines.append("| %s | %d | %.4f | %.0f %% (%d) | %.2f | %d | %.2f | %d |" % (
            m["designator"], p["pairs"], p["largest_offset"], 100.0 * p["worst_used"],
            p["worst_orbits"], p["longest_period"], p["doubted"], p["longest_days"],
            p["far_apart"]))
    return lines


def file_table(measured):
    lines = ["**Real crossings against the earlier element file** (elements derived from true "
             "nodes 1 to 7 days apart; every later true node within %.0f + %.0f days of the "
             "file's crossing: the check is made when a pair's first crossing lies within %.0f "
             "days, and its second, up to %.0f days later, is held to its own slack; doubted "
             "beyond 3 + 2 x age / spacing minutes or 0.5 + a quarter of that in degrees)"
             % (checks.FILE_LONGEST_AGE, checks.FILE_LATER_REACH, checks.FILE_LONGEST_AGE,
                checks.FILE_LATER_REACH), "",
             "| element set | earlier files | crossings checked | oldest, days "
             "| largest time off, min | largest longitude off, deg | largest share of the slack "
             "| within 30 days | doubted |",
             "|---|---|---|---|---|---|---|---|---|"]
    for m in measured:
        f = m["file"]
        lines.append("| %s | %d | %d | %.1f | %.1f | %.2f | %.0f %% | %.0f %% | %d |" % (
            m["designator"], f["files"], f["crossings"], f["oldest"], f["worst_minutes"],
            f["worst_degrees"], 100.0 * f["worst_used"], 100.0 * f["worst_used_within"],
            f["doubted"]))
    return lines


def period_table(measured):
    lines = ["**Real pairs' periods against the earlier element file** (elements derived from "
             "true nodes 1 to 7 days apart; every real pair 1 to 14 days apart whose first "
             "crossing lies from the file's second up to %.0f days after its first; the pair's "
             "period against the one from the file's crossing to the pair's first, or the "
             "file's own when that is no longer; doubted beyond 1/N + 1/M + %.4f x age minutes, "
             "N and M the orbits of the two spans, age the days from the file's crossing to "
             "the pair's second)" % (checks.FILE_LONGEST_AGE, checks.PERIOD_DRIFT_PER_DAY), "",
             "| element set | earlier files | pairs checked | largest share of the slack "
             "(N, M) | doubted |",
             "|---|---|---|---|---|"]
    for m in measured:
        p = m["period"]
        lines.append("| %s | %d | %d | %.1f %% (%d, %d) | %d |" % (
            m["designator"], p["files"], p["pairs"], 100.0 * p["worst_used"], p["worst_pair"],
            p["worst_span"], p["doubted"]))
    return lines


def file_description():
    ages = cases.EARLIER_FILE_AGES_DAYS
    return ("the earlier element file %d to %d days old: its first crossing that many days "
            "before the pair's first, derived from true crossings %d days apart, or its age "
            "when that is less" % (min(ages), max(ages), cases.EARLIER_FILE_SPACING_DAYS))


def mistake_table(records, with_file):
    title = ("**Typing mistakes, beside %s** (each mistake once beside each file)"
             % file_description() if with_file
             else "**Typing mistakes, without an earlier element file**")
    lines = [title + " (off: a node time moved over %.0f minutes or a node over %.0f degrees "
             "within two days)" % (mistakes.OFF_MINUTES, mistakes.OFF_DEGREES), "",
             "| answer mistyped | mistakes | asked again | refused | doubted | written "
             "| written and off |",
             "|---|---|---|---|---|---|---|"]
    group = [r for r in records if r["with_file"] == with_file]
    for crossing, field in ANSWER_ORDER + [(None, None)]:
        if crossing is None:
            rows, name = group, "**all**"
        else:
            rows = [r for r in group if r["crossing"] == crossing and r["field"] == field]
            name = answer_name(crossing, field)
        counts = [sum(1 for r in rows if r["outcome"] == o) for o in OUTCOMES]
        lines.append("| %s | %d | %s | %d |" % (
            name, len(rows), " | ".join(str(c) for c in counts), sum(r["off"] for r in rows)))
    return lines


def age_table(records):
    beyond = beyond_goal(records)
    lines = ["**Typing mistakes by the earlier file's age** (days from its first crossing to the "
             "pair's first; beyond the goal: written and off, and not a slip of the minutes of "
             "up to 2)", "",
             "| file's age, days | mistakes | doubted | written | written and off "
             "| beyond the goal |",
             "|---|---|---|---|---|---|"]
    for age in cases.EARLIER_FILE_AGES_DAYS:
        rows = [r for r in records if r["with_file"] and r["file_age"] == age]
        lines.append("| %d | %d | %d | %d | %d | %d |" % (
            age, len(rows), sum(r["outcome"] == "doubted" for r in rows),
            sum(r["outcome"] == "written" for r in rows), sum(r["off"] for r in rows),
            sum(1 for r in beyond if r["with_file"] and r["file_age"] == age)))
    return lines


def description(record):
    slip = record["slip_minutes"]
    if record["field"] == "minute":
        return "%d-minute slip" % abs(slip)
    if slip is not None:
        return "%d-hour slip" % abs(slip // 60)
    return record["kind"]


def off_table(records):
    lines = ["**Written and off, by mistake**", "",
             "| earlier file | answer mistyped | mistake | count | file's ages, days "
             "| largest time moved, min | largest node moved, deg |",
             "|---|---|---|---|---|---|---|"]
    groups = {}
    for r in records:
        if r["off"]:
            key = (not r["with_file"], ANSWER_ORDER.index((r["crossing"], r["field"])),
                   description(r))
            groups.setdefault(key, []).append(r)
    for key in sorted(groups):
        rows = groups[key]
        first = rows[0]
        ages = sorted(set(r["file_age"] for r in rows if r["with_file"]))
        lines.append("| %s | %s | %s | %d | %s | %.1f | %.2f |" % (
            "with" if first["with_file"] else "without",
            answer_name(first["crossing"], first["field"]), key[2], len(rows),
            "%d to %d" % (ages[0], ages[-1]) if ages else "-",
            max(r["moved_minutes"] for r in rows), max(r["moved_degrees"] for r in rows)))
    if not groups:
        lines.append("| - | - | none | 0 | - | - | - |")
    return lines


def beyond_goal(records):
    """Written and off mistakes the goal does not allow: with an earlier file anything but
    a slip of up to 2 minutes, without one anything but an orbit number or the second day."""
    def allowed(r):
        if r["with_file"]:
            return r["field"] == "minute" and abs(r["slip_minutes"]) <= 2
        return r["field"] == "orbit" or (r["crossing"] == 2 and r["field"] == "day")
    return [r for r in records if r["off"] and not allowed(r)]


def render(measured, records):
    pairs = sum(m["pace"]["pairs"] for m in measured)
    crossings = sum(m["file"]["crossings"] for m in measured)
    typed_pairs = len(set((r["designator"], r["spacing"]) for r in records))
    without = [r for r in records if not r["with_file"]]
    beyond = beyond_goal(records)
    ages = cases.EARLIER_FILE_AGES_DAYS
    counts = ("%d real pairs against the Sun's pace and the longest spacing, %d doubted; %d real "
              "crossings against an earlier element file, %d doubted; %d real pairs' periods against "
              "an earlier element file's, %d doubted. %d typing mistakes of %d "
              "true pairs (every element set, %s days apart), each typed without the earlier "
              "file and beside each of its files %d to %d days old; written and off beyond the "
              "goal: %d beside an earlier file, %d without it." % (
                  pairs, sum(m["pace"]["doubted"] + m["pace"]["far_apart"] for m in measured),
                  crossings, sum(m["file"]["doubted"] for m in measured),
                  sum(m["period"]["pairs"] for m in measured),
                  sum(m["period"]["doubted"] for m in measured), len(without),
                  typed_pairs, ", ".join(str(s) for s in cases.SPACINGS_DAYS), min(ages),
                  max(ages), sum(1 for r in beyond if r["with_file"]),
                  sum(1 for r in beyond if not r["with_file"])))
    parts = [[counts], pace_table(measured), file_table(measured), period_table(measured),
             mistake_table(records, False), mistake_table(records, True), age_table(records),
             off_table(records)]
    return "\n\n".join("\n".join(p) for p in parts)
