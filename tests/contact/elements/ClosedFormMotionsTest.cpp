// Contact scenes whose motion has a closed form, read from model text and run: a ball and a cylinder slipping down a
// slope too steep for rolling, a box launched along a plane stopping by its friction, an off-centre impact of two
// balls, a head-on Hertz impact, a ball carried by a turntable, a ball leaving the top of a fixed sphere, a ball
// swinging across a bore, a ball resting on the rim of a round or a square hole and a Hertz ball at rest. The expected
// values are those of rigid bodies (the contact laws are stiff), with tolerances for the compliance and the step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "model/commands/dmsCommand.h"
#include "solver/atoms/Atom.h"
#include "tests/contact/elements/KernelContactRun.h"
#include "tests/contact/elements/PointFrames.h"

namespace {

using namespace contact_scenes;
using kernel_contact_run::Number;

constexpr double kG = 9.80665;
constexpr double kPi = 3.14159265358979323846;

// A Coulomb friction template F of coefficient mu (breakaway 1 mm/s, sliding 2 mm/s, static = sliding).
std::string Coulomb(double mu)
{
    return "template F = coulomb(" + Number(mu) + ", 0.001 [m/s], 0.002 [m/s], k_r = 1);\n";
}

class ClosedFormMotions : public PointSceneRun {};

// A ball (1 kg, radius 0.05) on a 30° slope with Coulomb μ 0.05, below the rolling bound 2/7 tan θ = 0.165: it slips
// all the way, its centre accelerating at g (sin θ − μ cos θ) and its spin at 5 μ g cos θ / (2 r), whichever of the
// two objects the element names first. A solid cylinder (radius 0.1) lying across the slope with μ 0.1, below
// tan θ / 3 = 0.192: g (sin θ − μ cos θ) and 2 μ g cos θ / r.
TEST_F(ClosedFormMotions, BallAndCylinderSlipDownASlopeTooSteepToRoll)
{
    const double theta = kPi / 6;
    const struct {
        const char* name;
        std::string solid;
        Vector3 centre;
        double mu, spinUp;  // spin-up per μ g cos θ
    } cases[] = {
        {"ball",
         "point C = point(0 [m], 0 [m], 0.0500001 [m]);\nsolid S = sphere(C, 0.05 [m], mass = 1 [kg]);\n",
         {0, 0, 0.0500001},
         0.05,
         5 / (2 * 0.05)},
        {"cylinder",
         "point E1 = point(0 [m], -0.2 [m], 0.1001 [m]);\npoint E2 = point(0 [m], 0.2 [m], 0.1001 [m]);\n"
         "solid S = cylinder(E1, E2, 0.1 [m], mass = 1 [kg]);\n",
         {0, 0, 0.1001},
         0.1,
         2 / 0.1},
    };
    for (const auto& c : cases) {
        for (const char* element : {"force K = contactGG(S, P, T);\n", "force K = contactGG(P, S, T);\n"}) {
            SCOPED_TRACE(std::string(c.name) + ": " + element);
            const std::string text = kLevel + "body B = body();\n" + c.solid + "body B < (S);\n" +
                                     "template N = kelvinVoigt1(1000000 [N/m], 1000 [N s/m]);\n" + Coulomb(c.mu) +
                                     "template T = contactParameters(N, frictionParameters = F);\n" + element +
                                     Slope(theta) + "command run = constRK4(0.5 [s], 0.0001 [s]);\n";
            ASSERT_TRUE(RunScene(text, {{"B", c.centre}}, false)) << Last();
            const double acceleration = kG * (std::sin(theta) - c.mu * std::cos(theta));
            const double spinUp = c.spinUp * c.mu * kG * std::cos(theta);
            EXPECT_NEAR(frames.Rate(0.2, 0.5, [&](std::size_t k) { return frames.velocities[k][0].x; }), acceleration,
                        1e-3 * acceleration);
            EXPECT_NEAR(frames.Rate(0.2, 0.5, [&](std::size_t k) { return frames.spins[k][0].y; }), spinUp,
                        2e-3 * spinUp);
            // Still slipping at the end: the contact point moves down the slope.
            const std::size_t e = frames.times.size() - 1;
            EXPECT_GT(frames.velocities[e][0].x - frames.spins[e][0].y * (c.centre.z - 1e-4), 0.5);
        }
    }
}

// A box (0.4 x 0.4 x 0.1 m, 1 kg) launched at 1 m/s along a level plane decelerates at μ g (μ 0.3) and stops after
// v0² / (2 μ g) = 0.16995 m at t = v0 / (μ g) = 0.3399 s, then stays: Coulomb friction under the explicit and the
// implicit methods, and brush friction (k_r 1.2) with the first or the second object named first.
TEST_F(ClosedFormMotions, ABoxLaunchedAlongAPlaneStopsByItsFriction)
{
    const struct {
        const char* friction;
        const char* element;
        const char* command;
        bool explicitMethod;
    } cases[] = {
        {"template F = coulomb(0.3, 0.001 [m/s], 0.002 [m/s], k_r = 1);\n", "contactGG(S, P, T)",
         "constRK4(1 [s], 0.0001 [s])", true},
        {"template F = coulomb(0.3, 0.001 [m/s], 0.002 [m/s], k_r = 1);\n", "contactGG(P, S, T)",
         "constRK4(1 [s], 0.0001 [s])", true},
        {"template F = coulomb(0.3, 0.001 [m/s], 0.002 [m/s], k_r = 1);\n", "contactGG(S, P, T)",
         "constGear(1 [s], 0.001 [s], 1)", false},
        {"template F = coulomb(0.3, 0.001 [m/s], 0.002 [m/s], k_r = 1);\n", "contactGG(S, P, T)",
         "constPARK(1 [s], 0.001 [s], 1)", false},
        {"template F = brush(0.3, k_r = 1.2);\n", "contactGG(S, P, T)", "constRK4(1 [s], 0.0001 [s])", true},
        {"template F = brush(0.3, k_r = 1.2);\n", "contactGG(P, S, T)", "constRK4(1 [s], 0.0001 [s])", true},
    };
    const double mu = 0.3, v0 = 1.0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.friction) + c.element + " " + c.command);
        const std::string text =
            kLevel +
            "body B = body();\npoint O = point(0 [m], 0 [m], 0.0500001 [m]);\n"
            "node NB = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
            "solid S = box(NB, 0.4 [m], 0.4 [m], 0.1 [m], mass = 1 [kg]);\nbody B < (O, NB, S);\n"
            "template N = kelvinVoigt2(100000 [N/m], 1 [kg], 0.5);\n" +
            c.friction + "template T = contactParameters(N, frictionParameters = F);\n" + "force K = " + c.element +
            ";\nvector ex = vector(1, 0, 0);\ncondition v0 = transVelocity(G, ex, B, O, 1 [m/s]);\n" + kDown +
            "command run = " + c.command + ";\n";
        ASSERT_TRUE(RunScene(text, {{"B", {0, 0, 0.0500001}}}, true)) << Last();
        for (double t : {0.1, 0.2, 0.3}) {
            const std::size_t k = frames.FrameAt(t);
            // The box touches down by m g / k first: a fraction of a millisecond of the slide.
            EXPECT_NEAR(frames.velocities[k][0].x, v0 - mu * kG * frames.times[k], 5e-4) << t;
        }
        const std::size_t e = frames.times.size() - 1;
        EXPECT_NEAR(frames.times[e], 1.0, 1e-9);
        EXPECT_NEAR(frames.places[e][0].x, v0 * v0 / (2 * mu * kG), 1e-4);
        EXPECT_NEAR(frames.places[e][0].z, 0.05 - kG / 1e5, 1e-8);
        // At rest two thirds of a second after the stop: the explicit runs to 10 micrometres per second; the
        // implicit ones to the noise. (The box's point on its face ran with the cube root of the tilt, and their
        // correctors swung it from side to side: it rocked on at 3e-3 rad/s and 1e-4 m/s.)
        if (c.explicitMethod) {
            EXPECT_LT(length(frames.velocities[e][0]), 1e-5);
            EXPECT_LT(length(frames.spins[e][0]) * 0.05, 1e-5);
            // A velocity moves the box: at 1e-9 m/s a step of 0.1 ms is 1e-13 m, ten thousand roundings of its place
            // (0.17 m). With the point running from the face centre with the cube root of the tilt, the four stages
            // of a step cancelled, and from 0.68 s on the box sat bit-still while its state (the one the run went on
            // from) held 1.7e-8 m/s and 1.8e-6 rad/s.
            std::size_t still = 0;
            for (std::size_t k = frames.FrameAt(0.4) + 1; k <= e; ++k) {
                const double v = frames.velocities[k][0].x, before = frames.velocities[k - 1][0].x;
                if (frames.places[k][0].x == frames.places[k - 1][0].x && std::abs(v) > 1e-9 && v * before > 0)
                    ++still;
            }
            EXPECT_EQ(still, 0u);
        } else {
            EXPECT_LT(length(frames.velocities[e][0]), 1e-8);
            EXPECT_LT(length(frames.spins[e][0]), 1e-7);
        }
    }
}

