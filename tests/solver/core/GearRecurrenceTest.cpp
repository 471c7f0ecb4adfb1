// Gear's method (and Park's) in absolute coordinates against an independent version of its recurrence,
// written body by body with numpy (gear_recurrence.py beside this file): the same predictor, start-up and
// step doubling, and a Newton corrector taking the residual at the mass-weighted projection of its iterate.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tests/solver/core/PlanarLinkage.h"

using namespace linkage;

namespace {

struct RecurrenceCase {
    double h;
    double expected;
};

class GearSwingTest : public ::testing::TestWithParam<RecurrenceCase> {};

// The parallelogram of three cranks swings from 1 rad off its lowest position, at rest, never reaching a
// singular position (cranks along the couplers): the largest departure of the crank angle from the reduced
// motion over 20 s is the recurrence's (python3 gear_recurrence.py swing h). A fault in the predictor, the
// start-up or the step doubling changes it by far more than the 3 % allowed here; how the corrector's
// constraint solves are linearised within a step moves it by about 1 % at 1e-3 s.
TEST_P(GearSwingTest, FollowsTheMethodsRecurrence)
{
    const double phi0 = -std::numbers::pi / 2 + 1;
    MultipleParallelogram m(2, phi0, 0);
    ReferenceMotion reference([&m](double phi) { return m.Acceleration(phi); }, phi0, 0);
    double unwrapped = phi0;
    double largest = 0;
    m.onStep = [&] {
        unwrapped += std::remainder(m.CrankAngle() - unwrapped, 2 * std::numbers::pi);
        largest = std::max(largest, std::fabs(unwrapped - reference.At(m.integrator.t)));
    };
    ASSERT_TRUE(m.Run(Integrator::Gear, GetParam().h, 20.0, 1e-6, 4));
    EXPECT_NEAR(m.integrator.t, 20.0, 1e-9);
    EXPECT_NEAR(largest / GetParam().expected, 1, 0.03) << largest;
}

INSTANTIATE_TEST_SUITE_P(Steps, GearSwingTest,
                         ::testing::Values(RecurrenceCase{1e-3, 4.1897e-4}, RecurrenceCase{5e-4, 1.0563e-4}));

struct PassageCase {
    std::int32_t method;
    double h;
    double expected;
};

class ImplicitSingularPassageTest : public ::testing::TestWithParam<PassageCase> {};

// From upright at -1 rad/s the cranks turn over and lie along the couplers at 0.72 s, where the joints' rows
// pass through dependence. Over the first second the largest departure of the crank angle from the reduced
// motion is the recurrence's (python3 gear_recurrence.py passage h 4 gear|park), about eight times what the
// same method gives on the crank angle alone (9.0e-6 for Gear and 4.5e-6 for Park at 1e-3 s): the method's
// differences act on the bodies' centres and turns, which run on circles at up to 7 rad/s here. How the
// recurrence takes the rows as dependent there moves its value by under 1e-4 of it, the solver's differs by
// 0.12 % at most; an error the passage added of its own would move it by far more than the 1 % allowed.
TEST_P(ImplicitSingularPassageTest, FollowsTheMethodsRecurrenceThroughTheSingularPosition)
{
    const double phi0 = std::numbers::pi / 2;
    MultipleParallelogram m(2, phi0, -1);
    ReferenceMotion reference([&m](double phi) { return m.Acceleration(phi); }, phi0, -1);
    double unwrapped = phi0;
    double largest = 0;
    m.onStep = [&] {
        unwrapped += std::remainder(m.CrankAngle() - unwrapped, 2 * std::numbers::pi);
        largest = std::max(largest, std::fabs(unwrapped - reference.At(m.integrator.t)));
    };
    ASSERT_TRUE(m.Run(GetParam().method, GetParam().h, 1.0, 1e-6, 4));
    EXPECT_NEAR(m.integrator.t, 1.0, 1e-9);
    EXPECT_NEAR(largest / GetParam().expected, 1, 0.01) << largest;
}

INSTANTIATE_TEST_SUITE_P(Methods, ImplicitSingularPassageTest,
                         ::testing::Values(PassageCase{Integrator::Gear, 1e-3, 7.0772e-5},
                                           PassageCase{Integrator::Gear, 5e-4, 1.7719e-5},
                                           PassageCase{Integrator::Park, 1e-3, 3.5360e-5}));

// A pull towards the turning direction whose moment about the origin is 4·|p|² per kilogram: a rod on a pin at
// one end, its centre 0.5 m out, feels a constant moment of 1 N·m about the pin.
struct TurningField : GravityField {
    Vector3 AccelerationAt(const Vector3& p) const override { return {4 * p.z, 0, -4 * p.x}; }
};

class GearFreeHingeTest : public ::testing::TestWithParam<RecurrenceCase> {};

// The rod (1 kg, 1 m, pinned at an end: 1/3 kg·m² about the pin) turns at ω = 3t, 9.6 rad/s at 3.2 s. At
// h = 0.1 s it turns about 1 rad a step. The method's differences act on the rod's centre and on the
// parameters of its turn, which run on circles, not on its angle (quadratic in time, which they would follow
// to the start-up's error): it ends at 6.82 rad/s, 0.5 % short at h = 0.01 s. That loss is the recurrence's
// own (python3 gear_recurrence.py hinge h). A corrector that projected its iterate in every iteration would
// lose more: 5.29 rad/s at h = 0.1 s.
TEST_P(GearFreeHingeTest, LosesTheRateOfTheRecurrenceOnTheCircle)
{
    Linkage p;
    Body& rod = p.AddBody(1, 1.0 / 12, {0.5, 0, 0}, 0, {}, {});
    p.AddJoint(p.groundBody, rod, {0, 0, 0});
    TurningField field;
    ASSERT_TRUE(p.Prepare());
    p.kernel->SetGravity(&field);
    p.integrator.Configure(Integrator::Gear, GetParam().h, 1e-6, 0.1, 1e-6, 1e-6, 4);
    p.integrator.runDuration = 3.2;
    ASSERT_TRUE(p.integrator.Integrate());
    EXPECT_NEAR(p.integrator.t, 3.2, 1e-9);
    EXPECT_NEAR(rod.angularVelocity().y, GetParam().expected, 1e-3 * GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Steps, GearFreeHingeTest,
                         ::testing::Values(RecurrenceCase{0.1, 6.8167}, RecurrenceCase{0.01, 9.5493}));

}  // namespace
