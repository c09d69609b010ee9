#!/usr/bin/env python3
"""Builds Harkmere's picture resources: the logo and the three backgrounds.

    python3 tools/make_artwork.py           write resources/*
    python3 tools/make_artwork.py --check   exit 1 if a committed file is stale

Standard library only, and fully deterministic (fixed seeds, fixed dates), so
the committed files can always be rebuilt byte for byte.
"""

import math
import os
import random
import struct
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT_DIR = os.path.join(ROOT, "resources")

W, H = 600, 500

# The editor draws white text and translucent grey buttons on top, so the
# pictures must stay dark and free of hot spots.
MEAN_LUMA_RANGE = (0.15, 0.30)
MAX_LUMA = 0.60


# --- logo ------------------------------------------------------------------

def _fmt(v):
    s = ("%.1f" % v).rstrip("0").rstrip(".")
    return "0" if s == "-0" else s


class _Outline:
    """One closed subpath: keeps the SVG text and a polyline of it, so the
    winding direction can be checked rather than trusted."""

    def __init__(self, x, y):
        self.cmds = ["M%s %s" % (_fmt(x), _fmt(y))]
        self.pts = [(x, y)]

    def curve(self, c1, c2, p):
        self.cmds.append("C%s %s %s %s %s %s" % tuple(_fmt(v) for v in (*c1, *c2, *p)))
        p0 = self.pts[-1]
        for i in range(1, 17):
            t = i / 16.0
            u = 1.0 - t
            self.pts.append(tuple(u * u * u * p0[k] + 3 * u * u * t * c1[k]
                                  + 3 * u * t * t * c2[k] + t * t * t * p[k] for k in (0, 1)))

    def arc(self, cx, cy, r, a0, a1):
        """Circular arc about (cx, cy) from angle a0 to a1 (degrees, y down)."""
        sweep = 1 if a1 > a0 else 0
        large = 1 if abs(a1 - a0) > 180 else 0
        x = cx + r * math.cos(math.radians(a1))
        y = cy + r * math.sin(math.radians(a1))
        self.cmds.append("A%s %s 0 %d %d %s %s" % (_fmt(r), _fmt(r), large, sweep, _fmt(x), _fmt(y)))
        for i in range(1, 17):
            a = math.radians(a0 + (a1 - a0) * i / 16.0)
            self.pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))

    def area(self):
        """Shoelace area; positive means clockwise on screen (y points down)."""
        p = self.pts
        return 0.5 * sum(p[i - 1][0] * p[i][1] - p[i][0] * p[i - 1][1] for i in range(len(p)))

    def text(self):
        return "".join(self.cmds) + "Z"


def _slot(cx, cy, radius, width, a0, a1):
    """A sound-wave arc with round ends, wound anticlockwise so it cuts a hole
    out of a clockwise outline under the non-zero rule."""
    ro, ri, cap = radius + width / 2.0, radius - width / 2.0, width / 2.0
    s = _Outline(cx + ro * math.cos(math.radians(a1)), cy + ro * math.sin(math.radians(a1)))
    s.arc(cx, cy, ro, a1, a0)
    s.arc(cx + radius * math.cos(math.radians(a0)), cy + radius * math.sin(math.radians(a0)),
          cap, a0, a0 - 180)
    s.arc(cx, cy, ri, a0, a1)
    s.arc(cx + radius * math.cos(math.radians(a1)), cy + radius * math.sin(math.radians(a1)),
          cap, a1 + 180, a1)
    return s


def make_logo():
    # A stylised ear; the blue dot is the ear canal and two waves run out of
    # it. Bands are kept at least ~40 units wide because the mark is shown at
    # 20 px tall, where one pixel is about 24 units.
    ear = _Outline(14, 176)
    ear.arc(176, 176, 162, 180, 360)
    ear.curve((338, 268), (302, 318), (262, 362))
    ear.curve((228, 400), (226, 462), (150, 462))
    ear.curve((90, 462), (58, 424), (58, 376))
    ear.curve((58, 326), (14, 282), (14, 176))

    dot = (118, 322)
    holes = [_slot(dot[0], dot[1], 104, 42, -98, -12),
             _slot(dot[0], dot[1], 194, 42, -96, -24)]

    if ear.area() <= 0 or any(h.area() >= 0 for h in holes):
        raise ValueError("logo: holes must wind against the outline")
    d = ear.text() + "".join(h.text() for h in holes)
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="344" height="472.5" viewBox="0 0 344 472.5">\n'
            '<style>.st0{fill:#DDDDDD;}.st1{fill:#007CA5;}</style>\n'
            '<path class="st0" d="%s"/>\n'
            '<circle class="st1" cx="%s" cy="%s" r="34"/>\n'
            '</svg>\n' % (d, _fmt(dot[0]), _fmt(dot[1]))).encode("utf-8")


