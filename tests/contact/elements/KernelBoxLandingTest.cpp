// A kernel box of 0.2 m and 1 kg, turned 8° about x and dropped from 3 cm onto a level kernel plane through
// "contactGG" with a Kelvin-Voigt law (1e5 N/m, restitution 0.5 for 1 kg). It lands on an edge and falls over onto
// its face: while it turns, the contact passes from the edge and its corners (sub-pairs of the bottom face's pair
// with the plane) to the face itself. Whatever the face pair's own search says while the faces still cross, the
// edge keeps its contact: the box comes to rest flat, its centre m g / k below half its height, without turning.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "tests/contact/elements/KernelContactRun.h"

namespace {

constexpr double kG = 9.80665;

class KernelBoxLanding : public KernelContactRun {
protected:
    // The box of 0.2 m and 1 kg with its centre at the height (m), turned about x and then y (degrees), over a
    // level plane, run for the span (s) at 0.1 ms with a frame every stepOut steps. The box is made 1 m below
    // its place and moved up, so that its contact is that of a kernel body.
    bool Drop(double height, double aboutX, double aboutY, double span, int stepOut)
    {
        char place[200];
        std::snprintf(
            place, sizeof place,
            "point O = point(0 [m], 0 [m], %.17g [m]);\nnode N = node(O, %.17g [deg], %.17g [deg], 0 [rad]);\n",
            height - 1, aboutX, aboutY);
        char command[120];
        std::snprintf(command, sizeof command, "command run = constRK4(%.17g [s], 0.0001 [s], stepOut = %d);\n", span,
                      stepOut);
        const std::string text = "body G = body();\nbody B = body();\nvector up = vector(0, 0, 1);\n"
                                 "plane P = plane(up, 0, l1 = 20 [m], l2 = 20 [m]);\nbody G < (P);\nset ground = G;\n" +
                                 std::string(place) +
                                 "solid Bx = box(N, 0.2 [m], 0.2 [m], 0.2 [m], mass = 1 [kg]);\n"
                                 "solid S = move(Bx, up, 1 [m]);\nbody B < (S);\n"
                                 "template Law = kelvinVoigt2(100000 [N/m], 1 [kg], 0.5);\n"
                                 "template T = contactParameters(Law);\nforce K = contactGG(S, P, T);\n"
                                 "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n" +
                                 std::string(command);
        return RunBodyB(text, frames, span);
    }

    // What the recorded frames show of the landing: the kinetic and potential energy at the start and at its
    // most, the highest point after the first rebound, the lowest centre, the largest spin about y or z and drift
    // along x.
    struct Landing {
        double start = 0, most = 0, apex = 0, lowest = 1, spin = 0, drift = 0;
        bool touched = false;
    };
    Landing Measure() const
    {
        const double inertia = 0.2 * 0.2 / 6;  // a cube's, about any axis through its centre, per kg
        const auto energy = [&](std::size_t i) {
            const Vector3& v = frames.velocities[i];
            const Vector3& w = frames.angularVelocities[i];
            return 0.5 * dot(v, v) + 0.5 * inertia * dot(w, w) + kG * frames.positions[i].z;
        };
        Landing l;
        l.start = l.most = energy(0);
        for (std::size_t i = 0; i < frames.times.size(); ++i) {
            l.most = std::max(l.most, energy(i));
            l.spin =
                std::max({l.spin, std::abs(frames.angularVelocities[i].y), std::abs(frames.angularVelocities[i].z)});
            l.drift = std::max(l.drift, std::abs(frames.positions[i].x));
            l.lowest = std::min(l.lowest, frames.positions[i].z);
            l.touched = l.touched || frames.velocities[i].z > 0;
            if (l.touched)
                l.apex = std::max(l.apex, frames.positions[i].z);
        }
        return l;
    }

    // At the end the box rests flat, its centre m g / k below half its height.
    void ExpectRestingFlat() const
    {
        EXPECT_NEAR(frames.positions.back().z, 0.1 - kG / 100000.0, 1e-7);
        EXPECT_LT(length(frames.velocities.back()), 1e-6);
        EXPECT_LT(length(frames.angularVelocities.back()), 1e-6);
    }

