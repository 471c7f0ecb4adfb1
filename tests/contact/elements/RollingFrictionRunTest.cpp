// Rolling through contact with Coulomb friction, read from model text and run under the explicit and an implicit
// method, against the closed forms of rigid bodies: a ball and a cylinder rolling down a slope (a = g sin θ /
// (1 + I / (m r²)), the contact point creeping slower than the stick zone's breakaway speed), the same slope without
// friction (sliding at g sin θ, no spin), a ball thrown sliding along a level plane (rolling from t = 2 v0 / (7 μ g)
// at 5/7 v0) and a cylinder spinning on the spot brought to rolling (from t = ω0 r / (3 μ g) at ω0 r / 3).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "solver/atoms/Atom.h"
#include "tests/contact/elements/KernelContactRun.h"
#include "tests/contact/elements/PointFrames.h"

namespace {

using namespace contact_scenes;
using kernel_contact_run::Number;

constexpr double kG = 9.80665;
constexpr double kPi = 3.14159265358979323846;

// A stiff Kelvin-Voigt law and a Coulomb friction of coefficient mu (breakaway 1 mm/s, sliding 2 mm/s, static =
// sliding), joined in the template T of the element K between the solid S of B and the plane.
std::string Contact(double mu, const char* element)
{
    return "template N = kelvinVoigt2(1000000 [N/m], 1 [kg], 0.5);\ntemplate F = coulomb(" + Number(mu) +
           ", 0.001 [m/s], 0.002 [m/s], k_r = 1);\ntemplate T = contactParameters(N, frictionParameters = F);\n" +
           "force K = " + element + ";\n";
}

// The same law with brush friction of coefficient mu (k_r 1.2): its bristles take the normal law's stiffness and
// damping.
std::string Brush(double mu, const char* element)
{
    return "template N = kelvinVoigt2(1000000 [N/m], 1 [kg], 0.5);\ntemplate F = brush(" + Number(mu) +
           ", k_r = 1.2);\ntemplate T = contactParameters(N, frictionParameters = F);\nforce K = " + element + ";\n";
}

// A ball of radius 0.05 (I = 2/5 m r²) or a solid cylinder of radius 0.1 lying across x (I = 1/2 m r²), 1 kg,
// its centre a tenth of a micrometre above touching.
struct Roller {
    const char* name;
    std::string solid;
    double r, inertiaRatio;  // I / (m r²)
    Vector3 centre;
};

const Roller kBall{"ball",
                   "point C = point(0 [m], 0 [m], 0.0500001 [m]);\nsolid S = sphere(C, 0.05 [m], mass = 1 [kg]);\n"
                   "body B < (C, S);\n",
                   0.05,
                   0.4,
                   {0, 0, 0.0500001}};
const Roller kCylinder{"cylinder",
                       "point C = point(0 [m], 0 [m], 0.1000001 [m]);\n"
                       "point E1 = point(0 [m], -0.2 [m], 0.1000001 [m]);\n"
                       "point E2 = point(0 [m], 0.2 [m], 0.1000001 [m]);\n"
                       "solid S = cylinder(E1, E2, 0.1 [m], mass = 1 [kg]);\nbody B < (C, S);\n",
                       0.1,
                       0.5,
                       {0, 0, 0.1000001}};

struct Method {
    const char* command;  // without its end time
    bool explicitMethod;
};

const Method kMethods[] = {{"constRK4(@ [s], 0.0001 [s])", true}, {"constGear(@ [s], 0.0005 [s], 1)", false}};

std::string Command(const Method& m, double end)
{
    std::string c = m.command;
    c.replace(c.find('@'), 1, Number(end));
    return "command run = " + c + ";\n";
}

// The slip at which the stick zone's cubic 2 μ (3 B² - 2 B³ - 1/2), B = (m + v_stick) / (2 v_stick), reaches the
// ratio of friction to normal force a rolling body needs, by bisection.
double Creep(double ratio, double mu, double vStick)
{
    double lo = 0, hi = vStick;
    for (int i = 0; i < 100; ++i) {
        const double m = (lo + hi) / 2, b = (m + vStick) / (2 * vStick);
        (2 * mu * (3 * b * b - 2 * b * b * b - 0.5) < ratio ? lo : hi) = m;
    }
    return lo;
}

class RollingFriction : public KernelContactRun {
protected:
    bool RunScene(const std::string& text, const Vector3& centre)
    {
        TearDown();
        SetUp();
        frames = PointFrames{};
        currentModelTime = 0;
        const int errors = Read(text);
        EXPECT_EQ(errors, 0) << Messages();
        if (errors != 0)
            return false;
        const auto* body = dynamic_cast<const Part*>(store->FindByName("B"));
        if (!body)
            return false;
        frames.bodies.push_back(body);
        frames.startPoints.push_back(centre);
        return RunRecordedWithConditions(frames) && !frames.times.empty();
    }
    // The messages logged so far, one a line.
    std::string Messages() const
    {
        std::string all;
        for (const std::string& line : Logged())
            all += line + "\n";
        return all;
    }
    // The slip of the lowest point along x: v_x - ω_y r.
    double Slip(std::size_t k, double r) const { return frames.velocities[k][0].x - frames.spins[k][0].y * r; }

