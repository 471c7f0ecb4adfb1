// The implicit methods run from model text, with the joints in the constraint form and in the penalty
// form the program takes for them: a slider on a stiff spring-damper against its closed form, and a
// parallelogram four-bar against its exact reduced motion integrated by GSL.
#include <gsl/gsl_errno.h>
#include <gsl/gsl_odeiv2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "model/core/dmsModelLists.h"
#include "model/core/dmsObjectStore.h"
#include "tests/analysis/commands/SensorDrivenForces.h"
#include "tests/analysis/commands/SliderModel.h"
#include "tests/support/BushingFiles.h"
#include "tests/support/PendulumText.h"
#include "tests/support/RunFixture.h"
#include "tests/support/TempDir.h"

namespace {

constexpr double kG = 9.80665;

// A 1 kg slider on a translational joint along x, held by a spring of 8e5 N/m whose free length puts
// it 1 cm out, and a damper of 4e4 N·s/m.
std::string Slider(const std::string& command)
{
    return std::string("body base = body();\n"
                       "body slider = body();\n") +
           kSliderOnBase +
           "scalar k = 800000 [N/m];\n"
           "force K = springTrans(base, anchor, ex, slider, centre, k, s01 = 0.49 [m]);\n"
           "scalar cd = 40000 [N s/m];\n"
           "force D = damperTrans(base, anchor, ex, slider, centre, cd);\n"
           "set ground = base;\n"
           "command run = " +
           command + ";\n";
}

// The slider of above with its spring and damper acting along an axis at 45 degrees to the slide in the
// x-z plane, 1 cm out of its rest at x = 0.49 m: the joint carries the part across the slide, so that along
// it m·x'' + c·x'/2 + k·x/2 = 0.
std::string InclinedSlider(const std::string& command)
{
    return "body base = body();\n"
           "body slider = body();\n"
           "point anchor = point(0 [m], 0 [m], 0 [m]);\n"
           "vector ex = vector(1, 0, 0);\n"
           "vector e45 = vector(0.70710678118654752, 0, 0.70710678118654752);\n"
           "body base < (anchor, ex, e45);\n"
           "tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
           "point centre = point(0.5 [m], 0 [m], 0 [m]);\n"
           "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
           "MIP m = massNode(cm, 1 [kg], inertia);\n"
           "body slider < (centre, cm, m);\n"
           "joint slide = translational(base, slider, centre, ex);\n"
           "scalar k = 800000 [N/m];\n"
           "force K = springTrans(base, anchor, e45, slider, centre, k, s01 = 0.34648232278140828 [m]);\n"
           "scalar cd = 40000 [N s/m];\n"
           "force D = damperTrans(base, anchor, e45, slider, centre, cd);\n"
           "set ground = base;\n"
           "command run = " +
           command + ";\n";
}

// m·x'' + c·x' + k·x = 0 from x0 at rest, overdamped.
double Overdamped(double m, double c, double k, double x0, double t)
{
    const double s = std::sqrt(c * c - 4 * m * k);
    const double r1 = (-c + s) / (2 * m);
    const double r2 = (-c - s) / (2 * m);
    const double a = x0 * r2 / (r2 - r1);
    return a * std::exp(r1 * t) + (x0 - a) * std::exp(r2 * t);
}

// Two 1 m cranks of 1 kg (thin rods) on pivots 1 m apart, joined at their tips by a 1 m coupler of 1 kg,
// released from rest at the crank angle phi0 (from +x towards +z) under gravity along −z. `redundant`
// closes the loop by two pins (three equations too many) in place of a cylinder and a ball.
std::string Parallelogram(double phi0, const std::string& command, bool redundant = false,
                          const std::string& extra = "")
{
    const std::string c = std::to_string(std::cos(phi0));
    const std::string s = std::to_string(std::sin(phi0));
    const std::string hc = std::to_string(0.5 * std::cos(phi0));
    const std::string hs = std::to_string(0.5 * std::sin(phi0));
    const std::string c1 = std::to_string(1 + std::cos(phi0));
    const std::string hc1 = std::to_string(1 + 0.5 * std::cos(phi0));
    const std::string mc = std::to_string(0.5 + std::cos(phi0));
    return "body base = body();\n"
           "point O1 = point(0 [m], 0 [m], 0 [m]);\n"
           "point O2 = point(1 [m], 0 [m], 0 [m]);\n"
           "vector axis = vector(0, 1, 0);\n"
           "body base < (O1, O2, axis);\n"
           "tensor rod = mainTensor(0.0833333333333333 [kg m2], 0.0833333333333333 [kg m2], "
           "0.0833333333333333 [kg m2]);\n"
           "point A1 = point(" +
           c + " [m], 0 [m], " + s +
           " [m]);\n"
           "point G1 = point(" +
           hc + " [m], 0 [m], " + hs +
           " [m]);\n"
           "node N1 = node(G1, 0 [rad], 0 [rad], 0 [rad]);\n"
           "MIP M1 = massNode(N1, 1 [kg], rod);\n"
           "body crank1 = body();\n"
           "body crank1 < (A1, G1, N1, M1);\n"
           "point A2 = point(" +
           c1 + " [m], 0 [m], " + s +
           " [m]);\n"
           "point G2 = point(" +
           hc1 + " [m], 0 [m], " + hs +
           " [m]);\n"
           "node N2 = node(G2, 0 [rad], 0 [rad], 0 [rad]);\n"
           "MIP M2 = massNode(N2, 1 [kg], rod);\n"
           "body crank2 = body();\n"
           "body crank2 < (A2, G2, N2, M2);\n"
           "point G3 = point(" +
           mc + " [m], 0 [m], " + s +
           " [m]);\n"
           "node N3 = node(G3, 0 [rad], 0 [rad], 0 [rad]);\n"
           "MIP M3 = massNode(N3, 1 [kg], rod);\n"
           "body coupler = body();\n"
           "body coupler < (G3, N3, M3);\n"
           "joint p1 = rotational(base, crank1, O1, axis);\n"
           "joint p2 = " +
           std::string(redundant ? "rotational" : "cylindrical") +
           "(base, crank2, O2, axis);\n"
           "joint t1 = rotational(crank1, coupler, A1, axis);\n"
           "joint t2 = " +
           std::string(redundant ? "rotational(coupler, crank2, A2, axis)" : "spherical(coupler, crank2, A2)") +
           ";\n"
           "vector down = vector(0, 0, -1);\n"
           "gravity earth = parallel(down);\n"
           "set ground = base;\n" +
           extra + "command run = " + command + ";\n";
}

// The reduced motion of the parallelogram: J·φ'' = −g·M·cos φ with J = 2/3 + 1 (two cranks about their
// pivots, the coupler translating) and M = 1 + 1 (the cranks' centres at half height, the coupler at
// full height), integrated by GSL to 1e-12 and read at the given times.
std::vector<double> ReducedMotion(double phi0, const std::vector<double>& times, double rate0 = 0,
                                  double inertia = 2.0 / 3 + 1, double moment = 2.0)
{
    struct Params {
        double j, m;
    } params{inertia, moment};
    auto rate = [](double, const double y[], double dydt[], void* p) -> int {
        const auto* k = static_cast<const Params*>(p);
        dydt[0] = y[1];
        dydt[1] = -kG * k->m * std::cos(y[0]) / k->j;
        return GSL_SUCCESS;
    };
    gsl_odeiv2_system system{+rate, nullptr, 2, &params};
    gsl_odeiv2_driver* driver = gsl_odeiv2_driver_alloc_y_new(&system, gsl_odeiv2_step_rk8pd, 1e-6, 1e-13, 1e-13);
    double y[2] = {phi0, rate0};
    double t = 0;
    std::vector<double> out;
    for (double at : times) {
        if (at > t)
            gsl_odeiv2_driver_apply(driver, &t, at, y);
        out.push_back(y[0]);
    }
    gsl_odeiv2_driver_free(driver);
    return out;
}

// The N-four-bar: N + 1 upright cranks of 1 m and 1 kg (thin rods) on ground pins at (i, 0, 0), their tips
// joined by N horizontal couplers of 1 m and 1 kg, every joint a pin about y (the loops closed
// redundantly); the first crank starts at 1 rad/s towards +x. Its reduced motion is J·φ'' = −g·M·cos φ
// with J = (N + 1)/3 + N and M = (N + 1)/2 + N.
// `thin` gives each rod almost no inertia about its own axis (1e-8 kg m2), as a rod model for the peers does.
std::string FourBars(int n, const std::string& command, bool thin = false)
{
    auto p = [](double x, double z) {
        char text[120];
        std::snprintf(text, sizeof text, "point(%.17g [m], 0 [m], %.17g [m])", x, z);
        return std::string(text);
    };
    const std::string across = "0.0833333333333333 [kg m2]";
    const std::string along = thin ? "1e-8 [kg m2]" : across;
    std::string t = "body base = body();\n"
                    "vector axis = vector(0, 1, 0);\n"
                    "tensor crankRod = mainTensor(" +
                    across + ", " + across + ", " + along +
                    ");\n"
                    "tensor couplerRod = mainTensor(" +
                    along + ", " + across + ", " + across + ");\n";
    std::string groundPoints, joints;
    for (int i = 0; i <= n; ++i) {
        const std::string k = std::to_string(i);
        t += "point O" + k + " = " + p(i, 0) + ";\n";
        groundPoints += ", O" + k;
        t += "point T" + k + " = " + p(i, 1) + ";\n";
        t += "point G" + k + " = " + p(i, 0.5) + ";\n";
        t += "node N" + k + " = node(G" + k + ", 0 [rad], 0 [rad], 0 [rad]);\n";
        t += "MIP M" + k + " = massNode(N" + k + ", 1 [kg], crankRod);\n";
        t += "body crank" + k + " = body();\n";
        t += "body crank" + k + " < (T" + k + ", G" + k + ", N" + k + ", M" + k + ");\n";
        joints += "joint pin" + k + " = rotational(base, crank" + k + ", O" + k + ", axis);\n";
        if (i == n)
            break;
        t += "point H" + k + " = " + p(i + 0.5, 1) + ";\n";
        t += "node L" + k + " = node(H" + k + ", 0 [rad], 0 [rad], 0 [rad]);\n";
        t += "MIP C" + k + " = massNode(L" + k + ", 1 [kg], couplerRod);\n";
        t += "body coupler" + k + " = body();\n";
        t += "body coupler" + k + " < (H" + k + ", L" + k + ", C" + k + ");\n";
        joints += "joint left" + k + " = rotational(crank" + k + ", coupler" + k + ", T" + k + ", axis);\n";
        joints += "joint right" + k + " = rotational(coupler" + k + ", crank" + std::to_string(i + 1) + ", T" +
                  std::to_string(i + 1) + ", axis);\n";
    }
    t += "body base < (axis" + groundPoints + ");\n" + joints;
    t += "condition spin = rotVelocity(base, axis, crank0, 1 [rad/s], velComponents = oneComponent:);\n"
         "vector down = vector(0, 0, -1);\n"
         "gravity earth = parallel(down);\n"
         "set ground = base;\n"
         "command run = " +
         command + ";\n";
    return t;
}

struct StiffCase {
    const char* name;
    const char* command;
    bool constraintForm;
};

class ImplicitRun : public RunFixture, public ::testing::WithParamInterface<StiffCase> {
protected:
    bool Run(const std::string& text, const char* body)
    {
        currentModelTime = 0;
        EXPECT_EQ(Read(text), 0) << Last();
        store->kinematicJoints = GetParam().constraintForm;
        frames.body = dynamic_cast<const Part*>(store->FindByName(body));
        return frames.body && RunRecorded(frames);
    }
    BodyFrames frames;
};

// Forty times the stiff time constant per step: every frame within 1e-3 of the 1 cm amplitude.
TEST_P(ImplicitRun, StiffSliderFollowsTheClosedForm)
{
    const std::string command = std::string(GetParam().command) + "(0.1 [s], 0.001 [s], 1)";
    ASSERT_TRUE(Run(Slider(command), "slider")) << Last();
    ASSERT_FALSE(frames.times.empty());
    ASSERT_NEAR(frames.times.back(), 0.1, 1e-9);
    for (std::size_t i = 0; i < frames.times.size(); ++i)
        ASSERT_NEAR(frames.positions[i].x - 0.49, Overdamped(1, 4e4, 8e5, 0.01, frames.times[i]), 1e-5)
            << frames.times[i];
}

// The joint takes half of the spring's and the damper's action across the slide: the corrector must see
// the stiffness the slide leaves, not the free body's.
TEST_P(ImplicitRun, InclinedStiffSliderFollowsTheClosedForm)
{
    const std::string command = std::string(GetParam().command) + "(0.1 [s], 0.001 [s], 1)";
    ASSERT_TRUE(Run(InclinedSlider(command), "slider")) << Last();
    ASSERT_FALSE(frames.times.empty());
    ASSERT_NEAR(frames.times.back(), 0.1, 1e-9);
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        ASSERT_NEAR(frames.positions[i].x - 0.49, Overdamped(1, 2e4, 4e5, 0.01, frames.times[i]), 1e-5)
            << frames.times[i];
        // The penalty form lets the joint give a little under the 4e5 N across it.
        ASSERT_NEAR(frames.positions[i].z, 0, GetParam().constraintForm ? 1e-9 : 1e-5) << frames.times[i];
    }
}

