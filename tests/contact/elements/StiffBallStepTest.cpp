// A 1 kg ball of radius 5 cm meets a floor plane through a Kelvin-Voigt contact of k = 1e12 N/m (ω = 1e6 1/s)
// with the speed of a 0.2 m drop, v0 = sqrt(2 g 0.2) = 1.98057 m/s, under the classic Runge-Kutta method.
// At a step far beyond the method's stability (h·ω of 400 and 1000) the first stage already sinks the ball by
// v0·h/2 into the floor, an acceleration of k·v0·h/2 + c·v0 = 4.0e8 and 9.9e8 m/s² (c = 2ζ·sqrt(k m)), above the
// default limit of 1e8: the run must stop and name the ball instead of carrying the ball off at thousands of m/s.
// The limit holds at every evaluation of a step, its stages included: the state the step reaches is high above
// the floor, where only gravity acts.
// At a stable step (h·ω = 0.02) the ball leaves with the Kelvin-Voigt restitution and rises to e² of its drop
// height. The law's damping gives e = 0.5 to the whole half period; the force clipped at zero (the default) lets the
// ball go earlier, by the clipped oscillator's closed form e = exp(−ζφ/s)·|cos φ − (ζ/s) sin φ| with
// φ = π − atan(2ζs/(1 − 2ζ²)), s = sqrt(1 − ζ²), ζ = −ln 0.5 / sqrt(π² + ln² 0.5) = 0.215454: e = 0.550283.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/MessageLog.h"
#include "solver/atoms/Atom.h"
#include "solver/atoms/Part.h"
#include "tests/contact/elements/ContactSceneFixture.h"

namespace {

constexpr double kG = 9.80665;
constexpr double kRadius = 0.05;
constexpr double kDropHeight = 0.2;

std::string Number(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// The ball's lowest point starts `gap` above the floor, moving down at the speed of the drop.
std::string BallText(const char* law, double gap, double interval, double step)
{
    return "body floor = body();\n"
           "vector up = vector(0, 0, 1);\n"
           "plane surface = plane(up, 0);\n"
           "body floor < (surface);\n"
           "body ball = body();\n"
           "point centre = point(0 [m], 0 [m], " +
           Number(kRadius + gap) +
           " [m]);\n"
           "solid sphereSolid = sphere(centre, 0.05 [m], mass = 1 [kg]);\n"
           "body ball < (centre, sphereSolid);\n"
           "template law = " +
           std::string(law) +
           ";\n"
           "template contact = contactParameters(law);\n"
           "force impact = contactGG(sphereSolid, surface, contact);\n"
           "vector down = vector(0, 0, -1);\n"
           "gravity earth = parallel(down);\n"
           "set ground = floor;\n"
           "condition v0 = transVelocity(floor, down, ball, centre, " +
           Number(std::sqrt(2 * kG * kDropHeight)) +
           " [m/s]);\n"
           "command run = constRK4(" +
           Number(interval) + " [s], " + Number(step) + " [s]);\n";
}

const char* kClipped = "kelvinVoigt2(1e12 [N/m], 1 [kg], 0.5)";

class StiffBall : public ContactSceneTest {};

}  // namespace

TEST_F(StiffBall, StepFarBeyondStabilityStopsTheRunAtTheAccelerationLimit)
{
    for (double step : {4e-4, 1e-3}) {
        SCOPED_TRACE(step);
        TearDown();
        SetUp();
        ASSERT_EQ(Read(BallText(kClipped, 1e-9, 0.01, step)), 0) << Last();
        BodyFrames frames;
        frames.body = dynamic_cast<const Part*>(store->FindByName("ball"));
        ASSERT_NE(frames.body, nullptr);
        EXPECT_FALSE(RunRecordedWithConditions(frames));
        bool named = false;
        for (const LogMessage& m : MessageLog::instance().entries())
            if (m.group == 2 && m.code == 80) {
                named = true;
                EXPECT_EQ(m.args, std::vector<std::string>{"ball"});
            }
        EXPECT_TRUE(named) << Last();
        // No frame after the failed step: the ball never went above its start.
        double highest = 0;
        for (const Vector3& p : frames.positions)
            highest = std::max(highest, p.z);
        EXPECT_LT(highest, kRadius + 1e-6);
    }
}

TEST_F(StiffBall, StableStepBouncesToTheRestitutionSquaredOfTheHeight)
{
    // 0.5 µs of approach, about 3 µs of contact, then free flight to the end of 10 µs.
    ASSERT_EQ(Read(BallText(kClipped, 1e-6, 1e-5, 2e-8)), 0) << Last();
    BodyFrames frames;
    frames.body = dynamic_cast<const Part*>(store->FindByName("ball"));
    ASSERT_NE(frames.body, nullptr);
    ASSERT_TRUE(RunRecordedWithConditions(frames)) << Last();
    ASSERT_FALSE(frames.positions.empty());
    const Vector3 p = frames.positions.back(), v = frames.velocities.back();
    ASSERT_GT(p.z, kRadius);  // off the floor again
    ASSERT_GT(v.z, 0.0);
    // The top of the free flight that follows.
    const double top = p.z - kRadius + v.z * v.z / (2 * kG);
    const double restitution = 0.550283;
    const double expected = restitution * restitution * kDropHeight;
    EXPECT_NEAR(top, expected, 0.005 * expected);
}
