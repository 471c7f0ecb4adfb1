#!/usr/bin/env python3
"""Draws the scene view's icons as small PNG pictograms: tool bar, cursors, settings dialog, view controller
coordinate status bar and force view; and the arrow model (models/arrow.obj).

Run from this directory; writes toolbar/, cursors/, settings_dialog/, controller/, cs_statusbar/, force_view/ and
models/ beside it.
Each pictogram is a few anti-aliased strokes, discs and boxes on a transparent 32 x 32 canvas.
"""
import math
import os
import struct
import zlib

N = 32


class Canvas:
    def __init__(self):
        self.px = [[(0, 0, 0, 0)] * N for _ in range(N)]

    def blend(self, x, y, color, cover):
        if not (0 <= x < N and 0 <= y < N) or cover <= 0:
            return
        cover = min(1.0, cover)
        r, g, b, a = self.px[y][x]
        sa = color[3] / 255.0 * cover
        da = a / 255.0
        oa = sa + da * (1 - sa)
        if oa <= 0:
            return
        mix = lambda s, d: int(round((s * sa + d * da * (1 - sa)) / oa))
        self.px[y][x] = (mix(color[0], r), mix(color[1], g), mix(color[2], b), int(round(oa * 255)))

    def shape(self, inside):
        # inside(x, y) -> signed distance (negative inside); 1-pixel soft edge
        for y in range(N):
            for x in range(N):
                d = inside(x + 0.5, y + 0.5)
                yield x, y, 0.5 - d

    def fill(self, dist, color):
        for x, y, c in self.shape(dist):
            self.blend(x, y, color, c)

    def line(self, x0, y0, x1, y1, w, color):
        def d(x, y):
            dx, dy = x1 - x0, y1 - y0
            L = dx * dx + dy * dy or 1e-9
            t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / L))
            return math.hypot(x - x0 - t * dx, y - y0 - t * dy) - w / 2
        self.fill(d, color)

    def disc(self, cx, cy, r, color):
        self.fill(lambda x, y: math.hypot(x - cx, y - cy) - r, color)

    def ring(self, cx, cy, r, w, color):
        self.fill(lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - w / 2, color)

    def box(self, x0, y0, x1, y1, color):
        self.fill(lambda x, y: max(x0 - x, x - x1, y0 - y, y - y1), color)

    def frame(self, x0, y0, x1, y1, w, color):
        for a, b, c, d in ((x0, y0, x1, y0), (x1, y0, x1, y1), (x1, y1, x0, y1), (x0, y1, x0, y0)):
            self.line(a, b, c, d, w, color)

    def arrow(self, x0, y0, x1, y1, w, color, head=6):
        self.line(x0, y0, x1, y1, w, color)
        a = math.atan2(y1 - y0, x1 - x0)
        for s in (-1, 1):
            self.line(x1, y1, x1 - head * math.cos(a + s * 0.5), y1 - head * math.sin(a + s * 0.5), w, color)

    def arc(self, cx, cy, r, a0, a1, w, color, steps=24):
        pts = [(cx + r * math.cos(a0 + (a1 - a0) * i / steps), cy + r * math.sin(a0 + (a1 - a0) * i / steps))
               for i in range(steps + 1)]
        for (ax, ay), (bx, by) in zip(pts, pts[1:]):
            self.line(ax, ay, bx, by, w, color)
        return pts[-1], pts[-2]

    def png(self, path):
        raw = b"".join(b"\0" + b"".join(struct.pack("4B", *p) for p in row) for row in self.px)
        chunk = lambda t, d: struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
        data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", N, N, 8, 6, 0, 0, 0))
        data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
        with open(path, "wb") as f:
            f.write(data)


INK = (40, 40, 48, 255)
BLUE = (30, 90, 200, 255)
RED = (210, 40, 40, 255)
GREEN = (30, 150, 60, 255)
GREY = (150, 150, 160, 255)
ORANGE = (230, 140, 20, 255)


def cursor_arrow(c, color=INK, tx=6, ty=6):
    """An arrow pointer with its tip at (tx, ty)."""
    c.fill(lambda x, y: max(-(x - tx), (x - tx) - (y - ty) * 0.55, (y - ty) - 16 + (x - tx) * 0.2), color)


def turn(c, color=BLUE, r=10):
    end, prev = c.arc(16, 16, r, -2.6, 2.0, 2.5, color)
    c.arrow(prev[0], prev[1], end[0], end[1], 2.5, color, 5)


def magnifier(c, sign=None):
    c.ring(13, 13, 8, 2.5, INK)
    c.line(19, 19, 28, 28, 4, INK)
    if sign:
        c.line(9, 13, 17, 13, 2, BLUE)
        if sign == "+":
            c.line(13, 9, 13, 17, 2, BLUE)