// Two equal balls (1 kg, radius 0.05) without gravity, the first at 1 m/s along x onto the second at rest, their
// centres 0.05 apart across the motion (sin φ = 1/2 at touch). Momentum is conserved whatever the law. Without
// friction or damping the kinetic energy comes back whole and the balls do not spin; with damping (restitution 0.5)
// or Coulomb friction 0.3 some is lost, none gained, and friction spins the balls alike.
TEST_F(ClosedFormMotions, AnOffCentreImpactKeepsMomentumAndGainsNoEnergy)
{
    const struct {
        const char* restitution;
        bool friction;
    } cases[] = {{"1", false}, {"0.5", false}, {"1", true}, {"0.5", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("restitution ") + c.restitution + (c.friction ? ", friction" : ""));
        const std::string text =
            std::string("body G = body();\npoint O = point(0 [m], 0 [m], 0 [m]);\nbody G < (O);\nset ground = G;\n") +
            "body A = body();\npoint CA = point(-0.1 [m], 0 [m], 0 [m]);\n"
            "solid SA = sphere(CA, 0.05 [m], mass = 1 [kg]);\nbody A < (SA);\n"
            "body B = body();\npoint CB = point(0.0001 [m], 0.05 [m], 0 [m]);\n"
            "solid SB = sphere(CB, 0.05 [m], mass = 1 [kg]);\nbody B < (SB);\n"
            "template law = kelvinVoigt2(100000 [N/m], 0.5 [kg], " +
            c.restitution + ");\n" +
            (c.friction ? Coulomb(0.3) + "template contact = contactParameters(law, frictionParameters = F);\n"
                        : std::string("template contact = contactParameters(law);\n")) +
            "force impact = contactGG(SA, SB, contact);\nvector ex = vector(1, 0, 0);\n"
            "condition v0 = transVelocity(G, ex, A, CA, 1 [m/s]);\ncommand run = constRK4(0.03 [s], 0.00001 [s]);\n";
        ASSERT_TRUE(RunScene(text, {{"A", {-0.1, 0, 0}}, {"B", {0.0001, 0.05, 0}}}, true)) << Last();
        const std::size_t e = frames.times.size() - 1;
        const Vector3 va = frames.velocities[e][0], vb = frames.velocities[e][1];
        const Vector3 wa = frames.spins[e][0], wb = frames.spins[e][1];
        const Vector3 momentum = va + vb;
        EXPECT_NEAR(momentum.x, 1.0, 1e-9);
        EXPECT_NEAR(momentum.y, 0.0, 1e-9);
        EXPECT_NEAR(momentum.z, 0.0, 1e-9);
        // The balls have parted: the second moves off along the line of centres, roughly (cos φ, sin φ).
        EXPECT_GT(vb.x, 0.5);
        EXPECT_GT(vb.y, 0.2);
        const double inertia = 0.4 * 0.05 * 0.05;
        const double energy = 0.5 * (dot(va, va) + dot(vb, vb)) + 0.5 * inertia * (dot(wa, wa) + dot(wb, wb));
        if (!c.friction && std::string(c.restitution) == "1") {
            EXPECT_NEAR(energy, 0.5, 1e-6);
            EXPECT_LT(length(wa) + length(wb), 1e-9);
        } else {
            EXPECT_LT(energy, 0.5 - 0.01);
        }
        if (c.friction) {
            // The friction at the touch turns both balls the same way about z.
            EXPECT_GT(std::abs(wa.z), 1.0);
            EXPECT_NEAR(wa.z, wb.z, 1e-9);
        }
    }
}

