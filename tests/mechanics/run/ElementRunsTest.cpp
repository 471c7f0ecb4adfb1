// Force elements, sensors, events and reforms in dynamic runs read from model text, against closed forms:
// the beam's axial and torsional steps, a hinge's reaction over a swing and a seat's under a rising lift,
// joints frozen and let go, a motion switched on, a second run after reforms that repeats the first, the
// force elements read in every unit system and written back, converters of steps and of accelerations,
// relative-position and mass arrays of a turning disc, and the firings of every kind of event.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "model/commands/dmsCommand.h"
#include "model/writer/ModelTextWriter.h"
#include "tests/mechanics/run/HingedDiscText.h"
#include "tests/mechanics/sensors/SensorRunFixture.h"
#include "tests/support/PendulumText.h"
#include "tests/support/SliderText.h"

namespace {

constexpr double kGravity = 9.80665;

class ElementRuns : public sensorrun::SensorRunTest {};

class ElementStatics : public ElementRuns {};

// A beam 1 m long along x from the ground's P1 to the 1 kg tip's P2 (central inertia 0.01 kg m²), its
// 0.01 m square section in the plane x = 0; R lies 1 m beside the tip along y.
std::string Beam(const std::string& modulus, const std::string& keys, const std::string& extra)
{
    return "body base = body();\n"
           "body tip = body();\n"
           "point P1 = point(0 [m], 0 [m], 0 [m]);\n"
           "point P2 = point(1 [m], 0 [m], 0 [m]);\n"
           "point Q1 = point(0 [m], -0.005 [m], -0.005 [m]);\n"
           "point Q2 = point(0 [m], 0.005 [m], -0.005 [m]);\n"
           "point Q3 = point(0 [m], 0.005 [m], 0.005 [m]);\n"
           "point Q4 = point(0 [m], -0.005 [m], 0.005 [m]);\n"
           "list SQ = list(Q1, Q2, Q3, Q4, Q1);\n"
           "line L = polyLine(SQ);\n"
           "vector ex = vector(1, 0, 0);\n"
           "vector ey = vector(0, 1, 0);\n"
           "vector ez = vector(0, 0, 1);\n"
           "body base < (P1, Q1, Q2, Q3, Q4, ex, ey, ez);\n"
           "point R = point(1 [m], 1 [m], 0 [m]);\n"
           "node cm = node(P2, 0 [rad], 0 [rad], 0 [rad]);\n"
           "tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
           "MIP m = massNode(cm, 1 [kg], inertia);\n"
           "body tip < (P2, cm, m, R);\n"
           "force S = beam(base, P1, tip, P2, L, " +
           modulus + ", 0.3" + keys +
           ");\n"
           "sensor x = bodyDisplacement(base, P1, ex, tip, P2);\n"
           "sensor y = bodyDisplacement(base, P1, ey, tip, P2);\n"
           "sensor z = bodyDisplacement(base, P1, ez, tip, P2);\n"
           "sensor rz = bodyDisplacement(base, P1, ez, tip, R);\n"
           "sensor turn = rz - z;\n" +
           extra + "set ground = base;\n";
}

// A disc of 1 kg (Izz = 0.01 kg m²) on a hinge about z at the ground's pivot, its angle "x", in the given
// unit system; "run" lasts 0.5 s in steps of 1 ms.
std::string DiscModel(const std::string& units, const std::string& extra)
{
    return "set units = " + units + ";\n" + testmodels::HingedDisc("x", extra) +
           "command run = constRK4(0.5 [s], 0.001 [s]);\n";
}

// The mass on the spring of SensorRunFixture.h with its mass as a point mass "pm", run for 1 s in steps of
// 1 ms.
std::string SpringRun(const std::string& extra)
{
    std::string text = sensorrun::SpringText("sensor x = bodyDisplacement(base, anchor, ex, mass, end);\n"
                                             "sensor vx = transVelocity(base, ex, mass, end);\n" +
                                             extra);
    text.replace(text.find("body mass < (end, cm, bob);"), 27,
                 "MIP pm = massPoint(end, 1 [kg]);\nbody mass < (end, cm, bob, pm);");
    text.replace(text.find("command run = constRK4(0.3 [s], 0.01 [s]);"), 43,
                 "command run = constRK4(1 [s], 0.001 [s]);");
    return text;
}

}  // namespace

// E = 2.1e7 Pa: EA/L = 2100 N/m on the 1 kg tip, ω = √2100; damp = 0.002 s gives c = 4.2 N s/m. A
// step of 21 N along the beam: x = 0.01 (1 - e^(-ζωt) (cos ω_d t + ζω/ω_d sin ω_d t)) m.
TEST_F(ElementRuns, BeamStretchesUnderAStepLoadAsADampedOscillatorOfEAOverL)
{
    const std::string text = Beam("2.1e7 [N/m2]", ", damp = 0.002 [s]",
                                  "scalar P = 21 [N];\nforce F = force(tip, P2, ex, P, list(), fixing = unlock:);\n"
                                  "command run = constRK4(1 [s], 0.0001 [s]);\n");
    ASSERT_TRUE(Run(text, {"x", "y", "z"})) << Messages();
    ASSERT_EQ(frames.times.size(), 10001u);
    const double k = 2100, c = 0.002 * k, w = std::sqrt(k), zeta = c / (2 * w), wd = w * std::sqrt(1 - zeta * zeta);
    for (std::size_t i = 0; i < frames.times.size(); i += 500) {
        const double t = frames.times[i];
        const double xs = 0.01 * (1 - std::exp(-zeta * w * t) * (std::cos(wd * t) + zeta * w / wd * std::sin(wd * t)));
        EXPECT_NEAR(frames.values[i][0] - 1, xs, 1e-6) << t;
        EXPECT_NEAR(frames.values[i][1], 0, 1e-9) << t;
        EXPECT_NEAR(frames.values[i][2], 0, 1e-9) << t;
    }
}

