// Kernel solids of 1 kg falling fast onto a level kernel plane through "contactGG" (Kelvin-Voigt 1e5 N/m,
// restitution 0.5): at the landing speed the solid closes more than the tracking distance of 5 mm between two
// evaluations of the contact, so the first distance the tracking of a pair measures may already be a depth. The
// contact holds it all the same: it bounces and comes to rest on the plane, m g / k deep.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "tests/contact/elements/KernelContactRun.h"

namespace {

constexpr double kG = 9.80665;

class FastLanding : public KernelContactRun {
protected:
    // The solid S (model text, made at rest level with the plane and moved up by `lift`) dropped for the span at the
    // step; its centre of mass at every frame.
    bool Drop(const std::string& solid, double lift, double step, double span)
    {
        using kernel_contact_run::Number;
        TearDown();
        SetUp();
        const std::string text =
            "body G = body();\nbody B = body();\nvector up = vector(0, 0, 1);\n"
            "plane P = plane(up, 0, l1 = 20 [m], l2 = 20 [m]);\nbody G < (P);\nset ground = G;\n" +
            solid + "solid S = move(Made, up, " + Number(lift) +
            " [m]);\nbody B < (S);\ntemplate Law = kelvinVoigt2(100000 [N/m], 1 [kg], 0.5);\n"
            "template T = contactParameters(Law);\nforce K = contactGG(S, P, T);\n"
            "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\ncommand run = constRK4(" +
            Number(span) + " [s], " + Number(step) + " [s], stepOut = 1);\n";
        return RunBodyB(text, frames, span);
    }

    BodyFrames frames;
};

// Dropped from 1.5 m, the solid meets the plane at sqrt(2 g h) = 5.4 m/s and moves 5.4 mm in the half step of
// 1 ms between evaluations. A landing at v presses in by v sqrt(m / k) = 17 mm on the undamped spring, less with
// the damping; then it rebounds at half the speed and settles, its centre of mass m g / k below its resting
// height.
TEST_F(FastLanding, ASolidLandingFastStaysOnThePlane)
{
    const double lift = 1.5, step = 0.002, span = 3.0;
    const struct {
        const char* name;
        std::string text;
        double rest;  // the height of the centre of mass at rest, without compression
    } solids[] = {
        {"box",
         "point C = point(0 [m], 0 [m], 0.1 [m]);\nnode N = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
         "solid Made = box(N, 0.2 [m], 0.2 [m], 0.2 [m], mass = 1 [kg]);\n",
         0.1},
        // A rectangle spun about the x axis: a cylinder of radius 0.1 and length 0.3 lying on its side.
        {"cylinder on its side",
         "point K0 = point(0 [m], 0 [m], 0 [m]);\npoint K1 = point(0.3 [m], 0 [m], 0 [m]);\n"
         "point K2 = point(0.3 [m], 0 [m], 0.1 [m]);\npoint K3 = point(0 [m], 0 [m], 0.1 [m]);\n"
         "list L = list(K0, K1, K2, K3, K0);\nline Profile = polyLine(L);\nvector ex = vector(1, 0, 0);\n"
         "solid Spun = spin(Profile, ex, mass = 1 [kg]);\nsolid Made = move(Spun, up, 0.1 [m]);\n",
         0.1},
    };
    for (const auto& s : solids) {
        SCOPED_TRACE(s.name);
        ASSERT_TRUE(Drop(s.text, lift, step, span)) << Last();
        double lowest = 1e9;
        bool rebounded = false;
        for (std::size_t i = 0; i < frames.times.size(); ++i) {
            lowest = std::min(lowest, frames.positions[i].z);
            rebounded = rebounded || frames.velocities[i].z > 1.0;
        }
        EXPECT_TRUE(rebounded);
        EXPECT_GT(lowest, s.rest - 0.02);
        EXPECT_NEAR(frames.positions.back().z, s.rest - kG / 1e5, 1e-6);
        EXPECT_LT(length(frames.velocities.back()), 1e-5);
    }
}

}  // namespace