def cross_arrows(c, color=INK):
    for x1, y1 in ((16, 3), (16, 29), (3, 16), (29, 16)):
        c.arrow(16, 16, x1, y1, 2.5, color, 5)


def cube(c, color=INK, fill=None):
    pts = [(6, 11), (20, 11), (20, 25), (6, 25)]
    back = [(x + 6, y - 6) for x, y in pts]
    if fill:
        c.box(6, 11, 20, 25, fill)
    for a, b in zip(pts, pts[1:] + pts[:1]):
        c.line(*a, *b, 2, color)
    for a, b in zip(back, back[1:] + back[:1]):
        c.line(*a, *b, 1.5, GREY)
    for a, b in zip(pts, back):
        c.line(*a, *b, 1.5, color)


TOOLBAR = {
    "select_single": lambda c: cursor_arrow(c),
    "select_box": lambda c: (c.frame(3, 3, 28, 28, 1.5, GREY), cursor_arrow(c)),
    "select_depth_top": lambda c: (c.box(4, 6, 28, 12, BLUE), c.box(4, 18, 28, 24, GREY)),
    "select_depth_all": lambda c: (c.box(4, 6, 28, 12, BLUE), c.box(4, 18, 28, 24, BLUE)),
    "fit_in": lambda c: (c.frame(4, 4, 28, 28, 2, INK), c.disc(16, 16, 6, BLUE)),
    "projection": lambda c: cube(c),
    "pan": lambda c: cross_arrows(c),
    "rotate": lambda c: turn(c),
    "rotate_around_cursor": lambda c: (turn(c), c.disc(16, 16, 3, RED)),
    "zoom_box": lambda c: (c.frame(3, 3, 20, 20, 1.5, GREY), magnifier(c, "+")),
    "zoom": lambda c: magnifier(c, "+"),
    "add_point": lambda c: (c.disc(12, 20, 5, BLUE), c.line(20, 8, 30, 8, 3, GREEN), c.line(25, 3, 25, 13, 3, GREEN)),
    "settings": lambda c: (c.ring(16, 16, 9, 4, INK), c.disc(16, 16, 3, INK),
                           [c.line(16 + 9 * math.cos(a), 16 + 9 * math.sin(a), 16 + 14 * math.cos(a),
                                   16 + 14 * math.sin(a), 4, INK) for a in [i * math.pi / 4 for i in range(8)]]),
    "flex_body_settings": lambda c: (c.arc(16, 30, 18, -2.4, -0.74, 5, BLUE), c.arc(16, 30, 18, -2.4, -1.5, 5, RED)),
    "grid": lambda c: [c.line(4 + 6 * i, 4, 4 + 6 * i, 28, 1.2, GREY) or c.line(4, 4 + 6 * i, 28, 4 + 6 * i, 1.2, GREY)
                       for i in range(5)],
    "filter": lambda c: c.fill(lambda x, y: max(y - 28, 4 - y, abs(x - 16) - (14 - (y - 4) * 0.75 if y < 16 else 3)),
                               INK),
    "display_mode": lambda c: cube(c, INK, (120, 170, 230, 255)),
    "shadows": lambda c: (c.disc(19, 19, 9, GREY), c.disc(13, 13, 9, ORANGE)),
    "trace": lambda c: [c.disc(6 + 5 * i, 24 - 4 * i, 3.5, (30, 90, 200, 60 + 48 * i)) for i in range(5)],
    "move_point": lambda c: (cross_arrows(c, GREY), c.disc(16, 16, 5, BLUE)),
    "move_body": lambda c: (cross_arrows(c, GREY), c.box(10, 10, 22, 22, BLUE)),
    "forces": lambda c: (c.box(4, 18, 16, 28, GREY), c.arrow(10, 18, 22, 4, 3, RED)),
    "all_forces": lambda c: [c.arrow(6 + 8 * i, 28, 6 + 8 * i, 6, 2.5, RED, 5) for i in range(3)],
    "body_forces": lambda c: (c.box(6, 14, 26, 28, BLUE), c.arrow(16, 14, 16, 2, 3, RED, 5)),
    "assembly": lambda c: (c.box(4, 4, 14, 14, BLUE), c.box(18, 18, 28, 28, BLUE), c.line(14, 14, 18, 18, 2, INK)),
}

