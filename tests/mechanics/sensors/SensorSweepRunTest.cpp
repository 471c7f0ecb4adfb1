// Sensors in small runs with closed forms: a link spun at a constant rate about a hinge, a body
// falling freely, a sine of the time through the history sensors.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "base/MessageLog.h"
#include "geometry/ru/KernelSessionFactory.h"
#include "model/writer/ModelTextWriter.h"
#include "tests/mechanics/sensors/SensorRunFixture.h"
#include "tests/support/PendulumText.h"

namespace {

constexpr double g = 9.80665;
constexpr double none = std::numeric_limits<double>::quiet_NaN();

using sensorrun::Expect;

class SensorSweepRun : public sensorrun::SensorRunTest {
protected:
    // Reads the model text and writes it (first), then reads that into a fresh store: written again, it is the
    // same text.
    void WrittenAndReadBack(const std::string& text, std::string& first)
    {
        ASSERT_EQ(Read(text), 0) << Last();
        ASSERT_TRUE(modeltext::WriteModelText(first, *root, false));
        TearDown();
        SetUp();
        ASSERT_EQ(Read(first), 0) << Last() << "\n" << first;
        std::string second;
        ASSERT_TRUE(modeltext::WriteModelText(second, *root, false));
        EXPECT_EQ(first, second);
    }

    // A fresh store read from the spin with `sensors`: its sensor "s", none when the text does not read or has none.
    dmsSensor* FreshSpin(const std::string& sensors);

    void Check(const std::string& text, const std::vector<Expect>& cases)
    {
        ASSERT_TRUE(Run(text, sensorrun::Names(cases))) << Last();
        ASSERT_GT(frames.times.size(), 5u);
        sensorrun::ExpectClosedForms(frames, cases);
    }
};

using sensorrun::SpinText;

dmsSensor* SensorSweepRun::FreshSpin(const std::string& sensors)
{
    Fresh();
    currentModelTime = 0;
    if (Read(SpinText(sensors)) != 0)
        return nullptr;
    return dynamic_cast<dmsSensor*>(store->FindByName("s"));
}

// The point P 1 m from the axis: centripetal acceleration w^2 r = 4 m/s^2, its components on the ground's
// axes and on the link's (90 degrees turned), the velocity of the ground's point Q seen from the link
// (-w x r) and its acceleration there (w x (w x r) towards the axis), the hinge holding the bob on its
// circle with m w^2 r, and the analytic derivatives of the sideways displacement sin 2t.
TEST_F(SensorSweepRun, Spin)
{
    const std::string sensors = "sensor a = acceleration(P);\n"
                                "sensor ax = componentAcceleration(P, ex);\n"
                                "sensor ay = componentAcceleration(P, ey);\n"
                                "sensor v = velocity(P);\n"
                                "sensor vy = componentVelocity(P, ey);\n"
                                "sensor rv = rotVelocity(base, ez, arm);\n"
                                "sensor relv = transVelocity(arm, ex, base, Q);\n"
                                "sensor rela = transAcceleration(arm, ex, base, Q);\n"
                                "sensor relvy = transVelocity(arm, ey, base, Q);\n"
                                "sensor rel2 = transVelocity(base, ey, arm, P);\n"
                                "sensor ke = kEnergy();\n"
                                "sensor lf = loadFactor(arm, exArm, P);\n"
                                "sensor sy = bodyDisplacement(base, O, ey, arm, P);\n"
                                "sensor dsy = derivative(sy);\n"
                                "sensor ddsy = derivative(dsy);\n"
                                "sensor ang = angleVV(exArm, ex, axisDirection = ez);\n"
                                "sensor mx = max(ay);\n"
                                "sensor mn = min(ax);\n"
                                "sensor mabs = maxAbs(ay);\n"
                                "sensor pull = magnitudeF(hinge, arm);\n"
                                "sensor pullx = projectionF(hinge, arm, exArm);\n";
    Check(SpinText(sensors), {
                                 {"a", [](double) { return 4.0; }, 1e-6},
                                 {"ax", [](double t) { return -4 * std::cos(2 * t); }, 1e-6},
                                 {"ay", [](double t) { return -4 * std::sin(2 * t); }, 1e-6},
                                 {"v", [](double) { return 2.0; }, 1e-6},
                                 {"vy", [](double t) { return 2 * std::cos(2 * t); }, 1e-6},
                                 {"rv", [](double) { return 2.0; }, 1e-6},
                                 {"relv", [](double t) { return -2 * std::sin(2 * t); }, 1e-6},
                                 {"rela", [](double t) { return -4 * std::cos(2 * t); }, 1e-6},
                                 {"relvy", [](double t) { return -2 * std::cos(2 * t); }, 1e-6},
                                 {"rel2", [](double t) { return 2 * std::cos(2 * t); }, 1e-6},
                                 {"ke", [](double) { return 2.002; }, 1e-6},
                                 {"lf", [](double) { return -4 / g; }, 1e-6},
                                 {"sy", [](double t) { return std::sin(2 * t); }, 1e-6},
                                 {"dsy", [](double t) { return 2 * std::cos(2 * t); }, 1e-6},
                                 {"ddsy", [](double t) { return -4 * std::sin(2 * t); }, 1e-6},
                                 {"ang", [](double t) { return 2 * t; }, 1e-6},
                                 {"mx", [](double) { return 0.0; }, 1e-6},
                                 {"mn", [](double) { return -4.0; }, 1e-6},
                                 {"mabs", [](double t) { return 4 * std::sin(2 * t); }, 1e-6},
                                 {"pull", [](double) { return 4.0; }, 1e-6},
                                 {"pullx", [](double) { return -4.0; }, 1e-6},
                             });
}

// A free body falling from rest under gravity along -z.
std::string FallText(const std::string& sensors, const std::string& command = "constRK4(0.3 [s], 0.01 [s])")
{
    return "body base = body();\n"
           "body ball = body();\n"
           "point O = point(0 [m], 0 [m], 0 [m]);\n"
           "vector ex = vector(1, 0, 0);\n"
           "vector ez = vector(0, 0, 1);\n"
           "body base < (O, ex, ez);\n"
           "point C = point(0 [m], 0 [m], 0 [m]);\n"
           "node cm = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
           "tensor inertia = mainTensor(1 [kg m2], 1 [kg m2], 1 [kg m2]);\n"
           "MIP bob = massNode(cm, 2 [kg], inertia);\n"
           "body ball < (C, cm, bob);\n"
           "vector down = vector(0, 0, -1);\n"
           "gravity earth = parallel(down);\n" +
           sensors +
           "set ground = base;\n"
           "command run = " +
           command + ";\n";
}

// v = -g t, its integral and the displacement -g t^2/2, their derivatives, the history sensors over
// v (the mean over 0.1 s, the value 0.01 s and 0.1 s ago), free-fall load factor 0 and the energy m g^2 t^2
// that the potential energy balances.
TEST_F(SensorSweepRun, Fall)
{
    const std::string sensors = "sensor vz = componentVelocity(C, ez);\n"
                                "sensor iz = integral(vz);\n"
                                "sensor z = bodyDisplacement(base, O, ez, ball, C);\n"
                                "sensor dz = derivative(z);\n"
                                "sensor ddz = derivative(dz);\n"
                                "sensor nd = numDerivative(vz);\n"
                                "sensor nd3 = numDerivative(z, stepsN = 2);\n"
                                "sensor lf = loadFactor(ball, ez, C);\n"
                                "sensor ke = kEnergy();\n"
                                "sensor mean = sensorMean(vz, 0.1 [s]);\n"
                                "sensor prev = prevValue(vz);\n"
                                "sensor late = sensorDelay(vz, 0.1 [s]);\n"
                                "sensor a = acceleration(C);\n"
                                "sensor az = componentAcceleration(C, ez);\n"
                                "sensor tv = transVelocity(base, ez, ball, C);\n"
                                "sensor ta = transAcceleration(base, ez, ball, C);\n"
                                "sensor lo = min(z);\n"
                                "sensor e = ke + 2 [kg] * 9.80665 [m/s2] * z;\n";
    Check(FallText(sensors), {
                                 {"vz", [](double t) { return -g * t; }, 1e-9},
                                 {"iz", [](double t) { return -g * t * t / 2; }, 1e-9},
                                 {"z", [](double t) { return -g * t * t / 2; }, 1e-9},
                                 {"dz", [](double t) { return -g * t; }, 1e-9},
                                 {"ddz", [](double) { return -g; }, 1e-9},
                                 {"nd", [](double t) { return t < 1e-9 ? none : -g; }, 1e-7},
                                 {"nd3", [](double t) { return t < 0.015 ? none : -g * (t - 0.01); }, 1e-7},
                                 {"lf", [](double) { return 0.0; }, 1e-9},
                                 {"ke", [](double t) { return g * g * t * t; }, 1e-9},
                                 {"mean", [](double t) { return t < 0.1 ? -g * t / 2 : -g * (t - 0.05); }, 1e-7},
                                 {"prev", [](double t) { return t < 0.005 ? none : -g * (t - 0.01); }, 1e-7},
                                 {"late", [](double t) { return t < 0.1 ? 0.0 : -g * (t - 0.1); }, 1e-7},
                                 {"a", [](double) { return g; }, 1e-9},
                                 {"az", [](double) { return -g; }, 1e-9},
                                 {"tv", [](double t) { return -g * t; }, 1e-9},
                                 {"ta", [](double) { return -g; }, 1e-9},
                                 {"lo", [](double t) { return -g * t * t / 2; }, 1e-9},
                                 {"e", [](double) { return 0.0; }, 1e-9},
                             });
}

// A sine of the time through the history sensors; the run's steps are its frames, 0.01 s.
TEST_F(SensorSweepRun, Sine)
{
    const std::string sensors = "sensor s = sin(time * 2 [rad/s]);\n"
                                "sensor late = sensorDelay(s, 0.05 [s]);\n"
                                "sensor mean = sensorMean(s, 0.1 [s]);\n"
                                "sensor nd = numDerivative(s);\n"
                                "sensor top = max(s);\n"
                                "sensor i = integral(s);\n";
    const double h = 0.01;
    Check(FallText(sensors, "constRK4(0.3 [s], 0.01 [s])"),
          {
              {"s", [](double t) { return std::sin(2 * t); }, 1e-12},
              {"late", [](double t) { return t < 0.05 ? 0.0 : std::sin(2 * (t - 0.05)); }, 1e-9},
              {"mean",
               [](double t) {
                   if (t < 1e-9)
                       return 0.0;
                   const double T = std::min(t, 0.1);
                   return (std::cos(2 * (t - T)) - std::cos(2 * t)) / (2 * T);
               },
               1e-6},
              {"nd", [h](double t) { return t < 1e-9 ? none : (std::sin(2 * t) - std::sin(2 * (t - h))) / h; }, 1e-9},
              {"top", [](double t) { return std::sin(2 * t); }, 1e-12},
              {"i", [](double t) { return (1 - std::cos(2 * t)) / 2; }, 1e-9},
          });
}

// An event on the running minimum of the falling body's speed along z searches back inside the step in
// which the minimum passes -1 m/s: the states it tries after the crossing are not kept in the minimum,
// so the event lands at v = -g t = -1 m/s, t = 1/g, and every frame's minimum is the speed of that frame.
TEST_F(SensorSweepRun, TheStatesOfAnEventSearchDoNotStayInTheExtremum)
{
    ASSERT_TRUE(Run(FallText("sensor vz = componentVelocity(C, ez);\nsensor lo = min(vz);\nsensor hi = maxAbs(vz);\n"
                             "event e = reformsBySensor(list(), lo, -1 [m/s]);\n"),
                    {"vz", "lo", "hi"}))
        << Last();
    bool atEvent = false;
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        SCOPED_TRACE(frames.times[i]);
        ASSERT_TRUE(frames.valid[i][0] && frames.valid[i][1] && frames.valid[i][2]);
        EXPECT_DOUBLE_EQ(frames.values[i][1], frames.values[i][0]);
        EXPECT_DOUBLE_EQ(frames.values[i][2], -frames.values[i][0]);
        atEvent = atEvent || std::abs(frames.times[i] - 1 / g) < 1e-5;
    }
    EXPECT_TRUE(atEvent);
}