// E = 2.1e11 Pa, ν = 0.3: GJ/L = E/2.6 · 2 I = 134.6 N m/rad, Ixx = 0.01 kg m². A step of 0.1 N m about the
// beam's axis: θ = 0.1/k (1 - cos √(k/Ixx) t); R, 1 m aside, rises by sin θ.
TEST_F(ElementRuns, BeamTwistsUnderAStepMomentAtItsTorsionalStiffness)
{
    const std::string text = Beam("2.1e11 [N/m2]", "",
                                  "scalar T = 0.1 [N m];\nforce M = moment(tip, P2, ex, T, list(), fixing = unlock:);\n"
                                  "sensor tw = bodyDisplacement(base, P1, ez, tip, R);\n"
                                  "command run = constRK4(0.2 [s], 0.00001 [s]);\n");
    ASSERT_TRUE(Run(text, {"tw"})) << Messages();
    ASSERT_EQ(frames.times.size(), 20001u);
    const double kt = 2.1e11 / 2.6 * 2 * 1e-8 / 12, w = std::sqrt(kt / 0.01);
    for (std::size_t i = 0; i < frames.times.size(); i += 1000) {
        const double t = frames.times[i];
        EXPECT_NEAR(std::asin(frames.values[i][0]), 0.1 / kt * (1 - std::cos(w * t)), 1e-6) << t;
    }
}

// A 0.02 by 0.01 m section on a beam along x, y or z, its wide side along either other axis: 1 N along the
// wide side deflects the tip by L³/3EI + 1.1 L/GA with I = 0.01 · 0.02³/12, along the narrow side with
// I = 0.02 · 0.01³/12, and nothing across.
TEST_F(ElementStatics, RectangularBeamAlongEachAxisBendsWithTheMomentOfItsSide)
{
    const double E = 2.1e11, G = E / 2.6, A = 2e-4, L = 1;
    const auto tip = [&](double I) { return L * L * L / (3 * E * I) + 1.1 * L / (G * A); };
    const double big = 0.01 * 0.02 * 0.02 * 0.02 / 12, small = 0.02 * 0.01 * 0.01 * 0.01 / 12;
    // axis a, wide side along w (0.02), narrow along n (0.01)
    struct Case {
        int a, w, n;
    };
    const Case cases[] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    const char* names[] = {"ex", "ey", "ez"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + std::to_string(c.w) + std::to_string(c.n));
        auto pt = [&](const std::string& nm, double da, double dw, double dn) {
            double v[3] = {0, 0, 0};
            v[c.a] = da;
            v[c.w] = dw;
            v[c.n] = dn;
            char buf[200];
            std::snprintf(buf, sizeof buf, "point %s = point(%g [m], %g [m], %g [m]);\n", nm.c_str(), v[0], v[1], v[2]);
            return std::string(buf);
        };
        std::string text = "body base = body();\nbody tip = body();\n" + pt("P1", 0, 0, 0) + pt("P2", 1, 0, 0) +
                           pt("Q1", 0, -0.01, -0.005) + pt("Q2", 0, 0.01, -0.005) + pt("Q3", 0, 0.01, 0.005) +
                           pt("Q4", 0, -0.01, 0.005) +
                           "list SQ = list(Q1, Q2, Q3, Q4, Q1);\nline L = polyLine(SQ);\n"
                           "vector ex = vector(1, 0, 0);\nvector ey = vector(0, 1, 0);\nvector ez = vector(0, 0, 1);\n"
                           "body base < (P1, Q1, Q2, Q3, Q4, ex, ey, ez);\n"
                           "node cm = node(P2, 0 [rad], 0 [rad], 0 [rad]);\n"
                           "tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
                           "MIP m = massNode(cm, 1 [kg], inertia);\nbody tip < (P2, cm, m);\n"
                           "force S = beam(base, P1, tip, P2, L, 2.1e11 [N/m2], 0.3);\n"
                           "sensor dw = bodyDisplacement(base, P1, " +
                           std::string(names[c.w]) +
                           ", tip, P2);\n"
                           "sensor dn = bodyDisplacement(base, P1, " +
                           std::string(names[c.n]) +
                           ", tip, P2);\n"
                           "set ground = base;\n";
        for (int load = 0; load < 2; ++load) {
            const std::string dir = names[load == 0 ? c.w : c.n];
            const auto v = Statics(text + "scalar P = 1 [N];\nforce F = force(tip, P2, " + dir +
                                       ", P, list(), fixing = unlock:);\n",
                                   {"dw", "dn"});
            ASSERT_EQ(v.size(), 2u) << Messages();
            // load along the wide side bends about the narrow axis: I = n w^3/12 = big
            const double expected = tip(load == 0 ? big : small);
            EXPECT_NEAR(v[load], expected, 1e-6 * expected) << dir;
            EXPECT_NEAR(v[1 - load], 0, 1e-12) << dir;
            TearDown();
            SetUp();
            frames = {};
        }
    }
}

// The 1 kg link let go level with the pivot (I_p = 1 + 1e-3 kg m² about it): at θ from the vertical the
// hinge pulls with m g cos θ + m L θ'² along the link and m g sin θ (1 - m L²/I_p) across it,
// θ'² = 2 m g L cos θ / I_p.
TEST_F(ElementRuns, HingeCarriesTheWeightAndTheCentripetalForceOfTheSwing)
{
    const std::string text = testmodels::Pendulum()
                                 .Centre(1, 0)
                                 .Extra("sensor a = hinge.gamma;\nsensor r = magnitudeF(hinge, arm);\n"
                                        "sensor fz = projectionF(hinge, arm, down);\n")
                                 .Tail("command run = constRK4(1 [s], 0.0001 [s]);\n")
                                 .Text();
    ASSERT_TRUE(Run(text, {"a", "r"})) << Messages();
    ASSERT_EQ(frames.times.size(), 10001u);
    const double m = 1, L = 1, Ip = 1 + 1e-3, g = kGravity;
    for (std::size_t i = 0; i < frames.times.size(); i += 500) {
        const double a = frames.values[i][0];
        // angle from horizontal: gamma; below horizontal by |a|
        const double th = std::numbers::pi / 2 - std::abs(a);  // from the vertical
        const double w2 = 2 * m * g * L * std::cos(th) / Ip;
        const double radial = m * g * std::cos(th) + m * L * w2;
        const double tang = m * g * std::sin(th) * (1 - m * L * L / Ip);
        EXPECT_NEAR(frames.values[i][1], std::hypot(radial, tang), 1e-5) << frames.times[i] << " a=" << a;
    }
}

