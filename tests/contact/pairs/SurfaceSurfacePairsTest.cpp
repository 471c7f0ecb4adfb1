// Two surfaces: kernel sphere faces, kernel plane faces and convex analytic surfaces against closed forms
// (sphere distances, the support function of super-ellipsoids), in free search and while tracking into
// penetration; the order the classes fix and the swap back.
#include "contact/pairs/SurfaceSurfacePairs.h"

#include <gtest/gtest.h>

#include <cmath>

#include "KernelPairFixture.h"
#include "base/Rotation.h"
#include "contact/geometry/SphereLine.h"
#include "contact/pairs/PairDispatch.h"

namespace {

using namespace Mekvora::Contact;
using namespace Mekvora::Contact::GeometryPair;
using PairTests::ExpectNear;
namespace Kind = Geometry::GeometryKind;

class SurfaceSurface : public PairTests::KernelPairs {
protected:
    std::shared_ptr<Topology::ContactRGKBody> SphereBody(const Vector3& centre, double r) const
    {
        RGK::Topols::Body body;
        EXPECT_EQ(ru::make_sphere(context(), {centre.x, centre.y, centre.z}, r, body), 0);
        return Place(body);
    }

    // The face of a body whose outward normal is the given body direction.
    GeometryPtr FaceTowards(const Topology::ContactRGKBody& body, const Vector3& direction) const
    {
        for (const auto& f : body.faces) {
            auto* plane = dynamic_cast<Geometry::RGKPlane*>(f->geometry.get());
            if (plane && length(plane->GlobalNormal() - placement.axes * direction) < 1e-9)
                return f->geometry;
        }
        ADD_FAILURE() << "no such face";
        return nullptr;
    }

    // The super-ellipsoid sum |x/a|^p + |y/b|^p + |z/c|^p = 1 (both exponents 2/p) at the frame.
    static std::shared_ptr<Geometry::SuperEllipsoid> LpBall(std::shared_ptr<CoordinateFrame> frame, const Vector3& a,
                                                            double exponent, std::int32_t kind = Kind::SuperEllipsoid)
    {
        std::shared_ptr<Geometry::SuperEllipsoid> s;
        if (kind == Kind::Box)
            s = std::make_shared<Geometry::Box>(kind, frame);
        else if (kind == Kind::Cylinder)
            s = std::make_shared<Geometry::Cylinder>(kind, frame);
        else
            s = std::make_shared<Geometry::SuperEllipsoid>(kind, frame);
        s->semiAxes = a;
        s->exponentU = s->exponentV = exponent;
        s->RebuildSolver();
        return s;
    }

    // The support value max x . n of that shape, n in the shape's own axes: the dual norm of (a_i n_i).
    static double Support(const Vector3& a, double exponent, const Vector3& n)
    {
        const double p = 2.0 / exponent, q = p / (p - 1.0);
        return std::pow(std::pow(std::abs(a.x * n.x), q) + std::pow(std::abs(a.y * n.y), q) +
                            std::pow(std::abs(a.z * n.z), q),
                        1.0 / q);
    }

    static void ExpectConsistent(const ContactPair& p)
    {
        EXPECT_NEAR(length(p.normal), 1.0, 1e-9);
        EXPECT_NEAR(dot(p.secondPoint - p.firstPoint, p.normal), p.distance, 1e-9);
    }
};

TEST_F(SurfaceSurface, KernelSpheresApartAndTrackedIntoPenetration)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const auto a = SphereBody({0, 0, 0}, 0.5);
    for (int k = 0; k < 15; ++k) {
        Vector3 d{unit(random), unit(random), unit(random)};
        const Vector3 c = d * ((1.0 + 0.8 * (unit(random) + 1)) / length(d));
        const auto b = SphereBody(c, 0.3);
        auto p = Create(a->faces.front()->geometry, b->faces.front()->geometry);
        ASSERT_NE(dynamic_cast<ParameterizedSurfaceParameterizedSurface*>(p.get()), nullptr);
        ASSERT_TRUE(p->Evaluate());
        EXPECT_NEAR(p->distance, length(c) - 0.8, 1e-6);
        EXPECT_NEAR(length(Local(p->firstPoint)), 0.5, 1e-9);
        EXPECT_NEAR(length(Local(p->secondPoint) - c), 0.3, 1e-9);
    }
    // The second sphere approaches along e and sinks in by 0.05.
    const auto b = SphereBody({0, 0, 0}, 0.3);
    const Vector3 e = Vector3{0.48, 0.6, 0.64};
    auto p = Create(a->faces.front()->geometry, b->faces.front()->geometry);
    bool tracked = false;
    for (double k = 0.83; k > 0.749; k -= 0.002) {
        CoordinateFrame moved = placement;
        moved.origin = Global(e * k);
        b->SetPlacement(moved);
        ASSERT_TRUE(p->EvaluateTracked()) << k;
        tracked = tracked || p->trackingState == 1;
        EXPECT_NEAR(p->distance, p->trackingState == 0 ? std::abs(k - 0.8) : k - 0.8, 1e-6) << k;
        if (p->trackingState != 0)
            ExpectConsistent(*p);
    }
    EXPECT_TRUE(tracked);
    EXPECT_TRUE(p->inContact);
}

