// The projection of a step's error estimate onto the constraints: on a bob hinged about y, the parts of
// a pose or velocity error that the joint forbids go and the part along the swing stays, as the
// M-orthogonal projection onto the swing gives in closed form.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/solver/core/PlanarLinkage.h"

using namespace linkage;

namespace {

struct ErrorCase {
    const char* name;
    bool pose;
    // The error put in: translation of the bob's centre and rotation (global), per unit.
    Vector3 translation, rotation;
    // The part kept: the factor of the swing T = (L·t, ŷ) per unit of turning, t the direction of the
    // centre's motion; m·L/(m·L² + Ic) for a translation along t, Ic/(m·L² + Ic) for a turn about y.
    enum Kept { None, AlongTranslation, AlongTurn } kept;
};

class ErrorProjectionTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorProjectionTest, KeepsOnlyTheSwingOfTheBob)
{
    const ErrorCase& c = GetParam();
    const double a = 0.4;
    const double mass = 2.0;
    const double ic = 0.05;
    Linkage p;
    Body& bob = p.AddBody(mass, ic, {std::cos(a), 0, -std::sin(a)}, a, {}, {});
    p.AddJoint(p.groundBody, bob, {0, 0, 0});
    ASSERT_TRUE(p.Prepare());
    std::int32_t positions = 0;
    std::int32_t velocities = 0;
    ASSERT_TRUE(p.kernel->SolveState(positions, velocities));

    const Vector3 along{-std::sin(a), 0, -std::cos(a)};  // ŷ × the radial direction
    const Vector3 axis{0, 1, 0};
    const Quaternion& q = p.atoms[0].quaternion;
    // δq = ½·q·(0, R⊤·δθ) for a global turn δθ.
    auto quaternionOf = [&](const Vector3& turn) {
        const Vector3 local = p.atoms[0].orientation.transposed() * turn;
        const Vector3 v{q.x, q.y, q.z};
        const Vector3 d = (local * q.w + cross(v, local)) * 0.5;
        return Quaternion{-dot(v, local) / 2, d.x, d.y, d.z};
    };
    DoubleArray error(13);
    error.fill(0);
    const int offset = c.pose ? 0 : 7;
    for (int k = 0; k < 3; ++k)
        error[offset + k] = c.translation.element(static_cast<std::uint8_t>(k));
    if (c.pose) {
        const Quaternion d = quaternionOf(c.rotation);
        error[3] = d.w;
        error[4] = d.x;
        error[5] = d.y;
        error[6] = d.z;
    } else {
        for (int k = 0; k < 3; ++k)
            error[10 + k] = c.rotation.element(static_cast<std::uint8_t>(k));
    }
    ASSERT_TRUE(p.kernel->ProjectError(error));

    const double inertia = mass + ic;  // about the pivot, L = 1
    const double factor = c.kept == ErrorCase::AlongTranslation ? mass / inertia * length(c.translation)
                          : c.kept == ErrorCase::AlongTurn      ? ic / inertia * length(c.rotation)
                                                                : 0.0;
    const Vector3 keptTranslation = along * factor;
    const Vector3 keptTurn = axis * factor;
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(error[offset + k], keptTranslation.element(static_cast<std::uint8_t>(k)), 1e-12) << k;
    if (c.pose) {
        const Quaternion d = quaternionOf(keptTurn);
        const double expected[4] = {d.w, d.x, d.y, d.z};
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(error[3 + k], expected[k], 1e-12) << k;
        for (int k = 7; k < 13; ++k)
            EXPECT_EQ(error[k], 0) << k;
    } else {
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(error[10 + k], keptTurn.element(static_cast<std::uint8_t>(k)), 1e-12) << k;
        for (int k = 0; k < 7; ++k)
            EXPECT_EQ(error[k], 0) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Errors, ErrorProjectionTest,
    ::testing::Values(
        ErrorCase{"VelocityAlongTheRod", false, {std::cos(0.4), 0, -std::sin(0.4)}, {}, ErrorCase::None},
        ErrorCase{"VelocityAcrossThePlane", false, {0, 1, 0}, {}, ErrorCase::None},
        ErrorCase{"VelocityAlongTheSwing", false, {-std::sin(0.4), 0, -std::cos(0.4)}, {}, ErrorCase::AlongTranslation},
        ErrorCase{"SpinAboutTheHinge", false, {}, {0, 1, 0}, ErrorCase::AlongTurn},
        ErrorCase{"SpinOutOfThePlane", false, {}, {1, 0, 0.5}, ErrorCase::None},
        ErrorCase{"PoseAlongTheRod", true, {std::cos(0.4), 0, -std::sin(0.4)}, {}, ErrorCase::None},
        ErrorCase{"PoseAlongTheSwing", true, {-std::sin(0.4), 0, -std::cos(0.4)}, {}, ErrorCase::AlongTranslation},
        ErrorCase{"TurnAboutTheHinge", true, {}, {0, 1e-3, 0}, ErrorCase::AlongTurn},
        ErrorCase{"TurnOutOfThePlane", true, {}, {0, 0, 1e-3}, ErrorCase::None}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
