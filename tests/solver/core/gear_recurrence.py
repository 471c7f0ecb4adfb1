#!/usr/bin/python3
"""Writes the expected values of GearRecurrenceTest.cpp: Gear's backward difference of order 2 with
constant step on planar rigid bodies in absolute coordinates, written body by body with numpy, and Park's
method the same way.

Each body holds (x, z, q0, q2, vx, vz, w): its centre, the two parameters of its turn about y and its
velocities. The run starts with implicit Euler steps of H/2^L, doubles the step level by level, then
predicts every point from the last three (3p0 - 3p1 + p2 for the positions and the turn's parameters,
(3c - 4p0 + p1)/(2h) for their rates and for the accelerations; Park: from the last four, 4p0 - 6p1 + 4p2 - p3
and (10c - 15p0 + 6p1 - p2)/(6h), beta = 0.6, three start steps) and corrects it by Newton steps on the
acceleration residual with the matrix M/(h*beta)^2 (no force derivatives here): each correction d moves
the iterate by d, its velocities by d/(h*beta) and the acceleration estimate by d/(h*beta)^2; the residual
is taken at the iterate's mass-weighted projection onto the joints, and that projection is the result.

    python3 gear_recurrence.py swing 1e-3     largest crank-angle departure over 20 s
    python3 gear_recurrence.py hinge 0.1      rate of the turning rod at 3.2 s (exact 9.6)
    python3 gear_recurrence.py passage 1e-3 4 park
                                              the cranks turning over from upright at -1 rad/s: the largest
                                              crank-angle departure over 1 s, through the first singular
                                              position (cranks along the couplers, at 0.72 s)
The third argument is the number of start-step halvings (4), the fourth the method (gear or park).
"""
import math
import sys

import numpy as np

PARK = len(sys.argv) > 4 and sys.argv[4] == "park"
G, BETA, K = (9.80665, 0.6, 3) if PARK else (9.80665, 2.0 / 3.0, 2)
B0, B1 = -4 * math.pi ** 2 / 0.16 ** 2, -4 * math.pi * 0.4 / 0.16
case, H = sys.argv[1], float(sys.argv[2])

if case in ("swing", "passage"):  # three cranks of 1 m on pins 1 m apart joined by two couplers; uniform rods of 1 kg
    PHI0, RATE, NB, DUR = (-math.pi / 2 + 1, 0.0, 5, 20.0) if case == "swing" else (math.pi / 2, -1.0, 5, 1.0)
    u = np.array([math.cos(PHI0), math.sin(PHI0)])
    JOINTS = [(None, (i, 0.0), i, -0.5 * u) for i in range(3)]
    JOINTS += [(i - 1, 0.5 * u, 2 + i, (-0.5, 0)) for i in (1, 2)] + [(i, 0.5 * u, 2 + i, (0.5, 0)) for i in (1, 2)]
    Y0 = np.array([[i + 0.5 * u[0], 0.5 * u[1], 1, 0, 0, 0, 0] for i in range(3)] +
                  [[i - 0.5 + u[0], u[1], 1, 0, 0, 0, 0] for i in (1, 2)], dtype=float)
    # The cranks' centres move at RATE/2 across them and the couplers with the crank tips; the turn about y is
    # -RATE (the crank angle runs from x towards z).
    Y0[0:3, 4:6] = 0.5 * RATE * np.array([-u[1], u[0]])
    Y0[0:3, 6] = -RATE
    Y0[3:5, 4:6] = RATE * np.array([-u[1], u[0]])
    free = lambda Y: np.tile([0.0, -G, 0.0], NB)
else:  # a rod of 1 m and 1 kg on a pin at one end, in a field whose pull is a constant moment of 1 N m
    NB, DUR = 1, 3.2
    JOINTS = [(None, (0.0, 0.0), 0, (-0.5, 0.0))]
    Y0 = np.array([[0.5, 0, 1, 0, 0, 0, 0]], dtype=float)
    free = lambda Y: np.array([4 * Y[0, 1], -4 * Y[0, 0], 0.0])
WINV = np.tile([1.0, 1.0, 12.0], NB)


def rot(Y, b):
    c, s = Y[b, 2] / math.hypot(Y[b, 2], Y[b, 3]), Y[b, 3] / math.hypot(Y[b, 2], Y[b, 3])
    return np.array([[c * c - s * s, 2 * c * s], [-2 * c * s, c * c - s * s]])  # turn about y in (x, z)


def ends(Y):
    return [(a, np.array(sa, float) if a is None else rot(Y, a) @ sa, b, rot(Y, b) @ np.array(sb, float))
            for a, sa, b, sb in JOINTS]


def geometry(Y):
    """Position errors, Jacobian and the velocity-product terms of the joints."""
    e, J, q = np.zeros(2 * len(JOINTS)), np.zeros((2 * len(JOINTS), 3 * NB)), np.zeros(2 * len(JOINTS))
    for k, (a, ra, b, rb) in enumerate(ends(Y)):
        e[2 * k:2 * k + 2] = (ra if a is None else Y[a, 0:2] + ra) - Y[b, 0:2] - rb
        for body, r, sign in ((a, ra, 1.0), (b, rb, -1.0)):
            if body is not None:
                J[2 * k:2 * k + 2, 3 * body:3 * body + 3] += sign * np.array([[1, 0, r[1]], [0, 1, -r[0]]])
                q[2 * k:2 * k + 2] -= sign * Y[body, 6] ** 2 * r
    return e, J, q


def weighted(J, rhs):
    return WINV * (J.T @ np.linalg.lstsq(J @ (WINV[:, None] * J.T), rhs, rcond=1e-9)[0])