# --- sRGB ICC profile ------------------------------------------------------

def _s15(v):
    return struct.pack(">i", int(round(v * 65536)))


def _xyz_tag(xyz):
    return b"XYZ " + b"\0" * 4 + b"".join(_s15(v) for v in xyz)


def _srgb_matrix_d50():
    """RGB -> XYZ for the IEC 61966-2-1 primaries, Bradford-adapted from D65
    to the ICC's D50 connection space."""
    prim = [(0.64, 0.33), (0.30, 0.60), (0.15, 0.06)]
    wx, wy = 0.3127, 0.3290
    white = (wx / wy, 1.0, (1 - wx - wy) / wy)
    cols = [(x / y, 1.0, (1 - x - y) / y) for x, y in prim]
    m = [[cols[j][i] for j in range(3)] for i in range(3)]
    s = _solve3(m, white)
    rgb2xyz = [[m[i][j] * s[j] for j in range(3)] for i in range(3)]

    brad = [[0.8951, 0.2664, -0.1614], [-0.7502, 1.7135, 0.0367], [0.0389, -0.0685, 1.0296]]
    d50 = (0.9642, 1.0, 0.8249)
    src = _mul(brad, white)
    dst = _mul(brad, d50)
    scale = [[brad[i][j] * dst[i] / src[i] for j in range(3)] for i in range(3)]
    adapt = _matmul(_inverse3(brad), scale)
    return _matmul(adapt, rgb2xyz), white


def _mul(m, v):
    return [sum(m[i][k] * v[k] for k in range(3)) for i in range(3)]


def _matmul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)] for i in range(3)]


def _det3(m):
    return (m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1])
            - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
            + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]))


def _inverse3(m):
    d = _det3(m)
    return [[(m[(j + 1) % 3][(i + 1) % 3] * m[(j + 2) % 3][(i + 2) % 3]
              - m[(j + 1) % 3][(i + 2) % 3] * m[(j + 2) % 3][(i + 1) % 3]) / d
             for j in range(3)] for i in range(3)]


def _solve3(m, v):
    return _mul(_inverse3(m), v)


def make_srgb_icc():
    """A compact ICC v2 display profile for sRGB."""
    def desc(text):
        a = text.encode("ascii") + b"\0"
        return (b"desc" + b"\0" * 4 + struct.pack(">I", len(a)) + a
                + struct.pack(">II", 0, 0) + struct.pack(">HB", 0, 0) + b"\0" * 67)

    def curve():
        n = 256
        vals = []
        for i in range(n):
            v = i / (n - 1.0)
            lin = v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4
            vals.append(int(round(lin * 65535)))
        return b"curv" + b"\0" * 4 + struct.pack(">I", n) + struct.pack(">%dH" % n, *vals)

    m, white = _srgb_matrix_d50()
    trc = curve()
    tags = [
        (b"desc", desc("sRGB")),
        (b"cprt", b"text" + b"\0" * 4 + b"No copyright, use freely\0"),
        (b"wtpt", _xyz_tag(white)),
        (b"rXYZ", _xyz_tag([m[i][0] for i in range(3)])),
        (b"gXYZ", _xyz_tag([m[i][1] for i in range(3)])),
        (b"bXYZ", _xyz_tag([m[i][2] for i in range(3)])),
        (b"rTRC", trc), (b"gTRC", trc), (b"bTRC", trc),
    ]

    table = struct.pack(">I", len(tags))
    body = b""
    offset = 128 + 4 + 12 * len(tags)
    placed = {}
    for sig, data in tags:
        if data not in placed:  # the three tone curves share one copy
            placed[data] = offset + len(body)
            body += data + b"\0" * (-len(data) % 4)
        table += sig + struct.pack(">II", placed[data], len(data))

    size = offset + len(body)
    header = (struct.pack(">I", size) + b"\0" * 4           # size, no preferred CMM
              + struct.pack(">I", 0x02100000)                  # version 2.1
              + b"mntr" + b"RGB " + b"XYZ "
              + struct.pack(">6H", 2025, 1, 1, 0, 0, 0)        # fixed, for reproducibility
              + b"acsp"
              + b"\0" * 24                                     # platform, flags, maker, model, attributes
              + struct.pack(">I", 0)                           # perceptual intent
              + _s15(0.9642) + _s15(1.0) + _s15(0.8249)       # D50 illuminant
              + b"\0" * 4)                                     # creator
    header += b"\0" * (128 - len(header))
    return header + table + body


# --- PNG -------------------------------------------------------------------

def _chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data
            + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))