// A kernel sphere face beside an analytic cylinder r = 0.4, half-length 1 (its side is exact at mid-height);
// the cylinder given first is stored second.
TEST_F(SurfaceSurface, GeneralFaceAndConvexSurface)
{
    const auto ball = SphereBody({1.1, 0.2, 0}, 0.3);
    auto frame = std::make_shared<CoordinateFrame>(placement);
    auto cylinder = LpBall(frame, {0.4, 0.4, 1.0}, 1.0, Kind::Cylinder);
    cylinder->exponentV = 0.1;
    cylinder->RebuildSolver();
    const GeometryPtr face = ball->faces.front()->geometry;
    auto p = Create(GeometryPtr(cylinder), face);
    auto* pair = dynamic_cast<ParameterizedSurfaceConvexSurface*>(p.get());
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(p->FirstGeometry(), face);
    EXPECT_EQ(p->SecondGeometry(), cylinder);
    // The free search of this class runs the fine simplex alone: the distance is good to its tolerance, the
    // normal to the parameters that tolerance leaves.
    ASSERT_TRUE(p->Evaluate());
    EXPECT_NEAR(p->distance, std::hypot(1.1, 0.2) - 0.7, 1e-5);
    ExpectNear(p->normal, -(placement.axes * Vector3{1.1, 0.2, 0}) * (1.0 / std::hypot(1.1, 0.2)), 1e-2);
    // A swap that a tracking step made is undone by the next free search.
    pair->SwapGeometries();
    pair->geometriesSwapped = true;
    EXPECT_EQ(p->FirstGeometry(), p->SecondGeometry());
    ASSERT_TRUE(p->Evaluate());
    EXPECT_FALSE(pair->geometriesSwapped);
    EXPECT_EQ(p->FirstGeometry(), face);
    EXPECT_NEAR(p->distance, std::hypot(1.1, 0.2) - 0.7, 1e-5);
}

// Two convex surfaces through the direction search: spheres apart and overlapping, the distance |c| - 0.8 along
// the line of the centres; the start search sets the tracking frame along the line between the points.
TEST_F(SurfaceSurface, ConvexSurfacesAlongTheDirection)
{
    auto frameA = std::make_shared<CoordinateFrame>();
    auto frameB = std::make_shared<CoordinateFrame>();
    frameA->origin = {0.2, -0.1, 0.4};
    const auto a = LpBall(frameA, {0.5, 0.5, 0.5}, 1.0);
    const auto b = LpBall(frameB, {0.3, 0.3, 0.3}, 1.0);
    std::mt19937 random(9);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int k = 0; k < 20; ++k) {
        Vector3 d{unit(random), unit(random), unit(random)};
        d = d * (1.0 / length(d));
        const double gap = 0.3 * unit(random);
        frameB->origin = frameA->origin + d * (0.8 + gap);
        auto p = Create(GeometryPtr(a), GeometryPtr(b));
        ASSERT_NE(dynamic_cast<ConvexSurfaceConvexSurface*>(p.get()), nullptr);
        EXPECT_EQ(p->trackingState, 1);
        ASSERT_TRUE(p->EvaluateTracked());
        EXPECT_EQ(p->trackingState, 1);
        EXPECT_NEAR(p->distance, gap, 1e-6) << k;
        ExpectNear(p->normal, d, 1e-5);
        ExpectConsistent(*p);
    }
    // Overlapping poses where the start search ends on the circle where the spheres cross: the direction
    // between its points is no start for the direction search, which then stopped 0.5 too deep.
    struct Pose {
        Vector3 direction;
        double gap;
    };
    for (const Pose& pose : {Pose{{-0.5282435997, -0.7921456024, 0.3057188970}, -0.2881077967},
                             Pose{{0.6613923923, -0.5920748315, 0.4604427187}, -0.0181588675},
                             Pose{{-0.6383739031, -0.7671419116, -0.0630241808}, -0.0922830173}}) {
        const Vector3 d = pose.direction * (1.0 / length(pose.direction));
        frameB->origin = frameA->origin + d * (0.8 + pose.gap);
        auto p = Create(GeometryPtr(a), GeometryPtr(b));
        ASSERT_TRUE(p->EvaluateTracked());
        EXPECT_NEAR(p->distance, pose.gap, 1e-6) << pose.gap;
        ExpectNear(p->normal, d, 1e-5);
        ExpectConsistent(*p);
    }
    frameB->origin = frameA->origin + Vector3{0, 1.5, 0};
    ConvexSurfaceConvexSurface apart(a, b);
    apart.normalAngles[0] = 0.3;
    ASSERT_TRUE(apart.FindStartPoint());
    ExpectNear(apart.trackingFrame * Vector3{1, 0, 0},
               (apart.secondPoint - apart.firstPoint) * (1.0 / length(apart.secondPoint - apart.firstPoint)), 1e-12);
    EXPECT_EQ(apart.normalAngles[0], 0.0);
}

