# SPDX-License-Identifier: MIT
"""Cuttable geometry of a DXF drawing as ezdxf reads it, in millimetres.

Every curve is flattened by ezdxf's own evaluation of the true curve (arcs,
ellipses and splines as exact points, never through its Bezier paths, which
approximate a quarter circle only to 2.7e-4 of its radius). Block references
are expanded with ezdxf's virtual entities, MINSERT grids with its
multi_insert(), so placement, mirroring, block base points and nesting are
ezdxf's reading, not ours.
"""

import math
from collections import Counter
from dataclasses import dataclass, field
from typing import List, Optional, Tuple

import ezdxf
from ezdxf import recover
from ezdxf import units as ezunits

# mm per drawing unit for the $INSUNITS codes ezdxf has no factor for.
_MM_PER_UNIT_EXTRA = {
    8: 25.4e-6,  # microinch
    9: 0.0254,  # mil
    21: 1200.0 / 3937.0 * 1000.0,  # US survey foot
    22: 1000.0 / 39.37,  # US survey inch
    23: 3600.0 / 3937.0 * 1000.0,  # US survey yard
    24: 6336000.0 / 3937.0 * 1000.0,  # US survey mile
}
_MM_PER_UNIT = {1: 25.4, 2: 304.8, 4: 1.0, 5: 10.0, 6: 1000.0}
UNIT_NAMES = {"in": 1, "inch": 1, "ft": 2, "mm": 4, "cm": 5, "m": 6}

CUT_KINDS = {"LINE", "ARC", "CIRCLE", "LWPOLYLINE", "POLYLINE", "ELLIPSE", "SPLINE"}
_MAX_NESTING = 32


def mm_per_unit(code: int) -> float:
    """Millimetres per drawing unit for an $INSUNITS code other than 0."""
    if code in _MM_PER_UNIT:
        return _MM_PER_UNIT[code]
    if code in _MM_PER_UNIT_EXTRA:
        return _MM_PER_UNIT_EXTRA[code]
    return ezunits.conversion_factor(code, ezunits.MM)


@dataclass
class Curve:
    handle: str  # "2F", or "1A/2F" for entity 2F of a block placed by INSERT 1A
    kind: str
    points: List[Tuple[float, float]]  # in mm, within the sagitta of the curve


@dataclass
class Drawing:
    insunits: Optional[int]  # as written, None when missing
    mm_per_unit: float
    curves: List[Curve] = field(default_factory=list)
    not_cut: Counter = field(default_factory=Counter)
    zero_length: int = 0
    problems: List[str] = field(default_factory=list)
    recovered: bool = False
    dxfversion: str = ""

    @property
    def units_label(self) -> str:
        names = {25.4: "inch", 304.8: "ft", 1.0: "mm", 10.0: "cm", 1000.0: "m"}
        return names.get(self.mm_per_unit, f"{self.mm_per_unit:g} mm")


def _open(path: str):
    try:
        return ezdxf.readfile(path), False
    except Exception:  # ezdxf's strict reader rejects in many ways; recover mode repairs what it can
        doc, _ = recover.readfile(path)
        return doc, True


def _label(entity, prefix: str) -> str:
    # "?" for what ezdxf made anew (an ARC of a block scaled unevenly becomes an ELLIPSE).
    source = entity
    while source is not None and not source.dxf.get("handle"):
        source = source.source_of_copy
    handle = source.dxf.handle if source is not None else "?"
    return f"{prefix}{handle}"


def _whole_turn_kept(ellipse):
    # ezdxf's transform reduces the parameters modulo 2 pi, so a whole ellipse
    # written with an end of 6.28318530718 (a hair over 2 pi) in a placed
    # block comes back as a sliver.
    span = (ellipse.dxf.end_param - ellipse.dxf.start_param) % math.tau
    if min(span, math.tau - span) > 1e-9:
        return ellipse
    origin = ellipse
    while origin.source_of_copy is not None:
        origin = origin.source_of_copy
    if abs(origin.dxf.end_param - origin.dxf.start_param) < 1e-9:
        return ellipse
    whole = ellipse.copy()
    whole.dxf.start_param = 0.0
    whole.dxf.end_param = math.tau
    return whole


