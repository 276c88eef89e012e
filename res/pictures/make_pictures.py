#!/usr/bin/env python3
"""Paints Tunebrisk's pictures and icon and writes them as PNG files.

Standard library only. Every random choice comes from a fixed seed, so a run
always writes the same files. Run from anywhere:

    python3 res/pictures/make_pictures.py

The files are written next to this script.
"""

import math
import os
import random
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


# ---------------------------------------------------------------- PNG output


def write_png(path, width, height, rows, alpha=False):
    """Writes 8-bit RGB or RGBA rows (lists of 0..1 floats per channel)."""
    channels = 4 if alpha else 3
    raw = bytearray()
    previous = bytes(width * channels)
    for row in rows:
        line = bytes(max(0, min(255, int(v * 255.0 + 0.5))) for v in row)
        raw.append(2)  # "up" filter: neighbouring rows of a picture are alike
        raw.extend((a - b) & 0xFF for a, b in zip(line, previous))
        previous = line

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    colour_type = 6 if alpha else 2
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", header))
        out.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        out.write(chunk(b"IEND", b""))


# ---------------------------------------------------------------- canvas


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def smooth(t):
    t = clamp(t)
    return t * t * (3.0 - 2.0 * t)


class Canvas:
    """An RGB picture of floats with shape painting by coverage."""

    def __init__(self, width, height, colour=(0.0, 0.0, 0.0)):
        self.width = width
        self.height = height
        self.px = [list(colour) for _ in range(width * height)]

    def fill(self, colour_at):
        for y in range(self.height):
            for x in range(self.width):
                self.px[y * self.width + x] = list(colour_at(x, y))

    def blend(self, x, y, colour, alpha):
        if alpha <= 0.0 or not (0 <= x < self.width and 0 <= y < self.height):
            return
        p = self.px[y * self.width + x]
        a = min(alpha, 1.0)
        p[0] += (colour[0] - p[0]) * a
        p[1] += (colour[1] - p[1]) * a
        p[2] += (colour[2] - p[2]) * a

    def add(self, x, y, colour, amount):
        if 0 <= x < self.width and 0 <= y < self.height and amount > 0.0:
            p = self.px[y * self.width + x]
            for c in range(3):
                p[c] = p[c] + colour[c] * amount

    def paint(self, box, shade):
        """Calls shade(x, y) for the pixels of box; it returns (colour, alpha) or None."""
        x0, y0, x1, y1 = (int(math.floor(box[0])), int(math.floor(box[1])),
                          int(math.ceil(box[2])), int(math.ceil(box[3])))
        for y in range(max(0, y0), min(self.height, y1 + 1)):
            for x in range(max(0, x0), min(self.width, x1 + 1)):
                result = shade(x + 0.5, y + 0.5)
                if result is not None:
                    self.blend(x, y, result[0], result[1])

    def blur(self, radius):
        """Box blur, twice, for soft out-of-focus backgrounds."""
        for _ in range(2):
            self._blur_pass(radius, horizontal=True)
            self._blur_pass(radius, horizontal=False)

    def _blur_pass(self, radius, horizontal):
        w, h = self.width, self.height
        outer, inner = (h, w) if horizontal else (w, h)
        for o in range(outer):
            idx = [(o * w + i) if horizontal else (i * w + o) for i in range(inner)]
            line = [self.px[i][:] for i in idx]
            for i in range(inner):
                lo, hi = max(0, i - radius), min(inner - 1, i + radius)
                n = hi - lo + 1
                self.px[idx[i]] = [sum(line[k][c] for k in range(lo, hi + 1)) / n
                                   for c in range(3)]

    def rows(self):
        for y in range(self.height):
            row = []
            for p in self.px[y * self.width:(y + 1) * self.width]:
                row.extend(p)
            yield row


# ---------------------------------------------------------------- noise


class Noise:
    """Smooth value noise on a lattice, summed over a few octaves."""

    def __init__(self, seed, cell):
        self.rng = random.Random(seed)
        self.cell = cell
        self.table = [self.rng.random() for _ in range(4096)]

    def _lattice(self, i, j):
        return self.table[(i * 1619 + j * 31337) % 4096]

    def value(self, x, y):
        fx, fy = x / self.cell, y / self.cell
        i, j = int(math.floor(fx)), int(math.floor(fy))
        tx, ty = smooth(fx - i), smooth(fy - j)
        a = self._lattice(i, j) + (self._lattice(i + 1, j) - self._lattice(i, j)) * tx
        b = self._lattice(i, j + 1) + (self._lattice(i + 1, j + 1) - self._lattice(i, j + 1)) * tx
        return a + (b - a) * ty

    def fbm(self, x, y, octaves=3):
        total, amp, norm, scale = 0.0, 1.0, 0.0, 1.0
        for _ in range(octaves):
            total += amp * self.value(x * scale + 17.0 * scale, y * scale)
            norm += amp
            amp *= 0.5
            scale *= 2.0
        return total / norm