// Two rounded cylinders, radius 1 and half length 2 along z, radius 0.5 and half length 1.5, the profiles
// |rho/r|^4 + |z/c|^4 = 1: side by side with their middles level, the gap is the axes' distance less both radii;
// crossed, the second along x through (0, 1.5 + gap, 0.3), the nearest points lie in the plane x = 0, where the
// second's section is the circle of radius 0.5 about (1.5 + gap, 0.3) and the first's the profile
// (rho(z), z) = ((1 - (z/2)^4)^(1/4), z): the gap is the least distance of that centre from the profile less 0.5,
// found by golden section. The same at a thousandth of the size: the direction search measured its distances
// against the tolerance of metres and gave half the gap between the millimetre cylinders crossed.
TEST_F(SurfaceSurface, RoundedCylindersSideBySideAndCrossedAtAnySize)
{
    const double halfTurn = std::acos(-1.0) / 2;
    const Matrix3 alongX{
        {std::cos(halfTurn), 0, std::sin(halfTurn), 0, 1, 0, -std::sin(halfTurn), 0, std::cos(halfTurn)}};
    for (const double scale : {1.0, 1e-3}) {
        for (const bool crossed : {false, true}) {
            for (const double gap : {0.2, 0.0, -0.2}) {
                auto frameA = std::make_shared<CoordinateFrame>();
                auto frameB = std::make_shared<CoordinateFrame>();
                frameA->axes = placement.axes;
                frameA->origin = placement.origin;
                const double height = crossed ? 0.3 : 0.0;
                frameB->axes = crossed ? placement.axes * alongX : placement.axes;
                frameB->origin = Global(Vector3{0, 1.5 + gap, height} * scale);
                const auto a = LpBall(frameA, Vector3{1, 1, 2} * scale, 0.5, Kind::Cylinder);
                const auto b = LpBall(frameB, Vector3{0.5, 0.5, 1.5} * scale, 0.5, Kind::Cylinder);
                a->exponentU = b->exponentU = 1.0;
                auto profile = [](double z) { return std::pow(1 - std::pow(z / 2, 4), 0.25); };
                auto fromCentre = [&](double z) { return std::hypot(1.5 + gap - profile(z), z - height); };
                double lo = -1, hi = 1;
                for (int i = 0; i < 200; ++i) {
                    const double g = (std::sqrt(5.0) - 1) / 2, c = hi - g * (hi - lo), d = lo + g * (hi - lo);
                    if (fromCentre(c) < fromCentre(d))
                        hi = d;
                    else
                        lo = c;
                }
                const double z = 0.5 * (lo + hi);
                const double expected = fromCentre(z) - 0.5;
                const Vector3 across =
                    placement.axes * (Vector3{0, 1.5 + gap - profile(z), height - z} * (1.0 / fromCentre(z)));
                for (const bool aFirst : {true, false}) {
                    auto p = aFirst ? Create(GeometryPtr(a), GeometryPtr(b)) : Create(GeometryPtr(b), GeometryPtr(a));
                    ASSERT_TRUE(p->EvaluateTracked());
                    EXPECT_NEAR(p->distance, expected * scale, 1e-6 * scale) << scale << " " << crossed << " " << gap;
                    ExpectNear(p->normal, aFirst ? across : -across, 1e-5);
                    ExpectConsistent(*p);
                }
            }
        }
    }
}

// An ellipsoid and a rounded box (exponent 0.5) turned and sinking into a kernel plane face: the depth is
// the height of the centre less the support value of the shape along the plane's normal.
TEST_F(SurfaceSurface, EllipsoidAndRoundedBoxIntoAPlane)
{
    const auto box = Box({-3, -3, -1}, {6, 6, 1});
    const GeometryPtr top = FaceTowards(*box, {0, 0, 1});
    auto frame = std::make_shared<CoordinateFrame>();
    frame->axes = Matrix3::FromAxis(0, Vector3{1, 2, 3} * (1.0 / std::sqrt(14.0))) * placement.axes;
    const Vector3 up = placement.axes * Vector3{0, 0, 1};
    const Vector3 upInShape = frame->axes.transposed() * up;
    struct Case {
        Vector3 semiAxes;
        double exponent;
        std::int32_t kind;
    };
    for (const Case& c : {Case{{0.3, 0.5, 0.2}, 1.0, Kind::SuperEllipsoid}, Case{{0.3, 0.4, 0.2}, 0.5, Kind::Box}}) {
        const auto shape = LpBall(frame, c.semiAxes, c.exponent, c.kind);
        const double reach = Support(c.semiAxes, c.exponent, -upInShape);
        auto p = Create(GeometryPtr(shape), top);
        ASSERT_NE(dynamic_cast<RGKPlaneConvexSurface*>(p.get()), nullptr);
        EXPECT_EQ(p->FirstGeometry(), top);
        // Already tracking, as after a free search that found the shape within the tracking distance: the
        // plane's closed form follows the shape down.
        p->trackingState = 1;
        p->trackingFrame = Matrix3::FromAxis(0, up);
        for (double h = reach + 0.004; h > reach - 0.05; h -= 0.002) {
            frame->origin = Global({0.1, -0.2, h});
            ASSERT_TRUE(p->EvaluateTracked()) << h;
            EXPECT_EQ(p->trackingState, 1);
            EXPECT_NEAR(p->distance, h - reach, 1e-9) << h;
        }
        EXPECT_TRUE(p->inContact);
        EXPECT_NEAR(p->distance, -0.05, 2e-3);
        ExpectConsistent(*p);
        ExpectNear(p->normal, up, 1e-12);
    }
}