// A 2 kg lift driven up at a = 3 + 2t m/s² carries a 1 kg block on a hinge: the hinge pushes the block up
// with m (g + a) and the drive pushes the lift with 3 (g + a); nothing sideways, no moment about the hinge.
TEST_F(ElementRuns, SeatOfABlockOnARisingLiftCarriesItsWeightAndItsAcceleration)
{
    const std::string text = "body base = body();\nbody platform = body();\nbody block = body();\n"
                             "point O = point(0 [m], 0 [m], 0 [m]);\nvector ez = vector(0, 0, 1);\nvector ey = "
                             "vector(0, 1, 0);\nvector ex = vector(1, 0, 0);\n"
                             "body base < (O, ez, ey, ex);\n"
                             "point C = point(0 [m], 0 [m], 1 [m]);\n"
                             "node cp = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
                             "MIP mp = massNode(cp, 2 [kg], inertia);\nbody platform < (C, cp, mp);\n"
                             "point D = point(0.3 [m], 0 [m], 1.2 [m]);\n"
                             "node cb = node(D, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "MIP mb = massNode(cb, 1 [kg], inertia);\nbody block < (D, cb, mb);\n"
                             "joint lift = translational(base, platform, C, ez);\n"
                             "joint seat = rotational(platform, block, D, ey);\n"
                             "sensor acc = transAcceleration(base, ez, platform, C);\n"
                             "function law(t[s]) = 3 [m/s2] + 2 [m/s3] * #t;\n"
                             "motion drive = ideal2(law, acc, time);\n"
                             "sensor up = projectionF(seat, block, ez);\n"
                             "sensor side = projectionF(seat, block, ex);\n"
                             "sensor push = projectionF(drive, platform, ez);\n"
                             "sensor tw = projectionM(seat, block, D, ey);\n"
                             "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n"
                             "set ground = base;\ncommand run = constRK4(1 [s], 0.001 [s]);\n";
    ASSERT_TRUE(Run(text, {"up", "side", "push", "tw"})) << Messages();
    ASSERT_EQ(frames.times.size(), 1001u);
    for (std::size_t i = 0; i < frames.times.size(); i += 100) {
        const double t = frames.times[i], a = 3 + 2 * t;
        SCOPED_TRACE(t);
        EXPECT_NEAR(frames.values[i][0], 1 * (kGravity + a), 1e-6);
        EXPECT_NEAR(frames.values[i][1], 0, 1e-6);
        EXPECT_NEAR(frames.values[i][2], 3 * (kGravity + a), 1e-6);
        EXPECT_NEAR(frames.values[i][3], 0, 1e-6);
    }
}

// The link let go at 0.5 rad from the vertical is frozen at 0.2 s and let go at 0.5 s: between, its angle
// and rate stay; after, it swings from rest at the frozen angle θ1 with θ'² = 2 g (cos θ - cos θ1) / I_p.
TEST_F(ElementRuns, AFrozenHingeHoldsTheLinkAndLetsItSwingOnFromRest)
{
    const double th0 = 0.5;
    const std::string text = testmodels::Pendulum()
                                 .Swung(th0)
                                 .Extra("sensor a = hinge.gamma;\nsensor w = rotVelocity(base, axis, arm);\n"
                                        "reform fr = jointsFreeze(list(hinge));\n"
                                        "reform un = jointsUnFreeze(list(hinge));\n"
                                        "event e1 = reformsBySensor(list(fr), time, 0.2 [s]);\n"
                                        "event e2 = reformsBySensor(list(un), time, 0.5 [s]);\n")
                                 .Tail("command run = constRK4(2 [s], 0.001 [s]);\n")
                                 .Text();
    ASSERT_TRUE(Run(text, {"a", "w"})) << Messages();
    ASSERT_GE(frames.times.size(), 2001u);
    double th1 = 0;
    for (std::size_t i = 0; i < frames.times.size(); i += 50) {
        const double t = frames.times[i];
        if (t > 0.25 && t < 0.5) {
            if (th1 == 0)
                th1 = frames.values[i][0];
            EXPECT_NEAR(frames.values[i][0], th1, 1e-6) << t;
            EXPECT_NEAR(frames.values[i][1], 0, 1e-6) << t;
        }
        if (t > 0.55) {
            const double a = th0 + frames.values[i][0];
            const double w2 = 2 * kGravity * (std::cos(a) - std::cos(th0 + th1)) / (1 + 1e-3);
            EXPECT_NEAR(frames.values[i][1] * frames.values[i][1], w2, 1e-5) << t;
        }
    }
    // Frozen where the swing from 0.5 rad is at 0.2 s: θ'' = -g sin θ / I_p integrated here by RK4.
    double th = th0, w = 0;
    const auto acc = [](double x) { return -kGravity * std::sin(x) / (1 + 1e-3); };
    for (int k = 0; k < 20000; ++k) {
        const double h = 1e-5;
        const double k1x = w, k1w = acc(th), k2x = w + h / 2 * k1w, k2w = acc(th + h / 2 * k1x);
        const double k3x = w + h / 2 * k2w, k3w = acc(th + h / 2 * k2x), k4x = w + h * k3w, k4w = acc(th + h * k3x);
        th += h / 6 * (k1x + 2 * k2x + 2 * k3x + k4x);
        w += h / 6 * (k1w + 2 * k2w + 2 * k3w + k4w);
    }
    EXPECT_NEAR(th0 + th1, th, 1e-6);
}

// A motion at 1 m/s, off at the start, switched on at 0.3 s: the slider rests, then x = t - 0.3 s.
TEST_F(ElementRuns, AMotionSwitchedOnByAnEventDrivesTheSliderFromThen)
{
    const std::string text = testmodels::SliderAlongX("2 [kg]", "sensor x = slide.s;\n"
                                                                "sensor v = transVelocity(base, ex, slider, centre);\n"
                                                                "function law = jump(0 [s], 1 [s], 1 [m/s], 1 [m/s]);\n"
                                                                "motion drive = ideal2(law, v, time, work = off:);\n"
                                                                "reform on = motionsOn(list(drive));\n"
                                                                "event e1 = reformsBySensor(list(on), time, 0.3 [s]);\n"
                                                                "set ground = base;\n"
                                                                "command run = constRK4(1 [s], 0.001 [s]);\n");
    ASSERT_TRUE(Run(text, {"x", "v"})) << Messages();
    ASSERT_GE(frames.times.size(), 1001u);
    for (std::size_t i = 0; i < frames.times.size(); i += 50) {
        const double t = frames.times[i];
        EXPECT_NEAR(frames.values[i][0], t < 0.3 ? 0 : t - 0.3, 1e-6) << t;
    }
}

