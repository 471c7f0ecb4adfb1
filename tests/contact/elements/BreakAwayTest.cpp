// A box on a level plane pulled along by a force growing at a steady rate, with a static friction coefficient above
// the sliding one: it holds (or creeps in the stick zone of Coulomb friction) until the pull reaches the static
// friction, breaks away there and then runs on against the sliding friction alone.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/contact/elements/PointFrames.h"

namespace {

using namespace contact_scenes;
using kernel_contact_run::Number;

constexpr double kG = 9.80665;

class BreakAway : public PointSceneRun {
protected:
    // Runs the scene following the box's centre and the middle of its bottom face.
    bool RunScene(const std::string& text)
    {
        return PointSceneRun::RunScene(text, {{"B", {0, 0, 0.0500001}}, {"B", {0, 0, 0.0000001}}}, false);
    }

    // The first frame time at which the middle of the box's bottom slips faster than v along x; -1 when it never
    // does.
    double FirstFaster(double v) const
    {
        for (std::size_t i = 0; i < frames.times.size(); ++i)
            if (frames.velocities[i][1].x > v)
                return frames.times[i];
        return -1;
    }
};

// A box (0.4 x 0.4 x 0.1 m, 1 kg) on the level plane (Kelvin-Voigt 1e5 N/m), pulled along x at its centre by
// 10 N/s · t, sliding coefficient μ 0.3 and k_r 1.5, so a static coefficient μs = 0.45: the pull reaches μs m g at
// t* = μs m g / (10 N/s) = 0.441299 s. Coulomb friction (breakaway 1 mm/s, sliding 2 mm/s) holds the bottom at the
// slip where the stick zone's cubic 2 μs (3 B² − 2 B³ − 1/2), B = (v + vStick) / (2 vStick), equals the pull over
// m g: 3.461809e-4 m/s at 0.22 s, 4.931959e-4 m/s at 0.3 s (roots by bisection in an independent script). Brush
// friction holds it on the bristle, stretched by the pull over its stiffness. Past t* the pull outruns what the
// friction can hold (the smooth step from μs down to μ takes some milliseconds at the growth of the pull), and the
// box slides against μ m g. The box rocks forward on the rounding of its bottom face as the friction's moment grows
// (by 3.5e-4 rad at t*), so the slip is that of the middle of its bottom, not of its centre.
TEST_F(BreakAway, ABoxPulledByAGrowingForceBreaksAwayAtItsStaticFriction)
{
    const struct {
        const char* name;
        const char* friction;
        bool creeps;
    } cases[] = {
        {"coulomb", "template F = coulomb(0.3, 0.001 [m/s], 0.002 [m/s], k_r = 1.5);\n", true},
        {"brush", "template F = brush(0.3, k_r = 1.5);\n", false},
    };
    const double mu = 0.3, staticMu = 0.45, rate = 10;
    const double breakAway = staticMu * kG / rate;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text =
            kLevel +
            "body B = body();\npoint O = point(0 [m], 0 [m], 0.0500001 [m]);\n"
            "node NB = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
            "solid S = box(NB, 0.4 [m], 0.4 [m], 0.1 [m], mass = 1 [kg]);\nbody B < (O, NB, S);\n"
            "template N = kelvinVoigt2(100000 [N/m], 1 [kg], 0.5);\n" +
            c.friction +
            "template T = contactParameters(N, frictionParameters = F);\nforce K = contactGG(S, P, T);\n"
            "vector ex = vector(1, 0, 0);\nfunction ramp(t[s]) = 10 [N/s] * #t;\n"
            "force pull = force(B, O, ex, ramp, list(time));\n" +
            kDown + "command run = constRK4(0.7 [s], 0.0001 [s], stepOut = 10);\n";
        ASSERT_TRUE(RunScene(text)) << Last();
        const auto bottom = [&](double t) { return frames.velocities[frames.FrameAt(t)][1].x; };
        if (c.creeps) {
            EXPECT_NEAR(bottom(0.22), 3.461809e-4, 1e-6);
            EXPECT_NEAR(bottom(0.3), 4.931959e-4, 1e-6);
        } else {
            // The bristle (of the normal law's stiffness) stretches by the pull over its stiffness.
            for (const double t : {breakAway / 2, 0.9 * breakAway})
                EXPECT_NEAR(frames.places[frames.FrameAt(t)][1].x, rate * t / 1e5, 1e-6) << t;
        }
        // Held below the breakaway speed until the static friction is reached, away within 20 ms of it.
        const double away = FirstFaster(0.002);
        EXPECT_GT(away, breakAway - 0.002);
        EXPECT_LT(away, breakAway + 0.02);
        EXPECT_LT(frames.places[frames.FrameAt(breakAway - 0.002)][1].x, 5e-4);
        // Sliding: between two frames the centre of mass gains the mean pull less μ times the normal force's
        // impulse, which is m g and what the box's rocking on the plane adds to its vertical momentum, to what the
        // pull along the rocking box's x axis (up to 4e-4 rad from level) adds to the normal force, μ 6.4 N 4e-4.
        for (const double t : {breakAway + 0.1, breakAway + 0.2}) {
            const std::size_t a = frames.FrameAt(t), b = frames.FrameAt(t + 0.05);
            const double span = frames.times[b] - frames.times[a];
            const Vector3 gained = frames.velocities[b][0] - frames.velocities[a][0];
            EXPECT_NEAR(gained.x / span, rate * (frames.times[a] + frames.times[b]) / 2 - mu * (kG + gained.z / span),
                        1e-3)
                << t;
        }
    }
}

}  // namespace
