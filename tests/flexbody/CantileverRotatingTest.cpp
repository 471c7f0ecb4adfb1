// The cantilever turning about its root: spun by a hub it keeps its first frequency (the modal equations carry
// no centrifugal stiffening), struck across its own spinning axis it swings in a plane fixed in space, and its
// mesh nodes move as points of a rigid body; swung as a pendulum from 60°, alone and with a tip body, it bends in
// its turning frame as the Euler force and its weight say, and keeps its energy with its centre of mass in CS0.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "tests/flexbody/CantileverModesFixture.h"

namespace {

using namespace cantilever_modes;
// The beam's length, not the length dimension that base/Unit.h names kLength as well.
using cantilever_modes::kLength;

// Welded to a hub that spins up to Ω = 30 rad/s, about y (the bending in z lies in the plane of the turn)
// or about z (the bending is across it). A real beam stiffens: Southwell's ω² = ω_1² + 0.193 Ω² in the
// plane (+3 %), ω_1² + 1.193 Ω² across it (+18 %); a first-order code that keeps the centrifugal load of the
// deflection but not the stiffening of the stretched beam softens in the plane, ω² = ω_1² − Ω² (−18 %).
// This body's modal equations carry neither: their quadratic velocity terms are the Coriolis coupling
// 2 q̇ (Σ m φ_i × φ_j)·ω and the deflection-free load ωᵀK_iω, both zero for bending in z about a hub on the
// beam's axis. So in either plane the beam, set swinging by the spin-up or by a pulse across the plane,
// swings at its first frequency ω_1 as it spins.
TEST_F(CantileverModesTest, ASpinningBeamKeepsItsFrequencyWithoutCentrifugalStiffening)
{
    const FeBeam& beam = Clamped();
    for (const char* axis : {"vector(0, 1, 0)", "vector(0, 0, 1)"}) {
        SCOPED_TRACE(axis);
        const std::string lines = std::string("vector ax = ") + axis +
                                  ";\njoint hinge = rotational(G, B.ID_1, P0, ax);\n"
                                  "function turn(t[s]) = 30 [rad/s] * (#t - 0.05 [s] * (1 - exp(0 - #t / 0.05 [s])));\n"
                                  "motion drive = ideal2(turn, hinge.gamma, time);\n"
                                  "point tip = point(1 [m], 0 [m], 0 [m]);\nvector down = vector(0, 0, -1);\n"
                                  "sensor s = (time - 0.3 [s]) / 0.005 [s];\nsensor load = 1 [N] * exp(0 - s * s);\n"
                                  "force F = force(B.ID_21, tip, down, load, list());\n"
                                  "command run = constRK4(1 [s], 0.0001 [s]);\n";
        ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]", lines)) << Last();
        std::vector<double> q1;
        BodyFrames frames;
        ASSERT_TRUE(RunAtTip(frames, FirstModalCoordinateInto(q1)));
        ASSERT_NEAR(frames.times.back(), 1.0, 1e-9);
        EXPECT_NEAR(length(frames.angularVelocities.back()), 30.0, 1e-6);
        const std::vector<double> crossings = Crossings(frames.times, q1, 0.4);
        ASSERT_GE(crossings.size(), 8u);
        EXPECT_NEAR(CrossingFrequency(crossings) / (beam.omega(0) / kTwoPi), 1.0, 1e-4);
        NextCase();
    }
}

