# SPDX-License-Identifier: MIT
"""The kerf left to the controller, through LinuxCNC's own interpreter.

Every example and check fixture is converted with compensation = "controller"
and a 3 mm tool, and rs274 must read each program to its end without a
message. On the kerf check's plate, the path rs274 itself works out (its
canonical STRAIGHT_FEED and ARC_FEED calls, the compensated path) must lie
1.5 mm from the part, outside the material, every point of it but the moves
on and off the contour (the first feed after compensation goes on, and after
it goes off); and every point of shapely's offset of the part must lie on it.

    python3 controller_check.py DXFCUT
"""

import glob
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from shapely.geometry import LineString, Point
from shapely.ops import unary_union

import gcode_geometry
import kerf_check

# kerf_check takes DXFCUT from the command line as it is imported.
DXFCUT = kerf_check.DXFCUT
RS274 = shutil.which("rs274")
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
KERF = 3.0
HALF = KERF / 2

_CALL = re.compile(r"\b(STRAIGHT_TRAVERSE|STRAIGHT_FEED|ARC_FEED|COMMENT)\((.*)\)\s*$")


def convert(dxf, out, *settings):
    args = [kerf_check.DXFCUT, "--quiet", "--force", "--profile", "linuxcnc", "-o", out, "--log", out + ".log",
            "--set", "cut.compensation=controller", "--set", f"cut.kerf={KERF}"]
    for setting in settings:
        args += ["--set", setting]
    return subprocess.run(args + [dxf], capture_output=True, text=True)


def interpret(program, home):
    """rs274's exit status, its messages (without "executing") and its canonical calls."""
    run = subprocess.run([RS274, "-g", program], capture_output=True, text=True, env=dict(os.environ, HOME=home),
                         stdin=subprocess.DEVNULL)
    messages = [line for line in run.stderr.splitlines() if line.strip() and line.strip() != "executing"]
    calls = []
    for line in run.stdout.splitlines():
        m = _CALL.search(line)
        if m:
            calls.append((m.group(1), m.group(2)))
    return run.returncode, messages, calls


def compensated_moves(calls):
    """The feed moves of the canonical calls, each marked whether it moves onto
    or off the contour: the first feed after compensation goes on or off."""
    moves = []
    position = (0.0, 0.0)
    lead_on = False
    for n, (name, args) in enumerate(calls):
        if name == "COMMENT":
            if "cutter radius compensation o" in args:
                lead_on = True
            continue
        values = [float(v) for v in args.split(",")]
        end = (values[0], values[1])
        if name == "STRAIGHT_TRAVERSE":
            position = end
            continue
        if name == "STRAIGHT_FEED":
            move = gcode_geometry.Move("G1", n, position, end)
        else:
            rotation = int(values[4])
            # One turn more than the half-open sweep for |rotation| > 1: never written here.
            assert abs(rotation) == 1, f"call {n}: rotation {rotation}"
            move = gcode_geometry.Move("G3" if rotation > 0 else "G2", n, position, end, (values[2], values[3]))
        moves.append((move, lead_on))
        lead_on = False
        position = end
    return moves


@unittest.skipUnless(RS274, "rs274 not found (Debian package linuxcnc-uspace)")
class Controller(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        cls.folder = cls.dir.name

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def test_rs274_reads_every_example_and_fixture_without_a_message(self):
        drawings = sorted(glob.glob(os.path.join(ROOT, "examples", "*.dxf")) +
                          glob.glob(os.path.join(ROOT, "tests", "data", "check", "*.dxf")))
        self.assertGreater(len(drawings), 10)
        compensated = 0
        for dxf in drawings:
            with self.subTest(os.path.relpath(dxf, ROOT)):
                out = os.path.join(self.folder, os.path.basename(dxf) + ".ngc")
                run = convert(dxf, out)
                self.assertIn(run.returncode, (0, 1), run.stderr)
                self.assertTrue(os.path.exists(out), run.stderr)
                status, messages, _ = interpret(out, self.folder)
                self.assertEqual(messages, [])
                self.assertEqual(status, 0)
                with open(out, encoding="ascii") as f:
                    compensated += f.read().count("G40")
        # Not a harness that passes for want of compensation.
        self.assertGreater(compensated, 20)

    def test_the_compensated_path_lies_half_the_kerf_from_the_part(self):
        dxf = os.path.join(self.folder, "plate.dxf")
        kerf_check.plate(dxf)
        out = os.path.join(self.folder, "plate.ngc")
        run = convert(dxf, out)
        self.assertEqual(run.returncode, 0, run.stderr)
        status, messages, calls = interpret(out, self.folder)
        self.assertEqual((status, messages), (0, []))
        moves = compensated_moves(calls)
        part = kerf_check.material()
        edge = part.boundary
        on_contour = [m for m, lead_on in moves if not lead_on]
        # On and off for each of the six contours.
        self.assertEqual(sum(1 for _, lead_on in moves if lead_on), 12)
        for move in on_contour:
            for p in move.points(0.0005):
                q = Point(p)
                self.assertGreater(part.distance(q), 0.0, f"call {move.line}: {p} cuts the part")
                self.assertAlmostEqual(edge.distance(q), HALF, delta=0.005, msg=f"call {move.line}: {p}")
        cut = unary_union([LineString(m.points(0.0005)) for m in on_contour])
        offset = part.buffer(HALF, resolution=256)
        rings = [offset.exterior] + list(offset.interiors) if offset.geom_type == "Polygon" else \
            [r for g in offset.geoms for r in [g.exterior] + list(g.interiors)]
        for ring in rings:
            for p in ring.coords:
                self.assertLess(cut.distance(Point(p)), 0.01, f"shapely's offset point {p} is not cut")

    def test_a_kerf_of_0_changes_nothing(self):
        dxf = os.path.join(self.folder, "zero.dxf")
        kerf_check.plate(dxf)
        _, _, drawn = kerf_check.convert(self.folder, "zero")
        _, _, zero = kerf_check.convert(self.folder, "zero", "cut.compensation=controller", "cut.kerf=0")
        self.assertEqual(zero, drawn)


if __name__ == "__main__":
    unittest.main(verbosity=2)
