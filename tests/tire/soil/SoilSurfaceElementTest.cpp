#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "tire/soil/SoilSurface.h"

using Mekvora::Soil::Geometry::SoilSurfaceElement;
using Mekvora::Soil::Geometry::SoilSurfacePoint;

namespace {

std::shared_ptr<SoilSurfacePoint> pointAt(double x, double y, double z)
{
    auto p = std::make_shared<SoilSurfacePoint>();
    p->position = {x, y, z};
    p->initialPosition = p->position;
    return p;
}

// A(0, 0, 0), B(2, 0, 0), C(0, 1, 1): (C - A) x (B - A) = (0, 2, -2), so the area is sqrt(2) and the
// normal (B - A)/2 x (C - A)/sqrt(2) normalised is (0, -1, 1)/sqrt(2).
SoilSurfaceElement slantedTriangle() { return {pointAt(0, 0, 0), pointAt(2, 0, 0), pointAt(0, 1, 1)}; }

}  // namespace

TEST(SoilSurfaceElementTest, ConstructionFixesBoxAreaAndNormal)
{
    const SoilSurfaceElement e = slantedTriangle();
    EXPECT_EQ(e.box[0], 0.0);
    EXPECT_EQ(e.box[1], 0.0);
    EXPECT_EQ(e.box[2], 2.0);
    EXPECT_EQ(e.box[3], 1.0);
    EXPECT_NEAR(e.area, std::sqrt(2.0), 1e-15);
    EXPECT_NEAR(e.normal.x, 0.0, 1e-15);
    EXPECT_NEAR(e.normal.y, -1 / std::sqrt(2.0), 1e-15);
    EXPECT_NEAR(e.normal.z, 1 / std::sqrt(2.0), 1e-15);
    EXPECT_FALSE(e.listed);
    EXPECT_EQ(e.normalForce, (Vector3{}));
    EXPECT_EQ(e.shearForce, (Vector3{}));
}

TEST(SoilSurfaceElementTest, ParametricPointsWeighAFirstBSecondAndCTheRest)
{
    const SoilSurfaceElement e = slantedTriangle();
    EXPECT_EQ(e.PointAt(1, 0), (Vector3{0, 0, 0}));
    EXPECT_EQ(e.PointAt(0, 1), (Vector3{2, 0, 0}));
    EXPECT_EQ(e.PointAt(0, 0), (Vector3{0, 1, 1}));
    EXPECT_NEAR(e.HeightAt(1.0 / 3, 1.0 / 3), 1.0 / 3, 1e-15);
    EXPECT_NEAR(e.HeightAt(0.25, 0.5), 0.25, 1e-15);
}

TEST(SoilSurfaceElementTest, LocateFindsParametricCoordinatesAndTheirInsideTest)
{
    const SoilSurfaceElement e = slantedTriangle();
    // x = 2 eta, y = 1 - xi - eta.
    struct Case {
        double x, y;
        bool inside;
        double xi, eta;
    } cases[] = {
        {2.0 / 3, 1.0 / 3, true, 1.0 / 3, 1.0 / 3},  // the centroid
        {0, 0, true, 1, 0},                          // vertex A
        {1, 0, true, 0.5, 0.5},                      // on edge AB
        {1, -5e-9, true, 0.5 + 5e-9, 0.5},           // just outside edge AB, within 1e-8
        {1, -1e-6, false, 0.5 + 1e-6, 0.5},          // beyond the tolerance
        {-1e-6, 0.5, false, 0.5 + 5e-7, -5e-7},      // left of edge AC
        {3, 2, false, -2.5, 1.5},                    // far away: still written
    };
    for (const Case& c : cases) {
        std::array<double, 2> local{};
        EXPECT_EQ(e.Locate(c.x, c.y, local), c.inside) << c.x << ", " << c.y;
        EXPECT_NEAR(local[0], c.xi, 1e-12) << c.x << ", " << c.y;
        EXPECT_NEAR(local[1], c.eta, 1e-12) << c.x << ", " << c.y;
    }
}

TEST(SoilSurfaceElementTest, ACollinearTriangleLocatesWithTheIdentity)
{
    const SoilSurfaceElement e{pointAt(0, 0, 0), pointAt(1, 0, 0), pointAt(2, 0, 0)};
    EXPECT_EQ(e.area, 0.0);
    std::array<double, 2> local{-7, -7};
    // (xi, eta) = (x - C.x, y - C.y).
    EXPECT_TRUE(e.Locate(2.25, 0.5, local));
    EXPECT_EQ(local[0], 0.25);
    EXPECT_EQ(local[1], 0.5);
    EXPECT_FALSE(e.Locate(1, 0, local));
    EXPECT_EQ(local[0], -1.0);
}

TEST(SoilSurfaceElementTest, LoadsAreTheMeanVertexStressesTimesTheArea)
{
    SoilSurfaceElement e = slantedTriangle();
    e.pointA->pressure = 100;
    e.pointB->pressure = 200;
    e.pointC->pressure = 600;
    e.UpdateNormalForce();
    const double f = 300 * std::sqrt(2.0);  // mean 300 Pa on sqrt(2) m²
    EXPECT_NEAR(e.normalForce.x, 0, 1e-12);
    EXPECT_NEAR(e.normalForce.y, -f / std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(e.normalForce.z, f / std::sqrt(2.0), 1e-12);

    e.pointA->shearStress = {30, 0, 0};
    e.pointB->shearStress = {0, -60, 0};
    e.pointC->shearStress = {0, 0, 90};
    e.UpdateShearForce();
    EXPECT_NEAR(e.shearForce.x, 10 * std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(e.shearForce.y, -20 * std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(e.shearForce.z, 30 * std::sqrt(2.0), 1e-12);
}

// The area is that of the tilted triangle, so that its projection on the soil plane stays the area of construction.
TEST(SoilSurfaceElementTest, TheNormalAndTheAreaFollowLoweredPoints)
{
    SoilSurfaceElement e{pointAt(0, 0, 0), pointAt(1, 0, 0), pointAt(0, 1, 0)};
    EXPECT_NEAR(e.normal.z, 1.0, 1e-15);
    e.pointC->position.z = -1;  // sinks by 1 m: normal (0, 1, 1)/sqrt(2)
    e.UpdateNormal();
    EXPECT_NEAR(e.normal.x, 0, 1e-15);
    EXPECT_NEAR(e.normal.y, 1 / std::sqrt(2.0), 1e-15);
    EXPECT_NEAR(e.normal.z, 1 / std::sqrt(2.0), 1e-15);
    EXPECT_NEAR(e.area, 0.5 * std::sqrt(2.0), 1e-15);
    EXPECT_NEAR(e.area * e.normal.z, 0.5, 1e-15);
}
