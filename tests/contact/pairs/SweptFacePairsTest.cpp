// Kernel sweep faces against points and lines: a cylinder side, a cone of revolution and an extruded
// spline, each against the kernel's exact distances from random points and segments.
#include "contact/pairs/SweptFacePairs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <thread>

#include "KernelPairFixture.h"
#include "base/CalcSettings.h"
#include "contact/pairs/PairDispatch.h"

namespace {

using namespace Mekvora::Contact;
using namespace Mekvora::Contact::GeometryPair;
using Calculator = RGK::Utils::DistanceCalculator;
namespace Kind = Geometry::GeometryKind;

class SweptFacePairs : public PairTests::KernelPairs {
protected:
    std::vector<Vector3> Points(unsigned seed, int count) const
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> coordinate(-3.0, 3.0);
        std::vector<Vector3> out;
        for (int i = 0; i < count; ++i)
            out.push_back(Global({coordinate(random), coordinate(random), coordinate(random)}));
        return out;
    }

    // A ball of radius r about the global point c as the contact library's convex surface (a round
    // super-ellipsoid).
    static GeometryPtr RoundBall(const Vector3& c, double r)
    {
        auto frame = std::make_shared<CoordinateFrame>();
        frame->origin = c;
        auto ellipsoid = std::make_shared<Geometry::SuperEllipsoid>(Kind::SuperEllipsoid, frame);
        ellipsoid->semiAxes = {r, r, r};
        ellipsoid->exponentU = ellipsoid->exponentV = 1;
        ellipsoid->RebuildSolver();
        return ellipsoid;
    }

    // Every face of the body whose kind lies in [lo, hi] against random points; returns the faces seen.
    // `exact(local point)` tells where the distance must equal the kernel's; elsewhere it may only exceed it.
    template <class Exact>
    int PointsAgainstFaces(const Topology::ContactRGKBody& body, std::int32_t lo, std::int32_t hi, double tol,
                           Exact exact)
    {
        int faces = 0;
        auto frame = std::make_shared<CoordinateFrame>();
        const GeometryPtr point = std::make_shared<Geometry::Point>(frame);
        for (const auto& face : body.faces) {
            if (face->geometry->Kind() < lo || face->geometry->Kind() > hi)
                continue;
            ++faces;
            const RGK::Topols::Face kernelFace = body.faceMap.right.at(face);
            for (const Vector3& x : Points(17, 60)) {
                // A fresh pair per point: the points jump, so each starts with its own start search.
                frame->origin = x;
                auto p = Create(point, face->geometry);
                EXPECT_EQ(p->FirstGeometry(), face->geometry);
                EXPECT_TRUE(p->Evaluate());
                const double expected = KernelDistance(kernelFace, x);
                if (!exact(Local(x))) {
                    EXPECT_GE(p->distance, expected - tol);
                    continue;
                }
                EXPECT_NEAR(p->distance, expected, tol);
                // The tracked evaluation finds the same points and measures along the face's normal there.
                EXPECT_TRUE(p->EvaluateTracked());
                EXPECT_NEAR(length(p->secondPoint - p->firstPoint), expected, tol);
                EXPECT_NEAR(dot(p->secondPoint - p->firstPoint, p->normal), p->distance, 1e-9);
            }
        }
        return faces;
    }
};

TEST_F(SweptFacePairs, PointsAgainstCylinderAndCone)
{
    const auto everywhere = [](const Vector3&) { return true; };
    EXPECT_EQ(PointsAgainstFaces(*Cylinder(1.0, 2.0), Kind::RGKCylinder0, Kind::RGKCylinder1, 1e-7, everywhere), 1);

    RGK::Geometry::Line profile;
    ASSERT_EQ(RGK::Geometry::Line::CreateByTwoPoints(context(), {1.5, 0, -1}, {0.5, 0, 1}, profile), 0);
    ru::RotationWireframeData wireframe;
    RGK::Topols::Body cone;
    ASSERT_EQ(ru::make_rotation_surface_with_wireframe_data(context(), {profile},
                                                            {RGK::Math::Interval(0, std::sqrt(5.0))}, {0, 0, 0},
                                                            {0, 0, 1}, {}, 2 * std::numbers::pi, cone, wireframe),
              0);
    EXPECT_EQ(PointsAgainstFaces(*Place(cone), Kind::RGKRevolution0, Kind::RGKRevolution1, 1e-6, everywhere), 1);
}

TEST_F(SweptFacePairs, PointsAndLinesAgainstAnExtrudedSpline)
{
    const RGK::Topols::Body sheet = ExtrudedSplineSheet();
    const auto body = Place(sheet);
    ASSERT_EQ(body->faces.size(), 1u);
    // Beyond the ends of the sweep as well, where the nearest point may be a corner of the face.
    EXPECT_EQ(
        PointsAgainstFaces(*body, Kind::RGKExtrusion0, Kind::RGKExtrusion1, 1e-6, [](const Vector3&) { return true; }),
        1);

    const auto& face = body->faces.front();
    const RGK::Topols::Face kernelFace = body->faceMap.right.at(face);
    std::mt19937 random(23);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    // Segments on either side of the sheet, many of them beyond its ends or its profile's ends, where the nearest
    // points lie on the face's border or at the segment's ends: every pose meets the kernel's distance.
    int compared = 0;
    for (int k = 0; k < 60; ++k) {
        const Vector3 c{1.5 + 1.5 * unit(random), 1.2 * unit(random) + (unit(random) > 0 ? 1.5 : -1.5),
                        0.75 + unit(random)};
        const Vector3 h = Vector3{unit(random), 0.2 * unit(random), unit(random)} * 0.5;
        RGK::Topols::Edge edge;
        const auto line = Wire(c - h, c + h, edge);
        const GeometryPtr lineGeometry = line->edgeMap.left.begin()->second->geometry;
        auto p = Create(lineGeometry, face->geometry);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->FirstGeometry(), face->geometry);
        ASSERT_TRUE(p->Evaluate());
        const double expected = KernelDistance(Calculator::Entity(kernelFace), Calculator::Entity(edge));
        // The points lie on the face and on the segment, as the kernel measures them.
        EXPECT_LT(KernelDistance(kernelFace, p->firstPoint), 1e-9) << k;
        EXPECT_LT(KernelDistance(edge, p->secondPoint), 1e-9) << k;
        EXPECT_NEAR(length(p->secondPoint - p->firstPoint), p->distance, 1e-12) << k;
        if (expected > 1e-3) {
            EXPECT_NEAR(p->distance, expected, 1e-6 * expected) << k;
            ++compared;
        }
    }
    EXPECT_GT(compared, 40);
}