def encode_png(rgb, icc):
    """rgb: bytearray of W*H*3. Every row uses the Average filter: on these
    smooth, dithered pictures it packs smallest of the simple filters."""
    stride = W * 3
    raw = bytearray()
    prev = bytes(stride)
    for y in range(H):
        row = rgb[y * stride:(y + 1) * stride]
        left = bytes(3) + row[:-3]
        raw.append(3)
        raw.extend(bytes((a - ((l + u) >> 1)) & 0xFF for a, l, u in zip(row, left, prev)))
        prev = row
    ihdr = struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n"
            + _chunk(b"IHDR", ihdr)
            + _chunk(b"iCCP", b"sRGB\0\0" + zlib.compress(icc, 9))
            + _chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + _chunk(b"IEND", b""))


def quantise(planes, seed):
    """Float planes (0..255) to bytes, with a triangular dither of one step so
    the long, shallow gradients do not band."""
    rnd = random.Random(seed).random
    out = bytearray(W * H * 3)
    r, g, b = planes
    i = 0
    for p in range(W * H):
        for v in (r[p], g[p], b[p]):
            v = int(v + rnd() - rnd() + 0.5)
            out[i] = 0 if v < 0 else (255 if v > 255 else v)
            i += 1
    return out


def luma_stats(rgb):
    """Mean and peak Rec. 709 luma of the stored code values, 0..1."""
    total, peak = 0.0, 0.0
    for p in range(0, len(rgb), 3):
        l = 0.2126 * rgb[p] + 0.7152 * rgb[p + 1] + 0.0722 * rgb[p + 2]
        total += l
        if l > peak:
            peak = l
    return total / (len(rgb) / 3) / 255.0, peak / 255.0


def _lerp3(a, b, t):
    return (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t)


def _vignette(strength):
    vx = [1.0 - strength * ((x + 0.5) / W - 0.5) ** 2 * 2.0 for x in range(W)]
    vy = [1.0 - strength * ((y + 0.5) / H - 0.5) ** 2 * 2.0 for y in range(H)]
    return vx, vy


def background_waves():
    """Deep blue-teal, darker at the top, crossed by a few soft wave lines."""
    top, bottom = (12, 38, 62), (16, 84, 98)
    line = (52, 150, 160)
    rng = random.Random(101)
    waves = []
    for k in range(5):
        y0 = H * (0.38 + 0.11 * k)
        a1, l1, p1 = rng.uniform(10, 22), rng.uniform(380, 620), rng.uniform(0, 6.3)
        a2, l2, p2 = rng.uniform(3, 8), rng.uniform(140, 240), rng.uniform(0, 6.3)
        ys = [y0 + a1 * math.sin(2 * math.pi * x / l1 + p1) + a2 * math.sin(2 * math.pi * x / l2 + p2)
              for x in range(W)]
        waves.append((ys, 0.30 - 0.03 * k))
    vx, vy = _vignette(0.55)

    r, g, b = [0.0] * (W * H), [0.0] * (W * H), [0.0] * (W * H)
    exp = math.exp
    for y in range(H):
        t = y / (H - 1.0)
        br, bg, bb = _lerp3(top, bottom, t * t * (3 - 2 * t))
        o = y * W
        for x in range(W):
            glow = 0.0
            for ys, s in waves:
                d = y - ys[x]
                if -48.0 < d < 48.0:
                    d2 = d * d
                    glow += s * (exp(-d2 / 5.0) + 0.35 * exp(-d2 / 220.0))
            v = vx[x] * vy[y]
            r[o + x] = (br + line[0] * glow) * v
            g[o + x] = (bg + line[1] * glow) * v
            b[o + x] = (bb + line[2] * glow) * v
    return (r, g, b), 201


def background_glow():
    """Dark indigo lit by a broad violet glow, with faint rings around it."""
    edge, mid, core = (13, 10, 32), (48, 31, 96), (110, 70, 162)
    cx, cy = W * 0.60, H * 0.42
    second = (W * 0.16, H * 0.86, (46, 18, 64))
    vx, vy = _vignette(0.35)

    r, g, b = [0.0] * (W * H), [0.0] * (W * H), [0.0] * (W * H)
    exp, sqrt, cos = math.exp, math.sqrt, math.cos
    for y in range(H):
        dy = (y - cy) / 0.85
        dy2 = dy * dy
        sy2 = (y - second[1]) ** 2
        o = y * W
        for x in range(W):
            dx = x - cx
            rad = sqrt(dx * dx + dy2)
            f = exp(-(rad / 300.0) ** 2)
            f *= 1.0 + 0.035 * cos(rad / 9.0) * exp(-rad / 220.0)
            if f < 0.5:
                c = _lerp3(edge, mid, f * 2.0)
            else:
                c = _lerp3(mid, core, (f - 0.5) * 2.0)
            s = exp(-((x - second[0]) ** 2 + sy2) / 26000.0)
            v = vx[x] * vy[y]
            r[o + x] = (c[0] + second[2][0] * s) * v
            g[o + x] = (c[1] + second[2][1] * s) * v
            b[o + x] = (c[2] + second[2][2] * s) * v
    return (r, g, b), 202


