#!/usr/bin/env python3
"""Feet of points just over the flat top of a floor box of 20 x 4 x 1 m with both exponents 1/2, and their
distances, for ConvexSurfacePoint.PointsJustOverTheFlatTopOfALongFloorBox.

With exponents 1/2 the box is (x/a)^4 + (y/b)^4 + (z/c)^4 = 1 (a, b, c = 10, 2, 0.5), its top the explicit
z = f(x, y) = c (1 - (x/a)^4 - (y/b)^4)^(1/4). The foot (x, y, f(x, y)) of a point P over the top makes
|P - foot|^2 stationary:
    (x - Px) + (f - Pz) fx = 0,  (y - Py) + (f - Pz) fy = 0,
solved by Newton's method from (Px, Py) with the exact derivatives of f. Prints, per point, the foot's
x and y less the point's, the foot's z and the distance.
Usage: floor_box_top_feet.py [x,y,z ...]   (without arguments the test's points)
"""
import math
import sys

a, b, c = 10.0, 2.0, 0.5


def top(x, y):
    """f and its first and second derivatives at (x, y)."""
    g = 1 - (x / a) ** 4 - (y / b) ** 4
    g34, g74 = g ** -0.75, g ** -1.75
    f = c * g ** 0.25
    fx = -c * x ** 3 / a ** 4 * g34
    fy = -c * y ** 3 / b ** 4 * g34
    fxx = -c * (3 * x ** 2 / a ** 4 * g34 + 3 * x ** 6 / a ** 8 * g74)
    fyy = -c * (3 * y ** 2 / b ** 4 * g34 + 3 * y ** 6 / b ** 8 * g74)
    fxy = -3 * c * x ** 3 * y ** 3 / (a ** 4 * b ** 4) * g74
    return f, fx, fy, fxx, fyy, fxy


def foot(px, py, pz):
    x, y = px, py
    for _ in range(100):
        f, fx, fy, fxx, fyy, fxy = top(x, y)
        h = f - pz
        r1 = (x - px) + h * fx
        r2 = (y - py) + h * fy
        j11 = 1 + fx * fx + h * fxx
        j12 = fx * fy + h * fxy
        j22 = 1 + fy * fy + h * fyy
        det = j11 * j22 - j12 * j12
        dx = (r1 * j22 - r2 * j12) / det
        dy = (r2 * j11 - r1 * j12) / det
        x, y = x - dx, y - dy
        if abs(dx) < 1e-17 and abs(dy) < 1e-17:
            break
    z = top(x, y)[0]
    return x, y, z, math.sqrt((px - x) ** 2 + (py - y) ** 2 + (pz - z) ** 2)


if __name__ == "__main__":
    points = [(0.3, 0, 0.5001), (0.3, 0.2, 0.5001), (0.7, -0.2, 0.5001), (0, 0.2, 0.5001), (0.5, 0, 0.5001),
              (3, 0.1, 0.5001)]
    if len(sys.argv) > 1:
        points = [tuple(float(s) for s in arg.split(",")) for arg in sys.argv[1:]]
    for px, py, pz in points:
        x, y, z, d = foot(px, py, pz)
        print(f"over ({px}, {py}, {pz}): foot x - Px {x - px:.6e}, y - Py {y - py:.6e}, z {z:.15f}, distance {d:.14e}")