// Two equal balls (1 kg, radius 0.05) meeting head-on at 1 m/s without gravity, with the Hertz law whose damping the
// template derives from a restitution for their reduced mass of 0.5 kg at an approach of 1 m/s: the relative speed
// comes back multiplied by that restitution (to the template's own tolerance of 1e-4 and the step), momentum is
// kept, under the explicit and the implicit methods.
TEST_F(ClosedFormMotions, AHertzImpactReturnsTheRestitutionItsDampingWasDerivedFor)
{
    for (const char* restitution : {"0.5", "0.8"}) {
        for (const char* command : {"constRK4(0.03 [s], 0.00001 [s])", "constGear(0.03 [s], 0.0001 [s], 1)",
                                    "constPARK(0.03 [s], 0.0001 [s], 1)"}) {
            SCOPED_TRACE(std::string(restitution) + " " + command);
            const std::string text =
                std::string(
                    "body G = body();\npoint O = point(0 [m], 0 [m], 0 [m]);\nbody G < (O);\nset ground = G;\n") +
                "body A = body();\npoint CA = point(-0.1 [m], 0 [m], 0 [m]);\n"
                "solid SA = sphere(CA, 0.05 [m], mass = 1 [kg]);\nbody A < (SA);\n"
                "body B = body();\npoint CB = point(0.0001 [m], 0 [m], 0 [m]);\n"
                "solid SB = sphere(CB, 0.05 [m], mass = 1 [kg]);\nbody B < (SB);\n"
                "template law = extendedHertz2(0.001 [m], 100 [N], 0.5 [kg], " +
                restitution +
                ");\ntemplate contact = contactParameters(law);\nforce impact = contactGG(SA, SB, contact);\n"
                "vector ex = vector(1, 0, 0);\ncondition v0 = transVelocity(G, ex, A, CA, 1 [m/s]);\n"
                "command run = " +
                command + ";\n";
            ASSERT_TRUE(RunScene(text, {{"A", {-0.1, 0, 0}}, {"B", {0.0001, 0, 0}}}, true)) << Last();
            const std::size_t e = frames.times.size() - 1;
            const double va = frames.velocities[e][0].x, vb = frames.velocities[e][1].x;
            EXPECT_NEAR(va + vb, 1.0, 1e-9);
            const double expected = std::stod(restitution);
            const double tolerance = std::string(command).rfind("constRK4", 0) == 0 ? 5e-4 : 1e-2;
            EXPECT_NEAR(vb - va, expected, tolerance * expected);
        }
    }
}