// A sphere r = 0.1 against the side of a kernel cylinder r = 0.2 (z in [-1, 1]): rho - 0.3 for its centre
// rho from the axis, signed in penetration however deep, taken in either order.
TEST_F(SweptFacePairs, SphereAgainstACylinderFace)
{
    const auto body = Cylinder(0.2, 2.0);
    GeometryPtr side;
    for (const auto& face : body->faces)
        if (face->geometry->Kind() == Kind::RGKCylinder0 || face->geometry->Kind() == Kind::RGKCylinder1)
            side = face->geometry;
    ASSERT_TRUE(side);
    auto frame = std::make_shared<CoordinateFrame>();
    const GeometryPtr sphere = Geometry::MakeBoundingSphere(frame, 0.1);
    const Vector3 radial = Vector3{0.6, 0.8, 0};
    for (const double rho : {0.45, 0.25, 0.1}) {
        frame->origin = Global(radial * rho + Vector3{0, 0, 0.3});
        auto p = Create(sphere, side);
        EXPECT_EQ(p->FirstGeometry(), side);
        ASSERT_TRUE(p->EvaluateTracked());
        EXPECT_NEAR(p->distance, rho - 0.3, 1e-9) << rho;
        PairTests::ExpectNear(p->normal, placement.axes * radial, 1e-9);
        ASSERT_TRUE(p->Evaluate());
        EXPECT_NEAR(p->distance, std::abs(std::abs(rho - 0.2) - 0.1), 1e-9) << rho;
    }
    // A capsule along z beside the face and beyond its end: the axis point's height is clamped to the face.
    frame->axes = placement.axes;
    auto capsule = std::make_shared<Geometry::SphereLine>(frame);
    capsule->radius = 0.05;
    capsule->halfAxis = {0, 0, 0.5};
    const GeometryPtr capsuleGeometry = capsule;
    frame->origin = Global(radial * 0.5);
    auto c = Create(capsuleGeometry, side);
    ASSERT_TRUE(c->EvaluateTracked());
    EXPECT_NEAR(c->distance, 0.25, 1e-6);
    frame->origin = Global(radial * 0.5 + Vector3{0, 0, 1.9});
    auto beyond = Create(capsuleGeometry, side);
    ASSERT_TRUE(beyond->EvaluateTracked());
    EXPECT_NEAR(beyond->distance, std::hypot(0.3, 0.4) - 0.05, 1e-5);
}

// A capsule of radius 0.2 through the side of the cylinder r = 1 (z in [-1, 1]): along the radius at angle 0.4,
// its axis from 0.3 inside its centre's distance c to 0.3 beyond; and across, along the chord 0.6 from the axis.
// The depth is that of the axis point farthest behind the side and the radius: the search of the distance
// between a face point and an axis point stops where the axis pierces the side, with the radius for the depth.
TEST_F(SweptFacePairs, CapsuleThroughACylinderFace)
{
    const auto body = Cylinder(1.0, 2.0);
    GeometryPtr side;
    for (const auto& face : body->faces)
        if (face->geometry->Kind() == Kind::RGKCylinder0 || face->geometry->Kind() == Kind::RGKCylinder1)
            side = face->geometry;
    ASSERT_TRUE(side);
    const Vector3 radial{std::cos(0.4), std::sin(0.4), 0}, across{-std::sin(0.4), std::cos(0.4), 0};
    struct Case {
        Vector3 centre;
        Vector3 halfAxis;
        double distance;
        Vector3 normal;
    };
    const Case cases[] = {
        {radial * 1.6, radial * 0.3, 0.1, radial},                  // apart
        {radial * 1.1, radial * 0.3, -0.4, radial},                 // through the side, 0.2 behind it
        {radial * 0.9, radial * 0.3, -0.6, radial},                 // 0.4 behind it
        {radial * 0.6 + across * 0.9, across * 0.9, -0.6, radial},  // along a chord, its end 0.6 from the axis
    };
    for (const Case& k : cases) {
        auto frame = std::make_shared<CoordinateFrame>();
        frame->axes = placement.axes;
        frame->origin = Global(k.centre + Vector3{0, 0, 0.2});
        auto capsule = std::make_shared<Geometry::SphereLine>(frame);
        capsule->radius = 0.2;
        capsule->length = 2 * length(k.halfAxis);
        capsule->halfAxis = k.halfAxis;
        auto p = Create(GeometryPtr(capsule), side);
        EXPECT_EQ(p->FirstGeometry(), side);
        ASSERT_TRUE(p->EvaluateTracked());
        EXPECT_NEAR(p->distance, k.distance, 1e-7) << k.distance;
        PairTests::ExpectNear(p->normal, placement.axes * k.normal, 1e-6);
        EXPECT_NEAR(dot(p->secondPoint - p->firstPoint, p->normal), p->distance, 1e-9);
    }
}

// A capsule of radius 0.2 along the outward normal (2, 0, 1) / sqrt 5 of the cone of revolution with the radius
// 1 - z / 2 (z in [-1, 1]) at its point (1, 0, 0), its axis from 0.3 before its centre at c along the normal to
// 0.3 beyond: apart, through the face and 0.1 behind it, the depth is that of the axis end behind the face.
TEST_F(SweptFacePairs, CapsuleThroughAConeFace)
{
    ru::RotationWireframeData wireframe;
    RGK::Geometry::Line slant;
    ASSERT_EQ(RGK::Geometry::Line::CreateByTwoPoints(context(), {1.5, 0, -1}, {0.5, 0, 1}, slant), 0);
    RGK::Topols::Body coneBody;
    ASSERT_EQ(ru::make_rotation_surface_with_wireframe_data(context(), {slant},
                                                            {RGK::Math::Interval(0, std::sqrt(5.0))}, {0, 0, 0},
                                                            {0, 0, 1}, {}, 2 * std::numbers::pi, coneBody, wireframe),
              0);
    const auto cone = Place(coneBody);
    GeometryPtr side;
    for (const auto& face : cone->faces)
        if (face->geometry->Kind() == Kind::RGKRevolution0 || face->geometry->Kind() == Kind::RGKRevolution1)
            side = face->geometry;
    ASSERT_TRUE(side);
    const Vector3 n = Vector3{2, 0, 1} * (1.0 / std::sqrt(5.0));
    for (const double c : {0.6, 0.2, -0.1}) {
        auto frame = std::make_shared<CoordinateFrame>();
        frame->axes = placement.axes;
        frame->origin = Global(Vector3{1, 0, 0} + n * c);
        auto capsule = std::make_shared<Geometry::SphereLine>(frame);
        capsule->radius = 0.2;
        capsule->length = 0.6;
        capsule->halfAxis = n * 0.3;
        auto p = Create(GeometryPtr(capsule), side);
        EXPECT_EQ(p->FirstGeometry(), side);
        ASSERT_TRUE(p->EvaluateTracked());
        EXPECT_NEAR(p->distance, c - 0.3 - 0.2, 1e-6) << c;
        EXPECT_NEAR(dot(p->normal, placement.axes * n), 1.0, 1e-9) << c;
        EXPECT_NEAR(dot(p->secondPoint - p->firstPoint, p->normal), p->distance, 1e-9);
    }
}

