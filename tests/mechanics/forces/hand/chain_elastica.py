#!/usr/bin/env python3
"""Static tip deflection of a cantilever made of N bodies joined by beam elements, in one bending
plane, under a tip load of fixed direction (along -y), solved by Newton's method.

Each element acts between the frames (p, a) of its two bodies like the program's beam: with R the
first body's turn, d = R^T (p2 - p1), D = d - (h, 0), t = a2 - a1, the second body gets
F = R (-(E A / h) Dx, -(k Dy + cy t)) and the moment -(cy Dy + rz t), k = 12 E I / ((1 + phi) h^3),
cy = -6 E I / ((1 + phi) h^2), rz = (4 + phi) E I / ((1 + phi) h); the first body gets -F and the
moment -(T + d x F_local). Beam: L = 1 m, 0.01 m square, E = 2.1e11 Pa, nu = 0.3, shear ratio 1.1.
Usage: chain_elastica.py P_L2_over_EI N...
"""
import math
import sys

E, nu, a, L, Sr = 2.1e11, 0.3, 0.01, 1.0, 1.1
A, I = a * a, a ** 4 / 12
G = E / (2 * (1 + nu))


def residual(N, q, P):
    h = L / N
    phi = 12 * E * I * Sr / (G * A * h * h)
    f = E * I / (1 + phi)
    ka, k, cy, rz = E * A / h, 12 * f / h ** 3, -6 * f / h ** 2, (4 + phi) * f / h
    nodes = [(0.0, 0.0, 0.0)] + [(q[3 * i] + (i + 1) * h, q[3 * i + 1], q[3 * i + 2]) for i in range(N)]
    res = [0.0] * (3 * N)
    for e in range(N):
        x1, y1, a1 = nodes[e]
        x2, y2, a2 = nodes[e + 1]
        c, s = math.cos(a1), math.sin(a1)
        dx, dy = c * (x2 - x1) + s * (y2 - y1), -s * (x2 - x1) + c * (y2 - y1)
        Dx, Dy, t = dx - h, dy, a2 - a1
        Fx, Fy = -ka * Dx, -(k * Dy + cy * t)
        T = -(cy * Dy + rz * t)
        gx, gy = c * Fx - s * Fy, s * Fx + c * Fy
        r = 3 * e  # node e + 1
        res[r] += gx
        res[r + 1] += gy
        res[r + 2] += T
        if e > 0:
            r = 3 * (e - 1)
            res[r] -= gx
            res[r + 1] -= gy
            res[r + 2] -= T + (dx * Fy - dy * Fx)
    res[3 * N - 2] -= P
    return res


def solve_linear(M, b):
    n = len(b)
    M = [row[:] + [b[i]] for i, row in enumerate(M)]
    for col in range(n):
        piv = max(range(col, n), key=lambda r: abs(M[r][col]))
        M[col], M[piv] = M[piv], M[col]
        for r in range(col + 1, n):
            f = M[r][col] / M[col][col]
            if f:
                for c in range(col, n + 1):
                    M[r][c] -= f * M[col][c]
    x = [0.0] * n
    for r in range(n - 1, -1, -1):
        x[r] = (M[r][n] - sum(M[r][c] * x[c] for c in range(r + 1, n))) / M[r][r]
    return x


def solve(N, P):
    n = 3 * N
    q = [0.0] * n
    for step in range(1, 11):  # load steps, then Newton at each
        load = P * step / 10
        for _ in range(30):
            r = residual(N, q, load)
            if max(abs(v) for v in r) < 1e-9 * max(P, 1):
                break
            J = [[0.0] * n for _ in range(n)]
            for j in range(n):
                dq = 1e-7 * (1 if j % 3 == 2 else 1)
                qp = q[:]
                qp[j] += dq
                qm = q[:]
                qm[j] -= dq
                rp, rm = residual(N, qp, load), residual(N, qm, load)
                for i in range(n):
                    J[i][j] = (rp[i] - rm[i]) / (2 * dq)
            dx = solve_linear(J, [-v for v in r])
            q = [q[i] + dx[i] for i in range(n)]
    return q


alpha = float(sys.argv[1])
P = alpha * E * I / L ** 2
for N in [int(v) for v in sys.argv[2:]]:
    q = solve(N, P)
    print(f"N = {N}: tip y {q[-2]:.12g} m, tip x change {q[-3]:.12g} m, tip turn {q[-1]:.12g} rad")
