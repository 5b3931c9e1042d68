"""The cases of the study: stations, crossing spacings, element ages and clocks."""

# Name, latitude (north positive), longitude (east positive).  Southern and
# northern latitudes up to 75 degrees; four stations sit on or next to the
# 0/360 meridian, where a track and a station can lie on either side of it.
STATIONS = [
    ("Equator 10E", 0.0, 10.0),
    ("Singapore", 1.35, 103.82),
    ("Monterey", 36.60, -121.89),
    ("Offutt", 41.12, -95.91),
    ("Greenwich", 51.48, 0.00),
    ("Reading", 51.44, -0.97),
    ("Toulouse", 43.60, 1.44),
    ("Fairbanks", 64.84, -147.72),
    ("Sea 75N 0E", 75.00, 0.00),
    ("Cape Town", -33.92, 18.42),
    ("Hobart", -42.88, 147.33),
    ("Punta Arenas", -53.16, -70.91),
    ("Troll", -72.01, 2.53),
    ("Sea 75S", -75.00, -179.50),
]

# Days between the two crossings typed into NODEFIT (the nearest whole number
# of orbits to this), and days from the second crossing to the clock.
SPACINGS_DAYS = (1, 3, 7)
AGES_DAYS = (0, 3, 7, 14)

# Clock days, counted from the day of each element set's epoch; the clock
# stands at 12:00 UTC.  Several clocks give each element set several
# derivations per cell; 5 days apart, so that no two cells of one element set
# type the same pair of crossings (ages differ by 3, 4, 7, 11 or 14 days).
CLOCK_DAYS = (-10, -5, 0, 5, 10, 15)

# Orbits whose true ascending node lies this close to the edge of the days
# VELTA searches are left out of the comparison: whether VELTA examines them
# at all turns on its own node time, not on the pass.
WINDOW_MARGIN_DAYS = 0.125

# The typing mistakes: the pairs of each element set that the clock of this
# day (at 12:00) gives for an age of 0 days, one for each spacing, and the
# element files of the days before: each derived from true crossings this many
# days apart (or its age, when that is less), its first crossing each of these
# ages before the pair's first.
MISTAKES_CLOCK_DAY = 0
EARLIER_FILE_SPACING_DAYS = 3
EARLIER_FILE_AGES_DAYS = tuple(range(1, 31))
# The youngest earlier file the goal is held to. A file younger than this ends at the pair's
# first crossing after 1 to 3 days, so its period is good to no finer than a minute over 14
# to 43 orbits, and a slip of the second crossing's minutes by 3 to 6 moves the pair's period
# by less; no check that never doubts a real pair can tell them (docs/accuracy.md).
GOAL_FROM_FILE_AGE_DAYS = 4
