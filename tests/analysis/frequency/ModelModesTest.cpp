// Normal modes of mechanisms written in model text, as an engineer checks a new model: chains of masses and
// springs, pendulums, closed loops, a prescribed motion, free bodies with rigid-body modes, repeated
// frequencies, with and without damping, against hand computations and the eigenvalues of the generalised
// problem K φ = λ M φ (GSL's gensymmv) or of the damped state matrix (GSL's nonsymmv).
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <Eigen/Geometry>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/commands/dmsComCondChange.h"
#include "analysis/commands/dmsComNormalModes.h"
#include "analysis/commands/dmsComVibration.h"
#include "base/TextCodec.h"
#include "model/writer/ModelTextWriter.h"
#include "project/ActiveProjectFile.h"
#include "tests/analysis/commands/ProjectCommandFixture.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

constexpr double kG = 9.80665;

// A body "name" with its centre at (x, y, z) metres, mass m kg and central inertia i kg m² about each axis; the
// points at its centre are "c<name>", its node "n<name>".
std::string Body(const std::string& name, double x, double y, double z, double m, double i)
{
    auto num = [](double v) {
        char text[64];
        std::snprintf(text, sizeof text, "%.17g", v);
        return std::string(text);
    };
    return "body " + name + " = body();\n" + "point c" + name + " = point(" + num(x) + " [m], " + num(y) + " [m], " +
           num(z) + " [m]);\n" + "node n" + name + " = node(c" + name + ", 0 [rad], 0 [rad], 0 [rad]);\n" + "tensor t" +
           name + " = mainTensor(" + num(i) + " [kg m2], " + num(i) + " [kg m2], " + num(i) + " [kg m2]);\n" + "MIP m" +
           name + " = massNode(n" + name + ", " + num(m) + " [kg], t" + name + ");\n" + "body " + name + " < (c" +
           name + ", n" + name + ", m" + name + ");\n";
}

const std::string kGround = "body base = body();\n"
                            "point O = point(0 [m], 0 [m], 0 [m]);\n"
                            "vector ex = vector(1, 0, 0);\n"
                            "vector ey = vector(0, 1, 0);\n"
                            "vector ez = vector(0, 0, 1);\n"
                            "body base < (O, ex, ey, ez);\n";
const std::string kGravity = "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n";

// A parallelogram four-bar hung from the ground at O and D = (1, 0, 0) m under gravity: crank, coupler and rocker
// of 1 m and 1 kg, their centres halfway and 1e-3 kg m² each, on four hinges about ey.
const std::string kHangingFourBar = kGround +
                                    "point D = point(1 [m], 0 [m], 0 [m]);\nbody base < (D);\n"
                                    "point B = point(0 [m], 0 [m], -1 [m]);\n"
                                    "point C = point(1 [m], 0 [m], -1 [m]);\n" +
                                    Body("crank", 0, 0, -0.5, 1, 1e-3) + "body crank < (B);\n" +
                                    Body("coupler", 0.5, 0, -1, 1, 1e-3) + "body coupler < (C);\n" +
                                    Body("rocker", 1, 0, -0.5, 1, 1e-3) +
                                    "joint jA = rotational(base, crank, O, ey);\n"
                                    "joint jB = rotational(crank, coupler, B, ey);\n"
                                    "joint jC = rotational(coupler, rocker, C, ey);\n"
                                    "joint jD = rotational(base, rocker, D, ey);\n" +
                                    kGravity;

// Three sliders along z: ground–1000–m1–2000–m2–3000–m3 N/m, m = 1, 2, 3 kg; optionally dampers of 5 N·s/m from
// the ground to m1 and 8 N·s/m to m3.
std::string Chain(bool dampers)
{
    return kGround + Body("b1", 0, 0, 1, 1, 1e-2) + Body("b2", 0, 0, 2, 2, 1e-2) + Body("b3", 0, 0, 3, 3, 1e-2) +
           "joint j1 = translational(base, b1, cb1, ez);\n"
           "joint j2 = translational(base, b2, cb2, ez);\n"
           "joint j3 = translational(base, b3, cb3, ez);\n"
           "force k1 = spring(base, O, b1, cb1, 1000 [N/m], s0 = 1 [m]);\n"
           "force k2 = spring(b1, cb1, b2, cb2, 2000 [N/m], s0 = 1 [m]);\n"
           "force k3 = spring(b2, cb2, b3, cb3, 3000 [N/m], s0 = 1 [m]);\n" +
           (dampers ? "force d1 = damperTrans(base, O, ez, b1, cb1, 5 [N s/m]);\n"
                      "force d3 = damperTrans(base, O, ez, b3, cb3, 8 [N s/m]);\n"
                    : "");
}

struct Mode {
    double fn;      // undamped natural frequency, Hz
    double zeta;    // damping ratio
    double fd = 0;  // damped frequency, Hz (fn·√(1 − ζ²))
};

struct Case {
    std::string name;
    std::string text;
    bool damped;
    std::vector<Mode> modes;  // ascending
};