// A run whose events change the mass, switch forces, events and filters, fix bodies, change the time, set a
// variable or reset an integral leaves the model as it was read: the next run repeats every frame.
TEST_F(ElementRuns, ASecondRunAfterReformsRepeatsTheFirst)
{
    const std::vector<std::string> cases = {
        "reform r = changeMass(pm, setMass:, 3 [kg]);\nevent e = reformsBySensor(list(r), time, 0.2 [s]);\n",
        "reform r = changeMass(pm, addMass:, 2 [kg]);\nevent e = reformsBySensor(list(r), time, 0.2 [s]);\n",
        "reform r = forcesOff(list(S));\nevent e = reformsBySensor(list(r), time, 0.2 [s]);\n",
        "force S2 = spring(base, anchor, mass, end, 300 [N/m], s0 = 0.5 [m], work = off:);\nreform r = "
        "forcesOn(list(S2));\nevent e = reformsBySensor(list(r), time, 0.2 [s]);\n",
        "reform r = changeTime(0.5 [s]);\nevent e = reformsBySensor(list(r), time, 0.2 [s]);\n",
        "sensor y = var(1 [N]);\nsensor y2 = y * 3;\nreform r = updateSensor(y, y2);\nforce F = force(mass, end, ex, "
        "y, list());\nevent e = reformsBySensor(list(r), time, 0.2 [s], ratio = multiply:);\nevent e2 = "
        "reformsBySensor(list(r), time, 0.4 [s]);\n",
        "sensor I = integral(vx);\nreform r = integralsNull(list(I));\nsensor pI = I * 100 [N/m];\nforce F = "
        "force(mass, end, ex, pI, list());\nevent e = reformsBySensor(list(r), time, 0.2 [s]);\n",
        "reform r0 = forcesOff(list(S));\nevent e2 = reformsBySensor(list(r0), time, 0.4 [s]);\nreform r = "
        "eventsOff(list(e2));\nevent e = reformsBySensor(list(r), time, 0.2 [s]);\n",
        "reform r0 = forcesOff(list(S));\nevent e2 = reformsBySensor(list(r0), time, 0.4 [s], work = off:);\nreform r "
        "= eventsOn(list(e2));\nevent e = reformsBySensor(list(r), time, 0.2 [s]);\n",
        "reform r = fixingGround(list(mass));\nevent e = reformsBySensor(list(r), time, 0.2 [s]);\n",
        "reform r = fixingBodies(list(base, mass));\nreform u = unFixingBodies(r);\nevent e = reformsBySensor(list(r), "
        "time, 0.2 [s]);\nevent e2 = reformsBySensor(list(u), time, 0.5 [s]);\n",
        "sensor mx = currentMax(list(vx));\nreform r = forcesOff(list(S));\nevent e = reformsBySensor(list(r), mx, "
        "0.05 [m/s]);\n",
        "sensor ab = alphaBetaFilter(x, 0.5, 0.3, 0.02 [s]);\nreform r = alphaBetaOff(ab);\nreform r2 = "
        "alphaBetaOn(ab);\nevent e = reformsBySensor(list(r), time, 0.2 [s]);\nevent e2 = reformsBySensor(list(r2), "
        "time, 0.5 [s]);\nreform r3 = forcesOff(list(S));\nevent e3 = reformsBySensor(list(r3), ab, 0.502 [m]);\n",
    };
    for (const std::string& c : cases) {
        SCOPED_TRACE(c);
        truncateMessages(0);
        frames = {};
        const int code = Read(SpringRun(c));
        if (code != 0) {
            ADD_FAILURE() << "read " << code << Messages();
            TearDown();
            SetUp();
            continue;
        }
        for (const char* n : {"x", "vx"})
            frames.sensors.push_back(dynamic_cast<dmsSensor*>(store->FindByName(n)));
        ASSERT_TRUE(RunRecorded()) << Messages();
        const auto first = frames.values;
        const auto firstTimes = frames.times;
        frames.values.clear();
        frames.valid.clear();
        frames.times.clear();
        currentModelTime = 0;
        ASSERT_TRUE(RunRecorded()) << Messages();
        ASSERT_EQ(frames.values.size(), first.size());
        double worst = 0;
        for (std::size_t i = 0; i < first.size(); ++i)
            for (int k = 0; k < 2; ++k)
                worst = std::max(worst, std::abs(frames.values[i][k] - first[i][k]) +
                                            std::abs(frames.times[i] - firstTimes[i]));
        EXPECT_LT(worst, 1e-12);
        TearDown();
        SetUp();
    }
}