    PointFrames frames;  // body B's centre
};

// On a 30° slope with μ 0.3 the ball (rolling bound 2/7 tan θ = 0.165) and the cylinder (tan θ / 3 = 0.192) roll:
// the centre accelerates at g sin θ / (1 + I / (m r²)), 5/7 and 2/3 of g sin θ, and the spin at that over r. The
// friction needed, I / (I + m r²) m g sin θ, is below μ m g cos θ, so the lowest point creeps at the slip where the
// stick zone's cubic gives that ratio, 0.386 and 0.460 mm/s: less than the breakaway speed of 1 mm/s.
TEST_F(RollingFriction, BallAndCylinderRollDownASlopeWithoutSlipping)
{
    const double theta = kPi / 6, mu = 0.3;
    for (const Roller& roller : {kBall, kCylinder}) {
        for (const Method& method : kMethods) {
            for (const char* element : {"contactGG(S, P, T)", "contactGG(P, S, T)"}) {
                SCOPED_TRACE(std::string(roller.name) + " " + method.command + " " + element);
                const double needed = std::tan(theta) * roller.inertiaRatio / (1 + roller.inertiaRatio);
                ASSERT_GT(mu, needed);
                const std::string text = kLevel + "body B = body();\n" + roller.solid + Contact(mu, element) +
                                         Slope(theta) + Command(method, 0.5);
                ASSERT_TRUE(RunScene(text, roller.centre)) << Messages();
                const double a = kG * std::sin(theta) / (1 + roller.inertiaRatio);
                EXPECT_NEAR(frames.Rate(0.1, 0.5, [&](std::size_t k) { return frames.velocities[k][0].x; }), a,
                            2e-4 * a);
                EXPECT_NEAR(frames.Rate(0.1, 0.5, [&](std::size_t k) { return frames.spins[k][0].y; }), a / roller.r,
                            2e-4 * a / roller.r);
                // The slip of the ball's material point at the contact point, half the depth m g cos θ / k inside
                // the undeformed surface, is the one where the stick zone's cubic gives the ratio needed.
                const double depth = kG * std::cos(theta) / 1e6, creep = Creep(needed, mu, 0.001);
                for (std::size_t k = frames.FrameAt(0.05); k < frames.times.size(); k += 100)
                    EXPECT_NEAR(Slip(k, roller.r - depth / 2), creep, 0.01 * creep) << frames.times[k];
            }
        }
    }
}

// The same slope and rollers with brush friction μ 0.3: they roll at the same accelerations, and the bristle, set
// again at the contact point after every step, carries only the slip of the two bodies' material points there. It
// once kept the part of its stretch across the contact plane too: each step the cylinder's material point at the
// contact rises by r (ω h)² / 2 off the plane, that rise piled up in the bristle's ends, and an end so far inside
// the cylinder runs with it at ω times that depth, so the cylinder wound up: after 0.5 s it spun at ω r - v =
// 3.4 mm/s (18 mm/s with the implicit method's longer step), its centre lagged, and the friction had given it
// 4.4e-4 J (2.8e-3 J) of energy it cannot have. Its energy, ½ m v² + ½ I ω² less the work of gravity, does not
// grow but by what is left: within a step the material point that was at the contact runs r (φ - sin φ) along the
// plane, φ = ω h, a slip of r ω³ h² / 6 up the slope (for the cylinder 7e-7 m/s at the explicit step, 1.7e-5 m/s at
// the implicit one's by the end; for the ball 3.6e-6 and 8.9e-5 m/s), on which the friction gains a little.
TEST_F(RollingFriction, BallAndCylinderRollDownASlopeOnBrushFrictionWithoutWindingUp)
{
    const double theta = kPi / 6, mu = 0.3;
    const Vector3 gravity{kG * std::sin(theta), 0, -kG * std::cos(theta)};
    for (const Roller& roller : {kBall, kCylinder}) {
        for (const Method& method : kMethods) {
            for (const char* element : {"contactGG(S, P, T)", "contactGG(P, S, T)"}) {
                SCOPED_TRACE(std::string(roller.name) + " " + method.command + " " + element);
                const std::string text = kLevel + "body B = body();\n" + roller.solid + Brush(mu, element) +
                                         Slope(theta) + Command(method, 0.5);
                ASSERT_TRUE(RunScene(text, roller.centre)) << Messages();
                const double a = kG * std::sin(theta) / (1 + roller.inertiaRatio);
                EXPECT_NEAR(frames.Rate(0.1, 0.5, [&](std::size_t k) { return frames.velocities[k][0].x; }), a,
                            1e-4 * a);
                EXPECT_NEAR(frames.Rate(0.1, 0.5, [&](std::size_t k) { return frames.spins[k][0].y; }), a / roller.r,
                            2e-4 * a / roller.r);
                const double depth = kG * std::cos(theta) / 1e6;
                const double inertia = roller.inertiaRatio * roller.r * roller.r;
                const auto energy = [&](std::size_t k) {
                    const Vector3& v = frames.velocities[k][0];
                    return 0.5 * dot(v, v) + 0.5 * inertia * frames.spins[k][0].y * frames.spins[k][0].y -
                           dot(gravity, frames.places[k][0]);
                };
                const double settled = energy(frames.FrameAt(0.05));
                const double h = method.explicitMethod ? 1e-4 : 5e-4;
                for (std::size_t k = frames.FrameAt(0.05); k < frames.times.size(); k += 100) {
                    const double w = frames.spins[k][0].y, left = roller.r * w * w * w * h * h / 6;
                    EXPECT_LT(std::abs(Slip(k, roller.r - depth / 2)), 2e-6 + 1.5 * left) << frames.times[k];
                    // The friction, m g sin θ I / (I + m r²), works on that slip growing as t³ since the start.
                    const double gain = kG * std::sin(theta) * roller.inertiaRatio / (1 + roller.inertiaRatio) * left *
                                        frames.times[k] / 4;
                    EXPECT_LT(energy(k), settled + 2e-7 + 1.5 * gain) << frames.times[k];
                }
            }
        }
    }
}

// Friction coefficient 0 on the same slope: the ball slides at g sin θ and never turns.
TEST_F(RollingFriction, WithoutFrictionABallSlidesDownASlopeWithoutTurning)
{
    const double theta = kPi / 6;
    for (const Method& method : kMethods) {
        SCOPED_TRACE(method.command);
        const std::string text = kLevel + "body B = body();\n" + kBall.solid + Contact(0, "contactGG(S, P, T)") +
                                 Slope(theta) + Command(method, 0.5);
        ASSERT_TRUE(RunScene(text, kBall.centre)) << Messages();
        const double a = kG * std::sin(theta);
        EXPECT_NEAR(frames.Rate(0.1, 0.5, [&](std::size_t k) { return frames.velocities[k][0].x; }), a, 1e-4 * a);
        for (std::size_t k = 0; k < frames.times.size(); k += 100)
            EXPECT_LT(length(frames.spins[k][0]), 1e-9) << frames.times[k];
    }
}

// A ball thrown along a level plane at v0 = 2 m/s without spin, μ 0.2: it slides, slowing at μ g while its spin
// grows at 5 μ g / (2 r), until it rolls at t = 2 v0 / (7 μ g) = 0.2913 s with 5/7 v0, and rolls on at that speed.
// A cylinder spinning at ω0 = 20 rad/s set down at rest, μ 0.3: the friction drives it forward at μ g and brakes
// its spin at 2 μ g / r until it rolls at t = ω0 r / (3 μ g) = 0.2266 s with ω0 r / 3. Coulomb friction and brush
// friction alike: the brush slides at μ N, takes hold and rings on its bristle for a while. (Under the implicit
// method the Newton iteration once failed where the brush took hold, 0.3 s in, after 64 iterations: the matrix had
// nothing of the bristle's damping.)
TEST_F(RollingFriction, ABallThrownSlidingAndACylinderSpunOnTheSpotComeToRolling)
{
    const double v0 = 2, w0 = 20;
    const struct {
        const Roller& roller;
        double mu;
        const char* condition;
        double v0, w0;
    } cases[] = {
        {kBall, 0.2, "vector ex = vector(1, 0, 0);\ncondition c0 = transVelocity(G, ex, B, C, 2 [m/s]);\n", v0, 0},
        {kCylinder, 0.3, "vector ey = vector(0, 1, 0);\ncondition c0 = rotVelocity(G, ey, B, 20 [rad/s]);\n", 0, w0},
    };
    for (const auto& c : cases) {
        for (const Method& method : kMethods) {
            for (const bool brush : {false, true}) {
                SCOPED_TRACE(std::string(c.roller.name) + " " + method.command + (brush ? " brush" : " Coulomb"));
                const std::string law = brush ? Brush(c.mu, "contactGG(S, P, T)") : Contact(c.mu, "contactGG(S, P, T)");
                const std::string text =
                    kLevel + "body B = body();\n" + c.roller.solid + law + c.condition + kDown + Command(method, 0.6);
                ASSERT_TRUE(RunScene(text, c.roller.centre)) << Messages();
                // Sliding with the slip s0 = v0 - ω0 r: the friction -sgn(s0) μ m g slows the centre and turns the
                // body at sgn(s0) μ g / (k r), k = I / (m r²), so the slip falls at μ g (1 + 1/k) and is gone at t1;
                // the moment of momentum about the contact point, m r v + I ω, is kept: v = ω r = (v0 + k ω0 r) / (1 +
                // k).
                const double r = c.roller.r, k = c.roller.inertiaRatio;
                const double sign = c.v0 - c.w0 * r > 0 ? 1 : -1;
                const double t1 = std::abs(c.v0 - c.w0 * r) / (c.mu * kG * (1 + 1 / k));
                const double vEnd = (c.v0 + k * c.w0 * r) / (1 + k);
                EXPECT_NEAR(frames.velocities[0][0].x, c.v0, 1e-9);
                EXPECT_NEAR(frames.spins[0][0].y, c.w0, 1e-9);
                for (double t : {0.05, 0.1, 0.15, 0.2}) {
                    const std::size_t f = frames.FrameAt(t);
                    const double tf = frames.times[f];
                    ASSERT_LT(tf, t1);
                    EXPECT_NEAR(frames.velocities[f][0].x, c.v0 - sign * c.mu * kG * tf, 2e-3) << t;
                    EXPECT_NEAR(frames.spins[f][0].y * r, c.w0 * r + sign * c.mu * kG * tf / k, 2e-3) << t;
                }
                // The slip falls below the breakaway speed within a millisecond of t1, and stays there.
                std::size_t rolled = frames.times.size();
                for (std::size_t f = 0; f < frames.times.size(); ++f)
                    if (std::abs(Slip(f, r)) < 0.001) {
                        rolled = f;
                        break;
                    }
                ASSERT_LT(rolled, frames.times.size());
                EXPECT_NEAR(frames.times[rolled], t1, brush ? 3e-3 : 1e-3);
                for (std::size_t f = rolled; f < frames.times.size(); f += 10) {
                    if (!brush || frames.times[f] > t1 + 0.05) {
                        EXPECT_LT(std::abs(Slip(f, r)), 0.001) << frames.times[f];
                    }
                }
                const std::size_t e = frames.times.size() - 1;
                EXPECT_NEAR(frames.velocities[e][0].x, vEnd, 1e-3 * std::abs(vEnd));
                EXPECT_NEAR(frames.spins[e][0].y * r, vEnd, 1e-3 * std::abs(vEnd));
            }
        }
    }
}

}  // namespace
