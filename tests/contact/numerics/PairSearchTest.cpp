// The start and local searches of the numerically solved pairs, on analytic shapes whose closest
// distances follow in closed form.
#include "AnalyticShapes.h"

#include "contact/numerics/CurveCurve.h"
#include "contact/numerics/SegmentClosestPoints.h"
#include "contact/numerics/SurfaceCurve.h"
#include "contact/numerics/SurfaceSurface.h"

#include <gtest/gtest.h>

namespace {

using namespace Mekvora::Contact::Numerics;
using namespace numerics_test;

TEST(PointProjections, PointsOntoCurvesAndSurfaces)
{
    CircleCurve circle;
    circle.placement = Frame({1, 1, 0}, {1, 0, 0}, 0.4);
    ContactMinimizers<1> curveSet;
    SetUpCurve(curveSet, circle);
    // A point 1 out of the circle's plane, 2 from its axis: sqrt(1 + 1) from the circle.
    const Vector3 p = circle.Global({0, 2, 1});
    double t = 0;
    StartParameter(curveSet, circle, p, t);
    EXPECT_TRUE(ClosestParameter(curveSet, circle, p, t));
    EXPECT_NEAR(length(circle.PointAt(t) - p), std::sqrt(2.0), 1e-9);

    CylinderSurface cylinder;
    cylinder.placement = Frame({0, 0, 1}, {0, 0, 1}, 0.3);
    ContactMinimizers<2> surfaceSet;
    SetUpSurface(surfaceSet, cylinder);
    const Vector3 q = cylinder.Global({0.2, 3, 1});
    double u = 0, v = 0;
    StartParameters(surfaceSet, cylinder, q, u, v);
    EXPECT_TRUE(ClosestParameters(surfaceSet, cylinder, q, u, v));
    EXPECT_NEAR(length(cylinder.PointAt(u, v) - q), std::sqrt(10.0) - 1.0, 1e-9);

    LineCurve line;
    line.placement = Frame({0, 0, 0});
    line.direction = {1, 0, 0};
    line.range = {1, -2, 2};
    LineClosestParameter(line, {5, 1, 0}, t);
    EXPECT_DOUBLE_EQ(t, 2.0);
}

TEST(PointProjections, AnUnboundedRangeNeverReachesTheStartSearch)
{
    // A line whose range has no finite bounds: the set samples [0, 100] instead of NaN centres and
    // infinite cells, and keeps the range's kind, so the parameter is still never clamped.
    LineCurve line;
    line.placement = Frame({0, 0, 0});
    line.direction = {1, 0, 0};
    line.range = {3, -INFINITY, INFINITY};
    ContactMinimizers<1> set;
    SetUpCurve(set, line);
    EXPECT_EQ(set.tree->record.ranges[0].lo, 0.0);
    EXPECT_EQ(set.tree->record.ranges[0].hi, 100.0);
    EXPECT_EQ(set.primary->ranges[0].kind, 3);
    EXPECT_DOUBLE_EQ(set.primary->initialStep, 10.0);
    double t = -1;
    StartParameter(set, line, {42.3, 1, 0}, t);
    EXPECT_NEAR(t, 42.3, 100.0 / 2048);
    EXPECT_TRUE(ClosestParameter(set, line, {-7.5, 1, 0}, t));
    EXPECT_NEAR(t, -7.5, 1e-6);
}

TEST(CurveCurve, StraightCurvesMatchTheSegmentClosedForm)
{
    LineCurve a, b;
    a.placement = Frame({0, 0, 0});
    a.direction = {1, 0, 0};
    a.range = {1, -1, 1};
    b.placement = Frame({0.3, 0.2, 0.8}, {1, 1, 0}, 0.7);
    b.direction = {0, 1, 0};
    b.range = {1, -2, 2};
    ContactMinimizers<2> set;
    SetUpCurveAndCurve(set, a, b);
    double s = 0, t = 0;
    StartParametersWithCurve(set, a, b, s, t);
    ClosestParametersWithCurve(set, a, b, s, t);
    Vector3 p1, p2;
    SegmentClosestPoints({a.PointAt(0), a.UnitTangentAt(0), -1, 1}, {b.PointAt(0), b.UnitTangentAt(0), -2, 2}, p1, p2);
    EXPECT_NEAR(length(a.PointAt(s) - b.PointAt(t)), length(p2 - p1), 1e-8);
}

TEST(SurfaceCurve, TiltedCircleOverAPlane)
{
    PlaneSurface plane;
    plane.placement = Frame({0, 0, 0});
    CircleCurve circle;
    circle.placement = Frame({0.5, -0.5, 2}, {1, 0, 0}, 0.3);
    ContactMinimizers<3> set;
    SetUpSurfaceAndCurve(set, plane, circle);
    double u = 0, v = 0, t = 0;
    StartCurveParameters(set, plane, circle, u, v, t);
    ClosestCurveParameters(set, plane, circle, u, v, t);
    EXPECT_NEAR(length(circle.PointAt(t) - plane.PointAt(u, v)), 2 - std::sin(0.3), 1e-8);
}

TEST(SurfaceSurface, ConvexCylindersOnSkewAxes)
{
    // Axes along x at the origin and along (cos 60, sin 60, 0) at height D: the common perpendicular is
    // the z axis through both centres, so the gap is D - r1 - r2.
    CylinderSurface first, second;
    first.placement = Frame({0, 0, 0});
    first.radius = 0.5;
    second.placement = Frame({0, 0, 3}, {0, 0, 1}, pi / 3);
    second.radius = 0.7;
    ContactMinimizers<4> set;
    SetUpSurfaceAndSurface(set, first, second);
    double uA = 0, vA = 0, uB = 0, vB = 0;
    StartSurfaceParameters(set, first, second, uA, vA, uB, vB);
    ClosestSurfaceParameters(set, first, second, uA, vA, uB, vB);
    EXPECT_NEAR(length(first.PointAt(uA, vA) - second.PointAt(uB, vB)), 3 - 0.5 - 0.7, 1e-7);
}

TEST(SurfaceSurface, TurnedEllipsoidOverAPlane)
{
    PlaneSurface plane;
    plane.placement = Frame({0, 0, 0});
    EllipsoidSurface ellipsoid;
    ellipsoid.a = 1.0;
    ellipsoid.b = 0.6;
    ellipsoid.c = 0.4;
    const double h = 2.0;
    const Vector3 axis{1 / std::sqrt(2.0), 1 / std::sqrt(2.0), 0};
    ellipsoid.placement = Frame({0.3, -0.2, h}, axis, 0.5);
    // m = R^T n with n = +z.
    const Vector3 m = ellipsoid.placement.axes.transposed() * Vector3{0, 0, 1};
    const double expected = h - std::sqrt(1.0 * m.x * m.x + 0.36 * m.y * m.y + 0.16 * m.z * m.z);
    ContactMinimizers<4> set;
    SetUpSurfaceAndSurface(set, plane, ellipsoid);
    double uA = 0, vA = 0, uB = 0, vB = 0;
    StartSurfaceParameters(set, plane, ellipsoid, uA, vA, uB, vB);
    ClosestSurfaceParameters(set, plane, ellipsoid, uA, vA, uB, vB);
    EXPECT_NEAR(length(plane.PointAt(uA, vA) - ellipsoid.PointAt(uB, vB)), expected, 1e-7);
}

}  // namespace
