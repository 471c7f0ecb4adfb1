// A squat cylinder (radius 0.1 m, height 0.1 m, 1 kg) standing on a level kernel plane, tipped onto one rim and let
// rock, Coulomb friction holding the rim, Kelvin-Voigt 1e5 N/m with restitution 0.5: as an analytic cylinder of the
// contact shapes and as a kernel solid, a circle extruded along z.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/contact/topology/BodyPointsRun.h"

namespace {

using namespace contact_scenes;
using kernel_contact_run::Number;

constexpr double kG = 9.80665;
constexpr double kR = 0.1, kH = 0.1;

class RockingCylinder : public BodyPointsRun {};

// The Coulomb law's coefficient (muStatic = mu = 1, vStick 1 mm/s) at a slip m, its sign that of m: nothing within
// the dead band of 1e-8 m/s, the cubic 2 (3 b^2 - 2 b^3 - 1/2), b = (m + vStick) / (2 vStick), in the stick zone, and
// beyond it 1 (the step from muStatic to mu over the band to vSlide is flat, the two being equal).
double Coefficient(double m)
{
    const double a = std::abs(m), vStick = 1e-3;
    if (a <= 1e-8)
        return 0;
    double mu = 1;
    if (a < vStick) {
        const double b = (a + vStick) / (2 * vStick);
        mu = 2 * (3 * b * b - 2 * b * b * b - 0.5);
    }
    return m < 0 ? -mu : mu;
}

// A cylinder standing on its base turning about its axis at w: its rim carries m g over its corners at r, whose
// friction makes w' = -(m g r / I) mu(w r). RK4's step of h on that equation alone; its steady spin where the step
// changes nothing, found by bisection between a spin it still raises (on the stick zone's slope, for h lambda above
// 2.785) and one it lowers.
double Rk4Spin(double w, double h)
{
    const double iAxial = kR * kR / 2;
    const auto f = [&](double x) { return -kG * kR / iAxial * Coefficient(x * kR); };
    const double k1 = f(w), k2 = f(w + h / 2 * k1), k3 = f(w + h / 2 * k2), k4 = f(w + h * k3);
    return w + h / 6 * (k1 + 2 * k2 + 2 * k3 + k4);
}

double Rk4SteadySpin(double h)
{
    double lo = 1e-6, hi = 1e-3 / kR;
    if (!(Rk4Spin(lo, h) > lo && Rk4Spin(hi, h) < hi))
        return 0;
    for (int i = 0; i < 200; ++i) {
        const double mid = (lo + hi) / 2;
        (Rk4Spin(mid, h) > mid ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}

// Tipped by 10 or 25 degrees onto one rim, 0.1 um over the plane, and let go: it falls back onto its base, its far
// rim strikes the plane and it rocks onto that rim, then settles standing on its base at m g / k. Whichever rim or
// base carries it, its energy never exceeds what it had at the start, and it sinks into the plane no deeper than the
// far rim's strike presses it: 2 r w sqrt(m / k) + m g / k, w the turn rate of the fall about the rim from energy
// balance (the rim's effective mass is less than m).
TEST_F(RockingCylinder, ATippedCylinderRocksFromRimToRimWithoutGainingEnergy)
{
    const double iAxial = kR * kR / 2, iAcross = (3 * kR * kR + kH * kH) / 12;
    const struct {
        const char* name;
        const char* solid;
    } solids[] = {
        {"analytic cylinder", "solid S = cylinder(E1, E2, 0.1 [m], mass = 1 [kg]);\n"},
        {"extruded circle", "line Ci = circle(E1, ea, 0.1 [m]);\nsolid S = extrude(Ci, E1, E2, mass = 1 [kg]);\n"},
    };
    for (const double degrees : {10.0, 25.0}) {
        const double alpha = degrees * M_PI / 180, s = std::sin(alpha), c = std::cos(alpha);
        // The axis (s, 0, c); the bottom centre over the low rim point at x = 0.
        const Vector3 axis{s, 0, c};
        const Vector3 bottom{kR * c, 0, kR * s + 1e-7};
        const Vector3 centre = bottom + axis * (kH / 2), top = bottom + axis * kH;
        // Falling about the rim onto its base: the centre drops to kH / 2.
        const double pivot = iAcross + kR * kR + kH * kH / 4;
        const double w = std::sqrt(2 * kG * (centre.z - kH / 2) / pivot);
        const double press = 2 * kR * w * std::sqrt(1 / 1e5) + kG / 1e5;
        const double spun = Rk4SteadySpin(1e-4);
        ASSERT_GT(spun, 0);
        ASSERT_EQ(Rk4SteadySpin(5e-5), 0);
        for (const auto& solid : solids) {
            SCOPED_TRACE(std::string(solid.name) + " at " + Number(degrees));
            const std::string text =
                kLevel + "body B = body();\npoint E1 = point(" + Number(bottom.x) + " [m], 0 [m], " + Number(bottom.z) +
                " [m]);\npoint E2 = point(" + Number(top.x) + " [m], 0 [m], " + Number(top.z) +
                " [m]);\nvector ea = vector(" + Number(axis.x) + ", 0, " + Number(axis.z) + ");\n" + solid.solid +
                "body B < (S);\ntemplate N = kelvinVoigt2(100000 [N/m], 1 [kg], 0.5);\n"
                "template F = coulomb(1, 0.001 [m/s], 0.002 [m/s], k_r = 1);\n"
                "template T = contactParameters(N, frictionParameters = F);\nforce K = contactGG(S, P, T);\n" +
                kDown + "command run = constRK4(1 [s], 0.0001 [s], stepOut = 10);\n";
            ASSERT_TRUE(RunScene(text, {centre, top})) << Last();
            ASSERT_NEAR(frames.times.back(), 1.0, 1e-9);
            double surplus = -1, deepest = 0, across = 1;
            for (std::size_t k = 0; k < frames.times.size(); ++k) {
                const Vector3& p = frames.places[k][0];
                Vector3 a = frames.places[k][1] - p;
                a = a * (1 / length(a));
                const Vector3& v = frames.velocities[k][0];
                const Vector3& spin = frames.spins[k][0];
                const double along = dot(spin, a);
                const Vector3 square = spin - a * along;
                const double energy =
                    0.5 * dot(v, v) + 0.5 * (iAxial * along * along + iAcross * dot(square, square)) + kG * p.z;
                surplus = std::max(surplus, energy - kG * centre.z);
                // The lowest point of the cylinder: its lower rim's point on the side it leans to.
                deepest = std::min(deepest, p.z - kH / 2 * a.z - kR * std::hypot(a.x, a.y));
                across = std::min(across, a.x);
            }
            EXPECT_LT(surplus, 1e-4);
            EXPECT_GT(deepest, -press);
            // It leaned onto the far rim.
            EXPECT_LT(across, -1e-3);
            // At rest on its base, level.
            const Vector3& p = frames.places.back()[0];
            EXPECT_NEAR(p.z, kH / 2 - kG / 1e5, 1e-6);
            EXPECT_LT(length(frames.velocities.back()[0]), 1e-4);
            EXPECT_LT(std::hypot(frames.spins.back()[0].x, frames.spins.back()[0].y), 1e-4);
            // Its turn about its axis is RK4's steady spin at this step, not the contact's: the rim's friction holds
            // the spin (at 5e-5 s it stops, below), but at h = 1e-4 s the stick zone's slope gives h lambda = 2.94,
            // beyond RK4's stability limit of 2.785, and the step's own fixed point on the law's cubic remains.
            Vector3 a = frames.places.back()[1] - p;
            a = a * (1 / length(a));
            EXPECT_NEAR(std::abs(dot(frames.spins.back()[0], a)), spun, 1e-3 * spun);
        }
    }
}

}  // namespace

// Settled on its base after the same fall, it stops turning about its axis too. The base's force lies round its rim
// (radius r), and there the stick zone's slope 1.5 muStatic / vStick of the Coulomb law makes the friction moment
// -1.5 muStatic m g r^2 / vStick times the spin: the spin falls at the rate lambda = 1.5 muStatic g r^2 / (vStick
// iAxial), 2.9e4 /s here, and what remains is the law's dead band, a slip of 1e-8 m/s at the rim corners (at least
// r cos(pi / 32) from the axis). The step is 5e-5 s: RK4 is stable on that slope only for h lambda < 2.785, and at
// 1e-4 s (h lambda = 2.94) its step has a steady spin of its own, 1.587e-3 rad/s, where the friction moment's change
// over the step's stages cancels (the scalar RK4 map of that moment has it as a fixed point).
TEST_F(RockingCylinder, SettledOnItsBaseItStopsTurningAboutItsAxis)
{
    const double iAxial = kR * kR / 2;
    const double lambda = 1.5 * kG * kR * kR / (0.001 * iAxial), step = 5e-5;
    ASSERT_LT(step * lambda, 2.785);
    const double alpha = 10 * M_PI / 180, s = std::sin(alpha), c = std::cos(alpha);
    const Vector3 axis{s, 0, c};
    const Vector3 bottom{kR * c, 0, kR * s + 1e-7};
    const Vector3 centre = bottom + axis * (kH / 2), top = bottom + axis * kH;
    const double bound = 1e-8 / (kR * std::cos(M_PI / 32));
    for (const char* solid : {"solid S = cylinder(E1, E2, 0.1 [m], mass = 1 [kg]);\n",
                              "line Ci = circle(E1, ea, 0.1 [m]);\nsolid S = extrude(Ci, E1, E2, mass = 1 [kg]);\n"}) {
        SCOPED_TRACE(solid);
        const std::string text =
            kLevel + "body B = body();\npoint E1 = point(" + Number(bottom.x) + " [m], 0 [m], " + Number(bottom.z) +
            " [m]);\npoint E2 = point(" + Number(top.x) + " [m], 0 [m], " + Number(top.z) +
            " [m]);\nvector ea = vector(" + Number(axis.x) + ", 0, " + Number(axis.z) + ");\n" + solid +
            "body B < (S);\ntemplate N = kelvinVoigt2(100000 [N/m], 1 [kg], 0.5);\n"
            "template F = coulomb(1, 0.001 [m/s], 0.002 [m/s], k_r = 1);\n"
            "template T = contactParameters(N, frictionParameters = F);\nforce K = contactGG(S, P, T);\n" +
            kDown + "command run = constRK4(0.5 [s], " + Number(step) + " [s], stepOut = 20);\n";
        ASSERT_TRUE(RunScene(text, {centre, top})) << Last();
        ASSERT_NEAR(frames.times.back(), 0.5, 1e-9);
        // Standing on its base from 0.4 s on, its axis upright.
        for (std::size_t k = frames.FrameAt(0.4); k < frames.times.size(); ++k) {
            Vector3 a = frames.places[k][1] - frames.places[k][0];
            a = a * (1 / length(a));
            EXPECT_GT(a.z, 1 - 1e-9);
            EXPECT_LT(std::abs(dot(frames.spins[k][0], a)), bound) << "at " << frames.times[k] << " s";
        }
    }
}
