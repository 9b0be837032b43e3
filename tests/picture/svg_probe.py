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
  svg_probe.py pixels RSVG-CONVERT FILE.svg ZOOM X Y [X Y ...]
      Renders the file with rsvg-convert and prints, for each program point
      (X, Y), mapped through the drawing group's transform and the viewBox:
        PIXEL-COLUMN PIXEL-ROW RRGGBB*9 (the 3 x 3 pixels around it)
"""

import math
import re
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zlib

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


def png_pixels(data):
    """Width, height and a function giving (r, g, b) composited over white."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos = 8
    idat = b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise ValueError("PNG kind not handled")
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    bpp = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows = []
    previous = bytearray(stride)
    for r in range(height):
        start = r * (stride + 1)
        kind = raw[start]
        line = bytearray(raw[start + 1:start + 1 + stride])
        if kind == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 0xFF
        elif kind == 2:
            for i in range(stride):
                line[i] = (line[i] + previous[i]) & 0xFF
        elif kind == 3:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + ((left + previous[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                a = line[i - bpp] if i >= bpp else 0
                b = previous[i]
                c = previous[i - bpp] if i >= bpp else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 0xFF
        rows.append(line)
        previous = line

    def pixel(col, row):
        if not (0 <= col < width and 0 <= row < height):
            return None
        p = rows[row][col * bpp:(col + 1) * bpp]
        alpha = p[3] if bpp == 4 else 255
        return tuple((v * alpha + 255 * (255 - alpha)) // 255 for v in p[:3])

    return width, height, pixel


def pixels(rsvg, path, zoom, coordinates):
    root = ET.parse(path).getroot()
    viewbox = [float(v) for v in root.get("viewBox").split()]
    drawing = next(e for e in root.iter() if e.get("class") == "drawing")
    m = parse_transform(drawing.get("transform"))
    with tempfile.NamedTemporaryFile(suffix=".png") as png:
        subprocess.run([rsvg, "-z", zoom, "-o", png.name, path], check=True)
        width, height, pixel = png_pixels(open(png.name, "rb").read())
    for x, y in zip(coordinates[::2], coordinates[1::2]):
        x, y = float(x), float(y)
        ux = m[0] * x + m[2] * y + m[4]
        uy = m[1] * x + m[3] * y + m[5]
        col = int(math.floor((ux - viewbox[0]) * width / viewbox[2]))
        row = int(math.floor((uy - viewbox[1]) * height / viewbox[3]))
        around = []
        for dr in (-1, 0, 1):
            for dc in (-1, 0, 1):
                p = pixel(col + dc, row + dr)
                around.append("none" if p is None else "%02x%02x%02x" % p)
        out("%d %d %s" % (col, row, " ".join(around)))


if __name__ == "__main__":
    if sys.argv[1] == "report":
        report(sys.argv[2])
    elif sys.argv[1] == "pixels":
        pixels(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:])
    else:
        sys.exit("unknown command")
