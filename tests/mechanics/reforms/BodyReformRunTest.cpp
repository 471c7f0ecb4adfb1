// Reforms that weld a body to the ground and free it again, performed by events of a dynamic run (at its
// start, in the middle, at its end, two at one instant) under an explicit and an implicit method, and by the
// reforms command before a static equilibrium: the mass on the spring of the sensor runs (1 kg, 100 N/m,
// let go 1 cm out: x = 0.5 + 0.01 cos 10t m) against that closed form; a mass set and a weld put on at the
// first instant under every method; a falling ball welded to a hanging pendulum, and a spinning body welded
// to one at rest.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/commands/dmsComCondChange.h"
#include "analysis/commands/dmsComDynamics.h"
#include "model/commands/dmsCommand.h"
#include "tests/mechanics/sensors/SensorRunFixture.h"
#include "tests/support/PendulumText.h"

namespace {

class BodyReformRun : public sensorrun::SensorRunTest {
protected:
    // The place and velocity a phase of the motion gives at a time.
    using Phase = std::function<void(double t, double& x, double& v)>;

    // Whether the frames follow phases[0] up to the instant ends[0], phases[1] from then up to ends[1], and so
    // on: the first frame at an instant is the one recorded before the event's reforms, in the phase before.
    // Every frame is checked (position within tolX, velocity within tolV).
    void ExpectPhases(const std::vector<double>& ends, const std::vector<Phase>& phases, double tolX, double tolV) const
    {
        ASSERT_FALSE(frames.times.empty());
        ASSERT_EQ(phases.size(), ends.size() + 1);
        std::size_t phase = 0;
        for (std::size_t i = 0; i < frames.times.size(); ++i) {
            const double t = frames.times[i];
            SCOPED_TRACE(t);
            double x = 0, v = 0;
            phases[phase](t, x, v);
            ASSERT_TRUE(frames.valid[i][0] && frames.valid[i][1]);
            ASSERT_NEAR(frames.values[i][0], x, tolX);
            ASSERT_NEAR(frames.values[i][1], v, tolV);
            if (phase < ends.size() && t > ends[phase] - 1e-9)
                ++phase;
        }
        EXPECT_EQ(phase, ends.size()) << "no frame at an instant of a reform";
    }
};

// The spring model with the reforms and events given, "x" and "vx" the mass's place and velocity along the
// spring, run by `method`.
std::string Spring(const std::string& extra, const std::string& method)
{
    std::string text = sensorrun::SpringText("sensor x = bodyDisplacement(base, anchor, ex, mass, end);\n"
                                             "sensor vx = transVelocity(base, ex, mass, end);\n" +
                                             extra);
    text.replace(text.find("command run = constRK4(0.3 [s], 0.01 [s]);"), 43, "command run = " + method + ";");
    return text;
}

// The spring model with its mass welded to the ground by an event at `at` seconds, run by `method`.
std::string WeldedToTheGroundAt(const std::string& at, const std::string& method)
{
    return Spring("reform r = fixingGround(list(mass));\n"
                  "event e = reformsBySensor(list(r), time, " +
                      at + " [s]);\n",
                  method);
}

struct Method {
    const char* text;
    double tolX, tolV;  // the method's own error over 0.5 s
};
// Classic Runge-Kutta turns the phase by some (ωh)⁵ / 120 a step, 4e-6 rad over 50 steps; implicit Euler damps
// the swing by 1 / √(1 + (ωh)²) a step, 2.5e-3 of it over 5000 steps.
const Method kMethods[] = {{"constRK4(0.5 [s], 0.01 [s])", 1e-7, 1e-6},
                           {"implicitEULER(0.5 [s], 0.0001 [s])", 3e-5, 5e-4}};

void Swing(double t, double& x, double& v)
{
    x = 0.5 + 0.01 * std::cos(10 * t);
    v = -0.1 * std::sin(10 * t);
}

// At rest at x0.
std::function<void(double, double&, double&)> Rest(double x0)
{
    return [x0](double, double& x, double& v) {
        x = x0;
        v = 0;
    };
}

// Welded to the ground at tw (the first instant, the middle, the last): it swings until then, and from then on
// it rests where it was, its momentum taken by the ground; the run ends as usual.
TEST_F(BodyReformRun, ABodyWeldedToTheGroundRestsFromThenOn)
{
    for (const Method& m : kMethods)
        for (const char* at : {"0", "0.2", "0.5"}) {
            SCOPED_TRACE(std::string(m.text) + " at " + at);
            Fresh();
            ASSERT_TRUE(Run(WeldedToTheGroundAt(at, m.text), {"x", "vx"})) << Messages();
            const double tw = std::stod(at);
            const double xw = 0.5 + 0.01 * std::cos(10 * tw);
            ExpectPhases({tw}, {Swing, Rest(xw)}, m.tolX, m.tolV);
            EXPECT_NEAR(frames.times.back(), 0.5, 1e-12);
        }
}

// The frames at the instant of the weld: the one before it (the mass still swinging) and the one after it (at
// rest), whether the instant lies within the run or is its last one, where the run's final frame is the one
// after the weld and not a third; every other output point has its one frame (T / h + 1 of them).
TEST_F(BodyReformRun, AnEventRecordsAFrameBeforeAndOneAfterItAlsoAtTheRunsLastInstant)
{
    for (const Method& m : kMethods)
        for (const char* at : {"0.2", "0.5"}) {
            SCOPED_TRACE(std::string(m.text) + " at " + at);
            Fresh();
            ASSERT_TRUE(Run(WeldedToTheGroundAt(at, m.text), {"x", "vx"})) << Messages();
            const double tw = std::stod(at);
            std::vector<double> speeds;
            for (std::size_t i = 0; i < frames.times.size(); ++i)
                if (std::abs(frames.times[i] - tw) < 1e-9)
                    speeds.push_back(frames.values[i][1]);
            ASSERT_EQ(speeds.size(), 2u);
            EXPECT_NEAR(speeds[0], -0.1 * std::sin(10 * tw), m.tolV);
            EXPECT_EQ(speeds[1], 0.0);
            const double step = std::string(m.text).find("EULER") != std::string::npos ? 1e-4 : 1e-2;
            EXPECT_EQ(frames.times.size(), static_cast<std::size_t>(std::lround(0.5 / step)) + 2);
        }
}

// Welded to the ground at 0.1 s and let go at 0.2 s: from rest at x1 = x(0.1) the swing starts again,
// x = 0.5 + (x1 - 0.5) cos 10(t - 0.2).
TEST_F(BodyReformRun, ABodyLetGoAfterAWeldSwingsFromRestWhereItWasHeld)
{
    for (const Method& m : kMethods) {
        SCOPED_TRACE(m.text);
        Fresh();
        ASSERT_TRUE(Run(Spring("reform r = fixingBodies(list(base, mass));\nreform u = unFixingBodies(r);\n"
                               "event e = reformsBySensor(list(r), time, 0.1 [s]);\n"
                               "event e2 = reformsBySensor(list(u), time, 0.2 [s]);\n",
                               m.text),
                        {"x", "vx"}))
            << Messages();
        const double a = 0.01 * std::cos(1.0);
        const Phase swing = [a](double t, double& x, double& v) {
            x = 0.5 + a * std::cos(10 * (t - 0.2));
            v = -10 * a * std::sin(10 * (t - 0.2));
        };
        ExpectPhases({0.1, 0.2}, {Swing, Rest(0.5 + a), swing}, m.tolX, m.tolV);
    }
}

// Two events at one instant act in their order before the solver model is made again: a weld put on and
// taken off at 0.2 s leaves the swing as it was, one taken off (while it is off) and then put on holds the
// mass from 0.2 s.
TEST_F(BodyReformRun, AWeldPutOnAndTakenOffAtOneInstantActsInTheEventsOrder)
{
    const std::string reforms = "reform r = fixingBodies(list(base, mass));\nreform u = unFixingBodies(r);\n";
    const std::string on = "event e = reformsBySensor(list(r), time, 0.2 [s]);\n";
    const std::string off = "event e2 = reformsBySensor(list(u), time, 0.2 [s]);\n";
    for (const Method& m : kMethods)
        for (const bool onFirst : {true, false}) {
            SCOPED_TRACE(std::string(m.text) + (onFirst ? " on, off" : " off, on"));
            Fresh();
            ASSERT_TRUE(Run(Spring(reforms + (onFirst ? on + off : off + on), m.text), {"x", "vx"})) << Messages();
            const double xw = 0.5 + 0.01 * std::cos(2.0);
            ExpectPhases({0.2}, {Swing, onFirst ? Phase(Swing) : Rest(xw)}, m.tolX, m.tolV);
        }
}

// The reforms command before a static equilibrium: the spring alone brings the mass to its free length
// 0.5 m; welded to the ground it stays at 0.51 m; welded and let go again it comes to 0.5 m.
TEST_F(BodyReformRun, TheStaticEquilibriumTakesTheWeldsThatAreOn)
{
    const struct {
        const char* reforms;
        double x;
    } cases[] = {
        {"", 0.5},
        {"reform r = fixingGround(list(mass));\ncommand hold = execReforms(list(r));\n", 0.51},
        {"reform r = fixingBodies(list(base, mass));\nreform u = unFixingBodies(r);\n"
         "command hold = execReforms(list(r, u));\n",
         0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reforms);
        Fresh();
        ASSERT_EQ(Read(Spring(c.reforms, "constRK4(0.5 [s], 0.01 [s])")), 0) << Messages();
        frames.sensors.push_back(dynamic_cast<dmsSensor*>(store->FindByName("x")));
        SetRunServices(&frames);
        ASSERT_TRUE(store->FixModel()) << Messages();
        if (auto* hold = dynamic_cast<dmsCommand*>(store->FindByName("hold")))
            ASSERT_TRUE(hold->Execute()) << Messages();
        auto* statics = dynamic_cast<dmsCommand*>(store->FindByName("comStaticEquilibrium"));
        ASSERT_NE(statics, nullptr);
        EXPECT_TRUE(statics->Execute()) << Messages();
        store->ReleaseModel();
        ASSERT_EQ(frames.values.size(), 1u);
        EXPECT_NEAR(frames.values[0][0], c.x, 1e-9);
    }
}

}  // namespace

