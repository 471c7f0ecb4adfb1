// The discrete soil surfaces and their drawings: grid sizes and numbering, the checkerboard of
// diagonals, the step rules of the grid axes, profiles that fail, the drawing's grid, skirt and bottom,
// and the height snapshot the drawing reads. Expected values are the grid rules worked by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "tire/soil/SoilGeometry.h"
#include "tire/soil/SoilVisualization.h"

namespace {

using namespace Mekvora::Soil::Geometry;
namespace sv = Mekvora::Soil::Visualization;

// Soils and drawings get this frame by pointer, so it sits at namespace scope, where it outlives
// them. The tests compare frame coordinates with world heights directly, which holds only while
// the default frame leaves heights unchanged.
const CoordinateFrame kGeometryFrame{};

TEST(SoilGeometry, APlaneSoilTwoByOneAtFiveCentimetresHas861PointsAnd1600UpwardTriangles)
{
    PlaneSoil soil(&kGeometryFrame, 0.05, 2.0, 1.0);
    ASSERT_TRUE(soil.Build());
    // 2.0 / 0.05 = 40 cells and 1.0 / 0.05 = 20, so there are 41 x 21 = 861 points and, at two
    // triangles a cell, 2 x 40 x 20 = 1600 elements.
    EXPECT_EQ(soil.axisX.count, 40u);
    EXPECT_EQ(soil.axisY.count, 20u);
    EXPECT_EQ(soil.points.size(), 861u);
    ASSERT_EQ(soil.elements.size(), 1600u);
    // One entry for each corner of each triangle: a point shared by several triangles is counted
    // once for each of them.
    EXPECT_EQ(soil.elementsOfPoint.size(), 3u * 1600u);
    double area = 0.0;
    for (const auto& e : soil.elements) {
        EXPECT_NEAR(e->normal.x, 0.0, 1e-15);
        EXPECT_NEAR(e->normal.y, 0.0, 1e-15);
        EXPECT_NEAR(e->normal.z, 1.0, 1e-15);
        area += e->area;
    }
    // Each triangle covers half a cell, 0.05 x 0.05 / 2 = 0.00125, and 1600 of them make the 2 m2
    // of the rectangle. A missing or doubled triangle would show here.
    EXPECT_NEAR(area, 2.0, 1e-12);
    // Point (i, j) at points[i (ny + 1) + j].
    const auto& p = soil.points[7 * 21 + 3]->initialPosition;
    // The index 7 x 21 + 3 stands for i = 7, j = 3. The length starts at x = 0, giving 7 x 0.05 =
    // 0.35, while the width is centred on y = 0, giving -0.5 + 3 x 0.05 = -0.35.
    EXPECT_NEAR(p.x, 0.35, 1e-12);
    EXPECT_NEAR(p.y, -0.35, 1e-12);
    EXPECT_EQ(p.z, 0.0);
    // Half the diagonal of the 2 x 1 rectangle, measured from its middle at x = 1, not from the
    // node at x = 0.
    EXPECT_NEAR(soil.BoundingRadius(), std::sqrt(1.0 + 0.25), 1e-15);
    EXPECT_NEAR(soil.BoundingCenter().x, 1.0, 1e-15);
}

TEST(SoilGeometry, TheStepIsShortenedToEndOnTheLength)
{
    struct Case {
        double length, step;
        std::uint64_t count;
        double end, gridStep;
    };
    const Case cases[] = {
        {1.0, 0.3, 4, 1.0, 0.25},  // 4 x 0.3 overshoots by 0.2: the step shrinks
        {1.0, 0.1, 10, 1.0, 0.1},  // a whole multiple within 1e-6: 10 cells, not 11
        {2.0, 0.05, 40, 2.0, 0.05},
    };
    for (const Case& c : cases) {
        PlaneSoil soil(&kGeometryFrame, c.step, c.length, 0.5);
        ASSERT_TRUE(soil.Build());
        EXPECT_EQ(soil.axisX.count, c.count) << c.length << " " << c.step;
        EXPECT_NEAR(soil.axisX.end, c.end, 1e-12) << c.step;
        // The step kept by the axis is the length over the cell count, 1.0 / 4 = 0.25 in the first
        // case, not the step that was asked for.
        EXPECT_NEAR(soil.axisX.step, c.gridStep, 1e-12) << c.step;
    }
}

TEST(SoilGeometry, CellsAlternateTheirDiagonals)
{
    PlaneSoil soil(&kGeometryFrame, 0.1, 0.4, 0.4);
    ASSERT_TRUE(soil.Build());
    // Here ny = 4 cells, so a column has 5 points. Cell (i, j) owns the elements 2 (i ny + j) and
    // the one after it, which puts cell (1, 1) at element 10.
    const std::uint64_t ny = soil.axisY.count;
    const auto pt = [&](std::uint64_t i, std::uint64_t j) { return soil.points[i * (ny + 1) + j].get(); };
    struct Case {
        std::size_t element;
        std::array<std::pair<int, int>, 3> corners;
    };
    // The diagonal depends on the parity of i + j: cells (0, 0) and (1, 1) are cut the same way,
    // cell (0, 1) the other way. The corners are listed counterclockwise seen from above, which
    // keeps the normals upward.
    const Case cases[] = {
        {0, {{{0, 1}, {0, 0}, {1, 0}}}},                                   // cell (0, 0): diagonal (1, 0)-(0, 1)
        {1, {{{1, 0}, {1, 1}, {0, 1}}}}, {2, {{{0, 2}, {0, 1}, {1, 2}}}},  // cell (0, 1): diagonal (0, 1)-(1, 2)
        {3, {{{1, 1}, {1, 2}, {0, 1}}}}, {2 * (1 * ny + 1), {{{1, 2}, {1, 1}, {2, 1}}}},  // cell (1, 1): both odd
    };
    for (const Case& c : cases) {
        const SoilSurfaceElement& e = *soil.elements[c.element];
        // Pointers are compared, not coordinates: neighbouring triangles must share the same point
        // object, so that a point lowered once moves in all of them.
        EXPECT_EQ(e.pointA.get(), pt(c.corners[0].first, c.corners[0].second)) << c.element;
        EXPECT_EQ(e.pointB.get(), pt(c.corners[1].first, c.corners[1].second)) << c.element;
        EXPECT_EQ(e.pointC.get(), pt(c.corners[2].first, c.corners[2].second)) << c.element;
    }
}

TEST(SoilGeometry, AMicroProfileFollowsItsFunctionAndFailsWhereItHasNoValue)
{
    MicroProfileSoil slope(&kGeometryFrame, 0.1, 1.0, 0.6,
                           [](double x, double y) -> std::optional<double> { return -0.5 + 0.1 * x + 0.05 * y; });
    ASSERT_TRUE(slope.Build());
    // The slope rises with x and y, so the highest point is the corner (1, 0.3), at -0.385, and
    // the lowest is (0, -0.3), at -0.515.
    EXPECT_NEAR(slope.maxHeight, -0.5 + 0.1 + 0.015, 1e-12);
    EXPECT_NEAR(slope.minHeight, -0.5 - 0.015, 1e-12);
    // Heights all negative: the radius adds the one farthest from the node's plane, so that the sphere holds every
    // point of the soil.
    EXPECT_NEAR(slope.BoundingRadius(), std::sqrt(0.25 + 0.09 + 0.515 * 0.515), 1e-12);
    for (const auto& p : slope.points)
        EXPECT_LE(length(p->initialPosition - Vector3{0.5, 0.0, 0.0}), slope.BoundingRadius() + 1e-12);
    // A plane profile is reproduced exactly between the grid points.
    const std::optional<double> h = slope.InitialHeightAt(0.437, 0.123);
    ASSERT_TRUE(h);
    EXPECT_NEAR(*h, -0.5 + 0.0437 + 0.00615, 1e-12);
    // x = 1.5 is past the 1 m length: outside the grid there is no height, rather than one
    // extrapolated from the edge.
    EXPECT_FALSE(slope.InitialHeightAt(1.5, 0.0));

    MicroProfileSoil holed(&kGeometryFrame, 0.1, 1.0, 0.6, [](double x, double y) -> std::optional<double> {
        // The 1e-9 margins absorb rounding in the grid coordinates. Only the point (10, 6), the
        // last of the 77, meets both conditions.
        if (x > 1.0 - 1e-9 && y > 0.3 - 1e-9)
            return std::nullopt;  // the last grid point
        return 0.0;
    });
    EXPECT_FALSE(holed.Build());
    EXPECT_EQ(holed.points.size(), 11u * 7u - 1u);  // the points before it stay
}

TEST(SoilGeometry, AResetPointIsUndisturbedButStillTouched)
{
    PlaneSoil soil(&kGeometryFrame, 0.1, 1.0, 1.0);
    ASSERT_TRUE(soil.Build());
    SoilSurfacePoint& p = *soil.points[5];
    p.touched = p.inContact = p.anchored = true;
    p.position.z = -0.03;
    p.committedPlasticSinkage = 0.02;
    p.pressure = 1e4;
    p.contactState = 2;
    p.Reset();
    // The touched mark alone outlives Reset, while contact, anchoring, sinkage and pressure are
    // cleared and the height goes back to the plane's 0.
    EXPECT_TRUE(p.touched);
    EXPECT_FALSE(p.inContact);
    EXPECT_FALSE(p.anchored);
    EXPECT_EQ(p.position.z, 0.0);
    EXPECT_EQ(p.committedPlasticSinkage, 0.0);
    EXPECT_EQ(p.pressure, 0.0);
    EXPECT_EQ(p.contactState, 0);
}

TEST(SoilDrawing, AtTheSoilStepEachDrawingTriangleIsASoilTriangle)
{
    PlaneSoil soil(&kGeometryFrame, 0.1, 1.0, 0.6);
    ASSERT_TRUE(soil.Build());
    // The drawing gets the same step and size as the soil, so both grids number alike: vertex k
    // lies on point k and triangle e on element e. The size checks below guard the indexing that
    // relies on this.
    sv::RectangularSoil drawing(&kGeometryFrame, 0.1, 1.0, 0.6, soil.axisX, soil.axisY);
    ASSERT_TRUE(drawing.Build(soil.elements, soil.points));
    ASSERT_EQ(drawing.vertices.size(), soil.points.size());
    ASSERT_EQ(drawing.triangleIndices.size(), 3 * soil.elements.size());
    for (std::size_t k = 0; k < soil.points.size(); ++k) {
        EXPECT_NEAR(drawing.vertices[k].position.x, soil.points[k]->position.x, 1e-12);
        EXPECT_NEAR(drawing.vertices[k].position.y, soil.points[k]->position.y, 1e-12);
        // Each vertex must be bound to a soil element, including those on the outer edge.
        EXPECT_TRUE(drawing.vertices[k].element) << k;
    }
    for (std::size_t e = 0; e < soil.elements.size(); ++e) {
        const SoilSurfaceElement& t = *soil.elements[e];
        const std::array<const SoilSurfacePoint*, 3> corners{t.pointA.get(), t.pointB.get(), t.pointC.get()};
        for (int k = 0; k < 3; ++k) {
            // The indices are a flat list, three per triangle, in the corner order A, B, C of the
            // soil element.
            const Vector3& v = drawing.vertices[drawing.triangleIndices[3 * e + k]].position;
            EXPECT_NEAR(v.x, corners[k]->position.x, 1e-12) << e;
            EXPECT_NEAR(v.y, corners[k]->position.y, 1e-12) << e;
        }
    }
}

TEST(SoilDrawing, TheSkirtDepthAndTheBottomOutline)
{
    struct Case {
        double length, width, depth;
    };
    // The depth is a fifth of the smaller side, whichever side that is: 0.31 gives 0.062 and 0.4
    // gives 0.08. The 0.2 side is the exception, with 0.3 instead of 0.04.
    const Case cases[] = {{2.0, 1.0, 0.2}, {2.0, 0.2, 0.3}, {2.0, 0.31, 0.062}, {0.4, 1.0, 0.08}};
    for (const Case& c : cases) {
        PlaneSoil soil(&kGeometryFrame, 0.01, c.length, c.width);
        ASSERT_TRUE(soil.Build());
        sv::RectangularSoil drawing(&kGeometryFrame, 0.1, c.length, c.width, soil.axisX, soil.axisY);
        ASSERT_TRUE(drawing.Build(soil.elements, soil.points));
        ASSERT_FALSE(drawing.bottomPoints.empty());
        for (const Vector3& b : drawing.bottomPoints)
            EXPECT_NEAR(b.z, -c.depth, 1e-12) << c.width;
    }

    // Two cells each way: 9 vertices, 8 bottom points, 9 quads; the bottom quad is 9, 13, 15, 11.
    PlaneSoil soil(&kGeometryFrame, 0.5, 2.0, 2.0);
    ASSERT_TRUE(soil.Build());
    sv::RectangularSoil drawing(&kGeometryFrame, 1.0, 2.0, 2.0, soil.axisX, soil.axisY);
    // Set before Build, which places the bottom from it: a fifth of the 2 m side below the base
    // gives -0.25 - 0.4 = -0.65.
    drawing.baseHeight = -0.25;  // a profile's lowest height
    ASSERT_TRUE(drawing.Build(soil.elements, soil.points));
    EXPECT_EQ(drawing.vertices.size(), 9u);
    EXPECT_EQ(drawing.bottomPoints.size(), 8u);
    // Two cells on each of four sides give 8 skirt quads, and the bottom adds one. Quad indices
    // from 9 on mean bottom points, counted on after the 9 vertices.
    ASSERT_EQ(drawing.quadIndices.size(), 9u * 4u);
    EXPECT_EQ(std::vector<std::uint64_t>(drawing.quadIndices.end() - 4, drawing.quadIndices.end()),
              (std::vector<std::uint64_t>{9, 13, 15, 11}));
    // The first quad hangs from the side y = -1: V(0, 0), V(1, 0), B1(1), B1(0).
    EXPECT_EQ(std::vector<std::uint64_t>(drawing.quadIndices.begin(), drawing.quadIndices.begin() + 4),
              (std::vector<std::uint64_t>{0, 3, 10, 9}));
    EXPECT_NEAR(drawing.bottomPoints[0].z, -0.25 - 0.4, 1e-12);
    // The 9 vertices and 8 bottom points share one array, so a quad index addresses either kind
    // directly.
    EXPECT_EQ(drawing.worldPositions.size(), 17u);
}

TEST(SoilDrawing, TheDrawingShowsThePublishedHeightsOnly)
{
    PlaneSoil soil(&kGeometryFrame, 0.1, 1.0, 0.6);
    ASSERT_TRUE(soil.Build());
    sv::RectangularSoil drawing(&kGeometryFrame, 0.1, 1.0, 0.6, soil.axisX, soil.axisY);
    ASSERT_TRUE(drawing.Build(soil.elements, soil.points));
    drawing.snapshot->Publish(soil.points, kGeometryFrame);
    // The soil changes but nothing is published, so the update below must still show the old
    // height. With equal steps, vertex 8 is soil point 8.
    soil.points[8]->position.z = -0.04;  // a run lowers a point
    drawing.UpdateWorldPositions();
    EXPECT_EQ(drawing.worldPositions[8].z, 0.0);
    drawing.snapshot->Publish(soil.points, kGeometryFrame);  // an output step
    drawing.UpdateWorldPositions();
    EXPECT_NEAR(drawing.worldPositions[8].z, -0.04, 1e-15);
    // The neighbouring vertex stays at 0: a lowered point moves its own vertex only.
    EXPECT_NEAR(drawing.worldPositions[9].z, 0.0, 1e-15);
}

}  // namespace
