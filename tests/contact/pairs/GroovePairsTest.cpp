// A pin in a flat groove and a ball in a round groove along a straight guide, against the closed forms of
// wall and closed-end distances; the bounding-box overlap tests at their borders.
#include "contact/pairs/GroovePairs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "KernelPairFixture.h"
#include "base/CalcSettings.h"
#include "contact/pairs/PairDispatch.h"

namespace {

using namespace Mekvora::Contact;
using namespace Mekvora::Contact::GeometryPair;
using PairTests::ExpectNear;
namespace G = Mekvora::Contact::Geometry;

class GroovePairs : public PairTests::KernelPairs {
protected:
    GroovePairs()
    {
        body = std::make_shared<Topology::ContactMekvoraBody>();
        face = std::make_shared<Topology::ContactFace>(body);
        body->faces.push_back(face);
        body->SetPlacement(placement);
        EXPECT_EQ(RGK::Geometry::Line::CreateByTwoPoints(context(), {0, 0, 0}, {10, 0, 0}, guide), 0);
    }
    static G::GrooveProfile Constant(double v)
    {
        return [v](double, double& value) {
            value = v;
            return true;
        };
    }
    GeometryPtr Pin(const Vector3& a, const Vector3& b)
    {
        RGK::Topols::Edge edge;
        wires.push_back(Wire(a, b, edge));
        return wires.back()->edgeMap.left.begin()->second->geometry;
    }