namespace {

// A 1 kg ball "A" falls from (1, 0, 2) and is welded at 0.5 s to the pendulum "B" (1 kg, 1 m below a hinge
// about y at the origin) hanging at rest; both carry 1e-2 kg m² about their centres. The hinge's reaction
// passes through the axis, so the angular momentum about it is kept: the ball's L = m (r × v)_y = m · 1 m ·
// g t_w, and the welded pair turns at L / J with J = 1 + 1e-2 + (1 + z_A²) + 1e-2 kg m², z_A = 2 - g t_w² / 2.
TEST_F(BodyReformRun, ABallWeldedToAHangingPendulumKeepsItsMomentAboutTheHinge)
{
    const std::string text = "body base = body();\nbody A = body();\nbody B = body();\n"
                             "point O = point(0 [m], 0 [m], 0 [m]);\nvector ey = vector(0, 1, 0);\n"
                             "body base < (O, ey);\n"
                             "point PA = point(1 [m], 0 [m], 2 [m]);\nnode cA = node(PA, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor iA = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
                             "MIP mA = massNode(cA, 1 [kg], iA);\nbody A < (PA, cA, mA);\n"
                             "point PB = point(0 [m], 0 [m], -1 [m]);\nnode cB = node(PB, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "MIP mB = massNode(cB, 1 [kg], iA);\nbody B < (PB, cB, mB);\n"
                             "joint hinge = rotational(base, B, O, ey);\n"
                             "sensor w = rotVelocity(base, ey, B);\nsensor wa = rotVelocity(base, ey, A);\n"
                             "reform weld = fixingBodies(list(A, B));\n"
                             "event join = reformsBySensor(list(weld), time, 0.5 [s]);\n"
                             "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n"
                             "set ground = base;\n";
    const double g = 9.80665, tw = 0.5, z = 2 - g * tw * tw / 2;
    const double spin = g * tw / (1 + 1e-2 + (1 + z * z) + 1e-2);
    for (const char* method : {"constRK4(0.6 [s], 0.01 [s])", "implicitEULER(0.6 [s], 0.0001 [s])"}) {
        SCOPED_TRACE(method);
        Fresh();
        ASSERT_TRUE(Run(text + "command run = " + method + ";\n", {"w", "wa"})) << Messages();
        bool welded = false;
        for (std::size_t i = 0; i < frames.times.size(); ++i) {
            SCOPED_TRACE(frames.times[i]);
            if (frames.times[i] < tw - 1e-9 || (!welded && frames.times[i] < tw + 1e-9 && frames.values[i][1] == 0)) {
                // B hangs at rest, and A falls without turning.
                ASSERT_NEAR(frames.values[i][0], 0, 1e-12);
                ASSERT_NEAR(frames.values[i][1], 0, 1e-12);
                continue;
            }
            // One body from the weld on; the first frame after it turns at L / J (implicit Euler's ball lags
            // g h t_w / 2 = 2.5e-4 m in its fall, which moves J by 1.5e-4 of it).
            ASSERT_NEAR(frames.values[i][1], frames.values[i][0], 1e-9);
            if (!welded)
                EXPECT_NEAR(frames.values[i][0], spin,
                            std::string(method).find("EULER") != std::string::npos ? 5e-4 : 1e-9);
            welded = true;
        }
        EXPECT_TRUE(welded);
    }
}

}  // namespace

