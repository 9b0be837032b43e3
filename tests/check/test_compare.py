# SPDX-License-Identifier: MIT
"""compare.py on the fixtures against programs written by hand."""

import contextlib
import io
import json
import math
import os
import tempfile
import unittest

import compare
import dxf_geometry
import gcode_geometry

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "check")


def fixture(name):
    return os.path.join(DATA, f"{name}.dxf")


def run(name, program, **kwargs):
    return compare.compare(dxf_geometry.read(fixture(name)), gcode_geometry.parse(program), **kwargs)


def d_program(dx=0.0, dy=0.0, arc="G3 X{x40} Y{y20} I0 J10"):
    x = lambda v: f"{v + dx:.6f}"  # noqa: E731
    y = lambda v: f"{v + dy:.6f}"  # noqa: E731
    return (f"G21\nG0 X{x(0)} Y{y(0)}\nG1 X{x(40)} Y{y(0)} F500\n" + arc.format(x40=x(40), y20=y(20)) +
            f"\nG1 X{x(0)} Y{y(20)}\nM2\n")


LINE_ARC = d_program()

LWPOLYLINE = ("G21\n"
              "G0 X0 Y0\n"
              "G1 X30 Y0 F500\n"
              "G3 X30 Y20 I0 J10\n"
              "G1 X0 Y20\n"
              "G2 X0 Y0 I-7.5 J-10\n"
              "G0 X0 Y40\n"
              "G1 X30 Y40\n"
              "G3 X30 Y60 I0 J10\n"
              "G1 X0 Y60\n")

BLOCKS = ("G21\n"
          "G0 X0 Y0\nG1 X10 Y0 F500\nG3 X10 Y10 I0 J5\nG1 X0 Y10\n"
          "G0 X30 Y0\nG1 X50 Y0\nG3 X50 Y20 I0 J10\nG1 X30 Y20\n"
          "G0 X100 Y0\nG1 X90 Y0\nG2 X90 Y10 I0 J5\nG1 X100 Y10\n"
          "G0 X0 Y50\nG1 X0 Y60\nG3 X-10 Y60 I-5 J0\nG1 X-10 Y50\n"
          "M2\n")

EXTRUSION = ("G21\n"
             "G0 X-14 Y5\nG2 X-10 Y9 I4 J0 F300\n"
             "G0 X-17 Y0\nG3 X-17 Y0 I-3 J0\n"
             "G0 X0 Y-10\nG2 X-10 Y-10 I-5 J0\n"
             "M2\n")


