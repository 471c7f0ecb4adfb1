// The closed forms and searches on the contact geometries themselves (spheres, sphere-lines, convex
// surfaces), not on stand-ins.
#include "AnalyticShapes.h"

#include "contact/numerics/DiscreteElementContact.h"
#include "contact/numerics/PointProjections.h"
#include "contact/numerics/SphereSurface.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace Mekvora::Contact;
using namespace Mekvora::Contact::Numerics;

std::shared_ptr<const CoordinateFrame> At(const Vector3& origin)
{
    auto frame = std::make_shared<CoordinateFrame>();
    frame->origin = origin;
    return frame;
}

std::unique_ptr<Geometry::SphereLine> Capsule(const Vector3& centre, double length, double radius)
{
    auto capsule = std::make_unique<Geometry::SphereLine>(At(centre));
    capsule->SetAxis(length, 0);
    capsule->radius = radius;
    return capsule;
}

TEST(ContactGeometries, SpheresAndSphereLines)
{
    const auto a = Geometry::MakeBoundingSphere(At({0, 0, 0}), 1.0);
    const auto b = Geometry::MakeBoundingSphere(At({5, 0, 0}), 2.0);
    Vector3 pa, pb, n;
    SphereSphereContactPoints(*a, *b, pa, pb, n);
    EXPECT_NEAR(dot(pb - pa, n), 2.0, 1e-12);

    // Two capsules, the second turned by its placement to run along y: crossing axes give the sum of the
    // radii as depth, along a unit normal.
    const auto first = Capsule({0, 0, 0}, 2.0, 0.1);
    auto turned = std::make_shared<CoordinateFrame>();
    turned->axes = Matrix3{{0, -1, 0, 1, 0, 0, 0, 0, 1}};
    auto second = std::make_unique<Geometry::SphereLine>(turned);
    second->SetAxis(2.0, 0);
    second->radius = 0.1;
    double d = 0;
    Vector3 p1, p2;
    n = {};
    SphereLineSphereLineContactPoints(*first, *second, n, p1, p2, d);
    EXPECT_NEAR(d, -0.2, 1e-12);
    EXPECT_NEAR(std::abs(n.z), 1.0, 1e-12);

    const auto ball = Geometry::MakeBoundingSphere(At({3, 0, 0}), 0.5);
    SphereLineSphereContactPoints(*Capsule({0, 0, 0}, 2.0, 0.5), *ball, n, p1, p2, d);
    EXPECT_NEAR(d, 1.0, 1e-12);
}

TEST(ContactGeometries, PointOntoASphereAndASphereOnAFace)
{
    const auto sphere = Geometry::MakeBoundingSphere(At({1, 2, 3}), 0.75);
    ContactMinimizers<2> set;
    SetUpSurface(set, *sphere);
    const Vector3 p{1 + 2.0, 2 + 1.0, 3 - 2.0};
    double u = 0, v = 0;
    StartParameters(set, *sphere, p, u, v);
    ClosestParameters(set, *sphere, p, u, v);
    EXPECT_NEAR(length(sphere->PointAt(u, v) - p), 3.0 - 0.75, 1e-8);

    // Over a floor: the sphere's point facing the floor is 0.75 below its centre.
    numerics_test::PlaneSurface floor;
    floor.placement = numerics_test::Frame({0, 0, 0});
    double fu = 0, fv = 0, su = 0, sv = 0;
    auto project = [](const Vector3& c, double& pu, double& pv) {
        pu = c.x;
        pv = c.y;
        return true;
    };
    ASSERT_TRUE(SurfaceSphereSignedParameters(floor, *sphere, fu, fv, su, sv, project));
    const Vector3 q = sphere->PointAt(su, sv);
    EXPECT_NEAR(q.z, 3 - 0.75, 1e-9);
    EXPECT_NEAR(q.x, 1, 1e-9);
}

}  // namespace
