# SPDX-License-Identifier: MIT
"""Reads a picture's SVG back, independently of the code that wrote it.

  svg_probe.py report FILE.svg
      Parses the file as XML (exit 2 when it is not well-formed) and prints
        size WIDTH HEIGHT VIEWBOX-WIDTH VIEWBOX-HEIGHT
        move CLASS LINE END-X END-Y TRANSFORMS A B C D E F
      for every element with data-gcode-line: END is where its path data
      end, in the path's own coordinates; TRANSFORMS the number of
      transforms on it and its ancestors, A..F their product;
        problem INDEX-IN-DOCUMENT TITLE
      for every element of class "problem", and
        text CONTENT
      for every <text>.
  svg_probe.py place FILE.svg X Y [X Y ...]
      Prints, for each program point (X, Y) mapped through the drawing
      group's transform and the viewBox, where it lands on the picture as
      fractions of its width and height:
        FX FY
"""

import re
import sys
import xml.etree.ElementTree as ET

SVG = "{http://www.w3.org/2000/svg}"


def out(text):
    sys.stdout.buffer.write((text + "\n").encode("utf-8"))


def local(tag):
    return tag[len(SVG):] if tag.startswith(SVG) else tag


def multiply(m, n):
    a, b, c, d, e, f = m
    a2, b2, c2, d2, e2, f2 = n
    return (a * a2 + c * b2, b * a2 + d * b2, a * c2 + c * d2, b * c2 + d * d2,
            a * e2 + c * f2 + e, b * e2 + d * f2 + f)


def parse_transform(text):
    m = (1.0, 0.0, 0.0, 1.0, 0.0, 0.0)
    for name, args in re.findall(r"(\w+)\s*\(([^)]*)\)", text):
        v = [float(x) for x in re.split(r"[\s,]+", args.strip()) if x]
        if name == "matrix":
            n = tuple(v)
        elif name == "translate":
            n = (1, 0, 0, 1, v[0], v[1] if len(v) > 1 else 0)
        elif name == "scale":
            n = (v[0], 0, 0, v[1] if len(v) > 1 else v[0], 0, 0)
        else:
            raise ValueError("transform " + name)
        m = multiply(m, n)
    return m


NUMBER = r"[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?"
ARGS = {"M": 2, "L": 2, "H": 1, "V": 1, "C": 6, "S": 4, "Q": 4, "T": 2, "A": 7, "Z": 0}


def path_end(d):
    """Current point after the whole path data, per the SVG path grammar."""
    tokens = re.findall(r"[MmLlHhVvCcSsQqTtAaZz]|" + NUMBER, d)
    x = y = sx = sy = 0.0
    i = 0
    command = None
    while i < len(tokens):
        if re.match(r"[A-Za-z]", tokens[i]):
            command = tokens[i]
            i += 1
        if command is None:
            raise ValueError("number without a command: " + d)
        upper = command.upper()
        relative = command != upper
        count = ARGS[upper]
        if count == 0:
            x, y = sx, sy
            command = None
            continue
        v = [float(t) for t in tokens[i:i + count]]
        if len(v) < count:
            raise ValueError("short path data: " + d)
        i += count
        if upper == "H":
            x = x + v[0] if relative else v[0]
        elif upper == "V":
            y = y + v[0] if relative else v[0]
        else:
            nx, ny = v[-2], v[-1]
            x, y = (x + nx, y + ny) if relative else (nx, ny)
        if upper == "M":
            sx, sy = x, y
            command = "l" if relative else "L"
    return x, y


def report(path):
    try:
        tree = ET.parse(path)
    except ET.ParseError as error:
        print("not XML:", error, file=sys.stderr)
        sys.exit(2)
    root = tree.getroot()
    if root.tag != SVG + "svg" or root.get("version") != "1.1":
        print("root is not an SVG 1.1 element", file=sys.stderr)
        sys.exit(2)
    viewbox = [float(v) for v in root.get("viewBox").split()]
    out("size %s %s %r %r" % (root.get("width"), root.get("height"), viewbox[2], viewbox[3]))
    parents = {child: parent for parent in root.iter() for child in parent}

    def chain(element):
        elements = []
        while element is not None:
            elements.append(element)
            element = parents.get(element)
        return list(reversed(elements))

    problems = 0
    for element in root.iter():
        if element.get("data-gcode-line") is not None:
            m = (1.0, 0.0, 0.0, 1.0, 0.0, 0.0)
            transforms = 0
            for e in chain(element):
                if e.get("transform") is not None:
                    transforms += 1
                    m = multiply(m, parse_transform(e.get("transform")))
            x, y = path_end(element.get("d"))
            out("move %s %s %r %r %d %s" % (element.get("class"), element.get("data-gcode-line"),
                                            x, y, transforms, " ".join(repr(v) for v in m)))
        if element.get("class") == "problem":
            titles = [c for c in element if local(c.tag) == "title"]
            out("problem %d %s" % (problems, titles[0].text if titles and titles[0].text else ""))
            problems += 1
        if local(element.tag) == "text":
            out("text " + "".join(element.itertext()))


def place(path, coordinates):
    root = ET.parse(path).getroot()
    viewbox = [float(v) for v in root.get("viewBox").split()]
    drawing = next(e for e in root.iter() if e.get("class") == "drawing")
    m = parse_transform(drawing.get("transform"))
    for x, y in zip(coordinates[::2], coordinates[1::2]):
        x, y = float(x), float(y)
        ux = m[0] * x + m[2] * y + m[4]
        uy = m[1] * x + m[3] * y + m[5]
        out("%r %r" % ((ux - viewbox[0]) / viewbox[2], (uy - viewbox[1]) / viewbox[3]))


if __name__ == "__main__":
    if sys.argv[1] == "report":
        report(sys.argv[2])
    elif sys.argv[1] == "place":
        place(sys.argv[2], sys.argv[3:])
    else:
        sys.exit("unknown command")
