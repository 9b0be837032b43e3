# SPDX-License-Identifier: MIT
"""Leads measured against the part with shapely.

A plate drawn with ezdxf (rounded corners, round holes, an obround slot, a
square hole) is converted with lead-ins, lead-outs and an overcut, of both
kinds, with and without a kerf, under each start rule. Each contour is one run
of cuts between two travels: its first move is the lead-in, its last the
lead-out. Every lead point must lie on the waste side (outside the part for
the outline, inside its hole for a hole), meet no other cut and no edge of
the part but where it joins its contour, and join it tangentially (arc) or
square (line). The programs also pass GRBL's arc rule.

    python3 leads_check.py DXFCUT
"""

import math
import os
import subprocess
import sys
import tempfile
import unittest

import ezdxf
from shapely.geometry import LineString, Point, Polygon, box
from shapely.ops import substring, unary_union

import gcode_geometry
import grbl_arc_rule

DXFCUT = sys.argv.pop(1) if len(sys.argv) > 1 else "dxfcut"
QUARTER_BULGE = 0.41421356237309503  # tan(90 deg / 4)
LEAD_IN = 4.0
LEAD_OUT = 3.0
OVERCUT = 1.5


def plate(path, extra=None):
    doc = ezdxf.new("R2013")
    doc.units = 4
    msp = doc.modelspace()
    b = QUARTER_BULGE
    msp.add_lwpolyline([(5, 0, 0, 0, 0), (95, 0, 0, 0, b), (100, 5, 0, 0, 0), (100, 55, 0, 0, b),
                        (95, 60, 0, 0, 0), (5, 60, 0, 0, b), (0, 55, 0, 0, 0), (0, 5, 0, 0, b)],
                       format="xyseb", close=True)
    msp.add_circle((20, 30), 6)
    msp.add_lwpolyline([(40, 27, 0, 0, 0), (60, 27, 0, 0, 1), (60, 33, 0, 0, 0), (40, 33, 0, 0, 1)],
                       format="xyseb", close=True)
    msp.add_lwpolyline([(70, 10), (90, 10), (90, 50), (70, 50)], close=True)
    if extra:
        extra(msp)
    doc.saveas(path)


def holes():
    """The plate's holes as shapely sees them, from the same numbers, not from the DXF."""
    return [Point(20, 30).buffer(6, resolution=1024), LineString([(40, 30), (60, 30)]).buffer(3, resolution=1024),
            box(70, 10, 90, 50)]


def material(extra_holes=()):
    outline = box(5, 5, 95, 55).buffer(5, resolution=1024)
    return outline.difference(unary_union(holes() + list(extra_holes)))


def convert(folder, name, *settings, profile="grbl"):
    out = os.path.join(folder, name + ".nc")
    log = os.path.join(folder, name + ".log")
    args = [DXFCUT, "--quiet", "--profile", profile, "-o", out, "--log", log]
    for setting in settings:
        args += ["--set", setting]
    run = subprocess.run(args + [os.path.join(folder, name + ".dxf")], capture_output=True, text=True)
    with open(log, encoding="latin-1") as f:
        text = f.read()
    program = None
    if os.path.exists(out):
        with open(out, "rb") as f:
            program = f.read().decode("ascii")
    return run.returncode, text, program


def runs(program):
    """Each run of cutting moves between travels: one contour with its leads."""
    found = []
    current = []
    for move in gcode_geometry.parse(program).moves:
        if move.cutting:
            current.append(move)
        elif current:
            found.append(current)
            current = []
    if current:
        found.append(current)
    return found


def end_direction(move):
    if not move.is_arc:
        return unit(move.end[0] - move.start[0], move.end[1] - move.start[1])
    rx, ry = move.end[0] - move.centre[0], move.end[1] - move.centre[1]
    return unit(-ry, rx) if move.kind == "G3" else unit(ry, -rx)


def start_direction(move):
    if not move.is_arc:
        return unit(move.end[0] - move.start[0], move.end[1] - move.start[1])
    rx, ry = move.start[0] - move.centre[0], move.start[1] - move.centre[1]
    return unit(-ry, rx) if move.kind == "G3" else unit(ry, -rx)


def unit(x, y):
    length = math.hypot(x, y)
    return (x / length, y / length)


def points_off_the_join(move, join, keep_clear=0.05):
    return [p for p in move.points(0.0005) if math.dist(p, join) > keep_clear]


