// A load file's force in global axes on a beam that turns under it: the cantilever, hinged about its own axis x
// at its root and turned at Ω = 2 rad/s by a motion, carries 1 N down along global z at its tip from a load file.
// Its modes bend it along its own z, which the turn γ carries round: the force's share along the body's z is
// −cos γ, so the modes take Q_k = −w_k cos γ and, every mode damped at ζ = 0.5, settle into the harmonic
// response q_k = −w_k Re(e^(iγ) / (ω_k² − Ω² + 2iζω_kΩ)). So does a force element whose direction stays along
// global z (fixing = unlock:); one whose direction turns with the tip node (lock:) holds the beam bent at
// −w_k / ω_k², as a force taken in the body's axes would; its tip then runs round a circle of the radius of
// that bend δ = −Σ w_k² / ω_k² at Ω, and the tip's mesh sensor reads (L, −δ sin γ, δ cos γ) and the velocity
// Ω (0, −δ cos γ, −δ sin γ) in global axes, and the centripetal acceleration −Ω² (0, −δ sin γ, δ cos γ).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "tests/flexbody/CantileverModesFixture.h"

namespace {

using namespace cantilever_modes;
// The beam's length, not the length dimension that base/Unit.h names kLength as well.
using cantilever_modes::kLength;

}  // namespace

TEST_F(CantileverModesTest, AGlobalLoadOnABeamTurningUnderItBendsTheBeamAsItTurns)
{
    const FeBeam& beam = Clamped();
    const double zeta = 0.5, spin = 2, ramp = 0.05;
    mekvora::test::writeFile(dir / "tip.txt", "<LoadFB Nodal>\n21 0 0 -1\n</LoadFB>\n");
    const std::string loadFile = "load L = loadFB2(B, \"" + (dir / "tip.txt").string() + "\");\n";
    const std::string element = "point tip = point(1 [m], 0 [m], 0 [m]);\nvector down = vector(0, 0, -1);\n"
                                "sensor load = 1 [N];\nforce F = force(B.ID_21, tip, down, load, list(), fixing = ";
    struct Case {
        std::string load;
        bool turning;
    } cases[] = {{loadFile, true}, {element + "unlock:);\n", true}, {element + "lock:);\n", false}};
    const double w = beam.omega(0), w1 = beam.w(kElements, 0);
    const std::complex<double> response = 1.0 / std::complex<double>(w * w - spin * spin, 2 * zeta * w * spin);
    const double amplitude = std::abs(w1 * response);
    double bend = 0;
    for (int k = 0; k < kModes; ++k)
        bend -= beam.w(kElements, k) * beam.w(kElements, k) / (beam.omega(k) * beam.omega(k));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.load);
        NextCase();
        const std::string lines =
            "vector ax = vector(1, 0, 0);\njoint hinge = rotational(G, B.ID_1, P0, ax);\n"
            "function turn(t[s]) = 2 [rad/s] * (#t - 0.05 [s] * (1 - exp(0 - #t / 0.05 [s])));\n"
            "motion drive = ideal2(turn, hinge.gamma, time);\n" +
            c.load + "sensor_array tipMesh = sensorFLEX(B, 21);\ncommand run = constRK4(2.5 [s], 0.001 [s]);\n";
        ASSERT_TRUE(ReadBeam(beam.Record(zeta), "0 [rad]", lines)) << Last();
        std::vector<double> q1;
        std::vector<Vector3> tipAt, tipVelocity, tipAcceleration;
        BodyFrames frames;
        ASSERT_TRUE(RunAtTip(frames, [&] {
            q1.push_back(body->q.count() == kModes ? body->q[0] : std::nan(""));
            tipAt.push_back({Output("tipMesh", "posX"), Output("tipMesh", "posY"), Output("tipMesh", "posZ")});
            tipVelocity.push_back({Output("tipMesh", "velX"), Output("tipMesh", "velY"), Output("tipMesh", "velZ")});
            tipAcceleration.push_back(
                {Output("tipMesh", "accX"), Output("tipMesh", "accY"), Output("tipMesh", "accZ")});
            return 0.0;
        }));
        ASSERT_NEAR(frames.times.back(), 2.5, 1e-9);
        std::size_t checked = 0;
        double worstAcceleration = 0;
        for (std::size_t i = 0; i < frames.times.size(); ++i) {
            const double t = frames.times[i];
            if (t < 0.5)
                continue;
            const double gamma = spin * (t - ramp * (1 - std::exp(-t / ramp)));
            const double expected =
                c.turning ? -w1 * (std::exp(std::complex<double>(0, gamma)) * response).real() : -w1 / (w * w);
            ASSERT_NEAR(q1[i], expected, 1e-3 * amplitude) << t;
            if (!c.turning) {
                const Vector3 at{kLength, -bend * std::sin(gamma), bend * std::cos(gamma)};
                const Vector3 velocity{0, -spin * bend * std::cos(gamma), -spin * bend * std::sin(gamma)};
                ASSERT_LT(length(tipAt[i] - at), 1e-3 * std::abs(bend)) << t;
                ASSERT_LT(length(tipVelocity[i] - velocity), 1e-3 * spin * std::abs(bend)) << t;
                const Vector3 acceleration{0, spin * spin * bend * std::sin(gamma),
                                           -spin * spin * bend * std::cos(gamma)};
                worstAcceleration = std::max(worstAcceleration, length(tipAcceleration[i] - acceleration) /
                                                                    (spin * spin * std::abs(bend)));
            }
            ++checked;
        }
        EXPECT_GT(checked, 1000u);
        // The accelerations are averaged over the sensor's last three output steps: they lag by one and a half
        // steps, 1.5 Ω Δt = 3e-3 of the centripetal Ω² |δ|.
        EXPECT_LT(worstAcceleration, 5e-3);
    }
}

