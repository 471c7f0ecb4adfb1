// Ideal motions on real sensors in a dynamic run, against closed forms: a hinge turned through its own
// angle sensor, a slider moved through its joint's slide, a condition on a hinge angle, and a pendulum whose tip, off
// the link's origin, is given a constant acceleration along a direction fixed in the ground.
#include <cmath>
#include <string>

#include "analysis/commands/dmsComCondChange.h"
#include "solver/core/RunDriver.h"
#include "tests/support/PendulumText.h"
#include "tests/support/RunFixture.h"
#include "tests/support/SliderText.h"

namespace {

class SensorMotionRun : public RunFixture {
protected:
    // Reads the model and records the link's turn about y from its design axes at every frame.
    bool Run(const std::string& text)
    {
        currentModelTime = 0;
        EXPECT_EQ(Read(text), 0) << Last();
        const auto* arm = dynamic_cast<const Part*>(store->FindByName("arm"));
        if (!arm)
            return false;
        recorder.body = arm;
        const Matrix3 design = arm->globalFrame().axes;
        recorder.probe = [arm, design] {
            const Matrix3 R = arm->globalFrame().axes * design.transposed();
            return std::atan2(R.element(0, 2), R.element(0, 0));
        };
        return RunRecorded(recorder);
    }

    // Runs the pendulum with the extra model text for 2 s in steps of 1 ms, recording as Run does.
    bool RunPendulum(const std::string& extra)
    {
        return Run(testmodels::Pendulum().Extra(extra).Tail("command run = constRK4(2 [s], 0.001 [s]);\n").Text());
    }

    BodyFrames recorder;
};

// γ(t) = 0.5 sin 2t on the hinge's "gamma", under gravity: the link turns exactly so.
TEST_F(SensorMotionRun, AHingeFollowsAMotionOnItsOwnAngle)
{
    ASSERT_TRUE(RunPendulum("function turn(t[s]) = 0.5 [rad] * sin(2 [rad/s] * #t);\n"
                            "motion drive = ideal2(turn, hinge.gamma, time);\n"))
        << Last();
    ASSERT_GT(recorder.times.size(), 100u);
    for (std::size_t i = 0; i < recorder.times.size(); ++i) {
        const double t = recorder.times[i];
        ASSERT_NEAR(recorder.probes[i], 0.5 * std::sin(2 * t), 1e-6) << "t = " << t;
        ASSERT_NEAR(recorder.angularVelocities[i].y, std::cos(2 * t), 1e-5) << "t = " << t;
    }
    EXPECT_NEAR(recorder.times.back(), 2.0, 1e-9);
}

// The link's angular acceleration about the hinge held at 0.8 rad/s² from rest, under gravity: θ = 0.4 t².
TEST_F(SensorMotionRun, AHingeFollowsAMotionOnItsAngularAcceleration)
{
    ASSERT_TRUE(RunPendulum("sensor spin = rotAcceleration(base, axis, arm);\n"
                            "function push(t[s]) = 0.8 [rad/s2] + 0 [rad/s3] * #t;\n"
                            "motion drive = ideal2(push, spin, time);\n"))
        << Last();
    ASSERT_GT(recorder.times.size(), 100u);
    for (std::size_t i = 0; i < recorder.times.size(); ++i) {
        const double t = recorder.times[i];
        // Only the acceleration is held: the angle is integrated, and the hinge's projections of its
        // other freedoms leave it drifting by up to about 1e-7 over the run.
        ASSERT_NEAR(recorder.probes[i], 0.4 * t * t, 1e-6) << "t = " << t;
    }
}

// s(t) = 0.2 sin 3t on a translational joint's "s": the slider's origin moves so along the joint axis.
TEST_F(SensorMotionRun, ASliderFollowsAMotionOnItsJointsSlide)
{
    const std::string text = testmodels::SliderAlongX("2 [kg]", "function move(t[s]) = 0.2 [m] * sin(3 [rad/s] * #t);\n"
                                                                "motion push = ideal2(move, slide.s, time);\n"
                                                                "gravity earth = parallel(ex);\n"
                                                                "set ground = base;\n"
                                                                "command run = constRK4(2 [s], 0.001 [s]);\n");
    currentModelTime = 0;
    ASSERT_EQ(Read(text), 0) << Last();
    const auto* slider = dynamic_cast<const Part*>(store->FindByName("slider"));
    ASSERT_NE(slider, nullptr);
    recorder.body = slider;
    recorder.probe = [slider] { return slider->globalFrame().origin.x; };
    const double start = slider->globalFrame().origin.x;
    ASSERT_TRUE(RunRecorded(recorder)) << Last();
    ASSERT_GT(recorder.times.size(), 100u);
    for (std::size_t i = 0; i < recorder.times.size(); ++i) {
        const double t = recorder.times[i];
        ASSERT_NEAR(recorder.probes[i] - start, 0.2 * std::sin(3 * t), 1e-7) << "t = " << t;
        ASSERT_NEAR(recorder.velocities[i].x, 0.6 * std::cos(3 * t), 1e-6) << "t = " << t;
    }
}

// The tip 2 m below the pivot (1 m below the link's origin) accelerates along x at c from rest: its x is
// c t²/2 = −2 sin θ, so θ(t) = −asin(c t²/4). Only the acceleration-level equation holds the link, so a
// row taken about the wrong point shows at once.
TEST_F(SensorMotionRun, ALinkFollowsAMotionOnTheAccelerationOfAPointOffItsOrigin)
{
    const double c = 0.4;
    ASSERT_TRUE(RunPendulum("vector ex = vector(1, 0, 0);\n"
                            "point tip = point(0 [m], 0 [m], -2 [m]);\n"
                            "body arm < (tip);\n"
                            "sensor along = transAcceleration(base, ex, arm, tip);\n"
                            "function push(t[s]) = 0.4 [m/s2] + 0 [m/s3] * #t;\n"
                            "motion drive = ideal2(push, along, time);\n"))
        << Last();
    ASSERT_GT(recorder.times.size(), 100u);
    for (std::size_t i = 0; i < recorder.times.size(); ++i) {
        const double t = recorder.times[i];
        ASSERT_NEAR(recorder.probes[i], -std::asin(c * t * t / 4), 1e-7) << "t = " << t;
    }
    EXPECT_NEAR(recorder.times.back(), 2.0, 1e-9);
}

// A condition holds the hinge's own angle: solved as the initial condition, it turns the link there.
TEST_F(SensorMotionRun, AConditionOnAHingeAngleTurnsTheLinkThere)
{
    currentModelTime = 0;
    ASSERT_EQ(Read(testmodels::Pendulum().Extra("condition hold = sensorValue(hinge.gamma, 0.5 [rad]);\n").Text()), 0)
        << Last();
    const auto* arm = dynamic_cast<const Part*>(store->FindByName("arm"));
    ASSERT_NE(arm, nullptr);
    const Matrix3 design = arm->globalFrame().axes;
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(SolveInitialConditions(*store->runDriver)) << Last();
    const Matrix3 R = arm->globalFrame().axes * design.transposed();
    EXPECT_NEAR(std::atan2(R.element(0, 2), R.element(0, 0)), 0.5, 1e-9);
    EXPECT_NEAR(R.element(1, 1), 1, 1e-12);
    store->ReleaseModel();
}

}  // namespace