// A ball (1 kg, radius 0.05) set down at rest 0.5 m from the axis of a turntable turning at Ω = 1 rad/s (a massive
// plate on a rotational joint, Coulomb μ 0.5): it slips until it rolls, and from then on its centre's velocity keeps
// its size and turns at 2/7 Ω about the vertical; its first speed is 2/7 of the table's at its place.
TEST_F(ClosedFormMotions, ABallRollingOnATurntableTurnsAtTwoSeventhsOfItsRate)
{
    for (const char* element : {"force K = contactGG(S, P, T);\n", "force K = contactGG(P, S, T);\n"}) {
        SCOPED_TRACE(element);
        const std::string text =
            std::string("body G = body();\npoint O = point(0 [m], 0 [m], 0 [m]);\nbody G < (O);\nset ground = G;\n") +
            "body TT = body();\nvector up = vector(0, 0, 1);\npoint TO = point(0 [m], 0 [m], -0.05 [m]);\n"
            "node NT = node(TO, 0 [rad], 0 [rad], 0 [rad]);\n"
            "solid TB = box(NT, 4 [m], 4 [m], 0.1 [m], mass = 1000000 [kg]);\n"
            "plane P = plane(up, 0, l1 = 20 [m], l2 = 20 [m]);\nbody TT < (TO, NT, TB, P);\n"
            "joint H = rotational(G, TT, O, up);\ncondition w0 = rotVelocity(G, up, TT, 1 [rad/s]);\n"
            "body B = body();\npoint C = point(0.5 [m], 0 [m], 0.0500001 [m]);\n"
            "solid S = sphere(C, 0.05 [m], mass = 1 [kg]);\nbody B < (C, S);\n"
            "template N = kelvinVoigt2(1000000 [N/m], 1 [kg], 0.5);\n" +
            Coulomb(0.5) + "template T = contactParameters(N, frictionParameters = F);\n" + element + kDown +
            "command run = constRK4(3 [s], 0.0001 [s]);\n";
        ASSERT_TRUE(RunScene(text, {{"B", {0.5, 0, 0.0500001}}, {"TT", {0, 0, 0}}}, true)) << Last();
        const auto direction = [&](std::size_t k) {
            return std::atan2(frames.velocities[k][0].y, frames.velocities[k][0].x);
        };
        const auto speed = [&](std::size_t k) {
            return std::hypot(frames.velocities[k][0].x, frames.velocities[k][0].y);
        };
        EXPECT_NEAR(frames.Rate(1.0, 3.0, direction), 2.0 / 7.0, 1e-3 * 2.0 / 7.0);
        EXPECT_NEAR(speed(frames.FrameAt(1.0)), 2.0 / 7.0 * 0.5, 1e-3 * 0.142857);
        EXPECT_NEAR(speed(frames.times.size() - 1), speed(frames.FrameAt(1.0)), 1e-5);
        EXPECT_NEAR(frames.spins.back()[1].z, 1.0, 1e-4);
    }
}