// A rounded floor box (semi-axes 0.5, 0.5, 0.1, exponent 0.5) raised in twenty steps into a kernel cube of 0.2 m
// standing over its middle at z = 0, until its top stands h above the cube's bottom. The floor crosses the lower
// strip of the cube's side faces; the floor's point opposed to a side face's normal is its far side, beyond the
// face, 0.6 m behind its plane: a side face has no depth (its bottom edge and the bottom face carry the contact),
// and the bottom face is h deep.
TEST_F(SurfaceSurface, ARoundedFloorBoxRaisedIntoAKernelCube)
{
    auto frame = std::make_shared<CoordinateFrame>();
    frame->axes = placement.axes;
    const auto floor = LpBall(frame, {0.5, 0.5, 0.1}, 0.5, Kind::Box);
    const auto cube = Box({-0.1, -0.1, 0}, {0.2, 0.2, 0.2});
    for (const double to : {5e-5, 1e-4, 1e-3}) {
        for (const Vector3& towards : {Vector3{-1, 0, 0}, Vector3{1, 0, 0}, Vector3{0, 1, 0}, Vector3{0, 0, -1}}) {
            SCOPED_TRACE("to " + std::to_string(to) + " face " + std::to_string(towards.x) + " " +
                         std::to_string(towards.y) + " " + std::to_string(towards.z));
            auto p = Create(GeometryPtr(floor), FaceTowards(*cube, towards));
            ASSERT_NE(dynamic_cast<RGKPlaneConvexSurface*>(p.get()), nullptr);
            for (int step = 0; step <= 20; ++step) {
                const double h = -1e-4 + (to + 1e-4) * step / 20;
                frame->origin = Global({0, 0, h - 0.1});
                ASSERT_TRUE(p->EvaluateTracked()) << step;
                if (towards.z == 0)
                    EXPECT_GT(p->distance, -1e-6) << step;
                else
                    EXPECT_NEAR(p->distance, -h, 1e-9) << step;
            }
            if (towards.z != 0) {
                EXPECT_TRUE(p->inContact);
                ExpectNear(p->normal, placement.axes * Vector3{0, 0, -1}, 1e-9);
            }
        }
    }
}

// The same shapes first met already sunk into the plane beyond the tracking distance, as after a fast step or
// when placed so: the free search gave the unsigned length between its points and stayed free, so the shape
// was reported apart while it sank. Beside the face, below its plane, it is apart from the face.
TEST_F(SurfaceSurface, EllipsoidAndRoundedBoxMetSunkIntoAPlane)
{
    const auto box = Box({-3, -3, -1}, {6, 6, 1});
    const GeometryPtr top = FaceTowards(*box, {0, 0, 1});
    auto frame = std::make_shared<CoordinateFrame>();
    frame->axes = Matrix3::FromAxis(0, Vector3{1, 2, 3} * (1.0 / std::sqrt(14.0))) * placement.axes;
    const Vector3 up = placement.axes * Vector3{0, 0, 1};
    const Vector3 upInShape = frame->axes.transposed() * up;
    struct Case {
        Vector3 semiAxes;
        double exponent;
        std::int32_t kind;
    };
    for (const Case& c : {Case{{0.3, 0.5, 0.2}, 1.0, Kind::SuperEllipsoid}, Case{{0.3, 0.4, 0.2}, 0.5, Kind::Box}}) {
        const auto shape = LpBall(frame, c.semiAxes, c.exponent, c.kind);
        const double reach = Support(c.semiAxes, c.exponent, -upInShape);
        for (const double sunk : {0.01, 0.1}) {
            frame->origin = Global({0.1, -0.2, reach - sunk});
            auto p = Create(GeometryPtr(shape), top);
            ASSERT_TRUE(p->EvaluateTracked());
            EXPECT_NEAR(p->distance, -sunk, 1e-9) << sunk;
            EXPECT_EQ(p->trackingState, 1);
            ExpectNear(p->normal, up, 1e-12);
            ExpectConsistent(*p);
            frame->origin = Global({0.1, -0.2, reach - sunk - 0.001});
            ASSERT_TRUE(p->EvaluateTracked());
            EXPECT_NEAR(p->distance, -sunk - 0.001, 1e-9) << sunk;
        }
        frame->origin = Global({3.6, 0, -0.1});
        auto beside = Create(GeometryPtr(shape), top);
        ASSERT_TRUE(beside->EvaluateTracked());
        EXPECT_GT(beside->distance, 0.0);
        EXPECT_EQ(beside->trackingState, 0);
    }
}