namespace {

// Reforms at the first instant, before the first step, under every method: a point mass "pm" of 0 kg set to
// 3 kg makes the swing x = 0.5 + 0.01 cos 5t (ω = √(100 / 4)), a weld to the ground holds the mass at 0.51 m.
// The bounds are the methods' own errors over 0.5 s at these steps (Euler's first order, the multistep
// methods' start-up).
TEST_F(BodyReformRun, ReformsAtTheFirstInstantActBeforeTheFirstStepUnderEveryMethod)
{
    const struct {
        const char* text;
        double tol;
    } methods[] = {
        {"constRK4(0.5 [s], 0.001 [s])", 1e-12},
        {"implicitEULER(0.5 [s], 0.0001 [s])", 1e-5},
        {"constGear(0.5 [s], 0.001 [s], 4)", 5e-7},
        {"constPARK(0.5 [s], 0.001 [s], 4)", 5e-7},
        {"autoPARK(0.5 [s], 0.001 [s], 4, 1e-7 [s], 0.01 [s], 1e-8, 1e-8)", 5e-8},
        {"autoRKF5(0.5 [s], 0.001 [s], 1e-7 [s], 0.01 [s], 1e-10, 1e-10)", 1e-10},
        {"explicitEULER(0.5 [s], 0.0001 [s])", 1e-5},
    };
    for (const auto& m : methods)
        for (const bool weld : {false, true}) {
            SCOPED_TRACE(std::string(m.text) + (weld ? " weld" : " mass"));
            Fresh();
            std::string text = Spring(std::string(weld ? "reform r = fixingGround(list(mass));\n"
                                                       : "reform r = changeMass(pm, setMass:, 3 [kg]);\n") +
                                          "event e = reformsBySensor(list(r), time, 0 [s]);\n",
                                      m.text);
            text.replace(text.find("body mass < (end, cm, bob);"), 27,
                         "MIP pm = massPoint(end, 0 [kg]);\nbody mass < (end, cm, bob, pm);");
            ASSERT_TRUE(Run(text, {"x", "vx"})) << Messages();
            ASSERT_GT(frames.times.size(), 50u);
            EXPECT_NEAR(frames.times.back(), 0.5, 1e-12);
            for (std::size_t i = 0; i < frames.times.size(); ++i) {
                const double t = frames.times[i];
                ASSERT_NEAR(frames.values[i][0], weld ? 0.51 : 0.5 + 0.01 * std::cos(5 * t), m.tol) << t;
            }
        }
}

}  // namespace

