// The pair families on top of the searches: spheres on faces, curves and lines on plane faces, spheres
// and sphere-lines against curves and surfaces, and the plane's opposed points; expected values in closed
// form.
#include "AnalyticShapes.h"

#include "contact/numerics/PlaneCurve.h"
#include "contact/numerics/SphereCurve.h"
#include "contact/numerics/SphereLineSurface.h"
#include "contact/numerics/SphereSurface.h"
#include "contact/numerics/SurfaceSurface.h"

#include <gtest/gtest.h>

namespace {

using namespace Mekvora::Contact::Numerics;
using namespace numerics_test;

// A sphere-line with its axis from centre - half to centre + half.
struct AxisShape {
    Vector3 centre;
    Vector3 half;
    ParameterRange axisRange{1, -1, 1};
    Vector3 AxisPointAt(double s) const { return centre + s * half; }
};

EllipsoidSurface Ball(const Vector3& centre, double r)
{
    EllipsoidSurface ball;
    ball.a = ball.b = ball.c = r;
    ball.placement = Frame(centre);
    return ball;
}

PlaneFaceFrame FloorFrame() { return {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, -5, 5, -5, 5}; }

TEST(SphereSurface, UnsignedAndSignedSpherePoints)
{
    PlaneSurface floor;
    floor.placement = Frame({0, 0, 0});
    auto project = [](const Vector3& c, double& u, double& v) {
        u = c.x;
        v = c.y;
        return true;
    };
    struct Case {
        double height;
        double unsignedPointZ;  // relative to the centre
        double signedPointZ;
    } cases[] = {{2.0, -0.5, -0.5}, {-0.2, 0.5, -0.5}, {0.0, -0.5, -0.5}};
    for (const Case& c : cases) {
        const EllipsoidSurface ball = Ball({1, 2, c.height}, 0.5);
        double u = 0, v = 0, su = 0, sv = 0;
        ASSERT_TRUE(SurfaceSphereParameters(floor, ball, u, v, su, sv, project));
        EXPECT_NEAR(ball.PointAt(su, sv).z - c.height, c.unsignedPointZ, 1e-12) << c.height;
        ASSERT_TRUE(SurfaceSphereSignedParameters(floor, ball, u, v, su, sv, project));
        EXPECT_NEAR(ball.PointAt(su, sv).z - c.height, c.signedPointZ, 1e-12) << c.height;
    }
    // A failing face routine leaves the sphere parameters as they were.
    double u = 0, v = 0, su = 7, sv = 8;
    EXPECT_FALSE(SurfaceSphereParameters(floor, Ball({0, 0, 1}, 1), u, v, su, sv,
                                         [](const Vector3&, double&, double&) { return false; }));
    EXPECT_EQ(su, 7);
    EXPECT_EQ(sv, 8);
}

TEST(PlaneCurve, TiltedCircleAndLines)
{
    const PlaneFaceFrame floor = FloorFrame();
    CircleCurve circle;
    circle.placement = Frame({0.5, -0.5, 2}, {1, 0, 0}, 0.3);
    ContactMinimizers<1> set;
    SetUpCurve(set, circle);
    double u = 0, v = 0, t = 0;
    PlaneStartCurveParameters(set, floor, circle, u, v, t);
    EXPECT_TRUE(PlaneClosestCurveParameters(set, floor, circle, u, v, t));
    EXPECT_NEAR(length(circle.PointAt(t) - floor.PointAt(u, v)), 2 - std::sin(0.3), 1e-8);

    // A line 1 above and 3 below the face: the deeper end.
    LineCurve line;
    line.placement = Frame({0.5, 0.5, -1});
    line.direction = {0, 0, 1};
    line.range = {1, -2, 2};
    PlaneClosestLineParameters(floor, line, u, v, t);
    EXPECT_DOUBLE_EQ(t, -2.0);
    EXPECT_NEAR(dot(line.PointAt(t) - floor.PointAt(u, v), floor.normal), -3.0, 1e-12);

    line.direction = {1, 0, 0};  // parallel: its point at 0
    PlaneClosestLineParameters(floor, line, u, v, t);
    EXPECT_DOUBLE_EQ(t, 0.0);
    EXPECT_DOUBLE_EQ(u, 0.5);
}

TEST(SphereCurve, SphereAndSphereLineAgainstACircle)
{
    CircleCurve circle;
    circle.placement = Frame({0, 0, 0});
    const EllipsoidSurface ball = Ball({2, 0, 1}, 0.25);
    ContactMinimizers<1> set;
    SetUpCurve(set, circle);
    double u = 0, v = 0, t = 0;
    SphereStartCurveParameters(set, ball, circle, u, v, t);
    EXPECT_TRUE(SphereClosestCurveParameters(set, ball, circle, u, v, t));
    // The sphere point faces the circle point (1, 0, 0): 0.25 along (-1, 0, -1) / sqrt 2 from the centre.
    const Vector3 p = ball.PointAt(u, v);
    EXPECT_NEAR(p.x, 2 - 0.25 / std::sqrt(2.0), 1e-6);
    EXPECT_NEAR(p.z, 1 - 0.25 / std::sqrt(2.0), 1e-6);

    // An upright axis at x = 3 from z = -1 to 3: nearest the circle at z = 0, gap 2.
    const AxisShape axis{{3, 0, 1}, {0, 0, 2}};
    ContactMinimizers<2> pairSet;
    SetUpSphereLineAndCurve(pairSet, axis, circle);
    double s = 0;
    SphereLineStartCurveParameters(pairSet, axis, circle, s, t);
    EXPECT_TRUE(SphereLineClosestCurveParameters(pairSet, axis, circle, s, t));
    EXPECT_NEAR(length(circle.PointAt(t) - axis.AxisPointAt(s)), 2.0, 1e-8);
    EXPECT_NEAR(s, -0.5, 1e-4);
}

TEST(SphereLineSurface, TiltedAxisOverACylinder)
{
    // A cylinder of radius 1 about x; an axis over it from (0, 0, 2.5) to (0, 1, 4): nearest at its
    // lower end, 1.5 from the cylinder.
    CylinderSurface cylinder;
    cylinder.placement = Frame({0, 0, 0});
    const AxisShape axis{{0, 0.5, 3.25}, {0, 0.5, 0.75}};
    ContactMinimizers<3> set;
    SetUpSurfaceAndSphereLine(set, cylinder, axis);
    double u = 0, v = 0, t = 0;
    StartSphereLineParameters(set, cylinder, axis, u, v, t);
    ClosestSphereLineParameters(set, cylinder, axis, u, v, t);
    EXPECT_NEAR(length(cylinder.PointAt(u, v) - axis.AxisPointAt(t)), 1.5, 1e-8);
}

TEST(SurfaceSurface, OpposedPointsOfATurnedEllipsoid)
{
    const PlaneFaceFrame floor = FloorFrame();
    EllipsoidSurface ellipsoid;
    ellipsoid.a = 1.0;
    ellipsoid.b = 0.6;
    ellipsoid.c = 0.4;
    for (double h : {2.0, 0.1}) {  // above the plane, and crossing it
        ellipsoid.placement = Frame({0.3, -0.2, h}, {0.6, 0.8, 0}, 0.5);
        const Vector3 m = ellipsoid.placement.axes.transposed() * Vector3{0, 0, 1};
        const double expected = h - std::sqrt(m.x * m.x + 0.36 * m.y * m.y + 0.16 * m.z * m.z);
        double u = 0, v = 0, su = 0, sv = 0;
        EXPECT_TRUE(OpposedConvexSurfaceParameters(floor, ellipsoid, u, v, su, sv));
        EXPECT_NEAR(dot(ellipsoid.PointAt(su, sv) - floor.PointAt(u, v), floor.normal), expected, 1e-12) << h;
    }
}

}  // namespace
