#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Compares a G-code program with the drawing it was made from, both ways.

(a) every sample of the drawing's cuttable geometry (as ezdxf reads it) lies
    within the tolerance of some move of the program (any move, or only
    cutting moves with --cut-only);
(b) every sample of every cutting move (G1/G2/G3, with --check-rapids G0 too)
    lies within the tolerance of the drawing's geometry.

Entry moves (--skip-entry-moves): a straight move that fails (b) is left out
of (b), and counted, when it ends on the drawing (within the tolerance),
starts on the drawing or where the tool stood before the program's first
move, and is no longer than --entry-max-length. Such a move only bridges a
gap between two places of the drawing; arcs are never left out.

Samples lie along each curve at most --spacing apart, curve ends included;
curves are flattened to within 0.001 mm. Exit status: 0 pass, 1 fail (or a
program this reader cannot follow), 2 an input that cannot be read.
"""

import argparse
import json
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import dxf_geometry  # noqa: E402
import gcode_geometry  # noqa: E402
import nearest  # noqa: E402

SAGITTA = 0.001


def _limit(values, count=10):
    return values[:count]


def _finite(x):
    return None if math.isinf(x) else round(x, 6)


def compare(drawing, program, tolerance=0.05, spacing=None, cut_only=False, check_rapids=False,
            skip_entry_moves=False, entry_max_length=math.inf, max_points=4_000_000, drawing_tolerance=None):
    """The comparison as a dict (see --json); drawing_tolerance, when given, is (a)'s."""
    tolerance_a = tolerance if drawing_tolerance is None else drawing_tolerance
    if spacing is None:
        spacing = tolerance / 2.0
    curves = drawing.curves
    da, db, downer = nearest.segments_of([c.points for c in curves])
    d_len = float(np.hypot(*(db - da).T).sum()) if len(da) else 0.0
    moves = program.moves
    covering = [i for i, m in enumerate(moves) if m.cutting or not cut_only]
    checked = [i for i, m in enumerate(moves) if m.cutting or check_rapids]
    m_len = sum(moves[i].length() for i in checked)
    used = max(spacing, (d_len + m_len) / max_points)
    # Coarser cells for very long drawings keep the index to about 10^6 pieces.
    cell = max(4.0 * tolerance, (d_len + m_len) / 1e6)

    # (a) drawing -> program
    ma, mb, mowner = nearest.segments_of([moves[i].points(SAGITTA) for i in covering])
    to_program = nearest.SegmentIndex(ma, mb, cell)
    qa, qa_owner = nearest.subdivide(da, db, downer, used)
    dist_a, exact_a = to_program.distances(qa)
    result_a = {"curves": len(curves), "points": int(len(qa)), "max_deviation": 0.0, "exact": True,
                "worst": None, "failing_entities": 0, "failing_handles": [], "failing_kinds": {}}
    if len(qa):
        w = int(np.argmax(dist_a))
        result_a["max_deviation"] = _finite(float(dist_a[w]))
        result_a["exact"] = bool(exact_a[w])
        c = curves[qa_owner[w]]
        result_a["worst"] = {"x": round(float(qa[w, 0]), 4), "y": round(float(qa[w, 1]), 4),
                             "handle": c.handle, "kind": c.kind}
        bad = {curves[i].handle: curves[i].kind for i in np.unique(qa_owner[dist_a > tolerance_a])}
        handles = sorted(bad)
        kinds = {}
        for kind in bad.values():
            kinds[kind] = kinds.get(kind, 0) + 1
        result_a["failing_entities"] = len(handles)
        result_a["failing_handles"] = _limit(handles)
        result_a["failing_kinds"] = kinds

    # (b) program -> drawing
    to_drawing = nearest.SegmentIndex(da, db, cell)
    ca, cb, cowner = nearest.segments_of([moves[i].points(SAGITTA) for i in checked])
    qb, qb_owner = nearest.subdivide(ca, cb, cowner, used)
    dist_b, exact_b = to_drawing.distances(qb)
    per_move = np.zeros(len(checked))
    per_exact = np.ones(len(checked), dtype=bool)
    if len(qb):
        firsts = np.flatnonzero(np.r_[True, qb_owner[1:] != qb_owner[:-1]])
        per_move[qb_owner[firsts]] = np.maximum.reduceat(dist_b, firsts)
        # Inexact distances all exceed exact ones: one inexact sample makes the maximum inexact.
        per_exact[qb_owner[firsts]] = ~np.logical_or.reduceat(~exact_b, firsts)
    skipped = np.zeros(len(checked), dtype=bool)
    if skip_entry_moves and len(checked):
        candidates = [k for k, i in enumerate(checked)
                      if per_move[k] > tolerance and not moves[i].is_arc and moves[i].length() <= entry_max_length]
        if candidates:
            ends = np.array([moves[checked[k]].end for k in candidates])
            starts = np.array([moves[checked[k]].start for k in candidates])
            d_end, _ = to_drawing.distances(ends)
            d_start, _ = to_drawing.distances(starts)
            for n, k in enumerate(candidates):
                if d_end[n] <= tolerance and (d_start[n] <= tolerance or checked[k] == 0):
                    skipped[k] = True
    kept = ~skipped
    result_b = {"moves": len(moves), "checked_moves": int(kept.sum()), "points": int(len(qb)),
                "max_deviation": 0.0, "exact": True, "worst": None, "failing_lines": [],
                "failing_moves": 0, "entry_moves_skipped": int(skipped.sum()),
                "longest_skipped": round(max((moves[checked[k]].length() for k in np.flatnonzero(skipped)),
                                             default=0.0), 4)}
    if kept.any():
        k = int(np.flatnonzero(kept)[np.argmax(per_move[kept])])
        m = moves[checked[k]]
        result_b["max_deviation"] = _finite(float(per_move[k]))
        result_b["exact"] = bool(per_exact[k])
        result_b["worst"] = {"line": m.line, "kind": m.kind}
        off = np.flatnonzero(kept & (per_move > tolerance))
        result_b["failing_lines"] = _limit([moves[checked[k]].line for k in off])
        result_b["failing_moves"] = len(off)
    worst_a = float(dist_a.max()) if len(qa) else 0.0
    worst_b = float(per_move[kept].max()) if kept.any() else 0.0
    passed = worst_a <= tolerance_a and worst_b <= tolerance
    out = {"tolerance": tolerance, "spacing": round(used, 6), "passed": passed,
           "drawing_to_program": result_a, "program_to_drawing": result_b,
           "note": nearest.bound_note(cell)}
    if drawing_tolerance is not None:
        out["drawing_tolerance"] = drawing_tolerance
    return out


