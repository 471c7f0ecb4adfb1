// Crank trains as an engine engineer checks them: the model text of one or more cylinders on one crankshaft
// (each a rod and a piston guided along x, the shaft turning about y), and each cylinder's exact kinematics and its
// loads by Newton-Euler on the crank, the rod and the piston, written out by hand for the x-z plane.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace crank {

constexpr double kG = 9.80665;

inline std::string Number(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

inline std::string Point(const std::string& name, double x, double y, double z)
{
    return "point " + name + " = point(" + Number(x) + " [m], " + Number(y) + " [m], " + Number(z) + " [m]);\n";
}

// Vectors in the x-z plane; Cross is the moment about -y, the axis about which the crank angle θ grows from x
// towards z.
struct Planar {
    double x, z;
};
inline Planar operator+(Planar a, Planar b) { return {a.x + b.x, a.z + b.z}; }
inline Planar operator-(Planar a, Planar b) { return {a.x - b.x, a.z - b.z}; }
inline Planar operator*(double k, Planar a) { return {k * a.x, k * a.z}; }
inline double Cross(Planar a, Planar b) { return a.x * b.z - a.z * b.x; }

// One cylinder: crank radius r, rod length l, the rod's centre a from the big end B along the rod, the crank's centre
// at c along the crank from the axis (negative: a counterweight), and the three links' masses and in-plane inertias
// about their centres. The piston's centre is its wrist pin C, on the line of the guide through the crank axis.
struct Cylinder {
    double r, l, a, c;
    double m1, J1, m2, J2, m3;
};

// The loop at crank angle θ, rate ω and acceleration α, the piston pushed along x by Fx (a gas force towards the
// crank is negative) and gravity g along -z: the rod's angle φ (l sin φ = -r sin θ) and its rates, the piston's
// place x = r cos θ + sqrt(l² - r² sin² θ) and its rates, and the loads: F_A of the main bearing on the crank, F_B of
// the crank on the rod, F_C of the piston on the rod, N of the guide on the piston along z and the torque T on the
// crank about the axis that makes this motion.
struct State {
    double phi, dphi, ddphi, x, dx, ddx;
    Planar a1, a2;
    Planar FA, FB, FC;
    double N, T;
};

inline State Solve(const Cylinder& k, double theta, double w, double alpha, double Fx, double g)
{
    State s{};
    const double st = std::sin(theta), ct = std::cos(theta);
    const double sphi = -k.r * st / k.l, cphi = std::sqrt(1 - sphi * sphi);
    s.phi = std::atan2(sphi, cphi);
    s.dphi = -k.r * ct * w / (k.l * cphi);
    s.ddphi = (k.r * st * w * w - k.r * ct * alpha + k.l * sphi * s.dphi * s.dphi) / (k.l * cphi);
    s.x = k.r * ct + k.l * cphi;
    s.dx = -k.r * st * w - k.l * sphi * s.dphi;
    s.ddx = -k.r * ct * w * w - k.r * st * alpha - k.l * (cphi * s.dphi * s.dphi + sphi * s.ddphi);
    const Planar e{cphi, sphi}, across{-sphi, cphi}, radial{ct, st}, tangent{-st, ct};
    const Planar B = k.r * radial, G1 = k.c * radial, G2 = B + k.a * e;
    const Planar aB = k.r * (alpha * tangent + (-w * w) * radial);
    s.a1 = k.c * (alpha * tangent + (-w * w) * radial);
    s.a2 = aB + k.a * (s.ddphi * across + (-s.dphi * s.dphi) * e);
    const Planar weight{0, -g};
    // Piston: m3 x'' = Fx - F_Cx along x; 0 = N - F_Cz - m3 g across it.
    s.FC.x = Fx - k.m3 * s.ddx;
    // Rod: m2 a2 = F_B + F_C + m2 g; about its centre J2 φ'' = (B - G2) x F_B + (C - G2) x F_C, which with F_B taken
    // from the first gives J2 φ'' = (B - G2) x m2 (a2 - g) + (C - B) x F_C, C - B = l e.
    const double inertial = k.J2 * s.ddphi - Cross(B - G2, k.m2 * (s.a2 - weight));
    s.FC.z = (inertial / k.l + e.z * s.FC.x) / e.x;
    s.FB = k.m2 * (s.a2 - weight) - s.FC;
    s.N = s.FC.z + k.m3 * g;
    // Crank: m1 a1 = F_A - F_B + m1 g; about its centre J1 α = T + (A - G1) x F_A - (B - G1) x F_B, A the origin.
    s.FA = k.m1 * (s.a1 - weight) + s.FB;
    s.T = k.J1 * alpha + Cross(G1, s.FA) + Cross(B - G1, s.FB);
    return s;
}

// The inertia of the cylinder's links reduced to the crank: J1 + m1 c² + m2 |dG2/dθ|² + J2 (dφ/dθ)² + m3 (dx/dθ)².
inline double ReducedInertia(const Cylinder& k, double theta)
{
    const State s = Solve(k, theta, 1, 0, 0, 0);
    const Planar vB = k.r * Planar{-std::sin(theta), std::cos(theta)};
    const Planar v2 = vB + k.a * s.dphi * Planar{-std::sin(s.phi), std::cos(s.phi)};
    return k.J1 + k.m1 * k.c * k.c + k.m2 * (v2.x * v2.x + v2.z * v2.z) + k.J2 * s.dphi * s.dphi + k.m3 * s.dx * s.dx;
}

// One cylinder of a crankshaft: its plane y along the shaft, its crank's angle ahead of the first cylinder's and the
// angle of its bore from x towards z (a V engine's banks).
struct Throw {
    double y, phase, bore = 0;
};

// The model text of a crankshaft "shaft" on the main bearing "main" about n = -y at the origin, with one cylinder
// per throw, all at shaft angle θ0. The shaft's own mass is the first cylinder's crank (m1 at c along its crank, J1);
// cylinder i has the crank pin Bi, the rod "rodi" on the pin "bigEndi", the piston "pistoni" on the pin "wristi" and
// the guide "guidei" along its bore "ui" through the axis, "wi" across it in the plane. Sensors: "th" the shaft
// angle, "si", "vi", "ai" the piston's place along its guide and its rate and acceleration along the bore, "FAx",
// "FAz" the main bearing on the shaft, "Ni" the guide on the piston across the bore, and "Mz" each ground link's
// moment about the origin and z summed, the couple the engine rocks its frame with. Gravity along -z unless `g` is
// 0; `extra` follows the geometry.
inline std::string CrankshaftText(const Cylinder& k, const std::vector<Throw>& throws, double theta0, double g,
                                  const std::string& extra)
{
    std::string t = "body base = body();\n"
                    "body shaft = body();\n"
                    "vector n = vector(0, -1, 0);\n"
                    "vector ex = vector(1, 0, 0);\n"
                    "vector ez = vector(0, 0, 1);\n" +
                    Point("A", 0, 0, 0) + "body base < (A, n, ex, ez);\n" +
                    Point("G1", k.c * std::cos(theta0), 0, k.c * std::sin(theta0)) +
                    "node n1 = node(G1, 0 [rad], 0 [rad], 0 [rad]);\n"
                    "tensor t1 = mainTensor(" +
                    Number(k.J1) + " [kg m2], " + Number(k.J1) + " [kg m2], " + Number(k.J1) +
                    " [kg m2]);\n"
                    "MIP m1 = massNode(n1, " +
                    Number(k.m1) +
                    " [kg], t1);\nbody shaft < (G1, n1, m1);\n"
                    "joint main = rotational(base, shaft, A, n);\n"
                    "sensor th = main.gamma;\n"
                    "sensor FAx = projectionF(main, shaft, ex, fixingVector = unlockVector:);\n"
                    "sensor FAz = projectionF(main, shaft, ez, fixingVector = unlockVector:);\n";
    std::string couple = "Mmain";
    t += "sensor Mmain = projectionM(main, shaft, A, ez, fixing = unlock:);\n";
    for (std::size_t i = 0; i < throws.size(); ++i) {
        const std::string id = std::to_string(i + 1);
        const double th = theta0 + throws[i].phase, y = throws[i].y, bore = throws[i].bore;
        // The cylinder's own loop in its bore's axes, turned into the shaft's.
        const State s = Solve(k, th - bore, 0, 0, 0, 0);
        const Planar u{std::cos(bore), std::sin(bore)}, w{-std::sin(bore), std::cos(bore)};
        const Planar B{k.r * std::cos(th), k.r * std::sin(th)}, C = s.x * u;
        const Planar G2 = B + k.a * Planar{std::cos(bore + s.phi), std::sin(bore + s.phi)};
        const std::string P = "piston" + id, R = "rod" + id;
        t += "vector u" + id + " = vector(" + Number(u.x) + ", 0, " + Number(u.z) + ");\nvector w" + id + " = vector(" +
             Number(w.x) + ", 0, " + Number(w.z) + ");\n" + Point("B" + id, B.x, y, B.z) + "body shaft < (B" + id +
             ");\n" + Point("C" + id, C.x, y, C.z) + Point("G2" + id, G2.x, y, G2.z) + "body " + R +
             " = body();\nnode n2" + id + " = node(G2" + id + ", 0 [rad], 0 [rad], 0 [rad]);\ntensor t2" + id +
             " = mainTensor(" + Number(k.J2) + " [kg m2], " + Number(k.J2) + " [kg m2], " + Number(k.J2) +
             " [kg m2]);\nMIP m2" + id + " = massNode(n2" + id + ", " + Number(k.m2) + " [kg], t2" + id + ");\nbody " +
             R + " < (C" + id + ", G2" + id + ", n2" + id + ", m2" + id + ");\nbody " + P + " = body();\nnode n3" + id +
             " = node(C" + id + ", 0 [rad], 0 [rad], 0 [rad]);\ntensor t3" + id +
             " = mainTensor(1e-4 [kg m2], 1e-4 [kg m2], 1e-4 [kg m2]);\nMIP m3" + id + " = massNode(n3" + id + ", " +
             Number(k.m3) + " [kg], t3" + id + ");\nbody " + P + " < (n3" + id + ", m3" + id + ");\njoint bigEnd" + id +
             " = rotational(shaft, " + R + ", B" + id + ", n);\njoint wrist" + id + " = rotational(" + R + ", " + P +
             ", C" + id + ", n);\njoint guide" + id + " = translational(base, " + P + ", C" + id + ", u" + id +
             ");\nsensor s" + id + " = guide" + id + ".s;\nsensor v" + id + " = transVelocity(base, u" + id + ", " + P +
             ", C" + id + ");\nsensor a" + id + " = transAcceleration(base, u" + id + ", " + P + ", C" + id +
             ");\nsensor N" + id + " = projectionF(guide" + id + ", " + P + ", w" + id +
             ", fixingVector = unlockVector:);\nsensor Mg" + id + " = projectionM(guide" + id + ", " + P +
             ", A, ez, fixing = unlock:);\n";
        couple += " + Mg" + id;
    }
    t += "sensor Mz = " + couple + ";\n";
    if (g != 0)
        t += "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n";
    return t + extra + "set ground = base;\n";
}

}  // namespace crank