namespace {

// Before the weld at tw: A spins at 2 rad/s and B rests; from its frame after the weld on: both turn at w and B
// moves along y at 0.25 w cos w(t - tw).
void ExpectSpinShared(const sensorrun::Frames& frames, double tw, double w, double tol)
{
    bool welded = false;
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        const double t = frames.times[i];
        SCOPED_TRACE(t);
        const auto& v = frames.values[i];
        if (!welded && (t < tw - 1e-9 || v[0] == 2.0)) {
            ASSERT_NEAR(v[0], 2, 1e-12);
            ASSERT_NEAR(v[1], 0, 1e-12);
            ASSERT_NEAR(v[2], 0, 1e-12);
            continue;
        }
        welded = true;
        ASSERT_NEAR(v[0], w, 1e-12);
        ASSERT_NEAR(v[1], w, 1e-12);
        ASSERT_NEAR(v[2], 0.25 * w * std::cos(w * (t - tw)), tol);
    }
    EXPECT_TRUE(welded);
}

// A body "A" (1 kg, Izz 0.2 kg m²) spun up to 2 rad/s about z at the origin by a condition change, welded at
// 0.5 s to "B" (3 kg, Izz 1e-2 kg m²) resting at (1, 0, 0), with no gravity: the pair has no linear momentum, so
// its centre c = (0.75, 0, 0) stays, and keeps A's spin moment 0.2 · 2 about z; about c its moment of inertia
// is 0.2 + 1 · 0.75² + 0.01 + 3 · 0.25² = 0.96 kg m², so both turn at ω' = 0.4 / 0.96 and B, 0.25 m from c,
// moves along y at 0.25 ω' cos ω'(t - 0.5).
TEST_F(BodyReformRun, ASpinningBodyWeldedToOneAtRestSharesItsSpinMoment)
{
    const std::string text =
        "body base = body();\nbody A = body();\nbody B = body();\n"
        "point O = point(0 [m], 0 [m], 0 [m]);\nvector ez = vector(0, 0, 1);\nvector ey = vector(0, 1, 0);\n"
        "body base < (O, ez, ey);\n"
        "point PA = point(0 [m], 0 [m], 0 [m]);\nnode cA = node(PA, 0 [rad], 0 [rad], 0 [rad]);\n"
        "tensor iA = mainTensor(0.1 [kg m2], 0.1 [kg m2], 0.2 [kg m2]);\nMIP mA = massNode(cA, 1 [kg], iA);\n"
        "body A < (PA, cA, mA);\n"
        "point PB = point(1 [m], 0 [m], 0 [m]);\nnode cB = node(PB, 0 [rad], 0 [rad], 0 [rad]);\n"
        "tensor iB = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\nMIP mB = massNode(cB, 3 [kg], iB);\n"
        "body B < (PB, cB, mB);\n"
        "condition spin = rotVelocity(base, ez, A, 2 [rad/s], velComponents = oneComponent:, work = off:);\n"
        "scalar w2 = 2 [rad/s];\ncom_condition c2 = condValue(spin, w2);\ncommand change = condChange(list(c2));\n"
        "sensor wA = rotVelocity(base, ez, A);\nsensor wB = rotVelocity(base, ez, B);\n"
        "sensor vB = transVelocity(base, ey, B, PB);\n"
        "reform weld = fixingBodies(list(A, B));\nevent join = reformsBySensor(list(weld), time, 0.5 [s]);\n"
        "set ground = base;\n";
    const double w = 0.4 / 0.96;
    for (const char* method : {"constRK4(1 [s], 0.01 [s])", "implicitEULER(1 [s], 0.001 [s])"}) {
        SCOPED_TRACE(method);
        Fresh();
        currentModelTime = 0;
        ASSERT_EQ(Read(text + "command run = " + method + ";\n"), 0) << Messages();
        for (const char* n : {"wA", "wB", "vB"})
            frames.sensors.push_back(dynamic_cast<dmsSensor*>(store->FindByName(n)));
        auto* change = dynamic_cast<dmsComCondChangeUser*>(store->FindByName("change"));
        ASSERT_NE(change, nullptr);
        ASSERT_TRUE(store->FixModel()) << Messages();
        ASSERT_TRUE(change->Execute()) << Messages();
        SetRunServices(&frames);
        ASSERT_TRUE(Dynamics()->Execute()) << Messages();
        store->ReleaseModel();
        // Implicit Euler follows B's turn about c to the first order of its step.
        const double tol = std::string(method).find("EULER") != std::string::npos ? 1e-4 : 1e-9;
        ASSERT_GT(frames.times.size(), 100u);
        ExpectSpinShared(frames, 0.5, w, tol);
    }
}

}  // namespace