// The same shapes sunk 5 mm into the plane and turning by 0.005 rad between evaluations, as a rolling solid does
// over a step: the normal of the shape at the point of the last evaluation has turned with it by more than the
// root of twice the distance tolerance, which the test for handing the contact normal to the shape took for a turn
// of the contact, with the line between the points read the wrong way round in penetration. The plane kept as the
// first geometry, its normal and the depth of the support function stay, the pair tracking throughout.
TEST_F(SurfaceSurface, ShapesTurningWhileSunkIntoAPlaneKeepThePlaneNormal)
{
    const auto box = Box({-3, -3, -1}, {6, 6, 1});
    const GeometryPtr top = FaceTowards(*box, {0, 0, 1});
    const Vector3 up = placement.axes * Vector3{0, 0, 1};
    struct Case {
        Vector3 semiAxes;
        double exponent;
        std::int32_t kind;
        Vector3 turnAxis;  // in the placement's axes
    };
    for (const Case& c : {Case{{0.3, 0.5, 0.2}, 1.0, Kind::SuperEllipsoid, {0, 1, 0}},
                          Case{{0.1, 0.1, 0.2}, 1.0, Kind::SuperEllipsoid, {0, 0, 1}},
                          Case{{0.3, 0.4, 0.2}, 0.5, Kind::Box, {1, 1, 0}}}) {
        auto frame = std::make_shared<CoordinateFrame>();
        frame->axes = Matrix3::FromAxis(0, Vector3{1, 2, 3} * (1.0 / std::sqrt(14.0))) * placement.axes;
        const auto shape = LpBall(frame, c.semiAxes, c.exponent, c.kind);
        const Vector3 axis = placement.axes * (c.turnAxis * (1.0 / length(c.turnAxis)));
        auto sink = [&](double depth) {
            const double reach = Support(c.semiAxes, c.exponent, -(frame->axes.transposed() * up));
            frame->origin = Global({0.1, -0.2, reach - depth});
        };
        // Met 1 mm apart and followed there once, then pressed in.
        sink(-0.001);
        auto p = Create(GeometryPtr(shape), top);
        ASSERT_TRUE(p->EvaluateTracked() && p->EvaluateTracked());
        ASSERT_EQ(p->trackingState, 1);
        EXPECT_NEAR(p->distance, 0.001, 1e-9);
        for (int k = 1; k <= 40; ++k) {
            Matrix3 turn;
            rotationVectorToMatrix(axis * 0.005, turn);
            frame->axes = turn * frame->axes;
            sink(0.005);
            ASSERT_TRUE(p->EvaluateTracked()) << k;
            EXPECT_EQ(p->trackingState, 1) << k;
            EXPECT_EQ(p->FirstGeometry(), top) << k;
            EXPECT_NEAR(p->distance, -0.005, 1e-9) << k;
            ExpectNear(p->normal, up, 1e-12);
        }
        EXPECT_TRUE(p->inContact);
        ExpectConsistent(*p);
    }
}

// A capsule of radius 0.2 along a radius of a kernel sphere r = 1, its axis from c - 0.3 to c + 0.3 from the
// centre: apart, through the sphere's face and 0.1 inside it, the depth is that of the axis end nearest the centre
// and the radius, the normal along the radius. The search of the distance between a face point and an axis point
// stopped where the axis pierces the face and gave the radius for the depth with the normal across the radius.
TEST_F(SurfaceSurface, CapsuleThroughAKernelSphereFace)
{
    const auto body = SphereBody({0, 0, 0}, 1.0);
    const GeometryPtr face = body->faces.front()->geometry;
    ASSERT_EQ(face->Kind(), Kind::RGKSurface);
    const Vector3 dir = Vector3{0.3, -0.4, 0.5} * (1.0 / length(Vector3{0.3, -0.4, 0.5}));
    for (const double c : {1.6, 1.1, 0.9}) {
        auto frame = std::make_shared<CoordinateFrame>();
        frame->axes = placement.axes;
        frame->origin = Global(dir * c);
        auto capsule = std::make_shared<Geometry::SphereLine>(frame);
        capsule->radius = 0.2;
        capsule->length = 0.6;
        capsule->halfAxis = dir * 0.3;
        auto p = Create(GeometryPtr(capsule), face);
        EXPECT_EQ(p->FirstGeometry(), face);
        ASSERT_TRUE(p->EvaluateTracked());
        EXPECT_NEAR(p->distance, c - 0.3 - 1.0 - 0.2, 1e-6) << c;
        ExpectNear(p->normal, placement.axes * dir, 1e-5);
        ExpectConsistent(*p);
    }
}

// A kernel sphere face r = 0.4 over a box's top face, the plane given second; then two facing planes.
TEST_F(SurfaceSurface, PlaneFacesAgainstASphereFaceAndAPlane)
{
    const auto box = Box({-1, -1, -1}, {2, 2, 1});
    const GeometryPtr top = FaceTowards(*box, {0, 0, 1});
    const auto ball = SphereBody({0, 0, 0}, 0.4);
    auto p = Create(ball->faces.front()->geometry, top);
    ASSERT_NE(dynamic_cast<RGKPlaneParameterizedSurface*>(p.get()), nullptr);
    EXPECT_EQ(p->FirstGeometry(), top);
    EXPECT_EQ(p->SecondGeometry(), ball->faces.front()->geometry);
    for (double h = 0.43; h > 0.35; h -= 0.002) {
        CoordinateFrame moved = placement;
        moved.origin = Global({0.2, 0.1, h});
        ball->SetPlacement(moved);
        ASSERT_TRUE(p->EvaluateTracked()) << h;
        EXPECT_NEAR(p->distance, p->trackingState == 0 ? std::abs(h - 0.4) : h - 0.4, 1e-6) << h;
    }
    EXPECT_TRUE(p->inContact);

    const auto upper = Box({-0.5, -0.5, 0.5}, {1, 1, 1});
    const GeometryPtr bottom = FaceTowards(*upper, {0, 0, -1});
    auto q = Create(top, bottom);
    ASSERT_NE(dynamic_cast<RGKPlaneRGKPlane*>(q.get()), nullptr);
    ASSERT_TRUE(q->Evaluate());
    EXPECT_NEAR(q->distance, 0.5, 1e-6);
    for (const double h : {0.1, 0.004, 0.002, -0.01}) {
        CoordinateFrame moved = placement;
        moved.origin = Global({0, 0, h - 0.5});
        upper->SetPlacement(moved);
        ASSERT_TRUE(q->EvaluateTracked()) << h;
        EXPECT_NEAR(q->distance, h, 1e-6) << h;
    }
    EXPECT_EQ(q->trackingState, 2);
    EXPECT_FALSE(q->TrackNormal());
    EXPECT_TRUE(q->inContact);
}