// Each element (and an event's level) written in SI with units, and as bare numbers of the CGS and MKGFS
// units of its parameters (dyn/cm = 1e-3 N/m, kgf = 9.80665 N), runs the same; each model written back
// and read again runs the same once more.
TEST_F(ElementRuns, ForceElementsReadInEveryUnitSystemRunAsInSI)
{
    struct Case {
        bool disc;
        std::string si, cgs, mkgfs;
    };
    const std::vector<Case> cases = {
        {false, "force S = spring(base, anchor, slider, centre, 100 [N/m], s0 = 0.49 [m]);\n",
         "force S = spring(base, anchor, slider, centre, 1e5, s0 = 49);\n",
         "force S = spring(base, anchor, slider, centre, 10.197162129779283, s0 = 0.49);\n"},
        {false, "force S = springTrans(base, anchor, ex, slider, centre, 100 [N/m], F01 = 2 [N]);\n",
         "force S = springTrans(base, anchor, ex, slider, centre, 1e5, F01 = 2e5);\n",
         "force S = springTrans(base, anchor, ex, slider, centre, 10.197162129779283, F01 = 0.20394324259558566);\n"},
        {false,
         "force S = springTrans(base, anchor, ex, slider, centre, 100 [N/m], s01 = 0.49 [m], damp = 0.01 [s]);\n",
         "force S = springTrans(base, anchor, ex, slider, centre, 1e5, s01 = 49, damp = 0.01);\n",
         "force S = springTrans(base, anchor, ex, slider, centre, 10.197162129779283, s01 = 0.49, damp = 0.01);\n"},
        {false,
         "force D = damperTrans(base, anchor, ex, slider, centre, 3 [N s/m]);\nforce F = force(slider, centre, ex, 1 "
         "[N], list());\n",
         "force D = damperTrans(base, anchor, ex, slider, centre, 3 [N s/m]);\nforce F = force(slider, centre, ex, 1 "
         "[N], list());\n",
         "force D = damperTrans(base, anchor, ex, slider, centre, 3 [N s/m]);\nforce F = force(slider, centre, ex, 1 "
         "[N], list());\n"},
        {false,
         "force D = damper(base, anchor, slider, centre, 3 [N s/m]);\nforce F = force(slider, centre, ex, 1 [N], "
         "list());\n",
         "force D = damper(base, anchor, slider, centre, 3 [N s/m]);\nforce F = force(slider, centre, ex, 1 [N], "
         "list());\n",
         "force D = damper(base, anchor, slider, centre, 3 [N s/m]);\nforce F = force(slider, centre, ex, 1 [N], "
         "list());\n"},
        {false,
         "force K = springCoiled(base, anchor, slider, centre, 0.05 [m], 0.05 [m], 0.005 [m], 10, 8e10 [N/m2], F0 = 50 "
         "[N]);\n",
         "force K = springCoiled(base, anchor, slider, centre, 5, 5, 0.5, 10, 8e11, F0 = 5e6);\n",
         "force K = springCoiled(base, anchor, slider, centre, 0.05, 0.05, 0.005, 10, 8157729703.823426, F0 = "
         "5.0985810648896416);\n"},
        {false,
         "function f(s[m]) = 200 [N/m] * #s + 2 [N];\nforce KF = springTransForce(base, anchor, ex, slider, centre, f, "
         "damp = 0.002 [s]);\n",
         "function f(s[m]) = 200 [N/m] * #s + 2 [N];\nforce KF = springTransForce(base, anchor, ex, slider, centre, f, "
         "damp = 0.002);\n",
         "function f(s[m]) = 200 [N/m] * #s + 2 [N];\nforce KF = springTransForce(base, anchor, ex, slider, centre, f, "
         "damp = 0.002);\n"},
        {false,
         "sensor fs = 3 [N];\nforce FR = transFrict(slider, centre, base, ex, fs, 1e4 [N/m], 20 [N s/m], k_r = 1.2, d0 "
         "= 0.01 [m]);\nforce F = force(slider, centre, ex, 5 [N], list());\n",
         "sensor fs = 3 [N];\nforce FR = transFrict(slider, centre, base, ex, fs, 1e7, 2e4, k_r = 1.2, d0 = 1);\nforce "
         "F = force(slider, centre, ex, 5 [N], list());\n",
         "sensor fs = 3 [N];\nforce FR = transFrict(slider, centre, base, ex, fs, 1019.7162129779283, "
         "2.0394324259558566, k_r = 1.2, d0 = 0.01);\nforce F = force(slider, centre, ex, 5 [N], list());\n"},
        {false,
         "force S = spring(base, anchor, slider, centre, 100 [N/m], s0 = 0.49 [m]);\nreform h = stop();\nevent e = "
         "reformsBySensor(list(h), x, -0.015 [m]);\n",
         "force S = spring(base, anchor, slider, centre, 1e5, s0 = 49);\nreform h = stop();\nevent e = "
         "reformsBySensor(list(h), x, -1.5);\n",
         "force S = spring(base, anchor, slider, centre, 10.197162129779283, s0 = 0.49);\nreform h = stop();\nevent e "
         "= reformsBySensor(list(h), x, -0.015);\n"},
        {false,
         "force S = spring(base, anchor, slider, centre, 100 [N/m], s0 = 0.49 [m]);\nsensor cnt = var(0);\nsensor cnt1 "
         "= cnt + 1;\nreform h2 = updateSensor(cnt, cnt1);\nsensor push = cnt * 1 [N];\nforce F = force(slider, "
         "centre, ex, push, list());\nevent e = regularEvent(list(h2), x, -0.001 [m], -0.002 [m]);\n",
         "force S = spring(base, anchor, slider, centre, 1e5, s0 = 49);\nsensor cnt = var(0);\nsensor cnt1 = cnt + "
         "1;\nreform h2 = updateSensor(cnt, cnt1);\nsensor push = cnt * 1 [N];\nforce F = force(slider, centre, ex, "
         "push, list());\nevent e = regularEvent(list(h2), x, -0.1, -0.2);\n",
         "force S = spring(base, anchor, slider, centre, 10.197162129779283, s0 = 0.49);\nsensor cnt = var(0);\nsensor "
         "cnt1 = cnt + 1;\nreform h2 = updateSensor(cnt, cnt1);\nsensor push = cnt * 1 [N];\nforce F = force(slider, "
         "centre, ex, push, list());\nevent e = regularEvent(list(h2), x, -0.001, -0.002);\n"},
        {false,
         "force S = spring(base, anchor, slider, centre, 100 [N/m], s0 = 0.49 [m]);\nreform h = stop();\nevent e = "
         "intervalSwitchM(h, h, x, -0.015 [m], -0.012 [m]);\n",
         "force S = spring(base, anchor, slider, centre, 1e5, s0 = 49);\nreform h = stop();\nevent e = "
         "intervalSwitchM(h, h, x, -1.5, -1.2);\n",
         "force S = spring(base, anchor, slider, centre, 10.197162129779283, s0 = 0.49);\nreform h = stop();\nevent e "
         "= intervalSwitchM(h, h, x, -0.015, -0.012);\n"},
        {false,
         "sensor v = transVelocity(base, ex, slider, centre);\nforce S = spring(base, anchor, slider, centre, 100 "
         "[N/m], s0 = 0.49 [m]);\nsensor ab = alphaBetaFilter(v, 0.5, 0.3, 0.02 [s]);\nfunction g(u[m/s]) = 3 [N s/m] "
         "* #u;\nforce F = force(slider, centre, ex, g, list(ab));\n",
         "sensor v = transVelocity(base, ex, slider, centre);\nforce S = spring(base, anchor, slider, centre, 1e5, s0 "
         "= 49);\nsensor ab = alphaBetaFilter(v, 0.5, 0.3, 0.02);\nfunction g(u[m/s]) = 3 [N s/m] * #u;\nforce F = "
         "force(slider, centre, ex, g, list(ab));\n",
         "sensor v = transVelocity(base, ex, slider, centre);\nforce S = spring(base, anchor, slider, centre, "
         "10.197162129779283, s0 = 0.49);\nsensor ab = alphaBetaFilter(v, 0.5, 0.3, 0.02);\nfunction g(u[m/s]) = 3 [N "
         "s/m] * #u;\nforce F = force(slider, centre, ex, g, list(ab));\n"},
        {false,
         "force S = spring(base, anchor, slider, centre, 100 [N/m], s0 = 0.49 [m]);\nsensor mn = "
         "currentMin(list(x));\nreform h = stop();\nevent e = reformsBySensor(list(h), mn, -0.018 [m]);\n",
         "force S = spring(base, anchor, slider, centre, 1e5, s0 = 49);\nsensor mn = currentMin(list(x));\nreform h = "
         "stop();\nevent e = reformsBySensor(list(h), mn, -1.8);\n",
         "force S = spring(base, anchor, slider, centre, 10.197162129779283, s0 = 0.49);\nsensor mn = "
         "currentMin(list(x));\nreform h = stop();\nevent e = reformsBySensor(list(h), mn, -0.018);\n"},
        {true,
         "force S = springRotary(base, pivot, axis, disc, pivot, 1 [N m/rad], M01 = 0.05 [N m], damp = 0.01 [s]);\n",
         "force S = springRotary(base, pivot, axis, disc, pivot, 1e7, M01 = 5e5, damp = 0.01);\n",
         "force S = springRotary(base, pivot, axis, disc, pivot, 0.10197162129779283, M01 = 0.0050985810648896416, "
         "damp = 0.01);\n"},
        {true,
         "force DR = damperRotary(base, pivot, axis, disc, pivot, 0.01 [N m s/rad]);\nforce M = moment(disc, pivot, "
         "axis, 0.01 [N m], list());\n",
         "force DR = damperRotary(base, pivot, axis, disc, pivot, 0.01 [N m s/rad]);\nforce M = moment(disc, pivot, "
         "axis, 0.01 [N m], list());\n",
         "force DR = damperRotary(base, pivot, axis, disc, pivot, 0.01 [N m s/rad]);\nforce M = moment(disc, pivot, "
         "axis, 0.01 [N m], list());\n"},
        {true,
         "force DC = damperComplex(base, pivot, disc, pivot, 3 [N s/m], 0.002 [N m s/rad]);\nforce M = moment(disc, "
         "pivot, axis, 0.01 [N m], list());\n",
         "force DC = damperComplex(base, pivot, disc, pivot, 3000, 2e4);\nforce M = moment(disc, pivot, axis, 0.01 [N "
         "m], list());\n",
         "force DC = damperComplex(base, pivot, disc, pivot, 0.30591486389337849, 0.00020394324259558566);\nforce M = "
         "moment(disc, pivot, axis, 0.01 [N m], list());\n"},
        {true,
         "force T = torsion(base, below, disc, pivot, 0.002 [m], 8e10 [N/m2], M0 = 0.02 [N m], damp = 0.001 [s]);\n",
         "force T = torsion(base, below, disc, pivot, 0.2, 8e11, M0 = 2e5, damp = 0.001);\n",
         "force T = torsion(base, below, disc, pivot, 0.002, 8157729703.823426, M0 = 0.0020394324259558566, damp = "
         "0.001);\n"},
        {true,
         "vector ex2 = vector(1, 0, 0);\nvector ahead = vector(0.98, 0.2, 0);\nforce V = moment2V(base, ex2, pivot, "
         "disc, ahead, pivot, 0.1 [N m], 0.5 [rad], damp = 0.001 [s]);\n",
         "vector ex2 = vector(1, 0, 0);\nvector ahead = vector(0.98, 0.2, 0);\nforce V = moment2V(base, ex2, pivot, "
         "disc, ahead, pivot, 1e6, 0.5, damp = 0.001);\n",
         "vector ex2 = vector(1, 0, 0);\nvector ahead = vector(0.98, 0.2, 0);\nforce V = moment2V(base, ex2, pivot, "
         "disc, ahead, pivot, 0.010197162129779283, 0.5, damp = 0.001);\n"},
        {true,
         "sensor ms = 0.01 [N m];\nforce RF = rotFrict(disc, pivot, base, axis, ms, 10 [N m/rad], 0.1 [N m s/rad], k_r "
         "= 1.5, g0 = 5 [deg]);\nforce M = moment(disc, pivot, axis, 0.02 [N m], list());\n",
         "sensor ms = 0.01 [N m];\nforce RF = rotFrict(disc, pivot, base, axis, ms, 1e8, 1e6, k_r = 1.5, g0 = "
         "0.087266462599716474);\nforce M = moment(disc, pivot, axis, 0.02 [N m], list());\n",
         "sensor ms = 0.01 [N m];\nforce RF = rotFrict(disc, pivot, base, axis, ms, 1.0197162129779283, "
         "0.010197162129779283, k_r = 1.5, g0 = 0.087266462599716474);\nforce M = moment(disc, pivot, axis, 0.02 [N "
         "m], list());\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<double>> results[3];
        const std::string* texts[3] = {&c.si, &c.cgs, &c.mkgfs};
        const char* systems[3] = {"SI", "CGS", "MKGFS"};
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(*texts[k]);
            truncateMessages(0);
            const std::string text =
                c.disc ? DiscModel(systems[k], *texts[k])
                       : "set units = " + std::string(systems[k]) + ";\n" +
                             testmodels::SliderAlongX(
                                 "2 [kg]", "sensor x = slide.s;\n" + *texts[k] +
                                               "set ground = base;\ncommand run = constRK4(0.5 [s], 0.001 [s]);\n");
            frames = {};
            ASSERT_TRUE(Run(text, {"x"})) << Messages();
            results[k] = frames.values;
            modeltext::InstallModelTextWriter();
            std::string written;
            ASSERT_TRUE(modeltext::WriteModelText(written, *root, false));
            TearDown();
            SetUp();
            frames = {};
            ASSERT_TRUE(Run(written, {"x"})) << Messages() << written;
            ASSERT_EQ(frames.values.size(), results[k].size()) << written;
            for (std::size_t i = 0; i < frames.values.size(); ++i)
                ASSERT_NEAR(frames.values[i][0], results[k][i][0], 1e-12) << written;
            TearDown();
            SetUp();
        }
        for (int k = 1; k < 3; ++k) {
            ASSERT_EQ(results[k].size(), results[0].size());
            double worst = 0;
            for (std::size_t i = 0; i < results[0].size(); ++i)
                worst = std::max(worst, std::abs(results[k][i][0] - results[0][i][0]));
            EXPECT_LT(worst, 1e-7) << systems[k] << "\n"
                                   << *texts[k] << " end " << results[0].back()[0] << " vs " << results[k].back()[0];
        }
    }
}

