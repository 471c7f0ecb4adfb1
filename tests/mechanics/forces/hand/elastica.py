#!/usr/bin/env python3
"""Cantilever elastica under a tip load of fixed (vertical) direction, by shooting.

theta'' = -a cos(theta) on s in [0, 1], theta(0) = 0, theta'(1) = 0, a = P L^2 / (E I);
x' = cos(theta), y' = sin(theta). Prints the tip's deflections over L.
"""
import math
import sys


def shoot(a, k0, n=4000):
    h = 1.0 / n
    t, k, x, y = 0.0, k0, 0.0, 0.0

    def f(t, k):
        return (k, -a * math.cos(t), math.cos(t), math.sin(t))

    for _ in range(n):
        d1 = f(t, k)
        d2 = f(t + h / 2 * d1[0], k + h / 2 * d1[1])
        d3 = f(t + h / 2 * d2[0], k + h / 2 * d2[1])
        d4 = f(t + h * d3[0], k + h * d3[1])
        x += h / 6 * (d1[2] + 2 * d2[2] + 2 * d3[2] + d4[2])
        y += h / 6 * (d1[3] + 2 * d2[3] + 2 * d3[3] + d4[3])
        t += h / 6 * (d1[0] + 2 * d2[0] + 2 * d3[0] + d4[0])
        k += h / 6 * (d1[1] + 2 * d2[1] + 2 * d3[1] + d4[1])
    return k, x, y, t


def solve(a):
    lo, hi = 0.0, a  # the root curvature lies in (0, a]
    for _ in range(80):
        mid = 0.5 * (lo + hi)
        if shoot(a, mid)[0] > 0:
            hi = mid
        else:
            lo = mid
    k, x, y, t = shoot(a, 0.5 * (lo + hi))
    return 1 - x, y, t


a = float(sys.argv[1]) if len(sys.argv) > 1 else 1.0
u, v, t = solve(a)
print(f"a = {a}: vertical {v:.7f} L, horizontal shortening {u:.7f} L, tip angle {t:.7f} rad")