// The free search of a kernel plane face against turned convex shapes above it: the gap is the height of the
// centre less the shape's support value along the plane's normal; a ball beyond the face's edge is nearest
// to that edge.
TEST_F(SurfaceSurface, FreeSearchOfAConvexShapeOverAPlaneFace)
{
    const auto box = Box({-3, -3, -1}, {6, 6, 1});
    const GeometryPtr top = FaceTowards(*box, {0, 0, 1});
    auto frame = std::make_shared<CoordinateFrame>();
    frame->axes = Matrix3::FromAxis(0, Vector3{1, 2, 3} * (1.0 / std::sqrt(14.0))) * placement.axes;
    const Vector3 up = placement.axes * Vector3{0, 0, 1};
    const Vector3 upInShape = frame->axes.transposed() * up;
    struct Case {
        Vector3 semiAxes;
        double exponent;
        std::int32_t kind;
    };
    std::mt19937 random(17);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (const Case& c : {Case{{0.3, 0.5, 0.2}, 1.0, Kind::SuperEllipsoid}, Case{{0.3, 0.4, 0.2}, 0.5, Kind::Box}}) {
        const auto shape = LpBall(frame, c.semiAxes, c.exponent, c.kind);
        const double reach = Support(c.semiAxes, c.exponent, -upInShape);
        for (int k = 0; k < 10; ++k) {
            const double gap = 0.05 + 0.45 * (unit(random) + 1) / 2;
            frame->origin = Global({2 * unit(random), 2 * unit(random), reach + gap});
            auto p = Create(GeometryPtr(shape), top);
            ASSERT_NE(dynamic_cast<RGKPlaneConvexSurface*>(p.get()), nullptr);
            ASSERT_TRUE(p->Evaluate()) << k;
            EXPECT_NEAR(p->distance, gap, 1e-6) << c.kind << " " << k;
            ExpectNear(p->normal, up, 1e-6);
            ExpectConsistent(*p);
        }
    }
    frame->axes = placement.axes;
    const auto ball = LpBall(frame, {0.3, 0.3, 0.3}, 1.0);
    frame->origin = Global({3.4, 0.5, 0.2});
    auto p = Create(GeometryPtr(ball), top);
    ASSERT_NE(dynamic_cast<RGKPlaneConvexSurface*>(p.get()), nullptr);
    ASSERT_TRUE(p->Evaluate());
    EXPECT_NEAR(p->distance, std::hypot(0.4, 0.2) - 0.3, 1e-6);
    EXPECT_NEAR(length(Local(p->firstPoint) - Vector3{3, 0.5, 0}), 0.0, 1e-4);
}

// A kernel sphere face r = 0.3 at the origin and an analytic ball r = 0.4 (given first, stored second) at
// random separated poses: the free search meets |c| - 0.7 to 1e-6, its points lie on their surfaces and the
// normal runs along the line between the centres.
TEST_F(SurfaceSurface, GeneralFaceAndConvexBallToTheDistanceTolerance)
{
    const auto ball = SphereBody({0, 0, 0}, 0.3);
    const GeometryPtr face = ball->faces.front()->geometry;
    auto frame = std::make_shared<CoordinateFrame>(placement);
    // A rounded box of exponent 1 with equal semi-axes is a ball.
    const auto convex = LpBall(frame, {0.4, 0.4, 0.4}, 1.0, Kind::Box);
    std::mt19937 random(29);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int k = 0; k < 12; ++k) {
        Vector3 d{unit(random), unit(random), 0.6 * unit(random)};
        d = d * (1.0 / length(d));
        const double gap = 0.05 + 0.5 * (unit(random) + 1) / 2;
        frame->origin = Global(d * (0.7 + gap));
        auto p = Create(GeometryPtr(convex), face);
        ASSERT_NE(dynamic_cast<ParameterizedSurfaceConvexSurface*>(p.get()), nullptr);
        ASSERT_TRUE(p->Evaluate()) << k;
        EXPECT_NEAR(p->distance, gap, 1e-6) << k;
        EXPECT_NEAR(length(Local(p->firstPoint)), 0.3, 1e-9);
        EXPECT_NEAR(length(Local(p->secondPoint) - d * (0.7 + gap)), 0.4, 1e-9);
        ExpectNear(p->normal, placement.axes * d, 1e-3);
    }
}