std::vector<Case> Cases()
{
    std::vector<Case> cases;
    // GSL gensymmv of K = [3000 −2000 0; −2000 5000 −3000; 0 −3000 3000], M = diag(1, 2, 3).
    cases.push_back(
        {"chain of three masses", Chain(false), false, {{1.69930280301, 0}, {7.11762543417, 0}, {10.5403368818, 0}}});
    // GSL nonsymmv of the state matrix [0 I; −M⁻¹K −M⁻¹C], C = diag(5, 0, 8): fn = |λ|/2π, ζ = −Re λ/|λ|.
    cases.push_back(
        {"damped chain of three masses",
         Chain(true),
         true,
         {{1.6997648527, 0.0935997186342}, {7.12305130099, 0.0348107318517}, {10.5294449406, 0.0192828595337}}});
    // The undamped chain asked for its damped modes: the same frequencies without damping.
    cases.push_back({"undamped chain asked for damping",
                     Chain(false),
                     true,
                     {{1.69930280301, 0}, {7.11762543417, 0}, {10.5403368818, 0}}});
    // The first mass driven by a prescribed motion: the second swings alone on k2, √(2000/2) rad/s.
    cases.push_back({"chain with a prescribed motion",
                     kGround + Body("b1", 0, 0, 1, 1, 1e-2) + Body("b2", 0, 0, 2, 2, 1e-2) +
                         "joint j1 = translational(base, b1, cb1, ez);\n"
                         "joint j2 = translational(base, b2, cb2, ez);\n"
                         "force k1 = spring(base, O, b1, cb1, 1000 [N/m], s0 = 1 [m]);\n"
                         "force k2 = spring(b1, cb1, b2, cb2, 2000 [N/m], s0 = 1 [m]);\n"
                         "function move(t[s]) = 0.01 [m] * sin(3 [rad/s] * #t);\n"
                         "motion push = ideal2(move, j1.s, time);\n",
                     false,
                     {{std::sqrt(1000.0) / (2 * std::numbers::pi), 0}}});
    // A slider-crank with the crank (r = 0.1 m) upright: the rod translates, the slider moves r per radian, so
    // J = J_crank + (m_rod + m_slider)·r² = 0.0035 + 5·0.01 on a rotary spring of 10 N·m/rad. Under gravity the
    // pose is still at rest (V' = 0) and V'' = −g·(m_crank + m_rod)·r/2 softens the spring.
    const std::string crank = kGround +
                              "point A = point(0 [m], 0 [m], 0.1 [m]);\n"
                              "point B = point(0.282842712474619 [m], 0 [m], 0 [m]);\n" +
                              Body("crank", 0, 0, 0.05, 1, 1e-3) + "body crank < (A);\n" +
                              Body("rod", 0.1414213562373095, 0, 0.05, 2, 1e-2) + "body rod < (B);\n" +
                              Body("slider", 0.282842712474619, 0, 0, 3, 1e-3) +
                              "joint hinge = rotational(base, crank, O, ey);\n"
                              "joint pinA = rotational(crank, rod, A, ey);\n"
                              "joint pinB = rotational(rod, slider, B, ey);\n"
                              "joint guide = translational(base, slider, B, ex);\n"
                              "force tw = springRotary(base, O, ey, crank, O, 10 [N m/rad]);\n";
    cases.push_back({"slider-crank", crank, false, {{std::sqrt(10 / 0.0535) / (2 * std::numbers::pi), 0}}});
    cases.push_back({"slider-crank under gravity",
                     crank + kGravity,
                     false,
                     {{std::sqrt((10 - kG * 3 * 0.05) / 0.0535) / (2 * std::numbers::pi), 0}}});
    // A double pendulum of two 1 kg links (centres 1 m apart, 1e-3 kg·m² each) at its lowest point, GSL gensymmv
    // of K = diag(2g, g), M = [2.001 1; 1 1.001].
    cases.push_back({"double pendulum",
                     kGround + Body("l1", 0, 0, -1, 1, 1e-3) + Body("l2", 0, 0, -2, 1, 1e-3) +
                         "joint h1 = rotational(base, l1, O, ey);\n"
                         "joint h2 = rotational(l1, l2, cl1, ey);\n" +
                         kGravity,
                     false,
                     {{0.381377211998, 0}, {0.919751519746, 0}}});
    // The pendulum hinged on a 2 kg cart that slides along x on a spring of 100 N/m: GSL gensymmv of
    // K = diag(100, g), M = [3 1; 1 1.001] in the cart's shift and the swing.
    cases.push_back({"pendulum on a cart",
                     kGround + "point wall = point(-1 [m], 0 [m], 0 [m]);\nbody base < (wall);\n" +
                         Body("cart", 0, 0, 0, 2, 1e-2) + Body("arm", 0, 0, -1, 1, 1e-3) +
                         "joint rail = translational(base, cart, O, ex);\n"
                         "joint hinge = rotational(cart, arm, ccart, ey);\n"
                         "force k = spring(base, wall, cart, ccart, 100 [N/m], s0 = 1 [m]);\n" +
                         kGravity,
                     false,
                     {{0.470991733668, 0}, {1.18999967146, 0}}});
    // A hanging parallelogram four-bar (links of 1 m and 1 kg, the coupler translating): V'' = 2·m·g·L,
    // J = 2·(1e-3 + 0.25) + 1, with four hinges (redundant across the plane).
    cases.push_back({"four-bar", kHangingFourBar, false, {{std::sqrt(2 * kG / 1.502) / (2 * std::numbers::pi), 0}}});
    // A four-bar that is no parallelogram (ground pivots 2 m apart, crank 0.5 m, coupler 2 m, rocker 1 m, links of 1,
    // 2 and 1 kg with their centres halfway and 0.01 kg·m² each), built at its lowest pose under gravity: with the
    // coupler pin C from the crank angle φ by the intersection of two circles, V(φ) = g·Σ m·z_c has its minimum at
    // φ* (bisection of dV/dφ, by hand), the stiffness is V''(φ*) and the inertia Σ m·|dc/dφ|² + I·(dα/dφ)² over the
    // links' centres c and angles α (central differences of the closed-form pose).
    {
        const double a = 0.5, b = 2, c = 1, d = 2, links[3] = {1, 2, 1}, I = 0.01;
        // The centres' x, z and the links' angles at crank angle φ.
        auto pose = [&](double phi) {
            const double bx = a * std::cos(phi), bz = a * std::sin(phi), dx = d - bx, dz = -bz, l = std::hypot(dx, dz);
            const double along = (l * l + b * b - c * c) / (2 * l), h = std::sqrt(b * b - along * along);
            const double cx = bx + along * dx / l - h * dz / l, cz = bz + along * dz / l + h * dx / l;
            return std::vector<double>{bx / 2,
                                       bz / 2,
                                       (bx + cx) / 2,
                                       (bz + cz) / 2,
                                       (cx + d) / 2,
                                       cz / 2,
                                       phi,
                                       std::atan2(cz - bz, cx - bx),
                                       std::atan2(cz, cx - d),
                                       bx,
                                       bz,
                                       cx,
                                       cz};
        };
        auto potential = [&](double phi) {
            const std::vector<double> p = pose(phi);
            return kG * (links[0] * p[1] + links[1] * p[3] + links[2] * p[5]);
        };
        auto slope = [&](double phi) { return (potential(phi + 1e-6) - potential(phi - 1e-6)) / 2e-6; };
        double lo = -2, hi = -1.8;  // slope(lo) < 0 < slope(hi)
        for (int i = 0; i < 100; ++i)
            (slope(0.5 * (lo + hi)) < 0 ? lo : hi) = 0.5 * (lo + hi);
        const double rest = 0.5 * (lo + hi), h = 1e-4, e = 1e-6;
        const double stiffness = (potential(rest + h) - 2 * potential(rest) + potential(rest - h)) / (h * h);
        const std::vector<double> p = pose(rest), up = pose(rest + e), down = pose(rest - e);
        double inertia = 0;
        for (int i = 0; i < 3; ++i) {
            const double vx = (up[2 * i] - down[2 * i]) / (2 * e), vz = (up[2 * i + 1] - down[2 * i + 1]) / (2 * e),
                         w = (up[6 + i] - down[6 + i]) / (2 * e);
            inertia += links[i] * (vx * vx + vz * vz) + I * w * w;
        }
        auto point = [](const char* name, double x, double z) {
            char text[160];
            std::snprintf(text, sizeof text, "point %s = point(%.17g [m], 0 [m], %.17g [m]);\n", name, x, z);
            return std::string(text);
        };
        auto link = [&](const char* name, const char* centre, double x, double z, double m, const char* pin) {
            return std::string("body ") + name + " = body();\n" + point(centre, x, z) + "node n" + centre + " = node(" +
                   centre + ", 0 [rad], 0 [rad], 0 [rad]);\nMIP m" + centre + " = massNode(n" + centre + ", " +
                   std::to_string(m) + " [kg], rod);\nbody " + name + " < (" + pin + centre + ", n" + centre + ", m" +
                   centre + ");\n";
        };
        const std::string fourBar =
            kGround + kGravity + "point D = point(2 [m], 0 [m], 0 [m]);\nbody base < (D);\n" + point("B", p[9], p[10]) +
            point("C", p[11], p[12]) + "tensor rod = mainTensor(0.01 [kg m2], 0.01 [kg m2], 0.01 [kg m2]);\n" +
            link("crank", "cc", p[0], p[1], links[0], "B, ") + link("coupler", "bc", p[2], p[3], links[1], "C, ") +
            link("rocker", "rc", p[4], p[5], links[2], "") +
            "joint jA = rotational(base, crank, O, ey);\n"
            "joint jB = rotational(crank, coupler, B, ey);\n"
            "joint jC = rotational(coupler, rocker, C, ey);\n"
            "joint jD = rotational(base, rocker, D, ey);\n";
        cases.push_back({"four-bar at its lowest pose",
                         fourBar,
                         false,
                         {{std::sqrt(stiffness / inertia) / (2 * std::numbers::pi), 0}}});
    }
    // A chain of four links hanging from the ground, each a 0.7 kg point mass (3e-3 kg·m²) 0.5 m below the hinge it
    // hangs from, with a rotary damper of 0.05 N·m·s/rad at every hinge. In the links' angles θ the mass k sits at
    // depth Σ_{j≤k} L·θ_j sideways, so M = m·AᵀA + J·I (A_kj = L for j ≤ k), K = g·m·L·diag(4, 3, 2, 1) and
    // C = c·DᵀD over the relative angles D·θ: the frequencies of K φ = λ M φ (Eigen's generalised self-adjoint
    // solver) and the damped modes from the eigenvalues of the state matrix [0 I; −M⁻¹K −M⁻¹C] (Eigen's complex
    // solver): fn = |λ|/2π, ζ = −Re λ/|λ|.
    {
        constexpr int links = 4;
        const double L = 0.5, m = 0.7, J = 3e-3, c = 0.05;
        std::string chain = kGround + kGravity;
        Eigen::MatrixXd A = Eigen::MatrixXd::Zero(links, links), D = Eigen::MatrixXd::Zero(links, links),
                        K = Eigen::MatrixXd::Zero(links, links);
        for (int i = 0; i < links; ++i) {
            const std::string name = "l" + std::to_string(i + 1), up = i == 0 ? "base" : "l" + std::to_string(i);
            chain += Body(name, 0, 0, -L * (i + 1), m, J) + "joint h" + name + " = rotational(" + up + ", " + name +
                     ", " + (i == 0 ? "O" : "c" + up) + ", ey);\n" + "force d" + name + " = damperRotary(" + up + ", " +
                     (i == 0 ? "O" : "c" + up) + ", ey, " + name + ", " + (i == 0 ? "O" : "c" + up) +
                     ", 0.05 [N m s/rad]);\n";
            for (int j = 0; j <= i; ++j)
                A(i, j) = L;
            D(i, i) = 1;
            if (i > 0)
                D(i, i - 1) = -1;
            K(i, i) = kG * m * L * (links - i);
        }
        const Eigen::MatrixXd M = m * A.transpose() * A + J * Eigen::MatrixXd::Identity(links, links),
                              C = c * D.transpose() * D;
        const Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::MatrixXd> undamped(K, M);
        std::vector<Mode> swings;
        for (int i = 0; i < links; ++i)
            swings.push_back({std::sqrt(undamped.eigenvalues()[i]) / (2 * std::numbers::pi), 0});
        cases.push_back({"hanging chain of four links", chain, false, swings});
        Eigen::MatrixXd state = Eigen::MatrixXd::Zero(2 * links, 2 * links);
        state.topRightCorner(links, links).setIdentity();
        state.bottomLeftCorner(links, links) = -M.inverse() * K;
        state.bottomRightCorner(links, links) = -M.inverse() * C;
        const Eigen::ComplexEigenSolver<Eigen::MatrixXd> damped(state);
        std::vector<Mode> decays;
        for (int i = 0; i < 2 * links; ++i)
            if (const std::complex<double> lambda = damped.eigenvalues()[i]; lambda.imag() > 0)
                decays.push_back({std::abs(lambda) / (2 * std::numbers::pi), -lambda.real() / std::abs(lambda)});
        std::sort(decays.begin(), decays.end(), [](const Mode& a, const Mode& b) { return a.fn < b.fn; });
        cases.push_back({"hanging chain of four links, damped", chain, true, decays});
    }
    // A free 4 kg body at the meeting of three springs of 100 N/m along x, y and z: three equal frequencies
    // √(100/4) and three free turns, with and without damping.
    const std::string star = kGround +
                             "point ax = point(1 [m], 0 [m], 0 [m]);\n"
                             "point ay = point(0 [m], 1 [m], 0 [m]);\n"
                             "point az = point(0 [m], 0 [m], 1 [m]);\n"
                             "body base < (ax, ay, az);\n" +
                             Body("free", 0, 0, 0, 4, 1e-2) +
                             "force kx = spring(base, ax, free, cfree, 100 [N/m], s0 = 1 [m]);\n"
                             "force ky = spring(base, ay, free, cfree, 100 [N/m], s0 = 1 [m]);\n"
                             "force kz = spring(base, az, free, cfree, 100 [N/m], s0 = 1 [m]);\n";
    const double f5 = 5 / (2 * std::numbers::pi);
    for (const bool damped : {false, true})
        cases.push_back({damped ? "three equal frequencies, damped" : "three equal frequencies",
                         star,
                         damped,
                         {{f5, 0}, {f5, 0}, {f5, 0}}});
    // A damper of 4 N·s/m along x damps that one: ζ = c/(2·√(k·m)) = 0.1; the free turns stay out.
    cases.push_back({"three equal frequencies, one damped",
                     star + "force dx = damperTrans(base, ax, ex, free, cfree, 4 [N s/m]);\n",
                     true,
                     {{f5, 0}, {f5, 0}, {f5, 0.1}}});
    // A free 2 kg body hanging at rest from a spring of 200 N/m stretched to 1 m by its weight: up and down at
    // √(k/m), sideways as a pendulum of 1 m, √(g/1), twice; its turns are free.
    const std::string hanging =
        kGround + "point top = point(0 [m], 0 [m], 1 [m]);\nbody base < (top);\n" + Body("free", 0, 0, 0, 2, 1e-2) +
        "force kz = spring(base, top, free, cfree, 200 [N/m], s0 = 0.9019335 [m]);\n" + kGravity;
    for (const bool damped : {false, true})
        cases.push_back({damped ? "body hanging on a spring, damped" : "body hanging on a spring",
                         hanging,
                         damped,
                         {{std::sqrt(kG) / (2 * std::numbers::pi), 0},
                          {std::sqrt(kG) / (2 * std::numbers::pi), 0},
                          {10 / (2 * std::numbers::pi), 0}}});
    // A stiff mount: a 0.1 kg body (1e-4, 2e-4, 3e-4 kg·m²) at (0.1, 0.2, 0.3) m pulled by three stretched springs of
    // 1e7 N/m (and of 1e11 N/m, some 200 kHz) from the ground points on the axes, all acting at its centre: its turns
    // are free, its shifts stand on K = Σ k·e·eᵀ + T/L·(I − e·eᵀ) (T = k·(L − s0), e the unit vector to the anchor)
    // and the frequencies are the square roots of the eigenvalues of K/m (Eigen's self-adjoint solver on the 3x3 K).
    for (const double k : {1e7, 1e11}) {
        const Eigen::Vector3d centre(0.1, 0.2, 0.3);
        const double free[3] = {0.9, 0.8, 0.7};
        Eigen::Matrix3d K = Eigen::Matrix3d::Zero();
        std::string mount = kGround + Body("mount", centre.x(), centre.y(), centre.z(), 0.1, 1e-4);
        mount.replace(mount.find("mainTensor(0.0001 [kg m2], 0.0001 [kg m2], 0.0001 [kg m2])"),
                      std::string("mainTensor(0.0001 [kg m2], 0.0001 [kg m2], 0.0001 [kg m2])").size(),
                      "mainTensor(1e-4 [kg m2], 2e-4 [kg m2], 3e-4 [kg m2])");
        for (int i = 0; i < 3; ++i) {
            const Eigen::Vector3d anchor = Eigen::Matrix3d::Identity().col(i), d = anchor - centre;
            const double L = d.norm();
            const Eigen::Vector3d e = d / L;
            K += k * e * e.transpose() + k * (L - free[i]) / L * (Eigen::Matrix3d::Identity() - e * e.transpose());
            const std::string a = "a" + std::to_string(i);
            char text[256];
            std::snprintf(text, sizeof text,
                          "point %s = point(%d [m], %d [m], %d [m]);\nbody base < (%s);\n"
                          "force k%d = spring(base, %s, mount, cmount, %g [N/m], s0 = %.17g [m]);\n",
                          a.c_str(), i == 0, i == 1, i == 2, a.c_str(), i, a.c_str(), k, free[i]);
            mount += text;
        }
        const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver(K / 0.1);
        std::vector<Mode> modes;
        for (int i = 0; i < 3; ++i)
            modes.push_back({std::sqrt(solver.eigenvalues()[i]) / (2 * std::numbers::pi), 0});
        for (const bool damped : {false, true})
            cases.push_back({std::string(damped ? "stiff mount with free turns, damped, k = "
                                                : "stiff mount with free turns, k = ") +
                                 std::to_string(k),
                             mount, damped, modes});
    }
    // A 1000 kg body (400, 1500, 1800 kg·m²) on four upright springs 0.3 m below its centre, 20000 N/m at x = 1.2 m
    // and 25000 N/m at x = −1.5 m, y = ±0.8 m: roll √(Σk·y²/400) alone, bounce and pitch coupled (GSL gensymmv of
    // K = [90000 27000; 27000 170100], M = diag(1000, 1500)); sideways, fore and aft and yaw are free.
    std::string body = kGround + Body("car", 0, 0, 0, 1000, 1);
    body.replace(body.find("mainTensor(1 [kg m2], 1 [kg m2], 1 [kg m2])"),
                 std::string("mainTensor(1 [kg m2], 1 [kg m2], 1 [kg m2])").size(),
                 "mainTensor(400 [kg m2], 1500 [kg m2], 1800 [kg m2])");
    const struct {
        double x, y, k;
    } corners[] = {{1.2, 0.8, 20000}, {1.2, -0.8, 20000}, {-1.5, 0.8, 25000}, {-1.5, -0.8, 25000}};
    for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i), x = std::to_string(corners[i].x), y = std::to_string(corners[i].y);
        body += "point a" + n + " = point(" + x + " [m], " + y + " [m], -1.3 [m]);\nbody base < (a" + n + ");\n" +
                "point p" + n + " = point(" + x + " [m], " + y + " [m], -0.3 [m]);\nbody car < (p" + n + ");\n" +
                "force k" + n + " = spring(base, a" + n + ", car, p" + n + ", " + std::to_string(corners[i].k) +
                " [N/m], s0 = 1 [m]);\n";
    }
    for (const bool damped : {false, true})
        cases.push_back({damped ? "body on four springs, damped" : "body on four springs",
                         body,
                         damped,
                         {{1.3942394122, 0}, {1.79116684027, 0}, {12 / (2 * std::numbers::pi), 0}}});
    // A 2 kg body of 0.05 kg·m² hung by the same spring at a point 0.2 m above its centre: its lateral
    // shift x and tilt θ move that point by x + d·θ, the spring's tension T = m·g dropping with it, so that
    // V = T·((x + d·θ)²/(2L) + d·θ²/2) (GSL gensymmv of K = T·[1 d; d d² + d], M = diag(2, 0.05)), twice; the
    // turn about the spring is free.
    const std::string offCentre = kGround + "point top = point(0 [m], 0 [m], 1.2 [m]);\nbody base < (top);\n" +
                                  Body("free", 0, 0, 0, 2, 0.05) +
                                  "point p = point(0 [m], 0 [m], 0.2 [m]);\nbody free < (p);\n"
                                  "force kz = spring(base, top, free, p, 200 [N/m], s0 = 0.9019335 [m]);\n" +
                                  kGravity;
    for (const bool damped : {false, true})
        cases.push_back({damped ? "body hung off its centre, damped" : "body hung off its centre",
                         offCentre,
                         damped,
                         {{0.450720678407, 0},
                          {0.450720678407, 0},
                          {1.55882890075, 0},
                          {1.55882890075, 0},
                          {10 / (2 * std::numbers::pi), 0}}});
    // The pendulum (1 kg at 1 m, J = 1.001 kg·m² about the hinge) pulled down along the link by a spring of tension
    // T = 10 N from a point 2.5 m below the hinge to the link's middle (a = 0.5 m): the spring's length grows by
    // T·(a + a²/2)·θ²/2, so that the hinge's stiffness is m·g·L + T·(a + a²/2).
    cases.push_back({"pendulum pulled by a spring at its middle",
                     kGround + "point below = point(0 [m], 0 [m], -2.5 [m]);\nbody base < (below);\n" +
                         Body("arm", 0, 0, -1, 1, 1e-3) +
                         "point mid = point(0 [m], 0 [m], -0.5 [m]);\nbody arm < (mid);\n"
                         "joint hinge = rotational(base, arm, O, ey);\n"
                         "force pull = spring(base, below, arm, mid, 100 [N/m], s0 = 1.9 [m]);\n" +
                         kGravity,
                     false,
                     {{std::sqrt((kG + 0.625 * 10) / 1.001) / (2 * std::numbers::pi), 0}}});
    // The pendulum held at φ0 = 0.3 rad by a spring (100 N/m) pulling its middle (a = 0.5 m) sideways from an anchor
    // 2 m away, with the tension T = m·g·L·tan φ0 / a that holds it there: V'' = m·g·L·cos φ0 + k·a²·cos² φ0 +
    // T·(a·sin φ0 + a²·sin² φ0 / 2).
    {
        const double phi = 0.3, a = 0.5, T = kG * std::tan(phi) / a;
        const double stiffness = kG * std::cos(phi) + 100 * a * a * std::cos(phi) * std::cos(phi) +
                                 T * (a * std::sin(phi) + a * a * std::sin(phi) * std::sin(phi) / 2);
        char text[512];
        std::snprintf(text, sizeof text,
                      "point A = point(%.17g [m], 0 [m], %.17g [m]);\nbody base < (A);\n"
                      "point p = point(%.17g [m], 0 [m], %.17g [m]);\nbody arm < (p);\n"
                      "force pull = spring(base, A, arm, p, 100 [N/m], s0 = %.17g [m]);\n",
                      a * std::sin(phi) + 2, -a * std::cos(phi), a * std::sin(phi), -a * std::cos(phi), 2 - T / 100);
        cases.push_back({"pendulum held aside by a spring at its middle",
                         kGround + Body("arm", std::sin(phi), 0, -std::cos(phi), 1, 1e-3) + text +
                             "joint hinge = rotational(base, arm, O, ey);\n" + kGravity,
                         false,
                         {{std::sqrt(stiffness / 1.001) / (2 * std::numbers::pi), 0}}});
    }
    // The pendulum held at φ0 (tan φ0 = F·a / (m·g·L)) by a force of F = 10 N along x at its middle (a = 0.5 m).
    // Unlocked, the force keeps the ground's direction: V = −m·g·L·cos φ − F·a·sin φ, V'' = m·g·L·cos φ0 +
    // F·a·sin φ0. Locked, its direction turns with the link and its moment F·a stays: V'' = m·g·L·cos φ0.
    {
        const double F = 10, a = 0.5, phi = std::atan2(F * a, kG);
        char text[512];
        std::snprintf(text, sizeof text,
                      "point p = point(%.17g [m], 0 [m], %.17g [m]);\nbody arm < (p);\nscalar F = %.17g [N];\n",
                      a * std::sin(phi), -a * std::cos(phi), F);
        const std::string pendulum = kGround + Body("arm", std::sin(phi), 0, -std::cos(phi), 1, 1e-3) + text +
                                     "joint hinge = rotational(base, arm, O, ey);\n" + kGravity;
        cases.push_back(
            {"pendulum held aside by a force of fixed direction",
             pendulum + "force side = force(arm, p, ex, F, list(), fixing = unlock:);\n",
             false,
             {{std::sqrt((kG * std::cos(phi) + F * a * std::sin(phi)) / 1.001) / (2 * std::numbers::pi), 0}}});
        cases.push_back({"pendulum held aside by a force turning with it",
                         pendulum + "force side = force(arm, p, ex, F, list());\n",
                         false,
                         {{std::sqrt(kG * std::cos(phi) / 1.001) / (2 * std::numbers::pi), 0}}});
    }
    // A 2 kg body (1e-2 kg·m²) on a cylindrical joint along the skewed axis (1, 2, 3) through the origin, its
    // centre at (0.3, −0.2, 0.1), turned by a rotary spring of 1000 N·m/rad and damper of 0.5 N·m·s/rad: J =
    // 1e-2 + m·d², d² = |c|² − (c·u)² = 0.14 − 0.04/14. The slide along the axis is free: no mode of its own.
    const std::string sleeve = kGround + "vector skew = vector(1, 2, 3);\nbody base < (skew);\n" +
                               Body("b", 0.3, -0.2, 0.1, 2, 1e-2) +
                               "joint j = cylindrical(base, b, O, skew);\n"
                               "force tw = springRotary(base, O, skew, b, O, 1000 [N m/rad]);\n"
                               "force dm = damperRotary(base, O, skew, b, O, 0.5 [N m s/rad]);\n";
    const double J = 1e-2 + 2 * (0.14 - 0.04 / 14);
    for (const bool damped : {false, true})
        cases.push_back(
            {damped ? "sleeve on a skewed axis, damped" : "sleeve on a skewed axis",
             sleeve,
             damped,
             {{std::sqrt(1000 / J) / (2 * std::numbers::pi), damped ? 0.5 / (2 * std::sqrt(1000 * J)) : 0}}});
    // The pendulum (1 kg at 1 m, J = 1.001 kg·m² about the hinge) on a hinge whose axis is tilted by θ0 = 0.4 rad
    // out of the horizontal: it hangs in the plane across the axis, where gravity's share is g·cos θ0, and swings at
    // √(m·g·cos θ0·L / J).
    {
        const double tilt = 0.4;
        char axis[160];
        std::snprintf(axis, sizeof axis, "vector axis = vector(0, %.17g, %.17g);\nbody base < (axis);\n",
                      std::cos(tilt), std::sin(tilt));
        cases.push_back({"pendulum on a tilted hinge",
                         kGround + axis + Body("arm", 0, std::sin(tilt), -std::cos(tilt), 1, 1e-3) +
                             "joint hinge = rotational(base, arm, O, axis);\n" + kGravity,
                         false,
                         {{std::sqrt(kG * std::cos(tilt) / 1.001) / (2 * std::numbers::pi), 0}}});
    }
    // The same link standing upright on its hinge, held by a rotary spring of 20 N·m/rad: gravity takes m·g·L off
    // the spring's stiffness, √((20 − m·g·L) / J).
    cases.push_back({"inverted pendulum on a rotary spring",
                     kGround + Body("arm", 0, 0, 1, 1, 1e-3) + "joint hinge = rotational(base, arm, O, ey);\n" +
                         "force tw = springRotary(base, O, ey, arm, O, 20 [N m/rad]);\n" + kGravity,
                     false,
                     {{std::sqrt((20 - kG) / 1.001) / (2 * std::numbers::pi), 0}}});
    // A free body (1 kg, principal inertias 1, 2 and 3 kg·m²) whose node is turned by a quarter turn about z, on
    // rotary springs of 100, 200 and 300 N·m/rad about the ground's x, y and z and a spring of 1000 N/m of no free
    // length at its centre: about the ground's x and y it turns with its inertias about its y and x axes,
    // √(100/2), √(200/1) and √(300/3), and it shifts at √(1000/1) three times.
    {
        std::string turned = kGround + Body("b", 0, 0, 0, 1, 1);
        const std::string inertia = "mainTensor(1 [kg m2], 1 [kg m2], 1 [kg m2])",
                          node = "node nb = node(cb, 0 [rad], 0 [rad], 0 [rad])";
        turned.replace(turned.find(inertia), inertia.size(), "mainTensor(1 [kg m2], 2 [kg m2], 3 [kg m2])");
        turned.replace(turned.find(node), node.size(),
                       "node nb = node(cb, 0 [rad], 0 [rad], 1.5707963267948966 [rad])");
        turned += "force rx = springRotary(base, O, ex, b, O, 100 [N m/rad]);\n"
                  "force ry = springRotary(base, O, ey, b, O, 200 [N m/rad]);\n"
                  "force rz = springRotary(base, O, ez, b, O, 300 [N m/rad]);\n"
                  "force k = spring(base, O, b, cb, 1000 [N/m], s0 = 0 [m]);\n";
        const double shift = std::sqrt(1000.0) / (2 * std::numbers::pi);
        for (const bool damped : {false, true})
            cases.push_back({damped ? "turned principal axes, damped" : "turned principal axes",
                             turned,
                             damped,
                             {{std::sqrt(50.0) / (2 * std::numbers::pi), 0},
                              {10 / (2 * std::numbers::pi), 0},
                              {std::sqrt(200.0) / (2 * std::numbers::pi), 0},
                              {shift, 0},
                              {shift, 0},
                              {shift, 0}}});
    }
    // The 1000 kg body on its four upright springs with a damper beside each, 800 N·s/m at the front (x = 1.2 m) and
    // 1000 N·s/m at the rear (x = −1.5 m): roll is damped alone, ζ = Σc·y² / (2·√(Σk·y²·400)) = 0.24; bounce and
    // pitch are coupled through the damping as through the stiffness, C = [Σc −Σc·x; −Σc·x Σc·x²] = [3600 1080;
    // 1080 6804], from the eigenvalues λ of the state matrix [0 I; −M⁻¹K −M⁻¹C] (Eigen's complex solver): fn = |λ|/2π,
    // ζ = −Re λ/|λ|.
    {
        std::string damped = kGround + Body("car", 0, 0, 0, 1000, 1);
        damped.replace(damped.find("mainTensor(1 [kg m2], 1 [kg m2], 1 [kg m2])"),
                       std::string("mainTensor(1 [kg m2], 1 [kg m2], 1 [kg m2])").size(),
                       "mainTensor(400 [kg m2], 1500 [kg m2], 1800 [kg m2])");
        const struct {
            double x, y, k, c;
        } corners[] = {
            {1.2, 0.8, 20000, 800}, {1.2, -0.8, 20000, 800}, {-1.5, 0.8, 25000, 1000}, {-1.5, -0.8, 25000, 1000}};
        for (int i = 0; i < 4; ++i) {
            char text[512];
            std::snprintf(text, sizeof text,
                          "point a%d = point(%g [m], %g [m], -1.3 [m]);\nbody base < (a%d);\n"
                          "point p%d = point(%g [m], %g [m], -0.3 [m]);\nbody car < (p%d);\n"
                          "force k%d = spring(base, a%d, car, p%d, %g [N/m], s0 = 1 [m]);\n"
                          "force d%d = damperTrans(base, a%d, ez, car, p%d, %g [N s/m]);\n",
                          i, corners[i].x, corners[i].y, i, i, corners[i].x, corners[i].y, i, i, i, i, corners[i].k, i,
                          i, i, corners[i].c);
            damped += text;
        }
        Eigen::Matrix2d K, C, M;
        K << 90000, 27000, 27000, 170100;
        C << 3600, 1080, 1080, 6804;
        M << 1000, 0, 0, 1500;
        Eigen::Matrix4d state = Eigen::Matrix4d::Zero();
        state.topRightCorner<2, 2>().setIdentity();
        state.bottomLeftCorner<2, 2>() = -M.inverse() * K;
        state.bottomRightCorner<2, 2>() = -M.inverse() * C;
        const Eigen::ComplexEigenSolver<Eigen::Matrix4d> solver(state);
        std::vector<Mode> modes{{12 / (2 * std::numbers::pi), 0.24}};
        for (int i = 0; i < 4; ++i)
            if (const std::complex<double> lambda = solver.eigenvalues()[i]; lambda.imag() > 0)
                modes.push_back({std::abs(lambda) / (2 * std::numbers::pi), -lambda.real() / std::abs(lambda)});
        std::sort(modes.begin(), modes.end(), [](const Mode& a, const Mode& b) { return a.fn < b.fn; });
        cases.push_back({"body on four springs and dampers", damped, true, modes});
    }
    // A bifilar pendulum: a 2 kg bar (0.3 kg·m² about each axis) hung 1.2 m below two ground points 0.6 m apart, by
    // two links of fixed length and no mass (L = 1.2 m, d = 0.6 m): it swings both ways at √(g/L) and turns about
    // the vertical at √(m·g·d² / (4·J·L)); it turns freely about the line through its two points. Hung by two rods
    // of 0.1 kg (0.01 kg·m²) on spherical joints instead: each rod swings with the bar, so that the swings stand on
    // g·L·(m + mr) over m·L² + 2·(mr·L²/4 + Ir) and the turn on (m + mr)·g·d²/(4L) over J + 2·(mr·L²/4 + Ir)·d²/(4L²);
    // the rods' spins about their own lines are free.
    {
        const double d = 0.6, L = 1.2, m = 2, J = 0.3, mr = 0.1, Ir = 0.01, tp = 2 * std::numbers::pi;
        char text[512];
        std::snprintf(text, sizeof text,
                      "point A1 = point(%.17g [m], 0 [m], 0 [m]);\npoint A2 = point(%.17g [m], 0 [m], 0 [m]);\n"
                      "body base < (A1, A2);\n"
                      "point B1 = point(%.17g [m], 0 [m], %.17g [m]);\npoint B2 = point(%.17g [m], 0 [m], %.17g [m]);\n"
                      "body bar < (B1, B2);\n",
                      -d / 2, d / 2, -d / 2, -L, d / 2, -L);
        const std::string bar = kGround + Body("bar", 0, 0, -L, m, J) + text + kGravity;
        const double swing = std::sqrt(kG / L) / tp, turn = std::sqrt(m * kG * d * d / (4 * J * L)) / tp;
        cases.push_back({"bifilar pendulum",
                         bar + "joint s1 = sphericalSpherical(base, A1, bar, B1);\n"
                               "joint s2 = sphericalSpherical(base, A2, bar, B2);\n",
                         false,
                         {{turn, 0}, {swing, 0}, {swing, 0}}});
        const double rod = mr * L * L / 4 + Ir;
        const double rodSwing = std::sqrt(kG * L * (m + mr) / (m * L * L + 2 * rod)) / tp,
                     rodTurn = std::sqrt((m + mr) * kG * d * d / (4 * L) / (J + 2 * rod * d * d / (4 * L * L))) / tp;
        const std::string rods = bar + Body("r1", -d / 2, 0, -L / 2, mr, Ir) + Body("r2", d / 2, 0, -L / 2, mr, Ir) +
                                 "joint u1 = spherical(base, r1, A1);\njoint l1 = spherical(r1, bar, B1);\n"
                                 "joint u2 = spherical(base, r2, A2);\njoint l2 = spherical(r2, bar, B2);\n";
        for (const bool damped : {false, true})
            cases.push_back({damped ? "bifilar pendulum on rods, damped" : "bifilar pendulum on rods",
                             rods,
                             damped,
                             {{rodTurn, 0}, {rodSwing, 0}, {rodSwing, 0}}});
    }
    // A free 2 kg body (0.1 kg·m² about its centre at (0.5, 0, 0) m) turned about z by a rotary spring of 10 N·m/rad
    // and a rotary damper of 0.1 N·m·s/rad acting at the origin: a pure moment leaves its centre at rest, so that it
    // turns about its centre, √(k/I) = 10 rad/s, ζ = c/(2·√(k·I)) = 0.05; its shifts and other turns are free.
    const std::string spun =
        kGround + "body b = body();\npoint pb = point(0 [m], 0 [m], 0 [m]);\n"
                  "point cm = point(0.5 [m], 0 [m], 0 [m]);\nnode nb = node(cm, 0 [rad], 0 [rad], 0 [rad]);\n"
                  "tensor tb = mainTensor(0.1 [kg m2], 0.1 [kg m2], 0.1 [kg m2]);\n"
                  "MIP mb = massNode(nb, 2 [kg], tb);\nbody b < (pb, cm, nb, mb);\n"
                  "force rz = springRotary(base, O, ez, b, pb, 10 [N m/rad]);\n"
                  "force dz = damperRotary(base, O, ez, b, pb, 0.1 [N m s/rad]);\n";
    for (const bool damped : {false, true})
        cases.push_back({damped ? "free body on a rotary spring off its centre, damped"
                                : "free body on a rotary spring off its centre",
                         spun,
                         damped,
                         {{10 / (2 * std::numbers::pi), damped ? 0.05 : 0}}});
    return cases;
}