// Two swings of 120 degrees: the crank angle within 1e-3 rad of the reduced motion at every frame.
TEST_P(ImplicitRun, ParallelogramFollowsItsReducedMotion)
{
    const double phi0 = -M_PI / 6;
    const std::string command = std::string(GetParam().command) + "(4 [s], 0.001 [s], 1)";
    ASSERT_TRUE(Run(Parallelogram(phi0, command), "crank1")) << Last();
    ASSERT_FALSE(frames.times.empty());
    ASSERT_NEAR(frames.times.back(), 4.0, 1e-9);
    const std::vector<double> exact = ReducedMotion(phi0, frames.times);
    double lowest = 0;
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        const double phi = std::atan2(frames.positions[i].z, frames.positions[i].x);
        lowest = std::min(lowest, phi);
        ASSERT_NEAR(phi, exact[i], 1e-3) << frames.times[i];
    }
    EXPECT_NEAR(lowest, -5 * M_PI / 6, 1e-3);
}

// The same with the loop closed redundantly: the corrector's step on the joints takes the dependent rows.
TEST_P(ImplicitRun, RedundantParallelogramFollowsItsReducedMotion)
{
    const double phi0 = -M_PI / 6;
    const std::string command = std::string(GetParam().command) + "(1 [s], 0.001 [s], 1)";
    ASSERT_TRUE(Run(Parallelogram(phi0, command, true), "crank1")) << Last();
    ASSERT_FALSE(frames.times.empty());
    ASSERT_NEAR(frames.times.back(), 1.0, 1e-9);
    const std::vector<double> exact = ReducedMotion(phi0, frames.times);
    for (std::size_t i = 0; i < frames.times.size(); ++i)
        ASSERT_NEAR(std::atan2(frames.positions[i].z, frames.positions[i].x), exact[i], 1e-3) << frames.times[i];
}

