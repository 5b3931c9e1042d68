"""Checks of the study's own parts: the SGP4 truth, the row reader, the typed entries.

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


class Document(unittest.TestCase):
    def test_tables_replace_only_their_block(self):
        with tempfile.NamedTemporaryFile("w+", suffix=".md", delete=False) as f:
            f.write("intro\n\n%s\nold\n%s\n\nafter\n" % (tables.BEGIN, tables.END))
        try:
            tables.rewrite(f.name, "new table")
            tables.rewrite(f.name, "newer table")
            text = open(f.name).read()
            self.assertEqual(text, "intro\n\n%s\n\nnewer table\n\n%s\n\nafter\n"
                             % (tables.BEGIN, tables.END))
        finally:
            os.unlink(f.name)


if __name__ == "__main__":
    unittest.main()
