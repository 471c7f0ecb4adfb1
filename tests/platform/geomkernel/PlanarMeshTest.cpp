// Planar faces are faceted near the fewest facets the side-length limit allows, and the mesh stays
// closed and exact where planar and curved faces meet.
#include "KernelFixture.h"

using namespace kerneltest;

namespace {

// The test facets three bodies under a side-length limit and walks the triangles of each mesh
// once, gathering area, longest side, open borders and planar facets. The sums are then held
// against areas worked out by hand and against a lower bound on the facet count.
class PlanarMesh : public ::testing::Test {
protected:
    Common::Context c = makeContext();
};

TEST_F(PlanarMesh, FacetCountsComeNearTheEquilateralMinimum)
{
    // The cylinder starts at z = -1 and is 3 long, so it passes right through the plate between z
    // = 0 and 0.5, and its end faces do not coincide with the plate's.
    Geometry::Cylinder cyl;
    ASSERT_EQ(Geometry::Cylinder::Create(c, Math::LCS3D({1, 1, -1}), 0.3, cyl), Common::Success);
    Generators::BodyReport tool;
    ASSERT_EQ(Generators::PrimitiveGenerator::CreateCylinder(c, {0, cyl, 0.0, 3.0}, tool), Common::Success);
    Generators::BodyReport plate;
    ASSERT_EQ(
        Generators::Boolean::Run(
            c, {0, box(c, {0, 0, 0}, {2, 2, 0.5}), tool.GetBody(), Generators::Boolean::Function::Subtract}, plate),
        Common::Success);
    const double hole = M_PI * 0.09;
    // For the plate the planar area is two faces of 4 less the hole plus 4 for the sides, and the
    // whole surface adds the wall 2π * 0.3 * 0.5. Flat facets only approximate the round edge, so
    // its relative tolerance is 2e-3, against 1e-9 for the boxes.
    struct Case {
        const char* name;
        Topols::Body body;
        double side;
        double planarArea;  // area of the planar faces
        double area;        // whole surface
        double areaTolerance;
        double worstRatio;  // facets over the equilateral minimum of the planar area
    } cases[] = {
        {"box", box(c, {-1, -1, -1}, {2, 2, 2}), 0.25, 24.0, 24.0, 1e-9, 1.6},
        {"long box", box(c, {0, 0, 0}, {6, 1, 0.5}), 0.2, 2 * (6 + 3 + 0.5), 2 * (6 + 3 + 0.5), 1e-9, 2.0},
        {"plate with a round hole", plate.GetBody(), 0.1, 2 * (4 - hole) + 4, 2 * (4 - hole) + 4 + 2 * M_PI * 0.3 * 0.5,
         2e-3, 1.8},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Generators::Faceter::Data data(Mesh::FacetData(0.01, 0.2, 0.0), k.body);
        data.SetMeshMode(1);
        data.SetSideLengthTolerance(k.side);
        Generators::Faceter::Report report;
        ASSERT_EQ(Generators::Faceter::Create(c, data, report), Common::Success);
        const Mesh::SurfaceMesh& m = report.GetMesh();
        double area = 0, planar = 0, longest = 0;
        std::size_t borders = 0, planarFacets = 0;
        for (auto f = m.GetValidFacesBegin(); f != m.GetValidFacesEnd(); ++f) {
            const Mesh::EdgeId e0 = m.GetFaceEdge(*f);
            Mesh::EdgeId e = e0;
            // Three steps along the next links go once round the triangle. An inner side is met
            // from both of its facets, which does not alter the maximum.
            for (int i = 0; i < 3; ++i, e = m.GetEdgeNext(e)) {
                longest = std::max(longest, m.GetXYZ(e).DistanceTo(m.GetXYZ(m.GetEdgeNext(e))));
                // A default EdgeId as twin means that no facet lies on the other side.
                borders += m.GetEdgeTwin(e) == Mesh::EdgeId{} ? 1 : 0;
            }
            const Vector3D& p0 = m.GetXYZ(e0);
            // The cross product of two sides is twice the triangle's area in length.
            const Vector3D n = (m.GetXYZ(m.GetEdgeNext(e0)) - p0).VectorMultiply(m.GetXYZ(m.GetEdgePrev(e0)) - p0);
            area += 0.5 * n.Length();
            // Facets of the planar faces: all three normals along one axis.
            if (std::fabs(std::fabs(m.GetNormal(e0).x()) + std::fabs(m.GetNormal(e0).y()) +
                          std::fabs(m.GetNormal(e0).z()) - 1.0) < 1e-12) {
                // For a unit normal the absolute components add up to 1 only along an axis; (0.6,
                // 0.8, 0) gives 1.4. This works because the planar faces of all three bodies are
                // square to the axes.
                planar += 0.5 * n.Length();
                ++planarFacets;
            }
        }
        EXPECT_EQ(borders, 0u);  // closed: every half-edge has its twin
        EXPECT_NEAR(area, k.area, k.areaTolerance * k.area);
        EXPECT_NEAR(planar, k.planarArea, k.areaTolerance * k.planarArea);
        EXPECT_LE(longest, k.side * (1 + 1e-9));
        // No triangle with sides up to s has more area than the equilateral one, sqrt(3) / 4 * s².
        // For the box that is 24 / 0.02706, about 887 facets, and the ratio 1.6 allows up to 1418.
        const double minimum = k.planarArea / (std::sqrt(3.0) / 4 * k.side * k.side);
        EXPECT_LT(planarFacets, k.worstRatio * minimum) << planarFacets << " facets, minimum " << minimum;
    }
}

}  // namespace