// An event that watches the running mean of v = -g t over 0.1 s reads it at every state of a step; the
// sample that the accepted step adds still shows in that step's frame: -g t / 2, then -g (t - 0.05).
TEST_F(SensorSweepRun, AMeanReadDuringAStepShowsTheStepsSampleInItsFrame)
{
    Check(FallText("sensor vz = componentVelocity(C, ez);\n"
                   "sensor mean = sensorMean(vz, 0.1 [s]);\n"
                   "event e = reformsBySensor(list(), mean, -1 [m/s]);\n"),
          {{"mean", [](double t) { return t < 0.1 ? -g * t / 2 : -g * (t - 0.05); }, 1e-6}});
}

// A play of 0.5 m/s on v = -g t: the output holds 0 until the speed has taken up the play, then follows
// it at the play's width; the run starts without deviation, so the output has a value from the start.
TEST_F(SensorSweepRun, ABacklashOverASpeedHasAValueFromTheStart)
{
    const std::uint64_t before = messageCount();
    Check(FallText("sensor vz = componentVelocity(C, ez);\nsensor bl = backlash(vz, 0.5 [m/s]);\n"),
          {{"bl", [](double t) { return std::min(0.0, 0.5 - g * t); }, 1e-9}});
    for (std::uint64_t i = before; i < messageCount(); ++i)
        EXPECT_EQ(toUtf8(messageText(i, true)).find("bl"), std::string::npos) << toUtf8(messageText(i, true));
}

// Every kind of sensor, with its keys and units as a user writes them, is written back as given and reads
// back to the same text.
TEST_F(SensorSweepRun, EachKindIsWrittenAsGivenAndReadsBack)
{
    const std::string sensors =
        "sensor vz = componentVelocity(C, ez);\n"
        "sensor iz = integral(vz);\n"
        "sensor z = bodyDisplacement(base, O, ez, ball, C, fixingVector = unlockVector:);\n"
        "sensor z2 = bodyDisplacement(base, O, ez, ball, C);\n"
        "sensor dz = derivative(z2);\n"
        "sensor nd = numDerivative(vz, stepsN = 2);\n"
        "sensor lf = loadFactor(ball, ez, C, fixingVector = unlockVector:);\n"
        "sensor ke = kEnergy();\n"
        "sensor mean = sensorMean(vz, 100 [ms]);\n"
        "sensor prev = prevValue(vz);\n"
        "sensor late = sensorDelay(vz, 0.1 [s]);\n"
        "sensor a = acceleration(C, valueAveraging = 2);\n"
        "sensor az = componentAcceleration(C, ez, valueAveraging = 2);\n"
        "sensor tv = transVelocity(base, ez, ball, C, fixingVector = lockVector:, bodyFixVector = secondBody:);\n"
        "sensor ta = transAcceleration(base, ez, ball, C, valueAveraging = 3);\n"
        "sensor lo = min(z);\n"
        "sensor hi = max(vz);\n"
        "sensor ab = maxAbs(vz);\n"
        "sensor cmin = currentMin(list(vz, tv));\n"
        "sensor cmax = currentMax(list(vz, tv));\n"
        "sensor d = displacement(O, C, ez);\n"
        "sensor v = velocity(C);\n"
        "sensor rv = rotVelocity(base, ez, ball);\n"
        "sensor ra = rotAcceleration(base, ez, ball, valueAveraging = 2);\n"
        "sensor ang = angleVV(ex, ez);\n"
        "sensor bl = backlash(vz, 0.5 [m/s], k_h = 0.5);\n"
        "sensor cv = converter(vz, 0 [s], 1 [s], 0 [s], 0 [s]);\n"
        "sensor ab2 = alphaBetaFilter(vz, 0.5, 0.3, 0.02 [s], work = on:);\n"
        "sensor ap = approximation(vz, 1, 3, 0.02 [s]);\n"
        "sensor e = ke + 2 [kg] * 9.80665 [m/s2] * z;\n";
    std::string first;
    ASSERT_NO_FATAL_FAILURE(WrittenAndReadBack(FallText(sensors), first));
    // Each sensor is written as it was given.
    std::size_t from = 0;
    for (std::size_t end = sensors.find('\n'); end != std::string::npos; from = end + 1, end = sensors.find('\n', from))
        EXPECT_NE(first.find(sensors.substr(from, end - from + 1)), std::string::npos)
            << sensors.substr(from, end - from);
}

// A 1 kg slider along x on a spring of 100 N/m let go 1 cm from its free length, under gravity along -z.
std::string SliderText(const std::string& sensors)
{
    return "body base = body();\n"
           "body slider = body();\n"
           "point anchor = point(0 [m], 0 [m], 0 [m]);\n"
           "vector ex = vector(1, 0, 0);\n"
           "vector ey = vector(0, 1, 0);\n"
           "vector ez = vector(0, 0, 1);\n"
           "body base < (anchor, ex, ey, ez);\n"
           "point centre = point(0.51 [m], 0 [m], 0 [m]);\n"
           "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
           "tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
           "MIP m = massNode(cm, 1 [kg], inertia);\n"
           "body slider < (centre, cm, m);\n"
           "joint slide = translational(base, slider, centre, ex);\n"
           "force S = spring(base, anchor, slider, centre, 100 [N/m], s0 = 0.5 [m]);\n"
           "vector down = vector(0, 0, -1);\n"
           "gravity earth = parallel(down);\n" +
           sensors +
           "set ground = base;\n"
           "command run = constRK4(0.3 [s], 0.001 [s]);\n";
}

// x = 0.5 + 0.01 cos 10t: the spring's pull m x'' = -cos 10t, the joint's hold of the weight m g, the
// joint's coordinate, its rate and their analytic derivatives.
TEST_F(SensorSweepRun, ASliderOnASpring)
{
    const std::string sensors = "sensor pull = projectionF(S, slider, ex);\n"
                                "sensor hold = projectionF(slide, slider, ez);\n"
                                "sensor side = projectionF(slide, slider, ey);\n"
                                "sensor holdAll = magnitudeF(slide, slider);\n"
                                "sensor turn = projectionM(slide, slider, centre, ey);\n"
                                "sensor ax = componentAcceleration(centre, ex);\n"
                                "sensor s = slide.s;\n"
                                "sensor ds = derivative(slide.s);\n"
                                "sensor dds = derivative(ds);\n"
                                "sensor ma = 1 [kg] * ax;\n"
                                "sensor sx = bodyDisplacement(base, anchor, ex, slider, centre);\n";
    Check(SliderText(sensors), {
                                   {"pull", [](double t) { return -std::cos(10 * t); }, 1e-6},
                                   {"hold", [](double) { return g; }, 1e-6},
                                   {"side", [](double) { return 0.0; }, 1e-6},
                                   {"holdAll", [](double) { return g; }, 1e-6},
                                   {"turn", [](double) { return 0.0; }, 1e-6},
                                   {"ax", [](double t) { return -std::cos(10 * t); }, 1e-6},
                                   {"s", [](double t) { return 0.01 * (std::cos(10 * t) - 1); }, 1e-8},
                                   {"ds", [](double t) { return -0.1 * std::sin(10 * t); }, 1e-7},
                                   {"dds", [](double t) { return -std::cos(10 * t); }, 1e-6},
                                   {"ma", [](double t) { return -std::cos(10 * t); }, 1e-6},
                                   {"sx", [](double t) { return 0.5 + 0.01 * std::cos(10 * t); }, 1e-8},
                               });
}