// Spheres around a cone of revolution against the kernel, and a sphere r = 0.2 circling a torus with its
// centre 0.08 beyond the outer equator, each step searching from the last.
TEST_F(SweptFacePairs, SpheresAgainstRevolutionFaces)
{
    auto revolve = [&](const RGK::Geometry::Curve& profile, const RGK::Math::Interval& interval) {
        ru::RotationWireframeData wireframe;
        RGK::Topols::Body body;
        EXPECT_EQ(ru::make_rotation_surface_with_wireframe_data(context(), {profile}, {interval}, {0, 0, 0}, {0, 0, 1},
                                                                {}, 2 * std::numbers::pi, body, wireframe),
                  0);
        return Place(body);
    };
    auto revolutionFace = [](const Topology::ContactRGKBody& body) -> std::shared_ptr<Topology::ContactFace> {
        for (const auto& face : body.faces)
            if (face->geometry->Kind() == Kind::RGKRevolution0 || face->geometry->Kind() == Kind::RGKRevolution1)
                return face;
        return nullptr;
    };
    RGK::Geometry::Line slant;
    ASSERT_EQ(RGK::Geometry::Line::CreateByTwoPoints(context(), {1.5, 0, -1}, {0.5, 0, 1}, slant), 0);
    const auto cone = revolve(slant, RGK::Math::Interval(0, std::sqrt(5.0)));
    const auto coneFace = revolutionFace(*cone);
    ASSERT_TRUE(coneFace);
    auto frame = std::make_shared<CoordinateFrame>();
    const GeometryPtr sphere = Geometry::MakeBoundingSphere(frame, 0.2);
    int compared = 0;
    for (const Vector3& x : Points(31, 40)) {
        frame->origin = x;
        const double expected = KernelDistance(cone->faceMap.right.at(coneFace), x) - 0.2;
        if (expected < 0.05)
            continue;
        auto p = Create(coneFace->geometry, sphere);
        ASSERT_TRUE(p->Evaluate());
        EXPECT_NEAR(p->distance, expected, 1e-6);
        ++compared;
    }
    EXPECT_GT(compared, 20);

    RGK::Geometry::Circle circle;
    ASSERT_EQ(RGK::Geometry::Circle::CreateByCenterAndRadius(context(), {2, 0, 0}, {0, 1, 0}, 0.5, circle), 0);
    const auto torus = revolve(circle, RGK::Math::Interval(0, 2 * std::numbers::pi));
    // Circles both ways: the face is a general one, measured by the general sphere pair.
    ASSERT_EQ(torus->faces.size(), 1u);
    const auto torusFace = torus->faces.front();
    EXPECT_EQ(torusFace->geometry->Kind(), Kind::RGKSurface);
    frame->origin = Global({2.58, 0, 0});
    auto p = Create(sphere, torusFace->geometry);
    for (int k = 0; k <= 72; ++k) {
        const double phi = 2 * std::numbers::pi * k / 72;
        frame->origin = Global({2.58 * std::cos(phi), 2.58 * std::sin(phi), 0});
        ASSERT_TRUE(p->EvaluateTracked()) << k;
        // The sheet's normal may point into the tube or out of it: the centre, 0.08 beyond the outer equator,
        // lies in front of the face or behind it accordingly.
        const Vector3 radial = placement.axes * Vector3{std::cos(phi), std::sin(phi), 0};
        const double side = dot(p->normal, radial) > 0 ? 1.0 : -1.0;
        EXPECT_NEAR(std::abs(dot(p->normal, radial)), 1.0, 1e-6);
        EXPECT_NEAR(p->distance, side * 0.08 - 0.2, 1e-6) << k;
    }
}

// Lines around a cylinder side and a cone of revolution against the kernel; a line crossing the cylinder,
// tracked to the depth of its deepest point.
TEST_F(SweptFacePairs, LinesAgainstCylinderAndCone)
{
    const auto cylinder = Cylinder(1.0, 2.0);
    RGK::Geometry::Line slant;
    ASSERT_EQ(RGK::Geometry::Line::CreateByTwoPoints(context(), {1.5, 0, -1}, {0.5, 0, 1}, slant), 0);
    ru::RotationWireframeData wireframe;
    RGK::Topols::Body coneBody;
    ASSERT_EQ(ru::make_rotation_surface_with_wireframe_data(context(), {slant},
                                                            {RGK::Math::Interval(0, std::sqrt(5.0))}, {0, 0, 0},
                                                            {0, 0, 1}, {}, 2 * std::numbers::pi, coneBody, wireframe),
              0);
    const auto cone = Place(coneBody);
    std::mt19937 random(41);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    int compared = 0;
    for (const auto& body : {cylinder, cone}) {
        for (const auto& face : body->faces) {
            const std::int32_t kind = face->geometry->Kind();
            if (kind < Kind::RGKRevolution0 || kind > Kind::RGKCylinder1)
                continue;
            for (int k = 0; k < 15; ++k) {
                Vector3 d{unit(random), unit(random), unit(random)};
                const Vector3 c = d * ((2.2 + 0.6 * (unit(random) + 1) / 2) / length(d));
                const Vector3 h = Vector3{unit(random), unit(random), unit(random)} * 0.4;
                RGK::Topols::Edge edge;
                const auto wire = Wire(c - h, c + h, edge);
                auto p = Create(wire->edgeMap.left.begin()->second->geometry, face->geometry);
                EXPECT_EQ(p->FirstGeometry(), face->geometry);
                ASSERT_TRUE(p->Evaluate());
                const double expected =
                    KernelDistance(Calculator::Entity(body->faceMap.right.at(face)), Calculator::Entity(edge));
                EXPECT_GE(p->distance, expected - 1e-9);
                EXPECT_NEAR(p->distance, expected, 1e-5 * (1 + expected)) << "line " << k << " of kind " << kind;
                ++compared;
            }
        }
    }
    EXPECT_EQ(compared, 30);

    // A line through the cylinder's side at x = 0.9 (0.1 deep at its middle), tracked from the start.
    GeometryPtr side;
    for (const auto& face : cylinder->faces)
        if (face->geometry->Kind() == Kind::RGKCylinder0 || face->geometry->Kind() == Kind::RGKCylinder1)
            side = face->geometry;
    RGK::Topols::Edge edge;
    const auto chord = Wire({0.9, -1, 0.2}, {0.9, 1, 0.2}, edge);
    auto p = Create(chord->edgeMap.left.begin()->second->geometry, side);
    p->trackingState = 2;
    ASSERT_TRUE(p->EvaluateTracked());
    EXPECT_NEAR(p->distance, -0.1, 1e-6);
    PairTests::ExpectNear(p->normal, placement.axes * Vector3{1, 0, 0}, 1e-5);
    EXPECT_FALSE(p->TrackNormal());
}

