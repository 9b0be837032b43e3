# SPDX-License-Identifier: MIT
import math
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import gcode_geometry as gg


def ends(program):
    return [(m.kind, m.line, round(m.end[0], 6), round(m.end[1], 6)) for m in program.moves]


class ParseTest(unittest.TestCase):
    def test_lines_a_program_may_hold(self):
        text = ("%\r\n"
                "(dxfcut: bracket.dxf)\r\n"
                "G21 G90 G17 ; setup\r\n"
                "\r\n"
                "M3 S1000\r\n"
                "G0 Z5\r\n"
                "N10 G0 X1 Y2 F100\r\n"
                "G1 Z-1 F50 (plunge)\r\n"
                "G1 X3 Y2 F200\r\n"
                "X3 Y4\r\n"
                "g3 x1 y4 i-1 j0\r\n"
                "/G1 X 1 Y -2.5\r\n"
                "M5\r\n"
                "M2\r\n"
                "%\r\n")
        program = gg.parse(text)
        self.assertEqual(ends(program), [
            ("G0", 6, 0.0, 0.0), ("G0", 7, 1.0, 2.0), ("G1", 8, 1.0, 2.0), ("G1", 9, 3.0, 2.0),
            ("G1", 10, 3.0, 4.0), ("G3", 11, 1.0, 4.0), ("G1", 12, 1.0, -2.5)])
        self.assertEqual(program.line_count, 15)
        plunge = program.moves[2]
        self.assertEqual((plunge.z0, plunge.z1, plunge.feed), (5.0, -1.0, 50.0))
        self.assertEqual(program.moves[5].centre, (2.0, 4.0))
        self.assertEqual([m.cutting for m in program.moves], [False, False, True, True, True, True, True])

    def test_inches_incremental_and_absolute_centres(self):
        program = gg.parse("G20\nG0 X1 Y1\nG91\nG1 X1 Y0 F10\nG90.1\nG90\nG2 X2 Y-1 I2 J0\nG21 G0 X0 Y0\n")
        self.assertTrue(program.inch)
        self.assertEqual(ends(program), [("G0", 2, 25.4, 25.4), ("G1", 4, 50.8, 25.4), ("G2", 7, 50.8, -25.4),
                                         ("G0", 8, 0.0, 0.0)])
        self.assertEqual(program.moves[2].centre, (50.8, 0.0))

    def test_radius_arcs_take_the_side_their_sign_says(self):
        cases = [  # (program, centre worked out by hand)
            ("G0 X0 Y0\nG3 X10 Y0 R5\n", (5.0, 0.0)),
            ("G0 X0 Y0\nG2 X10 Y10 R10\n", (10.0, 0.0)),
            ("G0 X0 Y0\nG3 X10 Y10 R10\n", (0.0, 10.0)),
            ("G0 X0 Y0\nG3 X10 Y10 R-10\n", (10.0, 0.0)),
            ("G0 X0 Y0\nG2 X10 Y10 R-10\n", (0.0, 10.0)),
        ]
        for text, centre in cases:
            with self.subTest(text=text):
                arc = gg.parse(text).moves[1]
                self.assertAlmostEqual(arc.centre[0], centre[0], places=9)
                self.assertAlmostEqual(arc.centre[1], centre[1], places=9)

    def test_sweep_and_length(self):
        cases = [  # (program, sweep, length) by hand
            ("G0 X10 Y0\nG3 X0 Y10 I-10 J0\n", math.pi / 2, 5 * math.pi),
            ("G0 X10 Y0\nG2 X0 Y10 I-10 J0\n", -3 * math.pi / 2, 15 * math.pi),
            ("G0 X10 Y0\nG2 X10 Y0 I-10 J0\n", -2 * math.pi, 20 * math.pi),
            ("G0 X10 Y0\nG3 X10 Y0 I-10 J0\n", 2 * math.pi, 20 * math.pi),
            ("G0 X10 Y0\nG3 X-10 Y0 I-10 J0\n", math.pi, 10 * math.pi),
        ]
        for text, sweep, length in cases:
            with self.subTest(text=text):
                arc = gg.parse(text).moves[1]
                self.assertAlmostEqual(arc.sweep(), sweep, places=12)
                self.assertAlmostEqual(arc.length(), length, places=9)

    def test_arc_points_follow_the_arc(self):
        arc = gg.parse("G0 X10 Y0\nG2 X0 Y10 I-10 J0\n").moves[1]
        pts = arc.points(0.001)
        self.assertEqual(pts[0], (10.0, 0.0))
        self.assertEqual(pts[-1], (0.0, 10.0))
        for x, y in pts:
            self.assertAlmostEqual(math.hypot(x, y), 10.0, places=9)
        # Clockwise from 0 to 90 degrees goes through 270: (0, -10).
        self.assertLess(min(math.dist(p, (0.0, -10.0)) for p in pts), 0.2)
        # Chords within the sagitta: 10 (1 - cos(step / 2)) <= 0.001.
        step = max(math.dist(a, b) for a, b in zip(pts, pts[1:]))
        self.assertLessEqual(10 - math.sqrt(100 - (step / 2) ** 2), 0.001 + 1e-12)

    def test_arc_whose_end_misses_the_radius_is_a_spiral(self):
        arc = gg.parse("G0 X10 Y0\nG3 X0 Y11 I-10 J0\n").moves[1]
        radii = [math.hypot(x, y) for x, y in arc.points(0.001)]
        self.assertAlmostEqual(radii[0], 10.0)
        self.assertAlmostEqual(radii[-1], 11.0)
        self.assertEqual(radii, sorted(radii))

    def test_what_this_reader_cannot_follow_is_an_error_with_its_line(self):
        cases = [
            ("G0 X0 Y0\nG18 G2 X1 Z1 I1\n", 2, "G18"),
            ("G28\n", 1, "G28"),
            ("G81 X1 Y1 Z-1 R1\n", 1, "G81"),
            ("G92 X0 Y0\n", 1, "G92"),
            ("G1 X#1\n", 1, "cannot read"),
            ("G1 X[1+2]\n", 1, "cannot read"),
            ("G2 X1 Y1\n", 1, "without I, J or R"),
            ("G0 X1\nG2 X0 Y1 I-1 K1\n", 2, "K word"),
            ("X1 Y1\n", 1, "without a motion mode"),
            ("G1 X1 X2\n", 1, "two X words"),
            ("G1 A10\n", 1, "axis A"),
            ("G0 X0 Y0\nG2 X10 Y0 R4\n", 2, "R smaller"),
        ]
        for text, line, message in cases:
            with self.subTest(text=text):
                with self.assertRaises(gg.ParseError) as caught:
                    gg.parse(text)
                self.assertEqual(caught.exception.line, line)
                self.assertIn(message, caught.exception.message)

    def test_start_position(self):
        program = gg.parse("G1 X1 Y1 F10\n", start=(5.0, 6.0))
        self.assertEqual(program.moves[0].start, (5.0, 6.0))