# ---------------------------------------------------------------- shapes


def leaf_shade(cx, cy, length, width, angle, colour_at):
    """A pointed leaf (two arcs meeting at the tips) centred at cx, cy."""
    ca, sa = math.cos(angle), math.sin(angle)

    def shade(x, y):
        dx, dy = x - cx, y - cy
        u = (dx * ca + dy * sa) / length
        v = -dx * sa + dy * ca
        if abs(u) >= 1.0:
            return None
        half = width * (1.0 - u * u)
        cover = clamp(half - abs(v) + 0.5)
        if cover <= 0.0:
            return None
        return colour_at(u, v / max(half, 0.01)), cover

    reach = length + 1
    return (cx - reach, cy - reach, cx + reach, cy + reach), shade


def disc_shade(cx, cy, radius, colour_at, softness=1.0):
    def shade(x, y):
        d = math.hypot(x - cx, y - cy)
        cover = clamp((radius - d) / softness + 0.5)
        if cover <= 0.0:
            return None
        return colour_at((x - cx) / radius, (y - cy) / radius), cover

    r = radius + softness + 1
    return (cx - r, cy - r, cx + r, cy + r), shade


def segment_distance(px, py, ax, ay, bx, by):
    """Distance to segment a-b and the position t (0 at a, 1 at b) of the nearest point."""
    vx, vy = bx - ax, by - ay
    t = clamp(((px - ax) * vx + (py - ay) * vy) / max(vx * vx + vy * vy, 1e-9))
    return math.hypot(px - ax - vx * t, py - ay - vy * t), t


def stroke_shade(ax, ay, bx, by, wa, wb, colour_at):
    """A tapered stroke from a (half width wa) to b (half width wb)."""
    def shade(x, y):
        d, t = segment_distance(x, y, ax, ay, bx, by)
        half = wa + (wb - wa) * t
        cover = clamp(half - d + 0.5)
        if cover <= 0.0:
            return None
        return colour_at(t, d / max(half, 0.01)), cover

    m = max(wa, wb) + 1
    return (min(ax, bx) - m, min(ay, by) - m, max(ax, bx) + m, max(ay, by) + m), shade


# ---------------------------------------------------------------- bitmap 134


def paint_canopy():
    """Bitmap 134: a green tree canopy against bright sky, seen from below."""
    w, h = 483, 96
    rng = random.Random(134)
    light = Noise(1341, 38.0)
    gaps = Noise(1342, 22.0)
    canvas = Canvas(w, h)
    sky = (0.86, 0.95, 0.80)
    shade_green = (0.04, 0.16, 0.05)

    def base(x, y):
        g = gaps.fbm(x, y)
        t = smooth((g - 0.56) / 0.12)
        return mix(mix(shade_green, (0.16, 0.36, 0.10), light.fbm(x, y)), sky, t)

    canvas.fill(base)
    canvas.blur(2)

    def leaf_colour(x, y, layer):
        lit = smooth((light.fbm(x, y) - 0.35) / 0.4)
        dark = [(0.05, 0.20, 0.06), (0.08, 0.30, 0.08), (0.12, 0.40, 0.10)][layer]
        bright = [(0.30, 0.55, 0.16), (0.45, 0.72, 0.20), (0.66, 0.88, 0.30)][layer]
        return mix(dark, bright, lit * (0.5 + 0.25 * layer))

    for layer, (clusters, per, size) in enumerate([(70, 32, 5.0), (55, 30, 6.5), (30, 26, 8.0)]):
        for _ in range(clusters):
            cx, cy = rng.uniform(-10, w + 10), rng.uniform(-8, h + 8)
            if gaps.fbm(cx, cy) > 0.62 and layer < 2:
                continue
            spread = rng.uniform(12, 22)
            for _ in range(per):
                lx = cx + rng.gauss(0, spread)
                ly = cy + rng.gauss(0, spread * 0.6)
                angle = math.atan2(ly - cy, lx - cx) + rng.uniform(-0.6, 0.6)
                length = size * rng.uniform(0.7, 1.3)
                base_colour = leaf_colour(lx, ly, layer)
                tint = rng.uniform(0.85, 1.1)

                def colour_at(u, v, c=base_colour, t=tint):
                    rib = 0.12 if abs(v) < 0.12 else 0.0
                    edge = 1.0 - 0.35 * abs(v) ** 2
                    return tuple(clamp(ch * t * edge + rib * ch) for ch in c)

                canvas.paint(*leaf_shade(lx, ly, length, length * 0.42, angle, colour_at))
        if layer == 0:
            for _ in range(6):
                x0, y0 = rng.uniform(0, w), rng.uniform(h * 0.4, h + 20)
                x1, y1 = x0 + rng.uniform(-120, 120), y0 - rng.uniform(40, 90)
                canvas.paint(*stroke_shade(x0, y0, x1, y1, 2.6, 0.8,
                                           lambda t, d: (0.16 - 0.06 * d, 0.11 - 0.04 * d, 0.06)))
    for _ in range(60):
        x, y = rng.uniform(0, w), rng.uniform(0, h)
        if gaps.fbm(x, y) < 0.55:
            continue
        r = rng.uniform(0.8, 2.2)
        glow = rng.uniform(0.25, 0.6)
        canvas.paint(*disc_shade(x, y, r, lambda u, v: (1.0, 1.0, 0.88), softness=1.5))
        canvas.paint(*disc_shade(x, y, r * 2.0, lambda u, v: (0.85, 0.98, 0.65),
                                 softness=r * 2.0 * glow))
    return canvas


