"""NODEFIT's arithmetic and its doubts about typed crossings, in Python.

A mirror, not a second implementation to trust: it lets the study measure how
close real crossings come to the bounds of the two checks over far more pairs
than it could type into the program.  A typed crossing is a dict as
study.operator_entry makes it (orbit, longitude, letter, year, month, day,
hour, minute); an element file is a dict of the values VELTA reads from it
and the second orbit number (see element_file and read_element_file).
"""

DAYS_BEFORE_MONTH = (0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334)

# The Sun's pace: a sun-synchronous node keeps its local time, so it moves west
# 360 degrees in 1440 minutes, and the precession is the period divided by 4.
LONGEST_SUN_SYNCHRONOUS_PERIOD = 228.0   # minutes
PACE_SLACK_TYPED_MINUTE = 0.3           # degrees an orbit, times the orbits between
PACE_SLACK = 0.01                       # degrees an orbit

# The spacing: crossings further apart than this are doubted.
LONGEST_SPACING_DAYS = 30.0

# The earlier element file: where it puts each typed crossing.
FILE_LONGEST_AGE = 30.0                 # days; asked when the first crossing is this near,
FILE_LATER_REACH = 14.0                 # or the second within this many days further
FILE_SLACK_MINUTES = 3.0                # plus 2 minutes a spacing of the file's crossings
FILE_SLACK_DEGREES = 0.5                # plus a quarter of the minutes' slack


def is_leap(year):
    return year % 4 == 0 and (year % 100 != 0 or year % 400 == 0)


def day_number(year, month, day):
    """Gregorian days since a fixed origin; a day past the month's end counts on."""
    before = year - 1
    leap_day = 1 if month > 2 and is_leap(year) else 0
    return (before * 365 + before // 4 - before // 100 + before // 400
            + DAYS_BEFORE_MONTH[month] + day + leap_day)


def crossing_days(year, month, day, hour, minute):
    """A moment as a real day number on day_number's scale."""
    return day_number(year, month, day) + (hour * 60 + minute) / 1440.0


def typed_days(crossing):
    c = crossing
    return crossing_days(c["year"], c["month"], c["day"], c["hour"], c["minute"])


def west_of(longitude, letter):
    """The West-positive longitude of a typed longitude and its letter."""
    return 360.0 - longitude if letter == "E" else longitude


def derive(first, second):
    """NODEFIT's period (minutes) and precession (degrees an orbit) of two typed crossings."""
    orbits = second["orbit"] - first["orbit"]
    day_count = (day_number(second["year"], second["month"], second["day"])
                 - day_number(first["year"], first["month"], first["day"]))
    elapsed_hours = day_count * 24 + ((second["hour"] + (second["minute"] - first["minute"])
                                       / 60.0) - first["hour"])
    lambda1 = west_of(first["longitude"], first["letter"])
    lambda2 = west_of(second["longitude"], second["letter"])
    remainder = lambda2 - lambda1 + (360.0 if lambda2 < lambda1 else 0.0)
    # Whole turns: the count nearest to the Earth's turn of 15 degrees an hour.
    whole_turns = ((elapsed_hours * 15 - remainder) / 360 + 0.5) // 1
    advance = whole_turns * 360 + remainder
    return elapsed_hours / orbits * 60, advance / orbits


def element_file(first, second):
    """The values of the element file NODEFIT writes from two typed crossings, as rounded there."""
    period, precession = derive(first, second)
    return {"orbit": first["orbit"], "second_orbit": second["orbit"],
            "west": west_of(float("%.2f" % first["longitude"]), first["letter"]),
            "month": first["month"], "day": first["day"],
            "hour": first["hour"], "minute": first["minute"],
            "period": float("%.5f" % period), "precession": float("%.5f" % precession)}


def read_element_file(lines):
    """The same values out of an element file's lines, as VELTA reads them."""
    words = lines[2].split()
    longitude = float(words[0])
    return {"orbit": int(lines[1][:8]), "second_orbit": int(lines[8][:8]),
            "west": west_of(longitude, words[1] if len(words) > 1 else "W"),
            "month": int(lines[3].split()[0]), "day": int(lines[4].split()[0]),
            "hour": int(lines[5].split()[0]), "minute": int(lines[6].split()[0]),
            "period": float(lines[15].split()[0]), "precession": float(lines[16].split()[0])}


def wrap(degrees):
    """Into -180..180."""
    return (degrees + 180.0) % 360.0 - 180.0


