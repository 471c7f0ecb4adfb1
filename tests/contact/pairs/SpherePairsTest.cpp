// Spheres and sphere-lines among themselves: closed forms worked out by hand from centres, axes and radii.
#include "contact/pairs/SpherePairs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "contact/geometry/SuperEllipsoid.h"
#include "contact/pairs/PairDispatch.h"

namespace {

using namespace Mekvora::Contact;
using namespace Mekvora::Contact::GeometryPair;

void ExpectNear(const Vector3& a, const Vector3& b, double tol = 1e-12)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// A movable placement and the geometries on it.
struct Placed {
    std::shared_ptr<CoordinateFrame> frame = std::make_shared<CoordinateFrame>();
    GeometryPtr geometry;
};

Placed SphereAt(const Vector3& centre, double radius)
{
    Placed p;
    p.frame->origin = centre;
    p.geometry = Geometry::MakeBoundingSphere(p.frame, radius);
    return p;
}

// A capsule of the given radius whose axis runs from centre - halfAxis to centre + halfAxis.
Placed SphereLineAt(const Vector3& centre, const Vector3& halfAxis, double radius)
{
    Placed p;
    p.frame->origin = centre;
    auto line = std::make_shared<Geometry::SphereLine>(p.frame);
    line->radius = radius;
    line->halfAxis = halfAxis;
    line->length = 2 * length(halfAxis);
    p.geometry = line;
    return p;
}

TEST(SphereSphere, SeparatedAndOverlapping)
{
    const Vector3 dir{2.0 / 7, 3.0 / 7, 6.0 / 7};
    const Vector3 c1{0.5, -1, 2};
    Placed a = SphereAt(c1, 1.0);
    Placed b = SphereAt(c1 + dir * 5.0, 2.0);
    SphereSphere p(a.geometry, b.geometry);
    ASSERT_TRUE(p.Evaluate());
    EXPECT_NEAR(p.distance, 2.0, 1e-12);
    ExpectNear(p.normal, dir);
    ExpectNear(p.firstPoint, c1 + dir * 1.0);
    ExpectNear(p.secondPoint, c1 + dir * 3.0);
    ASSERT_TRUE(p.EvaluateTracked());
    EXPECT_NEAR(p.distance, 2.0, 1e-12);
    EXPECT_NEAR(p.Separation(), 2.0, 1e-12);
    EXPECT_FALSE(p.Overlaps());

    b.frame->origin = c1 + dir * 2.0;
    ASSERT_TRUE(p.Evaluate());
    EXPECT_NEAR(p.distance, 1.0, 1e-12);
    ASSERT_TRUE(p.EvaluateTracked());
    EXPECT_NEAR(p.distance, -1.0, 1e-12);
    EXPECT_EQ(p.Separation(), 0.0);
    const Vector3 before = p.firstPoint;
    EXPECT_TRUE(p.Overlaps());
    EXPECT_NEAR(p.distance, -1.0, 1e-12);
    ExpectNear(p.firstPoint, before, 0.0);
    EXPECT_EQ(p.FirstGeometry(), a.geometry);
    EXPECT_EQ(p.SecondGeometry(), b.geometry);
}

TEST(SphereSphere, EntersContactWhenTheSpheresMeet)
{
    Placed a = SphereAt({0, 0, 0}, 1.0);
    Placed b = SphereAt({3.001, 0, 0}, 2.0);
    SphereSphere p(a.geometry, b.geometry);
    p.EvaluateTracked();
    EXPECT_FALSE(p.inContact);
    b.frame->origin = {2.9995, 0, 0};
    p.EvaluateTracked();
    EXPECT_TRUE(p.inContact);
    EXPECT_NEAR(p.distance, -0.0005, 1e-12);
}

TEST(SphereSphere, CoincidentCentresKeepAUnitNormal)
{
    Placed a = SphereAt({1, 1, 1}, 1.0);
    Placed b = SphereAt({1, 1, 1.5}, 0.5);
    SphereSphere p(a.geometry, b.geometry);
    p.EvaluateTracked();
    ExpectNear(p.normal, {0, 0, 1});
    b.frame->origin = {1, 1, 1};
    ASSERT_TRUE(p.EvaluateTracked());
    ExpectNear(p.normal, {0, 0, 1});  // the previous normal
    EXPECT_NEAR(p.distance, -1.5, 1e-12);

    SphereSphere fresh(a.geometry, b.geometry);  // no previous normal
    ASSERT_TRUE(fresh.EvaluateTracked());
    EXPECT_NEAR(length(fresh.normal), 1.0, 1e-12);
    EXPECT_NEAR(fresh.distance, -1.5, 1e-12);
}

TEST(SphereLineSphere, EndsSidesAndOrder)
{
    // Axis from (0,0,-1) to (0,0,1), radius 0.5.
    Placed capsule = SphereLineAt({0, 0, 0}, {0, 0, 1}, 0.5);
    struct Case {
        Vector3 centre;
        Vector3 axisPoint;
    };
    const Case cases[] = {
        {{3, 4, 0.25}, {0, 0, 0.25}},  // beside the axis
        {{0, 3, 5}, {0, 0, 1}},        // beyond the upper end
        {{-1, 0, -3}, {0, 0, -1}},     // beyond the lower end
    };
    for (const Case& c : cases) {
        Placed ball = SphereAt(c.centre, 0.25);
        for (const bool sphereFirst : {false, true}) {
            SphereLineSphere p = sphereFirst ? SphereLineSphere(ball.geometry, capsule.geometry)
                                             : SphereLineSphere(capsule.geometry, ball.geometry);
            EXPECT_EQ(p.FirstGeometry(), capsule.geometry);
            EXPECT_EQ(p.SecondGeometry(), ball.geometry);
            ASSERT_TRUE(p.EvaluateTracked());
            const double gap = length(c.centre - c.axisPoint);
            const Vector3 n = (c.centre - c.axisPoint) * (1.0 / gap);
            ExpectNear(p.normal, n);
            ExpectNear(p.firstPoint, c.axisPoint + n * 0.5);
            ExpectNear(p.secondPoint, c.centre - n * 0.25);
            EXPECT_NEAR(p.distance, gap - 0.75, 1e-12);
            // The sphere's parameters point at its contact point.
            const std::vector<double> uv = p.SecondParameters();
            ASSERT_EQ(uv.size(), 2u);
            const auto& sphere = static_cast<const Geometry::Sphere&>(*ball.geometry);
            ExpectNear(sphere.PointAt(uv[0], uv[1]), p.secondPoint, 1e-9);
        }
    }
}

TEST(SphereLineSphere, CentreOnTheAxisGivesAUnitNormal)
{
    Placed capsule = SphereLineAt({0, 0, 0}, {0, 0, 1}, 0.5);
    Placed ball = SphereAt({0.3, 0, 0.2}, 0.25);
    SphereLineSphere p(capsule.geometry, ball.geometry);
    p.EvaluateTracked();
    ball.frame->origin = {0, 0, 0.2};
    ASSERT_TRUE(p.EvaluateTracked());
    ExpectNear(p.normal, {1, 0, 0});
    EXPECT_NEAR(p.distance, -0.75, 1e-12);
    EXPECT_TRUE(p.Overlaps());
}

TEST(SphereLineSphereLine, SkewParallelAndCrossing)
{
    // Skew: axes along x at z = 0 and along y at z = 2; closest axis points (0,0,0) and (0,0,2).
    Placed a = SphereLineAt({0, 0, 0}, {1, 0, 0}, 0.5);
    Placed b = SphereLineAt({0, 0, 2}, {0, 1, 0}, 0.25);
    SphereLineSphereLine p(a.geometry, b.geometry);
    ASSERT_TRUE(p.EvaluateTracked());
    ExpectNear(p.normal, {0, 0, 1});
    EXPECT_NEAR(p.distance, 1.25, 1e-12);
    EXPECT_FALSE(p.Overlaps());

    // Parallel, side by side and shifted along the axis: normal perpendicular to both axes.
    b.frame->origin = {1.5, 0, 0.6};
    static_cast<Geometry::SphereLine&>(*b.geometry).halfAxis = {1, 0, 0};
    ASSERT_TRUE(p.EvaluateTracked());
    ExpectNear(p.normal, {0, 0, 1});
    EXPECT_NEAR(p.distance, 0.6 - 0.75, 1e-12);
    EXPECT_TRUE(p.Overlaps());
    EXPECT_EQ(p.Separation(), 0.0);

    // Crossing axes: a unit normal, depth the sum of the radii.
    b.frame->origin = {0, 0, 0};
    static_cast<Geometry::SphereLine&>(*b.geometry).halfAxis = {0, 1, 0};
    ASSERT_TRUE(p.EvaluateTracked());
    EXPECT_NEAR(length(p.normal), 1.0, 1e-12);
    EXPECT_NEAR(p.distance, -0.75, 1e-12);
}

// A capsule against a rounded box |x|^4 + |y|^4 + |z|^4 = 1 (semi-axes s, exponent 0.5), both turned by 0.7
// about (1, 2, 2) / 3, the capsule's axis over the box's top face centre, where the top is the plane z = s with
// the outward normal the box's z axis: the signed distance is the lowest axis point's height over that plane
// less the radius, also where the axis lies in the box or pierces its top. Cases in box coordinates per unit s.
TEST(SuperEllipsoidSphereLine, DeepestAxisPointOverAFaceCentre)
{
    const double c = std::cos(0.7), sn = std::sin(0.7), t = 1 - c;
    const double x = 1.0 / 3, y = 2.0 / 3, z = 2.0 / 3;
    const Matrix3 turn{{t * x * x + c, t * x * y - sn * z, t * x * z + sn * y, t * x * y + sn * z, t * y * y + c,
                        t * y * z - sn * x, t * x * z - sn * y, t * y * z + sn * x, t * z * z + c}};
    const Vector3 origin{0.4, -0.3, 1.1};
    struct Case {
        Vector3 centre;    // the capsule's centre
        Vector3 halfAxis;  // its half axis; radius 0.3 s
        double distance;
    };
    const Case cases[] = {
        {{0.1, 0, 1.1}, {0.5, 0, 0}, -0.2},   // lying across the top, axis above it
        {{0.1, 0, 0.9}, {0.5, 0, 0}, -0.4},   // lying in the box under the top
        {{0, 0, 1.2}, {0, 0, 0.5}, -0.6},     // standing, its axis through the top
        {{0, 0, 2.0}, {0, 0, 0.5}, 0.2},      // standing clear of the top
        {{0, 0.3, 1.8}, {0, 0.3, 0.4}, 0.1},  // leaning, its lower end nearest
    };
    for (const double scale : {1.0, 1e-3}) {
        for (const Case& k : cases) {
            auto boxFrame = std::make_shared<CoordinateFrame>();
            boxFrame->axes = turn;
            boxFrame->origin = origin;
            auto box = std::make_shared<Geometry::Box>(Geometry::GeometryKind::Box, boxFrame);
            box->semiAxes = Vector3{1, 1, 1} * scale;
            box->exponentU = box->exponentV = 0.5;
            box->RebuildSolver();
            Placed capsule =
                SphereLineAt(boxFrame->toGlobal(k.centre * scale), turn * (k.halfAxis * scale), 0.3 * scale);
            const Vector3 up = turn * Vector3{0, 0, 1};
            for (const bool capsuleFirst : {false, true}) {
                auto p = capsuleFirst ? Create(capsule.geometry, box) : Create(box, capsule.geometry);
                EXPECT_EQ(p->FirstGeometry(), box);
                ASSERT_TRUE(p->EvaluateTracked());
                EXPECT_NEAR(p->distance, k.distance * scale, 1e-9 * scale) << k.centre.z << " " << scale;
                ExpectNear(p->normal, up, 1e-6);
                EXPECT_NEAR(dot(p->secondPoint - p->firstPoint, p->normal), p->distance, 1e-12 * scale);
            }
        }
    }
}

// The distance of a point (y, z) inside the profile y^4 + z^4 = 1 from it: the section x = 0 of the rounded box of
// semi-axes 1, in which the nearest point of a point of that plane lies. The profile is sampled densely.
double InsideProfileDistance(double y, double z)
{
    static const std::vector<std::pair<double, double>> profile = [] {
        std::vector<std::pair<double, double>> points;
        for (int k = 0; k < 200000; ++k) {
            const double a = 2 * std::acos(-1.0) * k / 200000;
            points.emplace_back(std::copysign(std::sqrt(std::abs(std::cos(a))), std::cos(a)),
                                std::copysign(std::sqrt(std::abs(std::sin(a))), std::sin(a)));
        }
        return points;
    }();
    double nearest = 1e9;
    for (const auto& [py, pz] : profile)
        nearest = std::min(nearest, (py - y) * (py - y) + (pz - z) * (pz - z));
    return std::sqrt(nearest);
}

std::shared_ptr<Geometry::Box> RoundedUnitBox()
{
    auto box = std::make_shared<Geometry::Box>(Geometry::GeometryKind::Box, std::make_shared<CoordinateFrame>());
    box->semiAxes = {1, 1, 1};
    box->exponentU = box->exponentV = 0.5;
    box->RebuildSolver();
    return box;
}

// A ball of radius 0.1 whose centre lies inside that box at (0, 0.2, z), nearest the side y = 1: its depth is the
// centre's distance from that side and the radius, the normal nearly along y. The foot from the radial point
// ended on the rounded edge towards the top, 0.16 deeper, the normal at 45 degrees.
TEST(SuperEllipsoidSphere, CentreInsideTakesTheNearestSide)
{
    const auto box = RoundedUnitBox();
    for (const double z : {0.1, 0.13, 0.15, 0.18}) {
        Placed ball = SphereAt({0, 0.2, z}, 0.1);
        auto p = Create(ball.geometry, box);
        ASSERT_TRUE(p->EvaluateTracked());
        EXPECT_NEAR(p->distance, -InsideProfileDistance(0.2, z) - 0.1, 1e-8) << z;
        EXPECT_GT(p->normal.y, 0.9999) << z;
    }
}

// A capsule wholly inside that box, its axis from (0, 0.2, 0.1) to (0, 0.2, 0.5), radius 0.2: its depth is that of
// the axis point farthest inside. The lower end lies nearest the side y = 1, 0.8 away, so the depth is 1 across
// that side, where the foot found from the face above slid onto the side x = 1, 0.9 away.
TEST(SuperEllipsoidSphereLine, CapsuleInsideTakesTheNearestSide)
{
    const auto box = RoundedUnitBox();
    Placed capsule = SphereLineAt({0, 0.2, 0.3}, {0, 0, 0.2}, 0.2);
    double deepest = 0.0;
    for (int i = 0; i <= 100; ++i)
        deepest = std::max(deepest, InsideProfileDistance(0.2, 0.1 + 0.4 * i / 100));
    auto p = Create(capsule.geometry, box);
    ASSERT_TRUE(p->EvaluateTracked());
    EXPECT_NEAR(p->distance, -deepest - 0.2, 1e-6);
    EXPECT_GT(p->normal.y, 0.999);
    EXPECT_NEAR(dot(p->secondPoint - p->firstPoint, p->normal), p->distance, 1e-12);
}
}  // namespace