// Kernel sphere faces and sphere-shaped super-ellipsoids around a cylinder side, a cone of revolution and an
// extruded spline: the free search against the kernel's distance between the faces.
TEST_F(SweptFacePairs, SweepFacesAgainstSurfaces)
{
    RGK::Geometry::Line slant;
    ASSERT_EQ(RGK::Geometry::Line::CreateByTwoPoints(context(), {1.5, 0, -1}, {0.5, 0, 1}, slant), 0);
    ru::RotationWireframeData wireframe;
    RGK::Topols::Body coneBody;
    ASSERT_EQ(ru::make_rotation_surface_with_wireframe_data(context(), {slant},
                                                            {RGK::Math::Interval(0, std::sqrt(5.0))}, {0, 0, 0},
                                                            {0, 0, 1}, {}, 2 * std::numbers::pi, coneBody, wireframe),
              0);
    const RGK::Topols::Body sheet = ExtrudedSplineSheet();
    const auto bodies = {Cylinder(1.0, 2.0), Place(coneBody), Place(sheet)};

    std::mt19937 random(57);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    int compared = 0, classes = 0;
    for (const auto& body : bodies) {
        for (const auto& face : body->faces) {
            const std::int32_t kind = face->geometry->Kind();
            if (kind < Kind::RGKExtrusion0 || kind > Kind::RGKCylinder1)
                continue;
            ++classes;
            for (int k = 0; k < 8; ++k) {
                Vector3 c{1.5 * unit(random), 1.5 * unit(random), 0.75 * unit(random)};
                c = c + Vector3{0, 0, 0.75} * (kind <= Kind::RGKExtrusion1 ? 1.0 : 0.0);
                c = c + Vector3{c.x, c.y, 0} * (1.6 / std::hypot(c.x, c.y));
                RGK::Topols::Body ballBody;
                ASSERT_EQ(ru::make_sphere(context(), {c.x, c.y, c.z}, 0.3, ballBody), 0);
                const auto ball = Place(ballBody);
                const double expected = KernelDistance(Calculator::Entity(body->faceMap.right.at(face)),
                                                       Calculator::Entity(ball->faceMap.right.at(ball->faces.front())));
                if (expected < 1e-2)
                    continue;
                auto general = Create(ball->faces.front()->geometry, face->geometry);
                EXPECT_EQ(general->FirstGeometry(), face->geometry);
                ASSERT_TRUE(general->Evaluate());
                EXPECT_GE(general->distance, expected - 1e-9);
                EXPECT_NEAR(general->distance, expected, 1e-4 * (1 + expected))
                    << "kernel ball " << k << " of kind " << kind;
                ++compared;
                auto convex = Create(RoundBall(Global(c), 0.3), face->geometry);
                EXPECT_EQ(convex->FirstGeometry(), face->geometry);
                ASSERT_TRUE(convex->Evaluate());
                EXPECT_GE(convex->distance, expected - 1e-9);
                EXPECT_NEAR(convex->distance, expected, 1e-4 * (1 + expected))
                    << "round ball " << k << " of kind " << kind;
                ++compared;
            }
        }
    }
    EXPECT_EQ(classes, 3);
    EXPECT_GT(compared, 30);
}

// Spheres over an extruded spline whose nearest point lies in another basin of the profile than the start
// samples' best: the free search ended up to 0.4 too far.
TEST_F(SweptFacePairs, SpheresOverAnExtrudedSplineFromEveryBasin)
{
    const RGK::Topols::Body sheet = ExtrudedSplineSheet();
    const auto body = Place(sheet);
    ASSERT_EQ(body->faces.size(), 1u);
    const auto& face = body->faces.front();
    for (const Vector3& c :
         {Vector3{2.5788232997, 2.3809696382, 0.9222887603}, Vector3{0.3040504982, -3.0588142281, 0.7017223168},
          Vector3{2.1708608640, 1.0691452789, 1.3197467060}, Vector3{0.7455035982, -1.5845352580, 0.4880728164},
          Vector3{2.2172143179, 1.2987639952, 0.9152512780}}) {
        RGK::Topols::Body ballBody;
        ASSERT_EQ(ru::make_sphere(context(), {c.x, c.y, c.z}, 0.3, ballBody), 0);
        const auto ball = Place(ballBody);
        const double expected = KernelDistance(Calculator::Entity(body->faceMap.right.at(face)),
                                               Calculator::Entity(ball->faceMap.right.at(ball->faces.front())));
        auto general = Create(ball->faces.front()->geometry, face->geometry);
        ASSERT_TRUE(general->Evaluate());
        EXPECT_NEAR(general->distance, expected, 1e-4 * (1 + expected)) << c.x;
        auto convex = Create(RoundBall(Global(c), 0.3), face->geometry);
        ASSERT_TRUE(convex->Evaluate());
        EXPECT_NEAR(convex->distance, expected, 1e-4 * (1 + expected)) << c.x;
    }
}