// A ball-shaped super-ellipsoid and rounded box near a kernel sphere face, from a tenth of a millimetre to a
// kilometre, tracked as a run tracks them: apart by a tenth and a hundredth of the size, and met sunk by 0.05 of it.
// The direction search asks the sphere face for its point of a normal; on the face's pole a tangent vanishes and the
// root finder's two products vanish along the whole meridian, whose points it took for the answer (a millimetre
// ball 0.1 mm away was tracked to 0.96 mm deep, a one-metre ball met sunk to 44 mm apart).
TEST_F(SurfaceSurface, ConvexBallsNearAKernelSphereFaceAtAnySize)
{
    Vector3 d{0.3, -0.5, 0.8};
    d = d * (1.0 / length(d));
    const Vector3 g = placement.axes * d;
    for (double s : {1e-3, 1e-2, 1.0, 1e3})
        for (std::int32_t kind : {Kind::SuperEllipsoid, Kind::Box})
            for (double gap : {0.1, 0.01, -0.05}) {
                const auto ball = SphereBody({0, 0, 0}, 0.3 * s);
                const GeometryPtr face = ball->faces.front()->geometry;
                auto frame = std::make_shared<CoordinateFrame>(placement);
                const auto convex = LpBall(frame, {0.4 * s, 0.4 * s, 0.4 * s}, 1.0, kind);
                frame->origin = Global(d * ((0.7 + gap) * s));
                auto p = Create(GeometryPtr(convex), face);
                for (int k = 0; k < 4; ++k)
                    ASSERT_TRUE(p->EvaluateTracked()) << s << " " << kind << " " << gap << " " << k;
                EXPECT_NEAR(p->distance / s, gap, 1e-5) << s << " " << kind << " " << gap;
                EXPECT_NEAR(length(p->normal), 1.0, 1e-9);
                EXPECT_NEAR(dot(p->secondPoint - p->firstPoint, p->normal) / s, p->distance / s, 1e-9);
                EXPECT_LT(length(cross(p->normal, g)), 2e-3) << s << " " << kind << " " << gap;
            }
}

}  // namespace

// The end of a cylinder r = 0.5 (a plane face bounded by one circle) tilted by 0.02 rad about its x axis over the
// top face of a box 8 m wide, its centre at height c: by hand its lowest point is the rim's at y = -r, c - r sin θ
// over the plane, and that is the distance apart and the depth once tracked into penetration, measured over the
// larger face whichever face the pair was made with first. The free search stopped near the tilt axis at the
// centre's height (0.0400 for 0.0300), and the tracking took the box's points beyond the end's edge against the
// end's plane, 0.076 deep for 0.006.
TEST_F(SurfaceSurface, PlaneFaceTiltedOverAPlaneFaceMeetsItAtItsLowestSide)
{
    const double r = 0.5, theta = 0.02;
    const auto ground = Box({-4, -4, -1}, {8, 8, 1});
    const GeometryPtr top = FaceTowards(*ground, {0, 0, 1});
    const auto cylinder = Cylinder(r, 0.2);
    const GeometryPtr end = FaceTowards(*cylinder, {0, 0, -1});
    Matrix3 tilt;
    axisRotationMatrix(0, theta, tilt);
    for (const bool topFirst : {true, false}) {
        SCOPED_TRACE(topFirst);
        auto p = topFirst ? Create(top, end) : Create(end, top);
        ASSERT_NE(dynamic_cast<RGKPlaneRGKPlane*>(p.get()), nullptr);
        bool tracked = false;
        for (double c = 0.1; c > -0.0005; c -= 0.003) {
            SCOPED_TRACE(c);
            CoordinateFrame moved = placement;
            moved.axes = placement.axes * tilt;
            moved.origin = Global({0, 0, c + 0.1 * std::cos(theta)});
            cylinder->SetPlacement(moved);
            ASSERT_TRUE(p->EvaluateTracked());
            tracked = tracked || p->trackingState == 2;
            const double height = c - r * std::sin(theta);
            EXPECT_NEAR(p->distance, p->trackingState == 0 ? std::abs(height) : height, 1e-9);
            ASSERT_EQ(p->CurrentFirstGeometry(), top);
            ExpectNear(Local(p->secondPoint), {0, -r * std::cos(theta) + 0.1 * std::sin(theta), height}, 1e-9);
            ExpectNear(Local(p->firstPoint), {0, -r * std::cos(theta) + 0.1 * std::sin(theta), 0}, 1e-9);
            ExpectConsistent(*p);
        }
        EXPECT_TRUE(tracked);
        EXPECT_TRUE(p->inContact);
    }
    // Met already 6 mm through the plane: the free search finds the end crossing it (at y = -c / tan θ, the points
    // one), and the tracking its depth.
    const double c = 0.004;
    CoordinateFrame moved = placement;
    moved.axes = placement.axes * tilt;
    moved.origin = Global({0, 0, c + 0.1 * std::cos(theta)});
    cylinder->SetPlacement(moved);
    auto q = Create(end, top);
    ASSERT_TRUE(q->EvaluateTracked());
    EXPECT_NEAR(q->distance, 0, 1e-9);
    EXPECT_NEAR(Local(q->firstPoint).z, 0, 1e-9);
    ASSERT_TRUE(q->EvaluateTracked());
    EXPECT_NEAR(q->distance, c - r * std::sin(theta), 1e-9);
}