// The pendulum let go at 0.5 rad: the kinetic energy and m g z of the bob sum to -g cos 0.5 throughout.
TEST_F(SensorSweepRun, APendulumKeepsItsEnergy)
{
    const std::string text = testmodels::Pendulum()
                                 .Swung(0.5)
                                 .Extra("vector up = vector(0, 0, 1);\nbody base < (up);\n"
                                        "sensor ke = kEnergy();\n"
                                        "sensor z = bodyDisplacement(base, pivot, up, arm, centre);\n"
                                        "sensor e = ke + 1 [kg] * 9.80665 [m/s2] * z;\n"
                                        "sensor w = derivative(hinge.gamma);\n"
                                        "sensor ke2 = ke - 0.5 * 1.001 [kg m2] * w * w / 1 [rad2];\n")
                                 .Tail("command run = constRK4(2 [s], 0.001 [s]);\n")
                                 .Text();
    Check(text, {
                    {"e", [](double) { return -g * std::cos(0.5); }, 1e-6},
                    {"ke2", [](double) { return 0.0; }, 1e-9},
                });
}

// A sine sampled every 0.02 s through the alpha-beta filter, against its difference equations; a frame at
// a sample time is recorded before that sample, the last one after it.
TEST_F(SensorSweepRun, AlphaBetaFollowsItsDifferenceEquations)
{
    const double dt = 0.02, alpha = 0.5, beta = 0.3;
    ASSERT_TRUE(Run(FallText("sensor s = sin(time * 2 [rad/s]);\nsensor f = alphaBetaFilter(s, 0.5, 0.3, 20 [ms]);\n",
                             "constRK4(0.3 [s], 0.01 [s], outBeforeEvent = no:, outAfterEvent = no:)"),
                    {"s", "f"}))
        << Last();
    // The filter after k + 1 samples.
    std::vector<double> after;
    double x = 0, v = 0, predicted = 0;
    for (int k = 0; k <= 15; ++k) {
        const double z = std::sin(2 * dt * k);
        if (k == 0)
            x = z;
        else if (k == 1) {
            v = (z - x) / dt;
            x = z;
            predicted = x + v * dt;
        } else {
            const double r = z - predicted;
            x = predicted + alpha * r;
            v += beta / dt * r;
            predicted = x + v * dt;
        }
        after.push_back(x);
    }
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        const double t = frames.times[i];
        const bool last = i + 1 == frames.times.size();
        const int k = last ? static_cast<int>(std::lround(t / dt)) : static_cast<int>(std::ceil(t / dt - 1e-9)) - 1;
        const double expected = k < 0 ? std::sin(2 * t) : after[static_cast<std::size_t>(k)];
        EXPECT_TRUE(frames.valid[i][1]) << t;
        EXPECT_NEAR(frames.values[i][1], expected, 1e-12) << t << " k " << k;
    }
}

// The sensors of links, joints, angles, distances, filters and variables written back and read again.
TEST_F(SensorSweepRun, MoreKindsAreWrittenAsGivenAndReadBack)
{
    const std::string sensors =
        "plane pl = plane(ez, 0);\n"
        "function two(a[m/s], b[m/s]) = #a + #b;\n"
        "sensor v = velocity(P);\n"
        "sensor g1 = hinge.gamma;\n"
        "sensor w = derivative(hinge.gamma);\n"
        "sensor f1 = magnitudeF(hinge, arm, valueAveraging = 2);\n"
        "sensor f2 = projectionF(hinge, arm, exArm, fixingVector = unlockVector:, valueAveraging = 3);\n"
        "sensor m1 = magnitudeM(hinge, arm, P, fixingPoint = unlockPoint:);\n"
        "sensor m2 = projectionM(hinge, arm, P, ez, fixing = unlock:, valueAveraging = 1);\n"
        "sensor avp = angleVP(exArm, pl, axisDirection = ey);\n"
        "sensor dist = distance(P, Q);\n"
        "sensor fir = fir_pm(v, list((0 [Hz], 5 [Hz]), (10 [Hz], 25 [Hz])), list(1, 0), list(1, 1), 31, 0.02 [s], "
        "maxIter = 30, gridDensity = 20);\n"
        "list vv = list(v, v);\nsensor pr = processor(two, vv);\n"
        "sensor y = var(1 [m]);\n"
        "sensor dy = diff(y, -y / 2 [s]);\n"
        "sensor u = var(0 [s]);\n"
        "sensor cu = currentValue(u, time * 3);\n"
        "sensor mean = sensorMean(v, 0.1 [s]);\n"
        "sensor nd = numDerivative(v);\n"
        "sensor ab = alphaBetaFilter(v, 0.5, 0.3, 0.02 [s], work = off:);\n";
    std::string first;
    ASSERT_NO_FATAL_FAILURE(WrittenAndReadBack(SpinText(sensors), first));
    std::size_t from = 0;
    for (std::size_t end = sensors.find('\n'); end != std::string::npos; from = end + 1, end = sensors.find('\n', from))
        if (sensors.compare(from, 6, "sensor") == 0 && sensors.compare(from, 10, "sensor fir") != 0) {
            EXPECT_NE(first.find(sensors.substr(from, end - from + 1)), std::string::npos)
                << sensors.substr(from, end - from);
        }
    EXPECT_NE(first.find("sensor fir = fir_pm(v, list((0 [Hz], 5 [Hz]), (10 [Hz], 25 [Hz])), list(1, 0), list(1, 1), "
                         "31, 0.02 [s], maxIter = 30,"),
              std::string::npos);
}

// Two turns of the link: the joint's angle runs on, the signed angle between the link's and the ground's x
// axes wraps at pi with a rate of 2 rad/s throughout, and the history sensors follow the joint's angle.
TEST_F(SensorSweepRun, TwoTurns)
{
    const std::string sensors = "sensor gam = hinge.gamma;\n"
                                "sensor ang = angleVV(exArm, ex, axisDirection = ez);\n"
                                "sensor dang = derivative(ang);\n"
                                "sensor ddang = derivative(dang);\n"
                                "sensor ua = angleVV(exArm, ex);\n"
                                "sensor dgam = derivative(hinge.gamma);\n"
                                "sensor ddgam = derivative(dgam);\n"
                                "sensor igam = integral(hinge.gamma);\n"
                                "sensor ax = componentAcceleration(P, ex);\n"
                                "sensor lateg = sensorDelay(hinge.gamma, 1 [s]);\n"
                                "sensor meang = sensorMean(hinge.gamma, 1 [s]);\n"
                                "sensor topg = max(hinge.gamma);\n";
    auto wrap = [](double a) { return std::remainder(a, 2 * std::numbers::pi); };
    Check(SpinText(sensors, "constRK4(4 [s], 0.01 [s])"),
          {
              {"gam", [](double t) { return 2 * t; }, 1e-6},
              {"ang", [wrap](double t) { return wrap(2 * t); }, 1e-6},
              {"dang", [](double) { return 2.0; }, 1e-6},
              {"ddang", [](double) { return 0.0; }, 1e-6},
              {"ua", [wrap](double t) { return std::abs(wrap(2 * t)); }, 1e-6},
              {"dgam", [](double) { return 2.0; }, 1e-6},
              {"ddgam", [](double) { return 0.0; }, 1e-6},
              {"igam", [](double t) { return t * t; }, 1e-6},
              {"ax", [](double t) { return -4 * std::cos(2 * t); }, 1e-6},
              {"lateg", [](double t) { return t < 1 ? 0.0 : 2 * (t - 1); }, 1e-6},
              {"meang", [](double t) { return t < 1 ? t : 2 * t - 1; }, 1e-6},
              {"topg", [](double t) { return 2 * t; }, 1e-6},
          });
}

// Acceleration and force sensors averaged over 3 steps, watched by events on the mass on a spring
// (x = 0.5 + 0.01 cos 10t): each frame shows the mean over the last three steps, the quotient of the
// velocity's change, with the sample its own step adds.
TEST_F(SensorSweepRun, AveragesReadDuringAStepShowTheStepsSampleInTheirFrame)
{
    const auto v = [](double t) { return -0.1 * std::sin(10 * t); };
    const auto mean3 = [v](double t) {
        if (t < 1e-9)
            return -std::cos(10 * t);
        const double tj = std::max(0.0, t - 0.03);
        return (v(t) - v(tj)) / (t - tj);
    };
    Check(sensorrun::SpringText("sensor component = componentAcceleration(end, ex, valueAveraging = 3);\n"
                                "sensor pull = projectionF(S, mass, ex, valueAveraging = 3);\n"
                                "event e = reformsBySensor(list(), component, 2 [m/s2]);\n"
                                "event e2 = reformsBySensor(list(), pull, 2 [N]);\n"),
          {{"component", mean3, 1e-5}, {"pull", mean3, 1e-5}});
}

