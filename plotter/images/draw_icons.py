#!/usr/bin/env python3
"""Draws the plotting library's tool-bar icons, zoom cursors and line-style samples as PNG files.

Run in this folder; the pictures are kept in the repository and packed into the library's resources.
"""
import math
import struct
import zlib


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[(0, 0, 0, 0)] * w for _ in range(h)]

    def dot(self, x, y, c):
        x, y = int(round(x)), int(round(y))
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def line(self, x0, y0, x1, y1, c, width=1):
        n = int(max(abs(x1 - x0), abs(y1 - y0))) * 2 + 1
        for i in range(n + 1):
            t = i / n
            x, y = x0 + (x1 - x0) * t, y0 + (y1 - y0) * t
            for dx in range(width):
                for dy in range(width):
                    self.dot(x + dx - width // 2, y + dy - width // 2, c)

    def rect(self, x0, y0, x1, y1, c):
        self.line(x0, y0, x1, y0, c)
        self.line(x1, y0, x1, y1, c)
        self.line(x1, y1, x0, y1, c)
        self.line(x0, y1, x0, y0, c)

    def fill(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.dot(x, y, c)

    def circle(self, cx, cy, r, c, width=2):
        for i in range(360):
            a = math.radians(i)
            for k in range(width):
                self.dot(cx + (r - k) * math.cos(a), cy + (r - k) * math.sin(a), c)

    def save(self, name):
        raw = b"".join(b"\0" + b"".join(struct.pack("BBBB", *p) for p in row) for row in self.px)

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
        with open(name, "wb") as f:
            f.write(png)


BLACK = (0, 0, 0, 255)
GREY = (120, 120, 120, 255)
BLUE = (30, 80, 200, 255)
RED = (200, 40, 40, 255)
GREEN = (40, 150, 80, 255)
WHITE = (255, 255, 255, 255)


def grid(c, step, color=GREY):
    for v in range(4, 29, step):
        c.line(v, 4, v, 28, color)
        c.line(4, v, 28, v, color)


def magnifier(c, sign, axis=None):
    c.circle(13, 13, 8, BLACK)
    c.line(19, 19, 28, 28, BLACK, 3)
    if axis != "y":
        c.line(9, 13, 17, 13, BLUE, 2)
    if sign == "+" and axis != "x":
        c.line(13, 9, 13, 17, BLUE, 2)
    if axis == "y" and sign == "-":
        c.line(9, 13, 17, 13, BLUE, 2)
    if axis == "x":
        c.line(2, 30, 10, 30, RED, 2)
    if axis == "y":
        c.line(1, 22, 1, 30, RED, 2)


def icon(name, draw, w=32, h=32):
    c = Canvas(w, h)
    draw(c)
    c.save(name)


icon("options.png", lambda c: (c.rect(5, 5, 27, 27, BLACK), [c.line(9, y, 23, y, BLUE, 2) for y in (11, 16, 21)]))
icon("table.png", lambda c: (c.rect(4, 6, 28, 26, BLACK), [c.line(4, y, 28, y, GREY) for y in (11, 16, 21)],
                              c.line(12, 6, 12, 26, GREY), c.fill(5, 7, 27, 10, (200, 210, 240, 255))))
icon("ident_grid.png", lambda c: (grid(c, 8), c.rect(4, 4, 28, 28, BLACK)))
icon("fine_grid.png", lambda c: (grid(c, 4), c.rect(4, 4, 28, 28, BLACK)))
icon("coarse_grid.png", lambda c: (grid(c, 12), c.rect(4, 4, 28, 28, BLACK)))
icon("zoom_in.png", lambda c: magnifier(c, "+"))
icon("zoom_out.png", lambda c: magnifier(c, "-"))
icon("zoom_in_x.png", lambda c: magnifier(c, "+", "x"))
icon("zoom_in_y.png", lambda c: magnifier(c, "+", "y"))
icon("zoom_out_x.png", lambda c: magnifier(c, "-", "x"))
icon("zoom_out_y.png", lambda c: magnifier(c, "-", "y"))
icon("zoom_in_cursor.png", lambda c: magnifier(c, "+"))
icon("zoom_out_cursor.png", lambda c: magnifier(c, "-"))
icon("auto_grid.png", lambda c: (grid(c, 8), c.line(4, 26, 14, 10, RED, 2), c.line(14, 10, 28, 20, RED, 2)))
icon("apply_active.png", lambda c: (c.line(8, 4, 8, 28, BLACK, 2), c.line(4, 24, 28, 24, BLACK),
                                     c.line(8, 20, 26, 8, RED, 2)))
icon("scale_to_active.png", lambda c: (c.line(6, 4, 6, 28, RED, 2), c.line(14, 4, 14, 28, BLUE, 2),
                                        c.line(18, 16, 28, 16, BLACK, 2), c.line(18, 16, 22, 12, BLACK, 2),
                                        c.line(18, 16, 22, 20, BLACK, 2)))
icon("export_active.png", lambda c: (c.rect(4, 8, 20, 28, BLACK), c.rect(12, 4, 28, 20, BLUE),
                                      c.line(14, 16, 26, 8, RED, 2)))
icon("freeze_all.png", lambda c: ([c.line(16 + 12 * math.cos(a), 16 + 12 * math.sin(a),
                                           16 - 12 * math.cos(a), 16 - 12 * math.sin(a), BLUE, 2)
                                    for a in (0, math.pi / 3, 2 * math.pi / 3)]))
icon("app.png", lambda c: (c.fill(2, 2, 29, 29, WHITE), c.rect(2, 2, 29, 29, BLACK),
                            c.line(4, 22, 12, 8, RED, 2), c.line(12, 8, 20, 24, RED, 2), c.line(20, 24, 28, 10, RED, 2)))

for name, pattern in (("solid_line.png", [1]), ("dash_line.png", [1] * 12 + [0] * 6),
                      ("dot_line.png", [1] * 3 + [0] * 3), ("dashdot_line.png", [1] * 12 + [0] * 4 + [1] * 3 + [0] * 4),
                      ("dashdotdot_line.png", [1] * 12 + [0] * 4 + [1] * 3 + [0] * 4 + [1] * 3 + [0] * 4)):
    c = Canvas(80, 18)
    for x in range(4, 76):
        if pattern[(x - 4) % len(pattern)]:
            c.dot(x, 8, BLACK)
            c.dot(x, 9, BLACK)
    c.save(name)