// The beam with its four modes in z and the same four in y, spun up about its own axis (x) to Ω = 20 rad/s
// and struck across it. The modes' Coriolis coupling 2 q̇_j ω·Σ m φ_j × φ_i turns the first z- and y-modes
// into whirls of √(ω_1² + Ω²) ± Ω in the spinning frame (no centrifugal term of the deflection takes Ω² off
// ω_1², see above), so that in the ground's frame the pair swings in one fixed plane at √(ω_1² + Ω²): the
// first modes' deflection (q_y, q_z) turned by the spin angle keeps its direction. A coupling of the wrong
// sign or of transposed modes would turn that plane at 2Ω.
TEST_F(CantileverModesTest, ASpinningBeamStruckAcrossSwingsInAPlaneFixedInSpace)
{
    const FeBeam& beam = Clamped();
    AtomFlexData d = beam.Record(0);
    for (int c = 0; c < kModes; ++c) {
        d.frequencies.push_back(d.frequencies[static_cast<std::size_t>(c)]);
        d.selectedModes.push_back(kModes + c);
        for (int i = 0; i <= kElements; ++i) {
            // Bending in y: a slope turns the axis from x towards y, a rotation about z.
            d.modeShapeStorage.push_back(Vector6{{0, beam.w(i, c), 0, 0, 0, beam.psi(i, c)}});
            d.modalStressStorage.push_back(Vector6{});
        }
    }
    d.modeCount = d.selectedModeCount = 2 * kModes;
    d.UseOwnedModeShapes();
    d.UseOwnedModalStress();
    const double spin = 20;
    const std::string lines = "vector ax = vector(1, 0, 0);\njoint hinge = rotational(G, B.ID_1, P0, ax);\n"
                              "function turn(t[s]) = 20 [rad/s] * (#t - 0.05 [s] * (1 - exp(0 - #t / 0.05 [s])));\n"
                              "motion drive = ideal2(turn, hinge.gamma, time);\n"
                              "point tip = point(1 [m], 0 [m], 0 [m]);\nvector down = vector(0, 0, -1);\n"
                              "sensor s = (time - 0.4 [s]) / 0.005 [s];\nsensor load = 1 [N] * exp(0 - s * s);\n"
                              "force F = force(B.ID_21, tip, down, load, list());\n"
                              "command run = constRK4(1.5 [s], 0.0001 [s]);\n";
    ASSERT_TRUE(ReadBeam(std::move(d), "0 [rad]", lines)) << Last();
    std::vector<double> y, z;
    BodyFrames frames;
    ASSERT_TRUE(RunAtTip(frames, [&] {
        const double turned = std::atan2(body->orientation.element(2, 1), body->orientation.element(1, 1));
        const double qy = body->q.count() == 2 * kModes ? body->q[kModes] : std::nan("");
        const double qz = body->q.count() == 2 * kModes ? body->q[0] : std::nan("");
        y.push_back(qy * std::cos(turned) - qz * std::sin(turned));
        z.push_back(qy * std::sin(turned) + qz * std::cos(turned));
        return 0.0;
    }));
    ASSERT_NEAR(frames.times.back(), 1.5, 1e-9);
    EXPECT_NEAR(length(frames.angularVelocities.back()), spin, 1e-6);
    // The plane of the swing after the strike (its largest deflection), then the deflection along it and
    // across it.
    std::size_t first = 0, largest = 0;
    while (first < y.size() && frames.times[first] < 0.45)
        ++first;
    ASSERT_LT(first + 10, y.size());
    for (std::size_t i = first; i < y.size(); ++i)
        if (std::hypot(y[i], z[i]) > std::hypot(y[largest], z[largest]))
            largest = i;
    const double amplitude = std::hypot(y[largest], z[largest]);
    ASSERT_GT(amplitude, 1e-5);
    const double uy = y[largest] / amplitude, uz = z[largest] / amplitude;
    std::vector<double> along;
    double across = 0;
    for (std::size_t i = first; i < y.size(); ++i) {
        along.push_back(uy * y[i] + uz * z[i]);
        across = std::max(across, std::abs(uz * y[i] - uy * z[i]));
    }
    EXPECT_LT(across, 0.03 * amplitude);
    const std::vector<double> times(frames.times.begin() + static_cast<std::ptrdiff_t>(first), frames.times.end());
    const std::vector<double> crossings = Crossings(times, along, 0.0);
    ASSERT_GE(crossings.size(), 10u);
    EXPECT_NEAR(CrossingFrequency(crossings) / (std::sqrt(beam.omega(0) * beam.omega(0) + spin * spin) / kTwoPi), 1.0,
                1e-4);
}

