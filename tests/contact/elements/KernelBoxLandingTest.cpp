// A kernel box of 0.2 m and 1 kg, turned 8° about x and dropped from 3 cm onto a level kernel plane through
// "contactGG" with a Kelvin-Voigt law (1e5 N/m, restitution 0.5 for 1 kg). It lands on an edge and falls over onto
// its face: while it turns, the contact passes from the edge and its corners (sub-pairs of the bottom face's pair
// with the plane) to the face itself. Whatever the face pair's own search says while the faces still cross, the
// edge keeps its contact: the box comes to rest flat, its centre m g / k below half its height, without turning.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "contact/elements/ContactTemplates.h"
#include "contact/elements/SurfaceElements.h"
#include "geometry/ru/KernelSessionFactory.h"
#include "tests/support/RunFixture.h"

namespace {

constexpr double kG = 9.80665;

class KernelBoxLanding : public RunFixture {
protected:
    static void SetUpTestSuite()
    {
        ru::install_kernel_session_factory();
        CommandTest::SetUpTestSuite();
        RegisterContactTemplates();
        RegisterContactElements();
    }
    BodyFrames frames;
};

TEST_F(KernelBoxLanding, ABoxLandingOnItsEdgeComesToRestFlat)
{
    // The box is made 1 m below its place and moved up, so that its contact is that of a kernel body.
    const std::string text = "body G = body();\nbody B = body();\nvector up = vector(0, 0, 1);\n"
                             "plane P = plane(up, 0, l1 = 20 [m], l2 = 20 [m]);\nbody G < (P);\nset ground = G;\n"
                             "point O = point(0 [m], 0 [m], -0.87 [m]);\n"
                             "node N = node(O, 8 [deg], 0 [rad], 0 [rad]);\n"
                             "solid Bx = box(N, 0.2 [m], 0.2 [m], 0.2 [m], mass = 1 [kg]);\n"
                             "solid S = move(Bx, up, 1 [m]);\nbody B < (S);\n"
                             "template Law = kelvinVoigt2(100000 [N/m], 1 [kg], 0.5);\n"
                             "template T = contactParameters(Law);\nforce K = contactGG(S, P, T);\n"
                             "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n"
                             "command run = constRK4(1.5 [s], 0.0001 [s], stepOut = 100);\n";
    currentModelTime = 0;
    ASSERT_EQ(Read(text), 0) << Last();
    frames.body = dynamic_cast<const Part*>(store->FindByName("B"));
    ASSERT_TRUE(frames.body);
    ASSERT_TRUE(RunRecorded(frames)) << Last();
    ASSERT_FALSE(frames.times.empty());
    EXPECT_NEAR(frames.times.back(), 1.5, 1e-9);
    double lowest = 1;
    for (const Vector3& p : frames.positions)
        lowest = std::min(lowest, p.z);
    // Never through the plane: the centre stays above the half height less the largest compression of a landing
    // (some millimetres at the impact speeds of a 3 cm drop).
    EXPECT_GT(lowest, 0.09);
    EXPECT_NEAR(frames.positions.back().z, 0.1 - kG / 100000.0, 1e-7);
    EXPECT_LT(length(frames.velocities.back()), 1e-6);
    EXPECT_LT(length(frames.angularVelocities.back()), 1e-6);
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
        frames = BodyFrames{};
        char place[160];
        std::snprintf(place, sizeof place,
                      "point O = point(0 [m], 0 [m], %.17g [m]);\nnode N = node(O, %.17g [deg], 0 [rad], 0 [rad]);\n",
                      c.height - 1, c.degrees);
        const std::string text = "body G = body();\nbody B = body();\nvector up = vector(0, 0, 1);\n"
                                 "plane P = plane(up, 0, l1 = 20 [m], l2 = 20 [m]);\nbody G < (P);\nset ground = G;\n" +
                                 std::string(place) +
                                 "solid Bx = box(N, 0.2 [m], 0.2 [m], 0.2 [m], mass = 1 [kg]);\n"
                                 "solid S = move(Bx, up, 1 [m]);\nbody B < (S);\n"
                                 "template Law = kelvinVoigt2(100000 [N/m], 1 [kg], 0.5);\n"
                                 "template T = contactParameters(Law);\nforce K = contactGG(S, P, T);\n"
                                 "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n"
                                 "command run = constRK4(1.5 [s], 0.0001 [s], stepOut = 10);\n";
        currentModelTime = 0;
        ASSERT_EQ(Read(text), 0) << Last();
        frames.body = dynamic_cast<const Part*>(store->FindByName("B"));
        ASSERT_TRUE(frames.body);
        ASSERT_TRUE(RunRecorded(frames)) << Last();
        ASSERT_FALSE(frames.times.empty());
        EXPECT_NEAR(frames.times.back(), 1.5, 1e-9);
        // A cube's inertia about any axis through its centre: m a^2 / 6.
        const double inertia = 0.2 * 0.2 / 6;
        const auto energy = [&](std::size_t i) {
            const Vector3& v = frames.velocities[i];
            const Vector3& w = frames.angularVelocities[i];
            return 0.5 * dot(v, v) + 0.5 * inertia * dot(w, w) + kG * frames.positions[i].z;
        };
        const double start = energy(0);
        double most = start, spin = 0, drift = 0, apex = 0, lowest = 1;
        bool touched = false;
        for (std::size_t i = 0; i < frames.times.size(); ++i) {
            most = std::max(most, energy(i));
            spin = std::max({spin, std::abs(frames.angularVelocities[i].y), std::abs(frames.angularVelocities[i].z)});
            drift = std::max(drift, std::abs(frames.positions[i].x));
            lowest = std::min(lowest, frames.positions[i].z);
            touched = touched || frames.velocities[i].z > 0;
            if (touched)
                apex = std::max(apex, frames.positions[i].z);
        }
        EXPECT_TRUE(touched);
        EXPECT_LT(spin, 1e-9);
        EXPECT_LT(drift, 1e-9);
        EXPECT_LE(most, start + 1e-9);
        EXPECT_LT(apex, c.height);
        EXPECT_GT(lowest, 0.09);
        EXPECT_NEAR(frames.positions.back().z, 0.1 - kG / 100000.0, 1e-7);
        EXPECT_LT(length(frames.velocities.back()), 1e-6);
        EXPECT_LT(length(frames.angularVelocities.back()), 1e-6);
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
        frames = BodyFrames{};
        char place[200];
        std::snprintf(
            place, sizeof place,
            "point O = point(0 [m], 0 [m], %.17g [m]);\nnode N = node(O, %.17g [deg], %.17g [deg], 0 [rad]);\n",
            c.height - 1, c.aboutX, c.aboutY);
        const std::string text = "body G = body();\nbody B = body();\nvector up = vector(0, 0, 1);\n"
                                 "plane P = plane(up, 0, l1 = 20 [m], l2 = 20 [m]);\nbody G < (P);\nset ground = G;\n" +
                                 std::string(place) +
                                 "solid Bx = box(N, 0.2 [m], 0.2 [m], 0.2 [m], mass = 1 [kg]);\n"
                                 "solid S = move(Bx, up, 1 [m]);\nbody B < (S);\n"
                                 "template Law = kelvinVoigt2(100000 [N/m], 1 [kg], 0.5);\n"
                                 "template T = contactParameters(Law);\nforce K = contactGG(S, P, T);\n"
                                 "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n"
                                 "command run = constRK4(2 [s], 0.0001 [s], stepOut = 10);\n";
        currentModelTime = 0;
        ASSERT_EQ(Read(text), 0) << Last();
        frames.body = dynamic_cast<const Part*>(store->FindByName("B"));
        ASSERT_TRUE(frames.body);
        ASSERT_TRUE(RunRecorded(frames)) << Last();
        ASSERT_FALSE(frames.times.empty());
        EXPECT_NEAR(frames.times.back(), 2.0, 1e-9);
        const double inertia = 0.2 * 0.2 / 6;  // a cube's, about any axis through its centre, per kg
        const auto energy = [&](std::size_t i) {
            const Vector3& v = frames.velocities[i];
            const Vector3& w = frames.angularVelocities[i];
            return 0.5 * dot(v, v) + 0.5 * inertia * dot(w, w) + kG * frames.positions[i].z;
        };
        const double start = energy(0);
        double most = start, apex = 0, lowest = 1;
        bool touched = false;
        for (std::size_t i = 0; i < frames.times.size(); ++i) {
            most = std::max(most, energy(i));
            lowest = std::min(lowest, frames.positions[i].z);
            touched = touched || frames.velocities[i].z > 0;
            if (touched)
                apex = std::max(apex, frames.positions[i].z);
        }
        EXPECT_TRUE(touched);
        EXPECT_LE(most, start + 1e-9);
        EXPECT_LT(apex, c.height);
        EXPECT_GT(lowest, 0.09);
        EXPECT_NEAR(frames.positions.back().z, 0.1 - kG / 100000.0, 1e-7);
        EXPECT_LT(length(frames.velocities.back()), 1e-6);
        EXPECT_LT(length(frames.angularVelocities.back()), 1e-6);
    }
}

}  // namespace
