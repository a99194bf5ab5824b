#!/usr/bin/env python3
"""Draws the home-screen icons: a wooden wheel with a knife stuck in its rim.

Standard library only. Shapes are signed-distance functions, so the edges are
anti-aliased by coverage rather than by supersampling.

Usage: make_icons.py OUT_DIR  (writes icon-192.png, icon-512.png, apple-touch-icon.png)
"""

import math
import os
import struct
import sys
import zlib

BACKGROUND_TOP = (0x22, 0x2b, 0x3a)
BACKGROUND_BOTTOM = (0x12, 0x17, 0x20)
WOOD_LIGHT = (0xd0, 0x93, 0x52)
WOOD_DARK = (0xa3, 0x68, 0x30)
RIM = (0x6b, 0x3f, 0x1d)
HUB = (0x55, 0x32, 0x17)
BLADE = (0xdc, 0xe3, 0xea)
BLADE_EDGE = (0x9a, 0xa6, 0xb2)
GUARD = (0x3b, 0x3f, 0x46)
HANDLE = (0x2a, 0x1a, 0x10)

WHEEL_CENTRE = (-0.10, 0.14)
WHEEL_RADIUS = 0.56
# Direction from the wheel centre out along the knife (up and to the right).
KNIFE_ANGLE = math.radians(32)
KNIFE_DIR = (math.sin(KNIFE_ANGLE), -math.cos(KNIFE_ANGLE))


def png_bytes(width, height, rows):
    """rows: list of bytes objects, RGBA, width*4 each."""
    raw = b"".join(b"\x00" + r for r in rows)

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def coverage(distance, pixel):
    """Signed distance (negative inside) to the fraction of the pixel covered."""
    return min(1.0, max(0.0, 0.5 - distance / pixel))


def segment_distance(p, a, b):
    ax, ay = p[0] - a[0], p[1] - a[1]
    bx, by = b[0] - a[0], b[1] - a[1]
    t = max(0.0, min(1.0, (ax * bx + ay * by) / (bx * bx + by * by)))
    dx, dy = ax - bx * t, ay - by * t
    return math.hypot(dx, dy)


def polygon_sdf(p, poly):
    inside = False
    d = float("inf")
    n = len(poly)
    for i in range(n):
        a, b = poly[i], poly[(i + 1) % n]
        d = min(d, segment_distance(p, a, b))
        if (a[1] > p[1]) != (b[1] > p[1]):
            x = a[0] + (p[1] - a[1]) * (b[0] - a[0]) / (b[1] - a[1])
            if p[0] < x:
                inside = not inside
    return -d if inside else d


def knife_polygons():
    """Blade, guard and handle in icon space, from the rim outwards."""
    ux, uy = KNIFE_DIR
    vx, vy = -uy, ux  # across the knife

    def at(s, t):
        return (WHEEL_CENTRE[0] + ux * s + vx * t, WHEEL_CENTRE[1] + uy * s + vy * t)

    r = WHEEL_RADIUS
    # The tip is buried in the wood, so the blade starts just inside the rim.
    blade = [at(r - 0.10, -0.030), at(r - 0.10, 0.055), at(r + 0.24, 0.070), at(r + 0.24, -0.050)]
    blade_edge = [at(r - 0.10, -0.030), at(r + 0.24, -0.050), at(r + 0.24, -0.020), at(r - 0.10, -0.005)]
    guard = [at(r + 0.24, -0.10), at(r + 0.24, 0.12), at(r + 0.29, 0.12), at(r + 0.29, -0.10)]
    handle = [at(r + 0.29, -0.055), at(r + 0.29, 0.075), at(r + 0.56, 0.065), at(r + 0.56, -0.045)]
    return [(blade, BLADE), (blade_edge, BLADE_EDGE), (guard, GUARD), (handle, HANDLE)]


def bounds(poly, margin):
    xs = [x for x, _ in poly]
    ys = [y for _, y in poly]
    return min(xs) - margin, max(xs) + margin, min(ys) - margin, max(ys) + margin


def wood(p):
    """Colour of the wheel face: rings with a little waviness, darker towards the rim."""
    dx, dy = p[0] - WHEEL_CENTRE[0], p[1] - WHEEL_CENTRE[1]
    r = math.hypot(dx, dy) / WHEEL_RADIUS
    a = math.atan2(dy, dx)
    wobble = 0.025 * math.sin(a * 5.0 + r * 9.0) + 0.015 * math.sin(a * 11.0 - r * 4.0)
    ring = 0.5 + 0.5 * math.sin((r + wobble) * 38.0)
    colour = mix(WOOD_LIGHT, WOOD_DARK, 0.25 + 0.45 * ring * ring)
    return mix(colour, WOOD_DARK, max(0.0, r - 0.6) * 0.9)


def draw(size, rounded):
    pixel = 2.0 / size
    shapes = [(poly, colour, bounds(poly, pixel)) for poly, colour in knife_polygons()]
    corner = 0.22  # rounded background square, in icon units
    rows = []
    for j in range(size):
        y = (j + 0.5) * pixel - 1.0
        row = bytearray()
        for i in range(size):
            x = (i + 0.5) * pixel - 1.0
            p = (x, y)
            colour = mix(BACKGROUND_TOP, BACKGROUND_BOTTOM, (y + 1.0) / 2.0)

            # Shadow under the wheel, then the wheel: face, rim ring, hub.
            dc = math.hypot(x - WHEEL_CENTRE[0], y - WHEEL_CENTRE[1])
            shadow = coverage(math.hypot(x - WHEEL_CENTRE[0] - 0.03, y - WHEEL_CENTRE[1] - 0.05) - WHEEL_RADIUS,
                              pixel * 14)
            colour = mix(colour, (0, 0, 0), 0.45 * shadow)
            face = coverage(dc - WHEEL_RADIUS, pixel)
            if face > 0.0:
                colour = mix(colour, wood(p), face)
                rim = coverage(abs(dc - WHEEL_RADIUS + 0.035) - 0.035, pixel)
                colour = mix(colour, RIM, rim)
                colour = mix(colour, HUB, coverage(dc - 0.085, pixel))
                colour = mix(colour, WOOD_DARK, coverage(dc - 0.035, pixel))

            for poly, shape_colour, (x0, x1, y0, y1) in shapes:
                if x0 <= x <= x1 and y0 <= y <= y1:
                    c = coverage(polygon_sdf(p, poly), pixel)
                    if c > 0.0:
                        colour = mix(colour, shape_colour, c)

            # Transparent outside the rounded square; iOS rounds its icons itself and shows
            # transparency as black, so the touch icon stays square.
            if not rounded:
                row += bytes((round(colour[0]), round(colour[1]), round(colour[2]), 255))
                continue
            qx, qy = abs(x) - (1.0 - corner), abs(y) - (1.0 - corner)
            outside = math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - corner
            alpha = coverage(outside, pixel)
            row += bytes((round(colour[0]), round(colour[1]), round(colour[2]), round(255 * alpha)))
        rows.append(bytes(row))
    return png_bytes(size, size, rows)


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    out = argv[1]
    os.makedirs(out, exist_ok=True)
    for name, size, rounded in (("icon-192.png", 192, True), ("icon-512.png", 512, True),
                                ("apple-touch-icon.png", 180, False)):
        with open(os.path.join(out, name), "wb") as f:
            f.write(draw(size, rounded))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