class ModelModes : public ProjectCommandTest {
protected:
    // The model in SI units on the ground "base" with the normal-modes command "modes", asked for damping or not.
    static std::string WithModes(const std::string& model, bool damped)
    {
        return "set units = SI;\n" + model + "set ground = base;\ncommand modes = normalModes(" +
               (damped ? "freqDamping = yesDamping:" : "") + ");\n";
    }
    // The condition change "change" that sets the turning rate of `body` relative to the ground "base" about
    // `axis` (a vector of the ground) to `rate` rad/s.
    static std::string SpunBy(const char* axis, const char* body, double rate)
    {
        char value[64];
        std::snprintf(value, sizeof value, "%.17g", rate);
        return std::string("condition turn = rotVelocity(base, ") + axis + ", " + body +
               ", 0 [rad/s], velComponents = oneComponent:, work = off:);\n"
               "scalar speed = " +
               value +
               " [rad/s];\n"
               "com_condition item = condValue(turn, speed);\n"
               "list items = list(item);\n"
               "command change = condChange(items);\n";
    }
    // Reads the text, fixes its model and runs its normal-modes command "modes" (after its condition change
    // "change" when `changeFirst`).
    void RunModes(const std::string& text, dmsComNormalModesUser*& modes, bool changeFirst = false)
    {
        ASSERT_EQ(Read(text), 0) << Last() << "\n" << text;
        modes = dynamic_cast<dmsComNormalModesUser*>(store->FindByName("modes"));
        ASSERT_NE(modes, nullptr);
        ASSERT_TRUE(store->FixModel()) << Last();
        if (changeFirst) {
            auto* change = dynamic_cast<dmsComCondChangeUser*>(store->FindByName("change"));
            ASSERT_NE(change, nullptr);
            ASSERT_TRUE(change->Verify());
            ASSERT_TRUE(change->Execute()) << Last();
        }
        ASSERT_TRUE(modes->Verify());
        ASSERT_TRUE(modes->Execute()) << Last();
    }
};