class LineArcTest(unittest.TestCase):
    def test_exact_program_passes(self):
        r = run("line_arc", LINE_ARC)
        self.assertTrue(r["passed"])
        self.assertLess(r["drawing_to_program"]["max_deviation"], 1e-6)
        self.assertLess(r["program_to_drawing"]["max_deviation"], 1e-6)
        self.assertEqual(r["program_to_drawing"]["checked_moves"], 3)

    def test_shifted_program(self):
        # Shifting the whole "D" by d moves every point of the arc by d, so
        # the deviation is d both ways.
        for dx, dy, passed in [(0.04, 0, True), (0.06, 0, False), (0.1, 0, False), (0, -0.049, True),
                               (0, 0.051, False)]:
            with self.subTest(dx=dx, dy=dy):
                r = run("line_arc", d_program(dx, dy), cut_only=True)
                self.assertEqual(r["passed"], passed)
                d = math.hypot(dx, dy)
                self.assertAlmostEqual(r["drawing_to_program"]["max_deviation"], d, delta=1e-3)
                self.assertAlmostEqual(r["program_to_drawing"]["max_deviation"], d, delta=1e-3)

    def test_a_tolerance_of_its_own_for_the_drawing(self):
        # Shifted by 0.1 mm: within 0.15 both ways, unless (a) keeps its own 0.05.
        for tolerance, drawing_tolerance, passed in [(0.15, None, True), (0.15, 0.05, False), (0.05, 0.15, False),
                                                     (0.15, 0.15, True)]:
            with self.subTest(tolerance=tolerance, drawing_tolerance=drawing_tolerance):
                r = run("line_arc", d_program(0.1, 0), cut_only=True, tolerance=tolerance,
                        drawing_tolerance=drawing_tolerance)
                self.assertEqual(r["passed"], passed)
                self.assertEqual(r.get("drawing_tolerance"), drawing_tolerance)

    def test_arc_the_wrong_way(self):
        r = run("line_arc", d_program(arc="G2 X{x40} Y{y20} I0 J10"))
        self.assertFalse(r["passed"])
        a, b = r["drawing_to_program"], r["program_to_drawing"]
        # (50,10) is 10 sqrt 2 from the arc's ends; (30,10) is 10 from the lines.
        self.assertGreaterEqual(a["max_deviation"], 10 * math.sqrt(2) - 1e-3)
        self.assertLessEqual(a["max_deviation"], 1.2 * 10 * math.sqrt(2))
        self.assertEqual(a["failing_handles"], ["30"])
        self.assertEqual(a["failing_kinds"], {"ARC": 1})
        self.assertGreaterEqual(b["max_deviation"], 10 - 1e-3)
        self.assertEqual(b["failing_lines"], [4])

    def test_arc_by_chords(self):
        # n chords over the half circle of radius 10 miss it by 10 (1 - cos(pi / 2n)).
        for n, passed in [(18, True), (15, False)]:
            with self.subTest(n=n):
                pts = [(40 + 10 * math.sin(k * math.pi / n), 10 - 10 * math.cos(k * math.pi / n)) for k in range(n + 1)]
                chords = "\n".join(f"G1 X{x:.6f} Y{y:.6f}" for x, y in pts[1:])
                text = f"G0 X0 Y0\nG1 X40 Y0 F500\n{chords}\nG1 X0 Y20\n"
                r = run("line_arc", text)
                sagitta = 10 * (1 - math.cos(math.pi / (2 * n)))
                self.assertEqual(r["passed"], passed)
                self.assertAlmostEqual(r["drawing_to_program"]["max_deviation"], sagitta, delta=2e-3)
                self.assertAlmostEqual(r["program_to_drawing"]["max_deviation"], sagitta, delta=2e-3)

    def test_missing_entity(self):
        r = run("line_arc", "G0 X0 Y0\nG1 X40 Y0 F500\nG3 X40 Y20 I0 J10\n")
        self.assertFalse(r["passed"])
        self.assertEqual(r["drawing_to_program"]["failing_handles"], ["31"])
        self.assertEqual(r["program_to_drawing"]["failing_moves"], 0)

    def test_entry_moves(self):
        closing_line = LINE_ARC.replace("M2", "G1 X0 Y0")  # across the open side, 20 mm, both ends on the drawing
        closing_rapid = LINE_ARC.replace("M2", "G0 X0 Y0")
        closing_arc = LINE_ARC.replace("M2", "G2 X0 Y0 I0 J-10")  # through (10,10)
        cases = [  # (program, options, passed, moves skipped)
            (closing_line, {}, False, 0),
            (closing_line, {"skip_entry_moves": True}, True, 1),
            (closing_line, {"skip_entry_moves": True, "entry_max_length": 10.0}, False, 0),
            (closing_rapid, {}, True, 0),
            (closing_rapid, {"check_rapids": True}, False, 0),
            (closing_arc, {"skip_entry_moves": True}, False, 0),
            # From the start position, not on the drawing, to the drawing.
            ("G1 X0 Y0 F10\n" + LINE_ARC, {"skip_entry_moves": True}, True, 0),
            ("G0 X5 Y5\nG1 X0 Y0 F10\n" + LINE_ARC, {"skip_entry_moves": True}, False, 0),
        ]
        for text, options, passed, skipped in cases:
            with self.subTest(text=text.splitlines()[-1], options=options):
                r = run("line_arc", text, **options)
                self.assertEqual(r["passed"], passed)
                self.assertEqual(r["program_to_drawing"]["entry_moves_skipped"], skipped)
        r = run("line_arc", closing_line)
        self.assertEqual(r["program_to_drawing"]["failing_lines"], [6])
        r = run("line_arc", closing_line, skip_entry_moves=True)
        self.assertEqual(r["program_to_drawing"]["longest_skipped"], 20.0)

    def test_rapids_cover_unless_cut_only(self):
        text = LINE_ARC.replace("G1 X0.000000 Y20.000000", "G0 X0 Y20")
        self.assertTrue(run("line_arc", text)["passed"])
        r = run("line_arc", text, cut_only=True)
        self.assertFalse(r["passed"])
        self.assertEqual(r["drawing_to_program"]["failing_handles"], ["31"])

    def test_inch_program(self):
        text = "G20\nG0 X0 Y0\nG1 X{:.6f} Y0 F20\nG3 X{:.6f} Y{:.6f} I0 J{:.6f}\nG1 X0 Y{:.6f}\n".format(
            40 / 25.4, 40 / 25.4, 20 / 25.4, 10 / 25.4, 20 / 25.4)
        r = run("line_arc", text)
        self.assertTrue(r["passed"])
        self.assertLess(r["drawing_to_program"]["max_deviation"], 1e-4)

    def test_nothing_written_or_nothing_drawn(self):
        r = run("line_arc", "G21\nM2\n")
        self.assertFalse(r["passed"])
        self.assertIsNone(r["drawing_to_program"]["max_deviation"])
        empty = dxf_geometry.Drawing(insunits=4, mm_per_unit=1.0)
        r = compare.compare(empty, gcode_geometry.parse("G1 X1 Y1 F10\n"))
        self.assertFalse(r["passed"])
        self.assertIsNone(r["program_to_drawing"]["max_deviation"])
        self.assertTrue(compare.compare(empty, gcode_geometry.parse("G0 X1 Y1\n"))["passed"])

    def test_spacing_grows_past_the_point_limit(self):
        full = run("line_arc", LINE_ARC)
        r = run("line_arc", LINE_ARC, max_points=100)
        self.assertGreater(r["spacing"], 0.025)
        # Every vertex of the flattened curves stays a sample.
        self.assertLess(r["drawing_to_program"]["points"], full["drawing_to_program"]["points"] / 10)
        self.assertTrue(r["passed"])