// A ball (radius 0.05) let go 0.05 rad from the top of a fixed sphere of radius 1 leaves it where cos θ =
// 2/3 cos θ0 when it slides without friction, and where cos θ = 10/17 cos θ0 when it rolls (Coulomb μ 20 holds it
// to rolling almost to there): the first frame past the sphere's reach L = 1.05 measures the angle.
TEST_F(ClosedFormMotions, ABallLeavesTheTopOfASphereWhereItsWeightNoLongerHoldsItsCurve)
{
    const double L = 1.05, start = 0.05;
    const Vector3 c0{L * std::sin(start), 0, L * std::cos(start) + 1e-7};
    const struct {
        const char* friction;
        double leaves;  // cos θ where it leaves, over cos θ0
    } cases[] = {{"", 2.0 / 3.0}, {"template F = coulomb(20, 0.001 [m/s], 0.002 [m/s], k_r = 1);\n", 10.0 / 17.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.friction);
        const std::string text =
            std::string("body G = body();\nbody B = body();\npoint O = point(0 [m], 0 [m], 0 [m]);\n") +
            "solid GS = sphere(O, 1 [m]);\nbody G < (O, GS);\nset ground = G;\npoint C = point(" + Number(c0.x) +
            " [m], 0 [m], " + Number(c0.z) +
            " [m]);\nsolid S = sphere(C, 0.05 [m], mass = 1 [kg]);\nbody B < (C, S);\n"
            "template N = kelvinVoigt1(10000000 [N/m], 1000 [N s/m]);\n" +
            (*c.friction ? std::string(c.friction) + "template T = contactParameters(N, frictionParameters = F);\n"
                         : std::string("template T = contactParameters(N);\n")) +
            "force K = contactGG(S, GS, T);\n" + kDown + "command run = constRK4(2 [s], 0.00005 [s], stepOut = 1);\n";
        ASSERT_TRUE(RunScene(text, {{"B", c0}}, false)) << Last();
        double leaves = -1;
        for (std::size_t i = 100; i < frames.times.size(); ++i) {
            const Vector3& p = frames.places[i][0];
            if (length(p) >= L) {
                leaves = p.z / length(p);
                break;
            }
        }
        EXPECT_NEAR(leaves, c.leaves * std::cos(start), 1e-3);
    }
}

