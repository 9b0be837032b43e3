#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Checks every G2/G3 of G-code programs with GRBL 1.1's arc rule.

GRBL (gcode.c, centre-offset arcs) rejects an arc with error 33 (invalid
target) when the radius from the centre to the end differs from the radius
from the start to the centre by more than 0.005 mm and either by more than
0.5 mm or by more than 0.1 % of that radius. It computes in single precision
millimetres (inches times 25.4), from the position it last went to; so does
this check.

Usage: grbl_arc_rule.py PROGRAM...   (exit 1 when some arc is rejected)
"""

import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import gcode_geometry  # noqa: E402

f32 = np.float32


def arc_check(start, end, offset):
    """(rejected, delta_r, r) for an arc from `start` to `end` (mm) with
    centre `start + offset`, in GRBL's arithmetic."""
    x = f32(end[0]) - f32(start[0])
    y = f32(end[1]) - f32(start[1])
    x = f32(x - f32(offset[0]))
    y = f32(y - f32(offset[1]))
    target_r = np.sqrt(f32(x * x + y * y), dtype=f32)
    i, j = f32(offset[0]), f32(offset[1])
    r = np.sqrt(f32(i * i + j * j), dtype=f32)
    delta_r = float(np.abs(f32(target_r - r)))
    # The limits are double constants in GRBL: the comparisons are in double.
    rejected = delta_r > 0.005 and (delta_r > 0.5 or delta_r > 0.001 * float(r))
    return rejected, delta_r, float(r)


def check_program(program):
    """[(move, delta_r, r)] of the arcs GRBL rejects, and the number of arcs."""
    rejected = []
    arcs = 0
    for move in program.moves:
        if not move.is_arc:
            continue
        arcs += 1
        offset = (move.centre[0] - move.start[0], move.centre[1] - move.start[1])
        bad, delta_r, r = arc_check(move.start, move.end, offset)
        if bad:
            rejected.append((move, delta_r, r))
    return rejected, arcs


def main(argv):
    if not argv:
        print(__doc__.strip().splitlines()[-1])
        return 2
    failed = False
    total_arcs = total_rejected = 0
    for path in argv:
        try:
            program = gcode_geometry.read(path)
        except (OSError, gcode_geometry.ParseError) as err:
            print(f"{path}: {err}")
            failed = True
            continue
        rejected, arcs = check_program(program)
        total_arcs += arcs
        total_rejected += len(rejected)
        for move, delta_r, r in rejected:
            print(f"{path}:{move.line}: {move.kind} rejected (error 33): radius to the end differs by "
                  f"{delta_r:.4f} mm from the radius {r:.4f} mm ({100.0 * delta_r / r if r else 0.0:.3f} %)")
        failed = failed or bool(rejected)
    print(f"{len(argv)} programs, {total_arcs} arcs, {total_rejected} rejected by GRBL's arc rule")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