# ---------------------------------------------------------------- bitmap 135


def blade_path(x_base, height, lean):
    """Points along a grass blade from its root at the bottom edge to its tip."""
    points = []
    for k in range(9):
        t = k / 8.0
        points.append((x_base + lean * t * t, 165 - height * t))
    return points


def paint_blade(canvas, points, width, colour):
    n = len(points) - 1
    for k in range(n):
        (ax, ay), (bx, by) = points[k], points[k + 1]
        wa = width * (1.0 - k / n) + 0.4
        wb = width * (1.0 - (k + 1) / n) + 0.4

        def colour_at(t, d, shade=0.75 + 0.25 * (k / n)):
            ridge = 1.0 - 0.45 * d * d + (0.18 if d < 0.18 else 0.0)
            return tuple(clamp(c * ridge * shade) for c in colour)

        canvas.paint(*stroke_shade(ax, ay, bx, by, wa, wb, colour_at))


def paint_drop(canvas, cx, cy, r):
    """A dew drop: dark rim, bright refracted glow below, sharp highlight above."""
    def colour_at(u, v):
        d = math.hypot(u, v)
        body = mix((0.55, 0.80, 0.35), (0.85, 0.97, 0.65), smooth((v + 0.2) / 1.0))
        rim = smooth((d - 0.55) / 0.45)
        return mix(body, (0.06, 0.20, 0.05), rim * 0.85)

    canvas.paint(*disc_shade(cx + r * 0.15, cy + r * 0.25, r * 1.05,
                             lambda u, v: (0.03, 0.12, 0.03), softness=r * 0.5))
    canvas.paint(*disc_shade(cx, cy, r, colour_at))
    hr = max(0.7, r * 0.28)
    canvas.paint(*disc_shade(cx - r * 0.35, cy - r * 0.38, hr, lambda u, v: (1.0, 1.0, 1.0),
                             softness=max(0.6, hr * 0.5)))
    if r > 3:
        canvas.paint(*disc_shade(cx + r * 0.4, cy + r * 0.45, r * 0.12,
                                 lambda u, v: (0.95, 1.0, 0.85), softness=0.8))