namespace {

// The pendulum's link (1 kg, 1e-3 kg m² about its centre c, 1 m below the hinge, let go at 0.5 rad) loses its
// hinge at 0.2 s and flies on: c = c1 + v1 (t - 0.2) - g (t - 0.2)² / 2 along z, turning at its ω1. At 0.3 s the
// hinge is switched on again, and the rebuilt model projects the state onto it: the positions first, which bring
// the link back onto the hinge (|c| = 1 m) and leave the velocities as they are, then the velocities in the mass
// metric, whose correction is an impulse at the hinge: the moment about the hinge is kept,
// L = m (c × v)_y + I ω = (I + m |c|²) ω', and the link turns about the hinge at ω' (v = ω' y × c) and swings on
// keeping its energy (I + m) ω² / 2 + m g c_z.
TEST_F(BodyReformRun, AHingeSwitchedOnAgainCatchesTheLinkKeepingItsMomentAboutTheHinge)
{
    const std::string text = testmodels::Pendulum()
                                 .Swung(0.5)
                                 .Extra("vector ex = vector(1, 0, 0);\nvector ez = vector(0, 0, 1);\n"
                                        "sensor cx = bodyDisplacement(base, pivot, ex, arm, centre);\n"
                                        "sensor cz = bodyDisplacement(base, pivot, ez, arm, centre);\n"
                                        "sensor vx = transVelocity(base, ex, arm, centre);\n"
                                        "sensor vz = transVelocity(base, ez, arm, centre);\n"
                                        "sensor w = rotVelocity(base, axis, arm);\n"
                                        "reform off = jointsDelete(list(hinge));\nreform on = jointsOn(list(hinge));\n"
                                        "event e1 = reformsBySensor(list(off), time, 0.2 [s]);\n"
                                        "event e2 = reformsBySensor(list(on), time, 0.3 [s]);\n")
                                 .Tail("command run = constRK4(0.6 [s], 0.01 [s]);\n")
                                 .Text();
    ASSERT_TRUE(Run(text, {"cx", "cz", "vx", "vz", "w"})) << Messages();
    const double g = 9.80665, m = 1, I = 1e-3;
    // The frames at 0.2 s and at 0.3 s: before and after each switch.
    std::vector<std::size_t> at2, at3;
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        ASSERT_TRUE(frames.valid[i][0] && frames.valid[i][4]);
        if (std::abs(frames.times[i] - 0.2) < 1e-9)
            at2.push_back(i);
        if (std::abs(frames.times[i] - 0.3) < 1e-9)
            at3.push_back(i);
    }
    ASSERT_EQ(at2.size(), 2u);
    ASSERT_EQ(at3.size(), 2u);
    const std::vector<double>& free = frames.values[at2[1]];
    // Switching the hinge off changes nothing at that instant.
    for (std::size_t k = 0; k < 5; ++k)
        EXPECT_NEAR(free[k], frames.values[at2[0]][k], 1e-12) << k;
    // The free flight.
    for (std::size_t i = at2[1]; i <= at3[0]; ++i) {
        const double s = frames.times[i] - 0.2;
        const std::vector<double>& v = frames.values[i];
        SCOPED_TRACE(frames.times[i]);
        EXPECT_NEAR(v[0], free[0] + free[2] * s, 1e-12);
        EXPECT_NEAR(v[1], free[1] + free[3] * s - g * s * s / 2, 1e-12);
        EXPECT_NEAR(v[2], free[2], 1e-12);
        EXPECT_NEAR(v[3], free[3] - g * s, 1e-12);
        EXPECT_NEAR(v[4], free[4], 1e-12);
    }
    // Caught at 0.3 s.
    const std::vector<double>& before = frames.values[at3[0]];
    const std::vector<double>& after = frames.values[at3[1]];
    const double cx = after[0], cz = after[1];
    EXPECT_NEAR(cx * cx + cz * cz, 1, 1e-9);
    const double L = m * (cz * before[2] - cx * before[3]) + I * before[4];
    const double w = L / (I + m * (cx * cx + cz * cz));
    EXPECT_GT(std::abs(w), std::abs(before[4]) + 0.25);
    EXPECT_NEAR(after[4], w, 1e-9);
    EXPECT_NEAR(after[2], w * cz, 1e-9);
    EXPECT_NEAR(after[3], -w * cx, 1e-9);
    // On the hinge again.
    const double energy = (I + m) * w * w / 2 + m * g * cz;
    for (std::size_t i = at3[1]; i < frames.times.size(); ++i) {
        const std::vector<double>& v = frames.values[i];
        SCOPED_TRACE(frames.times[i]);
        EXPECT_NEAR(v[0] * v[0] + v[1] * v[1], 1, 1e-9);
        EXPECT_NEAR((I + m) * v[4] * v[4] / 2 + m * g * v[1], energy, 1e-8);
    }
    EXPECT_NEAR(frames.times.back(), 0.6, 1e-12);
}

