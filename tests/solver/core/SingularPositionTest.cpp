// Constraint systems whose rows depend on each other: always (a loop of revolute joints repeats three
// of its rows in 3-D, two coaxial hinges repeat five) or at an instant (the cranks of a multiple
// parallelogram lie along their couplers every half turn). The run solves them on their independent rows
// and follows the exact motion through the singular positions without stopping or jumping.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "solver/linalg/GMGSolvers.h"
#include "tests/solver/core/PlanarLinkage.h"

using namespace linkage;

namespace {

// The largest departure of the crank angle from the reduced motion over a run, and the number of
// singular positions (cranks along the couplers, φ = kπ) passed.
struct Departure {
    double largest = 0;
    int singular = 0;
    int steps = 0;
    std::int64_t minimumSteps = 0;
};

// From the upright position at -1 rad/s the cranks turn over and over, passing a singular position
// about once a second.
Departure RunFromUpright(int n, std::int32_t method, double h, double tolerance, double duration,
                         std::int32_t halvings = 0)
{
    MultipleParallelogram m(n, std::numbers::pi / 2, -1);
    ReferenceMotion reference([&m](double phi) { return m.Acceleration(phi); }, std::numbers::pi / 2, -1);
    double unwrapped = std::numbers::pi / 2;
    Departure out;
    m.onStep = [&] {
        const double previous = unwrapped;
        unwrapped += std::remainder(m.CrankAngle() - unwrapped, 2 * std::numbers::pi);
        out.largest = std::max(out.largest, std::fabs(unwrapped - reference.At(m.integrator.t)));
        if (std::floor(previous / std::numbers::pi) != std::floor(unwrapped / std::numbers::pi))
            ++out.singular;
        ++out.steps;
    };
    EXPECT_TRUE(m.Run(method, h, duration, tolerance, halvings));
    out.minimumSteps = m.integrator.minimumStepFallbacks;
    EXPECT_NEAR(m.integrator.t, duration, 1e-9);
    // The couplers stay hinged to the cranks.
    double error = 1;
    EXPECT_TRUE(m.kernel->MaxPositionError(error));
    EXPECT_LT(error, 1e-9);
    return out;
}

class MultipleParallelogramTest : public ::testing::TestWithParam<int> {};

TEST_P(MultipleParallelogramTest, ConstRK4FollowsTheExactMotionThroughTwentySeconds)
{
    const Departure d = RunFromUpright(GetParam(), Integrator::ConstRK4, 0.01, 0, 20.0);
    EXPECT_LT(d.largest, 1e-3);
    EXPECT_GE(d.singular, 15);
}

INSTANTIATE_TEST_SUITE_P(Cranks, MultipleParallelogramTest, ::testing::Values(2, 10));

// Through the singular positions the method keeps its order: the departure falls sixteenfold as the
// step halves.
TEST(SingularPositionTest, ConstRK4ErrorFallsAtFourthOrderThroughTheSingularPositions)
{
    const Departure coarse = RunFromUpright(2, Integrator::ConstRK4, 0.01, 0, 10.0);
    const Departure fine = RunFromUpright(2, Integrator::ConstRK4, 0.005, 0, 10.0);
    EXPECT_GE(fine.singular, 7);
    EXPECT_GT(coarse.largest / fine.largest, 12) << coarse.largest << " " << fine.largest;
}

struct ImplicitOrderCase {
    const char* name;
    std::int32_t method;
};

class ImplicitOrderTest : public ::testing::TestWithParam<ImplicitOrderCase> {};

// Gear and Park are second-order methods: through the singular positions, where the joints' rows pass
// through dependence and the corrector's projections hold the couplers, the departure still falls about
// fourfold as the step halves (from 1e-3 s to 5e-4 s: 4.0 for Park, 5.4 for Gear). A first-order piece in how
// the joints enter the corrector (a projection or a convergence test that leaves an error of the order of the
// step) would make it fall only twofold.
TEST_P(ImplicitOrderTest, ErrorFallsAtSecondOrderThroughTheSingularPositions)
{
    const std::int32_t method = GetParam().method;
    const Departure coarse = RunFromUpright(2, method, 1e-3, 1e-6, 5.0, 4);
    const Departure fine = RunFromUpright(2, method, 5e-4, 1e-6, 5.0, 4);
    EXPECT_GE(fine.singular, 3);
    EXPECT_GT(coarse.largest / fine.largest, 3) << coarse.largest << " " << fine.largest;
}

INSTANTIATE_TEST_SUITE_P(Methods, ImplicitOrderTest,
                         ::testing::Values(ImplicitOrderCase{"Gear", Integrator::Gear},
                                           ImplicitOrderCase{"Park", Integrator::Park}),
                         [](const ::testing::TestParamInfo<ImplicitOrderCase>& info) { return info.param.name; });

// The adaptive method passes the singular positions at its tolerance.
TEST(SingularPositionTest, AutoRKF5FollowsTheExactMotionToItsTolerance)
{
    const Departure d = RunFromUpright(2, Integrator::AutoRKF5, 1e-3, 1e-7, 20.0);
    EXPECT_LT(d.largest, 1e-4);
    EXPECT_GE(d.singular, 15);
}

class TightToleranceTest : public ::testing::TestWithParam<int> {};

// At a tight tolerance the adaptive method passes every singular position in a few steps. Near one the
// rounding of the state moves the couplers' turning, which the constraints hold only weakly there, and
// its error estimate did not fall with the step: each passage took about 800 steps of the minimum step
// (N = 10: 14,000 steps in 5 s). The projection of every state removes that motion; judged without it,
// 20 s take under 5,000 steps.
TEST_P(TightToleranceTest, AutoRKF5PassesTheSingularPositionsInFewSteps)
{
    const Departure d = RunFromUpright(GetParam(), Integrator::AutoRKF5, 1e-3, 1e-8, 20.0);
    EXPECT_GE(d.singular, 15);
    EXPECT_LT(d.steps, 5000);
    EXPECT_LT(d.minimumSteps, 2 * d.singular);
    EXPECT_LT(d.largest, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Cranks, TightToleranceTest, ::testing::Values(2, 10));

// At an ordinary position each of the N loops repeats three rows (out of the plane); the acceleration
// solve drops exactly those and no other.
TEST(SingularPositionTest, TheLoopsRepeatThreeRowsEach)
{
    for (int n : {1, 2, 5}) {
        MultipleParallelogram m(n, 1.0, -1);
        ASSERT_TRUE(m.Prepare());
        std::int32_t positions = 0;
        std::int32_t velocities = 0;
        ASSERT_TRUE(m.kernel->SolveState(positions, velocities)) << n;
        auto* solver = dynamic_cast<GMGSolver_Eigen*>(m.kernel->AccelerationSolver());
        ASSERT_NE(solver, nullptr);
        EXPECT_EQ(solver->EquationCount(), 5 * (3 * n + 1)) << n;
        EXPECT_EQ(solver->DependentRows(), 3 * n) << n;
        // The free accelerations plus the constraint ones give the reduced motion: φ'' of the cranks.
        const double expected = m.Acceleration(1.0);
        for (const Body* crank : m.cranks)
            EXPECT_NEAR(crank->angularAcceleration().y, -expected, 1e-9) << n;
    }
}

// A bob hinged to the ground by two coaxial revolute joints 1 m apart: five of the ten rows repeat the
// others, and the bob swings as on one hinge, θ'' = -g·L/(L² + Ic)·sin θ. Its angle at 3 s against GSL.
TEST(SingularPositionTest, TwoCoaxialHingesSwingAsOne)
{
    const double ic = 1e-3;
    const double duration = 3.0;
    Linkage p;
    Body& bob = p.AddBody(1, ic, {std::sin(1.0), 0, -std::cos(1.0)}, 0, {}, {});
    p.AddJoint(p.groundBody, bob, {0, -0.5, 0});
    p.AddJoint(p.groundBody, bob, {0, 0.5, 0});
    ASSERT_TRUE(p.Run(Integrator::ConstRK4, 0.01, duration));
    const double reference =
        ReferenceMotion([ic](double theta) { return -g / (1 + ic) * std::sin(theta); }, 1.0, 0).At(duration);
    EXPECT_NEAR(std::atan2(bob.globalFrame().origin.x, -bob.globalFrame().origin.z), reference, 1e-6);
    auto* solver = dynamic_cast<GMGSolver_Eigen*>(p.kernel->AccelerationSolver());
    ASSERT_NE(solver, nullptr);
    EXPECT_EQ(solver->DependentRows(), 5);
}

}  // namespace
