// A ball rolling down a slope through the elements that give a body's point a contact radius: the sphere about the
// point touches at its surface, so the friction there turns the ball as it turns a solid sphere.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "contact/elements/SweptPlaneElements.h"
#include "tests/contact/elements/PointFrames.h"

namespace {

using namespace contact_scenes;

constexpr double kG = 9.80665;
constexpr double kPi = 3.14159265358979323846;

class PointElementsRolling : public KernelContactRun {
protected:
    static void SetUpTestSuite()
    {
        KernelContactRun::SetUpTestSuite();
        RegisterSweptPlaneElements();
    }
};

// A ball of 1 kg and radius 0.05 (its inertia that of a solid sphere, 2/5 m r²) let go 0.1 um over the level plane
// under gravity turned by 20° (a slope falling along +x), Coulomb μ 0.3 above the rolling bound 2/7 tan θ = 0.104:
// it rolls, its centre accelerating at 5/7 g sin θ = 2.395766 m/s² and its spin about y at that over r, its lowest
// point creeping slower than the breakaway speed. Through the point with the radius against the plane, against the
// strip a line sweeps along y, and as the solid sphere against the plane.
TEST_F(PointElementsRolling, ABallRollsDownASlopeAtFiveSeventhsOfTheSlidingAcceleration)
{
    const struct {
        const char* name;
        const char* element;
    } cases[] = {
        {"point with a radius on plane", "force K = contactPS2(C, P, T, RC = 0.05 [m]);\n"},
        {"point with a radius on a swept line",
         "point A1 = point(-10 [m], 0 [m], 0 [m]);\npoint A2 = point(10 [m], 0 [m], 0 [m]);\n"
         "list AA = list(A1, A2);\nline L = polyLine(AA);\nvector ey = vector(0, 1, 0);\nbody G < (L, ey);\n"
         "force K = contactPLplane(C, L, ey, T, RC = 0.05 [m]);\n"},
        {"sphere on plane", "force K = contactGG(S, P, T);\n"},
    };
    const double theta = 20 * kPi / 180, r = 0.05;
    const double a = 5.0 / 7.0 * kG * std::sin(theta);
    EXPECT_NEAR(a, 2.395766, 1e-6);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        currentModelTime = 0;
        const std::string text = kLevel + "body B = body();\npoint C = point(0 [m], 0 [m], 0.0500001 [m]);\n" +
                                 "solid S = sphere(C, 0.05 [m], mass = 1 [kg]);\nbody B < (S, C);\n" +
                                 "template N = kelvinVoigt2(1000000 [N/m], 1 [kg], 0.5);\n"
                                 "template F = coulomb(0.3, 0.001 [m/s], 0.002 [m/s], k_r = 1);\n"
                                 "template T = contactParameters(N, frictionParameters = F);\n" +
                                 c.element + Slope(theta) +
                                 "command run = constRK4(1 [s], 0.0001 [s], stepOut = 10);\n";
        ASSERT_EQ(Read(text), 0) << Last();
        PointFrames frames;
        frames.bodies.push_back(dynamic_cast<const Part*>(store->FindByName("B")));
        frames.startPoints = {{0, 0, 0.0500001}};
        ASSERT_TRUE(frames.bodies[0] && RunRecorded(frames)) << Last();
        EXPECT_NEAR(frames.Rate(0.5, 1.0, [&](std::size_t k) { return frames.velocities[k][0].x; }), a, 1e-3 * a);
        EXPECT_NEAR(frames.Rate(0.5, 1.0, [&](std::size_t k) { return frames.spins[k][0].y; }), a / r, 2e-3 * a / r);
        // The lowest point of the ball, r under the centre.
        EXPECT_LT(std::abs(frames.velocities.back()[0].x - r * frames.spins.back()[0].y), 1e-3);
        EXPECT_NEAR(frames.velocities.back()[0].y, 0, 1e-9);
    }
}

}  // namespace
