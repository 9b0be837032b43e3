# SPDX-License-Identifier: MIT
# Writes examples/flange.dxf: a flange plate to cut out of sheet (R2000,
# millimetres): a rounded outline, a bore, four bolt holes and a slot, each
# an entity of its own, as the pictures of the machines' profiles show them.
#   /usr/bin/python3 examples/make_flange.py
import pathlib

import ezdxf

doc = ezdxf.new("R2000")
doc.header["$INSUNITS"] = 4
msp = doc.modelspace()
doc.layers.add("CUT")
cut = {"layer": "CUT"}

# 90 x 60 with 10 mm corner radii: bulge tan(90/4) for each quarter circle.
b = 0.41421356237309503
msp.add_lwpolyline([(10, 0, 0), (80, 0, b), (90, 10, 0), (90, 50, b), (80, 60, 0),
                    (10, 60, b), (0, 50, 0), (0, 10, b)], format="xyb", close=True, dxfattribs=cut)
# The bore, 30 mm across, and bolt holes of 8 mm: small for a plasma torch.
msp.add_circle((45, 30), 15, dxfattribs=cut)
for x, y in [(10, 10), (80, 10), (80, 50), (10, 50)]:
    msp.add_circle((x, y), 4, dxfattribs=cut)
# A slot 24 x 10 with round ends, below the bore.
msp.add_line((33, 5), (57, 5), dxfattribs=cut)
msp.add_arc((57, 10), 5, -90, 90, dxfattribs=cut)
msp.add_line((57, 15), (33, 15), dxfattribs=cut)
msp.add_arc((33, 10), 5, 90, 270, dxfattribs=cut)

doc.saveas(pathlib.Path(__file__).with_name("flange.dxf"))
