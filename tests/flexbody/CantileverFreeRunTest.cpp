// The cantilever free in space in runs: falling under gravity it does not bend, under the explicit and the
// implicit methods, though its clamped-root modes couple with its rigid motion; struck at the tip it keeps the
// work done on it; spun and struck it rolls about its axis only as its nodes' rotary inertia tilts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "tests/flexbody/CantileverModesFixture.h"

namespace {

using namespace cantilever_modes;
// The beam's length, not the length dimension that base/Unit.h names kLength as well.
using cantilever_modes::kLength;

// Free in space under gravity, the beam falls as one body: every particle takes g, so the body does not
// bend, although its clamped-root modes are not orthogonal to its rigid translation (Σ m φ ≠ 0): the
// modal force of the weight and the modal inertia of the fall cancel. The tip node falls by g t²/2, its
// mesh sensor moves at g t with the acceleration g, and the kinetic energy is ½ m (g t)².
TEST_F(CantileverModesTest, FallingFreelyTheBeamDoesNotBend)
{
    const FeBeam& beam = Clamped();
    const double g = 9.80665;
    const std::string lines = "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n"
                              "sensor_array tipMesh = sensorFLEX(B, 21);\n"
                              "command run = constRK4(0.5 [s], 0.0001 [s]);\n";
    ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]", lines)) << Last();
    auto* velZ = dynamic_cast<dmsSensor*>(store->FindByName("tipMesh")->FindChild("velZ"));
    auto* accZ = dynamic_cast<dmsSensor*>(store->FindByName("tipMesh")->FindChild("accZ"));
    auto* ek = dynamic_cast<dmsSensor*>(body->FindChild("Ek"));
    ASSERT_TRUE(velZ && accZ && ek);
    double kinetic = 0, acceleration = 0;
    double largestQ = 0;
    std::vector<double> speeds;
    BodyFrames frames;
    ASSERT_TRUE(RunAtTip(frames, [&] {
        for (int k = 0; k < body->ModeCount(); ++k)
            largestQ = std::max(largestQ, std::abs(body->q[k]));
        double v = 0;
        speeds.push_back(velZ->Value(v) ? v : std::nan(""));
        kinetic = ek->Value(v) ? v : std::nan("");
        acceleration = accZ->Value(v) ? v : std::nan("");
        return body->FindChild("ID_21")
                   ? dynamic_cast<const dmsBodyNode*>(body->FindChild("ID_21"))->globalFrame().origin.z
                   : std::nan("");
    }));
    const double t = frames.times.back();
    ASSERT_NEAR(t, 0.5, 1e-9);
    EXPECT_NEAR(frames.probes.back(), -g * t * t / 2, 1e-9);
    EXPECT_NEAR(speeds.back(), -g * t, 1e-9);
    EXPECT_NEAR(acceleration, -g, 1e-6);
    // Ek = ½ m (g t)², m = ρA L.
    EXPECT_NEAR(kinetic / (0.5 * kRhoA * kLength * g * g * t * t), 1.0, 1e-9);
    // A tip deflection of 1 µm needs q ≈ 1e-6 / φ_tip.
    EXPECT_LT(largestQ, 1e-9 / std::abs(beam.w(kElements, 0)));
}

// The same fall under the implicit methods: the Newton matrix takes the coupling of the modes with the rigid
// motion (the mass matrix's off-diagonal rows), so the modes stay at rest and the tip falls by g t²/2, which
// Gear and Park meet exactly (a motion of constant acceleration; their implicit Euler start-up steps leave
// below 1e-6 of it at h = 1e-3 s, automatic Park's a few 1e-6) and implicit Euler with its lag of h·t/2 on the
// t²/2 (at t = 0.5 s, 4e-3 of it at h = 2e-3 s).
TEST_F(CantileverModesTest, FallingFreelyUnderTheImplicitMethodsTheBeamDoesNotBend)
{
    const FeBeam& beam = Clamped();
    const double g = 9.80665;
    const struct {
        const char* run;
        double tolerance;  // relative, on the fall
    } cases[] = {
        {"constGear(0.5 [s], 0.001 [s], 2)", 1e-6},
        {"constPARK(0.5 [s], 0.001 [s], 2)", 1e-6},
        {"autoPARK(0.5 [s], 0.002 [s], 4, 0.000001 [s], 0.01 [s], 0.000001, 0.000001)", 1e-5},
        {"implicitEULER(0.5 [s], 0.002 [s])", 4.5e-3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.run);
        const std::string lines = "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n"
                                  "command run = " +
                                  std::string(c.run) + ";\n";
        ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]", lines)) << Last();
        const auto* tip = dynamic_cast<const dmsBodyNode*>(body->FindChild("ID_21"));
        ASSERT_NE(tip, nullptr);
        double largestQ = 0;
        BodyFrames frames;
        ASSERT_TRUE(RunAtTip(frames, [&] {
            for (int k = 0; k < body->ModeCount(); ++k)
                largestQ = std::max(largestQ, std::abs(body->q[k]));
            return tip->globalFrame().origin.z;
        }));
        ASSERT_EQ(body->ModeCount(), kModes);
        const double t = frames.times.back();
        ASSERT_NEAR(t, 0.5, 1e-9);
        EXPECT_NEAR(frames.probes.back() / (-g * t * t / 2), 1.0, c.tolerance);
        EXPECT_NEAR(tip->globalFrame().origin.x, kLength, 1e-9);
        // A tip deflection of 1 nm needs q ≈ 1e-9 / φ_tip.
        EXPECT_LT(largestQ, 1e-9 / std::abs(beam.w(kElements, 0)));
        NextCase();
    }
}