def pace_bound(orbits):
    """How far |precession - period/4| may lie from zero for crossings `orbits` apart."""
    return PACE_SLACK_TYPED_MINUTE / abs(orbits) + PACE_SLACK


def pace_used(period, precession, orbits):
    """Fraction of the Sun's pace bound a pair uses; above 1 it is doubted.

    A period no sun-synchronous orbit can have counts as infinitely far off.
    """
    if period > LONGEST_SUN_SYNCHRONOUS_PERIOD:
        return float("inf")
    return abs(precession - period / 4.0) / pace_bound(orbits)


def reference_days(elements, second):
    """The element file's crossing as a day number: the second typed crossing's year, or
    the year before when that puts it more than a day after the second crossing."""
    def at(year):
        return crossing_days(year, elements["month"], elements["day"],
                             elements["hour"], elements["minute"])
    reference = at(second["year"])
    if reference - typed_days(second) > 1.0:
        reference = at(second["year"] - 1)
    return reference


def file_offsets(elements, crossing, reference):
    """Minutes and degrees a typed crossing lies from where the element file puts it,
    and the slack of each for the crossing's age."""
    k = crossing["orbit"] - elements["orbit"]
    t = typed_days(crossing)
    minutes = (t - reference) * 1440.0 - k * elements["period"]
    expected = (elements["west"] + k * elements["precession"]) % 360.0
    degrees = wrap(west_of(crossing["longitude"], crossing["letter"]) - expected)
    spacing = (elements["second_orbit"] - elements["orbit"]) * elements["period"] / 1440.0
    slack = FILE_SLACK_MINUTES + 2.0 * abs(t - reference) / spacing
    return minutes, degrees, slack, FILE_SLACK_DEGREES + slack / 4.0


def file_used(elements, first, second):
    """Fraction of the earlier file's slack each typed crossing uses (above 1: doubted),
    or None when neither crossing lies within its reach of the file's crossing: 30 days
    for the first, 30 + 14 for the second."""
    reference = reference_days(elements, second)
    if (abs(typed_days(first) - reference) > FILE_LONGEST_AGE
            and abs(typed_days(second) - reference) > FILE_LONGEST_AGE + FILE_LATER_REACH):
        return None
    used = []
    for crossing in (first, second):
        minutes, degrees, slack_minutes, slack_degrees = file_offsets(elements, crossing,
                                                                      reference)
        used.append(max(abs(minutes) / slack_minutes, abs(degrees) / slack_degrees))
    return used


PERIOD_DRIFT_PER_DAY = 0.0001           # minutes a day the real period may drift


def period_used(elements, first, second):
    """Share of its slack the pair's period uses against the earlier file's, over the
    longest span the file gives: from its crossing to the pair's first crossing, or its own
    two crossings when the pair's first comes no later than its second; None out of reach.

    Each period is good to a typed minute over its orbits; the real period drifts by at
    most PERIOD_DRIFT_PER_DAY over the days from the file's crossing to the pair's second."""
    reference = reference_days(elements, second)
    if (abs(typed_days(first) - reference) > FILE_LONGEST_AGE
            and abs(typed_days(second) - reference) > FILE_LONGEST_AGE + FILE_LATER_REACH):
        return None
    period, _ = derive(first, second)
    if first["orbit"] > elements["second_orbit"]:
        orbits = first["orbit"] - elements["orbit"]
        earlier = (typed_days(first) - reference) * 1440.0 / orbits
    else:
        orbits = elements["second_orbit"] - elements["orbit"]
        earlier = elements["period"]
    slack = (1.0 / abs(second["orbit"] - first["orbit"]) + 1.0 / orbits
             + PERIOD_DRIFT_PER_DAY * abs(typed_days(second) - reference))
    return abs(period - earlier) / slack


def spacing_days(first, second):
    """Days from the first typed crossing to the second."""
    return typed_days(second) - typed_days(first)


def doubted(first, second, elements=None):
    """Whether NODEFIT asks about the pair: any check doubts it."""
    period, precession = derive(first, second)
    if pace_used(period, precession, second["orbit"] - first["orbit"]) > 1.0:
        return True
    if abs(spacing_days(first, second)) > LONGEST_SPACING_DAYS:
        return True
    if elements is None:
        return False
    used = file_used(elements, first, second)
    if used is not None and max(used) > 1.0:
        return True
    used = period_used(elements, first, second)
    return used is not None and used > 1.0