TEST_F(ModelModes, FrequenciesAndDampingRatiosOfMechanisms)
{
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        SetUp();
        dmsComNormalModesUser* modes = nullptr;
        ASSERT_NO_FATAL_FAILURE(RunModes(WithModes(c.text, c.damped), modes));
        std::vector<Mode> got;
        ASSERT_EQ(modes->undampedFrequencies.size(), modes->relativeDamping.size());
        ASSERT_EQ(modes->dampedFrequencies.size(), modes->relativeDamping.size());
        for (std::size_t i = 0; i < modes->undampedFrequencies.size(); ++i)
            got.push_back({modes->undampedFrequencies[i], modes->relativeDamping[i], modes->dampedFrequencies[i]});
        // Ascending frequency; equal frequencies by their damping.
        std::sort(got.begin(), got.end(), [](const Mode& a, const Mode& b) {
            return std::abs(a.fn - b.fn) > 1e-9 * std::max(a.fn, b.fn) ? a.fn < b.fn : a.zeta < b.zeta;
        });
        // Every case is checked, whichever failed before.
        EXPECT_EQ(got.size(), c.modes.size()) << (got.empty() ? 0.0 : got[0].fn);
        for (std::size_t i = 0; i < got.size() && i < c.modes.size(); ++i) {
            EXPECT_NEAR(got[i].fn, c.modes[i].fn, 1e-6 * c.modes[i].fn) << i;
            EXPECT_NEAR(got[i].zeta, c.modes[i].zeta, 1e-8) << i;
            EXPECT_NEAR(got[i].fd, c.modes[i].fn * std::sqrt(1 - c.modes[i].zeta * c.modes[i].zeta),
                        1e-6 * c.modes[i].fn)
                << i;
        }
        TearDown();
    }
}