_CANON = re.compile(r"\b(STRAIGHT_TRAVERSE|STRAIGHT_FEED|ARC_FEED)\(([^)]*)\)")


@unittest.skipUnless(shutil.which("rs274"), "rs274 not found (Debian package linuxcnc-uspace)")
class AgainstRs274Test(unittest.TestCase):
    """The moves as LinuxCNC's interpreter reads the same program."""

    PROGRAM = ("G21 G90 (mm)\n"
               "G0 X1 Y2 Z3\n"
               "G1 X4 F100\n"
               "Y-5\n"
               "G91 G1 X1 Y1\n"
               "G90\n"
               "G2 X9 Y-4 I2 J0\n"
               "G3 X13 Y0 R4\n"
               "G3 X5 Y0 R-4\n"
               "G2 X5 Y0 I1 J1 ; whole turn\n"
               "G0 Z10\n"
               "G20\n"
               "G1 X1 Y1\n"
               "G3 X0 Y2 I-1 J0\n"
               "M2\n")

    def canon(self, text):
        with tempfile.TemporaryDirectory() as home:
            path = os.path.join(home, "p.ngc")
            with open(path, "w") as f:
                f.write(text)
            run = subprocess.run(["rs274", "-g", path], capture_output=True, text=True,
                                 env={**os.environ, "HOME": home}, stdin=subprocess.DEVNULL)
        self.assertEqual(run.stderr.strip(), "executing")
        inch = False
        calls = []
        for line in run.stdout.splitlines():
            if "USE_LENGTH_UNITS" in line:
                inch = "INCHES" in line
            m = _CANON.search(line)
            if m:
                s = 25.4 if inch else 1.0
                args = [float(v) for v in m.group(2).split(",")]
                if m.group(1) == "ARC_FEED":
                    calls.append(("G3" if args[4] > 0 else "G2", args[0] * s, args[1] * s, args[2] * s, args[3] * s))
                else:
                    calls.append(("G0" if m.group(1) == "STRAIGHT_TRAVERSE" else "G1", args[0] * s, args[1] * s))
        return calls

    def test_same_moves_as_rs274(self):
        expected = self.canon(self.PROGRAM)
        moves = gg.parse(self.PROGRAM).moves
        self.assertEqual(len(moves), len(expected))
        for move, call in zip(moves, expected):
            with self.subTest(line=move.line):
                self.assertEqual(move.kind, call[0])
                self.assertAlmostEqual(move.end[0], call[1], places=3)
                self.assertAlmostEqual(move.end[1], call[2], places=3)
                if move.is_arc:
                    self.assertAlmostEqual(move.centre[0], call[3], places=3)
                    self.assertAlmostEqual(move.centre[1], call[4], places=3)


if __name__ == "__main__":
    unittest.main()
