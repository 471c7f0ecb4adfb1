// Two curves: straight box edges against free lines in closed form, circles against lines by the search,
// both against the kernel's exact distances; the order of the curves and the edge rule before a hand-over.
#include "contact/pairs/CurveCurvePairs.h"

#include <gtest/gtest.h>

#include <cmath>

#include "KernelPairFixture.h"
#include "contact/pairs/PairDispatch.h"

namespace {

using namespace Mekvora::Contact;
using namespace Mekvora::Contact::GeometryPair;
using PairTests::ExpectNear;
using Calculator = RGK::Utils::DistanceCalculator;

class CurveCurve : public PairTests::KernelPairs {
protected:
    GeometryPtr WireLine(const Vector3& a, const Vector3& b)
    {
        wires.push_back(Wire(a, b, lastEdge));
        return wires.back()->edgeMap.left.begin()->second->geometry;
    }
    std::vector<std::shared_ptr<Topology::ContactRGKBody>> wires;
    RGK::Topols::Edge lastEdge;
};

TEST_F(CurveCurve, RandomLinesAgainstBoxEdgesAndCircles)
{
    const auto box = Box({-1, -0.5, -0.8}, {2, 1, 1.6});
    const auto cylinder = Cylinder(1.0, 2.0);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    auto direction = [&] {
        Vector3 d{unit(random), unit(random), unit(random)};
        return d * (1.0 / length(d));
    };
    int lines = 0, curves = 0;
    for (int k = 0; k < 25; ++k) {
        const Vector3 centre = direction() * (2.2 + 0.8 * (unit(random) + 1) / 2);
        const Vector3 half = direction() * 0.7;
        const GeometryPtr wire = WireLine(centre - half, centre + half);
        const RGK::Topols::Edge wireEdge = lastEdge;
        for (const auto& body : {box, cylinder}) {
            for (const auto& [kernelEdge, edge] : body->edgeMap.left) {
                const double expected = KernelDistance(Calculator::Entity(kernelEdge), Calculator::Entity(wireEdge));
                auto p = Create(wire, edge->geometry);
                ASSERT_TRUE(p->Evaluate());
                // Circles too meet the kernel to 1e-9: the search ends on the closest-point conditions, also
                // where the nearest point is an end of the wire.
                EXPECT_NEAR(p->distance, expected, 1e-9 * (1 + expected));
                EXPECT_NEAR(length(p->secondPoint - p->firstPoint), p->distance, 1e-12);
                if (dynamic_cast<RGKLineRGKLine*>(p.get())) {
                    // The creator's order: p1 on the wire, p2 on the box edge.
                    EXPECT_EQ(p->FirstGeometry(), wire);
                    EXPECT_NEAR(static_cast<Geometry::RGKLine&>(*wire).DistanceTo(Local(p->firstPoint)), 0.0, 1e-9);
                    EXPECT_NEAR(static_cast<Geometry::RGKLine&>(*edge->geometry).DistanceTo(Local(p->secondPoint)), 0.0,
                                1e-9);
                    EXPECT_NEAR(p->distance, expected, 1e-9);
                    ++lines;
                } else {
                    auto* cc = dynamic_cast<ParameterizedCurveParameterizedCurve*>(p.get());
                    ASSERT_NE(cc, nullptr);
                    // The edge with faces comes first.
                    EXPECT_EQ(p->FirstGeometry(), edge->geometry);
                    EXPECT_TRUE(cc->hasAdjacentFaces);
                    ++curves;
                }
            }
        }
    }
    EXPECT_EQ(lines, 25 * 12 + 25);  // the box's edges and the cylinder's seam
    EXPECT_EQ(curves, 25 * 2);
}

TEST_F(CurveCurve, FreeLinesParallelAndBeyondTheEnds)
{
    const GeometryPtr a = WireLine({0, 0, 0}, {1, 0, 0});
    const GeometryPtr parallel = WireLine({2, 1, 0}, {3, 1, 0});
    const GeometryPtr across = WireLine({2, -1, 1}, {2, 1, 1});
    for (const GeometryPtr& b : {parallel, across}) {
        RGKLineRGKLine p(a, b);
        EXPECT_FALSE(p.hasAdjacentFaces);
        EXPECT_EQ(p.FirstGeometry(), a);
        ASSERT_TRUE(p.Evaluate());
        EXPECT_NEAR(p.distance, std::sqrt(2.0), 1e-12);
        ExpectNear(p.firstPoint, Global({1, 0, 0}), 1e-12);
        ExpectNear(p.secondPoint, Global(b == parallel ? Vector3{2, 1, 0} : Vector3{2, 0, 1}), 1e-12);
        // Free edges: the zero normal.
        ASSERT_TRUE(p.EvaluateTracked());
        EXPECT_EQ(p.normal, Vector3{});
    }
    // Two free general curves: stored in the reverse of the creator's order, measured unsigned.
    ParameterizedCurveParameterizedCurve p(a, across);
    EXPECT_EQ(p.FirstGeometry(), across);
    EXPECT_EQ(p.SecondGeometry(), a);
    ASSERT_TRUE(p.EvaluateTracked());
    EXPECT_NEAR(p.distance, std::sqrt(2.0), 1e-6);
    EXPECT_EQ(p.normal, Vector3{});
    p.SetFirstParameters({0.25});
    p.SetSecondParameters({});
    EXPECT_EQ(p.FirstParameters(), std::vector<double>{0.25});
    EXPECT_EQ(p.SecondParameters().size(), 1u);
}

// A free line across the box edge x = 1, z = 0.5 before any neighbour has handed a normal over: the normal
// turns to the outer side of the edge's faces, so the pair measures the depth and enters contact.
TEST_F(CurveCurve, EdgeWithFacesBeforeAnyHandOver)
{
    const auto box = Box({-1, -1, -0.5}, {2, 2, 1});
    GeometryPtr edge;
    for (const auto& [kernelEdge, e] : box->edgeMap.left) {
        const Vector3 mid = Local(e->geometry->PointAt(0.0));
        if (std::abs(mid.x - 1.0) < 1e-9 && std::abs(mid.z - 0.5) < 1e-9)
            edge = e->geometry;
    }
    ASSERT_TRUE(edge);
    const Vector3 n = placement.axes * Vector3{std::sqrt(0.5), 0, std::sqrt(0.5)};
    const GeometryPtr outside = WireLine({1.3, 0.2, 0.9}, {1.4, 0.2, 0.8});
    const GeometryPtr inside = WireLine({0.9, 0.2, 0.4}, {1.0, 0.2, 0.3});
    for (const bool edgeFirst : {true, false}) {
        RGKLineRGKLine p(edgeFirst ? edge : outside, edgeFirst ? outside : edge);
        ASSERT_TRUE(p.EvaluateTracked());
        EXPECT_NEAR(p.distance, 0.35 * std::sqrt(2.0), 1e-12);
        ExpectNear(p.normal, edgeFirst ? n : -n, 1e-12);
    }
    auto outsidePair = Create(edge, outside);
    auto* ll = dynamic_cast<RGKLineRGKLine*>(outsidePair.get());
    ASSERT_NE(ll, nullptr);
    ASSERT_TRUE(ll->EvaluateTracked());
    EXPECT_FALSE(ll->inContact);
    // The same pair with the line moved inside: the geometry changes, so a new pair on the inner line
    // continues from the outer one's history.
    RGKLineRGKLine p(edge, inside);
    p.previousDistance = ll->distance;
    ASSERT_TRUE(p.EvaluateTracked());
    EXPECT_NEAR(p.distance, -std::sqrt(0.02), 1e-12);
    ExpectNear(p.normal, n, 1e-12);
    EXPECT_TRUE(p.inContact);
    // A handed-over normal is taken as it is.
    p.edgeNormal = placement.axes * Vector3{0, 0, 1};
    ASSERT_TRUE(p.EvaluateTracked());
    EXPECT_NEAR(p.distance, -0.1, 1e-12);
}

}  // namespace
