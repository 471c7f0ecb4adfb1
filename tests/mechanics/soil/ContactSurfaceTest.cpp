// The soil contact surface elements: where a soil point lies under a triangle, a quadrilateral or a circle
// (local coordinates by hand from the element's map), and the tire surface of the segment geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "mechanics/soil/ContactSurface.h"

using namespace Mekvora::Soil::Contact;

namespace {

Matrix3 RotationAboutZ(double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    return Matrix3{{c, -s, 0, s, c, 0, 0, 0, 1}};
}

}  // namespace

TEST(SoilContactSurface, TriangleLocatesInsideOnEdgesAndWithinTheTolerance)
{
    // A (0,0), B (1,0), C (0,1): (x, y) = xi A + eta B + (1 - xi - eta) C gives xi = 1 - x - y, eta = x.
    const std::vector<Vector3> nodes{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const Triangle t(nodes, 0, 1, 2);
    EXPECT_NEAR(t.centre.x, 1.0 / 3.0, 1e-15);
    EXPECT_NEAR(t.radius, std::sqrt(5.0) / 3.0, 1e-15);  // |B - centre| = |C - centre|
    struct Case {
        double x, y;
        bool inside;
    } cases[] = {
        {0.25, 0.25, true},       {0.5, 0.5, true},   {0.0, 0.0, true},   {0.5 + 5e-9, 0.5, true},
        {0.5 + 2e-8, 0.5, false}, {-0.1, 0.5, false}, {0.2, -5e-9, true},
    };
    for (const Case& c : cases) {
        Local local{};
        EXPECT_EQ(t.Locate({c.x, c.y}, {}, local), c.inside) << c.x << ", " << c.y;
        EXPECT_NEAR(local[0], 1 - c.x - c.y, 1e-14);
        EXPECT_NEAR(local[1], c.x, 1e-14);
        const Vector3 p = t.PointAt(local);
        EXPECT_NEAR(p.x, c.x, 1e-14);
        EXPECT_NEAR(p.y, c.y, 1e-14);
    }
    // Turned by 90 degrees and moved by (10, 0): the body point (0.25, 0.25) lies at (9.75, 0.25).
    SoilTransform moved{{10, 0, 0}, RotationAboutZ(std::numbers::pi / 2)};
    Local local{};
    EXPECT_TRUE(t.Locate({9.75, 0.25}, moved, local));
    EXPECT_NEAR(local[0], 0.5, 1e-14);
    EXPECT_NEAR(local[1], 0.25, 1e-14);
    const auto w = Triangle::BarycentricWeights(local);
    EXPECT_DOUBLE_EQ(w[2], 0.25);
}

TEST(SoilContactSurface, DegenerateTriangleUsesTheIdentity)
{
    // The three vertices on one line in the soil plane: the local coordinates are (x - u_C, y - v_C).
    const std::vector<Vector3> nodes{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    const Triangle t(nodes, 0, 1, 2);
    Local local{};
    EXPECT_FALSE(t.Locate({3.0, 0.5}, {}, local));
    EXPECT_DOUBLE_EQ(local[0], 1.0);
    EXPECT_DOUBLE_EQ(local[1], 0.5);
}

TEST(SoilContactSurface, QuadrilateralInvertsItsBilinearMap)
{
    // A trapezoid A (0,0), B (2,0), C (1.5,1), D (0.5,1): x = 2 xi - xi eta + 0.5 eta, y = eta.
    const std::vector<Vector3> nodes{{0, 0, 0}, {2, 0, 0}, {1.5, 1, 0}, {0.5, 1, 0}};
    const Quadrilateral q(nodes, 0, 1, 2, 3);
    EXPECT_NEAR(q.centre.x, 1.0, 1e-15);
    EXPECT_NEAR(q.centre.y, 0.5, 1e-15);
    struct Case {
        double xi, eta;
    } cases[] = {{0.4, 0.5}, {0.0, 0.0}, {1.0, 1.0}, {0.9, 0.1}};
    for (const Case& c : cases) {
        Local local{0, 0};
        const double x = 2 * c.xi - c.xi * c.eta + 0.5 * c.eta;
        EXPECT_TRUE(q.Locate({x, c.eta}, {}, local));
        EXPECT_NEAR(local[0], c.xi, 1e-5);
        EXPECT_NEAR(local[1], c.eta, 1e-5);
    }
    // Beyond the area tolerance the point is outside and the start values stay.
    Local untouched{0.3, 0.3};
    EXPECT_FALSE(q.Locate({3.0, 0.5}, {}, untouched));
    EXPECT_EQ(untouched[0], 0.3);
    EXPECT_EQ(untouched[1], 0.3);
}

// A face 1.26e10 m long and 0.018 m wide (a sector of a wheel of radius 1e12 m), its middle at the origin, seen
// turned by 0.1 rad in the soil plane: the points of a 1 m stretch of its centre line lie under it, and at the
// local coordinates of their place along it (eta = 1/2 across it), whatever the rounding of its areas, whose
// products reach 1e18 m^2 there; points 0.02 m to its side do not. (The area test turned away about half of
// them: its allowance, 1e-8 times the perimeter, lay below the rounding of the areas.)
TEST(SoilContactSurface, ALongFaceAtASlantHoldsThePointsUnderIt)
{
    const double L = 1.26e10, w = 0.018;
    const std::vector<Vector3> nodes{{-L / 2, -w / 2, 0}, {L / 2, -w / 2, 0}, {L / 2, w / 2, 0}, {-L / 2, w / 2, 0}};
    const Quadrilateral q(nodes, 0, 1, 2, 3);
    const double turn = 0.1;
    const SoilTransform slant{{0.5, 0, 0}, RotationAboutZ(turn)};
    int inside = 0, beside = 0;
    for (int k = 0; k <= 200; ++k) {
        const double s = -0.5 + k * 0.005;  // along the face from its middle
        const double x = 0.5 + s * std::cos(turn), y = s * std::sin(turn);
        Local local{0, 0};
        if (q.Locate({x, y}, slant, local)) {
            ++inside;
            EXPECT_NEAR(local[0], 0.5 + s / L, 1e-9) << s;
            EXPECT_NEAR(local[1], 0.5, 1e-3) << s;
        }
        Local off{0, 0};
        beside += q.Locate({x - 0.02 * std::sin(turn), y + 0.02 * std::cos(turn)}, slant, off);
    }
    EXPECT_EQ(inside, 201);
    EXPECT_EQ(beside, 0);
}

TEST(SoilContactSurface, CirclePolarCoordinates)
{
    const Circle circle(1.0);
    const Vector3 centre{1, 2, 5};
    const double pi = std::numbers::pi;
    struct Case {
        double x, y;
        bool inside;
        double r, phi;
    } cases[] = {
        {1, 2, true, 0, 0},
        {1, 3, true, 1, pi / 2},
        {0, 2, true, 1, pi},
        {1, 1, true, 1, 3 * pi / 2},
        {1.5, 1.5, true, std::sqrt(0.5), 7 * pi / 4},
        {3, 2, false, 2, 0},
    };
    for (const Case& c : cases) {
        Local local{-1, -1};
        EXPECT_EQ(circle.Locate({c.x, c.y}, centre, local), c.inside) << c.x << ", " << c.y;
        EXPECT_NEAR(local[0], c.r, 1e-14);
        if (c.inside) {
            EXPECT_NEAR(local[1], c.phi, 1e-14);
        }
    }
    const Vector3 offset = Circle::PointAt({2.0, pi / 2});
    EXPECT_NEAR(offset.x, 0.0, 1e-15);
    EXPECT_NEAR(offset.y, 2.0, 1e-15);
}

TEST(SoilContactSurface, SegmentTireSurfaceClosesEachStrip)
{
    const std::size_t n = 11, m = 500;
    std::vector<double> radius, lateral;
    for (std::size_t i = 0; i < n; ++i) {
        radius.push_back(0.3 + 0.001 * static_cast<double>(i));
        lateral.push_back(-0.1 + 0.02 * static_cast<double>(i));
    }
    CoordinateFrame frame;
    const auto surface = BuildSegmentTireSurface(radius, lateral, m, 0.31, &frame);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->Kind(), 2);
    EXPECT_EQ(surface->bodyFrame, &frame);
    EXPECT_EQ(surface->nodeList.size(), 5500u);
    EXPECT_EQ(surface->surfaceElements.size(), 5000u);
    EXPECT_EQ(surface->nodeIndices.size(), 20000u);
    EXPECT_EQ(surface->boundingRadius, 0.31);
    // Node i m + j at angle 2 pi j / m on segment i.
    const Vector3& node = surface->nodeList[3 * m + 125];
    EXPECT_NEAR(node.x, 0.303 * std::cos(2 * std::numbers::pi * 125 / 500), 1e-15);
    EXPECT_NEAR(node.y, -0.04, 1e-15);
    EXPECT_NEAR(node.z, 0.303 * std::sin(2 * std::numbers::pi * 125 / 500), 1e-15);
    // The last quadrilateral of strip 3 joins sector 499 back to sector 0.
    const Quadrilateral& closing = surface->surfaceElements[3 * m + m - 1];
    EXPECT_EQ(closing.a, 3 * m + 499);
    EXPECT_EQ(closing.b, 4 * m + 499);
    EXPECT_EQ(closing.c, 4 * m);
    EXPECT_EQ(closing.d, 3 * m);
    const std::vector<std::uint64_t> last(surface->nodeIndices.end() - 4, surface->nodeIndices.end());
    EXPECT_EQ(last, (std::vector<std::uint64_t>{9 * m + 499, 10 * m + 499, 10 * m, 9 * m}));

    // One segment: nodes, no quadrilateral.
    const auto single = BuildSegmentTireSurface({0.3}, {0.0}, m, 0.3, &frame);
    EXPECT_EQ(single->nodeList.size(), 500u);
    EXPECT_TRUE(single->surfaceElements.empty());
}