    BodyFrames frames;
};

TEST_F(KernelBoxLanding, ABoxLandingOnItsEdgeComesToRestFlat)
{
    ASSERT_TRUE(Drop(0.13, 8, 0, 1.5, 100)) << Last();
    // Never through the plane: the centre stays above the half height less the largest compression of a landing
    // (some millimetres at the impact speeds of a 3 cm drop).
    EXPECT_GT(Measure().lowest, 0.09);
    ExpectRestingFlat();
}

// Dropped from rest onto its lowest edge, which lies along x and so parallel to the plane, the box is symmetric
// under x -> -x: nothing may turn it about y or z, or move it along x. The edge takes the contact along its
// length, the box tips over onto its face (30°: its centre lies beyond the edge) or falls back onto it (8°), and
// rests flat, m g / k deep, without spin. A restitution of one half takes energy at every impact: the kinetic and
// potential energy never exceeds that of the start, and no rebound reaches the drop height.
TEST_F(KernelBoxLanding, ABoxDroppedOnAnEdgeAlongThePlaneFallsFlatWithoutSpinAboutIt)
{
    struct Case {
        double degrees;  // the turn about x
        double height;   // of the centre at the start (m)
    };
    for (const Case c : {Case{30, 0.15}, Case{8, 0.13}}) {
        SCOPED_TRACE(c.degrees);
        TearDown();
        SetUp();
        ASSERT_TRUE(Drop(c.height, c.degrees, 0, 1.5, 10)) << Last();
        const Landing l = Measure();
        EXPECT_TRUE(l.touched);
        EXPECT_LT(l.spin, 1e-9);
        EXPECT_LT(l.drift, 1e-9);
        EXPECT_LE(l.most, l.start + 1e-9);
        EXPECT_LT(l.apex, c.height);
        EXPECT_GT(l.lowest, 0.09);
        ExpectRestingFlat();
    }
}

// Turned about x and then y, the box lands on a corner, turns over its edges and faces and comes to rest flat, m g
// / k deep. Its faces meet the plane at an angle on the way: the corners lowest over the plane carry the contact.
// A restitution of one half takes energy at every impact: the kinetic and potential energy never exceeds that of
// the start and no rebound reaches the drop height.
TEST_F(KernelBoxLanding, ABoxDroppedOnACornerComesToRestFlatLosingEnergy)
{
    struct Case {
        double aboutX, aboutY;  // degrees
        double height;          // of the centre at the start (m)
    };
    for (const Case c : {Case{30, 20, 0.2}, Case{40, 35, 0.2}}) {
        SCOPED_TRACE(c.aboutY);
        TearDown();
        SetUp();
        ASSERT_TRUE(Drop(c.height, c.aboutX, c.aboutY, 2, 10)) << Last();
        const Landing l = Measure();
        EXPECT_TRUE(l.touched);
        EXPECT_LE(l.most, l.start + 1e-9);
        EXPECT_LT(l.apex, c.height);
        EXPECT_GT(l.lowest, 0.09);
        ExpectRestingFlat();
    }
}

// Dropped from 0.25 m turned steeply about y, the box lands on a corner with side faces standing nearly upright over
// the plane. Their surfaces cross the plane's far from the faces, where a search for the faces' closest points may
// stop; the corner of such a face lowest over the plane still takes its contact, so that the box bounces off its
// corners and edges, loses energy at every impact and comes to rest flat, never through the plane.
TEST_F(KernelBoxLanding, ABoxDroppedOnACornerFromSteepTurnsComesToRestFlat)
{
    struct Case {
        double aboutX, aboutY;  // degrees
    };
    for (const Case c : {Case{15, 50}, Case{25, 70}, Case{45, 50}, Case{60, 70}}) {
        SCOPED_TRACE(std::to_string(c.aboutX) + " " + std::to_string(c.aboutY));
        TearDown();
        SetUp();
        ASSERT_TRUE(Drop(0.25, c.aboutX, c.aboutY, 2, 10)) << Last();
        const Landing l = Measure();
        EXPECT_TRUE(l.touched);
        EXPECT_LE(l.most, l.start + 1e-9);
        EXPECT_LT(l.apex, 0.25);
        EXPECT_GT(l.lowest, 0.09);
        ExpectRestingFlat();
    }
}

}  // namespace