CURSORS = {
    # Hot spots: select (13, 12), add point (10, 22), the others (15, 15).
    "select": lambda c: cursor_arrow(c, RED, 13, 12),
    "add_point": lambda c: (c.line(10, 14, 10, 30, 1.5, INK), c.line(2, 22, 18, 22, 1.5, INK),
                            c.disc(10, 22, 3, BLUE)),
    "move_point": lambda c: (cross_arrows(c), c.disc(16, 16, 4, BLUE)),
    "pan": lambda c: cross_arrows(c),
    "rotate": lambda c: turn(c, INK),
    "rotate_around_point": lambda c: (turn(c, INK), c.disc(16, 16, 3, RED)),
    "zoom": lambda c: magnifier(c, "+"),
    "zoom_box": lambda c: (c.frame(3, 3, 20, 20, 1.5, GREY), magnifier(c)),
}

SETTINGS = {
    "assembly": TOOLBAR["assembly"],
    "body": lambda c: c.box(6, 8, 26, 24, BLUE),
    "filter": TOOLBAR["filter"],
    "force": lambda c: c.arrow(6, 26, 26, 6, 3, RED),
    "force_pictogram": lambda c: (c.line(4, 16, 10, 16, 2, INK), c.fill(
        lambda x, y: abs(y - 16 - 6 * math.sin((x - 10) * math.pi / 3)) - 1.2 if 10 <= x <= 22 else 9, INK),
        c.line(22, 16, 28, 16, 2, INK)),
    "joint": lambda c: (c.line(4, 26, 16, 16, 3, INK), c.line(16, 16, 28, 22, 3, INK), c.disc(16, 16, 4, ORANGE)),
    "joint_pictogram": lambda c: (c.ring(16, 16, 9, 2.5, INK), c.disc(16, 16, 3, INK)),
    "line": lambda c: c.line(4, 26, 28, 6, 2.5, INK),
    "mic": lambda c: (c.disc(16, 16, 9, GREY), c.fill(lambda x, y: max(math.hypot(x - 16, y - 16) - 9,
                                                                         -((x - 16) * (y - 16))), INK)),
    "node": lambda c: (c.arrow(8, 24, 28, 24, 2, RED, 4), c.arrow(8, 24, 8, 4, 2, GREEN, 4),
                       c.arrow(8, 24, 20, 12, 2, BLUE, 4)),
    "plane": lambda c: c.fill(lambda x, y: max(y - 24, 8 - y, (x - 4) * -1 + (24 - y) * 0.5 - 0,
                                               x - 28 + (24 - y) * -0.5), (120, 170, 230, 255)),
    "point": lambda c: c.disc(16, 16, 5, INK),
    "solid": lambda c: cube(c, INK, (120, 170, 230, 255)),
    "surface": lambda c: c.fill(lambda x, y: abs(y - 18 - 5 * math.sin(x / 5)) - 4, (120, 170, 230, 255)),
    "vector": lambda c: c.arrow(6, 26, 26, 6, 2.5, INK),
}


def nudge(c, dx, dy, color=BLUE):
    """An arrow from the centre towards (dx, dy) (screen directions, y down)."""
    L = math.hypot(dx, dy)
    c.arrow(16 - 8 * dx / L, 16 - 8 * dy / L, 16 + 11 * dx / L, 16 + 11 * dy / L, 3, color, 6)


def tilt(c, dx, dy):
    """A turn arrow bent towards (dx, dy)."""
    a = math.atan2(dy, dx)
    end, prev = c.arc(16 - 6 * math.cos(a), 16 - 6 * math.sin(a), 12, a - 1.0, a + 1.0, 2.5, BLUE)
    c.arrow(prev[0], prev[1], end[0], end[1], 2.5, BLUE, 5)


def spin(c, sign):
    end, prev = c.arc(16, 16, 10, -math.pi / 2, -math.pi / 2 + sign * 4.8, 2.5, BLUE)
    c.arrow(prev[0], prev[1], end[0], end[1], 2.5, BLUE, 5)


DIRECTIONS = {"top_left": (-1, -1), "top": (0, -1), "top_right": (1, -1), "left": (-1, 0), "right": (1, 0),
              "bottom_left": (-1, 1), "bottom": (0, 1), "bottom_right": (1, 1)}
CONTROLLER = {"rotate_" + k: (lambda d: lambda c: tilt(c, *d))(d) for k, d in DIRECTIONS.items()}
CONTROLLER.update({"translate_" + k: (lambda d: lambda c: nudge(c, *d))(d) for k, d in DIRECTIONS.items()})
CONTROLLER.update({
    "rotate_clockwise": lambda c: spin(c, 1),
    "rotate_counterclockwise": lambda c: spin(c, -1),
    "rotate_to_front": lambda c: (c.frame(7, 7, 25, 25, 2, INK), c.disc(16, 16, 3, RED)),
    "translate_center": lambda c: (c.ring(16, 16, 8, 2, INK), c.disc(16, 16, 3, INK)),
    "translate_forward": lambda c: (c.ring(16, 16, 9, 2, GREY), c.disc(16, 16, 3, GREY)),
    "translate_backward": lambda c: (c.ring(16, 16, 9, 2, GREY), c.line(10, 10, 22, 22, 2, GREY),
                                     c.line(22, 10, 10, 22, 2, GREY)),
    "fit_in": TOOLBAR["fit_in"],
    "zoom_in": lambda c: magnifier(c, "+"),
    "zoom_out": lambda c: magnifier(c, "-"),
})

