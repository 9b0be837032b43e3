# SPDX-License-Identifier: MIT
"""Random plates: no cut enters the part's material.

Each plate is a row of one to three rectangles with random round holes and
obround slots (some of them smaller than the kerf), drawn with ezdxf and
converted with a random kerf (0 to 3 mm), lead-in, lead-out and overcut (0 to
5 mm), lead kind, start rule and tabs (0 to 4). Every point of every cutting
move, the leads and the moves on either side of a tab included, must lie at
least kerf/2 - 0.005 mm from the material, as shapely measures it from the
same numbers the drawing was made of; every arc must pass GRBL's arc rule and
dxfcut must end with status 0 or 1 (a contour it could not cut left out).

    python3 plate_check.py DXFCUT
    PLATE_SEED=7 PLATE_COUNT=500 python3 plate_check.py DXFCUT   # more plates
    PLATE_PROFILE=grbl-router python3 plate_check.py DXFCUT     # another machine
"""

import math
import os
import random
import subprocess
import sys
import tempfile
import unittest

import ezdxf
from shapely.geometry import LineString, Point, Polygon, box
from shapely.ops import unary_union
from shapely.prepared import prep

import gcode_geometry
import grbl_arc_rule

DXFCUT = sys.argv.pop(1) if len(sys.argv) > 1 else "dxfcut"
SEED = int(os.environ.get("PLATE_SEED", "1"))
COUNT = int(os.environ.get("PLATE_COUNT", "40"))
PROFILE = os.environ.get("PLATE_PROFILE", "grbl")
SLACK = 0.005


def slot_outline(c, length, width, angle):
    """An obround's four vertices with their bulges, counter-clockwise."""
    ux, uy = math.cos(angle), math.sin(angle)
    vx, vy = -uy, ux
    h, r = length / 2, width / 2
    p = [(c[0] - ux * h - vx * r, c[1] - uy * h - vy * r), (c[0] + ux * h - vx * r, c[1] + uy * h - vy * r),
         (c[0] + ux * h + vx * r, c[1] + uy * h + vy * r), (c[0] - ux * h + vx * r, c[1] - uy * h + vy * r)]
    return [(p[0][0], p[0][1], 0, 0, 0), (p[1][0], p[1][1], 0, 0, 1), (p[2][0], p[2][1], 0, 0, 0),
            (p[3][0], p[3][1], 0, 0, 1)]


def random_plate(rng, kerf):
    """(ezdxf document, shapely material) of a random plate."""
    doc = ezdxf.new("R2013")
    doc.units = 4
    msp = doc.modelspace()
    parts = []
    x = 0.0
    for _ in range(rng.randint(1, 3)):
        w, h = rng.uniform(20, 80), rng.uniform(15, 50)
        holes = []
        islands = []
        if rng.random() < 0.3:
            # A notch into the top edge: two inside corners.
            nx0 = x + rng.uniform(0.2, 0.6) * w
            # Wider than the kerf: an outline left out would leave its neighbours' leads unchecked against it.
            nx1 = nx0 + rng.uniform(kerf + 0.2, max(kerf + 0.3, 0.3 * w))
            ny = rng.uniform(0.5, 0.9) * h
            corners = [(x, 0), (x + w, 0), (x + w, h), (nx1, h), (nx1, ny), (nx0, ny), (nx0, h), (x, h)]
            outline = Polygon(corners)
            msp.add_lwpolyline(corners, close=True)
        else:
            outline = box(x, 0, x + w, h)
            msp.add_lwpolyline([(x, 0), (x + w, 0), (x + w, h), (x, h)], close=True)
        for _ in range(rng.randint(0, 8)):
            if rng.random() < 0.5:
                r = rng.choice([rng.uniform(0.3, 6), rng.uniform(0.02, 0.3)])
                c = (rng.uniform(x + r, x + w - r), rng.uniform(r, h - r))
                shape = Point(c).buffer(r, resolution=256)
                entity = ("circle", c, r)
            else:
                length, width = rng.uniform(1, 20), rng.uniform(0.6, 6)
                angle = rng.uniform(0, math.pi)
                reach = length / 2 + width / 2
                if reach * 2 > min(w, h):
                    continue
                c = (rng.uniform(x + reach, x + w - reach), rng.uniform(reach, h - reach))
                ux, uy = math.cos(angle), math.sin(angle)
                shape = LineString([(c[0] - ux * length / 2, c[1] - uy * length / 2),
                                    (c[0] + ux * length / 2, c[1] + uy * length / 2)]).buffer(width / 2, resolution=256)
                entity = ("slot", slot_outline(c, length, width, angle))
            # Holes apart from each other and from the edge: separate contours.
            if not outline.buffer(-0.3).contains(shape) or any(shape.distance(o) < 0.3 for o in holes):
                continue
            holes.append(shape)
            if entity[0] == "circle":
                msp.add_circle(entity[1], entity[2])
            else:
                msp.add_lwpolyline(entity[1], format="xyseb", close=True)
        if rng.random() < 0.3 and w > 16 and h > 16 and len(holes) >= 2:
            # A square hole with an island in it, the island with a hole of its own;
            # among two holes or more, else the outline is taken for a sheet's border.
            s = rng.uniform(8, min(w, h) - 4)
            cx, cy = x + rng.uniform(s / 2 + 1, w - s / 2 - 1), rng.uniform(s / 2 + 1, h - s / 2 - 1)
            e = rng.uniform(0.8, s / 2 - 1.5)
            hole = box(cx - s / 2, cy - s / 2, cx + s / 2, cy + s / 2)
            island = box(cx - s / 2 + e, cy - s / 2 + e, cx + s / 2 - e, cy + s / 2 - e)
            pin = rng.uniform(0.2, max(0.3, s / 2 - e - 0.5))
            if outline.buffer(-0.3).contains(hole) and all(hole.distance(o) >= 0.3 for o in holes):
                for shape in (hole, island):
                    x0, y0, x1, y1 = shape.bounds
                    msp.add_lwpolyline([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], close=True)
                msp.add_circle((cx, cy), pin)
                holes.append(hole)
                islands.append(island.difference(Point(cx, cy).buffer(pin, resolution=256)))
        parts.append(unary_union([outline.difference(unary_union(holes)) if holes else outline] + islands))
        # Some parts closer than the kerf: both are left out, with an error.
        x += w + rng.choice([0.0, kerf]) + rng.uniform(0.1, 8)
    return doc, unary_union(parts)