// Eight threads, each evaluating its own searched pairs against one shared cylinder side and one shared rim
// circle: spheres and ellipsoids on the side, capsules and points at the rim. The results equal those of the
// serial run bit for bit.
TEST_F(SweptFacePairs, EightThreadsOnSharedKernelFaces)
{
    const auto body = Cylinder(1.0, 2.0);
    GeometryPtr side, rim;
    for (const auto& face : body->faces)
        if (face->geometry->Kind() == Kind::RGKCylinder0 || face->geometry->Kind() == Kind::RGKCylinder1)
            side = face->geometry;
    for (const auto& [k, e] : body->edgeMap.left)
        if (e->geometry->Kind() == Kind::RGKCurve && Local(e->geometry->PointAt(0.2)).z > 0)
            rim = e->geometry;
    ASSERT_TRUE(side && rim);
    constexpr int threads = 8, perThread = 4, steps = 30;
    struct Job {
        std::vector<std::shared_ptr<CoordinateFrame>> frames;
        std::vector<std::unique_ptr<ContactPair>> pairs;
        std::vector<double> results;
    };
    auto makeJobs = [&] {
        std::vector<Job> jobs(threads);
        for (auto& job : jobs) {
            for (int i = 0; i < perThread; ++i) {
                auto frame = std::make_shared<CoordinateFrame>();
                frame->axes = placement.axes;
                GeometryPtr g;
                if (i == 0) {
                    g = Geometry::MakeBoundingSphere(frame, 0.2);
                } else if (i == 1) {
                    auto e = std::make_shared<Geometry::SuperEllipsoid>(Kind::SuperEllipsoid, frame);
                    e->semiAxes = {0.2, 0.3, 0.1};
                    e->exponentU = e->exponentV = 1;
                    e->RebuildSolver();
                    g = e;
                } else if (i == 2) {
                    auto line = std::make_shared<Geometry::SphereLine>(frame);
                    line->radius = 0.1;
                    line->halfAxis = {0.2, 0.1, 0.2};
                    g = line;
                } else {
                    g = std::make_shared<Geometry::Point>(frame);
                }
                job.frames.push_back(frame);
                job.pairs.push_back(Create(g, i < 2 ? side : rim));
            }
        }
        return jobs;
    };
    auto run = [&](Job& job, int k) {
        for (int step = 0; step < steps; ++step) {
            for (std::size_t i = 0; i < job.pairs.size(); ++i) {
                const double a = 0.05 * step + 0.7 * k + 0.3 * i;
                const double z = i < 2 ? 0.3 * std::sin(2 * a) : 1.3;
                job.frames[i]->origin = Global({1.4 * std::cos(a), 1.4 * std::sin(a), z});
                ContactPair& p = *job.pairs[i];
                p.EvaluateTracked();
                job.results.insert(job.results.end(), {p.distance, p.firstPoint.x, p.firstPoint.y, p.firstPoint.z,
                                                       p.secondPoint.x, p.normal.z, double(p.inContact)});
            }
        }
    };
    std::vector<Job> serial = makeJobs();
    for (int k = 0; k < threads; ++k)
        run(serial[k], k);
    std::vector<Job> parallel = makeJobs();
    std::vector<std::thread> pool;
    for (int k = 0; k < threads; ++k)
        pool.emplace_back([&, k] { run(parallel[k], k); });
    for (auto& t : pool)
        t.join();
    for (int k = 0; k < threads; ++k) {
        ASSERT_EQ(serial[k].results.size(), parallel[k].results.size());
        for (std::size_t i = 0; i < serial[k].results.size(); ++i)
            ASSERT_EQ(std::memcmp(&serial[k].results[i], &parallel[k].results[i], sizeof(double)), 0) << k << " " << i;
    }
}

// An ellipsoid beside an extruded spline whose direction tracking fails (a normal along the extrusion, which
// no point of the face has) while the points face each other: the swap test holds, and the pair exchanges its
// surfaces. Exchanged, it measures from the ellipsoid (points, normal and the parameters of each side follow)
// and tracks as two general surfaces; its next free search puts the face first again.
TEST_F(SweptFacePairs, ConvexSurfaceAndExtrusionExchangeWhenTheNormalTurns)
{
    const RGK::Topols::Body sheet = ExtrudedSplineSheet();
    const auto body = Place(sheet);
    const GeometryPtr face = body->faces.front()->geometry;
    auto frame = std::make_shared<CoordinateFrame>();
    frame->origin = Global({1.0, 1.4, 0.7});
    auto ellipsoid = std::make_shared<Geometry::SuperEllipsoid>(Kind::SuperEllipsoid, frame);
    ellipsoid->semiAxes = {0.2, 0.3, 0.25};
    ellipsoid->exponentU = ellipsoid->exponentV = 1;
    ellipsoid->RebuildSolver();
    auto p = Create(GeometryPtr(ellipsoid), face);
    auto* pair = dynamic_cast<ParameterizedSurfaceParameterizedSurface*>(p.get());
    ASSERT_NE(pair, nullptr);
    ASSERT_TRUE(p->Evaluate());
    const double before = p->distance;
    EXPECT_GT(before, 0.0);
    const Vector3 onFace = p->firstPoint, onEllipsoid = p->secondPoint;
    const std::uint32_t changes = p->orderChanges;

    p->trackingFrame = Matrix3::FromAxis(0, placement.axes * Vector3{0, 0, 1});
    p->normalAngles[0] = p->normalAngles[1] = 0.0;
    EXPECT_FALSE(p->TrackNormal());
    EXPECT_TRUE(pair->geometriesSwapped);
    EXPECT_EQ(p->orderChanges, changes + 1);
    // The class still names the face first; the points lie on the ellipsoid first now.
    EXPECT_EQ(p->FirstGeometry(), face);
    EXPECT_EQ(p->SecondGeometry(), ellipsoid);
    EXPECT_EQ(p->CurrentFirstGeometry(), ellipsoid);
    EXPECT_EQ(p->CurrentSecondGeometry(), face);
    ParameterValues first, second;
    ASSERT_TRUE(p->ReadParameters(0, first) && p->ReadParameters(1, second));
    PairTests::ExpectNear(ellipsoid->PointAt(first[0], first[1]), onEllipsoid, 1e-9);
    PairTests::ExpectNear(dynamic_cast<const Geometry::ParameterizedSurface&>(*face).PointAt(second[0], second[1]),
                          onFace, 1e-9);

    // Tracked as two general surfaces: the gap measured along the ellipsoid's outward normal. One step of that
    // tracking, from the exchanged parameters, stops within a few tenths of a per cent of the gap (the general
    // pair's tracker tolerance); the free search below comes back to it exactly.
    ASSERT_TRUE(p->TrackParameters());
    EXPECT_NEAR(p->distance, before, 5e-3 * before);
    EXPECT_NEAR(length(p->secondPoint - p->firstPoint), p->distance, 1e-9);
    EXPECT_GT(dot(p->normal, p->secondPoint - p->firstPoint), 0.0);

    // The free search puts the face first again.
    ASSERT_TRUE(p->Evaluate());
    EXPECT_FALSE(pair->geometriesSwapped);
    EXPECT_EQ(p->CurrentFirstGeometry(), face);
    EXPECT_EQ(p->CurrentSecondGeometry(), ellipsoid);
    EXPECT_NEAR(p->distance, before, 1e-6);
}

