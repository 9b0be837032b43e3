# SPDX-License-Identifier: MIT
# Writes examples/plate.dxf: a mounting plate as a CAD program of today draws
# it (R2000, millimetres): rounded outline, four holes from one block, a slot,
# a label that is not cut, and an INSERT of a logo block the drawing lacks.
#   /usr/bin/python3 examples/make_plate.py
import pathlib

import ezdxf

doc = ezdxf.new("R2000")
doc.header["$INSUNITS"] = 4
msp = doc.modelspace()
doc.layers.add("CUT")
doc.layers.add("NOTES")

hole = doc.blocks.new("HOLE", base_point=(0, 0))
hole.add_circle((0, 0), 3.25, dxfattribs={"layer": "0"})

# 120 x 80 with 8 mm corner radii: bulge tan(90/4) for each quarter circle.
b = 0.41421356237309503
msp.add_lwpolyline([(8, 0, 0), (112, 0, b), (120, 8, 0), (120, 72, b), (112, 80, 0),
                    (8, 80, b), (0, 72, 0), (0, 8, b)], format="xyb", close=True,
                   dxfattribs={"layer": "CUT"})
for x, y in [(10, 10), (110, 10), (110, 70), (10, 70)]:
    msp.add_blockref("HOLE", (x, y), dxfattribs={"layer": "CUT"})
# A slot 40 x 10 with round ends.
msp.add_line((40, 35), (80, 35), dxfattribs={"layer": "CUT"})
msp.add_arc((80, 40), 5, -90, 90, dxfattribs={"layer": "CUT"})
msp.add_line((80, 45), (40, 45), dxfattribs={"layer": "CUT"})
msp.add_arc((40, 40), 5, 90, 270, dxfattribs={"layer": "CUT"})
msp.add_text("PLATE 2", dxfattribs={"layer": "NOTES", "height": 5, "insert": (45, 60)})
doc.blocks.new("LOGO")
msp.add_blockref("MISSING_LOGO", (60, 20), dxfattribs={"layer": "CUT"})

doc.saveas(pathlib.Path(__file__).with_name("plate.dxf"))
