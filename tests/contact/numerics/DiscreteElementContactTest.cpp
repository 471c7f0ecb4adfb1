// Closed forms of spheres and sphere-lines against one another, against lines and points; the expected
// values are worked out by hand from the centres, axes and radii.
#include "contact/numerics/DiscreteElementContact.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace Mekvora::Contact::Numerics;

void ExpectNear(const Vector3& actual, const Vector3& expected, double tol = 1e-12)
{
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

double Signed(const Vector3& first, const Vector3& second, const Vector3& normal)
{
    return dot(second - first, normal);
}

TEST(SphereSphereContactPoints, SeparatedAndOverlapping)
{
    Vector3 a, b, n;
    SphereSphereContactPoints({0, 0, 0}, 1.0, {5, 0, 0}, 2.0, a, b, n);
    ExpectNear(n, {1, 0, 0});
    ExpectNear(a, {1, 0, 0});
    ExpectNear(b, {3, 0, 0});
    EXPECT_NEAR(Signed(a, b, n), 2.0, 1e-12);

    // Centres 2 apart: the points have passed each other; tracked -1, plain 1.
    SphereSphereContactPoints({0, 0, 0}, 1.0, {2, 0, 0}, 2.0, a, b, n);
    EXPECT_NEAR(Signed(a, b, n), -1.0, 1e-12);
    EXPECT_NEAR(length(b - a), 1.0, 1e-12);
}

TEST(SphereSphereContactPoints, CoincidentCentresKeepAUnitNormal)
{
    Vector3 a, b;
    Vector3 n{0, 1, 0};  // the pair's previous normal
    SphereSphereContactPoints({1, 1, 1}, 1.0, {1, 1, 1}, 2.0, a, b, n);
    ExpectNear(n, {0, 1, 0});
    EXPECT_NEAR(Signed(a, b, n), -3.0, 1e-12);

    n = {0, 0, 0};  // a pair that has no normal yet
    SphereSphereContactPoints({1, 1, 1}, 1.0, {1, 1, 1}, 2.0, a, b, n);
    ExpectNear(n, {0, 0, 1});
    EXPECT_NEAR(Signed(a, b, n), -3.0, 1e-12);
    EXPECT_FALSE(std::isnan(a.x) || std::isnan(b.x));
}

struct CapsuleCase {
    const char* name;
    SphereLineShape first;
    SphereLineShape second;
    double distance;
    Vector3 normal;
};

TEST(SphereLineSphereLineContactPoints, TableOfPoses)
{
    const CapsuleCase cases[] = {
        // Crossing axes: the crossing point, the unit d1 x d2 normal and the sum of the radii as depth.
        {"crossing axes",
         MakeSphereLineShape({0, 0, 0}, {1, 0, 0}, 0.1),
         MakeSphereLineShape({0, 0, 0}, {0, 1, 0}, 0.1),
         -0.2,
         {0, 0, 1}},
        {"skew axes apart",
         MakeSphereLineShape({0, 0, 0}, {1, 0, 0}, 0.1),
         MakeSphereLineShape({0, 0, 1}, {0, 1, 0}, 0.2),
         0.7,
         {0, 0, 1}},
        {"parallel side by side",
         MakeSphereLineShape({0, 0, 0}, {1, 0, 0}, 0.2),
         MakeSphereLineShape({0.5, 1, 0}, {1, 0, 0}, 0.2),
         0.6,
         {0, 1, 0}},
        // An end of the second axis on the first axis.
        {"end on the other axis",
         MakeSphereLineShape({0, 0, 0}, {1, 0, 0}, 0.1),
         MakeSphereLineShape({0.3, 0, 1}, {0, 0, 1}, 0.2),
         -0.3,
         {0, -1, 0}},
        {"collinear end to end",
         MakeSphereLineShape({0, 0, 0}, {1, 0, 0}, 0.5),
         MakeSphereLineShape({3, 0, 0}, {1, 0, 0}, 0.25),
         0.25,
         {1, 0, 0}},
    };
    for (const CapsuleCase& c : cases) {
        Vector3 n, p1, p2;
        double d = 0;
        EXPECT_TRUE(SphereLineSphereLineContactPoints(c.first, c.second, n, p1, p2, d)) << c.name;
        EXPECT_NEAR(d, c.distance, 1e-12) << c.name;
        EXPECT_NEAR(n.x, c.normal.x, 1e-12) << c.name;
        EXPECT_NEAR(n.y, c.normal.y, 1e-12) << c.name;
        EXPECT_NEAR(n.z, c.normal.z, 1e-12) << c.name;
        EXPECT_NEAR(Signed(p1, p2, n), d, 1e-12) << c.name;
    }
}

TEST(SphereLineClosestLinePoints, AxisPassingCloserThanTheRadius)
{
    const SphereLineShape capsule = MakeSphereLineShape({0, 0, 0}, {1, 0, 0}, 0.5);
    const Segment line{{0, 0, 0.3}, {0, 1, 0}, -1, 1};
    Vector3 n, q, l;
    double d = 0;
    SphereLineClosestLinePoints(capsule, line, n, q, l, d);
    EXPECT_NEAR(d, -0.2, 1e-12);
    ExpectNear(n, {0, 0, 1});
    ExpectNear(q, {0, 0, 0.5});
    ExpectNear(l, {0, 0, 0.3});

    // The line through the axis: a unit normal and the radius as depth.
    const Segment through{{0.4, -1, 0}, {0, 1, 0}, 0, 2};
    SphereLineClosestLinePoints(capsule, through, n, q, l, d);
    EXPECT_NEAR(length(n), 1.0, 1e-12);
    EXPECT_NEAR(d, -0.5, 1e-12);

    // A zero-length axis behaves as a sphere of its radius.
    const SphereLineShape ball = MakeSphereLineShape({0, 0, 2}, {0, 0, 0}, 0.5);
    SphereLineClosestLinePoints(ball, {{0, 0, 0}, {1, 0, 0}, -1, 1}, n, q, l, d);
    EXPECT_NEAR(d, 1.5, 1e-12);
    ExpectNear(n, {0, 0, -1});
}

TEST(SphereLineSphereContactPoints, BeyondTheEndAndOnTheAxis)
{
    const SphereLineShape capsule = MakeSphereLineShape({0, 0, 0}, {1, 0, 0}, 0.5);
    Vector3 n, pl, ps;
    double d = 0;
    SphereLineSphereContactPoints(capsule, {3, 0, 0}, 0.5, n, pl, ps, d);
    ExpectNear(n, {1, 0, 0});
    ExpectNear(pl, {1.5, 0, 0});
    ExpectNear(ps, {2.5, 0, 0});
    EXPECT_NEAR(d, 1.0, 1e-12);

    // A centre on the axis: a unit normal (not (1, 1, 1)) and both radii as depth.
    n = {};
    SphereLineSphereContactPoints(capsule, {0.2, 0, 0}, 0.25, n, pl, ps, d);
    EXPECT_NEAR(length(n), 1.0, 1e-12);
    EXPECT_NEAR(d, -0.75, 1e-12);
    EXPECT_NEAR(length(ps - Vector3{0.2, 0, 0}), 0.25, 1e-12);
}

}  // namespace
