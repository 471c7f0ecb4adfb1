// Kernel solids touching as they do when one rests on another: a torus lying on a plane and a ball in its hole,
// two cylinders crossed and side by side, a cylinder's rim tilted onto a plane, circles in one plane; each
// approached from apart and tracked into penetration, its depth, points and normal against the closed forms.
// The torus, the ball and the cylinders close 3 to 5 mm between evaluations, as fast solids do over a step: the free
// search finds them a few millimetres apart and hands them to the tracking, whose first signed distance is already a
// depth. The pairs measured that depth but never entered contact, as if they had been met sunk: they now do, having
// been apart along the normal when the tracking took them over.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "KernelPairFixture.h"
#include "contact/geometry/RGKSurface.h"
#include "contact/pairs/PairDispatch.h"

namespace {

using namespace Mekvora::Contact;
using namespace Mekvora::Contact::GeometryPair;
using PairTests::ExpectNear;
namespace Kind = Geometry::GeometryKind;

Vector3 normalize(const Vector3& v) { return v * (1 / length(v)); }

class TouchingKernelSolids : public PairTests::KernelPairs {
protected:
    // The torus of tube radius r about the circle of radius R in the body's xy plane, centred at the origin.
    std::shared_ptr<Topology::ContactRGKBody> Torus(double R, double r) const
    {
        return Place(ContactTests::KernelTorus(context(), R, r));
    }

    // The cylinder of radius r and length h whose axis runs from the body point o along the unit direction a.
    std::shared_ptr<Topology::ContactRGKBody> CylinderAlong(const Vector3& o, const Vector3& a, double r,
                                                            double h) const
    {
        const Vector3 x = std::abs(a.z) < 0.9 ? normalize(cross(a, Vector3{0, 0, 1})) : Vector3{1, 0, 0};
        const Vector3 y = cross(a, x);
        RGK::Topols::Body body;
        EXPECT_EQ(ru::make_cylinder(
                      context(), RGK::Math::LCS3D({o.x, o.y, o.z}, {x.x, x.y, x.z}, {y.x, y.y, y.z}, {a.x, a.y, a.z}),
                      r, h, body),
                  0);
        return Place(body);
    }

    // A wire of one full circle (body coordinates).
    std::shared_ptr<Topology::ContactRGKBody> WireCircle(const Vector3& c, const Vector3& n, double r) const
    {
        RGK::Geometry::Circle circle;
        EXPECT_EQ(
            RGK::Geometry::Circle::CreateByCenterAndRadius(context(), {c.x, c.y, c.z}, {n.x, n.y, n.z}, r, circle), 0);
        RGK::Math::Interval full;
        circle.GetInterval(full);
        RGK::Topols::Body wire;
        EXPECT_EQ(ru::make_wire_body_from_curves(context(), {circle}, {full}, wire), 0);
        return Place(wire);
    }

    static GeometryPtr OnlyFace(const Topology::ContactRGKBody& body)
    {
        EXPECT_EQ(body.faces.size(), 1u);
        return body.faces.empty() ? nullptr : body.faces.front()->geometry;
    }
    static GeometryPtr OnlyEdge(const Topology::ContactRGKBody& body)
    {
        EXPECT_EQ(body.edgeMap.size(), 1u);
        return body.edgeMap.empty() ? nullptr : body.edgeMap.left.begin()->second->geometry;
    }

    // The plane face of a body whose outward normal is the body direction n.
    GeometryPtr PlaneFace(const Topology::ContactRGKBody& body, const Vector3& n) const
    {
        for (const auto& f : body.faces) {
            auto* plane = dynamic_cast<Geometry::RGKPlane*>(f->geometry.get());
            if (plane && length(plane->GlobalNormal() - placement.axes * n) < 1e-9)
                return f->geometry;
        }
        ADD_FAILURE() << "no such face";
        return nullptr;
    }

    // The side face of a kernel cylinder.
    static GeometryPtr SideFace(const Topology::ContactRGKBody& body)
    {
        for (const auto& f : body.faces) {
            const std::int32_t kind = f->geometry->Kind();
            if (kind == Kind::RGKCylinder0 || kind == Kind::RGKCylinder1)
                return f->geometry;
        }
        ADD_FAILURE() << "no side face";
        return nullptr;
    }

