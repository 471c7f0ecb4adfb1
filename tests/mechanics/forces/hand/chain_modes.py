#!/usr/bin/env python3
"""Bending frequencies of a cantilever made of N lumped bodies joined by clamped Timoshenko beam
elements, in one bending plane, against Euler-Bernoulli.

Beam: L = 1 m, 0.01 m square section, E = 2.1e11 Pa, nu = 0.3, shear ratio 1.1, rho = 7850 kg/m3.
Body i (i = 1..N) at x = i L / N with mass m h (the tip body m h / 2) and, about the bending axes,
inertia (its mass) h^2 / 12, with h = L / N. Each element's end stiffness is that of a clamped
Timoshenko beam: k = 12 E I / ((1 + phi) h^3), c = 6 E I / ((1 + phi) h^2),
r = (4 + phi) E I / ((1 + phi) h), s = (2 - phi) E I / ((1 + phi) h).
Solves K x = w^2 M x by Jacobi rotations on M^-1/2 K M^-1/2 and prints the lowest frequencies in Hz.
"""
import math
import sys

E, nu, a, L, rho, Sr = 2.1e11, 0.3, 0.01, 1.0, 7850.0, 1.1
A, I = a * a, a ** 4 / 12
G = E / (2 * (1 + nu))
m = rho * A


def jacobi(S):
    n = len(S)
    S = [row[:] for row in S]
    for _ in range(100):
        off = sum(S[i][j] ** 2 for i in range(n) for j in range(n) if i != j)
        if off < 1e-30 * sum(S[i][i] ** 2 for i in range(n)):
            break
        for p in range(n):
            for q in range(p + 1, n):
                if abs(S[p][q]) < 1e-300:
                    continue
                th = (S[q][q] - S[p][p]) / (2 * S[p][q])
                t = (1 if th >= 0 else -1) / (abs(th) + math.sqrt(th * th + 1))
                c = 1 / math.sqrt(t * t + 1)
                s = t * c
                for k in range(n):
                    skp, skq = S[k][p], S[k][q]
                    S[k][p], S[k][q] = c * skp - s * skq, s * skp + c * skq
                for k in range(n):
                    spk, sqk = S[p][k], S[q][k]
                    S[p][k], S[q][k] = c * spk - s * sqk, s * spk + c * sqk
    return sorted(S[i][i] for i in range(n))


def frequencies(N):
    h = L / N
    phi = 12 * E * I * Sr / (G * A * h * h)
    f = E * I / (1 + phi)
    ke = [[12 * f / h ** 3, 6 * f / h ** 2, -12 * f / h ** 3, 6 * f / h ** 2],
          [6 * f / h ** 2, (4 + phi) * f / h, -6 * f / h ** 2, (2 - phi) * f / h],
          [-12 * f / h ** 3, -6 * f / h ** 2, 12 * f / h ** 3, -6 * f / h ** 2],
          [6 * f / h ** 2, (2 - phi) * f / h, -6 * f / h ** 2, (4 + phi) * f / h]]
    n = 2 * N
    K = [[0.0] * n for _ in range(n)]
    for e in range(N):
        dofs = [2 * e - 2, 2 * e - 1, 2 * e, 2 * e + 1]  # node e (0 is the clamp) and node e + 1
        for i in range(4):
            for j in range(4):
                if dofs[i] >= 0 and dofs[j] >= 0:
                    K[dofs[i]][dofs[j]] += ke[i][j]
    M = []
    for i in range(1, N + 1):
        mass = m * h / (2 if i == N else 1)
        M += [mass, mass * h * h / 12]
    S = [[K[i][j] / math.sqrt(M[i] * M[j]) for j in range(n)] for i in range(n)]
    return [math.sqrt(max(l, 0)) / (2 * math.pi) for l in jacobi(S)]


scale = math.sqrt(E * I / (m * L ** 4)) / (2 * math.pi)
eb = [1.8751040687 ** 2 * scale, 4.6940911330 ** 2 * scale]
print(f"Euler-Bernoulli: {eb[0]:.10g} Hz, {eb[1]:.10g} Hz")
for N in [int(v) for v in sys.argv[1:]] or [2, 4, 8, 16]:
    w = frequencies(N)
    print(f"N = {N}: {w[0]:.12g} Hz ({w[0] / eb[0] - 1:+.3e}), {w[1]:.12g} Hz ({w[1] / eb[1] - 1:+.3e})")
