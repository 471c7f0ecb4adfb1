// A pin in a flat slot ("contactPLgroove") inclined 30° under gravity, read from model text and run: a solid
// cylinder, its axis across the slot's plane, rests on the slot's lower wall (RC its radius) and rolls down.
// With Coulomb friction μ = 0.3 along u = (cos θ, 0, −sin θ) the closed form of rolling without slip is
// a = g sin θ / (1 + I / (m r²)) = 2/3 g sin θ for I = m r² / 2, below the friction limit (μ > tan θ / 3);
// the contact force lies in the slot's plane, so nothing moves or turns out of it. The pin is dropped onto the
// wall from 0.1 mm.
#include <cmath>
#include <string>

#include "model/core/dmsNameTable.h"
#include "model/variables/dmsSensor.h"
#include "tests/contact/elements/InclineRunFixture.h"

namespace {

using namespace incline_run;

constexpr double kRadius = 0.02;

using GrooveRun = InclineRun;

TEST_F(GrooveRun, APinRollsDownAnInclinedSlotAtTheClosedFormAcceleration)
{
    const double s = std::sin(kTheta), c = std::cos(kTheta);
    const Vector3 u{c, 0, -s};   // down the slot
    const Vector3 w{-s, 0, -c};  // across the slot, towards its lower wall
    // The slot's centre line runs 10 m down the slope from the origin in the plane y = 0, its walls 0.05 + RC to
    // either side. The pin, 0.1 m long along y, starts 0.5 m along with its middle P in that plane and its surface
    // 0.1 mm above the lower wall.
    const Vector3 p = 0.5 * u + 0.0499 * w;
    const std::string text = "body G = body();\nbody K = body();\n" + Point("A", {0, 0, 0}) + Point("B", 10.0 * u) +
                             Point("P", p) + Point("E1", p + Vector3{0, -0.05, 0}) +
                             Point("E2", p + Vector3{0, 0.05, 0}) +
                             "list AB = list(A, B);\nline L = polyLine(AB);\nvector ey = vector(0, 1, 0);\n"
                             "body G < (A, B, L, ey);\n"
                             "solid S = cylinder(E1, E2, " +
                             Number(kRadius) +
                             " [m], mass = 1 [kg]);\n"
                             "body K < (P, E1, E2, S);\n"
                             "set ground = G;\n"
                             "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n"
                             "function gap(s[m]) = 0.05 [m];\n"
                             "template N = kelvinVoigt1(100000 [N/m], 400 [N s/m]);\n"
                             "template Fr = coulomb(0.3, 0.001 [m/s], 0.002 [m/s], k_r = 1);\n"
                             "template T = contactParameters(N, frictionParameters = Fr);\n"
                             "force F = contactPLgroove(P, ey, L, gap, T, RC = " +
                             Number(kRadius) +
                             " [m]);\n"
                             "command run = constRK4(2 [s], 0.0001 [s]);\n";
    ASSERT_EQ(Read(text), 0) << Last();
    recorder.body = dynamic_cast<const Part*>(store->FindByName("K"));
    auto* run = Dynamics();
    ASSERT_TRUE(recorder.body && run);
    // The normal force, read at every frame: the weight's share across the slot, m g cos θ, once it has settled.
    auto* normalForce = dynamic_cast<dmsSensor*>(dmsNameTable::Find(store->FindByName("F")->GetNameTable(), "Fn"));
    ASSERT_NE(normalForce, nullptr);
    recorder.probe = [normalForce] {
        double f = 0;
        return normalForce->Value(f) ? f : -1.0;
    };
    ASSERT_TRUE(RunRecorded(recorder)) << Last();
    ASSERT_FALSE(recorder.times.empty());
    EXPECT_NEAR(recorder.times.back(), 2.0, 1e-9);

    EXPECT_NEAR(recorder.probes.back(), kG * c, 1e-4 * kG);
    const double rolling = 2.0 / 3.0 * kG * s;
    const double a = dot(recorder.VelocityAt(2.0) - recorder.VelocityAt(1.0), u);
    EXPECT_NEAR(a, rolling, 0.01 * rolling);
    // It stays on the lower wall: no motion across the slot nor along its own axis, and it turns only about
    // that axis, at the rolling rate v / r.
    const Vector3 v = recorder.velocities.back();
    const Vector3 omega = recorder.angularVelocities.back();
    EXPECT_LT(std::fabs(dot(v, w)), 1e-3);
    EXPECT_LT(std::fabs(v.y), 1e-6);
    EXPECT_LT(std::fabs(recorder.positions.back().y - p.y), 1e-6);
    EXPECT_LT(std::hypot(omega.x, omega.z), 1e-6);
    EXPECT_NEAR(omega.y * kRadius, dot(v, u), 0.01 * dot(v, u));
}

}  // namespace