// A kernel ball of radius 0.3 about (0.1, -1.2, 0.05) below the face y = -0.5 of the nearly sharp box, the
// super-ellipsoid of semi-axes (1, 0.5, 0.3) and exponents 0.1, flat to 1e-8 there: 0.4 apart, the points at
// (0.1, -0.5, 0.05) and (0.1, -0.9, 0.05). The search over the four parameters, the box's angles bunching up at its
// face centre, stopped 0.457 apart.
TEST_F(SurfaceSurface, KernelBallBelowAFaceOfANearlySharpBox)
{
    const GeometryPtr box = NearlySharpBox();
    const auto ball = SphereBody({0.1, -1.2, 0.05}, 0.3);
    auto p = Create(ball->faces.front()->geometry, box);
    ASSERT_TRUE(p);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(p->Evaluate());
        EXPECT_NEAR(p->distance, 0.4, 1e-6);
        const bool boxFirst = p->CurrentFirstGeometry() == box;
        const Vector3 onBox = Local(boxFirst ? p->firstPoint : p->secondPoint);
        const Vector3 onBall = Local(boxFirst ? p->secondPoint : p->firstPoint);
        ExpectNear(onBox, {0.1, -0.5, 0.05}, 1e-5);
        ExpectNear(onBall, {0.1, -0.9, 0.05}, 1e-5);
    }
}

// Two nearly sharp cubes, super-ellipsoids of semi-axes 0.5 and exponents 0.1, flat to 1e-8 within 0.2 of their
// face centres, the first at the origin, the second 0.4 beyond its face x = 0.5: face to face turned 0.5 about the
// normal x (0.4 apart, along x); edge to face, turned a quarter turn about z, its edge rounded to the diagonal
// point 0.5 * 2^(-1/20) (1, 1) (0.4 + 0.5 sqrt 2 (1 - 2^(-1/20)) apart); tilted by 0.2 about z, its rounded edge
// coming down 0.35 off the face centre, and lowered 0.39 so that it comes down near the centre. The distance is
// the largest separation over the directions d in the plane z = 0 the nearest points keep to by symmetry,
// sigma(d) = c_B . d - h_A(d) - h_B(-d) with the closed-form support values, found by golden section. The search
// over the normal's angles stopped on the tilted face 0.4027 from the first, 0.079 too far, and on the turned
// face with its points 0.0105 apart sideways (0.400139 apart).
TEST_F(SurfaceSurface, NearlySharpCubesFaceToFaceEdgeToFaceAndTilted)
{
    struct Case {
        int axis;
        double angle;
        Vector3 origin;
    };
    const double s2 = std::sqrt(2.0), quarter = std::atan(1.0) * 2.0;
    for (const Case& c : {Case{0, 0.5, {1.4, 0, 0}}, Case{2, 0.5 * quarter, {0.9 + 0.5 * s2, 0, 0}},
                          Case{2, 0.2, {1.4, 0, 0}}, Case{2, 0.2, {1.4, -0.39, 0}}}) {
        auto frameA = std::make_shared<CoordinateFrame>();
        auto frameB = std::make_shared<CoordinateFrame>();
        frameB->origin = c.origin;
        axisRotationMatrix(c.axis, c.angle, frameB->axes);
        const Vector3 semiAxes{0.5, 0.5, 0.5};
        const auto a = LpBall(frameA, semiAxes, 0.1);
        const auto b = LpBall(frameB, semiAxes, 0.1);
        auto separation = [&](double phi) {
            const Vector3 d{std::cos(phi), std::sin(phi), 0};
            return dot(c.origin, d) - Support(semiAxes, 0.1, d) -
                   Support(semiAxes, 0.1, frameB->axes.transposed() * (-d));
        };
        double lo = -0.3, hi = 0.3;
        const double g = (std::sqrt(5.0) - 1) / 2;
        for (int k = 0; k < 200 && hi - lo > 1e-13; ++k) {
            const double m1 = hi - g * (hi - lo), m2 = lo + g * (hi - lo);
            if (separation(m1) > separation(m2))
                hi = m2;
            else
                lo = m1;
        }
        const double phi = 0.5 * (lo + hi), gap = separation(phi);
        if (c.axis == 2 && c.angle > 0.5)
            EXPECT_NEAR(gap, 0.4 + 0.5 * s2 * (1 - std::pow(2.0, -0.05)), 1e-12);
        if (c.axis == 0)
            EXPECT_NEAR(gap, 0.4, 1e-12);
        for (bool tracked : {false, true}) {
            auto p = Create(GeometryPtr(a), GeometryPtr(b));
            for (int i = 0; i < 2; ++i) {
                ASSERT_TRUE(tracked ? p->EvaluateTracked() : p->Evaluate());
                EXPECT_NEAR(p->distance, gap, 1e-7) << c.angle << " tracked " << tracked;
                ExpectNear(p->normal, {std::cos(phi), std::sin(phi), 0}, 1e-5);
                EXPECT_NEAR(dot(p->secondPoint - p->firstPoint, p->normal), p->distance, 1e-9);
            }
        }
    }
}