// Free in space and undamped, the beam is struck down at the tip by a short smooth pulse F(t): afterwards
// Ek + Eu stays constant, and equals the work ∫ F·v_tip dt done on it. With its free-free modes, and with
// its clamped-root modes (which couple with its rigid motion) when the mass matrix follows the
// deformation linearly.
TEST_F(CantileverModesTest, StruckFreeTheBeamKeepsTheWorkDoneOnIt)
{
    for (bool clamped : {true, false}) {
        SCOPED_TRACE(clamped ? "clamped-root modes" : "free-free modes");
        const FeBeam& beam = clamped ? Clamped() : Free();
        const std::string keys = clamped ? ", massModel = linearMass:" : "";
        const std::string lines = "point tip = point(1 [m], 0 [m], 0 [m]);\nvector down = vector(0, 0, -1);\n"
                                  "sensor s = (time - 0.02 [s]) / 0.005 [s];\nsensor load = 1 [N] * exp(0 - s * s);\n"
                                  "force F = force(B.ID_21, tip, down, load, list());\n"
                                  "sensor_array tipMesh = sensorFLEX(B, 21);\n"
                                  "command run = constRK4(0.3 [s], 0.00002 [s]);\n";
        ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]", lines, keys)) << Last();
        auto* ek = dynamic_cast<dmsSensor*>(body->FindChild("Ek"));
        auto* eu = dynamic_cast<dmsSensor*>(body->FindChild("Eu"));
        auto* load = dynamic_cast<dmsSensor*>(store->FindByName("load"));
        auto* velZ = dynamic_cast<dmsSensor*>(store->FindByName("tipMesh")->FindChild("velZ"));
        ASSERT_TRUE(ek && eu && load && velZ);
        std::vector<double> energy, power;
        BodyFrames frames;
        ASSERT_TRUE(RunAtTip(frames, [&] {
            double k = 0, u = 0, f = 0, v = 0;
            const bool a = ek->Value(k), b = eu->Value(u), c = load->Value(f), d = velZ->Value(v);
            energy.push_back(a && b ? k + u : std::nan(""));
            power.push_back(c && d ? -f * v : std::nan(""));
            return 0.0;
        }));
        double work = 0, low = 1e300, high = -1e300;
        for (std::size_t i = 1; i < frames.times.size(); ++i) {
            work += 0.5 * (power[i] + power[i - 1]) * (frames.times[i] - frames.times[i - 1]);
            if (frames.times[i] > 0.1) {
                low = std::min(low, energy[i]);
                high = std::max(high, energy[i]);
            }
        }
        ASSERT_GT(work, 0.0);
        EXPECT_LT((high - low) / high, 1e-6);
        EXPECT_NEAR(energy.back() / work, 1.0, 1e-6);
        NextCase();
    }
}