def _deviation_text(value, exact):
    if value is None:
        return "no geometry to compare with"
    return f"{value:.4f} mm" + ("" if exact else " (estimate)")


def report(result, drawing, dxf_path, gcode_path):
    a, b = result["drawing_to_program"], result["program_to_drawing"]
    lines = [f"{dxf_path} -> {gcode_path}: {'PASS' if result['passed'] else 'FAIL'}"]
    units = f"units {result['units']}"
    if drawing.insunits is not None:
        units += f" ($INSUNITS {drawing.insunits})"
    extra = ""
    if drawing.not_cut:
        extra = "; not cut: " + ", ".join(f"{n} {k}" for k, n in sorted(drawing.not_cut.items()))
    if drawing.zero_length:
        extra += f"; {drawing.zero_length} zero-length"
    lines.append(f"  {units}; {a['curves']} curves, {a['points']} points every {result['spacing']:g} mm{extra}")
    for p in drawing.problems[:5]:
        lines.append(f"  ezdxf: {p}")
    text = f"  drawing to program: max {_deviation_text(a['max_deviation'], a['exact'])}"
    if a["worst"]:
        w = a["worst"]
        text += f" at ({w['x']:g}, {w['y']:g}) on {w['kind']} {w['handle']}"
    lines.append(text)
    if a["failing_entities"]:
        kinds = ", ".join(f"{n} {k}" for k, n in sorted(a["failing_kinds"].items()))
        lines.append(f"    {a['failing_entities']} entities not followed ({kinds}): {' '.join(a['failing_handles'])}")
    text = f"  program to drawing: max {_deviation_text(b['max_deviation'], b['exact'])}"
    if b["worst"]:
        text += f" on line {b['worst']['line']} ({b['worst']['kind']})"
    text += f"; {b['checked_moves']} of {b['moves']} moves checked, {b['points']} points"
    if b["entry_moves_skipped"]:
        text += f"; {b['entry_moves_skipped']} entry moves skipped (longest {b['longest_skipped']:g} mm)"
    lines.append(text)
    if b["failing_lines"]:
        lines.append(f"    {b['failing_moves']} moves off the drawing, lines {' '.join(map(str, b['failing_lines']))}")
    return "\n".join(lines)


