# SPDX-License-Identifier: MIT
"""run_library.sh and rs274_all.sh end to end, dxfcut played by a script."""

import os
import shutil
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "data", "check")

# Writes the "D" of line_arc.dxf whatever it is given; nothing for a name
# with "broken" in it, as a drawing with errors gives nothing.
FAKE_DXFCUT = r"""#!/usr/bin/env bash
out= input=
while [ $# -gt 0 ]; do
  case $1 in
    -o) out=$2; shift 2 ;;
    --log|--profile) shift 2 ;;
    *) input=$1; shift ;;
  esac
done
case $input in *broken*) echo "${input#*library/} has errors" >&2; exit 1 ;; esac
printf 'G21\r\nG0 X0 Y0\r\nG1 X40 Y0 F500\r\nG3 X40 Y20 I0 J10\r\nG1 X0 Y20\r\nM2\r\n' >"$out"
"""


class ScriptsTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.work)

    def write(self, name, text, mode=0o644):
        path = os.path.join(self.work, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
        os.chmod(path, mode)
        return path

    def run_script(self, *args, **env):
        return subprocess.run(["bash", *args], capture_output=True, text=True,
                              env={**os.environ, "PYTHONDONTWRITEBYTECODE": "1", **env})

    def test_run_library_summary(self):
        dxfcut = self.write("bin/dxfcut", FAKE_DXFCUT, 0o755)
        library = os.path.join(self.work, "library")
        for rel, source in [("parts/d.dxf", "line_arc"), ("parts/broken.dxf", "line_arc"),
                            ("plates/square.dxf", "units_mm")]:
            os.makedirs(os.path.dirname(os.path.join(library, rel)), exist_ok=True)
            shutil.copy(os.path.join(DATA, f"{source}.dxf"), os.path.join(library, rel))
        fixtures = os.path.join(self.work, "fixtures")
        os.makedirs(fixtures)
        shutil.copy(os.path.join(DATA, "line_arc.dxf"), fixtures)
        run = self.run_script(os.path.join(HERE, "run_library.sh"), dxfcut, LIBRARY=library, FIXTURES=fixtures,
                              JOBS="2", RS274="/nonexistent")
        self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
        lines = run.stdout.splitlines()
        self.assertIn("fixtures              1         1        1      1      0.0000      0.0000", lines)
        self.assertIn("parts                 2         1        1      1      0.0000      0.0000", lines)
        self.assertTrue(any(line.startswith("plates                1         1        1      0") for line in lines))
        self.assertIn("AC1015                4         3        3      2", "\n".join(lines))
        self.assertIn("FAILED parts/broken.dxf: not converted (dxfcut exit status 1): parts/broken.dxf has errors",
                      lines)
        self.assertTrue(any(line.startswith("FAILED plates/square.dxf: drawing to program") for line in lines))
        self.assertIn("4 drawings, 3 converted, 3 compared, 2 passed", lines)

    def test_run_library_passes_when_everything_does(self):
        dxfcut = self.write("bin/dxfcut", FAKE_DXFCUT, 0o755)
        fixtures = os.path.join(self.work, "fixtures")
        os.makedirs(fixtures)
        shutil.copy(os.path.join(DATA, "line_arc.dxf"), fixtures)
        run = self.run_script(os.path.join(HERE, "run_library.sh"), dxfcut, LIBRARY="/nonexistent",
                              FIXTURES=fixtures, OUT=os.path.join(self.work, "out"))
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertIn("library /nonexistent not found", run.stderr)
        self.assertTrue(os.path.exists(os.path.join(self.work, "out", "summary.json")))
        self.assertIn("1 programs, 1 arcs, 0 rejected by GRBL's arc rule", run.stdout)
        if shutil.which("rs274"):
            self.assertIn("rs274: 1 programs, 1 passed, 0 failed", run.stdout)

    def test_run_library_usage(self):
        run = self.run_script(os.path.join(HERE, "run_library.sh"), "/nonexistent/dxfcut")
        self.assertEqual(run.returncode, 2)

    @unittest.skipUnless(shutil.which("rs274"), "rs274 not found (Debian package linuxcnc-uspace)")
    def test_rs274_any_message_fails(self):
        good = self.write("ngc/good.ngc", "G21\r\nG0 X1 Y1\r\nG1 X2 F100\r\nG2 X3 Y2 I0 J1\r\nM2\r\n")
        self.write("ngc/no_end.ngc", "G21\nG1 X2 Y1 F100\n")
        self.write("ngc/bad_arc.NGC", "G21\nG2 X2 Y1 I0 J5 F100\nM2\n")
        run = self.run_script(os.path.join(HERE, "rs274_all.sh"), good)
        self.assertEqual(run.returncode, 0, run.stdout)
        self.assertIn("rs274: 1 programs, 1 passed, 0 failed", run.stdout)
        run = self.run_script(os.path.join(HERE, "rs274_all.sh"), os.path.join(self.work, "ngc"))
        self.assertEqual(run.returncode, 1)
        self.assertIn("rs274: 3 programs, 1 passed, 2 failed", run.stdout)
        self.assertIn("File ended with no percent sign or program end", run.stdout)
        self.assertIn("Radius to end of arc differs from radius to start", run.stdout)

    def test_rs274_missing_is_skipped(self):
        run = self.run_script(os.path.join(HERE, "rs274_all.sh"), "x.ngc", RS274="/nonexistent/rs274")
        self.assertEqual(run.returncode, 0)
        self.assertIn("skipped", run.stdout)


if __name__ == "__main__":
    unittest.main()