// The slider of above at rest 1 cm out, its spring and damper switched on at 0.05 s (both without their work, so that
// the run keeps its solver model): the corrector's step, kept over the quiet part of the run where only the mass
// counts, must be formed again with the new force derivatives (forty times the mass term), or it overshoots
// and the corrector diverges.
TEST_P(ImplicitRun, StiffSliderSwitchedOnLateFollowsTheClosedForm)
{
    const std::string command = std::string(GetParam().command) + "(0.15 [s], 0.001 [s], 1)";
    std::string text = Slider(command);
    for (const std::string law : {"s01 = 0.49 [m]", "centre, cd"})
        text.replace(text.find(law), law.size(), law + ", work = off:");
    text.replace(text.find("set ground"), 0,
                 "reform on = forcesOn(list(K, D));\n"
                 "event late = reformsBySensor(list(on), time, 0.05 [s]);\n");
    ASSERT_TRUE(Run(text, "slider")) << Last();
    ASSERT_FALSE(frames.times.empty());
    ASSERT_NEAR(frames.times.back(), 0.15, 1e-9);
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        const double t = frames.times[i];
        const double want = t <= 0.05 ? 0.01 : Overdamped(1, 4e4, 8e5, 0.01, t - 0.05);
        ASSERT_NEAR(frames.positions[i].x - 0.49, want, 1e-5) << t;
    }
}

// m·x'' + c·x' + k·x = 0 from x0 at rest, underdamped.
double Underdamped(double m, double c, double k, double x0, double t)
{
    const double wn = std::sqrt(k / m), zeta = c / (2 * std::sqrt(k * m)), wd = wn * std::sqrt(1 - zeta * zeta);
    return x0 * std::exp(-zeta * wn * t) * (std::cos(wd * t) + zeta * wn / wd * std::sin(wd * t));
}

// The 1 kg slider on 100 N/m with an element whose characteristic reads sensors, adding k and c with its
// rest at 0.49 m: the slider is let go at 0.5 m and settles at x* = (100·0.5 + k·0.49) / (100 + k) m as
// m·x'' + c·x' + (100 + k)·x = 0 says. Lightly damped (300 N/m, 4 N·s/m: 3.2 Hz, ζ = 0.1) over three
// periods at a small step, every frame within 1e-3 of the amplitude: the frequency and the decay.
TEST_P(ImplicitRun, ElementsGivenThroughSensorsSwingAtTheirFrequencyAndDecay)
{
    const std::string command = std::string(GetParam().command) + "(1 [s], 0.00025 [s], 2)";
    for (const sensorforces::Case& c : sensorforces::SliderCases(300, 4)) {
        SCOPED_TRACE(c.name);
        SetUp();
        frames = BodyFrames();
        ASSERT_TRUE(Run(
            sensorforces::Slider(1, 100, c.lines, "command run = " + command + ";\n", "s01 = 0.5 [m]", 0.49), "slider"))
            << Last();
        ASSERT_FALSE(frames.times.empty());
        ASSERT_NEAR(frames.times.back(), 1.0, 1e-9);
        const double k = 100 + c.k, rest = (100 * 0.5 + c.k * 0.49) / k, x0 = 0.5 - rest;
        for (std::size_t i = 0; i < frames.times.size(); ++i)
            ASSERT_NEAR(frames.positions[i].z - rest, Underdamped(1, c.c, k, x0, frames.times[i]), 1e-3 * x0)
                << frames.times[i];
        TearDown();
    }
}

// The link of J = 1.001 kg·m² on 10 N·m/rad with moments given through its hinge angle and rate adding 300 N·m/rad
// and 4 N·m·s/rad, its spring preloaded by 0.5 N·m: let go at the design pose, it settles at θ* = −0.5 / 310 rad
// as J·θ'' + c·θ' + k·θ = 0 says, every frame within 1e-3 of the amplitude. The two sliders coupled through
// sensors only, let go at their design heights under gravity, swing together at ω² = 200 + a + b about their
// rests m·g / (200 + a + b) lower, undamped.
TEST_P(ImplicitRun, LinksAndPairsWithLoadsGivenThroughSensorsSwingAtTheirFrequencies)
{
    const std::string command = std::string(GetParam().command) + "(1 [s], 0.00025 [s], 2)";
    for (const sensorforces::Case& c : sensorforces::RotorCases(300, 4)) {
        SCOPED_TRACE(c.name);
        SetUp();
        frames = BodyFrames();
        std::string text = sensorforces::Rotor(10, c.lines, "command run = " + command + ";\n");
        const std::string spring = "10 [N m/rad])";
        text.replace(text.find(spring), spring.size(), "10 [N m/rad], M01 = 0.5 [N m])");
        ASSERT_TRUE(Run(text, "arm")) << Last();
        ASSERT_NEAR(frames.times.back(), 1.0, 1e-9);
        const double k = 10 + c.k, rest = -0.5 / k;
        for (std::size_t i = 0; i < frames.times.size(); ++i) {
            // A turn θ about y carries the centre (0, 0, −1) to (−sin θ, 0, −cos θ).
            const double theta = std::atan2(-frames.positions[i].x, -frames.positions[i].z);
            ASSERT_NEAR(theta - rest, Underdamped(1.001, c.c, k, -rest, frames.times[i]), -1e-3 * rest)
                << frames.times[i];
        }
        TearDown();
    }
    for (const sensorforces::PairCase& c : sensorforces::PairCases()) {
        SCOPED_TRACE(c.name);
        SetUp();
        frames = BodyFrames();
        ASSERT_TRUE(
            Run(sensorforces::Pair(c.lines + "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n",
                                   "command run = " + command + ";\n"),
                "s2"))
            << Last();
        ASSERT_NEAR(frames.times.back(), 1.0, 1e-9);
        const double k = 200 + c.a + c.b, x0 = kG / k;
        for (std::size_t i = 0; i < frames.times.size(); ++i)
            ASSERT_NEAR(frames.positions[i].z - (1 - x0), x0 * std::cos(std::sqrt(k) * frames.times[i]), 1e-3 * x0)
                << frames.times[i];
        TearDown();
    }
}

// The same slider with 8e5 N/m and 4e4 N·s/m given through the sensors, overdamped, at forty times its
// stiff time constant per step: the corrector must take the stiffness and the damping the sensors give.
TEST_P(ImplicitRun, StiffElementsGivenThroughSensorsFollowTheClosedForm)
{
    const std::string command = std::string(GetParam().command) + "(0.1 [s], 0.001 [s], 1)";
    for (const sensorforces::Case& c : sensorforces::SliderCases(8e5, 4e4)) {
        if (c.c == 0)
            continue;  // without damping the slider rings at 140 Hz, which the step does not follow
        SCOPED_TRACE(c.name);
        SetUp();
        frames = BodyFrames();
        ASSERT_TRUE(Run(
            sensorforces::Slider(1, 100, c.lines, "command run = " + command + ";\n", "s01 = 0.5 [m]", 0.49), "slider"))
            << Last();
        ASSERT_FALSE(frames.times.empty());
        ASSERT_NEAR(frames.times.back(), 0.1, 1e-9);
        const double k = 100 + c.k, rest = (100 * 0.5 + c.k * 0.49) / k, x0 = 0.5 - rest;
        for (std::size_t i = 0; i < frames.times.size(); ++i)
            ASSERT_NEAR(frames.positions[i].z - rest, Overdamped(1, c.c, k, x0, frames.times[i]), 1e-5)
                << frames.times[i];
        TearDown();
    }
}