def compare_files(args, dxf, gcode):
    """(exit status, result as JSON, result as text) of one drawing and program."""
    start = tuple(float(v) for v in args.start.split(","))
    out = {"dxf": dxf, "gcode": gcode}

    def failed(status, error, where):
        out.update(status=status, error=error, passed=False)
        return status, out, f"{where}: {error}"

    try:
        drawing = dxf_geometry.read(dxf, args.units_default, args.units, SAGITTA)
    except Exception as err:  # ezdxf raises many kinds on damaged files
        return failed(2, f"ezdxf cannot read the drawing: {err}", dxf)
    try:
        program = gcode_geometry.read(gcode, start)
    except OSError as err:
        return failed(2, f"cannot read the program: {err}", gcode)
    except gcode_geometry.ParseError as err:
        return failed(1, f"program not followed: {err}", gcode)
    result = compare(drawing, program, args.tolerance, args.spacing, args.cut_only, args.check_rapids,
                     args.skip_entry_moves, args.entry_max_length, args.max_points, args.drawing_tolerance)
    result.update(units=drawing.units_label, dxfversion=drawing.dxfversion, recovered=drawing.recovered,
                  insunits=drawing.insunits, not_cut=dict(drawing.not_cut), zero_length=drawing.zero_length,
                  problems=drawing.problems[:20], status=0 if result["passed"] else 1)
    out.update(result)
    return out["status"], out, report(result, drawing, dxf, gcode)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("dxf", nargs="?")
    parser.add_argument("gcode", nargs="?")
    parser.add_argument("--units", default="auto", choices=["auto"] + sorted(dxf_geometry.UNIT_NAMES),
                        help="drawing units: auto takes $INSUNITS (default auto)")
    parser.add_argument("--units-default", default="mm", choices=sorted(dxf_geometry.UNIT_NAMES),
                        help="units where $INSUNITS is 0 or missing (default mm)")
    parser.add_argument("--tolerance", type=float, default=0.05, help="mm (default 0.05)")
    parser.add_argument("--drawing-tolerance", type=float,
                        help="mm, for (a) alone (default: --tolerance); a kerf's cut lies farther than kerf/2 "
                             "from the drawing's inside corners")
    parser.add_argument("--spacing", type=float, help="sample spacing in mm (default tolerance / 2)")
    parser.add_argument("--max-points", type=int, default=4_000_000,
                        help="coarser spacing beyond this many samples, both ways together (default 4000000)")
    parser.add_argument("--cut-only", action="store_true", help="(a) counts cutting moves only")
    parser.add_argument("--check-rapids", action="store_true", help="(b) checks G0 moves too")
    parser.add_argument("--skip-entry-moves", action="store_true", help="leave entry moves out of (b)")
    parser.add_argument("--entry-max-length", type=float, default=math.inf,
                        help="longest entry move left out, mm (default: any)")
    parser.add_argument("--start", default="0,0", help="tool position before the first move, X,Y in mm")
    parser.add_argument("--json", action="store_true", help="print the result as one JSON object")
    parser.add_argument("--batch", metavar="LIST",
                        help="compare each line DXF<TAB>GCODE<TAB>RESULT of LIST, writing the JSON result "
                             "(with its exit status) to RESULT; exits 0")
    args = parser.parse_args(argv)
    if args.batch:
        with open(args.batch, encoding="utf-8") as f:
            jobs = [line.rstrip("\n").split("\t") for line in f if line.strip()]
        for dxf, gcode, result in jobs:
            try:
                _, out, _ = compare_files(args, dxf, gcode)
            except Exception as err:  # one drawing that breaks the harness must not stop the batch
                out = {"dxf": dxf, "gcode": gcode, "status": 3, "passed": False,
                       "error": f"compare.py failed: {type(err).__name__}: {err}"}
            with open(result, "w", encoding="utf-8") as g:
                json.dump(out, g)
        return 0
    if not (args.dxf and args.gcode):
        parser.error("DXF and GCODE are required without --batch")
    status, out, text = compare_files(args, args.dxf, args.gcode)
    print(json.dumps(out) if args.json else text)
    return status


if __name__ == "__main__":
    sys.exit(main())
