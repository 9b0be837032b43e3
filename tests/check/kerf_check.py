# SPDX-License-Identifier: MIT
"""Kerf offsets measured against shapely's buffer.

A plate drawn with ezdxf (rounded corners, round holes, an obround slot, a
hole with an island) is converted with a 3 mm kerf; every point of every cut
must lie 1.5 mm from the part, outside the material, and every point of
shapely's own offset of the part must lie on a cut. Drawings that cannot be
cut at that kerf are errors naming their place; a kerf of 0 changes nothing.

    python3 kerf_check.py DXFCUT
"""

import os
import subprocess
import sys
import tempfile
import unittest

import ezdxf
from shapely.geometry import LineString, Point, Polygon, box
from shapely.ops import unary_union

import gcode_geometry

DXFCUT = sys.argv.pop(1) if len(sys.argv) > 1 else "dxfcut"
KERF = 3.0
HALF = KERF / 2
QUARTER_BULGE = 0.41421356237309503  # tan(90 deg / 4)


def plate(path, extra=None):
    doc = ezdxf.new("R2013")
    doc.units = 4
    msp = doc.modelspace()
    b = QUARTER_BULGE
    msp.add_lwpolyline([(5, 0, 0, 0, 0), (95, 0, 0, 0, b), (100, 5, 0, 0, 0), (100, 55, 0, 0, b),
                        (95, 60, 0, 0, 0), (5, 60, 0, 0, b), (0, 55, 0, 0, 0), (0, 5, 0, 0, b)],
                       format="xyseb", close=True)
    msp.add_circle((20, 30), 4)
    msp.add_circle((20, 12), 2.5)
    msp.add_lwpolyline([(40, 27, 0, 0, 0), (60, 27, 0, 0, 1), (60, 33, 0, 0, 0), (40, 33, 0, 0, 1)],
                       format="xyseb", close=True)
    msp.add_lwpolyline([(70, 10), (90, 10), (90, 50), (70, 50)], close=True)
    msp.add_lwpolyline([(75, 25), (85, 25), (85, 35), (75, 35)], close=True)
    if extra:
        extra(msp)
    doc.saveas(path)


def material():
    """The plate as shapely sees it, built from the same numbers, not from the DXF."""
    outline = box(5, 5, 95, 55).buffer(5, resolution=1024)
    holes = [Point(20, 30).buffer(4, resolution=1024), Point(20, 12).buffer(2.5, resolution=1024),
             LineString([(40, 30), (60, 30)]).buffer(3, resolution=1024), box(70, 10, 90, 50)]
    return unary_union([outline.difference(unary_union(holes)), box(75, 25, 85, 35)])


def convert(folder, name, *settings, force=False):
    out = os.path.join(folder, name + ".ngc")
    log = os.path.join(folder, name + ".log")
    args = [DXFCUT, "--quiet", "--profile", "linuxcnc", "-o", out, "--log", log]
    for setting in settings:
        args += ["--set", setting]
    if force:
        args.append("--force")
    run = subprocess.run(args + [os.path.join(folder, name + ".dxf")], capture_output=True, text=True)
    with open(log, encoding="latin-1") as f:
        text = f.read()
    program = None
    if os.path.exists(out):
        with open(out, "rb") as f:
            program = f.read()
    return run.returncode, text, program


class Kerf(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        cls.folder = cls.dir.name
        plate(os.path.join(cls.folder, "plate.dxf"))
        plate(os.path.join(cls.folder, "small_hole.dxf"), lambda m: m.add_circle((50, 50), 1))
        plate(os.path.join(cls.folder, "narrow_slot.dxf"),
              lambda m: m.add_lwpolyline([(30, 45, 0, 0, 0), (60, 45, 0, 0, 1), (60, 47, 0, 0, 0), (30, 47, 0, 0, 1)],
                                         format="xyseb", close=True))
        # A notch 0.2 mm wide into the material of a hole.
        plate(os.path.join(cls.folder, "spike.dxf"),
              lambda m: m.add_lwpolyline([(30, 40), (45, 40), (45, 50), (38.1, 50), (38, 42), (37.9, 50), (30, 50)],
                                         close=True))

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def test_every_cut_lies_half_the_kerf_from_the_part(self):
        status, log, program = convert(self.folder, "plate", "cut.kerf=3")
        self.assertEqual(status, 0, log)
        moves = gcode_geometry.parse(program.decode("ascii")).cutting_moves()
        part = material()
        edge = part.boundary
        cut_points = []
        for move in moves:
            for p in move.points(0.0005):
                cut_points.append(p)
                q = Point(p)
                # Outside the material: outline cuts outside the part, hole cuts inside the hole.
                self.assertGreater(part.distance(q), 0.0, f"line {move.line}: {p} cuts the part")
                self.assertAlmostEqual(edge.distance(q), HALF, delta=0.005, msg=f"line {move.line}: {p}")
        # Arcs stay arcs: the four corners, two halves of each circle, the slot's
        # ends, the round corners of the island's and of the hole's offset.
        self.assertGreaterEqual(sum(1 for m in moves if m.is_arc), 4 + 2 + 2 + 2 + 4)
        cut = unary_union([LineString(m.points(0.0005)) for m in moves])
        offset = part.buffer(HALF, resolution=256)
        rings = [offset.exterior] + list(offset.interiors) if offset.geom_type == "Polygon" else \
            [r for g in offset.geoms for r in [g.exterior] + list(g.interiors)]
        for ring in rings:
            for p in ring.coords:
                self.assertLess(cut.distance(Point(p)), 0.01, f"shapely's offset point {p} is not cut")

    def test_what_cannot_be_cut_at_the_kerf_is_an_error_with_its_place(self):
        cases = [
            ("small_hole", "**ERROR** Hole at 50.0/50.0 (2 mm) is smaller than the kerf (3 mm): it is left out"),
            ("narrow_slot", "**ERROR** Hole at 45.0/46.0 (32 x 2 mm) is narrower than the kerf (3 mm): it is left out"),
            ("spike", "**ERROR** Hole at 38.0/42.0 is narrower there than the kerf (3 mm): it is left out"),
        ]
        for name, line in cases:
            with self.subTest(name):
                status, log, program = convert(self.folder, name, "cut.kerf=3")
                self.assertEqual(status, 1)
                self.assertIn(line + "\n", log)
                self.assertIsNone(program)
                status, log, program = convert(self.folder, name, "cut.kerf=3", force=True)
                self.assertEqual(status, 1)
                # The rest is written: the plate's six contours, each switched on once.
                self.assertEqual(program.count(b"M3 S1000"), 6)

    def test_a_layer_of_its_own_kerf(self):
        _, _, whole = convert(self.folder, "plate", "cut.kerf=3")
        status, log, layer = convert(self.folder, "plate", "layers.0={feed=1000,kerf=3}")
        self.assertEqual(status, 0, log)
        self.assertEqual(layer, whole)
        _, _, drawn = convert(self.folder, "plate")
        _, _, none = convert(self.folder, "plate", "cut.kerf=3", "layers.0={feed=1000,kerf=0}")
        self.assertEqual(none, drawn)

    def test_a_kerf_of_0_changes_nothing(self):
        _, _, drawn = convert(self.folder, "plate")
        _, _, zero = convert(self.folder, "plate", "cut.kerf=0")
        self.assertEqual(zero, drawn)


if __name__ == "__main__":
    unittest.main(verbosity=2)