// A first-order lag (T1 = 0.1 s) of a step to 1 m set by an event at 0.2 s: 1 - e^(-(t - 0.2)/T1); a lead-lag
// (T1 = 0.1 s, S1 = 0.3 s) of a slider at 0.3 m/s: v t + (S1 - T1) v (1 - e^(-t/T1)); a second-order element
// (T2 = 0.1 s, T1 = 0.3 s, S2 = 0.2 s, S1 = 0.3 s) of x = t² (a 2 kg slider pushed by 4 N): its
// particular solution t² + 0.06 from rest, with the two real roots of 0.01 r² + 0.3 r + 1 = 0.
TEST_F(ElementRuns, ConvertersFollowTheirStepAndRampResponsesUnderEveryMethod)
{
    const char* methods[] = {"constRK4(1 [s], 0.001 [s])", "constGear(1 [s], 0.001 [s], 2)",
                             "autoRKF5(1 [s], 0.001 [s], 1e-7 [s], 0.001 [s], 1e-9, 1e-9)",
                             "implicitEULER(1 [s], 0.00001 [s])"};
    for (const char* m : methods) {
        SCOPED_TRACE(m);
        // first-order lag of a step set by an event at 0.2 s: T1 = 0.1 s
        {
            truncateMessages(0);
            frames = {};
            const std::string text = testmodels::SliderAlongX(
                "2 [kg]",
                "sensor u = var(0 [m]);\nsensor one = 1 [m] + time * 0 [m/s];\nreform r = updateSensor(u, one);\n"
                "event e = reformsBySensor(list(r), time, 0.2 [s]);\n"
                "sensor y = converter(u, 0 [s], 0.1 [s], 0 [s], 0 [s]);\n"
                "set ground = base;\ncommand run = " +
                    std::string(m) + ";\n");
            ASSERT_TRUE(Run(text, {"y", "u"})) << Messages();
            bool after = false;
            for (std::size_t i = 0; i < frames.times.size(); ++i) {
                const double t = frames.times[i];
                after = after || frames.values[i][1] > 0.5;
                const double want = after ? 1 - std::exp(-(t - 0.2) / 0.1) : 0;
                ASSERT_NEAR(frames.values[i][0], want, 2e-4) << t;
            }
        }
        TearDown();
        SetUp();
        // lead-lag of a slider at constant speed: T1 Y' + Y = X + S1 X', X = v t
        {
            truncateMessages(0);
            frames = {};
            const std::string text =
                testmodels::SliderAlongX("2 [kg]", "sensor x = slide.s;\n"
                                                   "sensor v = transVelocity(base, ex, slider, centre);\n"
                                                   "function law = jump(0 [s], 1 [s], 0.3 [m/s], 0.3 [m/s]);\n"
                                                   "motion drive = ideal2(law, v, time);\n"
                                                   "sensor y = converter(x, 0 [s], 0.1 [s], 0 [s], 0.3 [s]);\n"
                                                   "sensor a = transAcceleration(base, ex, slider, centre);\n"
                                                   "set ground = base;\ncommand run = " +
                                                       std::string(m) + ";\n");
            ASSERT_TRUE(Run(text, {"y", "x"})) << Messages();
            const double v = 0.3, T1 = 0.1, S1 = 0.3;
            for (std::size_t i = 0; i < frames.times.size(); i += 10) {
                const double t = frames.times[i];
                const double want = v * t + (S1 - T1) * v * (1 - std::exp(-t / T1));
                ASSERT_NEAR(frames.values[i][0], want, 2e-4) << t;
            }
        }
        TearDown();
        SetUp();
        // second order with S2 on a constant acceleration: X = a t^2 / 2
        {
            truncateMessages(0);
            frames = {};
            const std::string text =
                testmodels::SliderAlongX("2 [kg]", "sensor x = slide.s;\n"
                                                   "force F = force(slider, centre, ex, 4 [N], list());\n"
                                                   "sensor y = converter(x, 0.1 [s], 0.3 [s], 0.2 [s], 0.3 [s]);\n"
                                                   "set ground = base;\ncommand run = " +
                                                       std::string(m) + ";\n");
            ASSERT_TRUE(Run(text, {"y", "x"})) << Messages();
            // a = 2: T2^2 Y'' + T1 Y' + Y = t^2 + 0.6 t + 0.08; particular Y_p = t^2 + b t + c:
            // 2 T2^2 + T1 b + c = 0.08, 2 T1 + b = 0.6  -> b = 0, c = 0.08 - 0.02 = 0.06
            // homogeneous 0.01 r^2 + 0.3 r + 1 = 0 -> r = (-0.3 +- sqrt(0.09 - 0.04)) / 0.02
            const double r1 = (-0.3 + std::sqrt(0.05)) / 0.02, r2 = (-0.3 - std::sqrt(0.05)) / 0.02;
            // Y(0) = 0, Y'(0) = 0: A + B = -0.06, r1 A + r2 B = 0
            const double A = -0.06 * r2 / (r2 - r1), B = -0.06 - A;
            for (std::size_t i = 0; i < frames.times.size(); i += 10) {
                const double t = frames.times[i];
                const double want = t * t + 0.06 + A * std::exp(r1 * t) + B * std::exp(r2 * t);
                ASSERT_NEAR(frames.values[i][0], want, 2e-4) << t;
            }
        }
        TearDown();
        SetUp();
    }
}

