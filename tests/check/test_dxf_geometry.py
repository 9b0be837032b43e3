# SPDX-License-Identifier: MIT
"""The fixtures as dxf_geometry reads them, against geometry worked out by
hand (see the docstrings in make_fixtures.py)."""

import filecmp
import math
import os
import subprocess
import sys
import tempfile
import unittest

import ezdxf

import dxf_geometry

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "check")


def read(name, **kwargs):
    return dxf_geometry.read(os.path.join(DATA, f"{name}.dxf"), **kwargs)


def by_handle(drawing):
    out = {}
    for c in drawing.curves:
        out.setdefault(c.handle, []).append(c)
    return out


def points(curves):
    return [p for c in curves for p in c.points]


def near(pts, target, tol=0.002):
    """Whether the polyline `pts` passes within `tol` of `target`."""
    def to_segment(a, b):
        dx, dy = b[0] - a[0], b[1] - a[1]
        den = dx * dx + dy * dy
        t = 0.0 if den == 0 else max(0.0, min(1.0, ((target[0] - a[0]) * dx + (target[1] - a[1]) * dy) / den))
        return math.dist(target, (a[0] + t * dx, a[1] + t * dy))
    return min(to_segment(a, b) for a, b in zip(pts, pts[1:])) <= tol


class Checks(unittest.TestCase):
    def assertOnCircle(self, pts, centre, r, places=6):
        for p in pts:
            self.assertAlmostEqual(math.dist(p, centre), r, places=places, msg=f"{p}")

    def assertEnds(self, curve, a, b, places=6):
        def rounded(p):
            return tuple(round(float(v), places) for v in p)
        ends = [rounded(curve.points[0]), rounded(curve.points[-1])]
        self.assertEqual(sorted(ends), sorted([rounded(a), rounded(b)]))

    def assertDShape(self, curves, line1, centre, r, through, line2):
        """Two LINEs and an ARC from end to end through `through`."""
        self.assertEqual([c.kind for c in curves], ["LINE", "ARC", "LINE"])
        self.assertEnds(curves[0], *line1)
        self.assertEnds(curves[2], *line2)
        self.assertEnds(curves[1], line1[1], line2[0])
        self.assertOnCircle(curves[1].points, centre, r)
        self.assertTrue(near(curves[1].points, through), f"arc misses {through}")


class UnitsTest(Checks):
    def test_square_side_in_mm(self):
        cases = [  # (fixture, default units, side of the 2-unit square in mm)
            ("units_in", "mm", 50.8), ("units_ft", "mm", 609.6), ("units_mm", "inch", 2.0),
            ("units_cm", "mm", 20.0), ("units_m", "mm", 2000.0),
            ("units_unitless", "mm", 2.0), ("units_unitless", "inch", 50.8),
            ("units_missing", "mm", 2.0), ("units_missing", "inch", 50.8),
        ]
        for name, default, side in cases:
            with self.subTest(name=name, default=default):
                d = read(name, default_units=default)
                xs = [p[0] for p in points(d.curves)]
                self.assertAlmostEqual(max(xs) - min(xs), side, places=9)

    def test_units_forced(self):
        d = read("units_cm", units="inch")
        xs = [p[0] for p in points(d.curves)]
        self.assertAlmostEqual(max(xs), 50.8, places=9)

    def test_other_codes(self):
        self.assertAlmostEqual(dxf_geometry.mm_per_unit(14), 100.0)  # decimetre
        self.assertAlmostEqual(dxf_geometry.mm_per_unit(13), 0.001)  # micron
        self.assertAlmostEqual(dxf_geometry.mm_per_unit(9), 0.0254)  # mil
        self.assertAlmostEqual(dxf_geometry.mm_per_unit(21), 304.8006096, places=6)  # US survey foot