// The 1 kg slider on a point spring of 100 N/m and no free length to the ground point at x = 0.49 m, let go
// 1 cm out: x − 0.49 = 0.01·cos 10t over two periods 2π/10 s, every frame within 1e-3 of the amplitude.
TEST_P(ImplicitRun, SliderOnASpringOfNoFreeLengthSwingsAtItsFrequency)
{
    const double w = 10, span = 4 * std::numbers::pi / w, amplitude = 0.01;
    char command[120];
    std::snprintf(command, sizeof command, "%s(%.17g [s], 0.0005 [s], 2)", GetParam().command, span);
    const std::string text = std::string("body base = body();\n"
                                         "body slider = body();\n") +
                             kSliderOnBase +
                             "point rest = point(0.49 [m], 0 [m], 0 [m]);\n"
                             "force K = spring(base, rest, slider, centre, 100 [N/m], s0 = 0 [m]);\n"
                             "set ground = base;\n"
                             "command run = " +
                             command + ";\n";
    ASSERT_TRUE(Run(text, "slider")) << Last();
    ASSERT_FALSE(frames.times.empty());
    ASSERT_NEAR(frames.times.back(), span, 1e-9);
    for (std::size_t i = 0; i < frames.times.size(); ++i)
        ASSERT_NEAR(frames.positions[i].x - 0.49, amplitude * std::cos(w * frames.times[i]), 1e-3 * amplitude)
            << frames.times[i];
}