def paint_dew():
    """Bitmap 135: dew drops on green grass stems before a soft green background."""
    w, h = 436, 160
    rng = random.Random(135)
    soft = Noise(1351, 60.0)
    canvas = Canvas(w, h)

    def background(x, y):
        t = clamp(0.25 + 0.45 * (x / w) + 0.35 * (1 - y / h) + 0.4 * (soft.fbm(x, y) - 0.5))
        return mix((0.04, 0.15, 0.04), (0.62, 0.80, 0.30), t)

    canvas.fill(background)
    for _ in range(40):
        x = rng.uniform(-20, w + 20)
        points = blade_path(x, rng.uniform(80, 190), rng.uniform(-50, 50))
        paint_blade(canvas, points, rng.uniform(3, 7), (0.20, 0.45, 0.12))
    for _ in range(25):
        x, y, r = rng.uniform(0, w), rng.uniform(0, h), rng.uniform(4, 12)
        canvas.paint(*disc_shade(x, y, r, lambda u, v: (0.80, 0.95, 0.55), softness=r * 0.4))
    canvas.blur(5)

    blades = []
    x = rng.uniform(5, 30)
    while x < w:
        blades.append((x, rng.uniform(90, 200), rng.uniform(-70, 70), rng.uniform(3.5, 7.5)))
        x += rng.uniform(22, 48)
    for x, height, lean, width in blades:
        points = blade_path(x, height, lean)
        green = mix((0.18, 0.50, 0.10), (0.42, 0.72, 0.18), rng.random())
        paint_blade(canvas, points, width, green)
        for _ in range(rng.randint(1, 4)):
            k = rng.uniform(1.0, 7.0)
            i = int(k)
            (ax, ay), (bx, by) = points[i], points[i + 1]
            f = k - i
            px, py = ax + (bx - ax) * f, ay + (by - ay) * f
            side = width * (1.0 - k / 8.0) * rng.uniform(-0.4, 0.4)
            paint_drop(canvas, px + side, py, rng.uniform(2.5, 4.5 + width * 0.7))
        tx, ty = points[-1]
        if rng.random() < 0.5 and 0 < ty < h:
            paint_drop(canvas, tx, ty + 3.5, rng.uniform(3.0, 5.0))
    return canvas


# ---------------------------------------------------------------- bitmap 139


def culm_shade(ax, ay, bx, by, wa, wb, colour, nodes):
    """A bamboo culm from a (near, wide) to b (far, thin), lit from one side, with nodes."""
    length = math.hypot(bx - ax, by - ay)
    nx, ny = -(by - ay) / length, (bx - ax) / length

    def shade(x, y):
        d, t = segment_distance(x, y, ax, ay, bx, by)
        half = wa + (wb - wa) * t
        cover = clamp(half - d + 0.5)
        if cover <= 0.0:
            return None
        side = ((x - ax) * nx + (y - ay) * ny) / max(half, 0.01)
        tone = 0.78 + 0.35 * clamp(side, -1.0, 1.0) - 0.25 * side * side
        c = tuple(clamp(ch * tone) for ch in colour)
        for n in nodes:
            gap = (t - n) * length
            if -1.6 < gap < 0.0:
                c = tuple(ch * 0.55 for ch in c)
            elif 0.0 <= gap < 1.2:
                c = tuple(clamp(ch * 1.3 + 0.05) for ch in c)
        return c, cover

    m = max(wa, wb) + 1
    return (min(ax, bx) - m, min(ay, by) - m, max(ax, bx) + m, max(ay, by) + m), shade


def paint_spray(canvas, rng, sx, sy, outward):
    """A spray of slender bamboo leaves fanning out from one twig."""
    drift = outward + rng.uniform(-0.7, 0.7)
    for _ in range(rng.randint(3, 7)):
        angle = drift + rng.uniform(-0.8, 0.8)
        length = rng.uniform(4.0, 9.0)
        lx, ly = sx + math.cos(angle) * length, sy + math.sin(angle) * length
        green = mix((0.08, 0.24, 0.05), (0.38, 0.62, 0.16), rng.random())

        def colour_at(u, v, c=green):
            return tuple(clamp(ch * (1.15 - 0.35 * abs(v) - 0.15 * u)) for ch in c)

        canvas.paint(*leaf_shade(lx, ly, length, length * 0.2, angle, colour_at))


def paint_bamboo():
    """Bitmap 139: a bamboo grove seen from below, culms meeting against the sky."""
    w, h = 250, 100
    rng = random.Random(139)
    vx, vy = 128.0, 46.0
    canvas = Canvas(w, h)

    def sky(x, y):
        t = smooth(1.0 - math.hypot((x - vx) / 150.0, (y - vy) / 80.0))
        return mix((0.62, 0.78, 0.80), (0.97, 0.99, 0.93), t)

    canvas.fill(sky)
    culms = []
    for k in range(30):
        angle = 2.0 * math.pi * k / 30 + rng.uniform(-0.12, 0.12)
        culms.append((angle, rng.uniform(0.0, 1.0)))
    culms.sort(key=lambda c: c[1])
    for angle, depth in culms:
        reach = 190.0
        ax, ay = vx + math.cos(angle) * reach, vy + math.sin(angle) * reach * 0.75
        stop = rng.uniform(6.0, 16.0)
        bx, by = vx + math.cos(angle) * stop, vy + math.sin(angle) * stop * 0.75
        near = 4.0 + 7.0 * depth
        colour = mix((0.52, 0.66, 0.42), (0.30, 0.52, 0.12), depth)
        nodes, t, step = [], rng.uniform(0.1, 0.3), 0.26
        while t < 0.97 and step > 0.02:
            nodes.append(t)
            step *= 0.72
            t += step
        canvas.paint(*culm_shade(ax, ay, bx, by, near, 0.9, colour, nodes))

    for _ in range(160):
        r = abs(rng.gauss(0.0, 14.0)) + 3.0
        a = rng.uniform(0, 2 * math.pi)
        paint_spray(canvas, rng, vx + math.cos(a) * r * 1.4, vy + math.sin(a) * r * 0.8, a)
    return canvas


