// Surfaces against curves: kernel sphere faces, analytic spheres and super-ellipsoids, capsules and plane
// faces against circles and straight edges, measured against closed forms and the kernel's exact distances;
// the order of the geometries, tracking into penetration, and the degenerate normals.
#include "contact/pairs/SurfaceCurvePairs.h"

#include <gtest/gtest.h>

#include <cmath>

#include "KernelPairFixture.h"
#include "contact/pairs/PairDispatch.h"
#include "contact/pairs/PairObjectives.h"

namespace {

using namespace Mekvora::Contact;
using namespace Mekvora::Contact::GeometryPair;
using PairTests::ExpectNear;
using Calculator = RGK::Utils::DistanceCalculator;
namespace Kind = Geometry::GeometryKind;

class SurfaceCurve : public PairTests::KernelPairs {
protected:
    SurfaceCurve() : cylinder(Cylinder(1.0, 2.0))
    {
        for (const auto& [kernelEdge, e] : cylinder->edgeMap.left) {
            if (e->geometry->Kind() != Kind::RGKCurve)
                continue;
            const Vector3 q = Local(e->geometry->PointAt(0.3));
            (q.z > 0 ? top : bottom) = e->geometry;
            (q.z > 0 ? topEdge : bottomEdge) = kernelEdge;
        }
        EXPECT_TRUE(top && bottom);
    }

    // The distance from a local point to the circle of radius 1 at height z.
    static double CircleDistance(const Vector3& p, double z) { return std::hypot(std::hypot(p.x, p.y) - 1.0, p.z - z); }

    std::shared_ptr<Topology::ContactRGKBody> SphereBody(const Vector3& centre, double r) const
    {
        RGK::Topols::Body body;
        EXPECT_EQ(ru::make_sphere(context(), {centre.x, centre.y, centre.z}, r, body), 0);
        return Place(body);
    }

    void ExpectConsistent(const ContactPair& p) const
    {
        EXPECT_NEAR(length(p.normal), 1.0, 1e-9);
        EXPECT_NEAR(dot(p.secondPoint - p.firstPoint, p.normal), p.distance, 1e-9);
    }

