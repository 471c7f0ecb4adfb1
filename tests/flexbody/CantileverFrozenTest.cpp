// The cantilever frozen and set free: frozen by a reform during a run it holds its modal coordinates and swings
// on from them under every method, and the initial conditions, solved with the body frozen, meet a node's
// velocity by the rigid motion alone, after which the hinged beam swings from there.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/commands/dmsComCondChange.h"
#include "tests/flexbody/CantileverModesFixture.h"

namespace {

using namespace cantilever_modes;

// Frozen at 0.2 s and set free again at 0.3 s, the body holds its modal coordinates while frozen and swings
// on from them at its first frequency, under the explicit method and each implicit one (the run goes on from
// each change of the body's state with the method's start-up steps).
TEST_F(CantileverModesTest, UnfrozenTheBodySwingsOnFromWhereItWasHeld)
{
    const FeBeam& beam = Clamped();
    for (const char* run :
         {"constRK4(1 [s], 0.0001 [s])", "constGear(1 [s], 0.0002 [s], 2)", "constPARK(1 [s], 0.0002 [s], 2)",
          "autoPARK(1 [s], 0.0002 [s], 4, 0.000001 [s], 0.001 [s], 0.000001, 0.000001)",
          "implicitEULER(1 [s], 0.0002 [s])"}) {
        SCOPED_TRACE(run);
        const std::string lines = "joint J = rigid(list(G, B.ID_1));\n"
                                  "point tip = point(1 [m], 0 [m], 0 [m]);\nvector down = vector(0, 0, -1);\n"
                                  "sensor s = (time - 0.02 [s]) / 0.005 [s];\nsensor load = 1 [N] * exp(0 - s * s);\n"
                                  "force F = force(B.ID_21, tip, down, load, list());\n"
                                  "reform hold = flexBodiesFreeze(list(B));\n"
                                  "reform free = flexBodiesUnFreeze(list(B));\n"
                                  "event at = reformsBySensor(list(hold), time, 0.2 [s]);\n"
                                  "event later = reformsBySensor(list(free), time, 0.3 [s]);\n"
                                  "command run = " +
                                  std::string(run) + ";\n";
        ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]", lines)) << Last();
        std::vector<double> q1;
        BodyFrames frames;
        ASSERT_TRUE(RunAtTip(frames, FirstModalCoordinateInto(q1)));
        ASSERT_NEAR(frames.times.back(), 1.0, 1e-9);
        double held = std::nan("");
        std::vector<double> crossings;
        for (std::size_t i = 1; i < q1.size(); ++i) {
            const double t = frames.times[i];
            if (t > 0.21 && t < 0.29) {
                if (std::isnan(held))
                    held = q1[i];
                EXPECT_EQ(q1[i], held) << t;
            }
            if (frames.times[i - 1] > 0.31 && (q1[i - 1] < 0) != (q1[i] < 0))
                crossings.push_back(frames.times[i - 1] +
                                    (frames.times[i] - frames.times[i - 1]) * q1[i - 1] / (q1[i - 1] - q1[i]));
        }
        ASSERT_FALSE(std::isnan(held));
        EXPECT_NE(held, 0.0);
        ASSERT_GE(crossings.size(), 6u);
        const double f = 0.5 * static_cast<double>(crossings.size() - 1) / (crossings.back() - crossings.front());
        EXPECT_NEAR(f / (beam.omega(0) / (2 * std::numbers::pi)), 1.0, 0.01);
        NextCase();
    }
}

// A velocity condition on a node of the elastic beam, solved as the program solves initial conditions
// before a run: the condition model holds the flexible body frozen (no modal motion), so the tip's
// velocity of −0.1 m/s along z is met by the rigid motion alone, q̇ = 0: hinged at the root about y the
// beam turns at ω_y = v/L = 0.1 rad/s, free in space it moves so that the tip point has that velocity.
// The body is elastic again afterwards, and the hinged beam, hanging under gravity along it with the mass
// matrix following the deformation, swings from there with the amplitude ω_y/Ω of its swing at the
// reduced system's Ω (0.6100 Hz, HingedSystem).
TEST_F(CantileverModesTest, AVelocityConditionOnANodeIsMetWithTheBodyFrozen)
{
    const FeBeam& beam = Clamped();
    const std::string hinge = "vector ey = vector(0, 1, 0);\njoint H = rotational(G, B.ID_1, P0, ey);\n"
                              "vector along = vector(1, 0, 0);\ngravity earth = parallel(along);\n";
    for (const bool hinged : {true, false}) {
        SCOPED_TRACE(hinged ? "hinged" : "free");
        const std::string lines = (hinged ? hinge : std::string()) +
                                  "point tip = point(1 [m], 0 [m], 0 [m]);\nvector ez = vector(0, 0, 1);\n"
                                  "condition v = transVelocity(G, ez, B.ID_21, tip, -0.1 [m/s]);\n"
                                  "sensor vz = transVelocity(G, ez, B.ID_21, tip);\n"
                                  "command run = constRK4(3.4 [s], 0.0002 [s]);\n";
        ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]", lines, ", massModel = linearMass:")) << Last();
        auto* vz = dynamic_cast<dmsSensor*>(store->FindByName("vz"));
        ASSERT_NE(vz, nullptr);
        BodyFrames frames;
        frames.body = dynamic_cast<const dmsBodyNode*>(body->FindChild("ID_21"));
        SetRunServices(&frames);
        ASSERT_TRUE(store->FixModel()) << Last();
        ASSERT_TRUE(SolveInitialConditions(*store->runDriver)) << ::testing::PrintToString(Logged());
        EXPECT_EQ(body->ModeCount(), kModes);
        double v = std::nan("");
        vz->Invalidate();
        ASSERT_TRUE(vz->Value(v));
        EXPECT_NEAR(v, -0.1, 1e-9);
        for (int i = 0; i < kModes; ++i)
            EXPECT_EQ(body->qDot[i], 0.0) << i;
        if (hinged) {
            EXPECT_NEAR(body->angularVelocity.y, 0.1, 1e-9);
            ASSERT_TRUE(Dynamics()->Execute()) << ::testing::PrintToString(Logged());
        }
        store->ReleaseModel();
        if (hinged) {
            // The swing angle, from the recorded angular velocity by trapezoids.
            double angle = 0, largest = 0;
            for (std::size_t i = 1; i < frames.times.size(); ++i) {
                angle += 0.5 * (frames.angularVelocities[i].y + frames.angularVelocities[i - 1].y) *
                         (frames.times[i] - frames.times[i - 1]);
                largest = std::max(largest, std::abs(angle));
            }
            ASSERT_NEAR(frames.times.back(), 3.4, 1e-9);
            EXPECT_NEAR(frames.angularVelocities.front().y, 0.1, 1e-9);
            Eigen::MatrixXd m, k;
            HingedSystem(beam, 9.80665, m, k);
            EXPECT_NEAR(largest / (0.1 / (kTwoPi * ReducedFrequencies(k, m)[0])), 1.0, 1e-3);
        }
        NextCase();
    }
}

}  // namespace
