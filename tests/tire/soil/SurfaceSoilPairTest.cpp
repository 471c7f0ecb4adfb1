// A surface-soil pair of two body triangles over a plane soil of 2 m x 1 m (grid step 0.1 m) built directly: the
// bounding-sphere test at its tolerance, each soil triangle listed once, and an anchor carried to another body
// triangle keeping the slip so far.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

#include "tire/soil/Soil.h"
#include "tire/soil/SurfaceSoilPairs.h"

namespace {

namespace sg = Mekvora::Soil::Geometry;
using Mekvora::Soil::Contact::ContactSurface;

struct PlaneOfPoints : Mekvora::Soil::MekvoraSoil {
    int GeometryKind() const override { return 0; }
};

struct Rig {
    CoordinateFrame soilFrame, bodyFrame;
    PlaneOfPoints soil;
    std::shared_ptr<ContactSurface<1>> surface = std::make_shared<ContactSurface<1>>();

    Rig()
    {
        auto geometry = std::make_shared<sg::PlaneSoil>(&soilFrame, 0.1, 2.0, 1.0);
        EXPECT_TRUE(geometry->Build());
        soil.geometry = geometry;
        // A square of 0.3 m about the body origin, split along its diagonal.
        surface->nodeList = {{-0.15, -0.15, 0}, {0.15, -0.15, 0}, {0.15, 0.15, 0}, {-0.15, 0.15, 0}};
        surface->surfaceElements.emplace_back(surface->nodeList, 0, 1, 2);
        surface->surfaceElements.emplace_back(surface->nodeList, 0, 2, 3);
        surface->boundingRadius = std::sqrt(2.0) * 0.15;
        surface->bodyFrame = &bodyFrame;
    }
};

}  // namespace

TEST(SurfaceSoilPair, SpheresThatOnlyTouchAreNotNear)
{
    Rig rig;
    Mekvora::Soil::SurfaceRectangularSoil<0, 1> pair(rig.soil, *rig.surface);
    // The soil's sphere: centre (1, 0, 0), radius sqrt(1 + 0.25); the surface's: the body origin, radius 0.212.
    const double reach = std::sqrt(1.25) + rig.surface->boundingRadius;
    rig.bodyFrame.origin = {1.0, 0.0, reach - 1e-8};
    EXPECT_FALSE(pair.FindContacts());
    EXPECT_FALSE(pair.near);
    EXPECT_TRUE(pair.contactPoints.empty());
    rig.bodyFrame.origin = {1.0, 0.0, reach - 2e-8};
    EXPECT_FALSE(pair.FindContacts());
    EXPECT_TRUE(pair.near);
}

TEST(SurfaceSoilPair, PressedPointsAndEachSoilTriangleOnce)
{
    Rig rig;
    Mekvora::Soil::SurfaceRectangularSoil<0, 1> pair(rig.soil, *rig.surface);
    // 20 mm deep, centred between grid lines: the 3 x 3 points at x = 0.9, 1.0, 1.1 and y = -0.1, 0, 0.1.
    rig.bodyFrame.origin = {1.0, 0.0, -0.02};
    ASSERT_TRUE(pair.FindContacts());
    std::set<const sg::SoilSurfacePoint*> points;
    for (const auto& p : pair.contactPoints) {
        points.insert(p.get());
        EXPECT_NEAR(p->gap, -0.02, 1e-12);
        EXPECT_TRUE(p->inContact);
        EXPECT_EQ(p->anchorElement, p->contactElement);
    }
    EXPECT_EQ(points.size(), 9u);
    std::set<const sg::SoilSurfaceElement*> elements;
    for (const auto& e : pair.contactElements)
        elements.insert(e.get());
    EXPECT_EQ(elements.size(), pair.contactElements.size());
    // Every triangle of the 4 x 4 cells around the 3 x 3 points.
    EXPECT_EQ(elements.size(), 32u);
}

