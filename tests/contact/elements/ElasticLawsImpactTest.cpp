// A ball meeting a level plane through each undamped normal law: its energy takes it as deep as the law's elastic
// work reaches, and it comes back with the whole of its speed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/contact/elements/PointFrames.h"

namespace {

using namespace contact_scenes;

class ElasticLawsImpact : public KernelContactRun {};

// A ball of 1 kg and radius 0.05 whose lowest point is 0.1 mm above the plane meets it at 1 m/s without gravity: the
// elastic work ∫ Fe dδ up to the deepest point is m v² / 2 = 0.5 J. Kelvin-Voigt k δ (k 1e5): δ = v sqrt(m / k) =
// 3.162278e-3 m; with the limit d0 = 4 mm, d0 / (d0 − δ) k δ, whose work is k d0 (−δ − d0 ln(1 − δ / d0)):
// 2.389838e-3 m; the rubber layer h = 5 mm, h / (h − δ) k δ with k = (1 − deltaU / h) FU / deltaU = 8e4, of work
// k h (−δ − h ln(1 − δ / h)): 2.756090e-3 m (both roots by bisection in an independent script); the Hertz law
// k δ^1.2 (k = 100 N / (1 mm)^1.2), of work k δ^2.2 / 2.2: (2.2 · 0.5 / k)^(1 / 2.2) = 2.974133e-3 m. A law that may
// pull does not, without damping.
TEST_F(ElasticLawsImpact, AnUndampedLawGivesTheSpeedBackFromTheDepthOfItsWork)
{
    const struct {
        const char* law;
        double depth;
    } cases[] = {
        {"kelvinVoigt1(100000 [N/m], 0 [N s/m])", 3.162278e-3},
        {"kelvinVoigt1(100000 [N/m], 0 [N s/m], contactSticking = stickingOn:)", 3.162278e-3},
        {"kelvinVoigt1(100000 [N/m], 0 [N s/m], d0 = 0.004 [m])", 2.389838e-3},
        {"rubberLike(0.005 [m], 0.001 [m], 100 [N], 1 [m/s], 0.001 [m], 0 [N])", 2.756090e-3},
        {"extendedHertz1(0.001 [m], 100 [N], 1 [m/s], 0.001 [m], 0 [N], nU = 1.2)", 2.974133e-3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.law);
        TearDown();
        SetUp();
        currentModelTime = 0;
        const std::string text =
            kLevel + "body B = body();\npoint C = point(0 [m], 0 [m], 0.0501 [m]);\n" +
            "solid S = sphere(C, 0.05 [m], mass = 1 [kg]);\nbody B < (S);\ntemplate N = " + c.law +
            ";\ntemplate T = contactParameters(N);\nforce K = contactGG(S, P, T);\n"
            "vector down = vector(0, 0, -1);\ncondition v0 = transVelocity(G, down, B, C, 1 [m/s]);\n"
            "command run = constRK4(0.03 [s], 0.000001 [s], stepOut = 1);\n";
        ASSERT_EQ(Read(text), 0) << Last();
        PointFrames frames;
        frames.bodies.push_back(dynamic_cast<const Part*>(store->FindByName("B")));
        frames.startPoints.push_back({0, 0, 0.0501});
        ASSERT_TRUE(frames.bodies[0] && RunRecordedWithConditions(frames)) << Last();
        double lowest = 1;
        for (const auto& p : frames.places)
            lowest = std::min(lowest, p[0].z);
        EXPECT_NEAR(0.05 - lowest, c.depth, 1e-4 * c.depth);
        EXPECT_GT(frames.places.back()[0].z, 0.05);
        EXPECT_NEAR(frames.velocities.back()[0].z, 1.0, 1e-6);
    }
}

}  // namespace
