// Model text of a square four-bar in the xz plane: A and D on the ground base, B = A + ez, C = D + ez, every pin
// about ey; the light crank AB (joint hA at A, hB at B), the 2 kg coupler BC centred at E = (0.5, 0, 1) and the
// light rocker CD (hC at C, hD at D). Loads, motions, sensors and gravity are left to the caller.
#pragma once

namespace testmodels {

inline const char* const kSquareFourBar = "body base = body();\n"
                                          "body crank = body();\n"
                                          "body coupler = body();\n"
                                          "body rocker = body();\n"
                                          "point A = point(0 [m], 0 [m], 0 [m]);\n"
                                          "point B = point(0 [m], 0 [m], 1 [m]);\n"
                                          "point C = point(1 [m], 0 [m], 1 [m]);\n"
                                          "point D = point(1 [m], 0 [m], 0 [m]);\n"
                                          "point E = point(0.5 [m], 0 [m], 1 [m]);\n"
                                          "vector ex = vector(1, 0, 0);\n"
                                          "vector ey = vector(0, 1, 0);\n"
                                          "vector ez = vector(0, 0, 1);\n"
                                          "body base < (A, D, ex, ey, ez);\n"
                                          "tensor small = mainTensor(1e-9 [kg m2], 1e-9 [kg m2], 1e-9 [kg m2]);\n"
                                          "point Gc = point(0 [m], 0 [m], 0.5 [m]);\n"
                                          "node nc = node(Gc, 0 [rad], 0 [rad], 0 [rad]);\n"
                                          "MIP mc = massNode(nc, 1e-6 [kg], small);\n"
                                          "body crank < (B, Gc, nc, mc);\n"
                                          "node ne = node(E, 0 [rad], 0 [rad], 0 [rad]);\n"
                                          "tensor te = mainTensor(0.01 [kg m2], 0.2 [kg m2], 0.2 [kg m2]);\n"
                                          "MIP me = massNode(ne, 2 [kg], te);\n"
                                          "body coupler < (C, E, ne, me);\n"
                                          "point Gr = point(1 [m], 0 [m], 0.5 [m]);\n"
                                          "node nr = node(Gr, 0 [rad], 0 [rad], 0 [rad]);\n"
                                          "MIP mr = massNode(nr, 1e-6 [kg], small);\n"
                                          "body rocker < (Gr, nr, mr);\n"
                                          "joint hA = rotational(base, crank, A, ey);\n"
                                          "joint hB = rotational(crank, coupler, B, ey);\n"
                                          "joint hC = rotational(coupler, rocker, C, ey);\n"
                                          "joint hD = rotational(base, rocker, D, ey);\n";

}  // namespace testmodels