// A ball (0.1 kg, radius 0.05) in a horizontal bore of radius 0.2 cut along y through a ground block, let go
// 0.1 rad up its wall without friction: it swings across the bore as a pendulum of length L = 0.15, passing the
// bottom every π sqrt(L / g) (1 + θ0² / 16) s, at the depth m g / k from the wall, and set moving along the bore at
// 0.5 m/s it keeps that speed.
TEST_F(ClosedFormMotions, ABallSwingsAcrossABoreAndSlidesAlongIt)
{
    const double L = 0.15, start = 0.1;
    const Vector3 c0{L * std::sin(start), 0, -L * std::cos(start)};
    for (double along : {0.0, 0.5}) {
        SCOPED_TRACE(along);
        const std::string text =
            "body G = body();\nbody B = body();\npoint O = point(0 [m], 0 [m], 0 [m]);\n"
            "node NO = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
            "solid Block = box(NO, 0.6 [m], 2 [m], 0.6 [m], density = 1);\n"
            "point E1 = point(0 [m], -1.5 [m], 0 [m]);\npoint E2 = point(0 [m], 1.5 [m], 0 [m]);\n"
            "solid Cut = cylinder(E1, E2, 0.2 [m], density = 1);\n"
            "solid H = subtraction(Block, Cut, density = 1);\nbody G < (H);\nset ground = G;\npoint C = point(" +
            Number(c0.x) + " [m], 0 [m], " + Number(c0.z) +
            " [m]);\nsolid S = sphere(C, 0.05 [m], mass = 0.1 [kg]);\nbody B < (C, S);\n"
            "template N = kelvinVoigt2(100000 [N/m], 0.1 [kg], 0.5);\ntemplate T = contactParameters(N);\n"
            "force K = contactGG(S, H, T);\nvector ey = vector(0, 1, 0);\n" +
            (along > 0 ? "condition v0 = transVelocity(G, ey, B, C, " + Number(along) + " [m/s]);\n" : std::string()) +
            kDown + "command run = constRK4(1.5 [s], 0.0001 [s], stepOut = 1);\n";
        ASSERT_TRUE(RunScene(text, {{"B", c0}}, along > 0)) << Last();
        std::vector<double> passes;
        double reach = 0, farthest = 0;
        for (std::size_t i = 1; i < frames.times.size(); ++i) {
            const double a = frames.places[i - 1][0].x, b = frames.places[i][0].x;
            if ((a > 0) != (b > 0))
                passes.push_back(frames.times[i - 1] + (frames.times[i] - frames.times[i - 1]) * a / (a - b));
            reach = std::max(reach, std::abs(b));
            farthest = std::max(farthest, std::hypot(frames.places[i][0].x, frames.places[i][0].z));
        }
        ASSERT_GE(passes.size(), 3u);
        const double half = kPi * std::sqrt(L / kG) * (1 + start * start / 16);
        for (std::size_t i = 1; i < passes.size(); ++i)
            EXPECT_NEAR(passes[i] - passes[i - 1], half, 1e-3 * half) << i;
        EXPECT_NEAR(reach, c0.x, 1e-5);
        // Let go touching the wall, it presses into it by at most twice the depth of its weight (a load applied
        // at once) and the swing's pull m v² / L = 0.01 m g.
        EXPECT_LT(farthest - L, 2.02 * 0.1 * kG / 1e5);
        EXPECT_GT(farthest - L, 0.9 * 0.1 * kG / 1e5);
        EXPECT_NEAR(frames.places.back()[0].y, along * frames.times.back(), 1e-6);
    }
}

// A plate of 1 x 1 x 0.02 m about the origin (top face z = 0.01) with a hole `hole` cut through it along z, and a
// ball of 1 kg and radius 0.05 over its middle, 0.1 mm above where it would touch a rim 0.03 off the axis
// (Kelvin-Voigt k 1e5, restitution 0.5); one second under gravity.
std::string BallOnAHole(const std::string& hole)
{
    return "body G = body();\npoint GO = point(0 [m], 0 [m], 0 [m]);\nnode GN = node(GO, 0 [rad], 0 [rad], 0 [rad]);\n"
           "solid Plate = box(GN, 1 [m], 1 [m], 0.02 [m], density = 1);\n"
           "point H1 = point(0 [m], 0 [m], -0.1 [m]);\npoint H2 = point(0 [m], 0 [m], 0.1 [m]);\n" +
           hole +
           "solid GS = subtraction(Plate, Hole, density = 1);\nbody G < (GS);\nset ground = G;\n"
           "body B = body();\npoint C = point(0 [m], 0 [m], 0.0501 [m]);\n"
           "solid S = sphere(C, 0.05 [m], mass = 1 [kg]);\nbody B < (C, S);\n"
           "template N = kelvinVoigt2(100000 [N/m], 1 [kg], 0.5);\ntemplate T = contactParameters(N);\n"
           "force K = contactGG(S, GS, T);\n" +
           kDown + "command run = constRK4(1 [s], 0.0001 [s]);\n";
}

// A ball (1 kg, radius 0.05) let go 0.1 mm over a round hole of radius 0.03 through a plate (top face z = 0.01,
// Kelvin-Voigt k 1e5, restitution 0.5): it rests on the rim with its centre on the hole's axis, the rim's normal
// 0.8 from the vertical (the rim lies 0.03 off the axis and 0.04 below the centre), so the contact point carries
// m g / 0.8 at a depth of m g / (0.8 k) and the centre stands m g / (0.64 k) below 0.05. It never rises above its
// release. It was pushed off the axis by the rim point found first, sank into the far side unseen and was thrown
// up 5 mm.
TEST_F(ClosedFormMotions, ABallSetOnARoundHoleRestsOnItsRim)
{
    // The hole: a cylinder of radius 0.03 about z, or (below) a square of side 0.06.
    ASSERT_TRUE(RunScene(BallOnAHole("solid Hole = cylinder(H1, H2, 0.03 [m], density = 1);\n"),
                         {{"B", {0, 0, 0.0501}}}, false))
        << Last();
    double highest = 0, widest = 0;
    for (const auto& place : frames.places) {
        highest = std::max(highest, place[0].z);
        widest = std::max(widest, std::hypot(place[0].x, place[0].y));
    }
    EXPECT_LE(highest, 0.0501 + 1e-9);
    EXPECT_LT(widest, 1e-5);
    EXPECT_NEAR(frames.times.back(), 1.0, 1e-9);
    EXPECT_NEAR(frames.places.back()[0].z, 0.05 - kG / (0.64 * 1e5), 2e-5);
}