INSTANTIATE_TEST_SUITE_P(Methods, ImplicitRun,
                         ::testing::Values(StiffCase{"GearConstraints", "constGear", true},
                                           StiffCase{"GearPenalty", "constGear", false},
                                           StiffCase{"ParkConstraints", "constPARK", true},
                                           StiffCase{"ParkPenalty", "constPARK", false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct OrderCase {
    const char* name;
    const char* method;
    const char* halvings;  // the start steps' halvings (none for implicit Euler)
    double step;
    int order;
    bool forceLinks;  // the joints as the batch form takes them for an implicit method
    bool redundant;   // the loop closed by two pins
};

// The stiff flyball governor: a shaft turning freely about the vertical (start 2π rad/s), a 3 kg sleeve
// sliding on it, two 1 m rods hinged at (±0.05, 0, 1) with 5 kg at their ends, 30 degrees below the
// horizontal, holding the sleeve through spring-dampers of 8e5 N/m and 4e4 N·s/m from the rods' middles to
// (±0.05, 0, 0) on the sleeve (rest length 0.5 m). Each rod's own mass (0.3 kg) is two points at ±1/√12 m
// from its middle, which gives its inertia across it.
std::string Governor(const std::string& command)
{
    auto p = [](double x, double z) {
        char text[120];
        std::snprintf(text, sizeof text, "point(%.17g [m], 0 [m], %.17g [m])", x, z);
        return std::string(text);
    };
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6), lever = 1 / std::sqrt(12.0);
    std::string t = "body base = body();\n"
                    "point O = point(0 [m], 0 [m], 0 [m]);\n"
                    "vector az = vector(0, 0, 1);\n"
                    "body base < (O, az);\n"
                    "body shaft = body();\n"
                    "point cs = point(0 [m], 0 [m], 0.5 [m]);\n"
                    "node ns = node(cs, 0 [rad], 0 [rad], 0 [rad]);\n"
                    "tensor ts = mainTensor(0.0250025 [kg m2], 0.0250025 [kg m2], 5e-6 [kg m2]);\n"
                    "MIP ms = massNode(ns, 0.3 [kg], ts);\n"
                    "point h1 = point(0.05 [m], 0 [m], 1 [m]);\n"
                    "point h2 = point(-0.05 [m], 0 [m], 1 [m]);\n"
                    "vector ay = vector(0, 1, 0);\n"
                    "vector as = vector(0, 0, 1);\n"
                    "body shaft < (cs, ns, ms, h1, h2, ay, as);\n"
                    "body sleeve = body();\n"
                    "point cv = point(0 [m], 0 [m], 0.5 [m]);\n"
                    "node nv = node(cv, 0 [rad], 0 [rad], 0 [rad]);\n"
                    "tensor tv = mainTensor(0.005 [kg m2], 0.005 [kg m2], 0.005 [kg m2]);\n"
                    "MIP mv = massNode(nv, 3 [kg], tv);\n"
                    "point s1 = point(0.05 [m], 0 [m], 0.5 [m]);\n"
                    "point s2 = point(-0.05 [m], 0 [m], 0.5 [m]);\n"
                    "body sleeve < (cv, nv, mv, s1, s2);\n";
    for (int side : {1, -1}) {
        const std::string k = side > 0 ? "1" : "2";
        const double px = side * 0.05, ux = side * c, uz = -s;
        t += "body rod" + k + " = body();\n";
        t += "point m" + k + " = " + p(px + 0.5 * ux, 1 + 0.5 * uz) + ";\n";
        t += "point e" + k + " = " + p(px + ux, 1 + uz) + ";\n";
        t += "point ra" + k + " = " + p(px + (0.5 - lever) * ux, 1 + (0.5 - lever) * uz) + ";\n";
        t += "point rb" + k + " = " + p(px + (0.5 + lever) * ux, 1 + (0.5 + lever) * uz) + ";\n";
        t += "MIP ma" + k + " = massPoint(ra" + k + ", 0.15 [kg]);\n";
        t += "MIP mb" + k + " = massPoint(rb" + k + ", 0.15 [kg]);\n";
        t += "MIP me" + k + " = massPoint(e" + k + ", 5 [kg]);\n";
        // The rod's small turn about its own axis, which the points do not give.
        t += "node nr" + k + " = node(m" + k + ", 0 [rad], 0 [rad], 0 [rad]);\n";
        t += "tensor tr" + k + " = mainTensor(5e-6 [kg m2], 5e-6 [kg m2], 5e-6 [kg m2]);\n";
        t += "MIP mr" + k + " = massNode(nr" + k + ", 1e-9 [kg], tr" + k + ");\n";
        t += "body rod" + k + " < (m" + k + ", e" + k + ", ra" + k + ", rb" + k + ", nr" + k + ", ma" + k + ", mb" + k +
             ", me" + k + ", mr" + k + ");\n";
    }
    t += "joint spin = rotational(base, shaft, O, az);\n"
         "joint slide = translational(shaft, sleeve, cv, as);\n"
         "joint hinge1 = rotational(shaft, rod1, h1, ay);\n"
         "joint hinge2 = rotational(shaft, rod2, h2, ay);\n"
         "force link1 = spring(rod1, m1, sleeve, s1, 800000 [N/m], s0 = 0.5 [m], damp = 0.05 [s]);\n"
         "force link2 = spring(rod2, m2, sleeve, s2, 800000 [N/m], s0 = 0.5 [m], damp = 0.05 [s]);\n"
         "condition start = rotVelocity(base, az, shaft, 6.283185307179586 [rad/s], velComponents = oneComponent:);\n"
         "vector down = vector(0, 0, -1);\n"
         "gravity earth = parallel(down, g = 9.81 [m/s2]);\n"
         "set ground = base;\n"
         "command run = " +
         command + ";\n";
    return t;
}

// ∫₀ᵗ x of the overdamped m·x'' + c·x' + k·x = 0 from x0 at rest.
double OverdampedIntegral(double m, double c, double k, double x0, double t)
{
    const double s = std::sqrt(c * c - 4 * m * k);
    const double r1 = (-c + s) / (2 * m);
    const double r2 = (-c - s) / (2 * m);
    const double a = x0 * r2 / (r2 - r1);
    return a / r1 * std::expm1(r1 * t) + (x0 - a) / r2 * std::expm1(r2 * t);
}

struct IntegralCase {
    const char* name;
    const char* command;
};

class ImplicitIntegral : public RunFixture, public ::testing::WithParamInterface<IntegralCase> {};

// The integral of the stiff slider's displacement from its rest is integrated with the method's own formula from
// its rate: at every frame within 0.2 % of the closed form's final value (the method's error at these steps is
// below 0.05 %).
TEST_P(ImplicitIntegral, IntegralOfADisplacementFollowsTheClosedForm)
{
    const std::string text = Slider(GetParam().command) +
                             "sensor x = bodyDisplacement(base, anchor, ex, slider, centre);\n"
                             "sensor d = x - 0.49 [m];\n"
                             "sensor area = integral(d);\n";
    currentModelTime = 0;
    ASSERT_EQ(Read(text), 0) << Last();
    auto* area = dynamic_cast<dmsSensor*>(store->FindByName("area"));
    ASSERT_NE(area, nullptr);
    BodyFrames frames;
    frames.body = dynamic_cast<const Part*>(store->FindByName("slider"));
    frames.probe = [area] {
        double v = NAN;
        return area->Value(v) ? v : NAN;
    };
    ASSERT_TRUE(RunRecorded(frames)) << Last();
    ASSERT_GT(frames.times.size(), 10u);
    ASSERT_NEAR(frames.times.back(), 0.1, 1e-9);
    const double scale = OverdampedIntegral(1, 4e4, 8e5, 0.01, 0.1);
    for (std::size_t i = 0; i < frames.times.size(); ++i)
        ASSERT_NEAR(frames.probes[i], OverdampedIntegral(1, 4e4, 8e5, 0.01, frames.times[i]), 2e-3 * scale)
            << frames.times[i];
}

INSTANTIATE_TEST_SUITE_P(
    Methods, ImplicitIntegral,
    ::testing::Values(IntegralCase{"ImplicitEuler", "implicitEULER(0.1 [s], 0.0001 [s])"},
                      IntegralCase{"Gear", "constGear(0.1 [s], 0.001 [s], 2)"},
                      IntegralCase{"Park", "constPARK(0.1 [s], 0.001 [s], 2)"},
                      IntegralCase{"ParkAuto", "autoPARK(0.1 [s], 0.001 [s], 2, 1e-6 [s], 0.01 [s], 1e-7, 1e-7)"}),
    [](const auto& info) { return std::string(info.param.name); });

// The 1 kg pendulum on its 1 m link (inertia 1e-3 kg m² about its centre) let go hanging down with a 5 N
// force on its bob along x: fixed in that direction, J·θ'' = −m·g·l·sin θ + F·l·cos θ; turning with the link
// (square to it), J·θ'' = −m·g·l·sin θ + F·l; J = m·l² + 1e-3, θ from the downward vertical towards +x.
// Integrated by GSL to 1e-12 and read at the given times.
std::vector<double> PushedPendulum(bool turning, const std::vector<double>& times)
{
    auto rate = [](double, const double y[], double dydt[], void* p) -> int {
        const bool turns = *static_cast<const bool*>(p);
        const double force = 5;
        dydt[0] = y[1];
        dydt[1] = (-kG * std::sin(y[0]) + force * (turns ? 1 : std::cos(y[0]))) / 1.001;
        return GSL_SUCCESS;
    };
    bool turns = turning;
    gsl_odeiv2_system system{+rate, nullptr, 2, &turns};
    gsl_odeiv2_driver* driver = gsl_odeiv2_driver_alloc_y_new(&system, gsl_odeiv2_step_rk8pd, 1e-6, 1e-13, 1e-13);
    double y[2] = {0, 0};
    double t = 0;
    std::vector<double> out;
    for (double at : times) {
        if (at > t)
            gsl_odeiv2_driver_apply(driver, &t, at, y);
        out.push_back(y[0]);
    }
    gsl_odeiv2_driver_free(driver);
    return out;
}

class ImplicitPushedPendulum : public RunFixture {};

// A force that gives no derivatives of its own (its direction fixed in space, or its magnitude a sensor) takes
// them by differences: the implicit methods run the pendulum and follow its motion within 1e-3 rad over two
// swings.
TEST_F(ImplicitPushedPendulum, ForcesWithoutDerivativesOfTheirOwnRunImplicitly)
{
    const struct {
        const char* magnitude;
        const char* fixing;
        bool turning;
    } cases[] = {{"scalar push = 5 [N];\n", ", fixing = unlock:", false},
                 {"sensor push = 5 [N];\n", "", true},
                 {"sensor push = 5 [N];\n", ", fixing = unlock:", false}};
    for (const auto& c : cases)
        for (const char* command : {"constGear(2 [s], 0.001 [s], 2)", "constPARK(2 [s], 0.001 [s], 2)"}) {
            SCOPED_TRACE(std::string(c.magnitude) + c.fixing + " " + command);
            TearDown();
            SetUp();
            currentModelTime = 0;
            const std::string text =
                testmodels::Pendulum()
                    .Extra(std::string("vector axisX = vector(1, 0, 0);\n") + c.magnitude +
                           "force sidePush = force(arm, centre, axisX, push, list()" + c.fixing + ");\n")
                    .Tail(std::string("command run = ") + command + ";\n")
                    .Text();
            ASSERT_EQ(Read(text), 0) << Last();
            BodyFrames frames;
            frames.body = dynamic_cast<const Part*>(store->FindByName("arm"));
            ASSERT_TRUE(frames.body && RunRecorded(frames)) << Last();
            ASSERT_NEAR(frames.times.back(), 2, 1e-9);
            const std::vector<double> exact = PushedPendulum(c.turning, frames.times);
            double worst = 0, highest = 0;
            for (std::size_t i = 0; i < frames.times.size(); ++i) {
                const double theta = std::atan2(frames.positions[i].x, -frames.positions[i].z);
                worst = std::max(worst, std::fabs(theta - exact[i]));
                highest = std::max(highest, theta);
            }
            EXPECT_LT(worst, 1e-3);
            // It swung out to about twice its rest angle.
            EXPECT_GT(highest, 0.8);
        }
}

class ImplicitSuspensionElements : public RunFixture {
protected:
    // The height of the body named at every frame of the model's run under the command, with the times.
    BodyFrames Heights(const std::string& text, const std::string& command, const char* body)
    {
        TearDown();
        SetUp();
        currentModelTime = 0;
        BodyFrames frames;
        EXPECT_EQ(Read(text + "command run = " + command + ";\n"), 0) << Last();
        frames.body = dynamic_cast<const Part*>(store->FindByName(body));
        EXPECT_TRUE(frames.body && RunRecorded(frames)) << Last();
        return frames;
    }
};

// A body let go on an element that its own force derivatives give to the implicit methods: a 10 kg body on a
// bushing of 1e5 N/m along and about each axis, a 1 kg slider drawn to a line by a point-line force of 1000 N/m,
// a 1 kg slider at the end of an anti-roll bar's arm, and a 1 kg tip on a rectangular steel cantilever beam of
// 1 m; each falls from its design pose under gravity and swings about its rest. Over 0.3 s (several swings)
// Gear and Park at 0.5 ms follow the RK4 run at 0.1 ms (between its frames by the line through them) within 3 %
// of the swing, and at 0.25 ms they come closer as their second order says, by 3 to 5 times.
TEST_F(ImplicitSuspensionElements, TheImplicitMethodsFollowRK4AtTheirOrder)
{
    mekvora::test::TempDir folder;
    mekvora::test::writeLinearBushing(folder.path());
    const std::string ground =
        "body base = body();\npoint O = point(0 [m], 0 [m], 0 [m]);\n"
        "vector ex = vector(1, 0, 0);\nvector ey = vector(0, 1, 0);\nvector ez = vector(0, 0, 1);\n"
        "body base < (O, ex, ey, ez);\nvector down = vector(0, 0, -1);\n"
        "gravity earth = parallel(down);\nset ground = base;\n"
        "tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n";
    const auto body = [](const char* mass, const char* at) {
        return std::string("body B = body();\npoint C = point(") + at +
               ");\nnode cm = node(C, 0 [rad], 0 [rad], 0 [rad]);\nMIP m = massNode(cm, " + mass +
               " [kg], inertia);\nbody B < (C, cm, m);\n";
    };
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"bushing", body("10", "0 [m], 0 [m], 0 [m]") +
                        "node N0 = node(C, 0 [rad], 0 [rad], 0 [rad]);\nbody base < (N0);\n"
                        "force S = silentBlock(base, N0, B, \"" +
                        (folder / "all.sbl").string() + "\");\n"},
        {"point-line force", body("1", "1.2 [m], 0 [m], -0.05 [m]") +
                                 "point L0 = point(0 [m], 0 [m], 0 [m]);\npoint L1 = point(1 [m], 0 [m], 0 [m]);\n"
                                 "point L2 = point(2 [m], 0 [m], 0 [m]);\npoint L3 = point(3 [m], 0 [m], 0 [m]);\n"
                                 "body base < (L0, L1, L2, L3);\nlist LP = list(L0, L1, L2, L3);\n"
                                 "function fk(d[m]) = 1000 [N/m] * #d;\n"
                                 "joint slide = translational(base, B, C, ez);\n"
                                 "force S = forcePointLine1(C, LP, fk, list());\n"},
        {"anti-roll bar", body("1", "0.3 [m], 0.5 [m], 0 [m]") +
                              "point S2 = point(0 [m], 0.5 [m], 0 [m]);\npoint S3 = point(0 [m], -0.5 [m], 0 [m]);\n"
                              "point S4 = point(0.3 [m], -0.5 [m], 0 [m]);\nbody base < (S2, S3, S4);\n"
                              "joint slide = translational(base, B, C, ez);\n"
                              "force S = stabilizer(B, C, base, S2, base, S3, base, 0.02 [m], 2.1e11 [N/m2], 0.3);\n"},
        {"beam", body("1", "1 [m], 0 [m], 0 [m]") +
                     "point P1 = point(0 [m], 0 [m], 0 [m]);\n"
                     "point Q1 = point(0 [m], -0.01 [m], -0.005 [m]);\npoint Q2 = point(0 [m], 0.01 [m], -0.005 [m]);\n"
                     "point Q3 = point(0 [m], 0.01 [m], 0.005 [m]);\npoint Q4 = point(0 [m], -0.01 [m], 0.005 [m]);\n"
                     "list SQ = list(Q1, Q2, Q3, Q4, Q1);\nline L = polyLine(SQ);\nbody base < (P1, Q1, Q2, Q3, Q4);\n"
                     "force S = beam(base, P1, B, C, L, 2.1e11 [N/m2], 0.3);\n"},
    };
    // The largest distance of the run's heights from the reference's.
    const auto worst = [](const BodyFrames& run, const BodyFrames& reference) {
        double out = 0;
        std::size_t j = 0;
        for (std::size_t i = 0; i < run.times.size(); ++i) {
            const double t = run.times[i];
            while (j + 2 < reference.times.size() && reference.times[j + 1] < t)
                ++j;
            const double t0 = reference.times[j], t1 = reference.times[j + 1];
            const double z0 = reference.positions[j].z, z1 = reference.positions[j + 1].z;
            out = std::max(out, std::fabs(run.positions[i].z - (z0 + (z1 - z0) * (t - t0) / (t1 - t0))));
        }
        return out;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const BodyFrames reference = Heights(ground + c.text, "constRK4(0.3 [s], 0.0001 [s])", "B");
        ASSERT_GT(reference.times.size(), 2000u);
        double low = reference.positions.front().z, high = low;
        for (const Vector3& p : reference.positions)
            low = std::min(low, p.z), high = std::max(high, p.z);
        const double swing = high - low;
        ASSERT_GT(swing, 1e-4);
        for (const char* method : {"constGear", "constPARK"}) {
            SCOPED_TRACE(method);
            double errors[2] = {};
            for (int halved = 0; halved < 2; ++halved) {
                const BodyFrames run = Heights(
                    ground + c.text,
                    std::string(method) + (halved ? "(0.3 [s], 0.00025 [s], 2)" : "(0.3 [s], 0.0005 [s], 2)"), "B");
                ASSERT_GT(run.times.size(), 500u);
                ASSERT_NEAR(run.times.back(), 0.3, 1e-9);
                errors[halved] = worst(run, reference);
            }
            EXPECT_LT(errors[0], 0.03 * swing);
            EXPECT_GT(errors[0] / errors[1], 3.0) << errors[0] << " " << errors[1];
            EXPECT_LT(errors[0] / errors[1], 5.0) << errors[0] << " " << errors[1];
        }
    }
}