// The beam hinged about the vertical z at its root and turned at Ω = 2 rad/s, bent down by 1 N at its tip (a force
// whose point goes round with the tip node; one held at the point's design place would load the node through the
// growing lever to it): its modes, along z, neither feel the turn nor move with it, so they rest at
// q_k = −w_k / ω_k² and the root's top fibre at σ = Σ q_k σ_k along the beam. Read in global axes the stress sensor
// turns that uniaxial stress with the beam: xx = σ cos² γ, yy = σ sin² γ, xy = σ sin γ cos γ, and its Mises value
// stays |σ|.
TEST_F(CantileverModesTest, TheRootStressOfABeamTurningAboutTheVerticalTurnsWithIt)
{
    const FeBeam& beam = Clamped();
    const double zeta = 0.5, spin = 2, ramp = 0.05;
    double sigma = 0;
    for (int k = 0; k < kModes; ++k)
        sigma -= beam.w(kElements, k) / (beam.omega(k) * beam.omega(k)) * beam.ModalStress(k, 0);
    const std::string lines = "vector ez = vector(0, 0, 1);\njoint hinge = rotational(G, B.ID_1, P0, ez);\n"
                              "function turn(t[s]) = 2 [rad/s] * (#t - 0.05 [s] * (1 - exp(0 - #t / 0.05 [s])));\n"
                              "motion drive = ideal2(turn, hinge.gamma, time);\n"
                              "point tip = point(1 [m], 0 [m], 0 [m]);\nvector down = vector(0, 0, -1);\n"
                              "sensor load = 1 [N];\n"
                              "force F = force(B.ID_21, tip, down, load, list(), fixing = lock:);\n"
                              "sensor_array root = sensorStressFLEX(B, 1);\n"
                              "command run = constRK4(2 [s], 0.001 [s]);\n";
    ASSERT_TRUE(ReadBeam(beam.Record(zeta), "0 [rad]", lines)) << Last();
    std::vector<double> xx, yy, xy, mises;
    BodyFrames frames;
    ASSERT_TRUE(RunAtTip(frames, [&] {
        xx.push_back(Output("root", "stressXX"));
        yy.push_back(Output("root", "stressYY"));
        xy.push_back(Output("root", "stressXY"));
        mises.push_back(Output("root", "stressMises"));
        return 0.0;
    }));
    ASSERT_NEAR(frames.times.back(), 2.0, 1e-9);
    std::size_t checked = 0;
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        const double t = frames.times[i];
        if (t < 0.5)
            continue;
        const double gamma = spin * (t - ramp * (1 - std::exp(-t / ramp))), c = std::cos(gamma), s = std::sin(gamma);
        const double tolerance = 1e-3 * std::abs(sigma);
        ASSERT_NEAR(xx[i], sigma * c * c, tolerance) << t;
        ASSERT_NEAR(yy[i], sigma * s * s, tolerance) << t;
        ASSERT_NEAR(xy[i], sigma * s * c, tolerance) << t;
        ASSERT_NEAR(mises[i], std::abs(sigma), tolerance) << t;
        ++checked;
    }
    EXPECT_GT(checked, 1000u);
}