// The shapes of the modes of two sliders (1 and 2 kg) on springs of 1000 N/m from the ground and 2000 N/m between
// them: K = [3000 −2000; −2000 2000], M = diag(1, 2), λ = 2000 ∓ √(3·10⁶), and the second slider moves
// (3000 − λ)/2000 times as far as the first. Undamped, each shape is of unit modal mass, m1·z1² + m2·z2² = 1; asked
// for damping (there is none), each shape is the same, real, of the length of a unit state eigenvector's
// displacement part. Nothing else moves or turns.
TEST_F(ModelModes, ModeShapesOfTwoSlidersAreTheEigenvectorsOfTheirChain)
{
    const std::string chain = kGround + Body("b1", 0, 0, 1, 1, 1e-2) + Body("b2", 0, 0, 2, 2, 1e-2) +
                              "joint j1 = translational(base, b1, cb1, ez);\n"
                              "joint j2 = translational(base, b2, cb2, ez);\n"
                              "force k1 = spring(base, O, b1, cb1, 1000 [N/m], s0 = 1 [m]);\n"
                              "force k2 = spring(b1, cb1, b2, cb2, 2000 [N/m], s0 = 1 [m]);\n";
    const double lambda[2] = {2000 - std::sqrt(3e6), 2000 + std::sqrt(3e6)};
    for (const bool damped : {false, true}) {
        SCOPED_TRACE(damped ? "damped" : "undamped");
        SetUp();
        dmsComNormalModesUser* modes = nullptr;
        ASSERT_NO_FATAL_FAILURE(RunModes(WithModes(chain, damped), modes));
        ASSERT_EQ(modes->undampedFrequencies.size(), 2u);
        ASSERT_EQ(modes->realShapes.size(), 4u);
        ASSERT_EQ(modes->imaginaryShapes.size(), 4u);
        for (std::size_t i = 0; i < 2; ++i) {
            const double f = modes->undampedFrequencies[i];
            const std::size_t mode = std::abs(f - std::sqrt(lambda[0]) / (2 * std::numbers::pi)) < 1e-6 ? 0 : 1;
            EXPECT_NEAR(f, std::sqrt(lambda[mode]) / (2 * std::numbers::pi), 1e-9) << i;
            const ModeShapeRecord *re = &modes->realShapes[2 * i], *im = &modes->imaginaryShapes[2 * i];
            const std::complex<double> z1(re[0].translation[2], im[0].translation[2]),
                z2(re[1].translation[2], im[1].translation[2]);
            ASSERT_GT(std::abs(z1), 1e-6) << i;
            const std::complex<double> ratio = z2 / z1;
            EXPECT_NEAR(ratio.real(), (3000 - lambda[mode]) / 2000, 1e-9) << i;
            EXPECT_NEAR(ratio.imag(), 0, 1e-9) << i;
            if (!damped) {
                EXPECT_NEAR(std::norm(z1) + 2 * std::norm(z2), 1, 1e-9) << i;
            }
            // Asked for damping, the shape is turned real (its larger motion forwards), so that the view shows it
            // whole at phase 0; it keeps the length 1/√(1 + ωn²) of a unit state eigenvector's displacement part.
            if (damped) {
                EXPECT_NEAR(z1.imag(), 0, 1e-12) << i;
                EXPECT_NEAR(z2.imag(), 0, 1e-12) << i;
                EXPECT_GT(std::max(z1.real(), z2.real()), 0) << i;
                EXPECT_NEAR(std::norm(z1) + std::norm(z2), 1 / (1 + lambda[mode]), 1e-12) << i;
            }
            for (const ModeShapeRecord* r : {re, re + 1, im, im + 1}) {
                EXPECT_EQ(r->modes.count(), 0);
                for (int k = 0; k < 3; ++k) {
                    EXPECT_NEAR(r->rotation[k], 0, 1e-12) << i;
                    if (k < 2) {
                        EXPECT_NEAR(r->translation[k], 0, 1e-12) << i;
                    }
                }
            }
        }
        TearDown();
    }
}