class StiffGovernor : public RunFixture {};

// Gear at a step of 1e-3 s, forty times the spring-dampers' time constant m/c, with the joints as the batch
// form takes them: the sleeve's height over two of its swings against the reference of a peer engine
// (Simbody's Runge-Kutta-Merson at accuracy 1e-12).
TEST_F(StiffGovernor, GearAtAMillisecondFollowsTheReference)
{
    ASSERT_EQ(Read(Governor("constGear(2 [s], 0.001 [s], 2)")), 0) << Last();
    store->kinematicJoints = false;
    BodyFrames frames;
    frames.body = dynamic_cast<const Part*>(store->FindByName("sleeve"));
    dmsComDynamics* run = Dynamics();
    ASSERT_TRUE(frames.body && run);
    SetRunServices(&frames);
    const auto solve = RunModels().SolveInitialConditions;
    currentModelTime = 0;
    const bool ran = store->FixModel() && solve && store->runDriver && solve(*store->runDriver) && run->Execute();
    store->ReleaseModel();
    ASSERT_TRUE(ran) << Last();
    ASSERT_FALSE(frames.times.empty());
    ASSERT_NEAR(frames.times.back(), 2, 1e-9);
    const struct {
        double t, s;
    } reference[] = {
        {0.5, 0.74324942478632583}, {1, 0.50142092237957103}, {1.5, 0.74068459596865754}, {2, 0.50590929429670228}};
    for (const auto& r : reference) {
        std::size_t i = 0;
        while (i + 1 < frames.times.size() && frames.times[i] < r.t - 1e-9)
            ++i;
        ASSERT_NEAR(frames.times[i], r.t, 1e-9);
        EXPECT_NEAR(0.5 + frames.positions[i].z - frames.positions.front().z, r.s, 1e-3) << r.t;
    }
}