    std::shared_ptr<Topology::ContactRGKBody> cylinder;
    std::vector<std::shared_ptr<Topology::ContactRGKBody>> wires;
    GeometryPtr top, bottom;
    RGK::Topols::Edge topEdge, bottomEdge;
};

// Spheres on random separated poses around the cylinder's rims: a kernel sphere face, an analytic sphere, a
// sphere-shaped super-ellipsoid and a capsule, against both circles in closed form and against the kernel.
TEST_F(SurfaceCurve, RandomPosesAroundTheRims)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const double r = 0.4;
    for (int k = 0; k < 20; ++k) {
        Vector3 d{unit(random), unit(random), unit(random)};
        d = d * (1.0 / length(d));
        const Vector3 c = d * (2.0 + 0.8 * (unit(random) + 1) / 2);
        const auto ball = SphereBody(c, r);
        const GeometryPtr face = ball->faces.front()->geometry;
        auto frame = std::make_shared<CoordinateFrame>();
        frame->origin = Global(c);
        const GeometryPtr sphere = Geometry::MakeBoundingSphere(frame, r);
        auto ellipsoid = std::make_shared<Geometry::SuperEllipsoid>(Kind::SuperEllipsoid, frame);
        ellipsoid->semiAxes = {r, r, r};
        ellipsoid->exponentU = ellipsoid->exponentV = 1;
        ellipsoid->RebuildSolver();
        frame->axes = placement.axes;
        auto capsule = std::make_shared<Geometry::SphereLine>(frame);
        capsule->radius = 0.2;
        capsule->halfAxis = Vector3{unit(random), unit(random), unit(random)} * 0.4;
        RGK::Topols::Edge axisEdge;
        const auto axis = Wire(c - capsule->halfAxis, c + capsule->halfAxis, axisEdge);

        for (const auto& [circle, z, edge] : {std::tuple{top, 1.0, topEdge}, std::tuple{bottom, -1.0, bottomEdge}}) {
            const double expected = CircleDistance(c, z) - r;
            auto general = Create(circle, face);
            ASSERT_NE(dynamic_cast<ParameterizedSurfaceParameterizedCurve*>(general.get()), nullptr);
            auto analytic = Create(sphere, circle);
            ASSERT_NE(dynamic_cast<SphereParameterizedCurve*>(analytic.get()), nullptr);
            auto convex = Create(circle, GeometryPtr(ellipsoid));
            ASSERT_NE(dynamic_cast<ConvexSurfaceParameterizedCurve*>(convex.get()), nullptr);
            for (auto* p : {general.get(), analytic.get(), convex.get()}) {
                EXPECT_EQ(p->SecondGeometry(), circle);
                ASSERT_TRUE(p->Evaluate());
                EXPECT_NEAR(p->distance, expected, 1e-6 * (1 + expected)) << k;
                EXPECT_NEAR(length(Local(p->firstPoint) - c), r, 1e-9);
                EXPECT_NEAR(CircleDistance(Local(p->secondPoint), z), 0.0, 1e-9);
            }
            ASSERT_TRUE(analytic->EvaluateTracked());
            EXPECT_NEAR(analytic->distance, expected, 1e-6 * (1 + expected));
            ExpectConsistent(*analytic);

            auto capsulePair = Create(circle, GeometryPtr(capsule));
            ASSERT_NE(dynamic_cast<SphereLineParameterizedCurve*>(capsulePair.get()), nullptr);
            EXPECT_EQ(capsulePair->FirstGeometry(), capsule);
            ASSERT_TRUE(capsulePair->EvaluateTracked());
            const double capsuleExpected =
                KernelDistance(Calculator::Entity(edge), Calculator::Entity(axisEdge)) - capsule->radius;
            EXPECT_NEAR(capsulePair->distance, capsuleExpected, 5e-5 * (1 + capsuleExpected));
            ExpectConsistent(*capsulePair);
        }
        // The cylinder's seam against the kernel sphere face.
        for (const auto& [kernelEdge, e] : cylinder->edgeMap.left) {
            if (e->geometry->Kind() != Kind::RGKLine)
                continue;
            auto p = Create(face, e->geometry);
            ASSERT_NE(dynamic_cast<ParameterizedSurfaceRGKLine*>(p.get()), nullptr);
            EXPECT_EQ(p->trackingState, 2);
            ASSERT_TRUE(p->Evaluate());
            const double expected = KernelDistance(Calculator::Entity(ball->faceMap.right.at(ball->faces.front())),
                                                   Calculator::Entity(kernelEdge));
            EXPECT_NEAR(p->distance, expected, 1e-6 * (1 + expected));
        }
    }
}

// Kernel sphere faces r = 0.4 whose point nearest the far rim or the seam lies near a pole of the face's
// parameters: the search over (u, v, t) stopped up to 2e-3 short there.
TEST_F(SurfaceCurve, KernelSphereFacesNearestAtAPole)
{
    struct Pose {
        Vector3 centre;
        bool seam;
    };
    for (const Pose& pose : {Pose{{0.6438975542, 0.0182749757, -2.4249217032}, false},
                             Pose{{-0.6267870030, -0.4671798853, 2.2541277957}, false},
                             Pose{{0.7618453974, -0.1997433391, 1.9329444375}, false},
                             Pose{{1.0431110199, 0.7461008665, -1.9467171159}, true},
                             Pose{{1.6389929441, 0.4774857466, -2.0332602718}, true}}) {
        const Vector3& c = pose.centre;
        const auto ball = SphereBody(c, 0.4);
        const GeometryPtr face = ball->faces.front()->geometry;
        if (!pose.seam) {
            // The rim on the far side of the cylinder from the ball.
            const double z = c.z > 0 ? -1.0 : 1.0;
            auto p = Create(z > 0 ? top : bottom, face);
            ASSERT_TRUE(p->Evaluate());
            const double expected = CircleDistance(c, z) - 0.4;
            EXPECT_NEAR(p->distance, expected, 1e-6 * (1 + expected)) << c.z;
            EXPECT_NEAR(CircleDistance(Local(p->secondPoint), z), 0.0, 1e-9);
            continue;
        }
        for (const auto& [kernelEdge, e] : cylinder->edgeMap.left) {
            if (e->geometry->Kind() != Kind::RGKLine)
                continue;
            auto p = Create(face, e->geometry);
            ASSERT_TRUE(p->Evaluate());
            const double expected = KernelDistance(Calculator::Entity(ball->faceMap.right.at(ball->faces.front())),
                                                   Calculator::Entity(kernelEdge));
            EXPECT_NEAR(p->distance, expected, 1e-6 * (1 + expected)) << c.z;
        }
    }
}

