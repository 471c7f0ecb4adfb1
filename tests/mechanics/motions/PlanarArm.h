// The planar two-link arm the robot-arm tests share: its model text drawn at a pose, its laws of time and the
// sensors that read its torques and pin loads, and its closed-form inverse dynamics.
#pragma once

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

namespace robotarm {

constexpr double kG = 9.80665;

inline std::string Number(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

inline std::string Point(const char* name, double x, double y, double z)
{
    return std::string("point ") + name + " = point(" + Number(x) + " [m], " + Number(y) + " [m], " + Number(z) +
           " [m]);\n";
}

// The planar arm in the x-z plane, gravity along -z, both pins about n = -y so that an angle grows from x towards
// z: link 1 (m1, centre c1 from the shoulder A at the origin, I1 about its centre) of length L1 to the elbow B,
// link 2 (m2, centre c2 from B, I2). θ1 = q1 and θ2 = q1 + q2 are the links' angles from x; a pose (a1, a2) of
// absolute angles is where the text draws the links, at which both joints read 0.
constexpr double kL1 = 1.0, kC1 = 0.45, kM1 = 2.0, kI1 = 0.2;
constexpr double kC2 = 0.35, kM2 = 1.5, kI2 = 0.1;

struct Planar {
    double x, z;
};
inline Planar operator+(Planar a, Planar b) { return {a.x + b.x, a.z + b.z}; }
inline Planar operator-(Planar a, Planar b) { return {a.x - b.x, a.z - b.z}; }
inline Planar operator*(double k, Planar a) { return {k * a.x, k * a.z}; }
inline Planar Along(double theta) { return {std::cos(theta), std::sin(theta)}; }
inline Planar Across(double theta) { return {-std::sin(theta), std::cos(theta)}; }

// The links, pins, joints of the planar arm drawn at the absolute angles (a1, a2); the shoulder pin's first
// body is `holder` ("base" unless the arm rides on something).
inline std::string PlanarArm(double a1, double a2, const char* holder = "base")
{
    const Planar B = kL1 * Along(a1), G1 = kC1 * Along(a1), G2 = B + kC2 * Along(a2);
    return Point("B", B.x, 0, B.z) + Point("G1", G1.x, 0, G1.z) +
           "node n1 = node(G1, 0 [rad], 0 [rad], 0 [rad]);\n"
           "tensor t1 = mainTensor(0.05 [kg m2], " +
           Number(kI1) + " [kg m2], 0.05 [kg m2]);\n" + "MIP m1 = massNode(n1, " + Number(kM1) +
           " [kg], t1);\n"
           "body link1 < (B, G1, n1, m1);\n" +
           Point("G2", G2.x, 0, G2.z) +
           "node n2 = node(G2, 0 [rad], 0 [rad], 0 [rad]);\n"
           "tensor t2 = mainTensor(0.03 [kg m2], " +
           Number(kI2) + " [kg m2], 0.03 [kg m2]);\n" + "MIP m2 = massNode(n2, " + Number(kM2) +
           " [kg], t2);\n"
           "body link2 < (G2, n2, m2);\n"
           "joint j1 = rotational(" +
           holder +
           ", link1, A, n);\n"
           "joint j2 = rotational(link1, link2, B, n);\n";
}

inline const std::string kPlanarHead = "body base = body();\n"
                                       "body link1 = body();\n"
                                       "body link2 = body();\n"
                                       "point A = point(0 [m], 0 [m], 0 [m]);\n"
                                       "vector n = vector(0, -1, 0);\n"
                                       "vector ex = vector(1, 0, 0);\n"
                                       "vector ez = vector(0, 0, 1);\n"
                                       "body base < (A, n, ex, ez);\n";
inline const std::string kGravity =
    "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\nset ground = base;\n";

// The closed-form inverse dynamics of the two-link arm at (q, q̇, q̈), with the base accelerating upwards at `lift`:
// M11 = m1 c1² + I1 + m2 (L1² + c2² + 2 L1 c2 cos q2) + I2, M12 = m2 (c2² + L1 c2 cos q2) + I2, M22 = m2 c2² + I2,
// h = m2 L1 c2 sin q2, C q̇ = (-h (2 q̇1 q̇2 + q̇2²), h q̇1²), G = (g + lift) ((m1 c1 + m2 L1) cos q1 + m2 c2 cos θ2,
// m2 c2 cos θ2); and the pins' loads by Newton-Euler on each link: F_B of link 1 on link 2 = m2 (a2 + (g + lift) ez),
// F_A of the holder on link 1 = m1 (a1 + (g + lift) ez) + F_B.
struct ArmLoads {
    double tau1, tau2;
    Planar FA, FB;
};

inline ArmLoads InverseDynamics(double q1, double q2, double dq1, double dq2, double ddq1, double ddq2, double lift = 0)
{
    const double g = kG + lift;
    const double m11 = kM1 * kC1 * kC1 + kI1 + kM2 * (kL1 * kL1 + kC2 * kC2 + 2 * kL1 * kC2 * std::cos(q2)) + kI2;
    const double m12 = kM2 * (kC2 * kC2 + kL1 * kC2 * std::cos(q2)) + kI2;
    const double m22 = kM2 * kC2 * kC2 + kI2;
    const double h = kM2 * kL1 * kC2 * std::sin(q2);
    const double th2 = q1 + q2;
    ArmLoads loads{};
    loads.tau1 = m11 * ddq1 + m12 * ddq2 - h * (2 * dq1 * dq2 + dq2 * dq2) +
                 g * ((kM1 * kC1 + kM2 * kL1) * std::cos(q1) + kM2 * kC2 * std::cos(th2));
    loads.tau2 = m12 * ddq1 + m22 * ddq2 + h * dq1 * dq1 + g * kM2 * kC2 * std::cos(th2);
    const double dth2 = dq1 + dq2, ddth2 = ddq1 + ddq2;
    const Planar a1 = kC1 * (ddq1 * Across(q1) - dq1 * dq1 * Along(q1));
    const Planar aB = kL1 * (ddq1 * Across(q1) - dq1 * dq1 * Along(q1));
    const Planar a2 = aB + kC2 * (ddth2 * Across(th2) - dth2 * dth2 * Along(th2));
    loads.FB = kM2 * (a2 + Planar{0, g});
    loads.FA = kM1 * (a1 + Planar{0, g}) + loads.FB;
    return loads;
}

// The laws q1 = 0.5 sin t, q2 = 0.3 t from the design pose along x, and the sensors that read the torques of the
// motions on the links about their pins and the pins' loads in global axes.
inline const std::string kPlanarLaws = "function f1(t[s]) = 0.5 [rad] * sin(1 [rad/s] * #t);\n"
                                       "function f2(t[s]) = 0.3 [rad/s] * #t;\n"
                                       "motion d1 = ideal2(f1, j1.gamma, time);\n"
                                       "motion d2 = ideal2(f2, j2.gamma, time);\n"
                                       "sensor q1 = j1.gamma;\n"
                                       "sensor q2 = j2.gamma;\n"
                                       "sensor T1 = projectionM(d1, link1, A, n);\n"
                                       "sensor T2 = projectionM(d2, link2, B, n);\n"
                                       "sensor FAx = projectionF(j1, link1, ex, fixingVector = unlockVector:);\n"
                                       "sensor FAz = projectionF(j1, link1, ez, fixingVector = unlockVector:);\n"
                                       "sensor FBx = projectionF(j2, link2, ex, fixingVector = unlockVector:);\n"
                                       "sensor FBz = projectionF(j2, link2, ez, fixingVector = unlockVector:);\n"
                                       "sensor FBonLink1 = projectionF(j2, link1, ez, fixingVector = unlockVector:);\n"
                                       "sensor T2onLink1 = projectionM(d2, link1, B, n);\n";
inline const std::vector<std::string> kPlanarSensors = {"q1",  "q2",  "T1",  "T2",        "FAx",
                                                        "FAz", "FBx", "FBz", "FBonLink1", "T2onLink1"};

}  // namespace robotarm