class ImplicitOrderThroughSingular : public RunFixture {
protected:
    // The largest gap (rad) of the first crank's angle from the reduced motion of the N-four-bar (N = 2) turning
    // over from upright at 1 rad/s, run by the constant-step `method` of the given order over `duration` seconds at
    // the step h, with the joints as constraints or as the stiff links the batch form takes for an implicit method;
    // NaN when the run fails.
    double TurningError(const char* method, double duration, double h, int order, bool constraintForm)
    {
        TearDown();
        SetUp();
        currentModelTime = 0;
        char command[120];
        std::snprintf(command, sizeof command, "%s(%.17g [s], %.17g [s], %d)", method, duration, h, order);
        EXPECT_EQ(Read(FourBars(2, command)), 0) << Last();
        store->kinematicJoints = constraintForm;
        BodyFrames frames;
        frames.body = dynamic_cast<const Part*>(store->FindByName("crank0"));
        dmsComDynamics* run = Dynamics();
        if (!frames.body || !run)
            return NAN;
        // The start spin is a condition: solved before the run, as the program does.
        SetRunServices(&frames);
        const auto solve = RunModels().SolveInitialConditions;
        const bool ran = store->FixModel() && solve && store->runDriver && solve(*store->runDriver) && run->Execute();
        store->ReleaseModel();
        if (!ran || frames.times.empty() || std::fabs(frames.times.back() - duration) > 1e-9)
            return NAN;
        const std::vector<double> exact = ReducedMotion(M_PI / 2, frames.times, -1, 3, 3.5);
        double worst = 0;
        double lowest = 0;
        for (std::size_t i = 0; i < frames.times.size(); ++i) {
            const double phi = std::atan2(frames.positions[i].z, frames.positions[i].x);
            lowest = std::min(lowest, phi);
            worst = std::max(worst, std::fabs(std::remainder(phi - exact[i], 2 * M_PI)));
        }
        // It turned over.
        EXPECT_LT(lowest, -M_PI / 2);
        return worst;
    }
};

class ImplicitOrder : public RunFixture, public ::testing::WithParamInterface<OrderCase> {
protected:
    // The largest crank-angle gap (rad) of a parallelogram swing from -30 degrees over 0.5 s, a motion
    // that keeps clear of the singular positions, against the reduced motion.
    double SwingError(const std::string& command)
    {
        const double phi0 = -M_PI / 6;
        // A fresh store for every run.
        TearDown();
        SetUp();
        currentModelTime = 0;
        EXPECT_EQ(Read(Parallelogram(phi0, command, GetParam().redundant)), 0) << Last();
        store->kinematicJoints = !GetParam().forceLinks;
        BodyFrames frames;
        frames.body = dynamic_cast<const Part*>(store->FindByName("crank1"));
        if (!frames.body || !RunRecorded(frames) || frames.times.empty() || std::fabs(frames.times.back() - 0.5) > 1e-9)
            return NAN;
        const std::vector<double> exact = ReducedMotion(phi0, frames.times);
        double worst = 0;
        for (std::size_t i = 0; i < frames.times.size(); ++i)
            worst = std::max(worst, std::fabs(std::atan2(frames.positions[i].z, frames.positions[i].x) - exact[i]));
        return worst;
    }
};

// The N-four-bar (N = 2) turning over: every half turn the loops pass a singular position (all links on one
// line), where a joint taken as a stiff spring gives way by far more than its stiffness says. The first
// crank's angle over 4 s (five passes) follows the reduced motion within 1e-3 rad at h = 5e-4 s, and
// halving the step from 1e-3 s quarters the error.
TEST_F(ImplicitOrderThroughSingular, GearPassesTheSingularPositionsAtItsOrder)
{
    // As the batch form takes the joints for an implicit method.
    auto error = [&](double h) { return TurningError("constGear", 4, h, 2, false); };
    const double coarse = error(1e-3);
    const double fine = error(5e-4);
    ASSERT_TRUE(std::isfinite(coarse) && std::isfinite(fine)) << Last();
    EXPECT_LT(fine, 1e-3);
    EXPECT_GT(coarse / fine, 3) << coarse << " " << fine;
    EXPECT_LT(coarse / fine, 6) << coarse << " " << fine;
}

// Park's method with a constant step on the same turning four-bar, its joints as constraints, over 6 s (eleven
// passes): the error at 1e-4 s is under half that at 2e-4 s (a quarter at the method's order). The corrector's
// projections once took the poses only down to a tenth of the position goal; near a singular position the
// stabilisation turned the error so left into accelerations of metres a second squared, the corrector stalled far
// above its allowance and took the step, and at 1e-4 s the error came out five times that at 2e-4 s.
TEST_F(ImplicitOrderThroughSingular, ParkPassesTheSingularPositionsAtSmallSteps)
{
    auto error = [&](double h) { return TurningError("constPARK", 6, h, 4, true); };
    const double coarse = error(2e-4);
    const double fine = error(1e-4);
    ASSERT_TRUE(std::isfinite(coarse) && std::isfinite(fine)) << Last();
    EXPECT_LT(coarse, 2e-5) << coarse;
    EXPECT_LT(fine, coarse / 2) << coarse << " " << fine;
}

// Ten loops of thin rods as joints, over 20 s (about twenty passes): near a singular position the loops' rows are
// all but dependent, and the corrector's evaluations must treat them as the dependent rows they nearly are, or
// their accelerations come out thousands of times too large and the run ends there. The first crank follows
// the reduced motion within the method's error at this step (about 7e-3 rad).
TEST_F(ImplicitOrderThroughSingular, GearPassesEverySingularPositionOfTenThinLoops)
{
    currentModelTime = 0;
    ASSERT_EQ(Read(FourBars(10, "constGear(20 [s], 0.001 [s], 2)", true)), 0) << Last();
    BodyFrames frames;
    frames.body = dynamic_cast<const Part*>(store->FindByName("crank0"));
    ASSERT_TRUE(frames.body);
    dmsComDynamics* run = Dynamics();
    ASSERT_TRUE(run);
    SetRunServices(&frames);
    const auto solve = RunModels().SolveInitialConditions;
    ASSERT_TRUE(store->FixModel() && solve && store->runDriver && solve(*store->runDriver));
    ASSERT_TRUE(run->Execute()) << Last();
    ASSERT_FALSE(frames.times.empty());
    ASSERT_NEAR(frames.times.back(), 20, 1e-9);
    const std::vector<double> exact = ReducedMotion(M_PI / 2, frames.times, -1, 11.0 / 3 + 10, 5.5 + 10);
    double worst = 0;
    int passes = 0;
    double previous = M_PI / 2;
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        const double phi = std::atan2(frames.positions[i].z, frames.positions[i].x);
        worst = std::max(worst, std::fabs(std::remainder(phi - exact[i], 2 * M_PI)));
        // Through φ = 0 or π: the sine of the angle changes sign.
        if (std::sin(phi) * std::sin(previous) < 0)
            ++passes;
        previous = phi;
    }
    EXPECT_GE(passes, 18);
    EXPECT_LT(worst, 0.02) << worst;
}