// A kernel sphere face r = 0.6 whose centre moves along the outward diagonal of the top rim at (1, 0, 1):
// the signed distance k - 0.6 while the pair tracks from free search into penetration.
TEST_F(SurfaceCurve, GeneralSurfaceTracksIntoPenetration)
{
    const auto ball = SphereBody({0, 0, 0}, 0.6);
    const GeometryPtr face = ball->faces.front()->geometry;
    const Vector3 e = Vector3{1, 0, 1} * (1.0 / std::sqrt(2.0));
    auto p = Create(top, face);
    auto* pair = dynamic_cast<ParameterizedSurfaceParameterizedCurve*>(p.get());
    ASSERT_NE(pair, nullptr);
    bool tracked = false;
    for (double k = 0.64; k > 0.5; k -= 0.002) {
        CoordinateFrame moved = placement;
        moved.origin = Global(Vector3{1, 0, 1} + k * e);
        ball->SetPlacement(moved);
        ASSERT_TRUE(p->EvaluateTracked()) << k;
        tracked = tracked || p->trackingState == 1;
        if (p->trackingState != 0) {
            EXPECT_NEAR(p->distance, k - 0.6, 1e-6) << k;
            ExpectNear(p->normal, -(placement.axes * e), 1e-5);
        } else {
            EXPECT_NEAR(p->distance, std::abs(k - 0.6), 1e-6) << k;
        }
    }
    // Where the rim touches the sphere the direction search has no unique minimum and hands over to the
    // tracking over t, which keeps the depth.
    EXPECT_TRUE(tracked);
    EXPECT_TRUE(p->inContact);
    EXPECT_NE(p->trackingState, 0);
}

// The box [-1, 1] x [-1, 1] x [2, 3] above the cylinder: its bottom face against the rims and against lines.
TEST_F(SurfaceCurve, PlaneFaceAgainstCirclesAndLines)
{
    const auto box = Box({-1, -1, 2}, {2, 2, 1});
    GeometryPtr bottomFace;
    for (const auto& f : box->faces) {
        auto* plane = dynamic_cast<Geometry::RGKPlane*>(f->geometry.get());
        if (plane && length(plane->GlobalNormal() + placement.axes * Vector3{0, 0, 1}) < 1e-9)
            bottomFace = f->geometry;
    }
    ASSERT_TRUE(bottomFace);
    for (const auto& [circle, expected] : {std::pair{top, 1.0}, std::pair{bottom, 3.0}}) {
        auto p = Create(circle, bottomFace);
        ASSERT_NE(dynamic_cast<RGKPlaneParameterizedCurve*>(p.get()), nullptr);
        EXPECT_EQ(p->FirstGeometry(), bottomFace);
        ASSERT_TRUE(p->Evaluate());
        EXPECT_NEAR(p->distance, expected, 1e-6);
        ASSERT_TRUE(p->TrackNormal());
        // The rims lie below the face, on the side its normal points to.
        EXPECT_NEAR(p->distance, expected, 1e-6);
    }

    auto lineOf = [&](const Vector3& a, const Vector3& b) {
        RGK::Topols::Edge edge;
        wires.push_back(Wire(a, b, edge));
        return wires.back()->edgeMap.left.begin()->second->geometry;
    };
    // Parallel: the middle of the line.
    auto parallel = Create(lineOf({-0.5, 0.2, 1.5}, {0.5, 0.2, 1.5}), bottomFace);
    auto* pl = dynamic_cast<RGKPlaneRGKLine*>(parallel.get());
    ASSERT_NE(pl, nullptr);
    ASSERT_TRUE(pl->LocalSearch());
    EXPECT_EQ(pl->t, 0.0);
    pl->UpdatePoints();
    ExpectNear(pl->firstPoint, Global({0, 0.2, 2}), 1e-12);
    // Both ends 0.2 from the face: the hi end; the signed tracking takes the deeper end instead.
    auto tie = Create(lineOf({-0.3, 0, 2.2}, {0.3, 0, 1.8}), bottomFace);
    auto* tl = dynamic_cast<RGKPlaneRGKLine*>(tie.get());
    ASSERT_TRUE(tl->LocalSearch());
    tl->UpdatePoints();
    ExpectNear(tl->secondPoint, Global({0.3, 0, 1.8}), 1e-12);
    ASSERT_TRUE(tl->TrackParameters());
    ExpectNear(tl->secondPoint, Global({-0.3, 0, 2.2}), 1e-12);
    EXPECT_NEAR(tl->distance, -0.2, 1e-12);
    // Random separated lines under the face: the upper end is nearest, unsigned and signed.
    std::mt19937 random(5);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int k = 0; k < 20; ++k) {
        const Vector3 c{0.5 * unit(random), 0.5 * unit(random), 1.0 + 0.5 * unit(random)};
        const Vector3 h = Vector3{unit(random), unit(random), 0.6 * unit(random)} * 0.4;
        RGK::Topols::Edge edge;
        wires.push_back(Wire(c - h, c + h, edge));
        auto p = Create(bottomFace, wires.back()->edgeMap.left.begin()->second->geometry);
        const double expected = 2.0 - std::max(c.z - h.z, c.z + h.z);
        ASSERT_TRUE(p->Evaluate());
        EXPECT_NEAR(p->distance, expected, 1e-12);
        ASSERT_TRUE(p->TrackParameters());
        EXPECT_NEAR(p->distance, expected, 1e-12);
    }
}