CS_STATUSBAR = {
    "cartesian": lambda c: (c.arrow(6, 26, 28, 26, 2.5, RED, 5), c.arrow(6, 26, 6, 4, 2.5, GREEN, 5)),
    "cylindrical": lambda c: (c.ring(16, 22, 10, 2.5, BLUE), c.arrow(16, 22, 16, 3, 2.5, GREEN, 5)),
    "spherical": lambda c: (c.ring(16, 16, 12, 2.5, BLUE), c.ring(16, 16, 5, 2, GREY)),
    "select_node": lambda c: (SETTINGS["node"](c), c.disc(8, 24, 3, RED)),
}

FORCE_VIEW = {
    "body": SETTINGS["body"],
    "force": lambda c: (c.line(4, 16, 10, 16, 2, INK), c.fill(
        lambda x, y: abs(math.hypot(x - 16, y - 16) - 5) - 1 if abs(x - 16) < 6 else 9, INK),
        c.line(22, 16, 28, 16, 2, INK), c.arrow(16, 26, 16, 4, 2.5, RED, 5)),
    "gravity": lambda c: (c.box(8, 4, 24, 14, GREY), c.arrow(16, 14, 16, 29, 3, RED, 6)),
    "joint": SETTINGS["joint"],
    "motion": lambda c: (c.arc(16, 16, 10, -2.6, 1.2, 2.5, GREEN), c.arrow(4, 28, 28, 28, 2, INK, 4)),
    "select_point": lambda c: (c.disc(16, 16, 4, RED), c.ring(16, 16, 10, 2, INK),
                               c.line(16, 2, 16, 8, 2, INK), c.line(16, 24, 16, 30, 2, INK),
                               c.line(2, 16, 8, 16, 2, INK), c.line(24, 16, 30, 16, 2, INK)),
    "show_all": lambda c: [c.arrow(6 + 10 * i, 28, 6 + 10 * i, 6, 2.5, RED, 5) for i in range(3)],
    "hide_all": lambda c: ([c.arrow(6 + 10 * i, 28, 6 + 10 * i, 6, 2.5, GREY, 5) for i in range(3)],
                           c.line(4, 4, 28, 28, 3, INK)),
}


def arrow_obj(segments=16):
    """A unit arrow along +x with its tail at the origin: a thin shaft to 0.7 and a cone head to 1."""
    lines = ["# Unit arrow along +x: shaft 0 to 0.7, cone head 0.7 to 1.0", "o arrow"]
    vertices, faces = [], []
    def ring(x, r):
        first = len(vertices) + 1
        for i in range(segments):
            a = 2 * math.pi * i / segments
            vertices.append((x, r * math.cos(a), r * math.sin(a)))
        return first
    tail, neck = ring(0.0, 0.02), ring(0.7, 0.02)
    base = ring(0.7, 0.08)
    vertices.append((1.0, 0.0, 0.0))
    apex = len(vertices)
    vertices.append((0.0, 0.0, 0.0))
    centre = len(vertices)
    for i in range(segments):
        j = (i + 1) % segments
        faces.append((tail + i, tail + j, neck + j, neck + i))
        faces.append((base + i, base + j, apex))
        faces.append((centre, tail + j, tail + i))
        faces.append((neck + i, neck + j, base + j, base + i))
    lines += ["v %.6f %.6f %.6f" % v for v in vertices]
    lines += ["f " + " ".join(str(k) for k in f) for f in faces]
    return "\n".join(lines) + "\n"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for folder, table in (("toolbar", TOOLBAR), ("cursors", CURSORS), ("settings_dialog", SETTINGS),
                          ("controller", CONTROLLER), ("cs_statusbar", CS_STATUSBAR), ("force_view", FORCE_VIEW)):
        os.makedirs(os.path.join(here, folder), exist_ok=True)
        for name, draw in table.items():
            c = Canvas()
            draw(c)
            c.png(os.path.join(here, folder, name + ".png"))
    os.makedirs(os.path.join(here, "models"), exist_ok=True)
    with open(os.path.join(here, "models", "arrow.obj"), "w") as out:
        out.write(arrow_obj())


if __name__ == "__main__":
    main()