// Two pendulums side by side, the model's first hinge deleted at 0.2 s and switched on again at 0.3 s: the second
// link, on a hinge of its own at x = 2 m and coupled to the first by nothing, swings as it does in the same model
// without the events, to rounding under an explicit method and within its error under an implicit one, which starts
// again after each event with steps of its own. The first hinge's rows come before the second's: a walk of the
// solution or of the right-hand sides kept from before a switch would hand the second hinge the first one's
// multipliers.
TEST_F(BodyReformRun, ALinkOnItsOwnHingeIsNotMovedByAnotherHingeSwitchedOffAndOn)
{
    const std::string second =
        "body arm2 = body();\npoint pivot2 = point(2 [m], 0 [m], 0 [m]);\nbody base < (pivot2);\n"
        "point centre2 = point(2.6 [m], 0 [m], -0.8 [m]);\n"
        "node cm2 = node(centre2, 0 [rad], 0 [rad], 0 [rad]);\n"
        "MIP bob2 = massNode(cm2, 2 [kg], inertia);\nbody arm2 < (centre2, cm2, bob2);\n"
        "joint hinge2 = rotational(base, arm2, pivot2, axis);\n"
        "vector ex = vector(1, 0, 0);\n"
        "sensor cx = bodyDisplacement(base, pivot2, ex, arm2, centre2);\n"
        "sensor w = rotVelocity(base, axis, arm2);\n";
    const std::string events = "reform off = jointsDelete(list(hinge));\nreform on = jointsOn(list(hinge));\n"
                               "event e1 = reformsBySensor(list(off), time, 0.2 [s]);\n"
                               "event e2 = reformsBySensor(list(on), time, 0.3 [s]);\n";
    for (const auto& [method, tolerance] : {std::pair<std::string, double>{"constRK4(0.6 [s], 0.01 [s])", 1e-12},
                                            std::pair<std::string, double>{"constGear(0.6 [s], 0.001 [s], 4)", 1e-6}}) {
        SCOPED_TRACE(method);
        const auto text = [&](const std::string& extra) {
            return testmodels::Pendulum()
                .Swung(0.5)
                .Extra(second + extra)
                .Tail("command run = " + method + ";\n")
                .Text();
        };
        frames = {};
        ASSERT_TRUE(Run(text(""), {"cx", "w"})) << Messages();
        std::vector<double> times;
        std::vector<std::vector<double>> alone;
        for (std::size_t i = 0; i < frames.times.size(); ++i) {
            ASSERT_TRUE(frames.valid[i][0] && frames.valid[i][1]);
            times.push_back(frames.times[i]);
            alone.push_back(frames.values[i]);
        }
        ASSERT_GT(std::abs(alone.back()[1]), 0.5);
        TearDown();
        SetUp();
        frames = {};
        ASSERT_TRUE(Run(text(events), {"cx", "w"})) << Messages();
        // Compared at the frames of the run without the events; the implicit method starts again after an event
        // with steps of its own, and meets the other run's frames within its error.
        std::size_t k = 0;
        double largest = 0;
        for (std::size_t i = 0; i < frames.times.size(); ++i) {
            SCOPED_TRACE(frames.times[i]);
            ASSERT_TRUE(frames.valid[i][0] && frames.valid[i][1]);
            while (k < times.size() && times[k] < frames.times[i] - 1e-12)
                ++k;
            if (k == times.size() || std::abs(times[k] - frames.times[i]) > 1e-12)
                continue;
            largest = std::max(
                {largest, std::abs(frames.values[i][0] - alone[k][0]), std::abs(frames.values[i][1] - alone[k][1])});
        }
        EXPECT_LT(largest, tolerance);
        TearDown();
        SetUp();
    }
}

}  // namespace