// A point beside the wavy extruded spline whose profile search starts in a false local minimum: the plain
// local search stays there; with the periodic global check on, the next period's start search finds the
// nearest point.
TEST_F(SweptFacePairs, GlobalCheckLeavesAFalseMinimum)
{
    const RGK::Topols::Body sheet = ExtrudedSplineSheet();
    const auto body = Place(sheet);
    const GeometryPtr face = body->faces.front()->geometry;
    // At the point's height the profile has its nearest point at 0.36 (0.6045 away) and a false minimum near
    // 0.95 (1.5646 away).
    auto frame = std::make_shared<CoordinateFrame>();
    frame->origin = Global({1.5, 0.9, 0.7});
    const GeometryPtr point = std::make_shared<Geometry::Point>(frame);
    auto startFalse = [&](ContactPair& p) {
        auto& sp = dynamic_cast<ParameterizedSurfacePoint&>(p);
        ASSERT_TRUE(p.Evaluate());
        EXPECT_NEAR(p.distance, 0.6045, 1e-3);
        sp.SetParameters(face->Kind() == Kind::RGKExtrusion1 ? std::vector<double>{0.9525, sp.v}
                                                             : std::vector<double>{sp.u, 0.9525});
        ASSERT_TRUE(p.Evaluate());
        EXPECT_NEAR(p.distance, 1.5646, 1e-3);
    };
    auto plain = Create(point, face);
    startFalse(*plain);
    plain->AdvanceStep();
    ASSERT_TRUE(plain->Evaluate());
    EXPECT_NEAR(plain->distance, 1.5646, 1e-3);

    struct RestoreSettings {
        const CalcSettings saved = calcSettings();
        ~RestoreSettings() { calcSettings() = saved; }
    } restore;
    CalcSettings& settings = calcSettings();
    settings.is_check_global_minimum_distance = true;
    settings.n_global_minimum_check_time_step_factor = 2;
    auto checked = Create(point, face);
    startFalse(*checked);
    checked->AdvanceStep();
    ASSERT_TRUE(checked->Evaluate());
    EXPECT_NEAR(checked->distance, 1.5646, 1e-3);
    checked->AdvanceStep();
    ASSERT_TRUE(checked->Evaluate());
    EXPECT_NEAR(checked->distance, 0.6045, 1e-3);
}

// The side of a cylinder r = 0.1, h = 0.4 lying over a plane face parallel to its axis, apart by a gap, followed
// over several evaluations: the height over the side stays the gap all along the axis and past its ends, and the
// tracked point ran along it, off the end of the side (0.7 m off for a gap of 1 mm). The points lie at the middle
// of the side's line facing the plane, as a sphere-line's do, the plane's point the foot of the cylinder's.
TEST_F(SweptFacePairs, ACylinderSideOverAPlaneKeepsItsPointsOnTheSide)
{
    const double r = 0.1, h = 0.4;
    for (const double gap : {1e-4, 1e-3, 4e-3}) {
        SCOPED_TRACE(gap);
        const auto cylinder = Cylinder(r, h);
        GeometryPtr side;
        for (const auto& f : cylinder->faces) {
            if (f->geometry->Kind() == Kind::RGKCylinder0 || f->geometry->Kind() == Kind::RGKCylinder1)
                side = f->geometry;
        }
        ASSERT_TRUE(side);
        // The box's face x = -r - gap, facing +x.
        const auto box = Box({-r - gap - 1.0, -2, -2}, {1.0, 4, 4});
        GeometryPtr face;
        for (const auto& f : box->faces) {
            auto* plane = dynamic_cast<Geometry::RGKPlane*>(f->geometry.get());
            if (plane && length(plane->GlobalNormal() - placement.axes * Vector3{1, 0, 0}) < 1e-9)
                face = f->geometry;
        }
        ASSERT_TRUE(face);
        auto p = Create(side, face);
        ASSERT_EQ(p->FirstGeometry(), side);
        for (int k = 0; k < 6; ++k) {
            ASSERT_TRUE(p->EvaluateTracked()) << k;
            EXPECT_NEAR(p->distance, gap, 1e-9) << k;
            const Vector3 a = Local(p->firstPoint), b = Local(p->secondPoint);
            EXPECT_LE(std::abs(a.z), h / 2 + 1e-9) << k;
            EXPECT_NEAR(a.x, -r, 1e-9) << k;
            EXPECT_NEAR(b.x, -r - gap, 1e-9) << k;
            EXPECT_NEAR(b.y, a.y, 1e-5) << k;
            EXPECT_NEAR(b.z, a.z, 1e-9) << k;
            if (k > 0) {
                // Tracked: at the middle, straight over the plane.
                EXPECT_NEAR(a.z, 0.0, 1e-9) << k;
                EXPECT_NEAR(a.y, 0.0, 1e-9) << k;
                EXPECT_NEAR(b.y, 0.0, 1e-9) << k;
            }
        }
        EXPECT_GT(p->trackingState, 0);
    }
}