// Free in space with its clamped-root modes, spun about z by a push across it at the tip and then struck
// along z: no force has a moment about the beam's own axis x (they act on it, along y and z), and the roll
// row of the mass matrix holds J_xx = Σ m ρ² alone (the first moment lies along x, the modes' couplings
// Σ m x × φ + Σ m ρ² θ along y). The Coriolis forces 2 m ω × u̇ of the bending nodes, on the axis, have the
// moment Σ m x × (2 ω × u̇) = −2 Σ q̇_k (Σ m x̃ φ̃_k) ω, with no roll part for ω across the axis. What rolls
// the beam is the nodes' own rotary inertia m ρ², tilted by the bending at θ̇ = Σ q̇_k θ_k beside the spin:
// J_xx ω̇_x = ω_z Σ q̇_k B_k with B_k = Σ m ρ² θ_k,y, so ω_x = ω_z Σ q_k B_k / J_xx, the spin times the
// nodes' mean tilt. With the shapes' rotations left out the roll stays 0. A moment ω × Σ q̇_k (Σ m x × φ_k)
// in place of the rotary one rolled the light beam at rad/s.
TEST_F(CantileverModesTest, SpunAndStruckFreeTheBeamRollsOnlyWithItsNodesTilt)
{
    const FeBeam& beam = Clamped();
    double inertia = 0, roll = 0;
    std::vector<double> tilt(kModes, 0.0);
    for (int j = 0; j <= kElements; ++j) {
        const double x = kLength * j / kElements - kLength / 2, m = beam.masses[static_cast<std::size_t>(j)];
        inertia += m * (x * x + kRho * kRho);
        roll += m * kRho * kRho;
        for (int k = 0; k < kModes; ++k)
            tilt[static_cast<std::size_t>(k)] += m * kRho * kRho * -beam.psi(j, k);
    }
    const double impulse = 10 * 0.005 * std::sqrt(std::numbers::pi);
    for (bool rotations : {false, true}) {
        SCOPED_TRACE(rotations ? "shapes with rotations" : "shapes without rotations");
        AtomFlexData d = beam.Record(0);
        if (!rotations) {
            for (Vector6& e : d.modeShapeStorage)
                e[4] = 0;
            d.UseOwnedModeShapes();
        }
        const std::string lines =
            "point tip = point(1 [m], 0 [m], 0 [m]);\n"
            "vector across = vector(0, 1, 0);\nvector down = vector(0, 0, -1);\n"
            "sensor s1 = (time - 0.02 [s]) / 0.005 [s];\nsensor push = 10 [N] * exp(0 - s1 * s1);\n"
            "force S = force(B.ID_21, tip, across, push, list());\n"
            "sensor s2 = (time - 0.2 [s]) / 0.005 [s];\nsensor hit = 1 [N] * exp(0 - s2 * s2);\n"
            "force F = force(B.ID_21, tip, down, hit, list());\n"
            "command run = constRK4(0.6 [s], 0.0001 [s]);\n";
        ASSERT_TRUE(ReadBeam(std::move(d), "0 [rad]", lines)) << Last();
        std::vector<Vector3> spin;
        std::vector<double> expected, q1;
        BodyFrames frames;
        ASSERT_TRUE(RunAtTip(frames, [&] {
            const Vector3 w = body->orientation.transposed() * body->angularVelocity;
            spin.push_back(w);
            double sum = 0;
            for (int k = 0; k < body->ModeCount() && rotations; ++k)
                sum += body->q[k] * tilt[static_cast<std::size_t>(k)];
            expected.push_back(w.z * sum / roll);
            q1.push_back(body->ModeCount() > 0 ? body->q[0] : std::nan(""));
            return 0.0;
        }));
        ASSERT_NEAR(frames.times.back(), 0.6, 1e-9);
        // Before the strike the push has turned the beam about its centre at I (L/2) / J, I = F τ √π, J the
        // lumped masses' Σ m ((x − L/2)² + ρ²); the strike sets the modes swinging.
        double turn = 0, swing = 0, largest = 0, error = 0;
        for (std::size_t i = 0; i < spin.size(); ++i) {
            if (frames.times[i] < 0.15)
                turn = spin[i].z;
            if (frames.times[i] > 0.25)
                swing = std::max(swing, std::abs(q1[i]));
            largest = std::max(largest, std::abs(expected[i]));
            error = std::max(error, std::abs(spin[i].x - expected[i]));
        }
        EXPECT_NEAR(turn / (impulse * kLength / 2 / inertia), 1.0, 1e-3);
        EXPECT_GT(swing, 1e-4);
        // The roll follows the tilt to the second order of the swing; without rotations it is rounding.
        if (rotations) {
            EXPECT_GT(largest, 1e-4);
            EXPECT_LT(error, 1e-4 * largest);
        } else {
            EXPECT_LT(error, 1e-9);
        }
        NextCase();
    }
}

}  // namespace