// A circle through an analytic sphere's centre, a rim point on a capsule's axis: the normal stays a unit
// vector and the depth is the radius.
TEST_F(SurfaceCurve, CurveThroughTheCentreAndOnTheAxis)
{
    auto frame = std::make_shared<CoordinateFrame>();
    frame->origin = Global({1.5, 0, 1});
    const GeometryPtr sphere = Geometry::MakeBoundingSphere(frame, 0.3);
    SphereParameterizedCurve p(top, sphere);
    EXPECT_EQ(p.FirstGeometry(), sphere);
    ASSERT_TRUE(p.EvaluateTracked());
    EXPECT_NEAR(p.distance, 0.2, 1e-6);
    const Vector3 before = p.normal;
    ExpectNear(before, placement.axes * Vector3{-1, 0, 0}, 1e-6);
    frame->origin = Global({1, 0, 1});
    ASSERT_TRUE(p.EvaluateTracked());
    EXPECT_NEAR(length(p.normal), 1.0, 1e-12);
    EXPECT_NEAR(length(p.firstPoint - frame->origin), 0.3, 1e-12);
    EXPECT_NEAR(p.distance, -0.3, 1e-6);
    EXPECT_EQ(p.Separation(), 0.0);

    frame->axes = placement.axes;
    auto capsule = std::make_shared<Geometry::SphereLine>(frame);
    capsule->radius = 0.25;
    capsule->halfAxis = {0, 0, 0.5};
    const GeometryPtr capsuleGeometry = capsule;
    frame->origin = Global({1, 0, 1.2});
    SphereLineParameterizedCurve q(capsuleGeometry, top);
    ASSERT_TRUE(q.EvaluateTracked());
    EXPECT_NEAR(length(q.normal), 1.0, 1e-12);
    const Vector3 axisPoint = capsule->AxisPointAt(q.s);
    EXPECT_NEAR(length(q.firstPoint - axisPoint), 0.25, 1e-12);
    EXPECT_NEAR(q.distance, -0.25, 1e-6);
}