    // Moves a body by the body-coordinate offset d from the fixture's placement, turned by the body rotation m.
    void Move(Topology::ContactRGKBody& body, const Vector3& d, const Matrix3& m = Matrix3::identity()) const
    {
        CoordinateFrame moved = placement;
        moved.axes = placement.axes * m;
        moved.origin = Global(d);
        body.SetPlacement(moved);
    }

    // The pair's distance (signed once it tracks), its points in body coordinates (on `a` first and `b` second,
    // whichever order the pair keeps) and its normal from a to b, for one tracked evaluation.
    struct Touch {
        double distance = 0;
        Vector3 onA, onB, normal;
        bool signedDistance = false;  // measured along the normal by the tracking
    };
    Touch Tracked(ContactPair& p, const GeometryPtr& a) const
    {
        const bool tracking = p.trackingState != 0;
        EXPECT_TRUE(p.EvaluateTracked());
        const bool same = p.CurrentFirstGeometry() == a;
        Touch t;
        t.distance = p.distance;
        t.onA = Local(same ? p.firstPoint : p.secondPoint);
        t.onB = Local(same ? p.secondPoint : p.firstPoint);
        t.normal = placement.axes.transposed() * (same ? p.normal : -p.normal);
        t.signedDistance = tracking;
        if (tracking) {
            EXPECT_NEAR(length(p.normal), 1.0, 1e-9);
            EXPECT_NEAR(dot(p.secondPoint - p.firstPoint, p.normal), p.distance, 1e-9);
        }
        return t;
    }
};

// A torus R = 2, r = 0.5 lying on the top face of a box (z = 0) with its centre at height h: it touches along the
// ring of radius R, depth r - h; the nearest points lie on that ring and below it, the normal along the plane's.
TEST_F(TouchingKernelSolids, TorusLyingOnAPlane)
{
    const double R = 2, r = 0.5;
    const auto box = Box({-4, -4, -1}, {8, 8, 1});
    const auto torus = Torus(R, r);
    const GeometryPtr top = PlaneFace(*box, {0, 0, 1});
    const GeometryPtr tube = OnlyFace(*torus);
    auto p = Create(top, tube);
    ASSERT_TRUE(p);
    bool tracked = false;
    for (double h = 0.702; h > 0.449; h -= 0.005) {
        SCOPED_TRACE(h);
        Move(*torus, {0, 0, h});
        const Touch t = Tracked(*p, top);
        tracked = tracked || p->trackingState != 0;
        EXPECT_NEAR(t.distance, t.signedDistance ? h - r : std::abs(h - r), 1e-6);
        EXPECT_NEAR(std::hypot(t.onB.x, t.onB.y), R, 1e-4);
        EXPECT_NEAR(t.onB.z, h - r, 1e-6);
        EXPECT_NEAR(t.onA.z, 0, 1e-9);
        EXPECT_NEAR(std::hypot(t.onA.x - t.onB.x, t.onA.y - t.onB.y), 0, 1e-4);
        if (t.signedDistance)
            ExpectNear(t.normal, {0, 0, 1}, 1e-5);
    }
    EXPECT_TRUE(tracked);
    EXPECT_TRUE(p->inContact);
}

// A ball of radius rho (a kernel sphere face and the analytic ball) sitting in the hole of the torus R = 2,
// r = 0.5, its centre on the axis at height z: it is nearest to the tube's circle all round, the distance
// sqrt(R^2 + z^2) - r - rho, the points on the line from the ball's centre to the tube's centre.
TEST_F(TouchingKernelSolids, BallInTheHoleOfATorus)
{
    const double R = 2, r = 0.5, rho = 1.6;
    const auto torus = Torus(R, r);
    const GeometryPtr tube = OnlyFace(*torus);
    RGK::Topols::Body sphereBody;
    ASSERT_EQ(ru::make_sphere(context(), {0, 0, 0}, rho, sphereBody), 0);
    const auto kernelBall = Place(sphereBody);
    auto frame = std::make_shared<CoordinateFrame>(placement);
    auto analytic = std::make_shared<Geometry::SuperEllipsoid>(Kind::SuperEllipsoid, frame);
    analytic->semiAxes = {rho, rho, rho};
    analytic->exponentU = analytic->exponentV = 1;
    analytic->RebuildSolver();
    const struct {
        const char* name;
        GeometryPtr ball;
    } balls[] = {{"kernel sphere", OnlyFace(*kernelBall)}, {"analytic ball", analytic}};
    for (const auto& b : balls) {
        SCOPED_TRACE(b.name);
        auto p = Create(tube, b.ball);
        ASSERT_TRUE(p);
        bool tracked = false;
        for (double z = 1.2; z > 0.499; z -= 0.01) {
            SCOPED_TRACE(z);
            Move(*kernelBall, {0, 0, z});
            frame->origin = Global({0, 0, z});
            const Touch t = Tracked(*p, tube);
            tracked = tracked || p->trackingState != 0;
            const double expected = std::hypot(R, z) - r - rho;
            EXPECT_NEAR(t.distance, t.signedDistance ? expected : std::abs(expected), 1e-6);
            // The tube's centre on the ring below the point found, and the line to it from the ball's centre.
            const double phi = std::atan2(t.onA.y, t.onA.x);
            const Vector3 ring{R * std::cos(phi), R * std::sin(phi), 0};
            const Vector3 u = normalize(ring - Vector3{0, 0, z});
            // The nearest points lie in a valley all round the axis: a distance good to 1e-6 leaves them some
            // tenths of a millimetre of play along the tube.
            ExpectNear(t.onA, ring - u * r, 5e-4);
            ExpectNear(t.onB, Vector3{0, 0, z} + u * rho, 5e-4);
            if (t.signedDistance)
                ExpectNear(t.normal, -u, 5e-4);
        }
        EXPECT_TRUE(tracked);
        EXPECT_TRUE(p->inContact);
    }
}

// Two kernel cylinders, r1 = 0.5 along z and r2 = 0.3 along x through (0, d, 0), crossed at right angles: the
// sides touch at one point, the gap d - r1 - r2 between the axes' common perpendicular; side by side (the second
// along z through (d, 0, 0)) they touch along a line, every point of which lies at x = r1 and x = d - r2.
TEST_F(TouchingKernelSolids, CylindersCrossedAndSideBySide)
{
    const double r1 = 0.5, r2 = 0.3;
    const auto first = CylinderAlong({0, 0, -1.5}, {0, 0, 1}, r1, 3);
    const GeometryPtr a = SideFace(*first);
    const struct {
        const char* name;
        Vector3 base, axis, across;  // the second's axis from base along axis at offset d along across
        double length;
    } cases[] = {
        {"crossed", {-1.5, 0, 0}, {1, 0, 0}, {0, 1, 0}, 3},
        {"side by side", {0, 0, -1}, {0, 0, 1}, {1, 0, 0}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto second = CylinderAlong(c.base, c.axis, r2, c.length);
        const GeometryPtr b = SideFace(*second);
        auto p = Create(a, b);
        ASSERT_TRUE(p);
        bool tracked = false;
        for (double d = 1.002; d > 0.749; d -= 0.005) {
            SCOPED_TRACE(d);
            Move(*second, c.across * d);
            const Touch t = Tracked(*p, a);
            tracked = tracked || p->trackingState != 0;
            const double expected = d - r1 - r2;
            EXPECT_NEAR(t.distance, t.signedDistance ? expected : std::abs(expected), 1e-6);
            EXPECT_NEAR(dot(t.onA, c.across), r1, 1e-6);
            EXPECT_NEAR(dot(t.onB, c.across), d - r2, 1e-6);
            // Across the contact the points are level and on the line through both axes.
            const Vector3 side = cross(c.axis, c.across);
            EXPECT_NEAR(dot(t.onA, side), 0, 1e-4);
            EXPECT_NEAR(dot(t.onB, side), 0, 1e-4);
            if (c.axis.x > 0.5) {
                EXPECT_NEAR(t.onA.x, 0, 1e-4);
                EXPECT_NEAR(t.onB.x, 0, 1e-4);
                EXPECT_NEAR(t.onA.z, 0, 1e-4);
                EXPECT_NEAR(t.onB.z, 0, 1e-4);
            } else {
                EXPECT_LE(std::abs(t.onA.z), 1.0 + 1e-9);
                EXPECT_NEAR(t.onA.z, t.onB.z, 1e-4);
            }
            if (t.signedDistance)
                ExpectNear(t.normal, c.across, 1e-5);
        }
        EXPECT_TRUE(tracked);
        EXPECT_TRUE(p->inContact);
    }
}

// A cylinder r = 0.5, length 1 standing on the box's top face, turned by a small angle a about the x axis through
// the centre of its base at height h: its lowest point is the rim point (0, -r cos a, h - r sin a); the rim against
// the plane finds that point and its depth.
TEST_F(TouchingKernelSolids, TiltedCylinderRimOnAPlane)
{
    const double r = 0.5, angle = 0.02;
    const auto box = Box({-4, -4, -1}, {8, 8, 1});
    const GeometryPtr top = PlaneFace(*box, {0, 0, 1});
    const auto cylinder = CylinderAlong({0, 0, 0}, {0, 0, 1}, r, 1);
    GeometryPtr rim;
    for (const auto& [kernelEdge, edge] : cylinder->edgeMap.left) {
        auto* curve = dynamic_cast<Geometry::ParameterizedCurve*>(edge->geometry.get());
        if (curve && curve->Kind() != Kind::RGKLine && std::abs(Local(curve->PointAt(0)).z) < 1e-9)
            rim = edge->geometry;
    }
    ASSERT_TRUE(rim);
    const double c = std::cos(angle), s = std::sin(angle);
    const Matrix3 tilt{{1, 0, 0, 0, c, -s, 0, s, c}};
    auto p = Create(top, rim);
    ASSERT_TRUE(p);
    bool tracked = false;
    for (double h = 0.04; h > 0.0; h -= 0.0005) {
        SCOPED_TRACE(h);
        Move(*cylinder, {0, 0, h}, tilt);
        const Touch t = Tracked(*p, top);
        tracked = tracked || p->trackingState != 0;
        const double expected = h - r * s;
        EXPECT_NEAR(t.distance, t.signedDistance ? expected : std::abs(expected), 1e-6);
        ExpectNear(t.onB, {0, -r * c, expected}, 1e-6);
        ExpectNear(t.onA, {0, -r * c, 0}, 1e-6);
        if (t.signedDistance)
            ExpectNear(t.normal, {0, 0, 1}, 1e-5);
    }
    EXPECT_TRUE(tracked);
    EXPECT_TRUE(p->inContact);
}

// Curves in one plane z = 0: circles of radius 1 about the origin against a circle outside it, a circle inside
// it and a straight line beside it; the gaps and points from the circles' centres.
TEST_F(TouchingKernelSolids, CurvesInOnePlane)
{
    const auto unit = WireCircle({0, 0, 0}, {0, 0, 1}, 1);
    const GeometryPtr a = OnlyEdge(*unit);
    RGK::Topols::Edge lineEdge;
    const auto line = Wire({-2, 1.2, 0}, {2.5, 1.2, 0}, lineEdge);
    const auto outside = WireCircle({2.5, 0, 0}, {0, 0, 1}, 1);
    const auto inside = WireCircle({0.3, 0, 0}, {0, 0, 1}, 0.4);
    const struct {
        const char* name;
        GeometryPtr other;
        double distance;
        Vector3 onA, onB;
    } cases[] = {
        {"circle outside", OnlyEdge(*outside), 0.5, {1, 0, 0}, {1.5, 0, 0}},
        {"circle inside", OnlyEdge(*inside), 0.3, {1, 0, 0}, {0.7, 0, 0}},
        {"line beside", OnlyEdge(*line), 0.2, {0, 1, 0}, {0, 1.2, 0}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto p = Create(a, k.other);
        ASSERT_TRUE(p);
        ASSERT_TRUE(p->Evaluate());
        EXPECT_NEAR(p->distance, k.distance, 1e-7);
        const bool same = p->CurrentFirstGeometry() == a;
        ExpectNear(Local(same ? p->firstPoint : p->secondPoint), k.onA, 1e-4);
        ExpectNear(Local(same ? p->secondPoint : p->firstPoint), k.onB, 1e-4);
    }
}

}  // namespace
