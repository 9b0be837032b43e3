# SPDX-License-Identifier: MIT
"""Moves of a G-code program, read from its text alone.

Reads the subset of RS274/NGC that cutting programs use: G0/G1/G2/G3 (modal),
G20/G21, G90/G91, G90.1/G91.1, G17, comments, M/S/T/F/N words and Z moves.
Anything that would move the tool in a way this reader cannot follow (other
planes, canned cycles, offsets, homing, parameters) is a ParseError, so that a
program is never checked against a path it does not describe.
"""

import math
import re
from dataclasses import dataclass, field
from typing import List, Optional, Tuple

Point = Tuple[float, float]

MM_PER_INCH = 25.4

# G words that do not change where the tool goes.
_HARMLESS_G = {4.0, 17.0, 40.0, 49.0, 54.0, 61.0, 61.1, 64.0, 80.0, 94.0}
_WORD = re.compile(r"([A-Z])([-+]?(?:\d+\.?\d*|\.\d+))")


class ParseError(Exception):
    def __init__(self, line: int, message: str):
        super().__init__(f"line {line}: {message}")
        self.line = line
        self.message = message


@dataclass(frozen=True)
class Move:
    kind: str  # "G0", "G1", "G2" or "G3"
    line: int  # 1-based line of the program
    start: Point
    end: Point
    centre: Optional[Point] = None  # arcs only: start + (I, J)
    z0: float = 0.0
    z1: float = 0.0
    feed: Optional[float] = None

    @property
    def cutting(self) -> bool:
        return self.kind != "G0"

    @property
    def is_arc(self) -> bool:
        return self.centre is not None

    @property
    def radius_start(self) -> float:
        return math.dist(self.start, self.centre)

    @property
    def radius_end(self) -> float:
        return math.dist(self.end, self.centre)

    def sweep(self) -> float:
        """Signed angle in radians, positive counter-clockwise; an arc that
        ends where it starts is a whole turn, as rs274 and GRBL take it."""
        cx, cy = self.centre
        a0 = math.atan2(self.start[1] - cy, self.start[0] - cx)
        a1 = math.atan2(self.end[1] - cy, self.end[0] - cx)
        d = a1 - a0
        full = math.dist(self.start, self.end) < 1e-9
        if self.kind == "G3":
            if full or d <= 0.0:
                d += 2.0 * math.pi
        else:
            if full or d >= 0.0:
                d -= 2.0 * math.pi
        return d

    def length(self) -> float:
        if not self.is_arc:
            return math.dist(self.start, self.end)
        r = 0.5 * (self.radius_start + self.radius_end)
        return abs(self.sweep()) * r

    def points(self, sagitta: float) -> List[Point]:
        """The path in XY as a polyline no further than `sagitta` from it.

        An arc whose end radius differs from its start radius is followed as
        a spiral with the radius changing evenly with the angle, as LinuxCNC
        moves it."""
        if not self.is_arc:
            return [self.start, self.end]
        cx, cy = self.centre
        r0, r1 = self.radius_start, self.radius_end
        sweep = self.sweep()
        r = max(r0, r1)
        if r <= sagitta:
            step = math.pi / 2.0
        else:
            step = 2.0 * math.acos(1.0 - sagitta / r)
        n = max(1, math.ceil(abs(sweep) / step))
        a0 = math.atan2(self.start[1] - cy, self.start[0] - cx)
        pts = [self.start]
        for k in range(1, n):
            t = k / n
            a = a0 + sweep * t
            rr = r0 + (r1 - r0) * t
            pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
        pts.append(self.end)
        return pts


@dataclass
class Program:
    moves: List[Move] = field(default_factory=list)
    line_count: int = 0
    inch: bool = False  # some G20 was seen

    def cutting_moves(self) -> List[Move]:
        return [m for m in self.moves if m.cutting]


def _strip_comments(text: str) -> str:
    out = []
    depth = 0
    for ch in text:
        if ch == ";" and depth == 0:
            break
        if ch == "(":
            depth += 1
        elif ch == ")" and depth > 0:
            depth -= 1
        elif depth == 0:
            out.append(ch)
    return "".join(out)