// Two 2 kg sliders between three springs of 800 N/m, without a damper, asked for their damped modes: √(k/m) and
// √(3·k/m) with a damping ratio of exactly 0 in the command and in its table, not the rounding of the eigenvalue
// solver (a ratio of −4e-18 would read as a mode that grows).
TEST_F(ModelModes, AMechanismWithoutDampersHasNoDampingInItsDampedModes)
{
    const std::string text = "set units = SI;\n" + kGround +
                             "point W = point(0 [m], 0 [m], 3 [m]);\nbody base < (W);\n" +
                             Body("b1", 0, 0, 1, 2, 1e-2) + Body("b2", 0, 0, 2, 2, 1e-2) +
                             "joint j1 = translational(base, b1, cb1, ez);\n"
                             "joint j2 = translational(base, b2, cb2, ez);\n"
                             "force k1 = spring(base, O, b1, cb1, 800 [N/m], s0 = 1 [m]);\n"
                             "force k2 = spring(b1, cb1, b2, cb2, 800 [N/m], s0 = 1 [m]);\n"
                             "force k3 = spring(b2, cb2, base, W, 800 [N/m], s0 = 1 [m]);\n"
                             "set ground = base;\ncommand modes = normalModes(freqDamping = yesDamping:);\n";
    dmsComNormalModesUser* modes = nullptr;
    ASSERT_NO_FATAL_FAILURE(RunModes(text, modes));
    ASSERT_EQ(modes->relativeDamping.size(), 2u);
    std::vector<double> fn = modes->undampedFrequencies;
    std::sort(fn.begin(), fn.end());
    EXPECT_NEAR(fn[0], 20 / (2 * std::numbers::pi), 1e-9);
    EXPECT_NEAR(fn[1], std::sqrt(3.0) * 20 / (2 * std::numbers::pi), 1e-9);
    for (const double zeta : modes->relativeDamping)
        EXPECT_EQ(zeta, 0.0);
    const std::string table = toUtf8(mekvora::test::readFile(tmp.path() / "project" / "modes.tbl"));
    for (const char* row : {"1\t", "2\t"}) {
        const std::size_t at = table.find(std::string("\n") + row);
        ASSERT_NE(at, std::string::npos) << table;
        const std::size_t end = table.find("\r\n", at + 1);
        EXPECT_EQ(table.substr(table.rfind('\t', end) + 1, end - table.rfind('\t', end) - 1), "0") << table;
    }
}

