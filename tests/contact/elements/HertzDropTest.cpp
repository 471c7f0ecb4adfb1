// A ball meeting a level plane under the undamped Hertz law k δ^1.5, through every element that can join a ball and a
// plane: the impact lasts as long as Hertz's closed form says, goes as deep as the ball's energy reaches and gives the
// whole speed back. With the exponents of the extended Hertz law that make it a linear spring and damper, the ball
// comes back at the restitution of the damped oscillator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "contact/elements/MultibodyElement.h"
#include "contact/elements/SweptPlaneElements.h"
#include "tests/contact/elements/PointFrames.h"

namespace {

using namespace contact_scenes;
using kernel_contact_run::Number;

constexpr double kGravity = 9.80665;

class HertzDrop : public PointSceneRun {
protected:
    static void SetUpTestSuite()
    {
        KernelContactRun::SetUpTestSuite();
        RegisterSweptPlaneElements();
        RegisterMultibodyElement();
    }

    // Runs the scene with its conditions solved, following the centre of the ball B, `height` over the plane.
    bool RunScene(const std::string& text, double height = 0.0501)
    {
        return PointSceneRun::RunScene(text, {{"B", {0, 0, height}}}, true);
    }
};

// A ball of 1 kg and radius R = 0.05 m whose lowest point is 0.1 mm above the plane meets it at v, without gravity,
// under k δ^1.5 with k = 1e7 N/m^1.5 (a contact modulus E* = 3 k / (4 sqrt R) = 3.3541e7 Pa). Its energy takes it
// to δmax = (5 m v² / (4 k))^(2/5); the contact lasts 2.943275 δmax / v, which is Hertz's 2.868266 (m² / (R E*²
// v))^(1/5) (2 ∫ dx / sqrt(1 − x^(5/2)) over 0..1 = 2 B(2/5, 1/2) / (5/2); and δmax with (15/16)^(2/5) in
// E*): 5.858695e-3 s at 0.5 m/s, 5.100290e-3 s at 1 m/s, 4.440060e-3 s at 2 m/s. The ball leaves at v.
TEST_F(HertzDrop, AnUndampedHertzImpactLastsHertzsTimeAndGivesTheSpeedBack)
{
    const struct {
        const char* name;
        const char* element;
        double speed, duration;
    } cases[] = {
        {"sphere on plane", "body B < (S);\nforce K = contactGG(S, P, T);\n", 1.0, 5.100290e-3},
        {"plane under sphere", "body B < (S);\nforce K = contactGG(P, S, T);\n", 1.0, 5.100290e-3},
        {"sphere on plane, slower", "body B < (S);\nforce K = contactGG(S, P, T);\n", 0.5, 5.858695e-3},
        {"sphere on plane, faster", "body B < (S);\nforce K = contactGG(S, P, T);\n", 2.0, 4.440060e-3},
        {"point with a radius on plane", "body B < (S, C);\nforce K = contactPS2(C, P, T, RC = 0.05 [m]);\n", 1.0,
         5.100290e-3},
        {"point with a radius on a swept line",
         "body B < (S, C);\npoint A1 = point(-2 [m], 0 [m], 0 [m]);\npoint A2 = point(2 [m], 0 [m], 0 [m]);\n"
         "list AA = list(A1, A2);\nline L = polyLine(AA);\nvector ey = vector(0, 1, 0);\nbody G < (L, ey);\n"
         "force K = contactPLplane(C, L, ey, T, RC = 0.05 [m]);\n",
         1.0, 5.100290e-3},
        {"every object of both bodies", "body B < (S);\nlist both = list(G, B);\nforce K = contactMB(both, T);\n", 1.0,
         5.100290e-3},
        // Made 1 m below and moved up, so that the kernel's sphere face carries the contact.
        {"kernel sphere on plane",
         "point C0 = point(0 [m], 0 [m], -0.9499 [m]);\nsolid S0 = sphere(C0, 0.05 [m], mass = 1 [kg]);\n"
         "solid SK = move(S0, up, 1 [m]);\nbody B < (SK);\nforce K = contactGG(SK, P, T);\n",
         1.0, 5.100290e-3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double deepest = std::pow(5 * c.speed * c.speed / (4 * 1e7), 0.4);
        const std::string text =
            kLevel + "body B = body();\npoint C = point(0 [m], 0 [m], 0.0501 [m]);\n" +
            "solid S = sphere(C, 0.05 [m], mass = 1 [kg]);\n" +
            "template N = extendedHertz1(0.001 [m], 316.22776601683796 [N], 1 [m/s], 0.001 [m], 0 [N]);\n"
            "template T = contactParameters(N);\n" +
            c.element + "vector down = vector(0, 0, -1);\ncondition v0 = transVelocity(G, down, B, C, " +
            Number(c.speed) + " [m/s]);\ncommand run = constRK4(" + Number(1e-4 / c.speed + c.duration + 0.002) +
            " [s], 0.000001 [s], stepOut = 1);\n";
        ASSERT_TRUE(RunScene(text)) << Last();
        double enter = -1, leave = -1, lowest = 1;
        for (std::size_t i = 0; i < frames.times.size(); ++i) {
            const double z = frames.places[i][0].z;
            lowest = std::min(lowest, z);
            if (z < 0.05) {
                if (enter < 0)
                    enter = frames.times[i];
                leave = frames.times[i];
            }
        }
        // The frames are a microsecond apart.
        EXPECT_NEAR(leave - enter, c.duration, 2e-6);
        EXPECT_NEAR(0.05 - lowest, deepest, 1e-4 * deepest);
        EXPECT_GT(frames.places.back()[0].z, 0.05);
        EXPECT_NEAR(frames.velocities.back()[0].z, c.speed, 1e-6 * c.speed);
        EXPECT_NEAR(frames.velocities.back()[0].x, 0, 1e-9);
        EXPECT_NEAR(frames.velocities.back()[0].y, 0, 1e-9);
    }
}

// A ball of 1 kg and radius 0.05 m dropped from 0.1 m above the level plane under gravity, undamped Hertz law
// k δ^1.5 (k 1e7 N/m^1.5): it meets the plane at sqrt(2 g h) = 1.400475 m/s, and every bounce returns it to 0.1 m:
// in free flight m g z + m v² / 2 stays what it was at the release, for RK4 at 1e-5 s keeps the energy of the
// impacts to its own accuracy. A bounce every 2 sqrt(2 h / g) = 0.2857 s and its contact: eight in 2.2 s.
TEST_F(HertzDrop, ABallDroppedOnAnUndampedHertzPlaneBouncesBackToItsHeight)
{
    const std::string text =
        kLevel + "body B = body();\npoint C = point(0 [m], 0 [m], 0.15 [m]);\n" +
        "solid S = sphere(C, 0.05 [m], mass = 1 [kg]);\nbody B < (S);\n" +
        "template N = extendedHertz1(0.001 [m], 316.22776601683796 [N], 1 [m/s], 0.001 [m], 0 [N]);\n"
        "template T = contactParameters(N);\nforce K = contactGG(S, P, T);\n" +
        kDown + "command run = constRK4(2.2 [s], 0.00001 [s], stepOut = 10);\n";
    ASSERT_TRUE(RunScene(text, 0.15)) << Last();
    const double start = kGravity * 0.15;
    double worst = 0;
    int bounces = 0;
    bool touching = false;
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        const double z = frames.places[i][0].z;
        const Vector3 v = frames.velocities[i][0];
        if (z < 0.05) {
            bounces += touching ? 0 : 1;
            touching = true;
            continue;
        }
        touching = false;
        worst = std::max(worst, std::abs(kGravity * z + 0.5 * dot(v, v) - start));
    }
    EXPECT_EQ(bounces, 8);
    EXPECT_LT(worst, 1e-6 * start);
}

// The extended Hertz law with nU = 1 and nDP = 0 (nDV 1) is the Kelvin-Voigt law k δ + c δ'. A ball of 1 kg meeting
// the plane at 0.25 m/s without gravity (k = 1e5 N/m): where the law may pull (sticking on), it parts when the depth
// is back to 0, with the oscillator's exp(−σ π / ωd) of its speed, 0.5 for c = 2 L sqrt(k m / (L² + π²)), L = ln 2,
// that is 136.264924 N s/m; where it may not, it parts as the force falls to 0, with 0.550283 of its speed for that
// damping (at ωd t = π − atan(2 σ ωd / (ωd² − σ²)), e^(−σ t) (σ / ωd sin ωd t − cos ωd t)). The template that
// derives the damping from a restitution of 0.5 at 1 m/s returns 0.5 where the law may not pull; where it may, its
// impact (RK4 at π / 1000 of 1 / ω, stopped at the first step past the surface) ends a step late under the pull
// and finds c = 136.1393 (an independent replay of it), whose restitution is 0.500335. Its tolerance is 1e-4; the
// damper's force jumps at the touch (to c v0) and, sticking, at the parting (from c e v0) within a step of 1 µs,
// which moves the speed by up to c h / m = 1.4e-4 of itself at each. The pair stays in contact up to a gap of
// 1e-6 m: across it the damper held the ball back, by up to c 1e-6 m / m = 1.4e-4 m/s, 1.1e-3 of its speed.
TEST_F(HertzDrop, ALinearExtendedHertzLawReturnsTheDampedOscillatorsRestitution)
{
    const struct {
        const char* law;
        double restitution;
    } cases[] = {
        {"extendedHertz1(0.001 [m], 100 [N], 1 [m/s], 0.001 [m], 136.26492365301957 [N], nU = 1, nDP = 0, "
         "contactSticking = stickingOn:)",
         0.5},
        {"extendedHertz1(0.001 [m], 100 [N], 1 [m/s], 0.001 [m], 136.26492365301957 [N], nU = 1, nDP = 0)",
         0.5502831696},
        {"extendedHertz2(0.001 [m], 100 [N], 1 [kg], 0.5, nU = 1, nDP = 0, contactSticking = stickingOn:)", 0.500335},
        {"extendedHertz2(0.001 [m], 100 [N], 1 [kg], 0.5, nU = 1, nDP = 0)", 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.law);
        const std::string text =
            kLevel +
            "body B = body();\npoint C = point(0 [m], 0 [m], 0.0501 [m]);\n"
            "solid S = sphere(C, 0.05 [m], mass = 1 [kg]);\nbody B < (S);\ntemplate N = " +
            c.law +
            ";\ntemplate T = contactParameters(N);\nforce K = contactGG(S, P, T);\n"
            "vector down = vector(0, 0, -1);\ncondition v0 = transVelocity(G, down, B, C, 0.25 [m/s]);\n"
            "command run = constRK4(0.02 [s], 0.000001 [s], stepOut = 100);\n";
        ASSERT_TRUE(RunScene(text)) << Last();
        EXPECT_GT(frames.places.back()[0].z, 0.05);
        EXPECT_NEAR(frames.velocities.back()[0].z / 0.25, c.restitution, 3e-4);
    }
}

}  // namespace
