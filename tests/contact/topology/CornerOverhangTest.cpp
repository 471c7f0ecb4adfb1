// A kernel box (0.4 x 0.4 x 0.1 m, 1 kg) let go level 0.1 mm over a kernel floor box (2 x 2 x 0.2 m, its top at
// z = 0), turned by 0.3 rad about the vertical, its centre at (0.85, 0.85) over the floor's top near a corner, two of
// its own corners reaching past the floor's sides; without friction (Kelvin-Voigt 1e5 N/m, restitution 0.5 for 1 kg).
// Its centre stands over the top, so it lands level and comes to rest at m g / k below the top.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "tests/contact/elements/KernelContactRun.h"
#include "tests/contact/elements/PointFrames.h"

namespace {

using namespace contact_scenes;
using kernel_contact_run::Number;

class CornerOverhang : public KernelContactRun {
protected:
    PointFrames frames;
};

// The box gains no energy: its kinetic energy never exceeds the potential energy it has lost. It was thrown at once
// (4.6 kJ): the pairs of its side faces with the floor's side faces, whose planes cross beside the faces, found a
// corner 0.3 m and 0.4 m behind the other face's plane, took that for a depth and entered contact.
TEST_F(CornerOverhang, ABoxTurnedOverAFloorBoxsCornerRestsLevelAtItsWeightsDepth)
{
    const double g = 9.80665, lift = 1e-4, x0 = 0.85, y0 = 0.85, turn = 0.3, span = 0.2;
    const std::string text =
        "body G = body();\npoint GO = point(0 [m], 0 [m], -1.1 [m]);\nnode GN = node(GO, 0 [rad], 0 [rad], 0 [rad]);\n"
        "solid P0 = box(GN, 2 [m], 2 [m], 0.2 [m], density = 1);\nvector upg = vector(0, 0, 1);\n"
        "solid P = move(P0, upg, 1 [m]);\nbody G < (P);\nset ground = G;\nbody B = body();\npoint O = point(" +
        Number(x0) + " [m], " + Number(y0) + " [m], " + Number(0.05 + lift) + " [m]);\npoint OL = point(" + Number(x0) +
        " [m], " + Number(y0) + " [m], " + Number(0.05 + lift - 1) + " [m]);\nnode NB = node(OL, 0 [rad], 0 [rad], " +
        Number(turn) +
        " [rad]);\nsolid Bx = box(NB, 0.4 [m], 0.4 [m], 0.1 [m], mass = 1 [kg]);\nvector upz = vector(0, 0, 1);\n"
        "solid S = move(Bx, upz, 1 [m]);\nbody B < (O, S);\ntemplate N = kelvinVoigt2(100000 [N/m], 1 [kg], 0.5);\n"
        "template T = contactParameters(N);\nforce K = contactGG(S, P, T);\n" +
        kDown + "command run = constRK4(" + Number(span) + " [s], 0.0001 [s], stepOut = 10);\n";
    currentModelTime = 0;
    ASSERT_EQ(Read(text), 0) << Last();
    frames.bodies.push_back(dynamic_cast<const Part*>(store->FindByName("B")));
    frames.startPoints.push_back({x0, y0, 0.05 + lift});
    ASSERT_NE(frames.bodies.back(), nullptr);
    ASSERT_TRUE(RunRecorded(frames)) << Last();
    ASSERT_NEAR(frames.times.back(), span, 1e-9);
    // Its moments of inertia about its centre along its edges; it stays level, so the spins are about its own axes
    // to first order (the turn about the vertical leaves z where it is).
    const double across = (0.16 + 0.01) / 12, upright = (0.16 + 0.16) / 12;
    double surplus = -1;
    for (std::size_t k = 0; k < frames.times.size(); ++k) {
        const Vector3& v = frames.velocities[k][0];
        const Vector3& w = frames.spins[k][0];
        const double kinetic = 0.5 * dot(v, v) + 0.5 * (across * (w.x * w.x + w.y * w.y) + upright * w.z * w.z);
        surplus = std::max(surplus, kinetic - g * (0.05 + lift - frames.places[k][0].z));
    }
    EXPECT_LT(surplus, 1e-6);
    // Thirteen decay times of the law's damping (1 / (zeta omega) = 15 ms) after the landing.
    const Vector3& centre = frames.places.back()[0];
    EXPECT_NEAR(centre.z, 0.05 - g / 1e5, 1e-5);
    EXPECT_NEAR(centre.x, x0, 1e-6);
    EXPECT_NEAR(centre.y, y0, 1e-6);
    EXPECT_LT(length(frames.spins.back()[0]), 1e-5);
}

}  // namespace
