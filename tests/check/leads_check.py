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
import shutil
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


SMALL_PARTS = [box(x, -3.5, x + 2, -1.5) for x in range(-10, 111, 5)]


def crowd(msp):
    for part in SMALL_PARTS:
        x0, y0, x1, y1 = part.bounds
        msp.add_lwpolyline([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], close=True)
    msp.add_circle((50, 50), 0.4)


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
        # Small parts 1.5 mm below the plate, 3 mm apart: no full lead of the
        # plate's or of theirs fits between them; and a hole with no room for any.
        plate(os.path.join(cls.folder, "crowded.dxf"), crowd)

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def check_leads(self, contours, part, kind, half_kerf, hole_shapes, every=True, overcut=OVERCUT):
        """Each run's leads (its first and last move where they leave the
        contour) on the waste side, tangent or square, crossing nothing; with
        every, each run must have both."""
        split = []
        for run in contours:
            has_in = len(run) > 1 and LineString([p for m in run[1:] for p in m.points(0.0005)]).distance(
                Point(run[0].start)) > 0.01
            rest = run[(1 if has_in else 0):-1]
            has_out = len(rest) > 0 and LineString([p for m in rest for p in m.points(0.0005)]).distance(
                Point(run[-1].end)) > 0.01
            if every:
                self.assertTrue(has_in and has_out, f"line {run[0].line}: a contour without both leads")
            body = run[(1 if has_in else 0):(len(run) - 1 if has_out else len(run))]
            split.append((run[0] if has_in else None, body, run[-1] if has_out else None))
        bodies = [LineString([p for m in body for p in m.points(0.0005)]) for _, body, _ in split]
        leads = [[LineString(lead.points(0.0005)) for lead in (lead_in, lead_out) if lead] for lead_in, _, lead_out in split]
        for n, (lead_in, body, lead_out) in enumerate(split):
            join_in = body[0].start
            hole = next((h for h in hole_shapes if h.buffer(0.01).contains(Point(join_in))), None)
            for lead, join in ((lead_in, join_in), (lead_out, body[-1].end)):
                if lead is None:
                    continue
                where = f"contour {n + 1}, line {lead.line}"
                self.assertEqual(lead.is_arc, kind == "arc", where)
                for p in points_off_the_join(lead, join):
                    q = Point(p)
                    if hole is None:
                        self.assertFalse(part.buffer(half_kerf - 0.01).contains(q), f"{where}: {p} in the part")
                    else:
                        self.assertTrue(hole.contains(q), f"{where}: {p} outside its hole")
                        self.assertGreater(part.distance(q), half_kerf - 0.01, f"{where}: {p} cuts the part")
                # It crosses no other contour's cut, nor another contour's leads.
                line = LineString(lead.points(0.0005))
                for m, other in enumerate(bodies):
                    if m != n:
                        self.assertFalse(line.intersects(other), f"{where} crosses contour {m + 1}")
                        for other_lead in leads[m]:
                            self.assertFalse(line.intersects(other_lead), f"{where} crosses a lead of contour {m + 1}")
            # Tangential or square where each lead meets the contour.
            for lead, along, at in ((lead_in, lead_in and end_direction(lead_in), start_direction(body[0])),
                                    (lead_out, lead_out and start_direction(lead_out), end_direction(body[-1]))):
                if lead is None:
                    continue
                dot = along[0] * at[0] + along[1] * at[1]
                if kind == "arc":
                    self.assertGreater(dot, math.cos(0.01), f"contour {n + 1}: the arc lead is not tangent")
                else:
                    self.assertLess(abs(dot), 0.01, f"contour {n + 1}: the line lead is not square")
            # The overcut: the contour goes on past its start by OVERCUT along itself.
            line = LineString([p for m in body for p in m.points(0.0005)])
            self.assertLess(math.dist(substring(line, 0, overcut).coords[-1], body[-1].end), 0.01,
                            f"contour {n + 1}: overcut")
            once_round = substring(line, 0, line.length - overcut).coords[-1]
            self.assertLess(math.dist(once_round, body[0].start), 0.01, f"contour {n + 1}: not once round, then the overcut")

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
                        self.check_leads(runs(program), material(), kind, kerf / 2, holes())
                        rejected, arcs = grbl_arc_rule.check_program(gcode_geometry.parse(program))
                        self.assertGreater(arcs, 0)
                        self.assertEqual(rejected, [])

    def test_leads_among_close_neighbours_are_moved_or_shortened_and_a_tiny_hole_goes_without(self):
        tiny = Point(50, 50).buffer(0.4, resolution=1024)
        part = unary_union([material([tiny])] + SMALL_PARTS)
        for kind in ("arc", "line"):
            with self.subTest(kind=kind):
                status, log, program = convert(self.folder, "crowded", f"cut.lead_in={LEAD_IN}",
                                               f"cut.lead_out={LEAD_OUT}", f"cut.overcut={OVERCUT}",
                                               f"cut.lead_kind={kind}")
                self.assertEqual(status, 0, log)
                notes = [line for line in log.splitlines() if "cut without a lead" in line]
                self.assertEqual(len(notes), 1, log)
                self.assertRegex(notes[0], r"^Note: \d+ contours? (is|are) cut without a lead: there is no room for it "
                                           r"beside the contour \(the first at -?\d+\.\d/-?\d+\.\d\)$")
                # The tiny hole: its one run starts on its circle, no lead-in.
                contours = runs(program)
                on_tiny = [run for run in contours if math.dist(run[-1].start, (50, 50)) < 0.41]
                self.assertEqual(len(on_tiny), 1)
                self.assertAlmostEqual(math.dist(on_tiny[0][0].start, (50, 50)), 0.4, delta=0.001)
                self.assertEqual(len(contours), len(SMALL_PARTS) + 5)
                # Every lead there is on the waste side and clear of every other cut.
                self.check_leads(contours, part, kind, 0.0, holes() + [tiny], every=False)
                plate_outline = contours[-1]
                self.assertGreater(len(plate_outline), 8, "the plate's outline keeps a lead")

    def test_the_profiles_of_a_plasma_table_and_a_laser_on_the_flange(self):
        """The bundled profiles as they are, on examples/flange.dxf: the torch's
        arcs in and out, the laser's lines in, on the waste side of the kerf."""
        shutil.copy(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples", "flange.dxf"),
                    os.path.join(self.folder, "flange.dxf"))
        b = 1024
        holes = [Point(45, 30).buffer(15, resolution=b)] + [
            Point(x, y).buffer(4, resolution=b) for x, y in ((10, 10), (80, 10), (80, 50), (10, 50))] + [
            LineString([(33, 10), (57, 10)]).buffer(5, resolution=b)]
        part = box(10, 10, 80, 50).buffer(10, resolution=b).difference(unary_union(holes))
        for profile, kind, half_kerf, both in (("linuxcnc-plasma", "arc", 0.75, True), ("grbl-laser", "line", 0.075, False)):
            with self.subTest(profile=profile):
                status, log, program = convert(self.folder, "flange", profile=profile)
                self.assertEqual(status, 0, log)
                self.assertNotIn("lead", log)
                contours = runs(program)
                self.assertEqual(len(contours), 7)
                self.check_leads(contours, part, kind, half_kerf, holes, every=both, overcut=0.0)
                # Every contour has its lead-in: it starts off its own path.
                for run in contours:
                    rest = LineString([p for m in run[1:] for p in m.points(0.0005)])
                    self.assertGreater(rest.distance(Point(run[0].start)), 0.5, f"line {run[0].line}: no lead-in")
                rejected, arcs = grbl_arc_rule.check_program(gcode_geometry.parse(program))
                self.assertGreater(arcs, 0)
                self.assertEqual(rejected, [])

    def test_leads_of_zero_change_nothing(self):
        _, _, drawn = convert(self.folder, "plate")
        status, log, program = convert(self.folder, "plate", "cut.lead_in=0", "cut.lead_out=0", "cut.overcut=0",
                                       "cut.small_hole=0")
        self.assertEqual(status, 0, log)
        self.assertEqual(program, drawn)


if __name__ == "__main__":
    unittest.main(verbosity=2)
