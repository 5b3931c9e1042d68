"""Checks of the study's own parts: the SGP4 truth, the row reader, the typed entries,
the mirror of NODEFIT's doubts and the typing mistakes.

    python3 -m unittest discover -s tools/accuracy
"""

import datetime
import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import checks     # noqa: E402
import mistakes   # noqa: E402
import programs   # noqa: E402
import study      # noqa: E402
import tables     # noqa: E402
import truth      # noqa: E402


class Truth(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        metop_b = [s for s in truth.read_tles(os.path.join(HERE, "tles.txt"))
                   if s["designator"] == "MB"][0]
        cls.sat = metop_b["sat"]
        cls.base = truth.day_base(truth.epoch_jd(cls.sat))
        cls.up, cls.down = truth.nodes(cls.sat, cls.base, 0.0, 1.0)

    def test_nodes_lie_on_the_equator_one_period_apart(self):
        self.assertEqual(len(self.up), 14)
        self.assertEqual(len(self.down), 14)
        for t, _ in self.up + self.down:
            self.assertLess(abs(truth.earth_fixed(self.sat, self.base, t)[2]), 1e-3)  # km
        for (t0, lon0), (t1, lon1) in zip(self.up, self.up[1:]):
            self.assertAlmostEqual((t1 - t0) * 1440.0, 101.355, places=2)
            # A sun-synchronous node moves west 360 degrees a solar day.
            self.assertAlmostEqual((lon0 - lon1) % 360.0, 360.0 * (t1 - t0), places=2)

    def test_earth_fixed_longitude_keeps_the_local_time_of_the_node(self):
        # MetOp-B crosses the equator northbound at about 21:30 local mean solar time;
        # a wrong sidereal angle or turning sense would put the node hours away.
        for t, east in self.up:
            when = truth.to_datetime(self.base, t)
            local = (when.hour + when.minute / 60.0 + east / 15.0) % 24.0
            self.assertAlmostEqual(local, 21.5, delta=0.25)

    def test_latitude_crossings_fall_in_the_right_half(self):
        samples = truth.latitude_samples(self.sat, self.base, self.up[1][0] - 0.05,
                                         self.up[-2][0] + 0.05)
        for latitude in (51.48, -75.0, 0.0):
            crossings = truth.latitude_crossings(self.sat, self.base, samples, latitude)
            halves = truth.half_orbits(self.up, self.down, crossings)
            for (k, direction), (t, _) in halves.items():
                lat, _ = truth.sub_point(self.sat, self.base, t)
                self.assertAlmostEqual(lat, latitude, places=6)
                node = self.up[k][0] if direction == "A" else self.down[k][0]
                minutes = (t - node) * 1440.0
                # North: after the ascending node, before the descending one; south mirrored.
                sign = 1 if (direction == "A") == (latitude >= 0) else -1
                self.assertTrue(-1e-6 <= sign * minutes < 101.4 / 4 + 1, (k, direction, minutes))

    def test_east_west_distance_across_the_meridian(self):
        cases = [  # track east, station east, latitude, degrees (west of station positive)
            (-0.1, 0.1, 0.0, 0.2),
            (0.1, -0.1, 0.0, -0.2),
            (179.9, -179.9, 60.0, 0.1),
            (-10.0, 0.0, 60.0, 5.0),
        ]
        for track, station, latitude, expected in cases:
            self.assertAlmostEqual(truth.east_west_distance(track, station, latitude),
                                   expected, places=9)


class Typing(unittest.TestCase):
    def test_operator_rounds_minute_and_longitude(self):
        base = 2460000.5
        cases = [  # time after base, east longitude, typed fields
            (datetime.timedelta(hours=23, minutes=59, seconds=31), -12.3456,
             (2023, 2, 26, 0, 0, 12.35, "W")),
            (datetime.timedelta(hours=10, minutes=4, seconds=29), 179.996,
             (2023, 2, 25, 10, 4, 180.0, "E")),
            (datetime.timedelta(hours=10, minutes=4, seconds=30), -0.004,
             (2023, 2, 25, 10, 5, 0.0, "E")),
        ]
        for offset, east, expected in cases:
            entry = study.operator_entry(base, (offset.total_seconds() / 86400.0, east), 10001)
            self.assertEqual((entry["year"], entry["month"], entry["day"], entry["hour"],
                              entry["minute"], entry["longitude"], entry["letter"]), expected)
            self.assertEqual(programs.typed_crossing(entry)[:3],
                             ["10001", "%.2f" % expected[5], expected[6]])


class Rows(unittest.TestCase):
    def test_row_columns(self):
        row = programs.parse_row(
            "  MB 12354 A      8.2 E      3     75   16/0119   16/0133        4.2      *")
        self.assertEqual((row["orbit"], row["direction"], row["month"], row["marked"]),
                         (12354, "A", 3, True))
        self.assertAlmostEqual(row["node_west"], 351.8)
        self.assertAlmostEqual(row["nodal_time"], 75 + 79 / 1440.0)
        self.assertAlmostEqual(row["overhead_time"], 75 + 93 / 1440.0)
        self.assertAlmostEqual(row["distance"], 4.2)

    def test_overhead_time_on_another_day_or_month(self):
        cases = [  # nodal text, overhead text, overhead day-of-year time
            ("31/2350", "01/0012", 213 + 12 / 1440.0),
            ("01/0005", "31/2348", 211 + 1428 / 1440.0),
            ("15/2355", "16/0015", 213 + 15 / 1440.0),
        ]
        for nodal, overhead, expected in cases:
            line = "  F8 12361 D     12.1 W      7    212   %s   %s       -7.9" % (nodal, overhead)
            row = programs.parse_row(line)
            self.assertFalse(row["marked"])
            self.assertEqual(row["node_west"], 12.1)
            self.assertAlmostEqual(row["overhead_time"], expected)


def crossing(orbit, longitude, letter, when):
    return {"orbit": orbit, "longitude": longitude, "letter": letter, "year": when.year,
            "month": when.month, "day": when.day, "hour": when.hour, "minute": when.minute}


# The worked example: F8's two crossings of March 2025 and the element file they give.
F8_FIRST = crossing(12345, 123.45, "W", datetime.datetime(2025, 3, 15, 10, 5))
F8_SECOND = crossing(12359, 118.70, "W", datetime.datetime(2025, 3, 16, 9, 47))
F8_LINES = ["F8", "   12345  First  Orbit", "  123.45  W  Nodal Longitude", "    3  Month",
            "   15  Day", "   10  Hour", "    5  Minute", "", "   12359  Second Orbit",
            "  118.70  W  Nodal Longitude", "    3  Month", "   16  Day", "    9  Hour",
            "   47  Minute", "", "  101.57143  Period", "   25.37500  Precession",
            "   14.18220  Mean Motion", ""]


def where_file_puts(elements, orbit, year, minutes=0.0, degrees=0.0):
    """The crossing of an orbit where the element file puts it, moved as asked, typed."""
    reference = datetime.datetime(year, elements["month"], elements["day"],
                                  elements["hour"], elements["minute"])
    k = orbit - elements["orbit"]
    when = reference + datetime.timedelta(minutes=k * elements["period"] + minutes)
    when = (when + datetime.timedelta(seconds=30)).replace(second=0, microsecond=0)
    west = (elements["west"] + k * elements["precession"] + degrees) % 360.0
    return crossing(orbit, round(west, 2), "W", when)


class Checks(unittest.TestCase):
    def test_derivation_of_the_worked_examples(self):
        cases = [  # first, second, period, precession
            (F8_FIRST, F8_SECOND, 101.571429, 25.375),
            (crossing(500, 10.0, "E", datetime.datetime(2023, 1, 31, 23, 10)),
             crossing(515, 11.75, "W", datetime.datetime(2023, 2, 2, 0, 37)), 101.8, 25.45),
            # A whole day apart to the typed minute, the node just short of a full turn.
            (crossing(100, 100.0, "W", datetime.datetime(2026, 3, 10, 12, 0)),
             crossing(114, 99.93, "W", datetime.datetime(2026, 3, 11, 12, 0)),
             102.857143, 25.709286),
            # 28 February to 1 March of a leap year is two days.
            (crossing(100, 100.0, "W", datetime.datetime(2024, 2, 28, 12, 0)),
             crossing(128, 100.0, "W", datetime.datetime(2024, 3, 1, 12, 0)),
             102.857143, 25.714286),
        ]
        for first, second, period, precession in cases:
            got = checks.derive(first, second)
            self.assertAlmostEqual(got[0], period, places=5)
            self.assertAlmostEqual(got[1], precession, places=5)
        self.assertEqual(checks.read_element_file(F8_LINES),
                         checks.element_file(F8_FIRST, F8_SECOND))

    def test_sun_pace(self):
        def typo(crossing_, **changes):
            return dict(crossing_, **changes)
        cases = [  # first, second, doubted
            (F8_FIRST, F8_SECOND, False),
            (F8_FIRST, typo(F8_SECOND, hour=8), True),          # 97.29 minutes, 25.375
            (F8_FIRST, typo(F8_SECOND, longitude=128.70), True),  # 26.09 degrees an orbit
            (F8_FIRST, typo(F8_SECOND, orbit=12358), False),     # a real orbit: 109.38, 27.33
            (F8_FIRST, typo(F8_SECOND, day=17), False),          # 204.43, 51.09
            (typo(F8_FIRST, day=5), F8_SECOND, True),            # ten days early: 1130 minutes
        ]
        for first, second, doubted in cases:
            self.assertEqual(checks.doubted(first, second), doubted, second)
        # 30 days apart on the Sun's pace; a minute more is doubted for its spacing alone.
        minutes = round(425 * 101.5)
        month = crossing(12345 + 425, round((123.45 + minutes / 4.0) % 360.0, 2), "W",
                         datetime.datetime(2025, 3, 15, 10, 5)
                         + datetime.timedelta(minutes=minutes))
        self.assertFalse(checks.doubted(F8_FIRST, month))
        late = dict(F8_FIRST, day=F8_FIRST["day"] - 1)
        self.assertGreater(checks.spacing_days(late, month), 30)
        self.assertTrue(checks.doubted(late, month))
        bound = checks.pace_bound(14)
        self.assertAlmostEqual(bound, 0.3 / 14 + 0.01)
        self.assertLessEqual(checks.pace_used(101.0, 25.25 + bound - 1e-9, 14), 1.0)
        self.assertGreater(checks.pace_used(101.0, 25.25 - bound - 1e-9, -14), 1.0)
        self.assertLessEqual(checks.pace_used(228.0, 57.0, 14), 1.0)
        self.assertGreater(checks.pace_used(228.01, 57.0025, 14), 1.0)

    def test_earlier_file(self):
        def typo_day(crossing_, days):
            moved = datetime.datetime(crossing_["year"], crossing_["month"], crossing_["day"]) \
                + datetime.timedelta(days=days)
            return dict(crossing_, year=moved.year, month=moved.month, day=moved.day)
        f8 = checks.element_file(F8_FIRST, F8_SECOND)
        day, week = 12345 + 14, 12345 + 7 * 14
        on_time = where_file_puts(f8, day, 2025)
        _, _, _, slack_degrees = checks.file_offsets(f8, on_time,
                                                     checks.reference_days(f8, on_time))
        cases = [  # first, second, doubted (None: not checked)
            (where_file_puts(f8, day, 2025), where_file_puts(f8, day + 14, 2025), False),
            # The second orbit number typed one less: 102 minutes and 25.4 degrees off.
            (where_file_puts(f8, day, 2025),
             dict(where_file_puts(f8, day + 14, 2025), orbit=day + 13), True),
            # A week old, 8 minutes and 2 degrees off: inside the slack.
            (where_file_puts(f8, week, 2025, 8, 2), where_file_puts(f8, week + 14, 2025, 8, 2),
             False),
            (where_file_puts(f8, day, 2025, 0, 5), where_file_puts(f8, day + 14, 2025, 0, 5),
             True),
            (where_file_puts(f8, day, 2025, 0, slack_degrees - 0.02),
             where_file_puts(f8, day + 14, 2025), False),
            (where_file_puts(f8, day, 2025, 0, slack_degrees + 0.02),
             where_file_puts(f8, day + 14, 2025), True),
            # Asked when the first crossing lies within 30 days of the file's, or the second
            # within 44; each is then held to its own slack, the second 31 days on too, and
            # its day typed 3 on is doubted. Beyond both reaches nothing is checked.
            (where_file_puts(f8, day, 2025), where_file_puts(f8, 12345 + 31 * 14, 2025), False),
            (where_file_puts(f8, 12345 + 25 * 14, 2025),
             where_file_puts(f8, 12345 + 32 * 14, 2025), False),
            (where_file_puts(f8, 12345 + 25 * 14, 2025),
             typo_day(where_file_puts(f8, 12345 + 32 * 14, 2025), 3), True),
            (where_file_puts(f8, 12345 + 31 * 14, 2025),
             typo_day(where_file_puts(f8, 12345 + 38 * 14, 2025), 3), True),
            (where_file_puts(f8, 12345 + 31 * 14, 2025),
             where_file_puts(f8, 12345 + 45 * 14, 2025), None),
        ]
        for first, second, doubted in cases:
            used = checks.file_used(f8, first, second)
            self.assertEqual(None if used is None else max(used) > 1.0, doubted,
                             (first, second, used))
        minutes, degrees, _, _ = checks.file_offsets(
            f8, dict(where_file_puts(f8, day + 14, 2025), orbit=day + 13),
            checks.reference_days(f8, where_file_puts(f8, day + 14, 2025)))
        self.assertEqual((round(minutes), round(degrees, 1)), (102, 25.4))

    def test_earlier_file_of_last_year(self):
        december = checks.element_file(
            crossing(20000, 50.0, "W", datetime.datetime(2025, 12, 30, 11, 0)),
            crossing(20014, 45.0, "W", datetime.datetime(2025, 12, 31, 10, 41)))
        first = where_file_puts(december, 20028, 2025)
        second = where_file_puts(december, 20042, 2025)
        self.assertEqual((first["year"], first["month"], first["day"]), (2026, 1, 1))
        self.assertEqual((second["month"], second["day"]), (1, 2))
        self.assertLess(max(checks.file_used(december, first, second)), 0.1)

    def test_period_against_the_earlier_file(self):
        # The C++ table's: 100-minute orbits 1000 to 1014 from 12:00 on 10 March 2025, a pair
        # a week on (orbits 1100 and 1200), its crossings slipped by whole minutes.
        march = {"orbit": 1000, "second_orbit": 1014, "west": 100.0, "month": 3, "day": 10,
                 "hour": 12, "minute": 0, "period": 100.0, "precession": 25.0}
        noon = datetime.datetime(2025, 3, 10, 12, 0)

        def at(orbit, west, late=0):
            when = noon + datetime.timedelta(minutes=(orbit - 1000) * 100 + late)
            return crossing(orbit, west, "W", when)
        cases = [  # first, second, doubted (None: out of reach)
            (at(1100, 80), at(1200, 60), False),
            (at(1100, 80), at(1200, 60, 2), False),
            (at(1100, 80), at(1200, 60, 3), True),
            (at(1100, 80), at(1200, 60, -3), True),
            (at(1100, 80, 1), at(1200, 60), False),
            (at(1100, 80, 2), at(1200, 60), True),
            (at(1000, 100), at(1100, 80, 7), False),
            (at(1000, 100), at(1100, 80, 9), True),
            (at(1700, 80), at(1800, 60, 3), None),
        ]
        for first, second, doubted in cases:
            used = checks.period_used(march, first, second)
            self.assertEqual(None if used is None else used > 1.0, doubted, (first, second, used))


class Mistakes(unittest.TestCase):
    def test_every_single_mistake_of_an_answer(self):
        cases = [  # answer, mistakes
            ("47", [str(d) + "7" for d in range(10) if d != 4]
             + ["4" + str(d) for d in range(10) if d != 7] + ["74", "7", "4", "447", "477"]),
            ("11", [str(d) + "1" for d in range(10) if d != 1]
             + ["1" + str(d) for d in range(10) if d != 1] + ["1", "111"]),
            ("3", [str(d) for d in range(10) if d != 3] + ["33"]),
            ("5.50", [d + ".50" for d in "012346789"] + ["5." + d + "0" for d in "012346789"]
             + ["5.5" + d for d in "123456789"] + [".50", "55.50", "5.0", "5.550", "5.05",
                                                    "5.5", "5.500"]),
            ("E", ["W"]),
        ]
        for answer, expected in cases:
            typed = [t for _, t in mistakes.answer_mistakes(answer)]
            self.assertEqual(sorted(typed), sorted(expected), answer)
            self.assertEqual(len(set(typed)), len(typed))

    def test_asked_again_outside_the_range(self):
        cases = [("month", "13", True), ("month", "12", False), ("month", "0", True),
                 ("longitude", "360.00", False), ("longitude", "1123.45", True),
                 ("year", "1900", True), ("year", "2099", False), ("minute", "60", True),
                 ("hour", "0", False), ("orbit", "123345", False), ("letter", "W", False)]
        for field, typed, again in cases:
            self.assertEqual(mistakes.asked_again(field, typed), again, (field, typed))
        answers = programs.typed_crossing(F8_FIRST) + programs.typed_crossing(F8_SECOND)
        found = mistakes.pair_mistakes(F8_FIRST, F8_SECOND)
        self.assertEqual(len(set((c, f, t) for c, f, _, t, _, _ in found)), len(found))
        for crossing_, field, _, typed, typed_answers, again in found:
            # The operator types an answer asked again right after it; the rest stay in place.
            index = crossing_ * len(mistakes.FIELDS) + mistakes.FIELDS.index(field)
            self.assertEqual(typed_answers[index], typed)
            rest = typed_answers[:index] + typed_answers[index + 1:]
            self.assertEqual(rest, answers if again else answers[:index] + answers[index + 1:])

    def test_moved_by_the_predictor_arithmetic(self):
        f8 = checks.element_file(F8_FIRST, F8_SECOND)
        self.assertEqual(mistakes.moved(f8, f8, 12359, 2025), (0.0, 0.0))
        slower = dict(f8, period=f8["period"] + 0.1, precession=f8["precession"] + 0.5)
        minutes, degrees = mistakes.moved(slower, f8, 12359, 2025)
        orbits = 14 + round(2 * 1440 / f8["period"])       # from the reference crossing
        self.assertAlmostEqual(minutes, 0.1 * orbits, places=6)
        self.assertAlmostEqual(degrees, 180 - abs(checks.wrap(0.5 * orbits) - 180), places=6)

    def test_prompts_before_the_question(self):
        screen = "".join(mistakes.PROMPTS) * 2 + mistakes.PROMPTS[4] + "\n" \
            + mistakes.QUESTION + "\nFIRST ORBIT:\n\n" + mistakes.PROMPTS[0]
        self.assertEqual(mistakes.prompts_shown(screen), 17)


class Document(unittest.TestCase):
    def test_tables_replace_only_their_block(self):
        with tempfile.NamedTemporaryFile("w+", suffix=".md", delete=False) as f:
            f.write("intro\n\n%s\nold\n%s\n\nafter\n" % (tables.BEGIN, tables.END))
        try:
            tables.rewrite(f.name, "new table")
            tables.rewrite(f.name, "newer table")
            with open(f.name) as g:
                text = g.read()
            self.assertEqual(text, "intro\n\n%s\n\nnewer table\n\n%s\n\nafter\n"
                             % (tables.BEGIN, tables.END))
        finally:
            os.unlink(f.name)


if __name__ == "__main__":
    unittest.main()