TEST(SurfaceSoilPair, AnAnchorCarriedToAnotherTriangleKeepsTheSlip)
{
    Rig rig;
    Mekvora::Soil::SurfaceRectangularSoil<0, 1> pair(rig.soil, *rig.surface);
    rig.bodyFrame.origin = {1.0, 0.0, -0.02};
    ASSERT_TRUE(pair.FindContacts());
    const auto& p = pair.contactPoints.front();
    // The point now lies under the other triangle, with 4 mm of slip along Y.
    const auto* other = p->contactElement == &rig.surface->surfaceElements[0] ? &rig.surface->surfaceElements[1]
                                                                              : &rig.surface->surfaceElements[0];
    p->anchored = true;
    p->anchorElement = other;
    p->shearSlip = 0.004;
    p->shearDirection = {0, 1, 0};
    p->anchorTarget = {0.3, 0.204, -0.02};
    Mekvora::Soil::PairKinematics k;
    k.c = {1.0, 0.0, -0.02};
    // Once as the evaluation left it, once with the anchor moved on by 1 mm of plastic shear at the commit: 3 mm of
    // the evaluation's 4 mm are left from it, and only those are carried (the plastic millimetre is counted in the
    // committed plastic shear already).
    for (const double plastic : {0.0, 0.001}) {
        SCOPED_TRACE(plastic);
        p->anchorElement = other;
        p->anchorPosition = Vector3{0.3, 0.2 + plastic, -0.02};
        pair.AcceptAnchors(k);
        EXPECT_EQ(p->anchorElement, p->contactElement);
        // The new anchor is the body point over the soil point, moved back by the slip left from the anchor.
        const auto* triangle = static_cast<const Mekvora::Soil::Contact::Triangle*>(p->contactElement);
        const Vector3 x = triangle->PointAt(p->contactLocal) + k.c;
        EXPECT_NEAR(p->anchorPosition.x, x.x, 1e-12);
        EXPECT_NEAR(p->anchorPosition.y, x.y - (0.004 - plastic), 1e-12);
        EXPECT_NEAR(p->anchorPosition.x, p->position.x, 1e-12);
    }
}

// A soil of one grid cell (0.2 m x 0.2 m at a step of 0.2 m: four points, two triangles) under the 0.3 m square:
// covered, all four points are pressed and both triangles listed; moved so that it covers one corner only, that
// point alone, with the triangles around it; and a point contact's patch over the same corner finds it too.
TEST(SurfaceSoilPair, AOneCellSoilIsPressedWhereTheSurfaceCoversIt)
{
    Rig rig;
    auto cell = std::make_shared<sg::PlaneSoil>(&rig.soilFrame, 0.2, 0.2, 0.2);
    ASSERT_TRUE(cell->Build());
    ASSERT_EQ(cell->points.size(), 4u);
    ASSERT_EQ(cell->elements.size(), 2u);
    rig.soil.geometry = cell;
    Mekvora::Soil::SurfaceRectangularSoil<0, 1> pair(rig.soil, *rig.surface);
    rig.bodyFrame.origin = {0.1, 0.0, -0.01};
    ASSERT_TRUE(pair.FindContacts());
    std::set<const sg::SoilSurfacePoint*> points;
    for (const auto& p : pair.contactPoints)
        points.insert(p.get());
    EXPECT_EQ(points.size(), 4u);
    EXPECT_EQ(pair.contactElements.size(), 2u);
    // The corner (0.2, 0.1) alone: the square spans x from 0.17 to 0.47 and y from -0.03 to 0.27.
    for (const auto& p : pair.contactPoints)
        p->inContact = false;
    for (const auto& e : pair.contactElements)
        e->listed = false;
    rig.bodyFrame.origin = {0.32, 0.12, -0.01};
    ASSERT_TRUE(pair.FindContacts());
    points.clear();
    for (const auto& p : pair.contactPoints)
        points.insert(p.get());
    ASSERT_EQ(points.size(), 1u);
    EXPECT_NEAR((*points.begin())->position.x, 0.2, 1e-12);
    EXPECT_NEAR((*points.begin())->position.y, 0.1, 1e-12);
    EXPECT_FALSE(pair.contactElements.empty());

    auto patch = std::make_shared<ContactSurface<0>>();
    patch->circle.radius = 0.05;
    patch->bodyFrame = &rig.bodyFrame;
    Mekvora::Soil::SurfaceRectangularSoil<0, 0> point(rig.soil, *patch);
    for (const auto& p : pair.contactPoints)
        p->inContact = false;
    for (const auto& e : pair.contactElements)
        e->listed = false;
    rig.bodyFrame.origin = {0.22, 0.13, -0.01};
    ASSERT_TRUE(point.FindContacts());
    ASSERT_EQ(point.contactPoints.size(), 1u);
    EXPECT_NEAR(point.contactPoints[0]->position.x, 0.2, 1e-12);
    EXPECT_NEAR(point.contactPoints[0]->gap, -0.01, 1e-12);
}
