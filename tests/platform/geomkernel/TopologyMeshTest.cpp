// Topology queries, point classification, faceting with its side-length limit, distances and
// concurrent read-only use.
#include "KernelFixture.h"

#include <set>
#include <thread>

#include "platform/geomkernel/Utils.h"

using namespace kerneltest;

class TopologyMesh : public ::testing::Test {
protected:
    Common::Context c = makeContext();
};

TEST_F(TopologyMesh, BoxTopologyAndEdgeTypes)
{
    const Topols::Body b = box(c, {0, 0, 0}, {1, 2, 3});
    EXPECT_EQ(b.GetBodyType(), Topols::Body::Solid);
    EXPECT_EQ(b.GetFaceCount(), 6u);
    EXPECT_EQ(b.GetEdgeCount(), 12u);
    EXPECT_EQ(b.GetVertexCount(), 8u);
    for (const auto& e : b.GetEdges()) {
        int type = -1;
        ASSERT_EQ(e.CheckType(c, c.GetAngularPrecision(), type), Common::Success);
        EXPECT_EQ(type, 1);
        // The edge's curve runs from its first vertex to its second.
        Vector3D s, t;
        e.GetCurve().EvaluatePoint(c, e.GetInterval().GetStart(), s);
        e.GetCurve().EvaluatePoint(c, e.GetInterval().GetEnd(), t);
        expectNear(s, e.GetVertex1().GetPoint().GetCoords(), 1e-9);
        expectNear(t, e.GetVertex2().GetPoint().GetCoords(), 1e-9);
    }
    const Topols::Body sheet = disc(c, {0, 0, 0}, {0, 0, 1}, 1.0);
    ASSERT_EQ(sheet.GetEdgeCount(), 1u);
    int type = -1;
    sheet.GetEdge(0).CheckType(c, c.GetAngularPrecision(), type);
    EXPECT_EQ(type, 2);
    EXPECT_FALSE(sheet.GetEdge(0).IsEdgeOpen());
    EXPECT_TRUE(sheet.GetEdge(0).GetInterval().IsPeriodic());
    const Topols::Body w = wire(c, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    EXPECT_EQ(w.GetBodyType(), Topols::Body::Wire);
    w.GetEdge(0).CheckType(c, c.GetAngularPrecision(), type);
    EXPECT_EQ(type, 0);
}

TEST_F(TopologyMesh, PointClassification)
{
    const Topols::Body b = box(c, {0, 0, 0}, {2, 2, 2});
    struct Case {
        Vector3D p;
        int body;
    };
    for (const Case& k : {Case{{1, 1, 1}, 1}, Case{{2, 1, 1}, 1}, Case{{2.1, 1, 1}, 0}, Case{{-1, -1, -1}, 0}}) {
        int r = -1;
        ASSERT_EQ(b.CheckPoint(c, k.p, 1e-6, r), Common::Success);
        EXPECT_EQ(r, k.body);
    }
    // Face x = 0 holds (0, 1, 1) but not (0, 3, 1), and nothing off its plane.
    Topols::Face face;
    for (const auto& f : b.GetFaces()) {
        Math::BoundingBox bb;
        f.FindBoundingBox(c, bb);
        if (bb.GetSizeX() < 1e-9 && bb.GetMin().x() < 1e-9)
            face = f;
    }
    ASSERT_FALSE(face.IsEmpty());
    for (const auto& [p, expected] :
         std::vector<std::pair<Vector3D, int>>{{{0, 1, 1}, 1}, {{0, 3, 1}, 0}, {{0.5, 1, 1}, 0}}) {
        int r = -1;
        ASSERT_EQ(face.CheckPoint(c, p, 1e-6, r), Common::Success);
        EXPECT_EQ(r, expected);
    }
    std::vector<Topols::Edge> outer;
    ASSERT_EQ(face.FindOuterEdges(outer), Common::Success);
    int on = -1;
    outer[0].CheckPoint(c, outer[0].GetVertex1().GetPoint().GetCoords(), 1e-7, on);
    EXPECT_EQ(on, 1);
}

TEST_F(TopologyMesh, HoleIsAnInnerLoop)
{
    Geometry::Cylinder cyl;
    Geometry::Cylinder::Create(c, Math::LCS3D({1, 1, -1}), 0.3, cyl);
    Generators::BodyReport tool;
    Generators::PrimitiveGenerator::CreateCylinder(c, {0, cyl, 0.0, 3.0}, tool);
    Generators::BodyReport plate;
    ASSERT_EQ(
        Generators::Boolean::Run(
            c, {0, box(c, {0, 0, 0}, {2, 2, 0.5}), tool.GetBody(), Generators::Boolean::Function::Subtract}, plate),
        Common::Success);
    int inner = 0, outer = 0;
    for (const auto& f : plate.GetBody().GetFaces()) {
        std::vector<Topols::Loop> loops;
        f.GetLoops(loops);
        for (const auto& l : loops) {
            (l.GetLoopType() == 4 ? inner : outer) += 1;
            // Edges reached through a loop still know both faces of the body.
            std::vector<Topols::Edge> edges;
            ASSERT_EQ(l.FindEdges(edges), Common::Success);
            for (const auto& e : edges) {
                int type = -1;
                e.CheckType(c, c.GetAngularPrecision(), type);
                EXPECT_NE(type, 2);
            }
        }
    }
    EXPECT_EQ(inner, 2);  // top and bottom faces
    EXPECT_EQ(outer, static_cast<int>(plate.GetBody().GetFaceCount()));
}

TEST_F(TopologyMesh, FaceterHonoursTheSideLengthAndKeepsPointsOnTheSurface)
{
    struct Case {
        const char* name;
        Topols::Body body;
        double side;
        int mode;
        std::function<double(const Vector3D&)> offSurface;
        double area, areaTolerance;
    };
    const Case cases[] = {
        {"box, separate faces", box(c, {-1, -1, -1}, {2, 2, 2}), 0.5, 0,
         [](const Vector3D& p) {
             return std::fabs(std::max({std::fabs(p.x()), std::fabs(p.y()), std::fabs(p.z())}) - 1);
         },
         24.0, 1e-9},
        {"sphere, shared points", sphere(c, {0, 0, 0}, 1.0), 0.2, 1,
         [](const Vector3D& p) { return std::fabs(p.Length() - 1); }, 4 * M_PI, 0.01},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Generators::Faceter::Data data(Mesh::FacetData(0.01, 0.2, 0.0), k.body);
        data.SetMeshMode(k.mode);
        data.SetSideLengthTolerance(k.side);
        Generators::Faceter::Report report;
        ASSERT_EQ(Generators::Faceter::Create(c, data, report), Common::Success);
        const Mesh::SurfaceMesh& m = report.GetMesh();
        ASSERT_GT(m.GetValidFaceCount(), 0u);
        double longest = 0, area = 0;
        std::size_t borders = 0;
        for (auto f = m.GetValidFacesBegin(); f != m.GetValidFacesEnd(); ++f) {
            Mesh::EdgeId e = m.GetFaceEdge(*f);
            for (int i = 0; i < 3; ++i, e = m.GetEdgeNext(e)) {
                const Vector3D& a = m.GetXYZ(e);
                const Vector3D& b = m.GetXYZ(m.GetEdgeNext(e));
                longest = std::max(longest, a.DistanceTo(b));
                EXPECT_LT(k.offSurface(a), 1e-6);
                EXPECT_NEAR(m.GetNormal(e).Length(), 1.0, 1e-9);
                EXPECT_GT(m.GetNormal(e).Dot(a), 0.0);  // outward
                borders += m.GetEdgeTwin(e) == Mesh::EdgeId{} ? 1 : 0;
            }
            EXPECT_EQ(m.GetEdgePrev(m.GetEdgeNext(m.GetFaceEdge(*f))), m.GetFaceEdge(*f));
            const Mesh::EdgeId e0 = m.GetFaceEdge(*f);
            const Vector3D& p0 = m.GetXYZ(e0);
            area += 0.5 * (m.GetXYZ(m.GetEdgeNext(e0)) - p0).VectorMultiply(m.GetXYZ(m.GetEdgePrev(e0)) - p0).Length();
        }
        // The facets cover the surface once: no overlaps, no holes.
        EXPECT_NEAR(area, k.area, k.areaTolerance * k.area);
        // Refinement stays in proportion to the surface (equilateral facets of the limit would need
        // area / (0.433 side^2)).
        EXPECT_LT(m.GetValidFaceCount(), 20 * k.area / (0.433 * k.side * k.side));
        EXPECT_LE(longest, k.side * (1 + 1e-9));
        if (k.mode == 1) {
            EXPECT_EQ(borders, 0u);  // closed: every half-edge has its twin
        } else {
            EXPECT_GT(borders, 0u);
        }
    }
}

TEST_F(TopologyMesh, SideLengthFarTooSmallIsRefused)
{
    Generators::Faceter::Data data(Mesh::FacetData(0.01, 0.2, 0.0), sphere(c, {0, 0, 0}, 1.0));
    data.SetSideLengthTolerance(1e-5);
    Generators::Faceter::Report report;
    EXPECT_EQ(Generators::Faceter::Create(c, data, report), Common::MeshFailed);
    EXPECT_EQ(report.GetMesh().GetFaceCount(), 0u);
}

TEST_F(TopologyMesh, FaceterWorksOnACopy)
{
    const Topols::Body b = sphere(c, {0, 0, 0}, 1.0);
    Generators::Faceter::Report coarse, fine;
    Generators::Faceter::Data d1(Mesh::FacetData(0.1, 0.5, 0), b), d2(Mesh::FacetData(0.001, 0.1, 0), b);
    ASSERT_EQ(Generators::Faceter::Create(c, d1, coarse), Common::Success);
    ASSERT_EQ(Generators::Faceter::Create(c, d2, fine), Common::Success);
    Generators::Faceter::Report again;
    ASSERT_EQ(Generators::Faceter::Create(c, d1, again), Common::Success);
    // A finer mesh before does not leak into a later coarse one.
    EXPECT_EQ(again.GetMesh().GetFaceCount(), coarse.GetMesh().GetFaceCount());
    EXPECT_GT(fine.GetMesh().GetFaceCount(), coarse.GetMesh().GetFaceCount());
}

TEST_F(TopologyMesh, DistancesBetweenEntities)
{
    const Topols::Body a = box(c, {0, 0, 0}, {1, 1, 1});
    const Topols::Body b = sphere(c, {4, 0.5, 0.5}, 1.0);
    Math::AffineMap3D lift;
    lift.Transfer({0, 0, 10});
    struct Case {
        const char* name;
        Utils::DistanceCalculator::Entity e1, e2;
        double distance;
    };
    const Case cases[] = {
        {"box to sphere", Utils::DistanceCalculator::Entity(a), Utils::DistanceCalculator::Entity(b), 2.0},
        {"point to box", Utils::DistanceCalculator::Entity(Vector3D(0.5, 0.5, 3)), Utils::DistanceCalculator::Entity(a),
         2.0},
        {"box to lifted box", Utils::DistanceCalculator::Entity(a), Utils::DistanceCalculator::Entity(a, lift), 9.0},
        {"sphere to point", Utils::DistanceCalculator::Entity(b),
         Utils::DistanceCalculator::Entity(Vector3D(4, 0.5, 3)), 1.5},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Utils::DistanceCalculator::Report r;
        ASSERT_EQ(Utils::DistanceCalculator::FindGlobal(c, {k.e1, k.e2, 1e-7}, r), Common::Success);
        EXPECT_NEAR(r.GetDistance(), k.distance, 1e-7);
        EXPECT_NEAR(r.GetPoint1().DistanceTo(r.GetPoint2()), r.GetDistance(), 1e-9);
    }
}

TEST_F(TopologyMesh, ConcurrentReadOnlyEvaluationAgreesWithSequential)
{
    const Topols::Body a = box(c, {0, 0, 0}, {1, 1, 1});
    const Topols::Body b = sphere(c, {3, 0.3, 0.2}, 0.5);
    Geometry::Circle circle;
    Geometry::Circle::CreateByCenterAndRadius(c, {0, 0, 0}, {0, 1, 1}, 2.0, circle);
    auto work = [&](std::vector<double>& out) {
        for (int i = 0; i < 6; ++i) {
            Vector3D p;
            circle.EvaluatePoint(c, 0.1 * i, p);
            out.push_back(p.x() + p.y() + p.z());
            Utils::DistanceCalculator::Report r;
            Utils::DistanceCalculator::FindGlobal(
                c, {Utils::DistanceCalculator::Entity(a), Utils::DistanceCalculator::Entity(b), 1e-7}, r);
            out.push_back(r.GetDistance());
            Generators::Faceter::Report m;
            Generators::Faceter::Create(c, Generators::Faceter::Data(Mesh::FacetData(0.05, 0.3, 0), b), m);
            out.push_back(m.GetMesh().GetFaceCount());
        }
    };
    std::vector<double> expected;
    work(expected);
    std::vector<std::vector<double>> results(4);
    std::vector<std::thread> threads;
    for (auto& r : results)
        threads.emplace_back(work, std::ref(r));
    for (auto& t : threads)
        t.join();
    for (const auto& r : results)
        EXPECT_EQ(r, expected);
}

TEST_F(TopologyMesh, SelfIntersectionCheck)
{
    Utils::Check::Data clean(box(c, {0, 0, 0}, {1, 1, 1}));
    clean.SetCheckIntersections(true);
    clean.SetCheckSelfIntersections(true);
    Utils::Check::Report report;
    ASSERT_EQ(Utils::Check::DoCheck(c, clean, report), Common::Success);
    EXPECT_TRUE(report.GetErrors().empty());

    // The faces of two interpenetrating boxes sewn into one body cross each other.
    std::vector<Topols::Body> faces;
    for (const auto& b : {box(c, {0, 0, 0}, {1, 1, 1}), box(c, {0.5, 0.5, 0.5}, {1, 1, 1})})
        for (const auto& f : b.GetFaces()) {
            Generators::BodyReport r;
            Generators::SheetBodyCreator::Create(c, Generators::SheetBodyCreator::FaceData(0, f), r);
            faces.push_back(r.GetBody());
        }
    Generators::BodyReport sewn;
    ASSERT_EQ(Generators::Sewing::Run(c, {0, faces, 1e-6, true, true, false}, sewn), Common::Success);
    Utils::Check::Data crossing(sewn.GetBody());
    crossing.SetCheckIntersections(true);
    crossing.SetCheckSelfIntersections(true);
    Utils::Check::Report found;
    ASSERT_EQ(Utils::Check::DoCheck(c, crossing, found), Common::Success);
    bool intersects = false;
    for (const auto& e : found.GetErrors())
        intersects = intersects || e.GetType() == 21 || e.GetType() == 120;
    EXPECT_TRUE(intersects);
}
