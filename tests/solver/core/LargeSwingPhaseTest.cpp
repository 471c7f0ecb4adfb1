// The adaptive Runge-Kutta-Fehlberg run of a bob of 1 kg on a 1 m link let go from the horizontal,
// against the exact period of the large swing, T = 4·√(L/g)·K(sin(θ0/2)) with K from the
// arithmetic-geometric mean. Down to a point mass (central inertia 1e-9) the phase after two dozen
// periods must keep to the tolerance and the steps stay those of the motion, not of rounding.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <ostream>

#include "tests/solver/core/PlanarLinkage.h"

using namespace linkage;

namespace {

// K(k) = π / (2·AGM(1, √(1 − k²))).
double CompleteEllipticK(double k)
{
    double a = 1, b = std::sqrt(1 - k * k);
    for (int i = 0; i < 40 && std::fabs(a - b) > 1e-16 * a; ++i) {
        const double m = (a + b) / 2;
        b = std::sqrt(a * b);
        a = m;
    }
    return std::numbers::pi / (2 * a);
}

struct Case {
    double centralInertia;
    double tolerance;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << "inertia " << c.centralInertia << ", tolerance " << c.tolerance;
}

class LargeSwingPhaseTest : public ::testing::TestWithParam<Case> {};

TEST_P(LargeSwingPhaseTest, AutoRKF5KeepsThePhaseOfTheLargeSwing)
{
    const Case c = GetParam();
    // θ'' = −g/ℓ·sin θ with ℓ = (m·L² + Ic)/(m·L); from rest at θ0 = π/2 the bob passes the bottom a
    // quarter period later, at the speed ω = √(2·g/ℓ).
    const double ell = 1 + c.centralInertia;
    const double period = 4 * std::sqrt(ell / g) * CompleteEllipticK(std::sin(std::numbers::pi / 4));
    const double periods = 24;
    const double duration = (periods + 0.25) * period;
    const double speed = std::sqrt(2 * g / ell);

    // The bob's centre starts at (1, 0, 0), the link horizontal.
    linkage::Linkage p;
    Body& bob = p.AddBody(1, c.centralInertia, {1, 0, 0}, 0, {}, {});
    p.AddJoint(p.groundBody, bob, {0, 0, 0});
    std::int64_t steps = 0;
    p.onStep = [&steps] { ++steps; };
    ASSERT_TRUE(p.Prepare());
    // A minimum step well above rounding: a collapsing step runs into it and is counted there.
    p.integrator.Configure(Integrator::AutoRKF5, 1e-3, 1e-4, 0.1, c.tolerance, c.tolerance, 0);
    p.integrator.runDuration = duration;
    ASSERT_TRUE(p.integrator.Integrate());
    ASSERT_NEAR(p.integrator.t, duration, 1e-9);

    EXPECT_EQ(p.integrator.minimumStepFallbacks, 0);
    // At the bottom: the angle from the downward vertical is the phase error times the speed.
    const Vector3 at = bob.globalFrame().origin;
    const double phase = std::atan2(at.x, -at.z) / speed;
    // The step control keeps the error per unit time to the tolerance (relative to states of order one
    // to ten): over the run the phase may drift by some times tolerance × duration.
    EXPECT_LT(std::fabs(phase), 10 * c.tolerance * duration) << "phase error " << phase << " s";
    // A fourth-order step grows as tolerance^(1/4): at 1e-8 some 400 steps a period are plenty.
    EXPECT_LT(steps, periods * 4 * std::pow(c.tolerance, -0.25)) << steps << " steps";
    // The swing itself: the bob is back on the circle and below the pivot.
    EXPECT_NEAR(std::hypot(at.x, at.z), 1, 1e-9);
    EXPECT_LT(at.z, -0.99);
}

// One acceleration solve of the bob let go from rest with its link at θ0 below the horizontal: about the
// pivot θ'' = g·cos θ0/ℓ about y, ℓ = (m·L² + Ic)/(m·L), and the centre at r = (cos θ0, 0, −sin θ0)
// accelerates by (0, θ'', 0) × r = θ''·(r_z, 0, −r_x). With a central inertia of 1e-6 the rounding of the
// joint's moments, times 1/Ic, leaves the accelerations without the refinement off by some 1e-11 of
// themselves; the refinement brings them to rounding. Its residual is judged first against the lower scale
// |b| + |J·a| and, where a row misses that, against the sums of its terms' magnitudes: the correction
// must get past both.
TEST(LargeSwingAccelerationTest, ATinyInertiaTakesTheClosedFormAccelerationsOfTheBobLetGo)
{
    const double theta0 = 0.7;
    const Vector3 r{std::cos(theta0), 0, -std::sin(theta0)};
    for (const double inertia : {1e-6, 1e-3}) {
        SCOPED_TRACE(inertia);
        linkage::Linkage p;
        Body& bob = p.AddBody(1, inertia, r, 0, {}, {});
        p.AddJoint(p.groundBody, bob, {0, 0, 0});
        ASSERT_TRUE(p.Prepare());
        std::int32_t positionCount = 0, velocityCount = 0;
        ASSERT_TRUE(p.kernel->SolveState(positionCount, velocityCount));
        const double alpha = g * r.x / (1 + inertia);
        const AtomRigid& atom = p.atoms.front();
        EXPECT_NEAR(atom.angularAcceleration.y, alpha, 1e-13 * alpha);
        EXPECT_NEAR(atom.acceleration.x, alpha * r.z, 1e-13 * alpha);
        EXPECT_NEAR(atom.acceleration.z, -alpha * r.x, 1e-13 * alpha);
    }
}

INSTANTIATE_TEST_SUITE_P(Inertias, LargeSwingPhaseTest,
                         ::testing::Values(Case{1e-9, 1e-8}, Case{1e-9, 1e-10}, Case{1e-3, 1e-8}));

}  // namespace