class EntitiesTest(Checks):
    def test_line_arc(self):
        curves = read("line_arc").curves
        self.assertDShape(curves, ((0, 0), (40, 0)), (40, 10), 10, (50, 10), ((40, 20), (0, 20)))

    def test_lwpolyline_bulge_signs_and_closed_flag(self):
        curves = by_handle(read("lwpolyline_bulges"))
        closed, open_ = curves["2F"], curves["30"]
        self.assertEqual([c.kind for c in closed], ["LWPOLYLINE"] * 4)
        self.assertEqual(len(open_), 3)
        self.assertOnCircle(closed[1].points, (30, 10), 10)
        self.assertTrue(near(closed[1].points, (40, 10)))
        self.assertOnCircle(closed[3].points, (-7.5, 10), 12.5)
        self.assertTrue(near(closed[3].points, (5, 10)))
        self.assertOnCircle(open_[1].points, (30, 50), 10)
        self.assertFalse(any(near(c.points, (5, 50), 1.0) for c in open_), "the open copy has no closing arc")

    def test_polyline2d_in_inches(self):
        curves = read("polyline2d_inch").curves
        self.assertEqual(len(curves), 4)
        self.assertOnCircle(curves[1].points, (25.4, 12.7), 12.7)
        self.assertTrue(near(curves[1].points, (12.7, 12.7)))
        self.assertEnds(curves[3], (0, 25.4), (0, 0))

    def test_circles_and_ellipses(self):
        curves = by_handle(read("circles_ellipses"))
        self.assertOnCircle(curves["2F"][0].points, (0, 0), 5)

        def on_ellipse(pts, centre, major, ratio):
            a = math.hypot(*major)
            ux, uy = major[0] / a, major[1] / a
            for x, y in pts:
                u = ((x - centre[0]) * ux + (y - centre[1]) * uy) / a
                v = (-(x - centre[0]) * uy + (y - centre[1]) * ux) / (a * ratio)
                self.assertAlmostEqual(u * u + v * v, 1.0, places=6)

        def at(centre, major, ratio, t):
            return (centre[0] + math.cos(t) * major[0] - math.sin(t) * ratio * major[1],
                    centre[1] + math.cos(t) * major[1] + math.sin(t) * ratio * major[0])

        c30 = (10 * math.cos(math.radians(30)), 10 * math.sin(math.radians(30)))
        m135 = (12 * math.cos(math.radians(135)), 12 * math.sin(math.radians(135)))
        cases = [  # (handle, centre, major axis, ratio, start, end)
            ("30", (30, 0), (10, 0), 0.5, 0.0, math.tau),
            ("31", (60, 0), c30, 0.3, 0.0, math.tau),
            ("32", (0, 30), (0, 8), 0.6, 0.5, 4.0),
            ("33", (30, 30), m135, 0.9, 5.5, 1.0),
        ]
        for handle, centre, major, ratio, t0, t1 in cases:
            with self.subTest(handle=handle):
                pts = curves[handle][0].points
                on_ellipse(pts, centre, major, ratio)
                self.assertEnds(curves[handle][0], at(centre, major, ratio, t0), at(centre, major, ratio, t1))
                # Half way along the parameter, counter-clockwise.
                span = (t1 - t0) % math.tau or math.tau
                self.assertTrue(near(pts, at(centre, major, ratio, t0 + span / 2)))
        self.assertTrue(near(curves["33"][0].points, at((30, 30), m135, 0.9, 0.0)), "through parameter 0")

    def test_splines(self):
        curves = by_handle(read("splines"))
        # Weights make it a true quarter circle: every point at radius 10.
        quarter = curves["2F"][0]
        self.assertOnCircle(quarter.points, (0, 0), 10, places=9)
        self.assertEnds(quarter, (10, 0), (0, 10))
        self.assertTrue(near(quarter.points, (10 * math.sqrt(0.5), 10 * math.sqrt(0.5))))
        # Clamped: from the first control point to the last.
        self.assertEnds(curves["30"][0], (20, 0), (45, 5))
        for handle, dy in (("31", 0), ("32", 20)):
            with self.subTest(handle=handle):
                for fit in [(0, 20), (10, 30), (20, 20), (30, 30)]:
                    self.assertTrue(near(curves[handle][0].points, (fit[0], fit[1] + dy)))
        # Unclamped uniform cubic: it starts at (P0 + 4 P1 + P2) / 6 and, with
        # the control points wrapped, ends there too.
        ring = [(60 + 8 * math.cos(a * math.pi / 3), 8 * math.sin(a * math.pi / 3)) for a in range(6)]
        start = ((ring[0][0] + 4 * ring[1][0] + ring[2][0]) / 6, (ring[0][1] + 4 * ring[1][1] + ring[2][1]) / 6)
        self.assertEnds(curves["33"][0], start, start)
        radii = [math.dist(p, (60, 0)) for p in curves["33"][0].points]
        self.assertGreater(min(radii), 6.0)
        self.assertLess(max(radii), 8.0)

    def test_extrusion_mirrors(self):
        curves = by_handle(read("extrusion"))
        arc = curves["2F"][0]
        self.assertOnCircle(arc.points, (-10, 5), 4)
        self.assertEnds(arc, (-14, 5), (-10, 9))
        self.assertTrue(near(arc.points, (-10 - 4 * math.sqrt(0.5), 5 + 4 * math.sqrt(0.5))))
        self.assertOnCircle(curves["30"][0].points, (-20, 0), 3)
        half = curves["31"][0]
        self.assertOnCircle(half.points, (-5, -10), 5)
        self.assertTrue(near(half.points, (-5, -15)))

    def test_not_cut_and_paper_space(self):
        d = read("not_cut")
        self.assertEqual([(c.handle, c.kind) for c in d.curves], [("2F", "LINE")])
        self.assertEqual(dict(d.not_cut), {"TEXT": 1, "MTEXT": 1, "HATCH": 1, "POINT": 1, "SOLID": 1, "DIMENSION": 1})