// A solid spun from a rectangle (a cylinder of radius 0.2 and height 0.3 whose ends are discs of revolution) stands
// on a box's top, lowered through the tracked evaluation until its bottom disc, square to the top, lies 1e-4 deep.
// The disc touches the top at its centre, straight under the axis: the height is the same over the whole disc, and
// the point found lay anywhere on it (a spun solid standing on its base rocked on that lever, a spun cone fell over
// and through the plane). Where the profile meets the axis the disc has the normal of the rest of it (the kernel
// has none there, and the search stopped on the exception).
TEST_F(SweptFacePairs, AFlatEndOfASpunSolidOnAPlaneTouchesAtItsCentre)
{
    const double r = 0.2, h = 0.3, depth = 1e-4;
    RGK::Geometry::Line bottom, side, top;
    ASSERT_EQ(RGK::Geometry::Line::CreateByTwoPoints(context(), {0, 0, 0}, {r, 0, 0}, bottom), 0);
    ASSERT_EQ(RGK::Geometry::Line::CreateByTwoPoints(context(), {r, 0, 0}, {r, 0, h}, side), 0);
    ASSERT_EQ(RGK::Geometry::Line::CreateByTwoPoints(context(), {r, 0, h}, {0, 0, h}, top), 0);
    ru::RotationWireframeData wireframe;
    RGK::Topols::Body spun;
    ASSERT_EQ(ru::make_rotation_surface_with_wireframe_data(
                  context(), {bottom, side, top},
                  {RGK::Math::Interval(0, r), RGK::Math::Interval(0, h), RGK::Math::Interval(0, r)}, {0, 0, 0},
                  {0, 0, 1}, {}, 2 * std::numbers::pi, spun, wireframe),
              0);
    const auto box = Box({-2, -2, -1}, {4, 4, 1});
    GeometryPtr plane;
    for (const auto& f : box->faces) {
        auto* p = dynamic_cast<Geometry::RGKPlane*>(f->geometry.get());
        if (p && length(p->GlobalNormal() - placement.axes * Vector3{0, 0, 1}) < 1e-9)
            plane = f->geometry;
    }
    ASSERT_TRUE(plane);
    const Vector3 up = placement.axes * Vector3{0, 0, 1};
    // The solid's base at the given height over the top, its axis at local (0.05, -0.1).
    auto pose = [&](double height) {
        CoordinateFrame f;
        f.axes = placement.axes;
        f.origin = Global({0.05, -0.1, height});
        return f;
    };
    const auto solid = Topology::MakeRGKBodyTopology(spun, pose(1e-3));
    ASSERT_TRUE(solid);
    // The bottom disc: the face of revolution whose normal looks down.
    GeometryPtr disc;
    for (const auto& f : solid->faces) {
        const auto* face = f->geometry->AsParameterizedSurface();
        const std::int32_t kind = f->geometry->Kind();
        if ((kind == Kind::RGKRevolution0 || kind == Kind::RGKRevolution1) &&
            dot(face->NormalAt(0.5 * (face->uRange.lo + face->uRange.hi), 0.5 * (face->vRange.lo + face->vRange.hi)),
                up) < -0.99)
            disc = f->geometry;
    }
    ASSERT_TRUE(disc);
    auto p = Create(plane, disc);
    ASSERT_EQ(p->FirstGeometry(), disc);
    for (int k = 0; k <= 20; ++k) {
        solid->SetPlacement(pose(1e-3 - (1e-3 + depth) * k / 20));
        ASSERT_TRUE(p->EvaluateTracked()) << k;
    }
    EXPECT_EQ(p->trackingState, 2);
    EXPECT_TRUE(p->inContact);
    PairTests::ExpectNear(p->normal, -up, 1e-12);
    EXPECT_NEAR(p->distance, -depth, 1e-15);
    // The disc's centre, on the axis, and the top's point straight over it.
    PairTests::ExpectNear(p->firstPoint, Global({0.05, -0.1, -depth}), 1e-12);
    PairTests::ExpectNear(p->secondPoint, Global({0.05, -0.1, 0}), 1e-12);
    // Where the profile meets the axis the disc has the normal of the rest of it.
    const auto* surface = disc->AsParameterizedSurface();
    const Vector3 atAxis = surface->NormalAt(surface->uRange.lo, surface->vRange.lo);
    const Vector3 atMiddle = surface->NormalAt(surface->uRange.lo, 0.5 * (surface->vRange.lo + surface->vRange.hi));
    PairTests::ExpectNear(atAxis, atMiddle, 1e-9);
}

// The same spun solid tilted by 1 mrad about its base's x axis, lowered through the tracked evaluation until the
// lowest point of its bottom disc's rim lies 1e-4 deep. Over a tilted flat disc the height falls linearly towards
// that rim point, where the deepest point lies; the tracking stopped short of it on the disc (here 0.2 m short and
// 2e-4 above the plane).
TEST_F(SweptFacePairs, ATiltedFlatEndOfASpunSolidOnAPlaneTouchesAtItsLowestRimPoint)
{
    const double r = 0.2, h = 0.3, depth = 1e-4, tilt = 1e-3;
    RGK::Geometry::Line bottom, side, top;
    ASSERT_EQ(RGK::Geometry::Line::CreateByTwoPoints(context(), {0, 0, 0}, {r, 0, 0}, bottom), 0);
    ASSERT_EQ(RGK::Geometry::Line::CreateByTwoPoints(context(), {r, 0, 0}, {r, 0, h}, side), 0);
    ASSERT_EQ(RGK::Geometry::Line::CreateByTwoPoints(context(), {r, 0, h}, {0, 0, h}, top), 0);
    ru::RotationWireframeData wireframe;
    RGK::Topols::Body spun;
    ASSERT_EQ(ru::make_rotation_surface_with_wireframe_data(
                  context(), {bottom, side, top},
                  {RGK::Math::Interval(0, r), RGK::Math::Interval(0, h), RGK::Math::Interval(0, r)}, {0, 0, 0},
                  {0, 0, 1}, {}, 2 * std::numbers::pi, spun, wireframe),
              0);
    const auto box = Box({-2, -2, -1}, {4, 4, 1});
    GeometryPtr plane;
    for (const auto& f : box->faces) {
        auto* p = dynamic_cast<Geometry::RGKPlane*>(f->geometry.get());
        if (p && length(p->GlobalNormal() - placement.axes * Vector3{0, 0, 1}) < 1e-9)
            plane = f->geometry;
    }
    ASSERT_TRUE(plane);
    const Vector3 up = placement.axes * Vector3{0, 0, 1};
    // Turned about the base's x axis: its y axis rises by the tilt, so the rim point at -y is the lowest.
    const Matrix3 turn{{1, 0, 0, 0, std::cos(tilt), -std::sin(tilt), 0, std::sin(tilt), std::cos(tilt)}};
    const Vector3 lowest = turn * Vector3{0, -r, 0};
    // The base's centre at the given height over the top, its axis at local (0.05, -0.1).
    auto pose = [&](double height) {
        CoordinateFrame f;
        f.axes = placement.axes * turn;
        f.origin = Global({0.05, -0.1, height});
        return f;
    };
    const double last = -lowest.z - depth;
    const auto solid = Topology::MakeRGKBodyTopology(spun, pose(1e-3));
    ASSERT_TRUE(solid);
    GeometryPtr disc;
    for (const auto& f : solid->faces) {
        const auto* face = f->geometry->AsParameterizedSurface();
        const std::int32_t kind = f->geometry->Kind();
        if ((kind == Kind::RGKRevolution0 || kind == Kind::RGKRevolution1) &&
            dot(face->NormalAt(0.5 * (face->uRange.lo + face->uRange.hi), 0.5 * (face->vRange.lo + face->vRange.hi)),
                up) < -0.99)
            disc = f->geometry;
    }
    ASSERT_TRUE(disc);
    auto p = Create(plane, disc);
    ASSERT_EQ(p->FirstGeometry(), disc);
    for (int k = 0; k <= 20; ++k) {
        solid->SetPlacement(pose(1e-3 - (1e-3 - last) * k / 20));
        ASSERT_TRUE(p->EvaluateTracked()) << k;
    }
    EXPECT_TRUE(p->inContact);
    // Measured along the disc's normal.
    EXPECT_NEAR(p->distance, -depth * std::cos(tilt), 1e-15);
    // The rim's lowest point, and the top's point straight over it.
    const Vector3 rim = Vector3{0.05, -0.1, last} + lowest;
    PairTests::ExpectNear(p->firstPoint, Global(rim), 1e-9);
    PairTests::ExpectNear(p->secondPoint, Global({rim.x, rim.y, 0}), 1e-9);
}