// Halving the step divides the error of the closed loop by 2^p: the joints' form bounds nothing.
TEST_P(ImplicitOrder, ClosedLoopErrorFallsAtTheMethodsOrder)
{
    const OrderCase& c = GetParam();
    auto command = [&](double h) {
        char text[160];
        std::snprintf(text, sizeof text, "%s(0.5 [s], %.17g [s]%s)", c.method, h, c.halvings);
        return std::string(text);
    };
    const double coarse = SwingError(command(c.step));
    const double fine = SwingError(command(c.step / 2));
    ASSERT_TRUE(std::isfinite(coarse) && std::isfinite(fine)) << Last();
    const double ratio = coarse / fine;
    EXPECT_GT(ratio, 0.75 * std::ldexp(1.0, c.order)) << coarse << " " << fine;
    EXPECT_LT(ratio, 1.5 * std::ldexp(1.0, c.order)) << coarse << " " << fine;
}

INSTANTIATE_TEST_SUITE_P(Methods, ImplicitOrder,
                         ::testing::Values(OrderCase{"ImplicitEuler", "implicitEULER", "", 2e-3, 1, true, false},
                                           OrderCase{"Gear", "constGear", ", 2", 4e-3, 2, true, false},
                                           OrderCase{"GearConstraints", "constGear", ", 2", 4e-3, 2, false, false},
                                           OrderCase{"GearRedundant", "constGear", ", 2", 4e-3, 2, true, true},
                                           // Park's derivative formula is exact for quadratics: second order.
                                           OrderCase{"Park", "constPARK", ", 2", 4e-3, 2, true, false},
                                           OrderCase{"ParkRedundant", "constPARK", ", 2", 4e-3, 2, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

class ImplicitPointMassPendulum : public RunFixture {};

// A 1 kg bob of central inertia 1e-9 at the end of a massless 1 m link, let go from the horizontal: once its
// rotation rows are taken, the rows of its joint that hold the bob on the circle are a part in 1e9 of their
// diagonal, and the implicit methods must keep them. Over two swings at 1e-3 s the angle follows the exact
// large swing θ'' = −g/ℓ·sin θ (ℓ = 1 + 1e-9 m), integrated by GSL.
TEST_F(ImplicitPointMassPendulum, TheImplicitMethodsKeepTheRowsOfALightBobFarFromItsJoint)
{
    const std::string model = "set units = SI;\n"
                              "body base = body();\n"
                              "point O = point(0 [m], 0 [m], 0 [m]);\n"
                              "vector az = vector(0, 0, 1);\n"
                              "body base < (O, az);\n"
                              "body link = body();\n"
                              "point P1 = point(1 [m], 0 [m], 0 [m]);\n"
                              "node bob = node(P1, 0 [rad], 0 [rad], 0 [rad]);\n"
                              "tensor bobInertia = mainTensor(1e-9 [kg m2], 1e-9 [kg m2], 1e-9 [kg m2]);\n"
                              "MIP bobMass = massNode(bob, 1 [kg], bobInertia);\n"
                              "body link < (P1, bob, bobMass);\n"
                              "joint pin = rotational(base, link, O, az);\n"
                              "vector down = vector(0, -1, 0);\n"
                              "gravity earth = parallel(down, g = 9.80665 [m/s^2]);\n"
                              "set ground = base;\n";
    for (const char* command : {"constGear(4 [s], 0.001 [s], 2)", "constPARK(4 [s], 0.001 [s], 2)"}) {
        SCOPED_TRACE(command);
        TearDown();
        SetUp();
        currentModelTime = 0;
        ASSERT_EQ(Read(model + "command run = " + command + ";\n"), 0) << Last();
        BodyFrames frames;
        frames.body = dynamic_cast<const Part*>(store->FindByName("link"));
        ASSERT_TRUE(frames.body && RunRecorded(frames)) << Last();
        ASSERT_NEAR(frames.times.back(), 4, 1e-9);
        auto rate = [](double, const double y[], double dydt[], void*) -> int {
            dydt[0] = y[1];
            dydt[1] = -kG / (1 + 1e-9) * std::sin(y[0]);
            return GSL_SUCCESS;
        };
        gsl_odeiv2_system system{+rate, nullptr, 2, nullptr};
        gsl_odeiv2_driver* driver = gsl_odeiv2_driver_alloc_y_new(&system, gsl_odeiv2_step_rk8pd, 1e-6, 1e-13, 1e-13);
        double y[2] = {std::acos(-1.0) / 2, 0};
        double t = 0, worst = 0;
        for (std::size_t i = 0; i < frames.times.size(); ++i) {
            if (frames.times[i] > t)
                gsl_odeiv2_driver_apply(driver, &t, frames.times[i], y);
            const double theta = std::atan2(frames.positions[i].x, -frames.positions[i].y);
            worst = std::max(worst, std::fabs(theta - y[0]));
        }
        gsl_odeiv2_driver_free(driver);
        EXPECT_LT(worst, 2e-2);
    }
}

}  // namespace

namespace {

class RebuiltModelRun : public RunFixture, public ::testing::WithParamInterface<const char*> {};

// The hinge deleted by an event at 0.0123 s, off the output grid of 0.005 s, with frames at least 0.005 s apart:
// every method puts its frames on the grid, both sides of the event (recorded before and after it), and the link
// then falls freely, its centre on the parabola from its state at the event, its angular velocity kept. The
// implicit Euler steps of the multistep methods' start-ups (0.0025 s) err by at most g·h²/2 = 3.1e-5 m each.
TEST_P(RebuiltModelRun, FramesStayOnTheOutputGridAcrossTheRebuild)
{
    const std::string text = testmodels::Pendulum()
                                 .Swung(0.3)
                                 .Extra("reform cut = jointsDelete(list(hinge));\n"
                                        "event off = reformsBySensor(list(cut), time, 0.0123 [s]);\n")
                                 .Tail(std::string("command run = ") + GetParam() + ", minTimeOut = 0.005 [s]);\n")
                                 .Text();
    currentModelTime = 0;
    ASSERT_EQ(Read(text), 0) << Last();
    store->kinematicJoints = true;
    BodyFrames frames;
    frames.body = dynamic_cast<const Part*>(store->FindByName("arm"));
    ASSERT_TRUE(RunRecorded(frames));
    const std::vector<double> expected{0, 0.005, 0.01, 0.0123, 0.0123, 0.015, 0.02, 0.025, 0.03, 0.035, 0.04};
    ASSERT_EQ(frames.times.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(frames.times[i], expected[i], i == 3 || i == 4 ? 1e-5 : 1e-9) << i;
    const std::size_t at = 4;
    const Vector3 p0 = frames.positions[at], v0 = frames.velocities[at], w0 = frames.angularVelocities[at];
    for (std::size_t i = at + 1; i < frames.times.size(); ++i) {
        const double tau = frames.times[i] - frames.times[at];
        EXPECT_NEAR(frames.positions[i].x, p0.x + v0.x * tau, 2e-4) << frames.times[i];
        EXPECT_NEAR(frames.positions[i].z, p0.z + v0.z * tau - kG * tau * tau / 2, 2e-4) << frames.times[i];
        EXPECT_NEAR(frames.velocities[i].z, v0.z - kG * tau, 1e-6) << frames.times[i];
        EXPECT_NEAR(frames.angularVelocities[i].y, w0.y, 1e-9) << frames.times[i];
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, RebuiltModelRun,
                         ::testing::Values("constRK4(0.04 [s], 0.005 [s]", "constGear(0.04 [s], 0.005 [s], 1",
                                           "constPARK(0.04 [s], 0.005 [s], 1"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param).substr(0, std::string(info.param).find('('));
                         });

}  // namespace