// Spun up about the vertical through its root to Ω = 30 rad/s, the beam, whose modes bend it in z, stays
// straight: its mesh nodes at x run round at Ωx, and their acceleration is the centripetal −Ω²x along the
// beam, as a point of a rigid body. The accelerations are averaged over the last three steps (T = 3 h): the
// mean of −Ω² p over them is −Ω² p(t − T/2) shortened by sin(ΩT/2)/(ΩT/2).
TEST_F(CantileverModesTest, TheMeshNodesOfASpinningBeamMoveAsPointsOfARigidBody)
{
    const FeBeam& beam = Clamped();
    const std::string lines = "vector ax = vector(0, 0, 1);\njoint hinge = rotational(G, B.ID_1, P0, ax);\n"
                              "function turn(t[s]) = 30 [rad/s] * (#t - 0.05 [s] * (1 - exp(0 - #t / 0.05 [s])));\n"
                              "motion drive = ideal2(turn, hinge.gamma, time);\n"
                              "sensor_array tipMesh = sensorFLEX(B, 21);\n"
                              "sensor_array middleMesh = sensorFLEX(B, 11);\n"
                              "command run = constRK4(0.5 [s], 0.0001 [s]);\n";
    ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]", lines)) << Last();
    BodyFrames frames;
    struct Node {
        const char* array;
        double x;
        double p[2], v[2], a[2];
    } nodes[] = {{"tipMesh", 1.0, {}, {}, {}}, {"middleMesh", 0.5, {}, {}, {}}};
    ASSERT_TRUE(RunAtTip(frames, [&] {
        for (Node& n : nodes)
            for (int k = 0; k < 2; ++k) {
                n.p[k] = Output(n.array, k == 0 ? "posX" : "posY");
                n.v[k] = Output(n.array, k == 0 ? "velX" : "velY");
                n.a[k] = Output(n.array, k == 0 ? "accX" : "accY");
            }
        return 0.0;
    }));
    ASSERT_NEAR(frames.times.back(), 0.5, 1e-9);
    const double spin = 30 * (1 - std::exp(-10.0)), half = spin * 1.5e-4;
    for (const Node& n : nodes) {
        SCOPED_TRACE(n.array);
        const double px = n.p[0], py = n.p[1];
        EXPECT_NEAR(std::hypot(px, py), n.x, 1e-6);
        // Velocity Ω ez × p.
        EXPECT_NEAR(n.v[0], -spin * py, 1e-4 * spin * n.x);
        EXPECT_NEAR(n.v[1], spin * px, 1e-4 * spin * n.x);
        const double shorten = std::sin(half) / half, c = std::cos(half), s = std::sin(half);
        EXPECT_NEAR(n.a[0], -spin * spin * shorten * (c * px + s * py), 1e-4 * spin * spin * n.x);
        EXPECT_NEAR(n.a[1], -spin * spin * shorten * (c * py - s * px), 1e-4 * spin * spin * n.x);
    }
}

