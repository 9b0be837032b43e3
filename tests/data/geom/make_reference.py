#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Writes ezdxf_reference.txt: ezdxf's own geometry for the geometry tests.

Run with Debian's python3-ezdxf: /usr/bin/python3 make_reference.py
Every number is written with repr(), so the file holds ezdxf's doubles exactly.
"""
import math
import os
import random

import ezdxf
from ezdxf.math import (
    OCS,
    BSpline,
    ConstructionEllipse,
    Vec3,
    bulge_to_arc,
    fit_points_to_cad_cv,
)

rng = random.Random(20240611)
out = []


def nums(values):
    return " ".join(repr(float(v)) for v in values)


def xy(points):
    return nums(c for p in points for c in (p[0], p[1]))


# ---- splines by control points --------------------------------------------

def clamped_knots(count, degree, inner):
    return [0.0] * (degree + 1) + inner + [inner[-1] + 1.0 if inner else 1.0] * (degree + 1)


def random_inner(count, degree, step=lambda: rng.uniform(0.2, 2.0)):
    inner, value = [], 0.0
    for _ in range(count - degree - 1):
        value += step()
        inner.append(value)
    return inner


def spline_case(name, degree, knots, control, weights=None, samples=64):
    order = degree + 1
    ezdxf_knots = knots
    if knots[0] != 0.0:  # ezdxf normalises such vectors to [0, 1]
        lo, hi = knots[0], knots[-1]
        ezdxf_knots = [(k - lo) / (hi - lo) for k in knots]
    curve = BSpline(control, order=order, knots=ezdxf_knots, weights=weights)
    first, last = knots[degree], knots[len(control)]
    out.append(f"spline {name}")
    out.append(f"degree {degree}")
    out.append("knots " + nums(knots))
    out.append("control " + xy(control))
    if weights:
        out.append("weights " + nums(weights))
    for i in range(samples + 1):
        t = first + (last - first) * i / samples
        te = t if knots[0] == 0.0 else (t - knots[0]) / (knots[-1] - knots[0])
        p = curve.point(te)
        out.append("point " + nums([t, p.x, p.y]))
    out.append("end")


def random_control(count, size=100.0):
    return [(rng.uniform(-size, size), rng.uniform(-size, size)) for _ in range(count)]


for degree in (1, 2, 3, 4, 5, 7):
    count = degree + 1 + rng.randint(0, 8)
    knots = clamped_knots(count, degree, random_inner(count, degree))
    spline_case(f"clamped_degree{degree}", degree, knots, random_control(count))

for degree in (2, 3):
    count = 9
    spline_case(f"rational_degree{degree}", degree,
                clamped_knots(count, degree, random_inner(count, degree)),
                random_control(count), [rng.uniform(0.2, 5.0) for _ in range(count)])

# Unclamped (uniform) knot vector: the curve starts inside the control polygon.
count, degree = 8, 3
spline_case("unclamped_uniform", degree, [float(i) for i in range(count + degree + 1)],
            random_control(count))

# Knots starting away from zero.
count, degree = 7, 3
spline_case("shifted_knots", degree,
            [k + 5.0 for k in clamped_knots(count, degree, random_inner(count, degree))],
            random_control(count))

# A corner: an inner knot repeated degree times.
degree = 3
knots = [0.0] * 4 + [1.0] * 3 + [2.0] * 4
spline_case("corner_knot", degree, knots, random_control(len(knots) - degree - 1))

# A quarter circle as a rational quadratic.
w = math.sqrt(0.5)
spline_case("quarter_circle", 2, [0.0, 0.0, 0.0, 1.0, 1.0, 1.0],
            [(10.0, 0.0), (10.0, 10.0), (0.0, 10.0)], [1.0, w, 1.0])

# ---- splines by fit points (interpolated as CAD programs do) --------------

def fit_case(name, fit, tangents=None, samples=64):
    curve = fit_points_to_cad_cv([Vec3(x, y) for x, y in fit],
                                 tangents=[Vec3(t) for t in tangents] if tangents else None)
    out.append(f"fitspline {name}")
    out.append("fit " + xy(fit))
    if tangents:
        out.append("tangents " + xy(tangents))
    out.append("knots " + nums(curve.knots()))
    out.append("control " + xy(curve.control_points))
    for i in range(samples + 1):
        t = curve.max_t * i / samples
        p = curve.point(t)
        out.append("point " + nums([t, p.x, p.y]))
    out.append("end")


def wavy(count):
    points, x = [], 0.0
    for _ in range(count):
        x += rng.uniform(5.0, 20.0)
        points.append((x, rng.uniform(-15.0, 15.0)))
    return points


for count in (3, 4, 6, 10):
    fit_case(f"fit{count}", wavy(count))
fit_case("fit6_tangents", wavy(6), [(1.0, 2.0), (3.0, -1.0)])
fit_case("fit2_tangents", [(0.0, 0.0), (30.0, 10.0)], [(0.0, 1.0), (1.0, 0.0)])
fit_case("fit_spiral", [(10 * t * math.cos(t), 10 * t * math.sin(t)) for t in
                        [0.5 + 0.6 * k for k in range(12)]])

# ---- LWPOLYLINE bulges -----------------------------------------------------

for _ in range(12):
    p0 = (rng.uniform(-50, 50), rng.uniform(-50, 50))
    p1 = (rng.uniform(-50, 50), rng.uniform(-50, 50))
    bulge = rng.choice([-1, 1]) * rng.uniform(0.05, 3.0)
    centre, start, end, radius = bulge_to_arc(p0, p1, bulge)
    out.append("bulge " + nums([*p0, *p1, bulge, centre.x, centre.y, radius]))

# ---- extrusion directions (arbitrary axis algorithm) -----------------------

normals = [(0, 0, 1), (0, 0, -1), (0.01, -0.005, 1), (0.01, 0.01, -1), (1, 2, 3),
           (-3, 1, -0.5), (0.5, 0.5, 0.1)]
for n in normals:
    ocs = OCS(n)
    for _ in range(3):
        p = (rng.uniform(-50, 50), rng.uniform(-50, 50), rng.uniform(-5, 5))
        w = Vec3(ocs.to_wcs(p))
        out.append("ocs " + nums([*n, *p, w.x, w.y]))

# ---- ELLIPSE with extrusion (0,0,-1): world centre and major axis ----------

for extrusion in ((0, 0, 1), (0, 0, -1)):
    ellipse = ConstructionEllipse(center=(3, 4, 0), major_axis=(10, 5, 0), extrusion=extrusion,
                                  ratio=0.4, start_param=0.3, end_param=2.5)
    params = [0.3 + 2.2 * i / 8 for i in range(9)]
    for t, p in zip(params, ellipse.vertices(params)):
        out.append("ellipse " + nums([extrusion[2], t, p.x, p.y]))

# ---- INSERT placements, arrays and nesting ---------------------------------

doc = ezdxf.new("R2000")


def insert_params():
    return dict(
        base=(rng.uniform(-5, 5), rng.uniform(-5, 5)),
        insert=(rng.uniform(-100, 100), rng.uniform(-100, 100)),
        sx=rng.choice([1, -1]) * rng.uniform(0.3, 3.0),
        sy=rng.choice([1, -1]) * rng.uniform(0.3, 3.0),
        rotation=rng.choice([0.0, 90.0, 30.0, rng.uniform(-360, 360)]),
        columns=rng.choice([1, 1, 3]),
        rows=rng.choice([1, 2]),
        column_spacing=rng.uniform(-20, 20),
        row_spacing=rng.uniform(-20, 20),
    )


def params_text(p):
    return nums([*p["base"], *p["insert"], p["sx"], p["sy"], p["rotation"], p["columns"],
                 p["rows"], p["column_spacing"], p["row_spacing"]])


def add_insert(layout, block_name, p):
    ref = layout.add_blockref(block_name, p["insert"], dxfattribs=dict(
        xscale=p["sx"], yscale=p["sy"], rotation=p["rotation"]))
    if p["columns"] > 1 or p["rows"] > 1:
        ref.grid(size=(p["rows"], p["columns"]),
                 spacing=(p["row_spacing"], p["column_spacing"]))
    return ref


def world_lines(insert, outer=None):
    """Each copy's line by ezdxf's matrices of the INSERTs, composed.

    Not ezdxf's explode of nested INSERTs: under an uneven outer scale it turns
    the inner INSERT into another INSERT, which cannot hold the shear, so its
    lines leave the exact affine image.
    """
    for single in insert.multi_insert():
        m = single.matrix44() if outer is None else single.matrix44() * outer
        for entity in single.block():
            if entity.dxftype() == "INSERT":
                yield from world_lines(entity, m)
            elif entity.dxftype() == "LINE":
                yield m.transform(entity.dxf.start), m.transform(entity.dxf.end)


line = ((1.0, 2.0), (7.0, -3.0))
for case in range(8):
    inner_name, outer_name = f"INNER{case}", f"OUTER{case}"
    outer = insert_params()
    nested = case >= 4
    inner = insert_params() if nested else None
    inner_block = doc.blocks.new(inner_name, base_point=(*(inner or outer)["base"], 0))
    inner_block.add_line(line[0], line[1])
    if nested:
        outer_block = doc.blocks.new(outer_name, base_point=(*outer["base"], 0))
        add_insert(outer_block, inner_name, inner)
        ref = add_insert(doc.modelspace(), outer_name, outer)
    else:
        ref = add_insert(doc.modelspace(), inner_name, outer)
    out.append(f"insert {case}")
    out.append("outer " + params_text(outer))
    if nested:
        out.append("inner " + params_text(inner))
    out.append("line " + xy(line))
    for start, end in world_lines(ref):
        out.append("world " + nums([start.x, start.y, end.x, end.y]))
    out.append("end")

here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "ezdxf_reference.txt"), "w", encoding="ascii") as f:
    f.write(f"# ezdxf {ezdxf.__version__} geometry, written by make_reference.py\n")
    f.write("\n".join(out) + "\n")