def _flatten(entity, sagitta: float):
    """Pieces (lists of WCS Vec3) of one primitive entity."""
    kind = entity.dxftype()
    if kind == "LINE":
        return [[entity.dxf.start, entity.dxf.end]]
    if kind in ("ARC", "CIRCLE"):
        return [list(entity.flattening(sagitta))]
    if kind == "ELLIPSE":
        return [list(_whole_turn_kept(entity).flattening(sagitta, segments=16))]
    if kind == "SPLINE":
        return [list(entity.flattening(sagitta, segments=8))]
    if kind in ("LWPOLYLINE", "POLYLINE"):
        pieces = []
        for sub in entity.virtual_entities():
            if sub.dxftype() in ("LINE", "ARC"):
                pieces.extend(_flatten(sub, sagitta))
        return pieces
    return []


def _polyline_is_cut(entity) -> bool:
    return entity.is_2d_polyline or entity.is_3d_polyline


def read(path: str, default_units: str = "mm", units: str = "auto", sagitta_mm: float = 0.001) -> Drawing:
    """The drawing's model-space cutting geometry in mm.

    `units` "auto" takes $INSUNITS, and `default_units` where it is 0 or
    missing; any other name forces those units."""
    doc, recovered = _open(path)
    raw = doc.header.get("$INSUNITS", None)
    insunits = int(raw) if raw is not None else None
    if units != "auto":
        scale = mm_per_unit(UNIT_NAMES[units])
    elif insunits:
        try:
            scale = mm_per_unit(insunits)
        except (TypeError, ValueError, IndexError):
            scale = mm_per_unit(UNIT_NAMES[default_units])
    else:
        scale = mm_per_unit(UNIT_NAMES[default_units])
    drawing = Drawing(insunits, scale, recovered=recovered, dxfversion=doc.dxfversion)
    sagitta = sagitta_mm / scale

    def visit(entity, prefix: str, depth: int):
        kind = entity.dxftype()
        if kind == "INSERT":
            if depth >= _MAX_NESTING:
                drawing.problems.append(f"{_label(entity, prefix)}: blocks nested deeper than {_MAX_NESTING}")
                return
            base = _label(entity, prefix)
            grid = entity.mcount > 1
            inserts = entity.multi_insert() if grid else [entity]
            for index, insert in enumerate(inserts):
                label = f"{base}[{index}]/" if grid else f"{base}/"
                if insert.block() is None:
                    drawing.problems.append(f"{label[:-1]}: block {insert.dxf.name!r} not found")
                    continue

                def skipped(e, reason, label=label):
                    drawing.problems.append(f"{label}{e.dxf.get('handle', '?')}: ezdxf skipped it ({reason})")

                for sub in insert.virtual_entities(skipped_entity_callback=skipped):
                    visit(sub, label, depth + 1)
            return
        if kind not in CUT_KINDS or (kind == "POLYLINE" and not _polyline_is_cut(entity)):
            drawing.not_cut[kind if kind != "POLYLINE" else "POLYLINE (mesh)"] += 1
            return
        label = _label(entity, prefix)
        try:
            pieces = _flatten(entity, sagitta)
        except (ValueError, ZeroDivisionError, IndexError, ezdxf.DXFError) as err:
            drawing.problems.append(f"{label} {kind}: ezdxf cannot evaluate it ({err})")
            return
        curves = []
        length = 0.0
        for piece in pieces:
            pts = [(p.x * scale, p.y * scale) for p in piece]
            length += sum(math.dist(a, b) for a, b in zip(pts, pts[1:]))
            if len(pts) >= 2:
                curves.append(Curve(label, kind, pts))
        if length == 0.0:
            drawing.zero_length += 1
        else:
            drawing.curves.extend(curves)

    for entity in doc.modelspace():
        visit(entity, "", 0)
    return drawing