// A slider pushed out at u = 0.5 m/s along an arm spun at w = 2 rad/s: the Coriolis acceleration 2 w u
// across the arm, which the joint's side force gives the 1 kg slider, the centripetal w^2 r along it, and
// the slider's motion seen from the arm (u along, nothing across) and from the ground.
TEST_F(SensorSweepRun, ASliderPushedAlongASpinningArm)
{
    const std::string text = "body base = body();\n"
                             "body arm = body();\n"
                             "body slider = body();\n"
                             "point O = point(0 [m], 0 [m], 0 [m]);\n"
                             "vector ex = vector(1, 0, 0);\n"
                             "vector ey = vector(0, 1, 0);\n"
                             "vector ez = vector(0, 0, 1);\n"
                             "body base < (O, ex, ey, ez);\n"
                             "point A = point(0.5 [m], 0 [m], 0 [m]);\n"
                             "vector exArm = vector(1, 0, 0);\n"
                             "vector eyArm = vector(0, 1, 0);\n"
                             "node ca = node(A, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor ia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
                             "MIP ma = massNode(ca, 1 [kg], ia);\n"
                             "body arm < (A, exArm, eyArm, ca, ma);\n"
                             "point P = point(1 [m], 0 [m], 0 [m]);\n"
                             "node cs = node(P, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "MIP ms = massNode(cs, 1 [kg], ia);\n"
                             "body slider < (P, cs, ms);\n"
                             "joint hinge = rotational(base, arm, O, ez);\n"
                             "joint slide = translational(arm, slider, P, exArm);\n"
                             "function turn(t[s]) = 2 [rad/s] * #t;\n"
                             "function push(t[s]) = 0.5 [m/s] * #t;\n"
                             "motion drive = ideal2(turn, hinge.gamma, time);\n"
                             "motion out = ideal2(push, slide.s, time);\n"
                             "sensor cor = componentAcceleration(P, eyArm);\n"
                             "sensor cen = componentAcceleration(P, exArm);\n"
                             "sensor rv = transVelocity(arm, exArm, slider, P);\n"
                             "sensor rvy = transVelocity(arm, eyArm, slider, P);\n"
                             "sensor ra = transAcceleration(arm, exArm, slider, P);\n"
                             "sensor ray = transAcceleration(arm, eyArm, slider, P);\n"
                             "sensor vy = transVelocity(base, ey, slider, P);\n"
                             "sensor ay = transAcceleration(base, ey, slider, P);\n"
                             "sensor back = transVelocity(slider, ey, base, O);\n"
                             "sensor lf = loadFactor(slider, eyArm, P);\n"
                             "sensor side = projectionF(slide, slider, eyArm);\n"
                             "sensor s = slide.s;\n"
                             "set ground = base;\n"
                             "command run = constRK4(0.5 [s], 0.001 [s]);\n";
    const double w = 2, u = 0.5;
    Check(
        text,
        {
            {"cor", [=](double) { return 2 * w * u; }, 1e-6},
            {"cen", [=](double t) { return -w * w * (1 + u * t); }, 1e-6},
            {"rv", [=](double) { return u; }, 1e-6},
            {"rvy", [=](double) { return 0.0; }, 1e-6},
            {"ra", [=](double) { return 0.0; }, 1e-6},
            {"ray", [=](double) { return 0.0; }, 1e-6},
            {"vy", [=](double t) { return u * std::sin(w * t) + (1 + u * t) * w * std::cos(w * t); }, 1e-6},
            {"ay", [=](double t) { return 2 * u * w * std::cos(w * t) - (1 + u * t) * w * w * std::sin(w * t); }, 1e-6},
            {"lf", [=](double) { return 2 * w * u / g; }, 1e-6},
            {"side", [=](double) { return 2 * w * u; }, 1e-6},
            {"s", [=](double t) { return u * t; }, 1e-6},
        });
}

}  // namespace

namespace {

// A zero-order hold of s = sin 10t sampled every 0.02 s: the frame after each sample's event shows the new sample
// (the frame before it the old one); it showed the value kept from before the sample until the next step, as the
// sampled sensor's cache was not told of the sample.
TEST_F(SensorSweepRun, AHoldOfATimeSignalShowsItsSampleInTheFrameAfterIt)
{
    const double dt = 0.02;
    ASSERT_TRUE(Run(FallText("sensor s = sin(time * 10 [rad/s]);\nsensor zoh = approximation(s, 0, 1, 0.02 [s]);\n",
                             "constRK4(0.1 [s], 0.01 [s])"),
                    {"zoh"}))
        << Last();
    bool sampled = false;
    // The run's end, where the last sample falls, is left out: its frames are the end's, not an event's.
    for (std::size_t i = 0; i < frames.times.size() && frames.times[i] < 0.1 - 1e-9; ++i) {
        const double t = frames.times[i];
        const bool beforeEvent = i + 1 < frames.times.size() && frames.times[i + 1] == t;
        const double samples = std::floor(t / dt + 1e-9) - (beforeEvent ? 1 : 0);
        const double expected = samples < 0 ? 0.0 : std::sin(10 * dt * samples);
        ASSERT_TRUE(frames.valid[i][0]) << t;
        EXPECT_NEAR(frames.values[i][0], expected, 1e-12) << t << (beforeEvent ? " before" : "");
        sampled = sampled || (!beforeEvent && std::abs(t - 0.02) < 1e-9);
    }
    EXPECT_TRUE(sampled);
}

}  // namespace

namespace {

// A numerical derivative over two steps beside a sampled filter, whose first sample is an event at the start: the
// start is told twice, and the history took it as two steps, so the derivative had a value over one step at 0.01 s.
TEST_F(SensorSweepRun, ADerivativeOverTwoStepsBesideASampledFilterWaitsForTwoSteps)
{
    Check(FallText("sensor vz = componentVelocity(C, ez);\n"
                   "sensor abf = alphaBetaFilter(vz, 0.5, 0.3, 0.02 [s]);\n"
                   "sensor z = bodyDisplacement(base, O, ez, ball, C);\n"
                   "sensor nd3 = numDerivative(z, stepsN = 2);\n"),
          {{"nd3", [](double t) { return t < 0.015 ? none : -g * (t - 0.01); }, 1e-7}});
}

}  // namespace

namespace {

// A variable updated to the derivative of its own integral, y := d/dt (integral of y): the derivative reads y
// while y is being computed, a loop that no dependency set shows. The run stops with the integral's message that
// its input has no value; it recursed until the stack ran out.
TEST_F(SensorSweepRun, AVariableUpdatedFromItselfThroughAnIntegralStopsTheRunWithAMessage)
{
    const std::string text = FallText("sensor y = var(1 [m]);\n"
                                      "sensor i = integral(y);\n"
                                      "sensor d = derivative(i);\n"
                                      "sensor c = currentValue(y, d);\n");
    EXPECT_FALSE(Run(text, {"y", "d"}));
    const auto& entries = MessageLog::instance().entries();
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const LogMessage& e) {
        return e.group == 20 && e.code == 120;
    })) << Messages();
}

}  // namespace

namespace {

// The hinges and motions of a disc spun in a turning frame: "outer" turns "frame" about the ground's z through O
// at 1.5 rad/s and "inner" spins "disc" about the frame's exF through D at 4 rad/s.
std::string DiscDrives()
{
    return "joint outer = rotational(base, frame, O, ez);\n"
           "joint inner = rotational(frame, disc, D, exF);\n"
           "function turn(t[s]) = 1.5 [rad/s] * #t;\n"
           "function spin(t[s]) = 4 [rad/s] * #t;\n"
           "motion drive = ideal2(turn, outer.gamma, time);\n"
           "motion drive2 = ideal2(spin, inner.gamma, time);\n";
}

// A frame turned about z at W = 1.5 rad/s carries a disc spun about the frame's x axis at p = 4 rad/s; the
// disc's point P lies r = 0.3 m off that axis, along the frame's y at the start. The disc turns at
// w = W ez + p exF and accelerates at W p eyF; its z axis is Rz(Wt) (0, -sin pt, cos pt). Seen from the
// ground along ex, w reads p cos Wt; seen from the disc along its own z, the ground turns at -W cos pt, whose
// rate is W p sin pt, as is the plain difference of the angular accelerations along that axis. The frame
// seen from the disc turns about the disc's z not at all: the difference of the angular accelerations,
// W p sin pt along it, is cancelled by the transport term of the turning disc in the rate. P moves on a circle in the
// frame: across the plane of the frame's x and y at r p cos pt, which along the disc's z (carried by the disc) is r p
// throughout. The disc's z axis rises over that plane at pt + pi/2 about the frame's x, turning at p.
TEST_F(SensorSweepRun, ADiscSpunInATurningFrame)
{
    const std::string text = "body base = body();\n"
                             "body frame = body();\n"
                             "body disc = body();\n"
                             "point O = point(0 [m], 0 [m], 0 [m]);\n"
                             "vector ex = vector(1, 0, 0);\n"
                             "vector ey = vector(0, 1, 0);\n"
                             "vector ez = vector(0, 0, 1);\n"
                             "body base < (O, ex, ey, ez);\n"
                             "point F = point(0.2 [m], 0 [m], 0 [m]);\n"
                             "vector exF = vector(1, 0, 0);\n"
                             "vector ezF = vector(0, 0, 1);\n"
                             "plane across = planePV(F, ezF);\n"
                             "node cf = node(F, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
                             "MIP mf = massNode(cf, 1 [kg], inertia);\n"
                             "body frame < (F, exF, ezF, across, cf, mf);\n"
                             "point D = point(0.5 [m], 0 [m], 0 [m]);\n"
                             "point P = point(0.5 [m], 0.3 [m], 0 [m]);\n"
                             "vector ezD = vector(0, 0, 1);\n"
                             "node cd = node(D, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "MIP md = massNode(cd, 2 [kg], inertia);\n"
                             "body disc < (D, P, ezD, cd, md);\n" +
                             DiscDrives() +
                             "sensor wx = rotVelocity(base, ex, disc);\n"
                             "sensor dwx = derivative(wx);\n"
                             "sensor back = rotVelocity(disc, ezD, base);\n"
                             "sensor dback = derivative(back);\n"
                             "sensor rel = rotVelocity(disc, ezD, frame);\n"
                             "sensor drel = derivative(rel);\n"
                             "sensor ey1 = rotAcceleration(base, ey, disc);\n"
                             "sensor eback = rotAcceleration(disc, ezD, base);\n"
                             "sensor emean = rotAcceleration(base, ey, disc, valueAveraging = 2);\n"
                             "sensor up = transVelocity(frame, ezF, disc, P);\n"
                             "sensor along = transVelocity(frame, ezF, disc, P, bodyFixVector = secondBody:);\n"
                             "sensor dalong = derivative(along);\n"
                             "sensor rise = angleVP(ezD, across, axisDirection = exF);\n"
                             "sensor drise = derivative(rise);\n"
                             "set ground = base;\n"
                             "command run = constRK4(0.5 [s], 0.001 [s]);\n";
    const double W = 1.5, p = 4, r = 0.3, h = 0.001;
    Check(text,
          {
              {"wx", [=](double t) { return p * std::cos(W * t); }, 1e-6},
              {"dwx", [=](double t) { return -p * W * std::sin(W * t); }, 1e-6},
              {"back", [=](double t) { return -W * std::cos(p * t); }, 1e-6},
              {"dback", [=](double t) { return W * p * std::sin(p * t); }, 1e-6},
              {"rel", [=](double) { return 0.0; }, 1e-6},
              {"drel", [=](double) { return 0.0; }, 1e-6},
              {"ey1", [=](double t) { return W * p * std::cos(W * t); }, 1e-6},
              {"eback", [=](double t) { return W * p * std::sin(p * t); }, 1e-6},
              // The mean over the last two steps, over the one step there is at first.
              {"emean",
               [=](double t) {
                   const double span = std::min(t, 2 * h);
                   return t < h / 2 ? W * p : p * (std::sin(W * t) - std::sin(W * (t - span))) / span;
               },
               1e-6},
              {"up", [=](double t) { return r * p * std::cos(p * t); }, 1e-6},
              {"along", [=](double) { return r * p; }, 1e-6},
              {"dalong", [=](double) { return 0.0; }, 1e-6},
              {"rise", [=](double t) { return std::remainder(p * t + std::numbers::pi / 2, 2 * std::numbers::pi); },
               1e-6},
              {"drise", [=](double) { return p; }, 1e-6},
          });
}

}  // namespace

