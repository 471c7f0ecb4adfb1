// The direction computations of the vector constructions against closed forms.
#include "geometry/construction/VectorGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "base/Rotation.h"

namespace {

constexpr double kG = 1e-6;
constexpr double kTol = 1e-12;

void ExpectNear(const Vector3& actual, const Vector3& expected, double tol = kTol)
{
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

Vector3 RandomUnit(std::mt19937& rng)
{
    std::normal_distribution<double> n(0.0, 1.0);
    const Vector3 v{n(rng), n(rng), n(rng)};
    return v * (1.0 / length(v));
}

// Rodrigues' formula: the independent closed form of a right-handed turn about a unit axis.
Vector3 Rodrigues(const Vector3& v, const Vector3& k, double t)
{
    return v * std::cos(t) + cross(k, v) * std::sin(t) + k * (dot(k, v) * (1 - std::cos(t)));
}

struct RotationCase {
    Vector3 v, axis;
    double angle;
    Vector3 expected;
};

TEST(VectorGeometry, RotatedDirectionClosedForms)
{
    const RotationCase cases[] = {
        {{1, 0, 0}, {0, 0, 1}, kPi / 2, {0, 1, 0}},                                    // about z by a quarter turn
        {{1, 0, 0}, {0, 0, 1}, kPi, {-1, 0, 0}},                                       // half turn
        {{0, 1, 0}, {1, 0, 0}, kPi / 2, {0, 0, 1}},                                    // y about x
        {{1, 0, 0}, {1, 0, 0}, 1.3, {1, 0, 0}},                                        // along the axis: unchanged
        {{1, 0, 0}, {-1, 0, 0}, 1.3, {1, 0, 0}},                                       // against the axis: unchanged
        {{0, 1, 0}, {0, 0, 1}, 0.5e-6, {0, 1, 0}},                                     // angle within g: unchanged
        {{1, 0, 1}, {0, 0, 1}, kPi / 2, {0, 1 / std::sqrt(2.0), 1 / std::sqrt(2.0)}},  // the axial part stays
    };
    for (const RotationCase& c : cases) {
        Vector3 s = c.v * (1.0 / length(c.v));
        Vector3 out;
        ASSERT_EQ(RotatedDirection(s, c.axis, c.angle, kG, out), VectorResult::Ok);
        ExpectNear(out, c.expected);
    }
}

TEST(VectorGeometry, TurnMatchesRodriguesAndReturnsOnTheOppositeAngle)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> angle(-3.0, 3.0);
    for (int i = 0; i < 200; ++i) {
        const Vector3 v = RandomUnit(rng);
        const Vector3 k = RandomUnit(rng);
        const double t = angle(rng);
        const Vector3 turned = rotateVectorAboutAxis(v, k, t);
        ExpectNear(turned, Rodrigues(v, k, t), 1e-12);
        ExpectNear(rotateVectorAboutAxis(turned, k, -t), v, 1e-12);
    }
}

TEST(VectorGeometry, CrossDirectionFallsBackOnlyWhileTheModelIsFixed)
{
    Vector3 out;
    ASSERT_EQ(CrossDirection({1, 0, 0}, {0, 2, 0}, kG, false, out), VectorResult::Ok);
    ExpectNear(out, {0, 0, 1});

    // Parallel inputs: no direction while editing ...
    out = {9, 9, 9};
    EXPECT_EQ(CrossDirection({0, 0, 1}, {0, 0, -1}, kG, false, out), VectorResult::NoDirection);
    ExpectNear(out, {9, 9, 9});
    // ... and a x X, or a x Y when a lies along X, during a run.
    ASSERT_EQ(CrossDirection({0, 0, 1}, {0, 0, 1}, kG, true, out), VectorResult::Ok);
    ExpectNear(out, {0, 1, 0});
    ASSERT_EQ(CrossDirection({1, 0, 0}, {1, 0, 0}, kG, true, out), VectorResult::Ok);
    ExpectNear(out, {0, 0, 1});
}

TEST(VectorGeometry, ZeroLengthsAreRefused)
{
    Vector3 out{5, 5, 5};
    EXPECT_EQ(UnitDirection({0, 0, 0}, kG, out), VectorResult::ZeroLength);
    EXPECT_EQ(UnitDirection({0, 0, 0.5e-6}, kG, out), VectorResult::ZeroLength);
    EXPECT_EQ(UnitDirection({NAN, 0, 1}, kG, out), VectorResult::ZeroLength);
    ExpectNear(out, {5, 5, 5});
    ASSERT_EQ(UnitDirection({0, 0, 5}, kG, out), VectorResult::Ok);
    ExpectNear(out, {0, 0, 1});
    // A vector along the normal has no projection onto the plane.
    EXPECT_EQ(ProjectedDirection({0, 0, 1}, {0, 0, 3}, kG, out), VectorResult::ZeroLength);
    ASSERT_EQ(ProjectedDirection({1, 0, 1}, {0, 0, 3}, kG, out), VectorResult::Ok);
    ExpectNear(out, {1, 0, 0});
}

TEST(VectorGeometry, MirrorInAPlane)
{
    Vector3 out;
    ASSERT_EQ(MirroredDirection({0, 0, 1}, {0, 0, 1}, kG, out), VectorResult::Ok);
    ExpectNear(out, {0, 0, -1});
    ASSERT_EQ(MirroredDirection({1, 0, 0}, {0, 0, 1}, kG, out), VectorResult::Ok);
    ExpectNear(out, {1, 0, 0});
    // A start point in the plane stays; one above it goes as far below.
    ExpectNear(MirroredPoint({3, 4, 0}, {0, 0, 1}, {0, 0, 0}), {3, 4, 0});
    ExpectNear(MirroredPoint({0, 0, 1}, {0, 0, 1}, {0, 0, 0}), {0, 0, -1});
    ExpectNear(MirroredPoint({0, 0, 1}, {0, 0, 1}, {0, 0, 5}), {0, 0, 9});
}

}  // namespace
