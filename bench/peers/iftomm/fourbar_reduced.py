#!/usr/bin/env python3
"""The constant-step Park and Gear formulas on the crank angle alone of the N-four-bar A02-N<N>, against the
reference trajectory: the error the same formulas make on the mechanism's one coordinate, to set beside the
error of our runs, whose formulas act on the bodies' centres and turns.

    python3 fourbar_reduced.py REFDIR [N] [T]      (N = 2, T = 20 s; steps 1e-3, 5e-4, 2e-4)

The cranks (N + 1 rods of 1 m and 1 kg on ground pins) turn by phi from upright, the couplers (N rods) move with
their tips: ((N + 1)/3 + N)·phi'' = g·((N + 1)/2 + N)·sin(phi), from phi = 0 at 1 rad/s. Park: the rates are
(10·c − 15·p0 + 6·p1 − p2)/(6h) of the angle and of its rate; Gear: (3·c − 4·p0 + p1)/(2h). The first points
come from classic Runge-Kutta at a fiftieth of the step, so that no start-up error enters; every step is solved
by Newton's method to rounding. The error is the largest difference over the outputs of x, y, vx, vy of the
first crank's tip, as the benchmark takes it.
"""
import math
import sys

G = 9.81
REFDIR = sys.argv[1] if len(sys.argv) > 1 else "/work/shared/benchmarks/iftomm/ref"
N = int(sys.argv[2]) if len(sys.argv) > 2 else 2
T = float(sys.argv[3]) if len(sys.argv) > 3 else 20.0
K = G * ((N + 1) / 2 + N) / ((N + 1) / 3 + N)
REF = [[float(v) for v in line.split()] for line in open("%s/A02-N%d.ref" % (REFDIR, N)) if not line.startswith("#")]


def rk4(p, w, h, count):
    f = lambda p, w: (w, K * math.sin(p))
    for _ in range(count):
        k1 = f(p, w)
        k2 = f(p + h / 2 * k1[0], w + h / 2 * k1[1])
        k3 = f(p + h / 2 * k2[0], w + h / 2 * k2[1])
        k4 = f(p + h * k3[0], w + h * k3[1])
        p += h / 6 * (k1[0] + 2 * k2[0] + 2 * k3[0] + k4[0])
        w += h / 6 * (k1[1] + 2 * k2[1] + 2 * k3[1] + k4[1])
    return p, w


def run(c, h):
    k = len(c) - 1
    points = [(0.0, 1.0)]
    for _ in range(k - 1):
        points.append(rk4(*points[-1], h / 50, 50))
    worst, where, out = 0.0, (0.0, 0), 0
    for n in range(k, int(round(T / h)) + 1):
        # The angle kept within a turn of upright, all points shifted alike: the formulas' differences of large
        # angles would lose digits to rounding (at 2e-4 s that changed the error by half).
        turns = 2 * math.pi * round(points[-1][0] / (2 * math.pi))
        points = [(q - turns, r) for q, r in points]
        past_p = sum(c[i] * points[-i][0] for i in range(1, k + 1))
        past_w = sum(c[i] * points[-i][1] for i in range(1, k + 1))
        p = points[-1][0] + h * points[-1][1]
        for _ in range(50):
            w = (c[0] * p + past_p) / h
            step = ((c[0] * w + past_w) / h - K * math.sin(p)) / (c[0] ** 2 / h ** 2 - K * math.cos(p))
            p -= step
            if abs(step) <= 1e-16 * (1 + abs(p)):
                break
        points = points[-k:] + [(p, (c[0] * p + past_p) / h)]
        t = n * h
        while out < len(REF) and REF[out][0] <= t + 1e-9:
            if abs(REF[out][0] - t) <= 1e-9:
                p, w = points[-1]
                tip = (math.sin(p), math.cos(p), w * math.cos(p), -w * math.sin(p))
                for j in range(4):
                    if abs(tip[j] - REF[out][j + 1]) > worst:
                        worst, where = abs(tip[j] - REF[out][j + 1]), (REF[out][0], j)
            out += 1
    return worst, where


for name, c in (("Park", (10 / 6, -15 / 6, 1.0, -1 / 6)), ("Gear", (1.5, -2.0, 0.5))):
    for h in (1e-3, 5e-4, 2e-4):
        worst, (t, j) = run(c, h)
        print("%s h=%g: error %.3e at t = %.2f s (%s)" % (name, h, worst, t, ("x", "y", "vx", "vy")[j]))