def background_bokeh():
    """Slate at the top left warming to amber at the bottom right, with soft
    out-of-focus discs."""
    slate, amber = (28, 35, 46), (92, 60, 30)
    vx, vy = _vignette(0.45)
    r, g, b = [0.0] * (W * H), [0.0] * (W * H), [0.0] * (W * H)
    for y in range(H):
        o = y * W
        for x in range(W):
            t = 0.58 * x / (W - 1.0) + 0.42 * y / (H - 1.0)
            t = t * t * (3 - 2 * t)
            c = _lerp3(slate, amber, t)
            v = vx[x] * vy[y]
            r[o + x], g[o + x], b[o + x] = c[0] * v, c[1] * v, c[2] * v

    rng = random.Random(303)
    for _ in range(26):
        cx, cy = rng.uniform(-20, W + 20), rng.uniform(-20, H + 20)
        rad = rng.uniform(14, 66)
        alpha = rng.uniform(0.05, 0.13)
        warm = rng.random()
        col = _lerp3((150, 150, 160), (235, 165, 85), warm)
        x0, x1 = max(0, int(cx - rad - 3)), min(W, int(cx + rad + 4))
        y0, y1 = max(0, int(cy - rad - 3)), min(H, int(cy + rad + 4))
        for y in range(y0, y1):
            o = y * W
            for x in range(x0, x1):
                d = math.hypot(x - cx, y - cy)
                edge = rad - d
                if edge <= -1.5:
                    continue
                cover = 1.0 if edge >= 1.5 else (edge + 1.5) / 3.0
                # Real bokeh is a little brighter at its rim.
                a = alpha * cover * (1.0 + 0.6 * max(0.0, 1.0 - edge / 5.0))
                p = o + x
                r[p] += (col[0] - r[p]) * a
                g[p] += (col[1] - g[p]) * a
                b[p] += (col[2] - b[p]) * a
    return (r, g, b), 203


# --- driver ----------------------------------------------------------------

def build():
    files, notes = {"logo.svg": make_logo()}, {}
    icc = make_srgb_icc()
    for name, painter in (("background1.png", background_waves),
                          ("background2.png", background_glow),
                          ("background3.png", background_bokeh)):
        planes, seed = painter()
        rgb = quantise(planes, seed)
        mean, peak = luma_stats(rgb)
        if not (MEAN_LUMA_RANGE[0] <= mean <= MEAN_LUMA_RANGE[1] and peak <= MAX_LUMA):
            raise ValueError("%s: mean luma %.3f, peak %.3f" % (name, mean, peak))
        files[name] = encode_png(rgb, icc)
        notes[name] = "mean luma %.3f, peak %.3f" % (mean, peak)
    return files, notes


def check_png(data):
    """Reads back what encode_png wrote; returns a list of problems."""
    problems = []
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return ["bad signature"]
    pos, kinds, idat = 8, [], b""
    while pos < len(data):
        n, = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
        crc, = struct.unpack(">I", data[pos + 8 + n:pos + 12 + n])
        if zlib.crc32(kind + body) & 0xFFFFFFFF != crc:
            problems.append("bad CRC in " + kind.decode("latin-1"))
        kinds.append(kind)
        if kind == b"IHDR" and struct.unpack(">IIBBBBB", body) != (W, H, 8, 2, 0, 0, 0):
            problems.append("unexpected IHDR")
        if kind == b"IDAT":
            idat += body
        pos += 12 + n
    if kinds != [b"IHDR", b"iCCP", b"IDAT", b"IEND"]:
        problems.append("chunks: " + b" ".join(kinds).decode("latin-1"))
    if len(zlib.decompress(idat)) != H * (1 + W * 3):
        problems.append("wrong image data length")
    return problems


def main(argv):
    check = "--check" in argv[1:]
    files, notes = build()
    stale = []
    for name, data in sorted(files.items()):
        path = os.path.join(OUT_DIR, name)
        if name.endswith(".png"):
            for p in check_png(data):
                stale.append("%s: %s" % (name, p))
        if check:
            try:
                with open(path, "rb") as f:
                    same = f.read() == data
            except OSError:
                same = False
            if not same:
                stale.append("%s differs from what tools/make_artwork.py makes" % name)
        else:
            os.makedirs(OUT_DIR, exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
            print(" ".join(filter(None, ("wrote resources/%s (%d bytes)" % (name, len(data)),
                                         notes.get(name)))))
    for s in stale:
        print(s, file=sys.stderr)
    if check and not stale:
        print("resources/ is up to date")
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