// Hinged about y at its root and let go 60° from hanging (gravity turned by α = 60° from the beam in the x-z
// plane), every mode damped at ζ = 0.05: the beam swings as the compound pendulum of its nodes,
// J = Σ m (x² + ρ²) and S = Σ m x, with the large swing's period 4 √(J/gS) K(sin(α/2)). In the frame turning
// with it, at a turn of the swing (θ̇ = 0, θ̈ = −g S sin φ / J, φ from hanging) each node carries g sin φ of
// its weight across the beam and the Euler force −θ̈ x, its rotary inertia −m ρ² θ̈ on the mode's turn
// −ψ: the modes rest at Ω² q_k = g sin φ (Σ m w_k − S/J Σ m (x w_k + ρ² ψ_k)), the tip at Σ w_tip q
// (the swing is slow beside the first mode: the modes' own inertia adds (f_swing/f_1)² cos φ ≈ 0.2 %).
// Under the explicit method and the second-order implicit ones; the explicit step is below the stability
// limit of the hinged body's stiffest coupled mode (near 670 Hz, overdamped at ζ = 0.05), which a step of
// 5e-4 s is not.
TEST_F(CantileverModesTest, ASwingingBeamBendsInItsTurningFrameAsTheEulerForceAndWeightSay)
{
    const FeBeam& beam = Clamped();
    const double g = 9.80665, alpha = std::numbers::pi / 3;
    double j = 0, s = 0;
    Eigen::VectorXd weight = Eigen::VectorXd::Zero(kModes), euler = Eigen::VectorXd::Zero(kModes);
    for (int n = 0; n <= kElements; ++n) {
        const double x = kLength * n / kElements, mn = beam.masses[static_cast<std::size_t>(n)];
        j += mn * (x * x + kRho * kRho);
        s += mn * x;
        for (int c = 0; c < kModes; ++c) {
            weight(c) += mn * beam.w(n, c);
            euler(c) += mn * (x * beam.w(n, c) + kRho * kRho * beam.psi(n, c));
        }
    }
    const double period = 4 * std::sqrt(j / (g * s)) * std::comp_ellint_1(std::sin(alpha / 2));
    for (const char* run :
         {"constRK4(4 [s], 0.00025 [s])", "constGear(4 [s], 0.002 [s], 2)", "constPARK(4 [s], 0.002 [s], 2)"}) {
        SCOPED_TRACE(run);
        const std::string lines = "vector ey = vector(0, 1, 0);\njoint H = rotational(G, B.ID_1, P0, ey);\n"
                                  "vector hanging = vector(0.5, 0, -0.86602540378443865);\n"
                                  "gravity earth = parallel(hanging);\n"
                                  "command run = " +
                                  std::string(run) + ";\n";
        ASSERT_TRUE(ReadBeam(beam.Record(0.05), "0 [rad]", lines)) << Last();
        const auto* root = dynamic_cast<const dmsBodyNode*>(body->FindChild("ID_1"));
        ASSERT_NE(root, nullptr);
        std::vector<double> tipDeflection;
        BodyFrames frames;
        ASSERT_TRUE(RunAtTip(frames, [&] {
            double u = 0;
            for (int c = 0; c < kModes && c < body->q.count(); ++c)
                u += beam.w(kElements, c) * body->q[c];
            tipDeflection.push_back(u);
            const Matrix3& r = root->globalFrame().axes;
            return std::atan2(-r.element(2, 0), r.element(0, 0)) - alpha;
        }));
        ASSERT_NEAR(frames.times.back(), 4.0, 1e-9);
        const std::vector<double> crossings = Crossings(frames.times, frames.probes, 0.0);
        ASSERT_GE(crossings.size(), 4u);
        EXPECT_NEAR(2 * (crossings.back() - crossings.front()) / static_cast<double>(crossings.size() - 1) / period,
                    1.0, 5e-4);
        // The turns after 1.5 s, where the modes' start at the release has died away (e^(−ζ ω_1 t) < 2e-2).
        int turns = 0;
        for (std::size_t i = 1; i + 1 < frames.times.size(); ++i) {
            const double w = frames.angularVelocities[i].y, next = frames.angularVelocities[i + 1].y;
            if (frames.times[i] < 1.5 || (w < 0) == (next < 0))
                continue;
            const double phi = frames.probes[i];
            EXPECT_NEAR(std::abs(phi), alpha, 2e-3) << frames.times[i];
            double expected = 0;
            for (int c = 0; c < kModes; ++c)
                expected += beam.w(kElements, c) * g * std::sin(phi) * (weight(c) - s / j * euler(c)) /
                            (beam.omega(c) * beam.omega(c));
            EXPECT_NEAR(tipDeflection[i] / expected, 1.0, 0.005) << frames.times[i];
            ++turns;
        }
        EXPECT_GE(turns, 2);
        NextCase();
    }
}