// The disc with 0.5 kg more at 0.3 m from its axis turns under 0.01 N m: γ = 0.01 t²/(2 · 0.065). A node at
// that mass seen from the ground's node lies at 0.3 (cos γ, sin γ) with its x axis at cos γ, sin γ; the
// disc's centre of mass at 0.1 (cos γ, sin γ), its Izz about that centre 0.05 kg m² throughout.
TEST_F(ElementRuns, RelativePositionAndMassArraysFollowATurningDisc)
{
    // the disc turns at rate w0 from a condition? use a constant moment: gamma = M t^2 / (2 Izz)
    const std::string text = DiscModel("SI", "force M = moment(disc, pivot, axis, 0.01 [N m], list());\n"
                                             "point off = point(0.3 [m], 0 [m], 0 [m]);\n"
                                             "node nd = node(off, 0 [rad], 0 [rad], 0 [rad]);\n"
                                             "body disc < (off, nd);\n"
                                             "node n0 = node(pivot, 0 [rad], 0 [rad], 0 [rad]);\n"
                                             "body base < (n0);\n"
                                             "sensor_array R = positionNN(n0, nd);\n"
                                             "node cm2 = node(off, 0 [rad], 0 [rad], 0 [rad]);\n"
                                             "MIP m2 = massNode(cm2, 0.5 [kg], inertia);\n"
                                             "body disc < (cm2, m2);\n"
                                             "list L = list(disc);\n"
                                             "sensor_array S = MIP(n0, L);\n");
    ASSERT_EQ(Read(text), 0) << Messages();
    const char* names[] = {"x", "R.x", "R.y", "R.cosX1X2", "R.cosY1X2", "S.Xmc", "S.Ymc", "S.Izz", "S.Ixx"};
    for (const char* n : names) {
        auto* s = dynamic_cast<dmsSensor*>(store->FindByName(n));
        ASSERT_NE(s, nullptr) << n;
        frames.sensors.push_back(s);
    }
    ASSERT_TRUE(RunRecorded()) << Messages();
    // Izz about the pivot: 0.01 + 0.01 + 0.5*0.09 = 0.065
    const double J = 0.065;
    for (std::size_t i = 0; i < frames.times.size(); i += 100) {
        const double t = frames.times[i];
        const double g = 0.01 * t * t / (2 * J);
        SCOPED_TRACE(t);
        EXPECT_NEAR(frames.values[i][0], g, 1e-6);
        EXPECT_NEAR(frames.values[i][1], 0.3 * std::cos(g), 1e-6);
        EXPECT_NEAR(frames.values[i][2], 0.3 * std::sin(g), 1e-6);
        EXPECT_NEAR(frames.values[i][3], std::cos(g), 1e-6);
        EXPECT_NEAR(frames.values[i][4], std::sin(g), 1e-6);
        EXPECT_NEAR(frames.values[i][5], 0.1 * std::cos(g), 1e-6);
        EXPECT_NEAR(frames.values[i][6], 0.1 * std::sin(g), 1e-6);
        // about the centre of mass (0.1 from the pivot): 0.01 + 0.01 + 1*0.01 + 0.5*0.04 = 0.05
        EXPECT_NEAR(frames.values[i][7], 0.05, 1e-9);
    }
}