class BlocksTest(Checks):
    def test_placements(self):
        curves = by_handle(read("blocks_placed"))
        inserts = sorted({h.split("/")[0] for h in curves}, key=lambda h: int(h, 16))

        def part(insert):
            return [curves[h][0] for h in sorted(curves) if h.startswith(insert + "/")]

        plain, scaled, mirrored, rotated = (part(i) for i in inserts)
        self.assertDShape(plain, ((0, 0), (10, 0)), (10, 5), 5, (15, 5), ((10, 10), (0, 10)))
        self.assertDShape(scaled, ((30, 0), (50, 0)), (50, 10), 10, (60, 10), ((50, 20), (30, 20)))
        self.assertDShape(mirrored, ((100, 0), (90, 0)), (90, 5), 5, (85, 5), ((90, 10), (100, 10)))
        self.assertDShape(rotated, ((0, 50), (0, 60)), (-5, 60), 5, (-5, 65), ((-10, 60), (-10, 50)))

    def test_arrays_nesting_and_uneven_scale(self):
        d = read("blocks_arrayed_nested")
        curves = by_handle(d)
        # The fixture's MINSERTs are entities 35 (3 x 2, plain) and 37 (2 x 1, turned 30 deg).
        self.assertEqual(sorted(h for h in curves if h.startswith("35[")),
                         sorted(f"35[{i}]/{e}" for i in range(6) for e in ("32", "33", "34")))
        firsts = sorted(curves[f"35[{i}]/32"][0].points[0] for i in range(6))
        self.assertEqual([tuple(round(v, 9) for v in p) for p in firsts],
                         sorted((20.0 * c, 100.0 + 30.0 * r) for c in range(3) for r in range(2)))

        c30, s30 = math.cos(math.radians(30)), math.sin(math.radians(30))
        for i, origin in enumerate([(100, 100), (100 + 20 * c30, 100 + 20 * s30)]):
            self.assertEnds(curves[f"37[{i}]/32"][0], origin, (origin[0] + 10 * c30, origin[1] + 10 * s30))
        self.assertNotIn("37[2]/32", curves)

        nested = [h for h in curves if h.count("/") == 2]
        self.assertEqual(len(nested), 3)
        shape = [curves[h][0] for h in sorted(nested)]
        self.assertDShape(shape, ((200, 10), (200, 15)), (197.5, 15), 2.5, (197.5, 17.5), ((195, 15), (195, 10)))
        nest_line = [c for h, cs in curves.items() if h.count("/") == 1 and "[" not in h for c in cs
                     if c.kind == "LINE" and c.points[0][0] > 175 and c.points[0][1] < 1]
        self.assertEqual(len(nest_line), 1)
        self.assertEnds(nest_line[0], (200, 0), (180, 0))

        ellipse = [c for c in d.curves if c.kind == "ELLIPSE"]
        self.assertEqual(len(ellipse), 1)
        for x, y in ellipse[0].points:
            self.assertAlmostEqual(((x - 170) / 10) ** 2 + ((y - 5) / 5) ** 2, 1.0, places=6)
            self.assertGreaterEqual(x, 170 - 1e-9)