// The swinging beam of the test above with a rigid body of 0.5 kg (inertia 1e-3 kg·m²) welded to its tip
// node, its centre e = 0.1 m beyond the tip: the compound pendulum now has J = Σ m (x² + ρ²) + m_t x_t² + J_t
// and S = Σ m x + m_t x_t (x_t = L + e), and at the turns the body adds its weight and Euler force on its
// centre, which moves by a_k = w_k + e ψ_k per mode, and its rotary inertia on its turn −ψ:
// Ω² q_k = g sin φ (Σ m w_k + m_t a_k − S/J (Σ m (x w_k + ρ² ψ_k) + m_t x_t a_k + J_t ψ_k)) of the reduced
// system (the modes' inertia adds up to (f_swing/f_1)² cos φ ≈ 0.8 %, the swing at 0.48 Hz and the first
// mode with the body near 4 Hz; 0.4 % is seen). Under Gear and Park at 2 ms.
TEST_F(CantileverModesTest, ASwingingBeamWithATipBodyBendsAsTheReducedSystemSays)
{
    const FeBeam& beam = Clamped();
    const double g = 9.80665, alpha = std::numbers::pi / 3, tipMass = 0.5, tipInertia = 1e-3, e = 0.1;
    const double xt = kLength + e;
    double j = tipMass * xt * xt + tipInertia, s = tipMass * xt;
    Eigen::VectorXd weight = Eigen::VectorXd::Zero(kModes), euler = Eigen::VectorXd::Zero(kModes), a(kModes),
                    psi(kModes);
    for (int c = 0; c < kModes; ++c) {
        psi(c) = beam.psi(kElements, c);
        a(c) = beam.w(kElements, c) + e * psi(c);
        weight(c) = tipMass * a(c);
        euler(c) = tipMass * xt * a(c) + tipInertia * psi(c);
    }
    for (int n = 0; n <= kElements; ++n) {
        const double x = kLength * n / kElements, mn = beam.masses[static_cast<std::size_t>(n)];
        j += mn * (x * x + kRho * kRho);
        s += mn * x;
        for (int c = 0; c < kModes; ++c) {
            weight(c) += mn * beam.w(n, c);
            euler(c) += mn * (x * beam.w(n, c) + kRho * kRho * beam.psi(n, c));
        }
    }
    // The quasi-static rest of the modes is Ω⁻² f, f the loads above.
    const Eigen::MatrixXd k = ModalStiffness(beam);
    const double period = 4 * std::sqrt(j / (g * s)) * std::comp_ellint_1(std::sin(alpha / 2));
    for (const char* run : {"constGear(4 [s], 0.002 [s], 2)", "constPARK(4 [s], 0.002 [s], 2)"}) {
        SCOPED_TRACE(run);
        const std::string lines = "vector ey = vector(0, 1, 0);\njoint H = rotational(G, B.ID_1, P0, ey);\n"
                                  "vector hanging = vector(0.5, 0, -0.86602540378443865);\n"
                                  "gravity earth = parallel(hanging);\n"
                                  "point cm = point(1.1 [m], 0 [m], 0 [m]);\n"
                                  "node tipCm = node(cm, 0 [rad], 0 [rad], 0 [rad]);\n"
                                  "tensor tipInertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
                                  "MIP tipMass = massNode(tipCm, 0.5 [kg], tipInertia);\n"
                                  "body tipBody = body();\n"
                                  "body tipBody < (cm, tipCm, tipMass);\n"
                                  "joint W = rigid(list(B.ID_21, tipBody));\n"
                                  "command run = " +
                                  std::string(run) + ";\n";
        ASSERT_TRUE(ReadBeam(beam.Record(0.05), "0 [rad]", lines)) << Last();
        const auto* root = dynamic_cast<const dmsBodyNode*>(body->FindChild("ID_1"));
        ASSERT_NE(root, nullptr);
        std::vector<Eigen::VectorXd> q;
        BodyFrames frames;
        ASSERT_TRUE(RunAtTip(frames, [&] {
            Eigen::VectorXd now = Eigen::VectorXd::Zero(kModes);
            for (int c = 0; c < kModes && c < body->q.count(); ++c)
                now(c) = body->q[c];
            q.push_back(now);
            const Matrix3& r = root->globalFrame().axes;
            return std::atan2(-r.element(2, 0), r.element(0, 0)) - alpha;
        }));
        ASSERT_NEAR(frames.times.back(), 4.0, 1e-9);
        const std::vector<double> crossings = Crossings(frames.times, frames.probes, 0.0);
        ASSERT_GE(crossings.size(), 4u);
        EXPECT_NEAR(2 * (crossings.back() - crossings.front()) / static_cast<double>(crossings.size() - 1) / period,
                    1.0, 5e-4);
        int turns = 0;
        for (std::size_t i = 1; i + 1 < frames.times.size(); ++i) {
            const double w = frames.angularVelocities[i].y, next = frames.angularVelocities[i + 1].y;
            if (frames.times[i] < 2.0 || (w < 0) == (next < 0))
                continue;
            const double phi = frames.probes[i];
            EXPECT_NEAR(std::abs(phi), alpha, 2e-3) << frames.times[i];
            const Eigen::VectorXd rest = k.ldlt().solve(g * std::sin(phi) * (weight - s / j * euler));
            EXPECT_NEAR(a.dot(q[i]) / a.dot(rest), 1.0, 0.01) << frames.times[i];
            ++turns;
        }
        EXPECT_GE(turns, 2);
        NextCase();
    }
}

