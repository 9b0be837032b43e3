#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Writes the DXF fixtures of tests/data/check/ with ezdxf.

Each function draws one fixture; its docstring gives the geometry in mm as
the tests expect it, worked out by hand. The files are committed; run this
again only to change them (the output is the same on every run).

Usage: make_fixtures.py [OUTPUT_DIR]
"""

import math
import os
import sys

import ezdxf
from ezdxf import units

FIXTURES = {}


def fixture(name, version, insunits):
    def register(fn):
        FIXTURES[name] = (fn, version, insunits)
        return fn
    return register


@fixture("line_arc", "R2000", units.MM)
def line_arc(msp, doc):
    """A "D": LINE (0,0)-(40,0); ARC centre (40,10) r 10 from -90 to 90 deg,
    so (40,0) to (40,20) through (50,10); LINE (40,20)-(0,20)."""
    msp.add_line((0, 0), (40, 0))
    msp.add_arc((40, 10), 10, -90, 90)
    msp.add_line((40, 20), (0, 20))


@fixture("lwpolyline_bulges", "R2000", units.MM)
def lwpolyline_bulges(msp, doc):
    """Closed LWPOLYLINE (0,0) -> (30,0) -> bulge 1 -> (30,20) -> (0,20) ->
    bulge -0.5 -> back to (0,0): a line, a half circle centre (30,10) r 10
    through (40,10), a line, and the closing arc clockwise centre (-7.5,10)
    r 12.5 through (5,10).
    The same vertices open (no closing arc), moved by (0,40)."""
    pts = [(0, 0, 0), (30, 0, 1), (30, 20, 0), (0, 20, -0.5)]
    msp.add_lwpolyline(pts, format="xyb", close=True)
    msp.add_lwpolyline([(x, y + 40, b) for x, y, b in pts], format="xyb", close=False)


@fixture("polyline2d_inch", "R2004", units.IN)
def polyline2d_inch(msp, doc):
    """Inches. Closed 2D POLYLINE (0,0) -> (1,0) -> bulge -1 -> (1,1) -> (0,1):
    in mm a line to (25.4,0), a clockwise half circle centre (25.4,12.7)
    r 12.7 through (12.7,12.7), a line to (0,25.4), the closing line down."""
    msp.add_polyline2d([(0, 0, 0), (1, 0, -1), (1, 1, 0), (0, 1, 0)], format="xyb", close=True)


@fixture("circles_ellipses", "R2007", units.MM)
def circles_ellipses(msp, doc):
    """CIRCLE centre (0,0) r 5.
    Whole ELLIPSE centre (30,0), major axis (10,0), ratio 0.5.
    Whole ELLIPSE centre (60,0), major axis 10 at 30 deg, ratio 0.3.
    Partial ELLIPSE centre (0,30), major axis (0,8), ratio 0.6, params 0.5..4.
    Partial ELLIPSE centre (30,30), major axis 12 at 135 deg, ratio 0.9,
    params 5.5..1 (through param 0).
    Point on an ellipse at param t: centre + cos t * major + sin t * minor,
    minor = ratio * major turned +90 deg."""
    msp.add_circle((0, 0), 5)
    msp.add_ellipse((30, 0), (10, 0), 0.5)
    msp.add_ellipse((60, 0), (10 * math.cos(math.radians(30)), 10 * math.sin(math.radians(30))), 0.3)
    msp.add_ellipse((0, 30), (0, 8), 0.6, 0.5, 4.0)
    major = (12 * math.cos(math.radians(135)), 12 * math.sin(math.radians(135)))
    msp.add_ellipse((30, 30), major, 0.9, 5.5, 1.0)


@fixture("splines", "R2010", units.MM)
def splines(msp, doc):
    """Rational SPLINE of degree 2, control points (10,0) (10,10) (0,10),
    weights 1, sqrt(2)/2, 1, knots 0 0 0 1 1 1: the quarter circle of
    radius 10 about the origin.
    Degree 3 SPLINE, control points (20,0) (25,10) (30,-5) (35,10) (40,0)
    (45,5), knots 0 0 0 0 1 3 4 4 4 4 (non-uniform).
    SPLINE by fit points only, (0,20) (10,30) (20,20) (30,30), without end
    tangents (the curve near its ends is then the reader's estimate) and,
    moved by (0,20), with end tangents (1,0) and (1,0).
    Unclamped uniform SPLINE of degree 3, knots 0..12, whose nine control
    points (a hexagon of radius 8 about (60,0) and its first three corners
    again) close it smoothly; the closed flag is not set."""
    w = math.sqrt(2) / 2
    msp.add_rational_spline([(10, 0), (10, 10), (0, 10)], [1, w, 1], degree=2, knots=[0, 0, 0, 1, 1, 1])
    msp.add_open_spline([(20, 0), (25, 10), (30, -5), (35, 10), (40, 0), (45, 5)], degree=3,
                        knots=[0, 0, 0, 0, 1, 3, 4, 4, 4, 4])
    fit = [(0, 20), (10, 30), (20, 20), (30, 30)]
    msp.add_spline(fit_points=fit)
    tangent = msp.add_spline(fit_points=[(x, y + 20) for x, y in fit])
    tangent.dxf.start_tangent = (1, 0, 0)
    tangent.dxf.end_tangent = (1, 0, 0)
    ring = [(60 + 8 * math.cos(a * math.pi / 3), 8 * math.sin(a * math.pi / 3)) for a in range(6)]
    periodic = msp.add_spline()
    periodic.control_points = ring + ring[:3]
    periodic.knots = list(range(13))


@fixture("extrusion", "R2000", units.MM)
def extrusion(msp, doc):
    """Extrusion (0,0,-1): the OCS x axis is the WCS -x axis.
    ARC OCS centre (10,5) r 4, 0..90 deg: in WCS centre (-10,5), clockwise
    from (-14,5) to (-10,9).
    CIRCLE OCS centre (20,0) r 3: WCS centre (-20,0).
    LWPOLYLINE OCS (0,-10) -> bulge 1 -> (10,-10): WCS a clockwise half
    circle from (0,-10) to (-10,-10) centre (-5,-10) through (-5,-15)."""
    down = {"extrusion": (0, 0, -1)}
    msp.add_arc((10, 5), 4, 0, 90, dxfattribs=down)
    msp.add_circle((20, 0), 3, dxfattribs=down)
    msp.add_lwpolyline([(0, -10, 1), (10, -10, 0)], format="xyb", dxfattribs=down)


def _d_block(doc):
    """Block PART, base point (5,5): LINE (5,5)-(15,5); ARC centre (15,10)
    r 5 -90..90 deg; LINE (15,15)-(5,15). Relative to the base: the "D" of
    line_arc at half size."""
    block = doc.blocks.new("PART", base_point=(5, 5))
    block.add_line((5, 5), (15, 5))
    block.add_arc((15, 10), 5, -90, 90)
    block.add_line((15, 15), (5, 15))
    return block


@fixture("blocks_placed", "R2013", units.MM)
def blocks_placed(msp, doc):
    """INSERTs of PART (see _d_block), a block point p going to
    insert + R(rotation) * S(scale) * (p - base):
    plain at (0,0): (0,0)-(10,0), arc centre (10,5) r 5 ccw, (10,10)-(0,10);
    scale 2 at (30,0): (30,0)-(50,0), arc centre (50,10) r 10, (50,20)-(30,20);
    x scale -1 at (100,0): (100,0)-(90,0), arc centre (90,5) r 5 clockwise
    from (90,0) through (85,5) to (90,10), (90,10)-(100,10);
    rotation 90 at (0,50): (0,50)-(0,60), arc centre (-5,60) r 5 ccw from
    (0,60) through (-5,65) to (-10,60), (-10,60)-(-10,50)."""
    _d_block(doc)
    msp.add_blockref("PART", (0, 0))
    msp.add_blockref("PART", (30, 0), dxfattribs={"xscale": 2, "yscale": 2})
    msp.add_blockref("PART", (100, 0), dxfattribs={"xscale": -1})
    msp.add_blockref("PART", (0, 50), dxfattribs={"rotation": 90})


@fixture("blocks_arrayed_nested", "R2018", units.MM)
def blocks_arrayed_nested(msp, doc):
    """MINSERT of PART at (0,100), 3 columns 20 apart, 2 rows 30 apart:
    plain copies at (20c, 100 + 30r).
    MINSERT of PART at (100,100), rotation 30, 2 columns 20 apart: copies at
    (100,100) and (100 + 20 cos 30, 100 + 20 sin 30), both turned 30 deg.
    Block NEST (base 0,0): LINE (0,0)-(0,20) and PART at (10,0) scale 0.5;
    NEST inserted at (200,0) rotation 90: LINE (200,0)-(180,0), and the
    nested PART at (200,10) scale 0.5 turned 90 deg.
    PART at (150,0) with x scale 2, y scale 1: its arc becomes a half
    ellipse centre (170,5), semi-axes 10 (x) and 5 (y)."""
    _d_block(doc)
    msp.add_blockref("PART", (0, 100)).grid(size=(2, 3), spacing=(30, 20))
    msp.add_blockref("PART", (100, 100), dxfattribs={"rotation": 30}).grid(size=(1, 2), spacing=(30, 20))
    nest = doc.blocks.new("NEST")
    nest.add_line((0, 0), (0, 20))
    nest.add_blockref("PART", (10, 0), dxfattribs={"xscale": 0.5, "yscale": 0.5})
    msp.add_blockref("NEST", (200, 0), dxfattribs={"rotation": 90})
    msp.add_blockref("PART", (150, 0), dxfattribs={"xscale": 2, "yscale": 1})


@fixture("not_cut", "R2018", units.MM)
def not_cut(msp, doc):
    """One LINE (0,0)-(10,0) to cut. Not cut: a LINE in paper space, TEXT,
    MTEXT, HATCH, POINT, SOLID, a DIMENSION (whose block holds lines)."""
    msp.add_line((0, 0), (10, 0))
    doc.layout("Layout1").add_line((0, 0), (100, 100))
    msp.add_text("NOT CUT", dxfattribs={"insert": (0, 5), "height": 2})
    msp.add_mtext("NOT CUT EITHER", dxfattribs={"insert": (0, 10), "char_height": 2})
    hatch = msp.add_hatch()
    hatch.paths.add_polyline_path([(20, 0), (30, 0), (30, 10), (20, 10)], is_closed=True)
    msp.add_point((40, 0))
    msp.add_solid([(50, 0), (60, 0), (50, 10), (60, 10)])
    msp.add_linear_dim(base=(0, -5), p1=(0, 0), p2=(10, 0), dimstyle="Standard").render()


def _units_square(msp, doc):
    """Square of side 2 drawing units from the origin."""
    msp.add_lwpolyline([(0, 0), (2, 0), (2, 2), (0, 2)], close=True)


for _name, _code in [("in", units.IN), ("ft", units.FT), ("mm", units.MM), ("cm", units.CM), ("m", units.M),
                     ("unitless", 0), ("missing", None)]:
    FIXTURES[f"units_{_name}"] = (_units_square, "R2000", _code)


def write(directory):
    ezdxf.options.write_fixed_meta_data_for_testing = True
    os.makedirs(directory, exist_ok=True)
    for name, (fn, version, insunits) in FIXTURES.items():
        doc = ezdxf.new(version, units=insunits or 0)
        if insunits is None:
            del doc.header["$INSUNITS"]
        fn(doc.modelspace(), doc)
        doc.saveas(os.path.join(directory, f"{name}.dxf"))


if __name__ == "__main__":
    # ezdxf orders some objects by hashing: a fixed seed keeps the files the same.
    if os.environ.get("PYTHONHASHSEED") != "0":
        os.execve(sys.executable, [sys.executable] + sys.argv, {**os.environ, "PYTHONHASHSEED": "0"})
    here = os.path.dirname(os.path.abspath(__file__))
    write(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data", "check"))