// The same ball on a square hole of side 0.06 rests on the middles of its four edges, each carrying a quarter of
// the weight: its centre stands m g / (4 · 0.64 k) below 0.05. Each edge is reached through both faces meeting
// there, the top face and the hole's wall: the two pairs they handed their contact to were both counted, so that
// one edge or more carried twice its force and the ball stood higher, at 5/4 of that stiffness.
TEST_F(ClosedFormMotions, ABallSetOnASquareHoleRestsOnItsFourEdges)
{
    ASSERT_TRUE(RunScene(BallOnAHole("point HC = point(0 [m], 0 [m], 0 [m]);\n"
                                     "node HN = node(HC, 0 [rad], 0 [rad], 0 [rad]);\n"
                                     "solid Hole = box(HN, 0.06 [m], 0.06 [m], 0.2 [m], density = 1);\n"),
                         {{"B", {0, 0, 0.0501}}}, false))
        << Last();
    EXPECT_NEAR(frames.times.back(), 1.0, 1e-9);
    EXPECT_NEAR(frames.places.back()[0].z, 0.05 - kG / (4 * 0.64 * 1e5), 1e-6);
    EXPECT_LT(std::hypot(frames.places.back()[0].x, frames.places.back()[0].y), 1e-7);
}

// A 1 kg ball of radius 0.05 on a level plane with the Hertz law k δ^1.5 (k 1e7 N/m^1.5, damped) rests at
// δ = (m g / k)^(2/3) = 9.8707e-5 m in statics and, laid on the plane, after half a second under the implicit methods.
TEST_F(ClosedFormMotions, AHertzBallRestsAtTheDepthOfItsWeight)
{
    const double depth = std::pow(kG / 1e7, 2.0 / 3.0);
    const std::string scene = kLevel +
                              "body B = body();\npoint C = point(0 [m], 0 [m], 0.0500001 [m]);\n"
                              "solid S = sphere(C, 0.05 [m], mass = 1 [kg]);\nbody B < (C, S);\n"
                              "template N = extendedHertz1(0.001 [m], 316.22776601683796 [N], 0.1 [m/s], 0.001 [m], "
                              "5 [N]);\ntemplate T = contactParameters(N);\nforce K = contactGG(S, P, T);\n" +
                              kDown;
    for (const char* command : {"constGear(0.5 [s], 0.001 [s], 1)", "implicitEULER(0.5 [s], 0.001 [s])"}) {
        SCOPED_TRACE(command);
        ASSERT_TRUE(RunScene(scene + "command run = " + command + ";\n", {{"B", {0, 0, 0.0500001}}}, false)) << Last();
        EXPECT_NEAR(frames.places.back()[0].z, 0.05 - depth, 1e-8);
    }
    TearDown();
    SetUp();
    currentModelTime = 0;
    ASSERT_EQ(Read(scene), 0) << Last();
    const auto* body = dynamic_cast<const Part*>(store->FindByName("B"));
    ASSERT_NE(body, nullptr);
    ASSERT_TRUE(store->FixModel()) << Last();
    const CoordinateFrame before = body->globalFrame();
    const Vector3 inBody = before.axes.transposed() * (Vector3{0, 0, 0.0500001} - before.origin);
    auto* statics = dynamic_cast<dmsCommand*>(store->FindByName("comStaticEquilibrium"));
    ASSERT_NE(statics, nullptr);
    ASSERT_TRUE(statics->Execute()) << Last();
    const CoordinateFrame& after = body->globalFrame();
    EXPECT_NEAR((after.origin + after.axes * inBody).z, 0.05 - depth, 1e-9);
    store->ReleaseModel();
}

}  // namespace