// Undamped, hinged at its root and let go 60° from hanging with the mass matrix following the deformation,
// the beam keeps its energy: the kinetic energy Ek and strain energy Eu of its sensors and the potential
// −m g·c of its weight at its centre of mass c, which CS0 follows as the beam swings and bends, sum to the
// energy at the release (−m g·c₀, Ek and Eu zero) while Ek rises to m g of the fall (1.9 J).
TEST_F(CantileverModesTest, ASwingingBeamKeepsItsEnergyWithItsCentreOfMassInCs0)
{
    const FeBeam& beam = Clamped();
    const std::string lines = "vector ey = vector(0, 1, 0);\njoint H = rotational(G, B.ID_1, P0, ey);\n"
                              "vector hanging = vector(0.5, 0, -0.86602540378443865);\n"
                              "gravity earth = parallel(hanging);\n"
                              "command run = constRK4(1.2 [s], 0.00025 [s]);\n";
    ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]", lines, ", massModel = linearMass:")) << Last();
    auto* ek = dynamic_cast<dmsSensor*>(body->FindChild("Ek"));
    auto* eu = dynamic_cast<dmsSensor*>(body->FindChild("Eu"));
    dmsNodeFlexCS0* cs0 = body->CS0();
    ASSERT_TRUE(ek && eu && cs0);
    const double g = 9.80665, m = kRhoA * kLength;
    const Vector3 gv{0.5 * g, 0, -0.86602540378443865 * g};
    std::vector<double> energy, kinetic;
    BodyFrames frames;
    ASSERT_TRUE(RunAtTip(frames, [&] {
        double k = std::nan(""), u = std::nan("");
        ek->Value(k);
        eu->Value(u);
        cs0->BringUpToDate();
        energy.push_back(k + u - m * dot(gv, cs0->get_LSK_in_SKP().origin));
        kinetic.push_back(k);
        return 0.0;
    }));
    ASSERT_NEAR(frames.times.back(), 1.2, 1e-9);
    // The centre of mass starts at L/2 along the beam: the weight's potential −m g (L/2) cos 60°.
    const double start = -m * g * kLength / 2 * 0.5;
    EXPECT_NEAR(energy.front(), start, 1e-9);
    EXPECT_NEAR(*std::max_element(kinetic.begin(), kinetic.end()) / (m * g * kLength / 2 * 0.5), 1.0, 2e-3);
    for (std::size_t i = 0; i < energy.size(); ++i)
        ASSERT_NEAR(energy[i], start, 1e-7) << frames.times[i];
}

}  // namespace