    std::shared_ptr<Topology::ContactMekvoraBody> body;
    std::shared_ptr<Topology::ContactFace> face;
    RGK::Geometry::Line guide;
    std::vector<std::shared_ptr<Topology::ContactRGKBody>> wires;
};

// Half-width 0.5, pin radius 0.1, closed at the start: beside the guide the distance is 0.5 - |y| - 0.1;
// before the start, the rounded end gives 0.5 - 0.1 - |G - L|.
TEST_F(GroovePairs, PinInAFlatGroove)
{
    const GeometryPtr groove =
        G::MakeFlatGroove(face, guide, RGK::Math::Interval(0, 10), Constant(0.5), {0, 0, 1}, 0.1, true, false);
    ASSERT_TRUE(groove);
    struct Case {
        Vector3 at;
        double distance;
        Vector3 normal;
    };
    const Case cases[] = {{{3, 0.2, 0}, 0.2, {0, -1, 0}},
                          {{6, -0.35, 0}, 0.05, {0, 1, 0}},
                          {{7, 0.55, 0}, -0.15, {0, -1, 0}},
                          {{-0.3, 0, 0}, 0.1, {1, 0, 0}}};
    for (const Case& c : cases) {
        const GeometryPtr pin = Pin(c.at + Vector3{0, 0, -1}, c.at + Vector3{0, 0, 1});
        auto p = Create(pin, groove);
        ASSERT_NE(dynamic_cast<FlatGrooveRGKLine*>(p.get()), nullptr);
        EXPECT_EQ(p->FirstGeometry(), groove);
        ASSERT_TRUE(p->EvaluateTracked());
        EXPECT_NEAR(p->distance, c.distance, 1e-3) << c.at.x;
        ExpectNear(p->normal, placement.axes * c.normal, 1e-3);
        EXPECT_NEAR(length(p->normal), 1.0, 1e-12);
    }
}

// Pins lying parallel to the walls, tilted by alpha about the wall normal and cut to the segment [a, b] of their
// axis about (x, y, 0), so that some do not reach the guide's plane z = 0. Along e = (sin alpha, 0, cos alpha) the
// axis point nearest the guide is at clamp(0, a, b); the wall facing the pin lies w across the guide, so the
// distance is w - |y| - r, the pin's point lies r from that axis point straight against the wall and the groove's
// point on the wall straight across from it. The last cases are a 0.02 pin resting in a 0.07 slot.
TEST_F(GroovePairs, PinParallelToTheWallsWhereverItsSegmentLies)
{
    struct Case {
        double halfWidth, radius;
        double x, y, alpha, a, b;
    };
    const Case cases[] = {
        {0.5, 0.1, 3, 0.2, 0, -1, 1},          {0.5, 0.1, 3, 0.2, 0, 0.5, 2.5},
        {0.5, 0.1, 6, -0.35, 0, -3, -0.4},     {0.5, 0.1, 4, 0.3, 0.6, -1, 1},
        {0.5, 0.1, 4, 0.3, 0.6, 0.3, 1.3},     {0.5, 0.1, 5, -0.45, -0.9, 0.2, 0.8},
        {0.07, 0.02, 2, -0.05, 0, -0.1, 0.1},  {0.07, 0.02, 7, 0.0501, 0.3, -0.4, 0.05},
        {0.07, 0.02, 7, -0.0501, 0, 0.1, 0.3}, {0.07, 0.02, 0.5, -0.05, 0, -50, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.alpha << " [" << c.a << ", " << c.b << "]");
        const GeometryPtr groove = G::MakeFlatGroove(face, guide, RGK::Math::Interval(0, 10), Constant(c.halfWidth),
                                                     {0, 0, 1}, c.radius, false, false);
        ASSERT_TRUE(groove);
        const Vector3 e{std::sin(c.alpha), 0, std::cos(c.alpha)};
        const Vector3 middle{c.x, c.y, 0};
        const GeometryPtr pin = Pin(middle + c.a * e, middle + c.b * e);
        FlatGrooveRGKLine p(groove, pin);
        ASSERT_TRUE(p.EvaluateTracked());

        const double side = c.y > 0 ? 1.0 : -1.0;
        const Vector3 n{0, -side, 0};
        const Vector3 axisPoint = middle + std::clamp(0.0, c.a, c.b) * e;
        EXPECT_NEAR(p.distance, c.halfWidth - std::abs(c.y) - c.radius, 1e-9);
        ExpectNear(p.normal, placement.axes * n, 1e-9);
        // The pin's point: r from its axis straight against the wall, at the axis point nearest the guide.
        const Vector3 pinPoint = Local(p.secondPoint);
        EXPECT_NEAR(pinPoint.y, c.y + side * c.radius, 1e-9);
        const Vector3 alongAxis = pinPoint + c.radius * n - middle;
        EXPECT_NEAR(length(alongAxis - dot(alongAxis, e) * e), 0.0, 1e-9);
        ExpectNear(pinPoint, axisPoint - c.radius * n, 1e-3);
        // The groove's point: on the wall, straight across from the pin's point.
        const Vector3 wallPoint = Local(p.firstPoint);
        ExpectNear(wallPoint, pinPoint - p.distance * n, 1e-9);
    }
}

// An element's pin is the cylinder along the groove's depth z about the middle M of its axis segment, whatever
// the segment's tilt or where it crosses the guide's plane: beside the guide the distance is w - |M.y| - r, the
// pin's point M - r n and the groove's point straight across on the wall. Before the closed start the rounded
// end is met level with M: with C = (0, 0, M.z) the distance is w - r - |C - M| along n = (C - M) / |C - M|.
TEST_F(GroovePairs, AnElementsPinTouchesAtItsOwnPointWhateverItsTilt)
{
    struct Case {
        Vector3 middle, along;  // the segment runs from middle - along to middle + along
    };
    const Case cases[] = {
        {{3, 0.2, 0.4}, {0, std::sin(0.3), std::cos(0.3)}},
        {{6, -0.35, -0.7}, {0.2, -0.4, 1}},
        {{4, 0.3, 0}, {0.1, 0.5, 0.5}},
        {{-0.3, 0.1, 0.6}, {0.1, 0.05, 0.3}},
        {{-0.2, -0.15, -1.5}, {-0.05, 0.1, 0.4}},
    };
    constexpr double w = 0.5, r = 0.1;
    auto groove = G::MakeFlatGroove(face, guide, RGK::Math::Interval(0, 10), Constant(w), {0, 0, 1}, r, true, false);
    ASSERT_TRUE(groove);
    groove->pinAtAxisMiddle = true;
    const GeometryPtr slot = std::move(groove);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.middle.x << " " << c.middle.y << " " << c.middle.z);
        const Vector3& m = c.middle;
        FlatGrooveRGKLine p(slot, Pin(m - c.along, m + c.along));
        ASSERT_TRUE(p.EvaluateTracked());
        Vector3 n{0, m.y > 0 ? -1.0 : 1.0, 0};
        double distance = w - std::abs(m.y) - r;
        if (m.x < 0) {
            const Vector3 toEnd = Vector3{0, 0, m.z} - m;
            n = toEnd * (1.0 / length(toEnd));
            distance = w - r - length(toEnd);
        }
        EXPECT_NEAR(p.distance, distance, 1e-9);
        ExpectNear(p.normal, placement.axes * n, 1e-9);
        ExpectNear(Local(p.secondPoint), m - r * n, 1e-9);
        ExpectNear(Local(p.firstPoint), m - (r + distance) * n, 1e-9);
    }
}

// A pipe of radius 0.5 with a ball of radius 0.1: 0.5 - rho - 0.1 for a centre rho from the guide.
TEST_F(GroovePairs, BallInARoundGroove)
{
    const GeometryPtr groove =
        G::MakeRoundGroove(face, guide, RGK::Math::Interval(0, 10), Constant(0.5), 0.1, false, true);
    ASSERT_TRUE(groove);
    auto frame = std::make_shared<CoordinateFrame>();
    const GeometryPtr ball = std::make_shared<G::Point>(frame);
    for (const Vector3& at : {Vector3{4, 0.2, 0.1}, Vector3{2, -0.1, 0.3}, Vector3{8, 0.45, 0}}) {
        frame->origin = Global(at);
        auto p = Create(ball, groove);
        ASSERT_NE(dynamic_cast<RoundGroovePoint*>(p.get()), nullptr);
        EXPECT_EQ(p->FirstGeometry(), groove);
        ASSERT_TRUE(p->EvaluateTracked());
        EXPECT_NEAR(p->distance, 0.5 - std::hypot(at.y, at.z) - 0.1, 1e-3) << at.x;
        EXPECT_NEAR(dot(p->secondPoint - p->firstPoint, p->normal), p->distance, 1e-12);
    }
    // Beyond the closed end: the rounded end about the guide's end point.
    frame->origin = Global({10.2, 0, 0});
    RoundGroovePoint p(groove, ball);
    ASSERT_TRUE(p.EvaluateTracked());
    EXPECT_NEAR(p.distance, 0.5 - 0.2 - 0.1, 1e-6);
}

