// The yaw-shoulder-elbow arm the robot-arm tests share: its model text, the laws of time that drive its joints,
// and the small rotation algebra its hand checks use.
#pragma once

#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "tests/mechanics/motions/PlanarArm.h"

namespace robotarm {

constexpr double kPi = std::numbers::pi;

// The spatial arm: a column turning about z (yaw) at the origin O, an upper arm on a shoulder pin about y at
// S = (0, 0, h) to the elbow pin about y at E = (L2, 0, h), a forearm to the tool point T = (L2 + L3, 0, h). A
// positive turn about y tips x down towards -z. The ground carries the node nb (rotation vector rb), the forearm
// the tool node nt at T (rotation vector rt). So the tool's axes are At = Rz(q1) Ry(q2 + q3) Rot(rt), its point
// T = S + Rz(q1) (Ry(q2) L2 ex + Ry(q2 + q3) L3 ex), its angular velocity q̇1 ez + (q̇2 + q̇3) Rz(q1) ey.
constexpr double kH = 0.5, kL2 = 0.6, kL3 = 0.4;

using Mat = std::array<std::array<double, 3>, 3>;
using Vec = std::array<double, 3>;

inline Mat Mul(const Mat& a, const Mat& b)
{
    Mat c{};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            for (int s = 0; s < 3; ++s)
                c[r][k] += a[r][s] * b[s][k];
    return c;
}
inline Vec Mul(const Mat& a, const Vec& v)
{
    Vec w{};
    for (int r = 0; r < 3; ++r)
        for (int s = 0; s < 3; ++s)
            w[r] += a[r][s] * v[s];
    return w;
}
inline Vec Cross(const Vec& a, const Vec& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline Mat Transposed(const Mat& a)
{
    Mat t{};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            t[r][k] = a[k][r];
    return t;
}
// The right-handed turn by t about axis 0 x, 1 y, 2 z.
inline Mat Elementary(int axis, double t)
{
    const double c = std::cos(t), s = std::sin(t);
    switch (axis) {
    case 0: return {{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
    case 1: return {{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
    default: return {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
    }
}
// The turn of the rotation vector r (Rodrigues).
inline Mat RotationOf(const Vec& r)
{
    const double t = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    if (t == 0)
        return Elementary(0, 0);
    const Vec u{r[0] / t, r[1] / t, r[2] / t};
    const double c = std::cos(t), s = std::sin(t), v = 1 - c;
    return {{{c + u[0] * u[0] * v, u[0] * u[1] * v - u[2] * s, u[0] * u[2] * v + u[1] * s},
             {u[1] * u[0] * v + u[2] * s, c + u[1] * u[1] * v, u[1] * u[2] * v - u[0] * s},
             {u[2] * u[0] * v - u[1] * s, u[2] * u[1] * v + u[0] * s, c + u[2] * u[2] * v}}};
}

inline const Vec kRb{0.1, -0.2, 0.3}, kRt{0.4, 0.2, -0.5};

// The joints' laws: q1 = 0.8 t, q2 = 0.5 sin 1.2 t, q3 = P(t) - q2 with the pitch P = q2 + q3 = c (1 - cos π t),
// 2c = π/2 - 1e-3: at t = 1 s the tool's x axis (with rt = 0) stands 1 mrad from straight down.
constexpr double kPitchTop = kPi / 2 - 1e-3;
struct ArmState {
    double q1, q2, q3, dq1, dq2, dq3;
};
inline ArmState SpatialLaws(double t, double yawRate = 0.8)
{
    const double c = kPitchTop / 2;
    const double P = c * (1 - std::cos(kPi * t)), dP = c * kPi * std::sin(kPi * t);
    const double q2 = 0.5 * std::sin(1.2 * t), dq2 = 0.6 * std::cos(1.2 * t);
    return {yawRate * t, q2, P - q2, yawRate, dq2, dP - dq2};
}

// The arm's bodies and joints; its drives and sensors follow.
inline std::string SpatialArmBodies(const Vec& rb, const Vec& rt)
{
    auto node = [](const char* name, const char* at, const Vec& r) {
        return std::string("node ") + name + " = node(" + at + ", " + Number(r[0]) + " [rad], " + Number(r[1]) +
               " [rad], " + Number(r[2]) + " [rad]);\n";
    };
    return "body base = body();\nbody column = body();\nbody upper = body();\nbody fore = body();\n" +
           Point("O", 0, 0, 0) + Point("S", 0, 0, kH) + Point("E", kL2, 0, kH) + Point("T", kL2 + kL3, 0, kH) +
           "vector ex = vector(1, 0, 0);\nvector ey = vector(0, 1, 0);\nvector ez = vector(0, 0, 1);\n" +
           node("nb", "O", rb) + "body base < (O, ex, ey, ez, nb);\n" + Point("G1", 0, 0, kH / 2) +
           "node c1 = node(G1, 0 [rad], 0 [rad], 0 [rad]);\n"
           "tensor t1 = mainTensor(0.1 [kg m2], 0.1 [kg m2], 0.05 [kg m2]);\n"
           "MIP m1 = massNode(c1, 3 [kg], t1);\nbody column < (S, G1, c1, m1);\n" +
           Point("G2", kL2 / 2, 0, kH) +
           "node c2 = node(G2, 0 [rad], 0 [rad], 0 [rad]);\n"
           "tensor t2 = mainTensor(0.01 [kg m2], 0.06 [kg m2], 0.06 [kg m2]);\n"
           "MIP m2 = massNode(c2, 2 [kg], t2);\nbody upper < (E, G2, c2, m2);\n" +
           Point("G3", kL2 + kL3 / 2, 0, kH) + node("nt", "T", rt) +
           "node c3 = node(G3, 0 [rad], 0 [rad], 0 [rad]);\n"
           "tensor t3 = mainTensor(0.005 [kg m2], 0.02 [kg m2], 0.02 [kg m2]);\n"
           "MIP m3 = massNode(c3, 1 [kg], t3);\nbody fore < (T, G3, c3, nt, m3);\n"
           "joint yaw = rotational(base, column, O, ez);\n"
           "joint shoulder = rotational(column, upper, S, ey);\n"
           "joint elbow = rotational(upper, fore, E, ey);\n";
}

// The arm driven by the laws of time, with the sensors of `extra`.
inline std::string SpatialArmText(const Vec& rb, const Vec& rt, const std::string& extra, double yawRate = 0.8)
{
    const double c = kPitchTop / 2;
    return SpatialArmBodies(rb, rt) + "function f1(t[s]) = " + Number(yawRate) +
           " [rad/s] * #t;\n"
           "function f2(t[s]) = 0.5 [rad] * sin(1.2 [rad/s] * #t);\n"
           "function f3(t[s]) = " +
           Number(c) + " [rad] * (1 - cos(" + Number(kPi) +
           " [rad/s] * #t)) - 0.5 [rad] * sin(1.2 [rad/s] * #t);\n"
           "motion d1 = ideal2(f1, yaw.gamma, time);\n"
           "motion d2 = ideal2(f2, shoulder.gamma, time);\n"
           "motion d3 = ideal2(f3, elbow.gamma, time);\n" +
           extra + kGravity + "command run = constRK4(2 [s], 0.001 [s]);\n";
}

}  // namespace robotarm
