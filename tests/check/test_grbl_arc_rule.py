# SPDX-License-Identifier: MIT
import contextlib
import io
import os
import tempfile
import unittest

import gcode_geometry
import grbl_arc_rule


class ArcRuleTest(unittest.TestCase):
    def test_limits(self):
        # (start, end, offset, rejected): the centre at the origin, the end
        # radius off by a chosen amount either side of the limits.
        cases = [
            ((1, 0), (0, 1.0049), (-1, 0), False),  # 0.0049 mm: under 0.005 mm
            ((1, 0), (0, 1.0051), (-1, 0), True),  # 0.0051 mm, 0.51 % of 1 mm
            ((1, 0), (0, 0.9951), (-1, 0), False),  # inside the radius alike
            ((1, 0), (0, 0.9949), (-1, 0), True),
            ((10, 0), (0, 10.0099), (-10, 0), False),  # over 0.005 mm, under 0.1 %
            ((10, 0), (0, 10.0101), (-10, 0), True),  # over both
            ((100, 0), (0, 100.09), (-100, 0), False),
            ((100, 0), (0, 100.11), (-100, 0), True),
            ((1000, 0), (0, 1000.49), (-1000, 0), False),  # 0.049 %
            ((1000, 0), (0, 1000.51), (-1000, 0), True),  # 0.051 %, but over 0.5 mm
            ((3000, 0), (2999, 1.0045), (-1, 0), False),  # 3 m out, single precision
            ((3000, 0), (2999, 1.0055), (-1, 0), True),
            ((3, 4), (3, -6), (0, -5), False),  # exact: a half circle r 5
        ]
        for start, end, offset, rejected in cases:
            with self.subTest(start=start, end=end):
                got, delta_r, r = grbl_arc_rule.arc_check(start, end, offset)
                self.assertEqual(got, rejected, f"delta_r {delta_r} r {r}")

    def test_program_lines_rejected(self):
        text = ("G21\n"
                "G0 X1 Y0\n"
                "G3 X0 Y1.0051 I-1 J0 F100\n"  # rejected
                "G0 X10 Y0\n"
                "G2 X0 Y-10.0099 I-10 J0\n"  # accepted
                "G20\n"
                "G0 X0.1 Y0\n"
                "G3 X0 Y0.1002 I-0.1 J0\n"  # 0.00508 mm, 0.2 % of 2.54 mm: rejected
                "G0 X0.1 Y0\n"
                "G3 X0 Y0.1001 I-0.1 J0\n"  # 0.00254 mm: accepted
                "M2\n")
        rejected, arcs = grbl_arc_rule.check_program(gcode_geometry.parse(text))
        self.assertEqual(arcs, 4)
        self.assertEqual([move.line for move, _, _ in rejected], [3, 8])

    def test_main_lists_offending_lines_and_fails(self):
        with tempfile.TemporaryDirectory() as folder:
            good = os.path.join(folder, "good.ngc")
            bad = os.path.join(folder, "bad.ngc")
            with open(good, "w") as f:
                f.write("G0 X5 Y0\r\nG3 X-5 Y0 I-5 J0\r\nM2\r\n")
            with open(bad, "w") as f:
                f.write("G0 X5 Y0\nG1 X6\nG3 X-5 Y0 I-6 J0\nM2\n")
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                self.assertEqual(grbl_arc_rule.main([good]), 0)
            self.assertIn("1 programs, 1 arcs, 0 rejected", out.getvalue())
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                self.assertEqual(grbl_arc_rule.main([good, bad]), 1)
            self.assertIn(f"{bad}:3: G3 rejected (error 33): radius to the end differs by 1.0000 mm", out.getvalue())


if __name__ == "__main__":
    unittest.main()