// A counter raised by every firing over 1 s: a regular event on time from 0.1 s every 1 ms (901) or 0.1 s
// (10), from 0 every 0.1 s (11); events on the time at the end and at the start; two events at one instant;
// on sin 10πt, its ten extrema, five maxima, ten crossings of 0.5 one way, ten point switches and twenty
// interval switches.
TEST_F(ElementRuns, EventsOfEveryKindFireAsOftenAsTheirSensorsCross)
{
    struct Case {
        std::string text;
        double expected;
    };
    const std::vector<Case> cases = {
        {"event e = regularEvent(list(up), time, 0.1 [s], 0.001 [s]);\n", 901},
        {"event e = regularEvent(list(up), time, 0.1 [s], 0.1 [s]);\n", 10},
        {"event e = regularEvent(list(up), time, 0 [s], 0.1 [s]);\n", 11},
        {"event e = reformsBySensor(list(up), time, 1 [s]);\n", 1},
        {"event e = reformsBySensor(list(up), time, 0 [s]);\n", 1},
        {"event e = reformsBySensor(list(up), time, 0.5 [s]);\nevent e2 = reformsBySensor(list(up), time, 0.5 [s]);\n",
         2},
        {"event e = reformsBySensor(list(up), time, 0.5 [s]);\nevent e2 = reformsBySensor(list(up, up), time, 0.5 "
         "[s]);\n",
         3},
        {"sensor s = sin(time * 31.41592653589793 [rad/s]);\nevent e = extremum(list(up), s, any:, ratio = "
         "multiply:);\n",
         10},
        {"sensor s = sin(time * 31.41592653589793 [rad/s]);\nevent e = extremum(list(up), s, maximum:, ratio = "
         "multiply:);\n",
         5},
        {"sensor s = sin(time * 31.41592653589793 [rad/s]);\nevent e = reformsBySensor(list(up), s, 0.5, ratio = "
         "multiply:);\n",
         10},
        {"sensor s = sin(time * 31.41592653589793 [rad/s]);\nevent e = pointSwitchM(up, up, s, 0.5);\n", 10},
        {"sensor s = sin(time * 31.41592653589793 [rad/s]);\nevent e = intervalSwitchM(up, up, s, -0.5, 0.5);\n", 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        truncateMessages(0);
        frames = {};
        const std::string text = "body base = body();\nsensor cnt = var(0);\nsensor cnt1 = cnt + 1;\nreform up = "
                                 "updateSensor(cnt, cnt1);\n" +
                                 c.text + "set ground = base;\ncommand run = constRK4(1 [s], 0.01 [s]);\n";
        ASSERT_TRUE(Run(text, {"cnt"})) << Messages();
        EXPECT_EQ(frames.values.back()[0], c.expected);
        TearDown();
        SetUp();
    }
}
