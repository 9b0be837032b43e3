#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Summary of a run_library.sh run, per folder and per DXF version.

Reads the rows run_library.sh writes (group, drawing, dxfcut exit status,
converted, run folder, drawing path) and the compare.py results
beside them; prints the tables and the failures, writes summary.json beside
the rows. Exit status 1 unless every drawing converted and passed.
"""

import json
import os
import sys
from collections import Counter, defaultdict

def dxf_version(path):
    # $ACADVER is the first header variable every writer puts down.
    try:
        with open(path, "rb") as f:
            lines = [f.readline().strip() for _ in range(40)]
    except OSError:
        return "?"
    for i, line in enumerate(lines[:-2]):
        if line == b"$ACADVER":
            return lines[i + 2].decode("latin-1")
    return "?"


def load(rows_path):
    runs = []
    with open(rows_path, encoding="utf-8", errors="replace") as f:
        for line in f:
            group, rel, status, converted, folder, path = line.rstrip("\n").split("\t")
            run = {"group": group, "drawing": rel, "dxfcut_status": int(status), "converted": converted == "1",
                   "result": None, "dxfcut_said": ""}
            try:
                with open(os.path.join(folder, "dxfcut.out"), encoding="utf-8", errors="replace") as g:
                    run["dxfcut_said"] = g.readline().strip()[:200]
            except OSError:
                pass
            try:
                with open(os.path.join(folder, "compare.json"), encoding="utf-8") as g:
                    run["result"] = json.loads(g.read() or "null")
            except (OSError, ValueError):
                pass
            run["version"] = (run["result"] or {}).get("dxfversion") or dxf_version(path)
            runs.append(run)
    return runs


def compared(run):
    r = run["result"]
    return r is not None and "error" not in r


def passed(run):
    return compared(run) and run["result"]["passed"]


def deviation(run, side):
    value = run["result"][side]["max_deviation"]
    return float("inf") if value is None else value


def table(title, runs, key):
    groups = defaultdict(list)
    for run in runs:
        groups[key(run)].append(run)
    print(f"{title:<16} {'files':>6} {'converted':>9} {'compared':>8} {'passed':>6} "
          f"{'max a (mm)':>11} {'max b (mm)':>11}")
    rows = sorted(groups.items()) + [("all", runs)]
    for name, items in rows:
        done = [r for r in items if compared(r)]
        dev_a = max((deviation(r, "drawing_to_program") for r in done), default=0.0)
        dev_b = max((deviation(r, "program_to_drawing") for r in done), default=0.0)
        print(f"{name:<16} {len(items):>6} {sum(r['converted'] for r in items):>9} {len(done):>8} "
              f"{sum(passed(r) for r in items):>6} {dev_a:>11.4f} {dev_b:>11.4f}")
    print()


def mm(value):
    return "inf (nothing to measure against)" if value is None else f"{value:.4f} mm"


def reason(run):
    if not run["converted"]:
        said = f": {run['dxfcut_said']}" if run["dxfcut_said"] else ""
        return f"not converted (dxfcut exit status {run['dxfcut_status']}){said}"
    r = run["result"]
    if r is None:
        return "compare.py gave no result (see compare.err)"
    if "error" in r:
        return r["error"]
    a, b = r["drawing_to_program"], r["program_to_drawing"]
    parts = []
    if a["max_deviation"] is None or a["max_deviation"] > r.get("drawing_tolerance", r["tolerance"]):
        kinds = ", ".join(f"{n} {k}" for k, n in sorted(a["failing_kinds"].items()))
        parts.append(f"drawing to program {mm(a['max_deviation'])} ({kinds})")
    if b["max_deviation"] is None or b["max_deviation"] > r["tolerance"]:
        parts.append(f"program to drawing {mm(b['max_deviation'])} ({b['failing_moves']} moves, "
                     f"lines {' '.join(map(str, b['failing_lines'][:5]))})")
    return "; ".join(parts)


def main(argv):
    rows_path = argv[0]
    runs = load(rows_path)
    table("folder", runs, lambda r: r["group"])
    table("DXF version", runs, lambda r: r["version"])
    failing_kinds = Counter()
    for run in runs:
        if compared(run):
            failing_kinds.update(run["result"]["drawing_to_program"]["failing_kinds"])
    if failing_kinds:
        print("entities not followed, by kind: " + ", ".join(f"{n} {k}" for k, n in failing_kinds.most_common()))
    failures = [r for r in runs if not passed(r)]
    why = Counter(reason(r).split(" (")[0] if not r["converted"] or not compared(r) else "deviation"
                  for r in failures)
    for text, n in why.most_common():
        print(f"{n} {text}")
    for run in failures[:40]:
        where = run["drawing"] if run["group"] != "fixtures" else f"fixtures/{run['drawing']}"
        print(f"FAILED {where}: {reason(run)}")
    if len(failures) > 40:
        print(f"... and {len(failures) - 40} more")
    summary = {"files": len(runs), "converted": sum(r["converted"] for r in runs),
               "compared": sum(compared(r) for r in runs), "passed": sum(passed(r) for r in runs),
               "runs": runs}
    with open(os.path.join(os.path.dirname(rows_path), "summary.json"), "w", encoding="utf-8") as f:
        json.dump(summary, f)
    print(f"{summary['files']} drawings, {summary['converted']} converted, {summary['compared']} compared, "
          f"{summary['passed']} passed")
    return 0 if runs and summary["passed"] == len(runs) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
