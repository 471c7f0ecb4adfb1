// Convex analytic surfaces against a point through the start search and the local searches: points on the
// axes of an ellipsoid and a rounded box, whose nearest surface points are the axis ends.
#include <gtest/gtest.h>

#include <cmath>

#include "contact/pairs/PairDispatch.h"
#include "contact/pairs/PointPairs.h"

namespace {

using namespace Mekvora::Contact;
using namespace Mekvora::Contact::GeometryPair;

TEST(ConvexSurfacePoint, PointsOnTheAxes)
{
    GeometryPtr ellipsoid = Geometry::MakeSuperEllipsoid(nullptr, {2.0, 1.0, 1.0}, 1.0, 1.0);
    GeometryPtr box = Geometry::MakeBox(nullptr, {2.0, 1.0, 1.6});  // semi-axes 1, 0.5, 0.8
    ASSERT_TRUE(ellipsoid && box);
    auto frame = std::make_shared<CoordinateFrame>();
    GeometryPtr point = std::make_shared<Geometry::Point>(frame);
    struct Case {
        GeometryPtr surface;
        Vector3 point;
        Vector3 nearest;
        double signedDistance;
    };
    const Case cases[] = {
        {ellipsoid, {4, 0, 0}, {2, 0, 0}, 2.0},   {ellipsoid, {0, 0, -3}, {0, 0, -1}, 2.0},
        {ellipsoid, {0, 1.5, 0}, {0, 1, 0}, 0.5}, {box, {3, 0, 0}, {1, 0, 0}, 2.0},
        {box, {0, -1.5, 0}, {0, -0.5, 0}, 1.0},   {box, {0, 0, 1.3}, {0, 0, 0.8}, 0.5},
    };
    for (const Case& c : cases) {
        frame->origin = c.point;
        auto p = Create(point, c.surface);
        ASSERT_NE(dynamic_cast<ConvexSurfacePoint*>(p.get()), nullptr);
        EXPECT_EQ(p->FirstGeometry(), c.surface);
        EXPECT_EQ(p->SecondGeometry(), point);
        ASSERT_TRUE(p->EvaluateTracked());
        EXPECT_NEAR(p->distance, c.signedDistance, 1e-5);
        EXPECT_NEAR(length(p->firstPoint - c.nearest), 0.0, 1e-3);
        EXPECT_NEAR(length(p->normal), 1.0, 1e-9);
        EXPECT_NEAR(dot(p->secondPoint - p->firstPoint, p->normal), p->distance, 1e-12);
        // A second evaluation starts from the parameters found.
        ASSERT_TRUE(p->Evaluate());
        EXPECT_NEAR(p->distance, c.signedDistance, 1e-5);
    }
}

}  // namespace