def turn(Y, b, d):  # the turn's parameters times those of a turn by d
    c, s = math.cos(d / 2), math.sin(d / 2)
    Y[b, 2], Y[b, 3] = Y[b, 2] * c - Y[b, 3] * s, Y[b, 2] * s + Y[b, 3] * c


def project(X):
    Y = X.copy()
    Y[:, 2:4] /= np.hypot(Y[:, 2], Y[:, 3])[:, None]
    for _ in range(16):
        e, J, _ = geometry(Y)
        if np.max(np.abs(e)) <= 1e-10:
            break
        d = weighted(J, e).reshape(NB, 3)
        Y[:, 0:2] -= d[:, 0:2]
        for b in range(NB):
            turn(Y, b, -d[b, 2])
    e, J, q = geometry(Y)
    Y[:, 4:7] -= weighted(J, J @ Y[:, 4:7].reshape(-1)).reshape(NB, 3)
    v = Y[:, 4:7].reshape(-1)
    a = free(Y) + weighted(J, B0 * e + B1 * (J @ v) - q - J @ free(Y))
    return Y, a


def correct(X, L, h, w):
    hw, n = h * w, 0
    while True:
        Y, a = project(X)
        e = np.max(np.abs(a - L) / (np.abs(a) * 1e-5 + 1e-3 + 1e-10 / hw ** 2))
        first = e if n == 0 else first
        if n > 0 and e < 1 and (e <= 1e-3 * first or e <= 1e-3):
            return Y
        d = (hw ** 2 * (a - L)).reshape(NB, 3)
        X[:, 0:2] += d[:, 0:2]
        X[:, 4:7] += d / hw
        for b in range(NB):
            turn(X, b, d[b, 2])
        L, n = L + d.reshape(-1) / hw ** 2, n + 1


def gear(p0, p1, p2, h):
    X = np.zeros_like(p0)
    X[:, 0:4] = 3 * p0[:, 0:4] - 3 * p1[:, 0:4] + p2[:, 0:4]
    rate = lambda c, k: (3 * c - 4 * p0[:, k] + p1[:, k]) / (2 * h)
    X[:, 4], X[:, 5], dq0, dq2 = rate(X[:, 0], 0), rate(X[:, 1], 1), rate(X[:, 2], 2), rate(X[:, 3], 3)
    X[:, 2:4] /= np.hypot(X[:, 2], X[:, 3])[:, None]
    X[:, 6] = 2 * (X[:, 2] * dq2 - X[:, 3] * dq0)
    L = np.stack([rate(X[:, k], k) for k in (4, 5, 6)], axis=1).reshape(-1)
    return correct(X, L, h, BETA)


def park(p0, p1, p2, p3, h):
    X = np.zeros_like(p0)
    X[:, 0:4] = 4 * p0[:, 0:4] - 6 * p1[:, 0:4] + 4 * p2[:, 0:4] - p3[:, 0:4]
    rate = lambda c, k: (10 * c - 15 * p0[:, k] + 6 * p1[:, k] - p2[:, k]) / (6 * h)
    X[:, 4], X[:, 5], dq0, dq2 = rate(X[:, 0], 0), rate(X[:, 1], 1), rate(X[:, 2], 2), rate(X[:, 3], 3)
    X[:, 2:4] /= np.hypot(X[:, 2], X[:, 3])[:, None]
    X[:, 6] = 2 * (X[:, 2] * dq2 - X[:, 3] * dq0)
    L = np.stack([rate(X[:, k], k) for k in (4, 5, 6)], axis=1).reshape(-1)
    return correct(X, L, h, BETA)


def implicit_euler(Y0, h):
    X = Y0.copy()
    X[:, 0:2] += h * Y0[:, 4:6]
    X[:, 2] -= h * Y0[:, 3] * Y0[:, 6] / 2
    X[:, 3] += h * Y0[:, 2] * Y0[:, 6] / 2
    return correct(X, np.zeros(3 * NB), h, 1.0)


LEVELS = int(sys.argv[3]) if len(sys.argv) > 3 else 4
Y, t, h = project(Y0)[0], 0.0, H / 2 ** LEVELS
points, phi, largest = [Y], PHI0 if case != "hinge" else 0.0, 0.0
state = np.array([PHI0, RATE]) if case != "hinge" else None
while t < DUR - 1e-9:
    start = t < K * H / 2 ** LEVELS - 1e-9  # k implicit Euler steps of the smallest step
    if start:
        Y = implicit_euler(Y, h)
    else:
        Y = park(points[-1], points[-2], points[-3], points[-4], h) if PARK else gear(points[-1], points[-2], points[-3], h)
    t, taken = t + h, h
    points = points[-2 * K:] + [Y]
    # at 2kh the step doubles: the points at t, t - 2h, ..., t - 2kh go on
    if h < H and abs(t - 2 * K * h) < 1e-9:
        points, h = points[::-2][::-1], 2 * h
    if case != "hinge":
        f = lambda s: np.array([s[1], -G * 3.5 * math.cos(s[0]) / 3])
        for _ in range(10):  # the reduced motion 3 phi'' = -3.5 g cos phi by RK4 at a tenth of the step
            d = taken / 10
            k1 = f(state); k2 = f(state + d / 2 * k1); k3 = f(state + d / 2 * k2); k4 = f(state + d * k3)
            state = state + d / 6 * (k1 + 2 * k2 + 2 * k3 + k4)
        phi += math.remainder(PHI0 - 2 * math.atan2(Y[0, 3], Y[0, 2]) - phi, 2 * math.pi)
        largest = max(largest, abs(phi - state[0]))
print("%s H=%g: %.6e" % (case, H, largest if case != "hinge" else Y[0, 6]))
