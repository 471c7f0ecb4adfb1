// Dry friction as an engineer checks it by hand, read from model text and run under the explicit and an implicit
// method against closed forms: a block on a belt held by a spring (the stick-slip limit cycle of Coulomb friction
// with a static and a sliding force), a pendulum rubbing in its hinge (turning points by the energy the friction
// takes), a slider on a guide under a side load pulled by a growing force (the break-away at the static limit and
// the slide after it), held below that limit and let go when an event switches the friction off, and stopped by
// a friction an event switches on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "tests/mechanics/motions/ArmRunFixture.h"

namespace {

constexpr double kG = 9.80665;

struct Method {
    const char* command;  // @ stands for the end time
    bool explicitMethod;
};

const Method kMethods[] = {{"constRK4(@ [s], 0.0001 [s])", true},
                           {"constGear(@ [s], 0.0005 [s], 1)", false},
                           {"constPARK(@ [s], 0.0005 [s], 1)", false}};

std::string Command(const Method& m, const char* end)
{
    std::string c = m.command;
    c.replace(c.find('@'), 1, end);
    return "command run = " + c + ";\n";
}

class FrictionCases : public robotarm::ArmRunTest {
protected:
    // Every case of a test runs in a store of its own.
    bool RunWithConditions(const std::string& text, const std::vector<std::string>& names)
    {
        Fresh();
        return ArmRunTest::RunWithConditions(text, names);
    }
    // The frames where sensor s turns: a maximum or a minimum over its neighbours, after t0.
    std::vector<std::size_t> Turns(std::size_t s, double t0) const
    {
        std::vector<std::size_t> turns;
        for (std::size_t i = 1; i + 1 < frames.times.size(); ++i) {
            if (frames.times[i] < t0)
                continue;
            const double x = At(i, s), before = At(i - 1, s), after = At(i + 1, s);
            if ((x > before && x >= after) || (x < before && x <= after))
                turns.push_back(i);
        }
        return turns;
    }
};

// A 1 kg block on the guide "guide" along x rubbing with the friction "R" of sliding force `rub` and a contact spring
// of 1e5 N/m damped by `damping`, its sensors "x" (along the guide), "f" (the friction along x) and, with `speed`,
// "v" (its speed). It rubs on the ground ("base"), the slider "sl" at O; or, with `belt`, the block "block" at
// C = (0.5, 0, 0) m rubs on a 10 kg belt on a rail along x driven at 0.1 m/s. With `sideways` the ground has "ey"
// too; `loads` stands ahead of the friction, `then` after it.
struct RubbingBlock {
    bool belt = false;
    bool sideways = false;
    const char* loads = "";
    const char* rub;
    const char* damping;
    const char* options;  // the friction's k_r and the rest
    const char* then = "";
    bool speed = false;
};

std::string RubbingBlockText(const RubbingBlock& b)
{
    const std::string body = b.belt ? "block" : "sl", at = b.belt ? "C" : "O";
    std::string text = "body base = body();\n";
    if (b.belt)
        text += "body belt = body();\n";
    text += "body " + body + " = body();\npoint O = point(0 [m], 0 [m], 0 [m]);\nvector ex = vector(1, 0, 0);\n";
    text += b.sideways ? "vector ey = vector(0, 1, 0);\nbody base < (O, ex, ey);\n" : "body base < (O, ex);\n";
    if (b.belt)
        text += "point C = point(0.5 [m], 0 [m], 0 [m]);\n"
                "node nb = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
                "tensor tb = mainTensor(1 [kg m2], 1 [kg m2], 1 [kg m2]);\n"
                "MIP mb = massNode(nb, 10 [kg], tb);\nbody belt < (nb, mb);\n";
    text += "node n = node(" + at +
            ", 0 [rad], 0 [rad], 0 [rad]);\n"
            "tensor t = mainTensor(0.01 [kg m2], 0.01 [kg m2], 0.01 [kg m2]);\n"
            "MIP mm = massNode(n, 1 [kg], t);\nbody " +
            body + " < (" + (b.belt ? "C, " : "") + "n, mm);\n";
    if (b.belt)
        text += "joint rail = translational(base, belt, C, ex);\n"
                "function drive(t[s]) = 0.1 [m/s] * #t;\n"
                "motion belting = ideal2(drive, rail.s, time);\n";
    text += "joint guide = translational(base, " + body + ", " + at + ", ex);\n" + b.loads;
    text += std::string("sensor rub = ") + b.rub + ";\nforce R = transFrict(" + body + ", " + at + ", " +
            (b.belt ? "belt" : "base") + ", ex, rub, 100000 [N/m], " + b.damping + ", " + b.options + ");\n" + b.then;
    text += "sensor x = guide.s;\nsensor f = projectionF(R, " + body + ", ex);\n";
    if (b.speed)
        text += "sensor v = transVelocity(base, ex, " + body + ", " + at + ");\n";
    return text + "set ground = base;\n";
}

// ---------------------------------------------------------------------------------------------------------------
// A 1 kg block on a guide along x, held by a spring k = 100 N/m to the ground at its free length, rubs on a belt
// driven at V = 0.1 m/s: sliding friction F = 2 N, static k_r F = 3 N. Started with the belt's speed, the block
// sticks until the spring pulls k x = 3 N (x = 0.03 m, t = 0.3 s), then slips under F about x_k = F / k = 0.02 m:
// with d = (k_r - 1) F / k = 0.01 m and ω = 10 rad/s, x - x_k runs round a circle of radius R = √(d² + (V/ω)²)
// until its speed is V again at x = x_k - d, which takes (π + 2 atan(V / (ω d))) / ω = 0.47124 s; then it sticks
// for 2 d / V = 0.2 s. The cycle spans x_k ± R = [0.005858, 0.034142] m, its period is 0.67124 s, and while it
// slips the friction is F exactly. The contact's spring of 1e5 N/m lets the stuck block creep by 3e-5 m at most.
TEST_F(FrictionCases, ABlockOnABeltRunsTheStickSlipCycleOfCoulombFriction)
{
    const double k = 100, F = 2, kr = 1.5, V = 0.1, m = 1;
    const double w = std::sqrt(k / m), d = (kr - 1) * F / k, xk = F / k, R = std::hypot(d, V / w);
    const double slip = (std::numbers::pi + 2 * std::atan(V / (w * d))) / w, stick = 2 * d / V;
    for (const Method& method : kMethods) {
        SCOPED_TRACE(method.command);
        const std::string text =
            RubbingBlockText({.belt = true,
                              .loads = "force K = springTrans(base, O, ex, block, C, 100 [N/m], s01 = 0.5 [m]);\n",
                              .rub = "2 [N]",
                              .damping = "600 [N s/m]",
                              .options = "k_r = 1.5",
                              .then = "condition v0 = transVelocity(base, ex, block, C, 0.1 [m/s]);\n",
                              .speed = true}) +
            Command(method, "2.5");
        ASSERT_TRUE(RunWithConditions(text, {"x", "f", "v"})) << Messages();
        // The first stick: carried at V until the spring passes the static limit.
        for (std::size_t i = 0; i < frames.times.size() && frames.times[i] < 0.29; i += 100)
            EXPECT_NEAR(At(i, 0), V * frames.times[i], 3e-5) << frames.times[i];
        // The turning points of the cycle after the first slip began, alternately the top and the bottom: centred
        // on x_k, the same in every cycle, and R apart from it but for the creep of the contact's damped spring:
        // held at the static limit, the block falls behind the belt so slowly that the spring's deformation reaches
        // the limit some 4 ms late, 0.45 mm past x = 0.03 m (d = 0.01045 m, R = 0.01446 m).
        const std::vector<std::size_t> turns = Turns(0, 0.31);
        ASSERT_GE(turns.size(), 6u);
        const double top = At(turns[0], 0), bottom = At(turns[1], 0), radius = (top - bottom) / 2;
        EXPECT_NEAR((top + bottom) / 2, xk, 1e-5);
        EXPECT_NEAR(radius, R, 5e-4);
        // (The implicit method's first slip, from the start's stick, comes out 2e-5 m smaller than the next.)
        const double again = method.explicitMethod ? 1e-5 : 5e-5;
        for (std::size_t j = 2; j < 6; ++j)
            EXPECT_NEAR(At(turns[j], 0), j % 2 == 0 ? top : bottom, again) << j;
        // A full cycle from one top to the next: the slip and the stick of the closed form for the breakaway at
        // x_k + d' with d' = √(R² - (V/ω)²) from the cycle's own radius.
        const double late = std::sqrt(radius * radius - (V / w) * (V / w));
        const double period = (std::numbers::pi + 2 * std::atan(V / (w * late))) / w + 2 * late / V;
        EXPECT_NEAR(period, slip + stick, 0.01);
        for (std::size_t j = 0; j + 2 < 6; j += 2)
            EXPECT_NEAR(frames.times[turns[j + 2]] - frames.times[turns[j]], period, 5e-4) << j;
        // Over one period from the first top the friction stays within the static limit; while it is F exactly
        // the block runs round the circle of radius R about x_k, (x - x_k)² + (v / ω)² = R², and that lasts
        // all the slip but the few milliseconds of the late breakaway.
        double sliding = 0;
        const double t0 = frames.times[turns[0]];
        for (std::size_t i = turns[0]; i + 1 < frames.times.size() && frames.times[i] < t0 + period; ++i) {
            EXPECT_LE(std::abs(At(i, 1)), kr * F + 1e-6) << frames.times[i];
            if (std::abs(At(i, 1) - F) < 1e-9) {
                sliding += frames.times[i + 1] - frames.times[i];
                EXPECT_NEAR(std::hypot(At(i, 0) - xk, At(i, 2) / w), radius, 2 * again) << frames.times[i];
            }
        }
        const double slipping = (std::numbers::pi + 2 * std::atan(V / (w * late))) / w;
        EXPECT_LE(sliding, slipping + 1e-3);
        EXPECT_GE(sliding, slipping - 8e-3);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// A pendulum (1 kg 1 m below a hinge about y) let go from rest at θ0 = 0.3 rad rubs in its hinge with the Coulomb
// moment μ r m g of a pin of radius r = 2 cm, μ = 0.2 (the moment of its static load). Between two turning points
// θ_n and -θ_{n+1} the weight gives up m g L (cos θ_{n+1} - cos θ_n) and the friction takes M (θ_n + θ_{n+1}), so
// each turning point follows from the last by that balance, whatever the inertia; for small swings the amplitude
// falls by 2 M / (m g L) = 0.008 rad a half swing.
TEST_F(FrictionCases, APendulumRubbingInItsHingeLosesTheAmplitudeItsFrictionWorkTakes)
{
    const double L = 1, m = 1, M = 0.2 * 0.02 * m * kG, rho = M / (m * kG * L), theta0 = 0.3;
    // The turning points by the energy balance, solved by Newton's method.
    std::vector<double> expected{theta0};
    for (int n = 0; n < 6; ++n) {
        const double a = expected.back();
        double b = a - 2 * rho;
        for (int it = 0; it < 50; ++it) {
            const double g = std::cos(b) - std::cos(a) - rho * (a + b), dg = -std::sin(b) - rho;
            b -= g / dg;
        }
        expected.push_back(b);
    }
    for (const Method& method : kMethods) {
        SCOPED_TRACE(method.command);
        char bob[128];
        std::snprintf(bob, sizeof bob, "point B = point(%.17g [m], 0 [m], %.17g [m]);\n", L * std::sin(theta0),
                      -L * std::cos(theta0));
        const std::string text =
            std::string("body base = body();\nbody arm = body();\npoint O = point(0 [m], 0 [m], 0 [m]);\n"
                        "vector ey = vector(0, 1, 0);\nbody base < (O, ey);\n") +
            bob +
            "node n = node(B, 0 [rad], 0 [rad], 0 [rad]);\n"
            "tensor t = mainTensor(0.001 [kg m2], 0.001 [kg m2], 0.001 [kg m2]);\n"
            "MIP mm = massNode(n, 1 [kg], t);\nbody arm < (n, mm);\n"
            "joint hinge = rotational(base, arm, O, ey);\n"
            "sensor rub = 0.2 * 0.02 [m] * 1 [kg] * 9.80665 [m/s^2];\n"
            "force RF = rotFrict(arm, O, base, ey, rub, 100000 [N m/rad], 0 [N m s/rad], k_r = 1);\n"
            "sensor g = hinge.gamma;\n"
            "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\nset ground = base;\n" +
            Command(method, "8");
        ASSERT_TRUE(RunWithConditions(text, {"g"})) << Messages();
        const std::vector<std::size_t> turns = Turns(0, 0.01);
        ASSERT_GE(turns.size(), 6u);
        // The hinge's angle counts from the start, in either sense: the first turn lies beyond the start.
        const double sense = At(turns[0], 0) < 0 ? 1 : -1;
        for (std::size_t j = 0; j < 6; ++j) {
            SCOPED_TRACE(j);
            const double theta = theta0 + sense * At(turns[j], 0);
            EXPECT_NEAR(std::abs(theta), expected[j + 1], 2e-5);
            EXPECT_NEAR(expected[j] - expected[j + 1], 2 * rho, 2e-4);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// A 1 kg slider on a guide along x (no gravity) pressed sideways onto it by 20 N rubs with μ = 0.3 of that load:
// sliding friction F = 6 N, static k_r F = 7.5 N with k_r = 1.25. Pulled by P = 10 N/s · t it holds (creeping
// by P / k_c on the contact's spring of 1e5 N/m) until P reaches 7.5 N at t_b = 0.75 s, then slides by m x'' =
// P - F: x = 5/3 (t³ - t_b³) - 5 t_b² (t - t_b) - 3 (t - t_b)² past t_b.
TEST_F(FrictionCases, ASliderUnderASideLoadBreaksAwayAtItsStaticFriction)
{
    const double kBreak = 0.75, kc = 1e5;
    for (const Method& method : kMethods) {
        SCOPED_TRACE(method.command);
        const std::string text = RubbingBlockText({.sideways = true,
                                                   .loads = "force side = force(sl, O, ey, -20 [N], list());\n",
                                                   .rub = "0.3 * 20 [N]",
                                                   .damping = "0 [N s/m]",
                                                   .options = "k_r = 1.25",
                                                   .then = "function ramp(t[s]) = 10 [N/s] * #t;\n"
                                                           "force pull = force(sl, O, ex, ramp, list(time));\n",
                                                   .speed = true}) +
                                 Command(method, "1.5");
        ASSERT_TRUE(RunWithConditions(text, {"x", "f", "v"})) << Messages();
        // The break-away: the first frame where the friction is the sliding one. The undamped contact spring,
        // set ringing at 316 rad/s by the start of the pull, carries up to some 0.06 N more or less than the pull:
        // it lets go within a few milliseconds of t_b.
        std::size_t b = 0;
        while (b < frames.times.size() && std::abs(At(b, 1) + 6) > 1e-9)
            ++b;
        ASSERT_LT(b, frames.times.size());
        // From there m x'' = P - F with the place and the speed (the ringing spring's, 4e-4 m/s at most) it had.
        const double tb = frames.times[b], xb = At(b, 0), vb = At(b, 2);
        EXPECT_LT(std::abs(vb), 1e-3);
        EXPECT_NEAR(tb, kBreak, 8e-3);
        for (std::size_t i = 0; i < frames.times.size(); i += 50) {
            const double t = frames.times[i];
            SCOPED_TRACE(t);
            if (i < b) {
                // Held: the friction takes the pull, the slider creeps on the contact's spring.
                EXPECT_NEAR(At(i, 1), -10 * t, 0.1);
                EXPECT_LT(std::abs(At(i, 0)), 7.5 / kc + 2e-6);
            } else {
                const double s = t - tb;
                EXPECT_NEAR(At(i, 0), xb + vb * s + 5.0 / 3 * (t * t * t - tb * tb * tb) - 5 * tb * tb * s - 3 * s * s,
                            // The implicit method of the first order lags by h x'' / 2 in the speed.
                            1e-6 + (method.explicitMethod ? 1e-5 : 5e-4 * (1.5 + 10 * s)) * s);
                EXPECT_NEAR(At(i, 1), -6, 1e-9);
            }
        }
    }
}

// The slider pulled by 7 N (brought on over 0.1 s), below its static friction of 7.5 N, stays within the creep of the
// contact's spring, P / k_c, for 1 s; then an event switches the friction off and it runs off by x = P / (2 m)
// (t - 1)². The contact's spring is damped near its critical 632 N s/m. (A load set on at once breaks the contact
// away: undamped, its spring swings to twice the creep and 14 N; damped, its damping force reaches the static limit
// within 4 ms while the slider already moves at 8 mm/s, which the 0.5 N left cannot stop within the limit's reach.)
TEST_F(FrictionCases, ASliderHeldBelowItsStaticFrictionRunsOffWhenAnEventSwitchesItOff)
{
    const double kc = 1e5, P = 7;
    for (const Method& method : kMethods) {
        SCOPED_TRACE(method.command);
        const std::string text =
            RubbingBlockText({.sideways = true,
                              .rub = "6 [N]",
                              .damping = "600 [N s/m]",
                              .options = "k_r = 1.25",
                              .then = "function load(t[s]) = 3.5 [N] * (#t / 0.1 [s] + 1 - abs(#t / 0.1 [s] - 1));\n"
                                      "force pull = force(sl, O, ex, load, list(time));\n"
                                      "reform loose = forcesOff(list(R));\n"
                                      "event at = reformsBySensor(list(loose), time, 1 [s]);\n"}) +
            Command(method, "1.5");
        ASSERT_TRUE(RunWithConditions(text, {"x", "f"})) << Messages();
        double x1 = 0;
        for (std::size_t i = 0; i < frames.times.size(); ++i) {
            const double t = frames.times[i];
            if (t <= 1) {
                EXPECT_LT(std::abs(At(i, 0)), 1.01 * P / kc) << t;
                x1 = At(i, 0);
            } else if (t > 1.001) {
                EXPECT_NEAR(At(i, 0), x1 + P / 2 * (t - 1) * (t - 1), 1e-4 + 2e-3 * (t - 1)) << t;
            }
        }
    }
}

// The slider sent off at 1 m/s with its friction (6 N, k_r 1.25) off; an event switches it on at 0.5 s, at
// x = 0.5 m. From there it slows at F / m = 6 m/s² and stops at t = 0.5 + m v / F = 0.6667 s, x = 0.5 + m v² /
// (2 F) = 0.58333 m, less the sliding deformation F / k_c = 6e-5 m its contact's spring gives back as it sticks.
TEST_F(FrictionCases, ASlidingSliderStopsWhereItsFrictionSwitchedOnByAnEventBringsIt)
{
    const double F = 6, kc = 1e5, v0 = 1, t0 = 0.5, tStop = t0 + v0 / F, xStop = t0 + v0 * v0 / (2 * F);
    for (const Method& method : kMethods) {
        SCOPED_TRACE(method.command);
        const std::string text =
            RubbingBlockText({.rub = "6 [N]",
                              .damping = "600 [N s/m]",
                              .options = "k_r = 1.25, work = off:",
                              .then = "reform grip = forcesOn(list(R));\n"
                                      "event at = reformsBySensor(list(grip), time, 0.5 [s]);\n"
                                      "condition v0 = transVelocity(base, ex, sl, O, 1 [m/s]);\n"}) +
            Command(method, "1");
        ASSERT_TRUE(RunWithConditions(text, {"x", "f"})) << Messages();
        for (std::size_t i = 0; i < frames.times.size(); ++i) {
            const double t = frames.times[i];
            SCOPED_TRACE(t);
            if (t < t0 - 1e-9) {
                EXPECT_NEAR(At(i, 0), v0 * t, 1e-9);
                EXPECT_EQ(At(i, 1), 0.0);
            } else if (t > t0 + 0.002 && t < tStop - 0.002) {
                const double s = t - t0;
                EXPECT_NEAR(At(i, 0), t0 + v0 * s - F / 2 * s * s, 2e-4);
                EXPECT_NEAR(At(i, 1), -F, 1e-9);
            } else if (t > tStop + 0.05) {
                EXPECT_NEAR(At(i, 0), xStop - F / kc, 1e-5);
                EXPECT_LT(std::abs(At(i, 1)), 1e-3);
            }
        }
    }
}

}  // namespace