class Leads(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        cls.folder = cls.dir.name
        plate(os.path.join(cls.folder, "plate.dxf"))
        # A hole 1.5 mm beside the outline's corner where nearest starts it,
        # and one with no room for any lead.
        plate(os.path.join(cls.folder, "crowded.dxf"),
              lambda m: (m.add_circle((97, 3.5), 1.2), m.add_circle((50, 50), 0.4)))

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def check_leads(self, program, part, kind, half_kerf):
        contours = runs(program)
        self.assertGreaterEqual(len(contours), 4)
        bodies = [LineString([p for m in run[1:-1] for p in m.points(0.0005)]) for run in contours]
        for n, run in enumerate(contours):
            lead_in, lead_out = run[0], run[-1]
            outline = n == len(contours) - 1  # holes first, the outline last
            hole = None if outline else min(holes(), key=lambda h: h.distance(Point(lead_in.end)))
            for lead, join in ((lead_in, lead_in.end), (lead_out, lead_out.start)):
                where = f"contour {n + 1}, line {lead.line}"
                self.assertEqual(lead.is_arc, kind == "arc", where)
                for p in points_off_the_join(lead, join):
                    q = Point(p)
                    if outline:
                        self.assertFalse(part.buffer(half_kerf - 0.01).contains(q), f"{where}: {p} in the part")
                    else:
                        self.assertTrue(hole.contains(q), f"{where}: {p} outside its hole")
                        self.assertGreater(part.distance(q), half_kerf - 0.01, f"{where}: {p} cuts the part")
                # It crosses no other contour's cut.
                line = LineString(lead.points(0.0005))
                for m, other in enumerate(bodies):
                    if m != n:
                        self.assertFalse(line.intersects(other), f"{where} crosses contour {m + 1}")
            # Tangential or square where each lead meets the contour.
            for along, at in ((end_direction(lead_in), start_direction(run[1])),
                              (start_direction(lead_out), end_direction(run[-2]))):
                dot = along[0] * at[0] + along[1] * at[1]
                if kind == "arc":
                    self.assertGreater(dot, math.cos(0.01), f"contour {n + 1}: the arc lead is not tangent")
                else:
                    self.assertLess(abs(dot), 0.01, f"contour {n + 1}: the line lead is not square")
            # The overcut: the contour goes on past its start by OVERCUT along itself.
            body = LineString([p for m in run[1:-1] for p in m.points(0.0005)])
            self.assertLess(math.dist(substring(body, 0, OVERCUT).coords[-1], run[-2].end), 0.01,
                            f"contour {n + 1}: overcut")
            once_round = substring(body, 0, body.length - OVERCUT).coords[-1]
            self.assertLess(math.dist(once_round, run[1].start), 0.01, f"contour {n + 1}: not once round, then the overcut")

    def test_leads_lie_on_the_waste_side_and_join_as_their_kind(self):
        for kind in ("arc", "line"):
            for kerf in (0.0, 3.0):
                for start in ("nearest", "corner", "long-edge"):
                    with self.subTest(kind=kind, kerf=kerf, start=start):
                        status, log, program = convert(
                            self.folder, "plate", f"cut.lead_in={LEAD_IN}", f"cut.lead_out={LEAD_OUT}",
                            f"cut.overcut={OVERCUT}", f"cut.lead_kind={kind}", f"cut.kerf={kerf}",
                            f"path.start={start}")
                        self.assertEqual(status, 0, log)
                        self.assertNotIn("lead", log)
                        self.check_leads(program, material(), kind, kerf / 2)
                        rejected, arcs = grbl_arc_rule.check_program(gcode_geometry.parse(program))
                        self.assertGreater(arcs, 0)
                        self.assertEqual(rejected, [])

    def test_a_lead_that_would_cross_a_neighbouring_hole_is_moved_and_a_tiny_hole_goes_without(self):
        for kind in ("arc", "line"):
            with self.subTest(kind=kind):
                status, log, program = convert(self.folder, "crowded", f"cut.lead_in={LEAD_IN}",
                                               f"cut.lead_out={LEAD_OUT}", f"cut.overcut={OVERCUT}",
                                               f"cut.lead_kind={kind}")
                self.assertEqual(status, 0, log)
                self.assertIn("Note: 1 contour is cut without a lead: there is no room for it beside the contour "
                              "(the first at 49.6/50.0)\n", log)
                contours = runs(program)
                tiny = [run for run in contours if all(math.dist(p, (50, 50)) < 0.41 for m in run for p in (m.start, m.end))]
                self.assertEqual(len(tiny), 1)
                others = [run for run in contours if run is not tiny[0]]
                part = material([Point(97, 3.5).buffer(1.2, resolution=1024)])
                outline = others[-1]
                neighbour = Point(97, 3.5).buffer(1.2, resolution=1024)
                for lead in (outline[0], outline[-1]):
                    self.assertFalse(LineString(lead.points(0.0005)).intersects(neighbour.buffer(0.01)),
                                     f"line {lead.line} crosses the hole beside the outline")
                    for p in points_off_the_join(lead, lead.end if lead is outline[0] else lead.start):
                        self.assertFalse(part.contains(Point(p)), f"line {lead.line}: {p} in the part")

    def test_leads_of_zero_change_nothing(self):
        _, _, drawn = convert(self.folder, "plate")
        status, log, program = convert(self.folder, "plate", "cut.lead_in=0", "cut.lead_out=0", "cut.overcut=0",
                                       "cut.small_hole=0")
        self.assertEqual(status, 0, log)
        self.assertEqual(program, drawn)


if __name__ == "__main__":
    unittest.main(verbosity=2)