namespace {

// A disc of m = 2 kg, Ia = 0.02 kg m2 about its axis and It = 0.01 kg m2 across it, spun at p = 4 rad/s about
// the arm of a frame turned about z at W = 1.5 rad/s, its centre D r = 0.5 m off the turning axis. The hinge
// of the disc gives it the change of its angular momentum, Ia p W along the frame's y (the frame's z part
// It W does not change), and its centripetal force m W^2 r towards the axis. About the frame's point Q, 0.3 m
// along the frame's y from D, the force adds (D - Q) x F = -0.3 ey x (-m W^2 r ex) = -0.3 m W^2 r ez. A
// direction attached to the disc (the default) turns with it about the arm: the frame's y becomes
// cos pt ey + sin pt ez. The same force and moment reduced to nodes of the frame, and to a copy of one that the
// disc carries.
TEST_F(SensorSweepRun, TheHingeOfADiscSpunInATurningFrameGivesItsGyroscopicMoment)
{
    const std::string text = "body base = body();\n"
                             "body frame = body();\n"
                             "body disc = body();\n"
                             "point O = point(0 [m], 0 [m], 0 [m]);\n"
                             "vector ez = vector(0, 0, 1);\n"
                             "body base < (O, ez);\n"
                             "point F = point(0.2 [m], 0 [m], 0 [m]);\n"
                             "point Q = point(0.5 [m], 0.3 [m], 0 [m]);\n"
                             "point D = point(0.5 [m], 0 [m], 0 [m]);\n"
                             "vector exF = vector(1, 0, 0);\n"
                             "vector eyF = vector(0, 1, 0);\n"
                             "vector ezF = vector(0, 0, 1);\n"
                             "node cf = node(F, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
                             "MIP mf = massNode(cf, 1 [kg], inertia);\n"
                             "node nD = node(D, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "node nQ = node(Q, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "body frame < (F, Q, exF, eyF, ezF, cf, mf, nD, nQ);\n"
                             "node cd = node(D, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor discInertia = mainTensor(2e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
                             "MIP md = massNode(cd, 2 [kg], discInertia);\n"
                             "body disc < (D, cd, md);\n" +
                             DiscDrives() +
                             "sensor gyro = projectionM(inner, disc, D, eyF, fixing = unlock:);\n"
                             "sensor gyroOnDisc = projectionM(inner, disc, D, eyF);\n"
                             "sensor along = projectionM(inner, disc, D, exF);\n"
                             "sensor aboutQ = projectionM(inner, disc, Q, ezF, fixing = unlock:);\n"
                             "sensor sizeQ = magnitudeM(inner, disc, Q, fixingPoint = unlockPoint:);\n"
                             "sensor sizeD = magnitudeM(inner, disc, D);\n"
                             "sensor pull = projectionF(inner, disc, exF, fixingVector = unlockVector:);\n"
                             "sensor pullOnDisc = projectionF(inner, disc, exF);\n"
                             "sensor size = magnitudeF(inner, disc);\n"
                             "sensor_array atD = forces(inner, disc, nD, fixingNode = unlockNode:);\n"
                             "sensor_array atQ = forces(inner, disc, nQ, fixingNode = unlockNode:);\n"
                             "sensor_array onDisc = forces(inner, disc, nD);\n"
                             "set ground = base;\n"
                             "command run = constRK4(0.5 [s], 0.001 [s]);\n";
    const double W = 1.5, p = 4, r = 0.5, m = 2, Ia = 0.02;
    const double gyro = Ia * p * W, pull = -m * W * W * r, aboutQ = 0.3 * pull;
    Check(text, {
                    {"gyro", [=](double) { return gyro; }, 1e-6},
                    {"gyroOnDisc", [=](double t) { return gyro * std::cos(p * t); }, 1e-6},
                    {"along", [=](double) { return 0.0; }, 1e-6},
                    {"aboutQ", [=](double) { return aboutQ; }, 1e-6},
                    {"sizeQ", [=](double) { return std::hypot(gyro, aboutQ); }, 1e-6},
                    {"sizeD", [=](double) { return gyro; }, 1e-6},
                    {"pull", [=](double) { return pull; }, 1e-6},
                    {"pullOnDisc", [=](double) { return pull; }, 1e-6},
                    {"size", [=](double) { return -pull; }, 1e-6},
                    // Reduced to the frame's nodes at D and at Q, on the frame's axes.
                    {"atD.Fx", [=](double) { return pull; }, 1e-6},
                    {"atD.Fy", [=](double) { return 0.0; }, 1e-6},
                    {"atD.Fz", [=](double) { return 0.0; }, 1e-6},
                    {"atD.F", [=](double) { return -pull; }, 1e-6},
                    {"atD.Mx", [=](double) { return 0.0; }, 1e-6},
                    {"atD.My", [=](double) { return gyro; }, 1e-6},
                    {"atD.Mz", [=](double) { return 0.0; }, 1e-6},
                    {"atD.M", [=](double) { return gyro; }, 1e-6},
                    {"atQ.Fx", [=](double) { return pull; }, 1e-6},
                    {"atQ.My", [=](double) { return gyro; }, 1e-6},
                    {"atQ.Mz", [=](double) { return aboutQ; }, 1e-6},
                    {"atQ.M", [=](double) { return std::hypot(gyro, aboutQ); }, 1e-6},
                    // A copy of the node at D carried by the disc: its y and z axes turn about the arm.
                    {"onDisc.Fx", [=](double) { return pull; }, 1e-6},
                    {"onDisc.My", [=](double t) { return gyro * std::cos(p * t); }, 1e-6},
                    {"onDisc.Mz", [=](double t) { return -gyro * std::sin(p * t); }, 1e-6},
                });
}

}  // namespace

namespace {

// A disc of radius r = 0.3 m rolling along x at v = 0.6 m/s: its carriage slides along the ground's x and the
// disc turns on it about y at W = v / r = 2 rad/s. The rim's point P starts at the contact and runs on the
// cycloid (v t - r sin Wt, 0, r - r cos Wt): velocity v (1 - cos Wt, 0, sin Wt), 2 v |sin(Wt/2)| in size and 0
// at the contact; acceleration r W^2 (sin Wt, 0, cos Wt), towards the centre, r W^2 upwards at the contact.
// Seen from the carriage P only turns about the centre. The disc's turn about y is the first y-x-z angle
// from the ground, wrapped into (-pi, pi].
TEST_F(SensorSweepRun, APointOnARollingDisc)
{
    const std::string text = "body base = body();\n"
                             "body carriage = body();\n"
                             "body disc = body();\n"
                             "point O = point(0 [m], 0 [m], 0 [m]);\n"
                             "vector ex = vector(1, 0, 0);\n"
                             "vector ey = vector(0, 1, 0);\n"
                             "vector ez = vector(0, 0, 1);\n"
                             "node n0 = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "body base < (O, ex, ey, ez, n0);\n"
                             "point C = point(0 [m], 0 [m], 0.3 [m]);\n"
                             "vector exC = vector(1, 0, 0);\n"
                             "vector eyC = vector(0, 1, 0);\n"
                             "vector ezC = vector(0, 0, 1);\n"
                             "node cc = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
                             "MIP mc = massNode(cc, 1 [kg], inertia);\n"
                             "body carriage < (C, exC, eyC, ezC, cc, mc);\n"
                             "point P = point(0 [m], 0 [m], 0 [m]);\n"
                             "node cd = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "MIP md = massNode(cd, 1 [kg], inertia);\n"
                             "body disc < (P, cd, md);\n"
                             "joint slide = translational(base, carriage, C, ex);\n"
                             "joint axle = rotational(carriage, disc, C, eyC);\n"
                             "function go(t[s]) = 0.6 [m/s] * #t;\n"
                             "function roll(t[s]) = 2 [rad/s] * #t;\n"
                             "motion drive = ideal2(go, slide.s, time);\n"
                             "motion drive2 = ideal2(roll, axle.gamma, time);\n"
                             "sensor speed = velocity(P);\n"
                             "sensor vx = componentVelocity(P, ex);\n"
                             "sensor vz = componentVelocity(P, ez);\n"
                             "sensor acc = acceleration(P);\n"
                             "sensor ax = componentAcceleration(P, ex);\n"
                             "sensor az = componentAcceleration(P, ez);\n"
                             "sensor relvx = transVelocity(carriage, exC, disc, P);\n"
                             "sensor relaz = transAcceleration(carriage, ezC, disc, P);\n"
                             "sensor fromCarriage = transVelocity(disc, exC, carriage, C);\n"
                             "sensor rise = bodyDisplacement(base, O, ez, disc, P);\n"
                             "sensor drise = derivative(rise);\n"
                             "sensor ddrise = derivative(drise);\n"
                             "sensor spin = rotVelocity(base, ey, disc);\n"
                             "sensor_array turn = orientation(n0, cd, axisY:, axisX:, axisZ:);\n"
                             "sensor dturn = derivative(turn.fiI);\n"
                             "set ground = base;\n"
                             "command run = constRK4(3 [s], 0.001 [s]);\n";
    const double v = 0.6, r = 0.3, W = 2;
    Check(text, {
                    {"speed", [=](double t) { return 2 * v * std::abs(std::sin(W * t / 2)); }, 1e-6},
                    {"vx", [=](double t) { return v * (1 - std::cos(W * t)); }, 1e-6},
                    {"vz", [=](double t) { return v * std::sin(W * t); }, 1e-6},
                    {"acc", [=](double) { return r * W * W; }, 1e-6},
                    {"ax", [=](double t) { return r * W * W * std::sin(W * t); }, 1e-6},
                    {"az", [=](double t) { return r * W * W * std::cos(W * t); }, 1e-6},
                    {"relvx", [=](double t) { return -r * W * std::cos(W * t); }, 1e-6},
                    {"relaz", [=](double t) { return r * W * W * std::cos(W * t); }, 1e-6},
                    // The carriage's centre is the disc's: it does not move in the disc's frame.
                    {"fromCarriage", [=](double) { return 0.0; }, 1e-6},
                    {"rise", [=](double t) { return r * (1 - std::cos(W * t)); }, 1e-6},
                    {"drise", [=](double t) { return r * W * std::sin(W * t); }, 1e-6},
                    {"ddrise", [=](double t) { return r * W * W * std::cos(W * t); }, 1e-6},
                    {"spin", [=](double) { return W; }, 1e-6},
                    {"turn.fiI", [=](double t) { return std::remainder(W * t, 2 * std::numbers::pi); }, 1e-6},
                    {"turn.fiJ", [=](double) { return 0.0; }, 1e-6},
                    {"dturn", [=](double) { return W; }, 1e-6},
                });
}

}  // namespace

namespace {

// A slider on a rod turned about z at W = 1.5 rad/s, pushed along the rod by a motion on the distance from
// the pivot along the rod's own axis, s = 0.5 + 0.2 sin 2t, or on the slider's velocity along the rod seen
// from the rod, s' = 0.4 cos 2t: the slide follows 0.2 sin 2t, and the slider accelerates along the rod by
// s'' - W^2 s and across it by the Coriolis term 2 W s'.
TEST_F(SensorSweepRun, AMotionOnADistanceAlongARotatingRodPushesTheSlider)
{
    for (const char* motion : {"function push(t[s]) = 0.5 [m] + 0.2 [m] * sin(2 [rad/s] * #t);\n"
                               "motion out = ideal2(push, along, time);\n",
                               "function push(t[s]) = 0.4 [m/s] * cos(2 [rad/s] * #t);\n"
                               "motion out = ideal2(push, rate, time);\n"}) {
        SCOPED_TRACE(motion);
        Fresh();
        const std::string text = std::string("body base = body();\n"
                                             "body rod = body();\n"
                                             "body slider = body();\n"
                                             "point O = point(0 [m], 0 [m], 0 [m]);\n"
                                             "vector ez = vector(0, 0, 1);\n"
                                             "body base < (O, ez);\n"
                                             "point A = point(0 [m], 0 [m], 0 [m]);\n"
                                             "point R = point(0.3 [m], 0 [m], 0 [m]);\n"
                                             "vector exRod = vector(1, 0, 0);\n"
                                             "vector eyRod = vector(0, 1, 0);\n"
                                             "node cr = node(R, 0 [rad], 0 [rad], 0 [rad]);\n"
                                             "tensor ir = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
                                             "MIP mr = massNode(cr, 1 [kg], ir);\n"
                                             "body rod < (A, R, exRod, eyRod, cr, mr);\n"
                                             "point P = point(0.5 [m], 0 [m], 0 [m]);\n"
                                             "node cs = node(P, 0 [rad], 0 [rad], 0 [rad]);\n"
                                             "MIP ms = massNode(cs, 1 [kg], ir);\n"
                                             "body slider < (P, cs, ms);\n"
                                             "joint hinge = rotational(base, rod, O, ez);\n"
                                             "joint slide = translational(rod, slider, P, exRod);\n"
                                             "function turn(t[s]) = 1.5 [rad/s] * #t;\n"
                                             "motion drive = ideal2(turn, hinge.gamma, time);\n"
                                             "sensor along = bodyDisplacement(rod, A, exRod, slider, P);\n"
                                             "sensor rate = transVelocity(rod, exRod, slider, P);\n"
                                             "sensor s = slide.s;\n"
                                             "sensor aAlong = componentAcceleration(P, exRod);\n"
                                             "sensor aAcross = componentAcceleration(P, eyRod);\n") +
                                 motion +
                                 "set ground = base;\n"
                                 "command run = constRK4(1 [s], 0.001 [s]);\n";
        const double W = 1.5;
        Check(text,
              {
                  {"along", [](double t) { return 0.5 + 0.2 * std::sin(2 * t); }, 1e-6},
                  {"rate", [](double t) { return 0.4 * std::cos(2 * t); }, 1e-6},
                  {"s", [](double t) { return 0.2 * std::sin(2 * t); }, 1e-6},
                  {"aAlong", [=](double t) { return -0.8 * std::sin(2 * t) - W * W * (0.5 + 0.2 * std::sin(2 * t)); },
                   1e-6},
                  {"aAcross", [=](double t) { return 2 * W * 0.4 * std::cos(2 * t); }, 1e-6},
              });
    }
}

}  // namespace

namespace {

// The mass on a spring, x = 0.5 + 0.01 cos 10t, under each integrator: every frame shows one state, in which the
// spring's pull on the 1 kg mass is its acceleration, -100 (x - 0.5), measured along the ground's x or as the
// point's own and as the second derivative of x, and the velocity is the derivative of x; the state follows the
// closed form within the integrator's error (second order for the implicit one).
TEST_F(SensorSweepRun, EachIntegratorRecordsOneStateInAFrame)
{
    struct Case {
        const char* command;
        double tolerance;  // of x; ten times that for v, a hundred times for a
    };
    for (const Case& c : {Case{"constRK4(0.3 [s], 0.001 [s])", 1e-10},
                          Case{"autoRKF5(0.3 [s], 0.01 [s], 1e-7 [s], 0.01 [s], 1e-6, 1e-6)", 1e-8},
                          Case{"constGear(0.3 [s], 0.001 [s], 2)", 2e-6}}) {
        SCOPED_TRACE(c.command);
        Fresh();
        std::string text = sensorrun::SpringText("sensor x = bodyDisplacement(base, anchor, ex, mass, end);\n"
                                                 "sensor v = transVelocity(base, ex, mass, end);\n"
                                                 "sensor a = transAcceleration(base, ex, mass, end);\n"
                                                 "sensor ac = componentAcceleration(end, ex);\n"
                                                 "sensor f = projectionF(S, mass, ex);\n"
                                                 "sensor dx = derivative(x);\n"
                                                 "sensor ddx = derivative(dx);\n");
        const std::string rk4 = "constRK4(0.3 [s], 0.01 [s])";
        text.replace(text.find(rk4), rk4.size(), c.command);
        ASSERT_TRUE(Run(text, {"x", "v", "a", "ac", "f", "dx", "ddx"})) << Messages();
        ASSERT_GT(frames.times.size(), 20u);
        int bad = 0;
        for (std::size_t i = 0; i < frames.times.size() && bad < 5; ++i) {
            const double t = frames.times[i];
            const std::vector<double>& v = frames.values[i];
            const double x = v[0], vel = v[1], acc = v[2];
            const double same[5] = {acc + 100 * (x - 0.5), v[3] - acc, v[4] - acc, v[5] - vel, v[6] - acc};
            for (int k = 0; k < 5; ++k)
                if (std::abs(same[k]) > 1e-9) {
                    ++bad;
                    ADD_FAILURE() << "t=" << t << " relation " << k << " off by " << same[k];
                }
            if (std::abs(x - 0.5 - 0.01 * std::cos(10 * t)) > c.tolerance ||
                std::abs(vel + 0.1 * std::sin(10 * t)) > 10 * c.tolerance ||
                std::abs(acc + std::cos(10 * t)) > 100 * c.tolerance) {
                ++bad;
                ADD_FAILURE() << "t=" << t << " x " << x << " v " << vel << " a " << acc;
            }
        }
    }
}

}  // namespace

namespace {

// Link "one" turns about the ground's x at 1.3 rad/s; link "two" hangs on it by a hinge about one's z. A motion
// drives the signed angle from one's x to two's vector d = (cos a cos b, cos a sin b, sin a) (a = 0.6, b = 0.5
// rad at the start) along th(t) = th0 + 0.1 sin 2t, th0 = acos(cos a cos b); the hinge then stands at
// acos(cos th / cos a) - b, turning and accelerating at that angle's rates. The plane of the two vectors turns in
// "one" as the hinge turns, which the acceleration the motion asks for has to take in.
TEST_F(SensorSweepRun, AMotionDrivesTheAngleBetweenVectorsOfTwoTurningLinks)
{
    const double a = 0.6, b = 0.5;
    const double th0 = std::acos(std::cos(a) * std::cos(b));
    char d[160];
    std::snprintf(d, sizeof d, "vector d = vector(%.17g, %.17g, %.17g);\n", std::cos(a) * std::cos(b),
                  std::cos(a) * std::sin(b), std::sin(a));
    char wave[160];
    std::snprintf(wave, sizeof wave, "function wave(t[s]) = %.17g [rad] + 0.1 [rad] * sin(2 [rad/s] * #t);\n", th0);
    const std::string text = std::string("body base = body();\n"
                                         "body one = body();\n"
                                         "body two = body();\n"
                                         "point O = point(0 [m], 0 [m], 0 [m]);\n"
                                         "vector ex = vector(1, 0, 0);\n"
                                         "body base < (O, ex);\n"
                                         "point A = point(0 [m], 0.4 [m], 0 [m]);\n"
                                         "vector exOne = vector(1, 0, 0);\n"
                                         "vector ezOne = vector(0, 0, 1);\n"
                                         "vector my = vector(0, -1, 0);\n"
                                         "node c1 = node(A, 0 [rad], 0 [rad], 0 [rad]);\n"
                                         "tensor inertia = mainTensor(1e-2 [kg m2], 2e-2 [kg m2], 3e-2 [kg m2]);\n"
                                         "MIP m1 = massNode(c1, 1 [kg], inertia);\n"
                                         "body one < (A, exOne, ezOne, my, c1, m1);\n"
                                         "point B = point(0.3 [m], 0.4 [m], 0.1 [m]);\n"
                                         "node c2 = node(B, 0 [rad], 0 [rad], 0 [rad]);\n"
                                         "MIP m2 = massNode(c2, 1 [kg], inertia);\n") +
                             d +
                             "body two < (B, d, c2, m2);\n"
                             "joint h1 = rotational(base, one, O, ex);\n"
                             "joint h2 = rotational(one, two, A, ezOne);\n"
                             "function turn(t[s]) = 1.3 [rad/s] * #t;\n"
                             "motion d1 = ideal2(turn, h1.gamma, time);\n"
                             "sensor th = angleVV(d, exOne, axisDirection = my);\n" +
                             wave +
                             "motion d2 = ideal2(wave, th, time);\n"
                             "sensor g = h2.gamma;\n"
                             "sensor w = rotVelocity(one, ezOne, two);\n"
                             "sensor e = rotAcceleration(one, ezOne, two);\n"
                             "set ground = base;\n"
                             "command run = constRK4(1 [s], 0.001 [s]);\n";
    // The hinge's angle acos f - b with f = cos th / cos a, its rate -f'/sqrt(1 - f^2) and the rate's rate.
    struct Hinge {
        double angle, rate, acceleration;
    };
    const auto hinge = [=](double t) {
        const double th = th0 + 0.1 * std::sin(2 * t), th1 = 0.2 * std::cos(2 * t), th2 = -0.4 * std::sin(2 * t);
        const double ca = std::cos(a);
        const double f = std::cos(th) / ca, f1 = -std::sin(th) * th1 / ca,
                     f2 = -(std::cos(th) * th1 * th1 + std::sin(th) * th2) / ca;
        const double q = 1 - f * f;
        return Hinge{std::acos(f) - b, -f1 / std::sqrt(q), -f2 / std::sqrt(q) - f * f1 * f1 / (q * std::sqrt(q))};
    };
    Check(text, {
                    {"th", [=](double t) { return th0 + 0.1 * std::sin(2 * t); }, 1e-7},
                    {"g", [=](double t) { return hinge(t).angle; }, 1e-7},
                    {"w", [=](double t) { return hinge(t).rate; }, 1e-7},
                    {"e", [=](double t) { return hinge(t).acceleration; }, 1e-6},
                });
}

}  // namespace

namespace {

// A sensor whose object is deleted from the store after the model was read: checked again, it refuses
// itself and has no value, and the model refuses to be fixed, without reaching what went. The distance
// sensor kept measuring the deleted point (its check failed before it let the calculator go), the load
// factor fixed itself on the vector the failed check had cleared.
TEST_F(SensorSweepRun, ASensorWhoseObjectIsDeletedRefusesItselfWithoutReachingIt)
{
    const struct {
        const char* sensor;
        const char* deleted;
    } cases[] = {
        {"sensor s = distance(P, Q);\n", "P"},
        {"sensor s = loadFactor(arm, exArm, P);\n", "exArm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sensor);
        dmsSensor* s = FreshSpin(c.sensor);
        ASSERT_NE(s, nullptr) << Last();
        ASSERT_TRUE(store->DeleteObject(store->FindByName(c.deleted)));
        // Read before it is checked again, then after.
        double v = 0;
        s->CurrentValue(v);
        EXPECT_FALSE(s->Verify());
        EXPECT_FALSE(s->CurrentValue(v));
        EXPECT_FALSE(store->FixModel());
        if (store->IsFixed())
            store->ReleaseModel();
    }
}

}  // namespace

namespace {

// The link of the spin turned at theta = t^2 (omega = 2t, alpha = 2): the tangential acceleration alpha x r
// beside the centripetal one in every projection, the ground's point Q seen from the turning link
// (position cos theta along the link's x, its velocity and acceleration in the link's frame, and the
// analytic derivatives), the rotation sensors, the energy 1/2 (m r^2 + Izz) omega^2 with the link's own
// Izz of 3e-3 kg m2, and the load factor averaged over the last three steps.
TEST_F(SensorSweepRun, ALinkTurnedWithAnAngularAcceleration)
{
    const std::string text = sensorrun::SpinGround() +
                             "vector eyArm = vector(0, 1, 0);\n"
                             "node cm = node(P, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor inertia = mainTensor(1e-3 [kg m2], 2e-3 [kg m2], 3e-3 [kg m2]);\n"
                             "MIP bob = massNode(cm, 1 [kg], inertia);\n"
                             "body arm < (P, exArm, eyArm, cm, bob);\n"
                             "joint hinge = rotational(base, arm, O, ez);\n"
                             "function turn(t[s]) = 1 [rad/s2] * #t * #t;\n"
                             "motion drive = ideal2(turn, hinge.gamma, time);\n"
                             "sensor ax = componentAcceleration(P, ex);\n"
                             "sensor ay = componentAcceleration(P, ey);\n"
                             "sensor aa = acceleration(P);\n"
                             "sensor vy = componentVelocity(P, ey);\n"
                             "sensor rv = rotVelocity(base, ez, arm);\n"
                             "sensor ra = rotAcceleration(base, ez, arm);\n"
                             "sensor qx = transVelocity(arm, exArm, base, Q);\n"
                             "sensor qy = transVelocity(arm, eyArm, base, Q);\n"
                             "sensor qax = transAcceleration(arm, exArm, base, Q);\n"
                             "sensor qay = transAcceleration(arm, eyArm, base, Q);\n"
                             "sensor ke = kEnergy();\n"
                             "sensor lfx = loadFactor(arm, exArm, P);\n"
                             "sensor lfy = loadFactor(arm, eyArm, P);\n"
                             "sensor px = bodyDisplacement(arm, O, exArm, base, Q);\n"
                             "sensor dpx = derivative(px);\n"
                             "sensor ddpx = derivative(dpx);\n"
                             "sensor drv = derivative(rv);\n"
                             "set ground = base;\n"
                             "command run = constRK4(1 [s], 0.01 [s]);\n";
    auto th = [](double t) { return t * t; };
    auto w = [](double t) { return 2 * t; };
    const double al = 2;
    Check(text, {
                    {"ax", [=](double t) { return -w(t) * w(t) * std::cos(th(t)) - al * std::sin(th(t)); }, 1e-6},
                    {"ay", [=](double t) { return -w(t) * w(t) * std::sin(th(t)) + al * std::cos(th(t)); }, 1e-6},
                    {"aa", [=](double t) { return std::hypot(w(t) * w(t), al); }, 1e-6},
                    {"vy", [=](double t) { return w(t) * std::cos(th(t)); }, 1e-6},
                    {"rv", [=](double t) { return w(t); }, 1e-6},
                    {"ra", [=](double) { return al; }, 1e-6},
                    {"qx", [=](double t) { return -std::sin(th(t)) * w(t); }, 1e-6},
                    {"qy", [=](double t) { return -std::cos(th(t)) * w(t); }, 1e-6},
                    {"qax", [=](double t) { return -std::cos(th(t)) * w(t) * w(t) - std::sin(th(t)) * al; }, 1e-6},
                    {"qay", [=](double t) { return std::sin(th(t)) * w(t) * w(t) - std::cos(th(t)) * al; }, 1e-6},
                    {"ke", [=](double t) { return 0.5 * (1 + 3e-3) * w(t) * w(t); }, 1e-6},
                    {"lfx",
                     [=](double t) {
                         // The mean of -4 t^2 / g over the last three steps (of 0.01 s) at most.
                         const double t0 = std::max(0.0, t - 0.03);
                         return t < 1e-9 ? 0.0 : -4 * (t * t * t - t0 * t0 * t0) / (3 * (t - t0)) / g;
                     },
                     1e-6},
                    {"lfy", [=](double) { return al / g; }, 1e-6},
                    {"px", [=](double t) { return std::cos(th(t)); }, 1e-6},
                    {"dpx", [=](double t) { return -std::sin(th(t)) * w(t); }, 1e-6},
                    {"ddpx", [=](double t) { return -std::cos(th(t)) * w(t) * w(t) - std::sin(th(t)) * al; }, 1e-6},
                    {"drv", [=](double) { return al; }, 1e-6},
                });
}

}  // namespace

namespace {

// The derivative of an integral is its input (v = -g t); those of the first- and second-order converters of
// the time are their closed forms' derivatives, 1 - e^(-t) of Y' + Y = t and 1 - (1 + t) e^(-t) and t e^(-t)
// of Y'' + 2Y' + Y = t; a lead-lag with S1 = T1 leaves its input (the fall -g t^2 / 2) as it is; and a
// first-order lag of a unit step, y' = (1 - y) / tau from 0, is 1 - e^(-t / tau).
TEST_F(SensorSweepRun, DerivativesOfIntegralsAndConvertersAndAFirstOrderLag)
{
    Check(FallText("sensor vz = componentVelocity(C, ez);\n"
                   "sensor i = integral(vz);\n"
                   "sensor di = derivative(i);\n"
                   "sensor c1 = converter(time, 0 [s], 1 [s], 0 [s], 0 [s]);\n"
                   "sensor dc1 = derivative(c1);\n"
                   "sensor c2 = converter(time, 1 [s], 2 [s], 0 [s], 0 [s]);\n"
                   "sensor dc2 = derivative(c2);\n"
                   "sensor ddc2 = derivative(dc2);\n"
                   "sensor z = bodyDisplacement(base, O, ez, ball, C);\n"
                   "sensor lag = converter(z, 0 [s], 0.5 [s], 0 [s], 0.5 [s]);\n"
                   "sensor y = var(0 [m]);\n"
                   "sensor dy = diff(y, (1 [m] - y) / 0.25 [s]);\n"),
          {
              {"di", [](double t) { return -g * t; }, 1e-9},
              {"dc1", [](double t) { return 1 - std::exp(-t); }, 1e-8},
              {"dc2", [](double t) { return 1 - (1 + t) * std::exp(-t); }, 1e-8},
              {"ddc2", [](double t) { return t * std::exp(-t); }, 1e-8},
              {"lag", [](double t) { return -g * t * t / 2; }, 1e-8},
              {"y", [](double t) { return 1 - std::exp(-t / 0.25); }, 1e-8},
          });
}

}  // namespace

namespace {

// An object of a sensor deleted from the store after the model was read: the sensor is checked again
// before the model is fixed, so neither its fixation nor its value reaches what went (a named reference
// read the deleted coordinate of the hinge, bodyDisplacement fixed itself on its deleted vector, angleVV
// took the body of its deleted vector, projectionF its deleted direction). bodyDisplacement and angleVV
// are fixed without a value and the run goes on; the reference goes with the motion that drove the
// hinge, which refuses the model.
TEST_F(SensorSweepRun, ASensorCheckedAgainAfterItsObjectWasDeletedDoesNotReachIt)
{
    const struct {
        const char* sensor;
        const char* deleted;
        bool fixes;
    } cases[] = {
        {"sensor s = hinge.gamma;\n", "hinge", false},
        {"sensor s = bodyDisplacement(base, O, ey, arm, P);\n", "ey", true},
        {"sensor s = angleVV(exArm, ex, axisDirection = ez);\n", "exArm", true},
        {"sensor s = projectionF(hinge, arm, ex);\n", "ex", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sensor);
        dmsSensor* s = FreshSpin(c.sensor);
        ASSERT_NE(s, nullptr) << Last();
        double v = 0;
        {
            const QuietSensorReads quiet;
            s->CurrentValue(v);
        }
        ASSERT_TRUE(store->DeleteObject(store->FindByName(c.deleted)));
        const bool fixed = store->FixModel();
        EXPECT_EQ(fixed, c.fixes) << Last();
        {
            const QuietSensorReads quiet;
            EXPECT_FALSE(s->CurrentValue(v)) << v;
        }
        if (fixed) {
            auto* run = dynamic_cast<dmsCommand*>(store->FindByName("run"));
            ASSERT_NE(run, nullptr);
            run->Execute();
            EXPECT_NEAR(currentModelTime, 0.3, 1e-9);
            store->ReleaseModel();
        }
    }
}

}  // namespace

namespace {

// A sensor summing the elements of a list, one of which is deleted from the store after the model was
// read: the list is built again without it (one element left) before the model is fixed and the sum is
// checked again on that. Summed over the first element it is 2 t, 0.6 at the end of the run; summed over
// two it no longer fits the list, refuses its check with (26,89) and has no value. The sum read the
// deleted sensor, and the list kept it among its elements.
TEST_F(SensorSweepRun, ASumOverAListWhoseElementIsDeletedSumsWhatTheListStillHolds)
{
    const struct {
        const char* last;
        bool valid;
    } cases[] = {{"1", true}, {"2", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last);
        dmsSensor* s = FreshSpin(std::string("sensor x1 = 2 * time;\nsensor x2 = 3 * time;\n"
                                             "list L = list(x1, x2);\nsensor s = sumList(L, 1, ") +
                                 c.last + ");\n");
        ASSERT_NE(s, nullptr) << Last();
        auto* list = dynamic_cast<dmsObjList*>(store->FindByName("L"));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->ElementCount(), 2);
        ASSERT_TRUE(store->DeleteObject(store->FindByName("x2")));
        ASSERT_TRUE(store->FixModel()) << Last();
        EXPECT_EQ(list->ElementCount(), 1);
        EXPECT_EQ(list->TargetElement(1), store->FindByName("x1"));
        const auto& pending = MessageLog::instance().entries();
        EXPECT_EQ(std::none_of(pending.begin(), pending.end(),
                               [](const LogMessage& e) { return e.group == 26 && e.code == 89; }),
                  c.valid);
        auto* run = dynamic_cast<dmsCommand*>(store->FindByName("run"));
        ASSERT_NE(run, nullptr);
        run->Execute();
        EXPECT_NEAR(currentModelTime, 0.3, 1e-9);
        double v = 0;
        const QuietSensorReads quiet;
        EXPECT_EQ(s->CurrentValue(v), c.valid);
        if (c.valid) {
            EXPECT_NEAR(v, 0.6, 1e-9);
        }
        store->ReleaseModel();
    }
}

}  // namespace

namespace {

// The point of the hinge deleted from the store after the model was read: the hinge is checked again
// before the model is fixed and its fixation does not reach the deleted point (it read it as its
// attachment). The model is refused with a message naming the hinge.
TEST_F(SensorSweepRun, AJointWhosePointIsDeletedDoesNotReachIt)
{
    ASSERT_EQ(Read(SpinText("")), 0) << Last();
    ASSERT_TRUE(store->DeleteObject(store->FindByName("O")));
    const std::uint64_t before = messageCount();
    EXPECT_FALSE(store->FixModel());
    ASSERT_GT(messageCount(), before);
    EXPECT_NE(Last().find("hinge"), std::string::npos) << Last();
    if (store->IsFixed())
        store->ReleaseModel();
}

}  // namespace
namespace {

class DistanceRun : public SensorSweepRun {
protected:
    static void SetUpTestSuite()
    {
        SensorSweepRun::SetUpTestSuite();
        ru::install_kernel_session_factory();
    }
};

// The link of the spin carries its point P (cos 2t, sin 2t, 0) and a ball of 0.1 m about G (cos 2t, sin 2t, 0.5);
// the ground a ball of 0.2 m about F (2, 0, 0) and the point H (3, 0, 0.5). The distances are those of the
// centres less the radii: sqrt(5 - 4 cos 2t) - 0.2 from P to the ground's ball (either way round),
// sqrt(5.25 - 4 cos 2t) - 0.3 between the balls and sqrt(10 - 6 cos 2t) - 0.1 between H and the link's ball.
TEST_F(DistanceRun, DistancesBetweenAMovingLinkAndTheGroundFollowTheCentres)
{
    const std::string sensors = "point F = point(2 [m], 0 [m], 0 [m]);\n"
                                "solid ball = sphere(F, 0.2 [m]);\n"
                                "point H = point(3 [m], 0 [m], 0.5 [m]);\n"
                                "body base < (F, ball, H);\n"
                                "point G = point(1 [m], 0 [m], 0.5 [m]);\n"
                                "solid onArm = sphere(G, 0.1 [m]);\n"
                                "body arm < (G, onArm);\n"
                                "sensor d1 = distance(P, ball);\n"
                                "sensor d2 = distance(ball, P);\n"
                                "sensor d3 = distance(onArm, ball);\n"
                                "sensor d4 = distance(H, onArm);\n"
                                "sensor d5 = distance(onArm, H);\n";
    ASSERT_TRUE(Run(SpinText(sensors, "constRK4(1.5 [s], 0.01 [s])"), {"d1", "d2", "d3", "d4", "d5"})) << Messages();
    ASSERT_EQ(frames.times.size(), 151u);
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        const double c = std::cos(2 * frames.times[i]);
        SCOPED_TRACE(frames.times[i]);
        const double toBall = std::sqrt(5 - 4 * c) - 0.2, balls = std::sqrt(5.25 - 4 * c) - 0.3,
                     toH = std::sqrt(10 - 6 * c) - 0.1;
        const double expected[5] = {toBall, toBall, balls, toH, toH};
        for (std::size_t k = 0; k < 5; ++k) {
            ASSERT_TRUE(frames.valid[i][k]) << k;
            EXPECT_NEAR(frames.values[i][k], expected[k], 1e-7) << k;
        }
    }
}

}  // namespace
