// The order of the main dynamic run on a bob of 1 kg hinged 1 m from its centre, for central inertias
// from nearly a point mass to a hundredth of the pivot inertia: the energy over twenty seconds, the error
// of a 1 rad swing against GSL as the step halves, and the pieces of the step on their own (the
// orientation update of a free spinning body, the projection of a state onto the joint).
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>
#include <string>

#include "tests/solver/core/PlanarLinkage.h"

using namespace linkage;

namespace {

// The bob's centre lies at angle a below +x, at rest.
struct Pendulum : Linkage {
    Body* bob;
    Pendulum(double centralInertia, double a)
    {
        bob = &AddBody(1, centralInertia, {std::cos(a), 0, -std::sin(a)}, a, {}, {});
        AddJoint(groundBody, *bob, {0, 0, 0});
    }
    // From the downward vertical, towards +x.
    double Angle() const { return std::atan2(bob->globalFrame().origin.x, -bob->globalFrame().origin.z); }
};

class PendulumEnergyTest : public ::testing::TestWithParam<double> {};

// Released horizontal, the energy is 0 and stays so.
TEST_P(PendulumEnergyTest, ConstRK4KeepsTheEnergyOverTwentySeconds)
{
    Pendulum p(GetParam(), 0);
    ASSERT_TRUE(p.Run(Integrator::ConstRK4, 1e-3, 20.0));
    EXPECT_NEAR(p.integrator.t, 20.0, 1e-9);
    EXPECT_NEAR(p.Energy(), 0, 1e-8 * g);
}

// The step control sees only the method's own error: the energy keeps to the tolerance.
TEST_P(PendulumEnergyTest, AutoRKF5KeepsTheEnergyToItsTolerance)
{
    const double tolerance = 1e-9;
    Pendulum p(GetParam(), 0);
    ASSERT_TRUE(p.Run(Integrator::AutoRKF5, 1e-3, 20.0, tolerance));
    EXPECT_NEAR(p.integrator.t, 20.0, 1e-9);
    EXPECT_NEAR(p.Energy(), 0, tolerance * g);
}

INSTANTIATE_TEST_SUITE_P(CentralInertias, PendulumEnergyTest, ::testing::Values(1e-7, 1e-5, 1e-3, 1e-2));

class PendulumOrderTest : public ::testing::TestWithParam<double> {};

// θ'' = -m·g·L/(m·L² + Ic)·sin θ from rest at 1 rad; the angle at 3 s against GSL.
TEST_P(PendulumOrderTest, ConstRK4SwingErrorFallsSixteenfoldWhenTheStepHalves)
{
    const double ic = GetParam();
    const double duration = 3.0;
    const double reference =
        ReferenceMotion([ic](double theta) { return -g / (1 + ic) * std::sin(theta); }, 1.0, 0).At(duration);
    std::vector<double> errors;
    for (double h : {0.04, 0.02, 0.01}) {
        Pendulum p(ic, std::numbers::pi / 2 - 1);
        ASSERT_TRUE(p.Run(Integrator::ConstRK4, h, duration));
        ASSERT_NEAR(p.integrator.t, duration, 1e-9);
        errors.push_back(std::fabs(p.Angle() - reference));
    }
    EXPECT_LT(errors[0], 1e-4);
    EXPECT_GT(errors[0] / errors[1], 12) << errors[0] << " " << errors[1];
    EXPECT_GT(errors[1] / errors[2], 12) << errors[1] << " " << errors[2];
}

INSTANTIATE_TEST_SUITE_P(CentralInertias, PendulumOrderTest, ::testing::Values(1e-7, 1e-3));

// R(t) = Rot(n, ω·t)·R0 by the Rodrigues formula.
Matrix3 Turned(const Vector3& n, double angle, const Matrix3& r0)
{
    const double c = std::cos(angle), s = std::sin(angle), v = 1 - c;
    Matrix3 rot;
    rot.m[0] = c + n.x * n.x * v;
    rot.m[1] = n.x * n.y * v - n.z * s;
    rot.m[2] = n.x * n.z * v + n.y * s;
    rot.m[3] = n.y * n.x * v + n.z * s;
    rot.m[4] = c + n.y * n.y * v;
    rot.m[5] = n.y * n.z * v - n.x * s;
    rot.m[6] = n.z * n.x * v - n.y * s;
    rot.m[7] = n.z * n.y * v + n.x * s;
    rot.m[8] = c + n.z * n.z * v;
    Matrix3 out;
    Matrix3::Multiply(rot, r0, out);
    return out;
}

// A free body with an isotropic inertia spins at a constant rate about a fixed axis: the orientation
// update alone, against the closed form, at fourth order. Its centre falls by g·t²/2, which RK4 gets
// exactly.
TEST(OrientationUpdateTest, FreeSpinFollowsTheClosedFormAtFourthOrder)
{
    const Vector3 axis{1.0 / 3, 2.0 / 3, 2.0 / 3};
    const double rate = 3.0;
    const double duration = 2.0;
    std::vector<double> errors;
    for (double h : {0.1, 0.05, 0.025}) {
        Linkage free;
        Body& body = free.AddBody(2, 0.5, {0, 0, 0}, 0.4, {}, axis * rate);
        ASSERT_TRUE(free.Run(Integrator::ConstRK4, h, duration));
        const Matrix3 exact = Turned(axis, rate * duration, TurnAboutY(0.4));
        double error = 0;
        for (int k = 0; k < 9; ++k)
            error = std::max(error, std::fabs(body.globalFrame().axes.m[k] - exact.m[k]));
        errors.push_back(error);
        EXPECT_NEAR(body.globalFrame().origin.z, -g * duration * duration / 2, 1e-12);
        EXPECT_NEAR(length(body.angularVelocity() - axis * rate), 0, 1e-12);
    }
    EXPECT_LT(errors[0], 1e-3);
    EXPECT_GT(errors[0] / errors[1], 12) << errors[0] << " " << errors[1];
    EXPECT_GT(errors[1] / errors[2], 12) << errors[1] << " " << errors[2];
}

struct ProjectionCase {
    const char* name;
    double offset;  // of the bob's centre along the rod, m
    double drift;   // velocity of the bob's centre along the rod, m/s
};

void PrintTo(const ProjectionCase& k, std::ostream* out) { *out << k.name; }

class ProjectionTest : public ::testing::TestWithParam<ProjectionCase> {};

// The bob turns at 2 rad/s about the hinge with its centre moved and moving along the rod. The joint's
// velocity equations are linear: one correction, from the point velocities of the corrected pose, makes
// them hold to rounding. Errors below the goals ("NLT_goalPrecision", "goalPrecisionVel") are corrected
// as well, so that the projection is a smooth function of the state.
TEST_P(ProjectionTest, OneCorrectionOfEachLevelBringsTheStateOntoTheJoint)
{
    const ProjectionCase& k = GetParam();
    const double a = 0.3;
    const Vector3 along{std::cos(a), 0, -std::sin(a)};
    const Vector3 across{std::sin(a), 0, std::cos(a)};
    Pendulum p(1e-3, a);
    p.bob->Motion().globalFrame.origin = along * (1 + k.offset);
    p.bob->Motion().velocity = across * 2.0 + along * k.drift;
    p.bob->Motion().angularVelocity = {0, -2.0, 0};
    ASSERT_TRUE(p.Prepare());
    double before = 0;
    ASSERT_TRUE(p.kernel->MaxPositionError(before));
    EXPECT_NEAR(before, k.offset * std::cos(a), 1e-15);
    std::int32_t positions = 0;
    std::int32_t velocities = 0;
    ASSERT_TRUE(p.kernel->SolveState(positions, velocities));
    double position = 0;
    double velocity = 0;
    ASSERT_TRUE(p.kernel->MaxPositionError(position));
    ASSERT_TRUE(p.kernel->MaxVelocityError(velocity));
    EXPECT_LT(position, 1e-15);
    EXPECT_LT(velocity, 1e-14);
    EXPECT_GE(positions, 1);
    EXPECT_EQ(velocities, 1);
    // The bob ends on the circle, turning about the hinge.
    EXPECT_NEAR(length(p.bob->globalFrame().origin), 1, 1e-15);
    EXPECT_NEAR(dot(p.bob->velocity(), p.bob->globalFrame().origin), 0, 1e-14);
}

INSTANTIATE_TEST_SUITE_P(Errors, ProjectionTest,
                         ::testing::Values(ProjectionCase{"large", 1e-3, 0.05},
                                           ProjectionCase{"belowGoals", 4e-11, 4e-9}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
