// The two shafts the coupling tests share, as model text.
#pragma once

#include <string>

// Two shafts on hinges meet at the origin, the first along z turned at 2 rad/s, the second bent by β = 30°
// in the x-z plane; the hinges and the coupling share the centre (three redundant rows; the plunging
// couplings, whose centre may slide along the first shaft, have none). `tail` follows the drive: by default the
// two shafts' rates and a run of 2 s.
inline std::string ShaftsText(const std::string& coupling,
                              const std::string& tail = "sensor w1 = rotVelocity(base, ez, s1);\n"
                                                        "sensor w2 = rotVelocity(base, a2, s2);\n"
                                                        "set ground = base;\n"
                                                        "command run = constRK4(2 [s], 0.001 [s]);\n")
{
    return "body base = body();\n"
           "body s1 = body();\n"
           "body s2 = body();\n"
           "point O = point(0 [m], 0 [m], 0 [m]);\n"
           "scalar be = 30 [deg];\n"
           "vector ez = vector(0, 0, 1);\n"
           "vector ey = vector(0, 1, 0);\n"
           "vector a2 = vector(sin(be) * 1 [m], 0 [m], cos(be) * 1 [m]);\n"
           "body base < (O, ez, ey, a2);\n"
           "point C1 = point(0 [m], 0 [m], -0.5 [m]);\n"
           "node n1 = node(C1, 0 [rad], 0 [rad], 0 [rad]);\n"
           "tensor t1 = mainTensor(0.01 [kg m2], 0.01 [kg m2], 0.02 [kg m2]);\n"
           "MIP m1 = massNode(n1, 1 [kg], t1);\n"
           "body s1 < (C1, n1, m1);\n"
           "point C2 = point(sin(be) * 0.5 [m], 0 [m], cos(be) * 0.5 [m]);\n"
           "node n2 = node(C2, 0 [rad], 0 [rad], 0 [rad]);\n"
           "MIP m2 = massNode(n2, 1 [kg], t1);\n"
           "body s2 < (C2, n2, m2);\n"
           "joint j1 = rotational(base, s1, O, ez);\n"
           "joint j2 = rotational(base, s2, C2, a2);\n" +
           coupling +
           "function turn(t[s]) = 2 [rad/s] * #t;\n"
           "motion drive = ideal2(turn, j1.gamma, time);\n" +
           tail;
}