// The hanging parallelogram four-bar (links of 1 m and 1 kg, the coupler translating) pushed along x at the
// coupler's centre by a force of 2 N of fixed direction, with a rotary damper of 0.3 N·m·s/rad at the crank: in the
// crank's angle θ the loop is one swing of J = 1.502 kg·m² on 2·m·g·L, loaded by F·L, so that the coupler moves
// along x by L·|θ| = F·L² / |2·m·g·L − J·ω² + i·c·ω| (c = 0 without damping), at frequencies below, near and above
// its natural one (0.576 Hz).
TEST_F(ModelModes, AFourBarPushedAtItsCouplerRespondsAsOneSwing)
{
    const std::string loop = kHangingFourBar +
                             "scalar F = 2 [N];\n"
                             "force push = force(coupler, ccoupler, ex, F, list(), fixing = unlock:);\n"
                             "force dm = damperRotary(base, O, ey, crank, O, 0.3 [N m s/rad]);\n"
                             "sensor x = bodyDisplacement(base, O, ex, coupler, ccoupler);\n";
    for (const bool damped : {false, true}) {
        SCOPED_TRACE(damped ? "damped" : "undamped");
        SetUp();
        ASSERT_EQ(Read("set units = SI;\n" + loop +
                       "set ground = base;\ncommand vib = vibrationResponse(list(x), list(0.1 [Hz], 0.5 [Hz], "
                       "0.6 [Hz], 2 [Hz])" +
                       (damped ? ", freqDamping = yesDamping:" : "") + ");\n"),
                  0)
            << Last();
        auto* vib = dynamic_cast<dmsComVibration*>(store->FindByName("vib"));
        ASSERT_NE(vib, nullptr);
        ASSERT_TRUE(vib->Verify()) << Last();
        ASSERT_TRUE(store->FixModel()) << Last();
        ASSERT_TRUE(vib->Execute()) << Last();
        ASSERT_EQ(vib->response.size(), 4u);
        const double J = 1.502, k = 2 * kG, c = damped ? 0.3 : 0, F = 2, L = 1;
        for (std::size_t i = 0; i < 4; ++i) {
            const double w = 2 * std::numbers::pi * vib->frequencies[i];
            const double X = F * L * L / std::hypot(k - J * w * w, c * w);
            ASSERT_EQ(vib->response[i].size(), 1u);
            EXPECT_NEAR(vib->response[i][0], X, 1e-6 * X) << vib->frequencies[i];
        }
        TearDown();
    }
}

// A slider written in millimetres and grams (0.5 kg on 2 N/mm, 0.005 N·s/mm, its spring 1 mm too short) and its
// vibration command with frequencies in hertz, per minute and kilohertz written in place: the amplitudes are
// F/|k − m·ω² + i·c·ω| and ω times that, the same when the model is written back and read again.
TEST_F(ModelModes, AVibrationInMillimetresKeepsItsAmplitudesWrittenBack)
{
    const std::string model = "set units = SI;\n"
                              "body base = body();\n"
                              "point anchor = point(0 [mm], 0 [mm], 0 [mm]);\n"
                              "vector ez = vector(0, 0, 1);\n"
                              "body base < (anchor, ez);\n"
                              "body slider = body();\n"
                              "point centre = point(0 [mm], 0 [mm], 500 [mm]);\n"
                              "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
                              "tensor inertia = mainTensor(10 [g cm2], 10 [g cm2], 10 [g cm2]);\n"
                              "MIP m = massNode(cm, 500 [g], inertia);\n"
                              "body slider < (centre, cm, m);\n"
                              "joint slide = translational(base, slider, centre, ez);\n"
                              "force K = springTrans(base, anchor, ez, slider, centre, 2 [N/mm], s01 = 499 [mm]);\n"
                              "force D = damperTrans(base, anchor, ez, slider, centre, 0.005 [N s/mm]);\n"
                              "sensor x = bodyDisplacement(base, anchor, ez, slider, centre);\n"
                              "sensor v = transVelocity(base, ez, slider, centre);\n"
                              "set ground = base;\n"
                              "command vib = vibrationResponse(list(x, v), list(0.02 [kHz], 5 [Hz], 600 [1/min]), "
                              "freqDamping = yesDamping:);\n";
    const double k = 2000, m = 0.5, c = 5, F = 2;
    std::string text = model;
    for (const bool written : {false, true}) {
        SCOPED_TRACE(written ? "written back" : "as read");
        SetUp();
        ASSERT_EQ(Read(text), 0) << Last() << "\n" << text;
        auto* vib = dynamic_cast<dmsComVibration*>(store->FindByName("vib"));
        ASSERT_NE(vib, nullptr);
        ASSERT_TRUE(vib->Verify()) << Last();
        EXPECT_EQ(vib->frequencies, (std::vector<double>{5, 10, 20}));
        ASSERT_TRUE(store->FixModel()) << Last();
        ASSERT_TRUE(vib->Execute()) << Last();
        ASSERT_EQ(vib->response.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            const double w = 2 * std::numbers::pi * vib->frequencies[i];
            const double X = F / std::hypot(k - m * w * w, c * w);
            ASSERT_EQ(vib->response[i].size(), 2u);
            EXPECT_NEAR(vib->response[i][0], X, 1e-6 * X) << vib->frequencies[i];
            EXPECT_NEAR(vib->response[i][1], w * X, 1e-6 * w * X) << vib->frequencies[i];
        }
        store->ReleaseModel();
        text.clear();
        ASSERT_TRUE(modeltext::WriteModelText(text, *root, false)) << Last();
        TearDown();
    }
}

}  // namespace

namespace {

// A rotor (0.1 kg·m² across its axis z, 0.2 kg·m² about it) on a spherical joint at its centre, held against tilting
// by rotary springs of 100 N·m/rad about the ground's x and y, brought to a spin of Ω about z by a condition change:
// It·ω² ∓ Ip·Ω·ω − k = 0, so that its damped modes whirl forward at (Ip·Ω + √((Ip·Ω)² + 4·It·k)) / (2·It) and
// backward at (−Ip·Ω + √(…)) / (2·It), undamped; at rest both at √(k/It). Its spin is free.
TEST_F(ModelModes, ASpinningRotorWhirlsForwardAndBackward)
{
    const double It = 0.1, Ip = 0.2, k = 100;
    struct Axis {
        const char *tensor, *springs, *spin;
    };
    // The rotor's axis along z, and along x (its principal axes then not in the order of the ground's).
    const Axis axes[] = {
        {"0.1 [kg m2], 0.1 [kg m2], 0.2 [kg m2]",
         "force kx = springRotary(base, O, ex, rotor, cr, 100 [N m/rad]);\n"
         "force ky = springRotary(base, O, ey, rotor, cr, 100 [N m/rad]);\n",
         "ez"},
        {"0.2 [kg m2], 0.1 [kg m2], 0.1 [kg m2]",
         "force ky = springRotary(base, O, ey, rotor, cr, 100 [N m/rad]);\n"
         "force kz = springRotary(base, O, ez, rotor, cr, 100 [N m/rad]);\n",
         "ex"},
    };
    for (const Axis& axis : axes)
        for (const double spin : {0.0, 50.0, 120.0}) {
            SCOPED_TRACE(testing::Message() << spin << " about " << axis.spin);
            SetUp();
            const std::string text = kGround +
                                     "body rotor = body();\n"
                                     "point cr = point(0 [m], 0 [m], 0 [m]);\n"
                                     "node nr = node(cr, 0 [rad], 0 [rad], 0 [rad]);\n"
                                     "tensor tr = mainTensor(" +
                                     axis.tensor +
                                     ");\n"
                                     "MIP mr = massNode(nr, 3 [kg], tr);\n"
                                     "body rotor < (cr, nr, mr);\n"
                                     "joint ball = spherical(base, rotor, cr);\n" +
                                     axis.springs + SpunBy(axis.spin, "rotor", spin);
            dmsComNormalModesUser* modes = nullptr;
            ASSERT_NO_FATAL_FAILURE(RunModes(WithModes(text, true), modes, true));
            const double root = std::sqrt(Ip * Ip * spin * spin + 4 * It * k);
            std::vector<double> got = modes->dampedFrequencies;
            std::sort(got.begin(), got.end());
            ASSERT_EQ(got.size(), 2u);
            EXPECT_NEAR(got[0], (root - Ip * spin) / (2 * It) / (2 * std::numbers::pi), 1e-6);
            EXPECT_NEAR(got[1], (root + Ip * spin) / (2 * It) / (2 * std::numbers::pi), 1e-6);
            for (double z : modes->relativeDamping)
                EXPECT_NEAR(z, 0, 1e-9);
            TearDown();
        }
}

}  // namespace

