// Spheres and sphere-lines against general faces and convex surfaces: kernel sphere faces, analytic
// cylinders and rounded boxes, against the closed forms of sphere and segment distances, apart and in
// penetration; the surface comes first whatever the order given.
#include <gtest/gtest.h>

#include <cmath>

#include "KernelPairFixture.h"
#include "contact/numerics/SegmentClosestPoints.h"
#include "contact/pairs/PairDispatch.h"
#include "contact/pairs/SurfaceSpherePairs.h"

namespace {

using namespace Mekvora::Contact;
using namespace Mekvora::Contact::GeometryPair;
using PairTests::ExpectNear;
namespace Kind = Geometry::GeometryKind;

class SphereSurface : public PairTests::KernelPairs {
protected:
    SphereSurface()
    {
        RGK::Topols::Body body;
        EXPECT_EQ(ru::make_sphere(context(), {0, 0, 0}, 0.5, body), 0);
        ball = Place(body);
        face = ball->faces.front()->geometry;
    }
    static void ExpectConsistent(const ContactPair& p)
    {
        EXPECT_NEAR(length(p.normal), 1.0, 1e-9);
        EXPECT_NEAR(dot(p.secondPoint - p.firstPoint, p.normal), p.distance, 1e-9);
    }
    std::shared_ptr<Topology::ContactRGKBody> ball;
    GeometryPtr face;
};

// An analytic sphere r = 0.3 around the kernel sphere face r = 0.5: apart, overlapping, and with its centre
// inside the face; the tracked distance is |c| - 0.8 in every case.
TEST_F(SphereSurface, SphereAroundAKernelSphereFace)
{
    auto frame = std::make_shared<CoordinateFrame>();
    const GeometryPtr sphere = Geometry::MakeBoundingSphere(frame, 0.3);
    std::mt19937 random(21);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int k = 0; k < 30; ++k) {
        Vector3 d{unit(random), unit(random), unit(random)};
        d = d * (1.0 / length(d));
        const double r = 0.4 + 0.8 * (unit(random) + 1) / 2;
        frame->origin = Global(d * r);
        auto p = Create(sphere, face);
        ASSERT_NE(dynamic_cast<ParameterizedSurfaceSphere*>(p.get()), nullptr);
        EXPECT_EQ(p->FirstGeometry(), face);
        EXPECT_EQ(p->SecondGeometry(), sphere);
        ASSERT_TRUE(p->EvaluateTracked());
        EXPECT_NEAR(p->distance, r - 0.8, 1e-6) << r;
        ExpectConsistent(*p);
        ExpectNear(p->normal, placement.axes * d, 1e-5);
        EXPECT_EQ(p->Separation(), r > 0.8 ? p->distance : 0.0);
        if (r > 0.8) {
            ASSERT_TRUE(p->Evaluate());
            EXPECT_NEAR(p->distance, r - 0.8, 1e-6);
        }
    }
}

// A sphere r = 0.2 beside an analytic cylinder r = 0.4 (half-length 1) and a rounded box (half-sizes 0.4,
// 0.3, 0.5, exponent 0.2) at the middle of a side, where both surfaces are exact.
TEST_F(SphereSurface, SphereBesideConvexSurfaces)
{
    auto shapeFrame = std::make_shared<CoordinateFrame>(placement);
    auto cylinder = std::make_shared<Geometry::Cylinder>(Kind::Cylinder, shapeFrame);
    cylinder->semiAxes = {0.4, 0.4, 1.0};
    cylinder->exponentU = 1.0;
    cylinder->exponentV = 0.1;
    cylinder->RebuildSolver();
    auto box = std::make_shared<Geometry::Box>(Kind::Box, shapeFrame);
    box->semiAxes = {0.4, 0.3, 0.5};
    box->exponentU = box->exponentV = 0.2;
    box->RebuildSolver();
    auto frame = std::make_shared<CoordinateFrame>();
    const GeometryPtr sphere = Geometry::MakeBoundingSphere(frame, 0.2);
    for (const double x : {0.9, 0.65, 0.5}) {
        frame->origin = Global({x, 0, 0});
        for (const GeometryPtr& shape : {GeometryPtr(cylinder), GeometryPtr(box)}) {
            auto p = Create(sphere, shape);
            ASSERT_NE(dynamic_cast<ConvexSurfaceSphere*>(p.get()), nullptr);
            EXPECT_EQ(p->FirstGeometry(), shape);
            ASSERT_TRUE(p->EvaluateTracked());
            EXPECT_NEAR(p->distance, x - 0.6, 1e-6) << x;
            ExpectNear(p->normal, placement.axes * Vector3{1, 0, 0}, 1e-5);
            ExpectConsistent(*p);
        }
    }
}

// Capsules around the kernel sphere face: apart (the distance from the centre to the axis segment less both
// radii) and with the whole axis inside, where the normal turns outwards and the depth counts from the
// capsule's far side at its axis point deepest inside (nearest the centre), as for the capsules through the
// face: the axis from 0.1 to 0.3 over the centre reaches 0.4 into the face and 0.1 beyond, 0.5 deep.
TEST_F(SphereSurface, CapsulesAroundAKernelSphereFace)
{
    auto frame = std::make_shared<CoordinateFrame>();
    frame->axes = placement.axes;
    auto capsule = std::make_shared<Geometry::SphereLine>(frame);
    capsule->radius = 0.1;
    const GeometryPtr capsuleGeometry = capsule;
    std::mt19937 random(4);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int k = 0; k < 20; ++k) {
        Vector3 d{unit(random), unit(random), unit(random)};
        const Vector3 c = d * ((0.9 + 0.5 * (unit(random) + 1) / 2) / length(d));
        capsule->halfAxis = Vector3{unit(random), unit(random), unit(random)} * 0.3;
        frame->origin = Global(c);
        auto p = Create(capsuleGeometry, face);
        ASSERT_NE(dynamic_cast<ParameterizedSurfaceSphereLine*>(p.get()), nullptr);
        EXPECT_EQ(p->FirstGeometry(), face);
        double s = 0.0, gap = 0.0;
        Numerics::ProjectPointOnSegment({c, capsule->halfAxis, -1.0, 1.0}, {0, 0, 0}, s, gap);
        ASSERT_TRUE(p->EvaluateTracked());
        EXPECT_NEAR(p->distance, gap - 0.6, 1e-5) << k;
        ExpectConsistent(*p);
    }
    frame->origin = Global({0, 0, 0.2});
    capsule->halfAxis = {0, 0, 0.1};
    auto p = Create(face, capsuleGeometry);
    ASSERT_TRUE(p->EvaluateTracked());
    EXPECT_NEAR(p->distance, 0.1 - 0.5 - 0.1, 1e-5);
    ExpectNear(p->normal, placement.axes * Vector3{0, 0, 1}, 1e-4);
}

}  // namespace
