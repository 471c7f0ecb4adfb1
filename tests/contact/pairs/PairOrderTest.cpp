// Every key of the dispatch created from real geometries in both argument orders: the pair holds its
// geometries in the order the conventions fix (a point second, a curve second to a surface, a sphere or
// sphere-line second to a surface, a sweep face first except against a plane face, a box first).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>

#include "KernelPairFixture.h"
#include "contact/geometry/AABB.h"
#include "contact/geometry/Grooves.h"
#include "contact/geometry/Point.h"
#include "contact/geometry/SphereLine.h"
#include "contact/geometry/SuperEllipsoid.h"
#include "contact/pairs/PairDispatch.h"

namespace {

using namespace Mekvora::Contact;
using namespace Mekvora::Contact::GeometryPair;
namespace Kind = Geometry::GeometryKind;

// Relies on the extrusion, revolution and cylinder kinds having consecutive numbers; a kind
// inserted between them would count as a sweep.
bool IsSweep(std::int32_t k) { return k >= Kind::RGKExtrusion0 && k <= Kind::RGKCylinder1; }
bool IsCurve(std::int32_t k) { return k == Kind::RGKLine || k == Kind::RGKCurve; }

// The kind the convention puts first, or 0 where the dispatch order decides.
std::int32_t ExpectedFirst(std::int32_t a, std::int32_t b)
{
    // Equal kinds cannot be told apart by Kind(), so no order is claimed. 0 is free to mean this
    // because the kinds looped over start at 1.
    if (a == b)
        return 0;
    // Gives the partner of k. It is unambiguous only because equal kinds have already returned.
    const auto other = [&](std::int32_t k) { return k == a ? b : a; };
    for (const std::int32_t k : {a, b})
        if (k == Kind::AABB)
            return k;
    // Must come before the curve rule. For a point and a line the curve rule would pick the point
    // as first, since a point is not a curve, while the point has to be second.
    for (const std::int32_t k : {a, b})
        if (k == Kind::Point)
            return other(k);
    // Must come before the sphere rule: a line against a sphere puts the sphere first, whereas the
    // sphere rule would put the line first. Two curves, such as a line and a spline curve, fall
    // through to the final 0.
    for (const std::int32_t k : {a, b})
        if (IsCurve(k) && !IsCurve(other(k)))
            return other(k);
    // Handled apart from the loop below, which would return the partner of whichever argument came
    // first and so give an answer that depends on the argument order.
    if ((a == Kind::Sphere && b == Kind::SphereLine) || (a == Kind::SphereLine && b == Kind::Sphere))
        return Kind::SphereLine;
    for (const std::int32_t k : {a, b})
        if (k == Kind::Sphere || k == Kind::SphereLine)
            return other(k);
    // A plane face goes first but against revolution and cylinder faces, which go first themselves.
    for (const std::int32_t k : {a, b})
        if (k == Kind::RGKPlane)
            return other(k) >= Kind::RGKRevolution0 && other(k) <= Kind::RGKCylinder1 ? other(k) : k;
    // Decides only when exactly one of the two is a sweep: kinds 8 and 12 give 8. Two sweeps, or
    // two other surfaces such as 12 and 13, are left to the dispatch.
    if (IsSweep(a) != IsSweep(b))
        return IsSweep(a) ? a : b;
    // With 0 the caller still checks that the pair holds both kinds, but not which one is first.
    return 0;
}

// An empty subclass gives these tests their own suite name while reusing the kernel session and
// placement of the base fixture.
class PairOrder : public PairTests::KernelPairs {};

// Gathers one geometry per kind, then creates every tabled key for which both kinds are at hand,
// in both argument orders. Pairs are only created and asked for their kinds, never evaluated, so
// where the shapes lie relative to each other is irrelevant.
TEST_F(PairOrder, EveryKeyFromRealGeometries)
{
    std::map<std::int32_t, GeometryPtr> byKind;
    // Holds the placed bodies until the test ends. As locals they are released before the
    // fixture's destructor closes the kernel session.
    std::vector<std::shared_ptr<Topology::ContactRGKBody>> bodies;
    auto collect = [&](const std::shared_ptr<Topology::ContactRGKBody>& body) {
        bodies.push_back(body);
        for (const auto& f : body->faces)
            byKind.emplace(f->geometry->Kind(), f->geometry);
        for (const auto& [k, e] : body->edgeMap.left)
            byKind.emplace(e->geometry->Kind(), e->geometry);
    };
    collect(Box({-1, -1, -1}, {2, 2, 2}));
    collect(Cylinder(1.0, 2.0));
    RGK::Topols::Body sphereBody;
    ASSERT_EQ(ru::make_sphere(context(), {0, 0, 0}, 1.0, sphereBody), 0);
    collect(Place(sphereBody));
    // The line runs from radius 1.5 at z = -1 to radius 0.5 at z = 1, so the turned surface is a
    // cone frustum that never reaches the axis. Its length is sqrt(1 + 4) = sqrt(5), which is the
    // upper end of the parameter interval passed below.
    RGK::Geometry::Line slant;
    ASSERT_EQ(RGK::Geometry::Line::CreateByTwoPoints(context(), {1.5, 0, -1}, {0.5, 0, 1}, slant), 0);
    ru::RotationWireframeData wireframe;
    RGK::Topols::Body cone;
    ASSERT_EQ(ru::make_rotation_surface_with_wireframe_data(context(), {slant},
                                                            {RGK::Math::Interval(0, std::sqrt(5.0))}, {0, 0, 0},
                                                            {0, 0, 1}, {}, 2 * std::numbers::pi, cone, wireframe),
              0);
    collect(Place(cone));
    const RGK::Topols::Body sheet = ExtrudedSplineSheet();
    collect(Place(sheet));

    auto frame = std::make_shared<CoordinateFrame>();
    frame->origin = {5, 0, 0};
    byKind[Kind::Point] = std::make_shared<Geometry::Point>(frame);
    // The three kinds share one base class and the same parameters. RebuildSolver runs after the
    // axes and exponents are set, the same order the fixture uses for its nearly sharp box.
    for (const std::int32_t k : {Kind::SuperEllipsoid, Kind::Cylinder, Kind::Box}) {
        std::shared_ptr<Geometry::SuperEllipsoid> s;
        if (k == Kind::Box)
            s = std::make_shared<Geometry::Box>(k, frame);
        else if (k == Kind::Cylinder)
            s = std::make_shared<Geometry::Cylinder>(k, frame);
        else
            s = std::make_shared<Geometry::SuperEllipsoid>(k, frame);
        s->semiAxes = {0.3, 0.4, 0.5};
        s->exponentU = s->exponentV = 1;
        s->RebuildSolver();
        byKind[k] = s;
    }
    byKind[Kind::Sphere] = Geometry::MakeBoundingSphere(frame, 0.3);
    auto capsule = std::make_shared<Geometry::SphereLine>(frame);
    capsule->radius = 0.2;
    capsule->halfAxis = {0, 0, 0.5};
    byKind[Kind::SphereLine] = capsule;
    // The groove builders take a face, and a face is constructed with its owner, so a minimal body
    // with one face is set up first.
    auto owner = std::make_shared<Topology::ContactMekvoraBody>();
    auto face = std::make_shared<Topology::ContactFace>(owner);
    owner->faces.push_back(face);
    RGK::Geometry::Line guide;
    ASSERT_EQ(RGK::Geometry::Line::CreateByTwoPoints(context(), {0, 0, 0}, {10, 0, 0}, guide), 0);
    // The profile writes its result through the reference and returns true for success. It gives
    // 0.5 at every parameter, so the grooves do not vary along the guide.
    const Geometry::GrooveProfile half = [](double, double& value) {
        value = 0.5;
        return true;
    };
    byKind[Kind::FlatGroove] =
        Geometry::MakeFlatGroove(face, guide, RGK::Math::Interval(0, 10), half, {0, 0, 1}, 0.1, false, false);
    byKind[Kind::RoundGroove] =
        Geometry::MakeRoundGroove(face, guide, RGK::Math::Interval(0, 10), half, 0.1, false, false);
    auto box = std::make_shared<Geometry::AABB>(Vector3{}, frame);
    box->SetExtents({1, 1, 1});
    byKind[Kind::AABB] = box;

    // Counts pairs, not keys, so each key adds two. With three sweep kinds absent, 13 of the kinds
    // 1 to 16 remain: 13 * 14 / 2 = 91 keys, plus the five that involve kinds 17 to 19, makes 96
    // keys or 192 pairs. The lower bound at the end therefore leaves room for one lost key and no
    // more.
    int created = 0;
    for (std::int32_t a = 1; a <= 19; ++a) {
        for (std::int32_t b = a; b <= 19; ++b) {
            try {
                TabledClassName(a, b);
            } catch (const std::out_of_range&) {
                continue;
            }
            // Checking with count first also means the operator[] lookups below never insert a
            // null geometry.
            if (!byKind.count(a) || !byKind.count(b))
                continue;
            const std::int32_t first = ExpectedFirst(a, b);
            for (const bool swapped : {false, true}) {
                const GeometryPtr& x = byKind[swapped ? b : a];
                const GeometryPtr& y = byKind[swapped ? a : b];
                const auto p = Create(x, y);
                ASSERT_TRUE(p) << a << " " << b;
                ++created;
                const std::int32_t k1 = p->FirstGeometry()->Kind(), k2 = p->SecondGeometry()->Kind();
                // The loops keep a <= b, so the smaller and larger kind of the pair must be a and
                // b whichever way round it stores them.
                EXPECT_EQ(std::min(k1, k2), a) << TabledClassName(a, b);
                EXPECT_EQ(std::max(k1, k2), b) << TabledClassName(a, b);
                // The same first kind is expected in both passes, so a pair that merely kept its
                // arguments as given would fail in one of them.
                if (first != 0) {
                    EXPECT_EQ(k1, first) << TabledClassName(a, b) << " given " << x->Kind() << ", " << y->Kind();
                }
            }
        }
    }
    // One orientation of each sweep face is at hand, so the keys of the other are left out.
    EXPECT_GE(created, 190);
}

}  // namespace