// A kernel cylinder of radius 0.2 along x over [-0.3, 0.3], its axis at y = -0.9, z = 0.05, below the face
// y = -0.5 of the nearly sharp box, the super-ellipsoid of semi-axes (1, 0.5, 0.3) and exponents 0.1, flat to 1e-8
// there: its side lies 0.2 from the face along its whole length, the points at y = -0.7 and y = -0.5 with z = 0.05.
// The search stalled where the box's angles bunch up at its face centre, 0.2007 apart.
TEST_F(SweptFacePairs, CylinderSideBelowAFaceOfANearlySharpBox)
{
    auto frame = std::make_shared<CoordinateFrame>(placement);
    auto shape = std::make_shared<Geometry::SuperEllipsoid>(Kind::SuperEllipsoid, frame);
    shape->semiAxes = {1, 0.5, 0.3};
    shape->exponentU = shape->exponentV = 0.1;
    shape->RebuildSolver();
    const GeometryPtr box = shape;
    RGK::Topols::Body body;
    ASSERT_EQ(ru::make_cylinder(context(), RGK::Math::LCS3D({-0.3, -0.9, 0.05}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}), 0.2,
                                0.6, body),
              0);
    const auto cylinder = Place(body);
    GeometryPtr side;
    for (const auto& face : cylinder->faces)
        if (face->geometry->Kind() == Kind::RGKCylinder0 || face->geometry->Kind() == Kind::RGKCylinder1)
            side = face->geometry;
    ASSERT_TRUE(side);
    auto p = Create(side, box);
    ASSERT_TRUE(p);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(p->Evaluate());
        EXPECT_NEAR(p->distance, 0.2, 1e-6);
        const bool boxFirst = p->CurrentFirstGeometry() == box;
        const Vector3 onBox = Local(boxFirst ? p->firstPoint : p->secondPoint);
        const Vector3 onSide = Local(boxFirst ? p->secondPoint : p->firstPoint);
        EXPECT_NEAR(onBox.y, -0.5, 1e-6);
        EXPECT_NEAR(onSide.y, -0.7, 1e-6);
        EXPECT_NEAR(onSide.z, 0.05, 1e-3);
    }
}

}  // namespace

// A sphere whose centre went NaN (a diverged body) has no nearest point on any face: the closed-form plane and
// cylinder-side pairs answer false, as the searched faces do, rather than true with a NaN distance that the
// callers would take for a measurement. Brought back to a finite centre, the same pairs measure again: on the
// cylinder of radius 0.2 and z in [-1, 1], a sphere of radius 0.1 0.5 from the axis is 0.2 from the side, and
// one 0.5 above the top (near the axis) 0.4 from it.
TEST_F(SweptFacePairs, SphereWithANaNCentreIsNotMeasuredByTheClosedFormFaces)
{
    const auto body = Cylinder(0.2, 2.0);
    GeometryPtr side, top;
    for (const auto& face : body->faces) {
        const std::int32_t kind = face->geometry->Kind();
        auto* plane = dynamic_cast<Geometry::RGKPlane*>(face->geometry.get());
        if (kind == Kind::RGKCylinder0 || kind == Kind::RGKCylinder1)
            side = face->geometry;
        else if (plane && length(plane->GlobalNormal() - placement.axes * Vector3{0, 0, 1}) < 1e-9)
            top = face->geometry;
    }
    ASSERT_TRUE(side && top);
    auto frame = std::make_shared<CoordinateFrame>();
    const GeometryPtr sphere = Geometry::MakeBoundingSphere(frame, 0.1);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const GeometryPtr& face : {side, top}) {
        auto p = Create(sphere, face);
        for (const Vector3& c : {Vector3{nan, 0, 0.3}, Vector3{0.5, nan, 0.3}, Vector3{0.5, 0, nan}}) {
            frame->origin = c;
            EXPECT_FALSE(p->Evaluate()) << face->Kind() << " " << c.x << " " << c.y << " " << c.z;
            EXPECT_FALSE(p->EvaluateTracked()) << face->Kind() << " " << c.x << " " << c.y << " " << c.z;
        }
        frame->origin = Global(face == side ? Vector3{0.5, 0, 0.3} : Vector3{0.1, 0, 1.5});
        const double expected = face == side ? 0.2 : 0.4;
        ASSERT_TRUE(p->Evaluate());
        EXPECT_NEAR(p->distance, expected, 1e-9) << face->Kind();
        ASSERT_TRUE(p->EvaluateTracked());
        EXPECT_NEAR(p->distance, expected, 1e-9) << face->Kind();
    }
}
