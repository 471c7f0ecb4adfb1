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

// A nearly sharp box, the super-ellipsoid of semi-axes (1, 0.5, 0.3) and exponents 0.1: its faces are flat to
// 1e-8 within 0.4 of a semi-axis from their centres, so a point over a face there lies its height above it and its
// foot straight below. The search over the angles, which bunch up at the face centres, stalled short of the foot:
// 0.4005 for the point 0.4 below the face y = -0.5, 1.00001 for the points 1 beyond x = 1 and y = 0.5.
TEST(ConvexSurfacePoint, PointsOverTheFacesOfANearlySharpBox)
{
    auto frame = std::make_shared<CoordinateFrame>();
    frame->origin = {0.3, -0.2, 1.1};
    auto shape = std::make_shared<Geometry::SuperEllipsoid>(Geometry::GeometryKind::SuperEllipsoid, frame);
    shape->semiAxes = {1, 0.5, 0.3};
    shape->exponentU = shape->exponentV = 0.1;
    shape->RebuildSolver();
    const GeometryPtr box = shape;
    auto pointFrame = std::make_shared<CoordinateFrame>();
    const GeometryPtr point = std::make_shared<Geometry::Point>(pointFrame);
    struct Case {
        Vector3 point;
        Vector3 foot;
        double signedDistance;
    };
    const Case cases[] = {
        {{2, 0.1, 0.05}, {1, 0.1, 0.05}, 1.0},          {{0.2, 1.5, -0.1}, {0.2, 0.5, -0.1}, 1.0},
        {{0.1, -0.9, 0.05}, {0.1, -0.5, 0.05}, 0.4},    {{0.3, -0.2, 0.9}, {0.3, -0.2, 0.3}, 0.6},
        {{-0.4, 0.1, -0.5}, {-0.4, 0.1, -0.3}, 0.2},    {{-1.7, -0.2, 0.1}, {-1, -0.2, 0.1}, 0.7},
        {{0.1, -0.45, 0.05}, {0.1, -0.5, 0.05}, -0.05},  // inside, nearest to the face y = -0.5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signedDistance);
        pointFrame->origin = frame->origin + c.point;
        auto p = Create(box, point);
        ASSERT_NE(dynamic_cast<ConvexSurfacePoint*>(p.get()), nullptr);
        ASSERT_TRUE(p->EvaluateTracked());
        EXPECT_NEAR(p->distance, c.signedDistance, 1e-7);
        EXPECT_NEAR(length(p->firstPoint - (frame->origin + c.foot)), 0.0, 1e-7);
        if (c.signedDistance > 0) {
            ASSERT_TRUE(p->Evaluate());
            EXPECT_NEAR(p->distance, c.signedDistance, 1e-7);
        }
    }
}

// A floor box of 20 x 4 x 1 m of the default exponents 1/2, its top z = c (1 − (x/a)^4 − (y/b)^4)^(1/4) (a, b, c =
// 10, 2, 0.5), and points 0.1 mm over its top near its middle: their feet and distances solve the foot equations of
// that explicit top (Newton's method, hand/floor_box_top_feet.py), and the line between the points runs along the
// normal to 1e-3 rad. Near the seams of the angles (y = 0, x = 0) and the top's pole, where a box's x grows as the
// square root of its angle, the search over the angles stopped up to 70 µm beside the foot, and from the pole (where
// a box face's pair hands its floor parameters to its edges and corners) the point over (0, 0.2) stayed at the pole:
// a box's edge resting there, its line to the floor far off the normal, never met the 45° entry rule.
TEST(ConvexSurfacePoint, PointsJustOverTheFlatTopOfALongFloorBox)
{
    GeometryPtr floor = Geometry::MakeBox(nullptr, {20, 4, 1});
    ASSERT_TRUE(floor);
    auto frame = std::make_shared<CoordinateFrame>();
    GeometryPtr point = std::make_shared<Geometry::Point>(frame);
    const double pi = 3.14159265358979323846;
    const struct {
        Vector3 over, foot;
        double distance;
    } cases[] = {
        {{0.3, 0, 0.5001}, {0.3 - 1.35e-10, 0, 0.49999989874997}, 1.0010125003066e-4},
        {{0.3, 0.2, 0.5001}, {0.3 - 1.52e-10, 0.2 - 2.81526e-8, 0.49998739828064}, 1.1260172288311e-4},
        {{0.7, -0.2, 0.5001}, {0.7 - 1.981e-9, -0.2 + 2.88782e-8, 0.49998449803634}, 1.1550196729132e-4},
        {{0, 0.2, 0.5001}, {0, 0.2 - 2.81272e-8, 0.49998749953826}, 1.1250046526115e-4},
        {{0.5, 0, 0.5001}, {0.5 - 6.30e-10, 0, 0.49999921874817}, 1.0078125182908e-4},
        {{3, 0.1, 0.5001}, {3 - 1.516331e-6, 0.1 - 3.51e-8, 0.49898362594709}, 1.11637508325532e-3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.over.x << ", " << c.over.y);
        frame->origin = c.over;
        auto p = Create(floor, point);
        ASSERT_NE(dynamic_cast<ConvexSurfacePoint*>(p.get()), nullptr);
        auto* access = dynamic_cast<GeneralizedSurfacePoint*>(p.get());
        ASSERT_NE(access, nullptr);
        // From the start search, then from the top's pole.
        for (int from = 0; from < 2; ++from) {
            if (from == 1)
                access->SetParameters({0.0, pi / 2});
            ASSERT_TRUE(p->EvaluateTracked());
            EXPECT_NEAR(p->distance, c.distance, 1e-12) << from;
            EXPECT_NEAR(length(p->firstPoint - c.foot), 0.0, 1e-3 * c.distance) << from;
            EXPECT_LT(p->NormalMisalignment(), 1e-3) << from;
        }
    }
}

}  // namespace