# ---------------------------------------------------------------- icon 138


def rounded_box(x, y, x0, y0, x1, y1, r):
    """Signed distance to a rounded rectangle (negative inside)."""
    qx = max(x0 + r - x, x - (x1 - r), 0.0)
    qy = max(y0 + r - y, y - (y1 - r), 0.0)
    inner = min(max(x0 + r - x, x - (x1 - r), y0 + r - y, y - (y1 - r)), 0.0)
    return math.hypot(qx, qy) + inner - r


def ellipse_distance(x, y, cx, cy, rx, ry, angle):
    ca, sa = math.cos(angle), math.sin(angle)
    u = ((x - cx) * ca + (y - cy) * sa) / rx
    v = (-(x - cx) * sa + (y - cy) * ca) / ry
    return (math.hypot(u, v) - 1.0) * min(rx, ry)


def note_distance(x, y):
    """Two beamed eighth notes, in icon units (0..1)."""
    heads = min(ellipse_distance(x, y, 0.47, 0.76, 0.095, 0.068, -0.35),
                ellipse_distance(x, y, 0.77, 0.70, 0.095, 0.068, -0.35))
    stems = min(rounded_box(x, y, 0.535, 0.34, 0.575, 0.76, 0.0),
                rounded_box(x, y, 0.835, 0.28, 0.875, 0.70, 0.0))
    t = clamp((x - 0.535) / 0.34)
    beam_top = 0.34 + (0.28 - 0.34) * t
    beam = max(beam_top - y, y - (beam_top + 0.085), 0.535 - x, x - 0.875)
    return min(heads, stems, beam)


def folder_colour(x, y):
    back = rounded_box(x, y, 0.06, 0.20, 0.94, 0.86, 0.05)
    tab = rounded_box(x, y, 0.06, 0.13, 0.44, 0.28, 0.05)
    front = rounded_box(x, y, 0.06, 0.33, 0.94, 0.88, 0.05)
    layers = [(min(back, tab), (0.80, 0.55, 0.12)),
              (front, mix((1.0, 0.86, 0.42), (0.93, 0.66, 0.18), clamp((y - 0.33) / 0.55)))]
    return layers


def paint_icon(size):
    """Icon 138: a yellow folder with two beamed music notes in front, RGBA."""
    px = 1.0 / size
    rows = []
    for j in range(size):
        row = []
        for i in range(size):
            x, y = (i + 0.5) * px, (j + 0.5) * px
            layers = folder_colour(x, y)
            note = note_distance(x, y)
            if size >= 32:
                layers.append((note - 0.03, (1.0, 1.0, 1.0)))
            layers.append((note, (0.10, 0.20, 0.50)))
            colour, alpha = (0.0, 0.0, 0.0), 0.0
            for distance, c in layers:
                a = clamp(0.5 - distance / px)
                if a <= 0.0:
                    continue
                out = a + alpha * (1.0 - a)
                colour = tuple((c[k] * a + colour[k] * alpha * (1.0 - a)) / out
                               for k in range(3))
                alpha = out
            row.extend((*colour, alpha))
        rows.append(row)
    return rows


# ---------------------------------------------------------------- main


def main():
    for name, painter in (("bitmap134.png", paint_canopy), ("bitmap135.png", paint_dew),
                          ("bitmap139.png", paint_bamboo)):
        canvas = painter()
        write_png(os.path.join(HERE, name), canvas.width, canvas.height, canvas.rows())
    for size in (256, 48, 32, 16):
        write_png(os.path.join(HERE, "icon138_%d.png" % size), size, size, paint_icon(size),
                  alpha=True)


if __name__ == "__main__":
    main()