class OddDrawingsTest(Checks):
    def write(self, build):
        doc = ezdxf.new("R2000", units=4)
        build(doc, doc.modelspace())
        folder = tempfile.mkdtemp()
        path = os.path.join(folder, "odd.dxf")
        doc.saveas(path)
        self.addCleanup(lambda: (os.remove(path), os.rmdir(folder)))
        return dxf_geometry.read(path)

    def test_zero_length_entities_are_counted_not_cut(self):
        d = self.write(lambda doc, msp: (msp.add_line((1, 1), (1, 1)), msp.add_line((0, 0), (1, 0))))
        self.assertEqual(d.zero_length, 1)
        self.assertEqual(len(d.curves), 1)

    def test_whole_ellipse_in_a_placed_block_stays_whole(self):
        # As in LibreCAD's plan/architect/Complete-Lib-V.dxf: an end parameter
        # of 6.28318530718, a hair over 2 pi, in a block placed away from 0,0.
        def build(doc, msp):
            block = doc.blocks.new("E")
            block.add_ellipse((0, 0), (0, -10), 0.5, 0.0, 6.28318530718)
            msp.add_blockref("E", (100, 50))
        d = self.write(build)
        pts = d.curves[0].points
        self.assertTrue(near(pts, (100, 40)) and near(pts, (100, 60)) and near(pts, (95, 50)) and near(pts, (105, 50)))

    def test_missing_block(self):
        def build(doc, msp):
            doc.blocks.new("GONE")
            msp.add_blockref("GONE", (0, 0))
            msp.add_line((0, 0), (1, 0))
            doc.blocks.delete_block("GONE", safe=False)
        d = self.write(build)
        self.assertEqual(len(d.curves), 1)
        self.assertEqual(len(d.problems), 1)
        self.assertIn("'GONE' not found", d.problems[0])


@unittest.skipUnless(ezdxf.__version__ == "0.18.1", "the fixtures were written by ezdxf 0.18.1")
class FixturesUpToDateTest(unittest.TestCase):
    def test_make_fixtures_writes_the_committed_files(self):
        with tempfile.TemporaryDirectory() as folder:
            script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "make_fixtures.py")
            subprocess.run([sys.executable, script, folder], check=True)
            written = sorted(os.listdir(folder))
            self.assertEqual(written, sorted(f for f in os.listdir(DATA) if f.endswith(".dxf")))
            _, mismatch, errors = filecmp.cmpfiles(folder, DATA, written, shallow=False)
            self.assertEqual((mismatch, errors), ([], []))


if __name__ == "__main__":
    unittest.main()