// A ball of radius 5/3 over the top circle (radius 1 at z = 1) sits on the whole rim with its centre 4/3 above the
// circle's plane on the axis. Moved a little off the axis, its nearest rim point lies on the side it moved to.
// Moved off the axis away from the rim point found last, which is then the farthest point of the rim, the search
// used to stay there: round the circle the distance is nearly the same, and a farthest point is as stationary as
// a nearest one. A ball resting in a round hole was pushed off the axis by that point, sank into the near side
// unseen and was thrown up when the search moved there.
TEST_F(SurfaceCurve, ABallMovingOffTheAxisOfARimFindsItsNearSide)
{
    auto frame = std::make_shared<CoordinateFrame>();
    const double r = 5.0 / 3.0, height = 1 + 4.0 / 3.0 - 0.001;
    const GeometryPtr sphere = Geometry::MakeBoundingSphere(frame, r);
    frame->origin = Global({1e-4, 0.3e-4, height});
    SphereParameterizedCurve p(top, sphere);
    ASSERT_TRUE(p.EvaluateTracked());
    // Then off to the other side in small steps, and back.
    for (const double e : {-1e-6, -3e-6, -1e-5, -3e-5, -1e-4, -3e-4, -1e-3, 1e-5, 1e-4, 1e-3}) {
        SCOPED_TRACE(e);
        const Vector3 centre{e, 0.3 * e, height};
        frame->origin = Global(centre);
        ASSERT_TRUE(p.EvaluateTracked());
        const Vector3 rim = Local(p.secondPoint);
        // The rim point lies on the side the centre moved to, and the depth is the near side's.
        EXPECT_GT(rim.x * e, 0.0);
        EXPECT_NEAR(rim.y, 0.3 * rim.x, 1e-4);
        EXPECT_NEAR(p.distance, CircleDistance(centre, 1.0) - r, 1e-9);
    }
}

TEST(PairObjectives, DirectionsAndTheObjectiveFailure)
{
    const Matrix3 frame = Matrix3::FromAxis(0, Vector3{0, 0, 1});
    ExpectNear(DirectionFromAngles(frame, 0, 0), {0, 0, 1}, 1e-15);
    EXPECT_STREQ(ObjectiveFunctionException().what(), "E: Ошибка расчета целевой функции при расчете расстояния");
    // A direction objective whose second geometry finds no point makes the minimisation fail with its start.
    ContactMinimizers<2> set;
    SetUpDirections(set);
    auto objective = MakeDirectionDistance(
        frame, [](const Vector3& d, Vector3& p) { return p = d, true; },
        [](const Vector3&, Vector3&) { return false; });
    Parameters<2> x;
    EXPECT_FALSE(set.Minimize(objective, Parameters<2>(0.1, 0.2), x));
    EXPECT_EQ(x, Parameters<2>(0.1, 0.2));
}

// Edges below the face y = -0.5 of the nearly sharp box, the super-ellipsoid of semi-axes (1, 0.5, 0.3) and
// exponents 0.1, flat to 1e-8 within 0.4 of a semi-axis from the face centre: a line at y = -0.9 along z over
// [-0.2, 0.2], one along x, and a circle of radius 0.15 in the plane y = -0.9, all 0.4 from the face. The searches
// over the angles, which bunch up at the face centres, held the line along z on the rounded edge 0.51 from the
// box, the circle 0.52 from it, and the tracking took the line 0.45 deep into the box.
TEST_F(SurfaceCurve, EdgesBelowAFaceOfANearlySharpBox)
{
    const GeometryPtr box = NearlySharpBox();
    RGK::Topols::Edge alongZ, alongX;
    const auto z = Wire({0.1, -0.9, -0.2}, {0.1, -0.9, 0.2}, alongZ);
    const auto x = Wire({-0.3, -0.9, 0.05}, {0.3, -0.9, 0.05}, alongX);
    RGK::Geometry::Circle circle;
    ASSERT_EQ(RGK::Geometry::Circle::CreateByCenterAndRadius(context(), {0.1, -0.9, 0}, {0, 1, 0}, 0.15, circle), 0);
    RGK::Math::Interval full;
    circle.GetInterval(full);
    RGK::Topols::Body wire;
    ASSERT_EQ(ru::make_wire_body_from_curves(context(), {circle}, {full}, wire), 0);
    const auto ring = Place(wire);
    for (const auto* body : {z.get(), x.get(), ring.get()}) {
        const GeometryPtr edge = body->edgeMap.left.begin()->second->geometry;
        SCOPED_TRACE(edge->Kind());
        auto p = Create(box, edge);
        ASSERT_TRUE(p);
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(p->Evaluate());
            EXPECT_NEAR(p->distance, 0.4, 1e-5);
            EXPECT_NEAR(Local(p->firstPoint).y, -0.5, 1e-5);
        }
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(p->EvaluateTracked());
            EXPECT_NEAR(p->distance, 0.4, 1e-5);
        }
    }
}

}  // namespace