namespace {

// The pendulum (1 kg at L = 1 m, J = 1.001 kg·m² about the hinge) linearised while it swings: J·φ̈ = −m·g·L·sin φ
// holds whatever its speed, so that at the angle φ0 it swings at √(m·g·L·cos φ0 / J) at 2 and at 5 rad/s as at rest,
// with and without damping. The tension its speed calls up in the rod is balanced by the turning of its path.
TEST_F(ModelModes, ASwingingPendulumKeepsTheFrequencyOfItsAngle)
{
    for (const double speed : {2.0, 5.0})
        for (const double phi : {0.0, 0.3})
            for (const bool damped : {false, true}) {
                SCOPED_TRACE(testing::Message() << speed << " rad/s at " << phi << (damped ? ", damped" : ""));
                SetUp();
                const std::string text = kGround + Body("arm", -std::sin(phi), 0, -std::cos(phi), 1, 1e-3) +
                                         "joint hinge = rotational(base, arm, O, ey);\n" + kGravity +
                                         SpunBy("ey", "arm", speed);
                dmsComNormalModesUser* modes = nullptr;
                ASSERT_NO_FATAL_FAILURE(RunModes(WithModes(text, damped), modes, true));
                ASSERT_EQ(modes->undampedFrequencies.size(), 1u);
                const double f = std::sqrt(kG * std::cos(phi) / 1.001) / (2 * std::numbers::pi);
                EXPECT_NEAR(modes->undampedFrequencies[0], f, 1e-6 * f);
                EXPECT_NEAR(modes->relativeDamping[0], 0, 1e-9);
                TearDown();
            }
}

}  // namespace

namespace {

// The hanging parallelogram four-bar (links of 1 m and 1 kg, the coupler translating) swinging at 2 rad/s: in the
// crank's angle θ it is one swing of constant J = 1.502 kg·m² on 2·m·g·L·sin θ, so that, whatever its speed, it swings
// at √(2·m·g·L·cos θ0 / J) at the angle θ0, without damping. Its four hinges hold three equations too many, so that
// the constraints' Jacobian has columns in the range of the others at every pose the motion passes.
TEST_F(ModelModes, ASwingingFourBarKeepsTheFrequencyOfItsAngle)
{
    for (const double theta : {0.0, 0.3})
        for (const bool damped : {false, true}) {
            SCOPED_TRACE(testing::Message() << theta << (damped ? ", damped" : ""));
            SetUp();
            const double s = std::sin(theta), c = std::cos(theta);
            auto num = [](double v) {
                char text[64];
                std::snprintf(text, sizeof text, "%.17g", v);
                return std::string(text);
            };
            const std::string loop = kGround + "point D = point(1 [m], 0 [m], 0 [m]);\nbody base < (D);\n" +
                                     "point B = point(" + num(-s) + " [m], 0 [m], " + num(-c) + " [m]);\n" +
                                     "point C = point(" + num(1 - s) + " [m], 0 [m], " + num(-c) + " [m]);\n" +
                                     Body("crank", -s / 2, 0, -c / 2, 1, 1e-3) + "body crank < (B);\n" +
                                     Body("coupler", 0.5 - s, 0, -c, 1, 1e-3) + "body coupler < (C);\n" +
                                     Body("rocker", 1 - s / 2, 0, -c / 2, 1, 1e-3) +
                                     "joint jA = rotational(base, crank, O, ey);\n"
                                     "joint jB = rotational(crank, coupler, B, ey);\n"
                                     "joint jC = rotational(coupler, rocker, C, ey);\n"
                                     "joint jD = rotational(base, rocker, D, ey);\n" +
                                     kGravity + SpunBy("ey", "crank", 2.0);
            dmsComNormalModesUser* modes = nullptr;
            ASSERT_NO_FATAL_FAILURE(RunModes(WithModes(loop, damped), modes, true));
            ASSERT_EQ(modes->undampedFrequencies.size(), 1u);
            const double f = std::sqrt(2 * kG * c / 1.502) / (2 * std::numbers::pi);
            EXPECT_NEAR(modes->undampedFrequencies[0], f, 1e-6 * f);
            EXPECT_NEAR(modes->relativeDamping[0], 0, 1e-9);
            TearDown();
        }
}

}  // namespace

namespace {

// A free 4 kg body at the meeting of three springs of 100 N/m along a triad turned by 0.7 rad about (1, 2, 3): three
// equal frequencies √(100/4) = 5 rad/s whose shapes are any three orthogonal shifts. Undamped they are of unit modal
// mass (m·|z|² = 1) and orthogonal; asked for damping (there is none) they are real, orthogonal and of the length
// of a unit state eigenvector's displacement part, 1/√(1 + 5²): three different shapes, none of them twice.
TEST_F(ModelModes, EqualFrequenciesHaveOrthogonalShapes)
{
    auto num = [](double v) {
        char text[64];
        std::snprintf(text, sizeof text, "%.17g", v);
        return std::string(text);
    };
    const Eigen::Matrix3d turn = Eigen::AngleAxisd(0.7, Eigen::Vector3d(1, 2, 3).normalized()).toRotationMatrix();
    std::string star = kGround;
    for (int k = 0; k < 3; ++k) {
        const std::string a = "a" + std::to_string(k);
        star += "point " + a + " = point(" + num(turn(0, k)) + " [m], " + num(turn(1, k)) + " [m], " + num(turn(2, k)) +
                " [m]);\nbody base < (" + a + ");\n";
    }
    star += Body("free", 0, 0, 0, 4, 1e-2);
    for (int k = 0; k < 3; ++k)
        star += "force k" + std::to_string(k) + " = spring(base, a" + std::to_string(k) +
                ", free, cfree, 100 [N/m], s0 = 1 [m]);\n";
    for (const bool damped : {false, true}) {
        SCOPED_TRACE(damped ? "damped" : "undamped");
        SetUp();
        dmsComNormalModesUser* modes = nullptr;
        ASSERT_NO_FATAL_FAILURE(RunModes(WithModes(star, damped), modes));
        ASSERT_EQ(modes->undampedFrequencies.size(), 3u);
        ASSERT_EQ(modes->realShapes.size(), 3u);
        Eigen::Matrix3cd shapes;
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(modes->undampedFrequencies[static_cast<std::size_t>(i)], 5 / (2 * std::numbers::pi), 1e-9);
            const ModeShapeRecord& re = modes->realShapes[static_cast<std::size_t>(i)];
            const ModeShapeRecord& im = modes->imaginaryShapes[static_cast<std::size_t>(i)];
            for (int c = 0; c < 3; ++c) {
                shapes(c, i) = {re.translation[c], im.translation[c]};
                EXPECT_NEAR(im.translation[c], 0, 1e-9) << i;
                EXPECT_NEAR(std::hypot(re.rotation[c], im.rotation[c]), 0, 1e-9) << i;
            }
        }
        const double length = damped ? 1 / 26.0 : 1 / 4.0;
        const Eigen::Matrix3cd gram = shapes.adjoint() * shapes;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(std::abs(gram(i, j)), i == j ? length : 0, 1e-9) << i << ", " << j;
        TearDown();
    }
}

}  // namespace