def _words(line_no: int, text: str):
    body = "".join(_strip_comments(text).split()).upper()
    if body.startswith("/"):
        body = body[1:]
    words = []
    pos = 0
    for m in _WORD.finditer(body):
        if m.start() != pos:
            raise ParseError(line_no, f"cannot read {body[pos:m.start()]!r}")
        words.append((m.group(1), float(m.group(2))))
        pos = m.end()
    if pos != len(body):
        raise ParseError(line_no, f"cannot read {body[pos:]!r}")
    return words


def parse(text: str, start: Point = (0.0, 0.0)) -> Program:
    """Moves of the program `text` (any line ends), the tool standing at
    `start` (mm) before the first move."""
    program = Program()
    x, y = start
    z = 0.0
    motion: Optional[float] = None
    inch = False
    incremental = False
    arc_absolute = False
    feed: Optional[float] = None
    lines = text.replace("\r\n", "\n").replace("\r", "\n").split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    program.line_count = len(lines)
    for line_no, raw in enumerate(lines, start=1):
        stripped = raw.strip()
        if stripped == "%" or not stripped:
            continue
        words = _words(line_no, raw)
        values = {}
        line_motion = None
        for letter, value in words:
            if letter == "G":
                g = round(value, 1)
                if g in (0.0, 1.0, 2.0, 3.0):
                    line_motion = g
                elif g == 20.0:
                    inch = True
                    program.inch = True
                elif g == 21.0:
                    inch = False
                elif g == 90.0:
                    incremental = False
                elif g == 91.0:
                    incremental = True
                elif g == 90.1:
                    arc_absolute = True
                elif g == 91.1:
                    arc_absolute = False
                elif g in _HARMLESS_G:
                    if g == 80.0:
                        motion = None
                else:
                    raise ParseError(line_no, f"G{value:g} is not followed by this reader")
            elif letter in "XYZIJKRFP":
                if letter in values:
                    raise ParseError(line_no, f"two {letter} words")
                values[letter] = value
            elif letter in "ABCUVW":
                raise ParseError(line_no, f"axis {letter} is not followed by this reader")
            # M, S, T, N, H, D, Q, L: no effect on the path.
        if line_motion is not None:
            motion = line_motion
        scale = MM_PER_INCH if inch else 1.0
        if "F" in values:
            feed = values["F"]
        if not any(k in values for k in "XYZ"):
            if line_motion in (2.0, 3.0):
                raise ParseError(line_no, "arc without an end point")
            continue
        if motion is None:
            raise ParseError(line_no, "axis words without a motion mode")

        def axis(letter, current):
            if letter not in values:
                return current
            v = values[letter] * scale
            return current + v if incremental else v

        nx, ny, nz = axis("X", x), axis("Y", y), axis("Z", z)
        kind = f"G{int(motion)}"
        centre = None
        if motion in (2.0, 3.0):
            if "R" in values:
                centre = _centre_from_radius(line_no, (x, y), (nx, ny), values["R"] * scale, motion == 2.0)
            elif "I" in values or "J" in values:
                i = values.get("I", 0.0) * scale
                j = values.get("J", 0.0) * scale
                centre = (i, j) if arc_absolute else (x + i, y + j)
            else:
                raise ParseError(line_no, "arc without I, J or R")
            if "K" in values:
                raise ParseError(line_no, "K word in the XY plane")
        program.moves.append(Move(kind, line_no, (x, y), (nx, ny), centre, z, nz, feed))
        x, y, z = nx, ny, nz
    return program


def _centre_from_radius(line_no, p0, p1, r, clockwise):
    # RS274: a negative R takes the arc of more than 180 degrees.
    d = math.dist(p0, p1)
    if d == 0.0:
        raise ParseError(line_no, "R arc that ends where it starts")
    half = d / 2.0
    if abs(r) < half - 1e-9:
        raise ParseError(line_no, "R smaller than half the chord")
    h = math.sqrt(max(0.0, r * r - half * half))
    mx, my = (p0[0] + p1[0]) / 2.0, (p0[1] + p1[1]) / 2.0
    ux, uy = (p1[0] - p0[0]) / d, (p1[1] - p0[1]) / d
    # Left of the chord for a counter-clockwise arc under 180 degrees.
    side = 1.0 if (not clockwise) == (r > 0) else -1.0
    return (mx - uy * h * side, my + ux * h * side)


def read(path: str, start: Point = (0.0, 0.0)) -> Program:
    with open(path, "rb") as f:
        text = f.read().decode("latin-1")
    return parse(text, start)