TEST(BoxPairs, OverlapsAtTheBorders)
{
    const double tol = ::calcSettings().distance_tolerance;
    auto boxFrame = std::make_shared<CoordinateFrame>();
    boxFrame->origin = {1, 2, 3};
    const double c45 = std::sqrt(0.5);
    const Matrix3 turn{{c45, -c45, 0, c45, c45, 0, 0, 0, 1}};  // 45 degrees about z
    boxFrame->axes = Matrix3{{0, 0, 1, 1, 0, 0, 0, 1, 0}};
    auto box = std::make_shared<G::AABB>(Vector3{0.5, 0, 0}, boxFrame);
    box->SetExtents({2, 1, 1});  // x in [-0.5, 1.5], y and z in [-0.5, 0.5]
    const GeometryPtr boxGeometry = box;

    auto pointFrame = std::make_shared<CoordinateFrame>();
    const GeometryPtr point = std::make_shared<G::Point>(pointFrame);
    auto pp = Create(point, boxGeometry);
    ASSERT_NE(dynamic_cast<AABBPoint*>(pp.get()), nullptr);
    EXPECT_FALSE(pp->Evaluate());
    struct Case {
        Vector3 local;
        bool inside;
    };
    for (const Case& c : {Case{{1.5 + tol * (1 - 1e-6), 0, 0}, true}, Case{{1.5 + 2 * tol, 0, 0}, false},
                          Case{{0, -0.5 - 0.5 * tol, 0.5}, true}, Case{{0, 0, -0.6}, false}}) {
        pointFrame->origin = boxFrame->toGlobal(c.local);
        EXPECT_EQ(pp->Overlaps(), c.inside) << c.local.x << " " << c.local.y;
    }

    auto sphereFrame = std::make_shared<CoordinateFrame>();
    const GeometryPtr sphere = G::MakeBoundingSphere(sphereFrame, 0.25);
    for (const bool sphereFirst : {true, false}) {
        auto sp = Create(sphereFirst ? sphere : boxGeometry, sphereFirst ? boxGeometry : sphere);
        ASSERT_NE(dynamic_cast<AABBSphere*>(sp.get()), nullptr);
        EXPECT_EQ(sp->FirstGeometry(), boxGeometry);
        sphereFrame->origin = boxFrame->toGlobal({0.2, 0.1, 0});
        EXPECT_TRUE(sp->Overlaps());
        // Touching the corner edge region: 0.25 from the box along the diagonal of the x-y corner.
        const double k = 0.25 / std::sqrt(2.0);
        sphereFrame->origin = boxFrame->toGlobal({1.5 + k + 1e-9, 0.5 + k + 1e-9, 0});
        EXPECT_FALSE(sp->Overlaps());
        sphereFrame->origin = boxFrame->toGlobal({1.5 + k - 1e-6, 0.5 + k - 1e-6, 0});
        EXPECT_TRUE(sp->Overlaps());
        sphereFrame->origin = boxFrame->toGlobal({-0.75 - 1e-9, 0, 0});
        EXPECT_FALSE(sp->Overlaps());
    }

    // A unit cube turned 45 degrees about z beside the box: its corner box in the box's axes is sqrt(2)
    // wide, while the box in the cube's axes is wider still, so the two orders differ near touching.
    auto cubeFrame = std::make_shared<CoordinateFrame>();
    cubeFrame->axes = boxFrame->axes * turn;
    auto cube = std::make_shared<G::AABB>(Vector3{}, cubeFrame);
    cube->SetExtents({1, 1, 1});
    const GeometryPtr cubeGeometry = cube;
    auto ab = Create(boxGeometry, cubeGeometry);
    auto ba = Create(cubeGeometry, boxGeometry);
    ASSERT_NE(dynamic_cast<AABBAABB*>(ab.get()), nullptr);
    const double h = std::sqrt(2.0) / 2;
    cubeFrame->origin = boxFrame->toGlobal({1.5 + h - 0.01, 0, 0});
    EXPECT_TRUE(ab->Overlaps());
    cubeFrame->origin = boxFrame->toGlobal({1.5 + h + 0.01, 0, 0});
    EXPECT_FALSE(ab->Overlaps());
    // In the cube's axes the box spans (2 + 1) / sqrt(2) / 2 about its centre along the cube's x.
    EXPECT_TRUE(ba->Overlaps());
}

}  // namespace
