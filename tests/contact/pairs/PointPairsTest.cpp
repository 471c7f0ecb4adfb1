// Point pairs in closed form against hand-worked distances: two points, a sphere and a point, a
// sphere-line and a point; the point is second in either creation order.
#include "contact/pairs/PointPairs.h"

#include <gtest/gtest.h>

#include <cmath>

#include "contact/pairs/PairDispatch.h"

namespace {

using namespace Mekvora::Contact;
using namespace Mekvora::Contact::GeometryPair;

// Compares component by component. A tolerance of 0.0 demands exact equality.
void ExpectNear(const Vector3& a, const Vector3& b, double tol = 1e-12)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// The geometry is built on this same frame object, so a test can move it by writing frame->origin
// and evaluate an existing pair again. Copies of a Placed share the frame too.
struct Placed {
    std::shared_ptr<CoordinateFrame> frame = std::make_shared<CoordinateFrame>();
    GeometryPtr geometry;
};

Placed PointAt(const Vector3& p)
{
    Placed out;
    out.frame->origin = p;
    out.geometry = std::make_shared<Geometry::Point>(out.frame);
    return out;
}

// The offset from the first point to the second is (3, 4, 0), so the distance is 5 and the normal
// (0.6, 0.8, 0) points from first to second.
TEST(PointPoint, DistanceAndNormal)
{
    Placed a = PointAt({1, 2, 3}), b = PointAt({4, 6, 3});
    PointPoint p(a.geometry, b.geometry);
    ASSERT_TRUE(p.EvaluateTracked());
    EXPECT_NEAR(p.distance, 5.0, 1e-12);
    ExpectNear(p.normal, {0.6, 0.8, 0});
    EXPECT_FALSE(p.inContact);
    // Moves the second point onto the first. The offset has no direction, so a zero normal is
    // expected instead of a division by zero, and evaluation still succeeds.
    b.frame->origin = {1, 2, 3};
    ASSERT_TRUE(p.Evaluate());
    EXPECT_EQ(p.distance, 0.0);
    EXPECT_EQ(p.normal, Vector3{});
    EXPECT_FALSE(p.inContact);
}

// The offset from the centre (1, 0, 0) to the point is (0, 3, 4) with length 5, so radius 2 leaves
// a distance of 3. The surface point is the centre plus 2 * (0, 0.6, 0.8), that is (1, 1.2, 1.6).
TEST(SpherePoint, OutsideInsideAndCentre)
{
    Placed ball;
    ball.frame->origin = {1, 0, 0};
    ball.geometry = Geometry::MakeBoundingSphere(ball.frame, 2.0);
    Placed q = PointAt({1, 3, 4});
    for (const bool pointFirst : {false, true}) {
        auto p = Create(pointFirst ? q.geometry : ball.geometry, pointFirst ? ball.geometry : q.geometry);
        ASSERT_NE(dynamic_cast<SpherePoint*>(p.get()), nullptr);
        EXPECT_EQ(p->FirstGeometry(), ball.geometry);
        EXPECT_EQ(p->SecondGeometry(), q.geometry);
        ASSERT_TRUE(p->EvaluateTracked());
        EXPECT_NEAR(p->distance, 3.0, 1e-9);
        ExpectNear(p->normal, {0, 0.6, 0.8}, 1e-9);
        ExpectNear(p->firstPoint, {1, 1.2, 1.6}, 1e-9);
        ExpectNear(p->secondPoint, {1, 3, 4}, 0.0);
        EXPECT_FALSE(p->Overlaps());
    }
    SpherePoint p(ball.geometry, q.geometry);
    // Now 1.5 from the centre of a ball of radius 2: 1.5 - 2 = -0.5, negative inside.
    q.frame->origin = {1, 0, 1.5};
    ASSERT_TRUE(p.EvaluateTracked());
    EXPECT_NEAR(p.distance, -0.5, 1e-9);
    EXPECT_TRUE(p.Overlaps());
    EXPECT_NEAR(p.distance, -0.5, 1e-12);
    q.frame->origin = {1, 0, 2};
    // The point lies exactly on the sphere, and touching does not count as overlap. No evaluation
    // runs between the move and this call, so the 0.0 checked next has to come from Overlaps
    // itself.
    EXPECT_FALSE(p.Overlaps());
    EXPECT_EQ(p.distance, 0.0);
    // At the centre: zero normal and signed distance 0.
    q.frame->origin = {1, 0, 0};
    // Distance less radius would give -2 here, but the expected result at the centre is 0.
    ASSERT_TRUE(p.EvaluateTracked());
    EXPECT_EQ(p.normal, Vector3{});
    EXPECT_EQ(p.distance, 0.0);
}

// With its origin at z = 1 and half axis (0, 0, 1), the axis segment runs from z = 0 to z = 2.
TEST(SphereLinePoint, CapsSidesAndAxis)
{
    Placed capsule;
    capsule.frame->origin = {0, 0, 1};
    auto line = std::make_shared<Geometry::SphereLine>(capsule.frame);
    line->radius = 0.5;
    line->halfAxis = {0, 0, 1};
    capsule.geometry = line;
    struct Case {
        Vector3 point;
        Vector3 axisPoint;
    };
    // One case beside the segment, then one past each end, where the nearest axis point is clamped
    // to z = 2 or z = 0. For (0, 3, 6) the offset from (0, 0, 2) is (0, 3, 4), so the gap is 5 and
    // the distance 4.5.
    const Case cases[] = {{{3, 4, 1.5}, {0, 0, 1.5}}, {{0, 3, 6}, {0, 0, 2}}, {{0, 0, -2}, {0, 0, 0}}};
    for (const Case& c : cases) {
        Placed q = PointAt(c.point);
        // The point is passed first on purpose: the constructor itself must put the sphere-line
        // first, without help from the dispatch.
        SphereLinePoint p(q.geometry, capsule.geometry);
        EXPECT_EQ(p.FirstGeometry(), capsule.geometry);
        ASSERT_TRUE(p.EvaluateTracked());
        const double gap = length(c.point - c.axisPoint);
        const Vector3 n = (c.point - c.axisPoint) * (1.0 / gap);
        ExpectNear(p.normal, n);
        ExpectNear(p.firstPoint, c.axisPoint + n * 0.5);
        EXPECT_NEAR(p.distance, gap - 0.5, 1e-12);
    }
    // On the axis: a unit normal, the surface point on the surface.
    Placed q = PointAt({0, 0, 1.2});
    SphereLinePoint p(capsule.geometry, q.geometry);
    ASSERT_TRUE(p.EvaluateTracked());
    // Every direction across the axis is equally near, so only the length of the normal is
    // checked. Unlike the sphere centre, this case keeps a unit normal and the full depth of 0 -
    // 0.5 = -0.5.
    EXPECT_NEAR(length(p.normal), 1.0, 1e-12);
    EXPECT_NEAR(p.distance, -0.5, 1e-12);
    EXPECT_TRUE(p.Overlaps());
}

}  // namespace