class FixturesTest(unittest.TestCase):
    def test_programs_written_by_hand(self):
        wrong_closing = LWPOLYLINE.replace("G2 X0 Y0 I-7.5 J-10", "G3 X0 Y0 I7.5 J-10")
        unmirrored = BLOCKS.replace("G2 X90 Y10 I0 J5", "G3 X90 Y10 I0 J5")
        ocs_as_wcs = EXTRUSION.replace("G0 X-14 Y5\nG2 X-10 Y9 I4 J0", "G0 X14 Y5\nG3 X10 Y9 I-4 J0")
        cases = [  # (fixture, program, passed, entities not followed, lines off the drawing)
            ("lwpolyline_bulges", LWPOLYLINE, True, [], []),
            ("lwpolyline_bulges", LWPOLYLINE + "G2 X0 Y40 I-7.5 J-10\n", False, [], [11]),
            ("lwpolyline_bulges", wrong_closing, False, ["2F"], [6]),
            ("blocks_placed", BLOCKS, True, [], []),
            ("blocks_placed", unmirrored, False, ["39/33"], [12]),
            ("extrusion", EXTRUSION, True, [], []),
            ("extrusion", ocs_as_wcs, False, ["2F"], [3]),
            ("units_in", "G0 X0 Y0\nG1 X50.8 Y0 F9\nY50.8\nX0\nY0\n", True, [], []),
            ("units_in", "G20\nG0 X0 Y0\nG1 X2 Y0 F9\nY2\nX0\nY0\n", True, [], []),
            ("units_in", "G0 X0 Y0\nG1 X2 Y0 F9\nY2\nX0\nY0\n", False, ["2F"], [3, 4]),
            ("not_cut", "G0 X0 Y0\nG1 X10 Y0 F9\n", True, [], []),
        ]
        for name, text, passed, handles, lines in cases:
            with self.subTest(name=name, text=text):
                r = run(name, text)
                self.assertEqual(r["passed"], passed)
                self.assertEqual(r["drawing_to_program"]["failing_handles"], handles)
                self.assertEqual(r["program_to_drawing"]["failing_lines"], lines)


class CommandLineTest(unittest.TestCase):
    def main(self, *args):
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            status = compare.main(list(args))
        return status, out.getvalue()

    def program(self, text):
        f = tempfile.NamedTemporaryFile("w", suffix=".ngc", delete=False)
        f.write(text.replace("\n", "\r\n"))
        f.close()
        self.addCleanup(os.remove, f.name)
        return f.name

    def test_json_and_exit_status(self):
        status, out = self.main("--json", fixture("line_arc"), self.program(LINE_ARC))
        self.assertEqual(status, 0)
        result = json.loads(out)
        self.assertEqual((result["passed"], result["units"], result["insunits"], result["dxfversion"]),
                         (True, "mm", 4, "AC1015"))
        status, out = self.main("--json", "--tolerance", "0.01", fixture("line_arc"), self.program(d_program(0.02)))
        self.assertEqual(status, 1)
        self.assertFalse(json.loads(out)["passed"])

    def test_text_report(self):
        status, out = self.main(fixture("not_cut"), self.program("G0 X0 Y0\nG1 X10 Y0 F9\nG1 X10 Y5\n"))
        self.assertEqual(status, 1)
        self.assertIn(": FAIL\n", out)
        self.assertIn("not cut: 1 DIMENSION, 1 HATCH, 1 MTEXT, 1 POINT, 1 SOLID, 1 TEXT", out)
        self.assertIn("program to drawing: max 5.0000 mm (estimate) on line 3 (G1)", out)

    def test_unreadable_inputs(self):
        bad = self.program("not a drawing\n")
        status, out = self.main("--json", bad, self.program(LINE_ARC))
        self.assertEqual(status, 2)
        self.assertIn("ezdxf cannot read", json.loads(out)["error"])
        status, out = self.main("--json", fixture("line_arc"), self.program("G1 X1 Y1 F1\nG81 X1 Y1 Z-1 R1\n"))
        self.assertEqual(status, 1)
        self.assertIn("line 2", json.loads(out)["error"])
        status, _ = self.main(fixture("line_arc"), "/nonexistent/program.ngc")
        self.assertEqual(status, 2)


if __name__ == "__main__":
    unittest.main()