def random_settings(rng):
    kerf = round(rng.choice([0.0, rng.uniform(0, 3)]), 3)
    settings = [f"cut.kerf={kerf}",
                f"cut.lead_in={round(rng.choice([0.0, rng.uniform(0, 5)]), 3)}",
                f"cut.lead_out={round(rng.choice([0.0, rng.uniform(0, 5)]), 3)}",
                f"cut.overcut={round(rng.choice([0.0, rng.uniform(0, 5)]), 3)}",
                f"cut.lead_kind={rng.choice(['arc', 'line'])}",
                f"path.start={rng.choice(['nearest', 'corner', 'long-edge'])}",
                f"cut.tabs={rng.randint(0, 4)}",
                f"cut.tab_width={round(rng.uniform(1, 8), 3)}"]
    return kerf, settings


def convert(folder, settings):
    out = os.path.join(folder, "plate.nc")
    log = os.path.join(folder, "plate.log")
    if os.path.exists(out):
        os.remove(out)
    args = [DXFCUT, "--quiet", "--force", "--profile", PROFILE, "-o", out, "--log", log]
    for setting in settings:
        args += ["--set", setting]
    run = subprocess.run(args + [os.path.join(folder, "plate.dxf")], capture_output=True, text=True, timeout=60)
    program = None
    if os.path.exists(out):
        with open(out, "rb") as f:
            program = f.read().decode("ascii")
    return run, program


def gouges(program, material, kerf):
    """The cutting moves that come closer to the material than kerf/2 allows."""
    clearance = kerf / 2 - SLACK
    near = prep(material.buffer(clearance, resolution=256) if clearance > 0 else material)
    found = []
    for move in gcode_geometry.parse(program).cutting_moves():
        line = LineString(move.points(0.0005)) if move.start != move.end or move.is_arc else Point(move.start)
        if clearance > 0 and not near.intersects(line):
            continue
        # Within the buffer (drawn as a polygon inside the true one) or, at kerf
        # 0, inside the material rather than on its edge.
        worst = min(material.distance(Point(p)) for p in move.points(0.0005))
        if clearance > 0 and worst < clearance or clearance <= 0 and material.buffer(-SLACK).intersects(line):
            found.append((move.line, move.kind, move.start, move.end, worst))
    return found


class Plates(unittest.TestCase):
    def test_no_cut_enters_the_material(self):
        rng = random.Random(SEED)
        with tempfile.TemporaryDirectory() as folder:
            for n in range(COUNT):
                kerf, settings = random_settings(rng)
                doc, material = random_plate(rng, kerf)
                doc.saveas(os.path.join(folder, "plate.dxf"))
                where = f"plate {n} of seed {SEED}: {' '.join(settings)}"
                with self.subTest(plate=n):
                    run, program = convert(folder, settings)
                    self.assertIn(run.returncode, (0, 1), f"{where}\n{run.stderr}")
                    self.assertNotIn("runtime error", run.stderr, where)
                    self.assertIsNotNone(program, f"{where}\n{run.stderr}")
                    bad = gouges(program, material, kerf)
                    if bad:
                        keep = os.environ.get("PLATE_KEEP")
                        if keep:
                            doc.saveas(os.path.join(keep, f"gouge_{SEED}_{n}.dxf"))
                    self.assertEqual(bad, [], where)
                    rejected, _ = grbl_arc_rule.check_program(gcode_geometry.parse(program))
                    self.assertEqual(rejected, [], where)


if __name__ == "__main__":
    unittest.main(verbosity=2)
