// Drawings of roads, soils, soil contacts and aerodynamic elements read from model text: meshes and their
// index lists, placement in the node frame, the highlight groups, the soil's ruts followed at update, and
// faces naming missing vertices left out with one message. Expected values are worked by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "base/MessageLog.h"
#include "contact/elements/SoilElements.h"
#include "geometry/ru/KernelSessionFactory.h"
#include "graphics/DrawingCommon.h"
#include "graphics/GraphicsWorkbench.h"
#include "graphics/MekvoraScene.h"
#include "graphics/media/MediaDrawing.h"
#include "mechanics/aero/AeroElements.h"
#include "tests/support/RunFixture.h"
#include "tests/support/TempDir.h"
#include "geometry/construction/Node.h"
#include "tire/road/SurfaceRoad.h"
#include "tire/road/dmsRoad.h"
#include "tire/soil/SurfaceSoilPairs.h"
#include "tire/soil/dmsSoil.h"
#include "tire/soil/dmsSoilMechanicalProperties.h"
#include "tire/tire/dmsTireGeometry.h"

using namespace Mekvora::Graphics;

namespace {

// Soil properties in the text form that soilMechProps reads from a file, so Soil() has to write
// this to disk before a model can name it.
const char* const kMediaLoam = "<SoilMechProps>\n"
                               "typeShear = Janosi_Hanamoto\n"
                               "rho = 1500\nkBc = 5300\nkBphi = 1515000\nmu = 0.7\n"
                               "k0 = 5e6\nk1 = 1e8\nK = 0.025 m\nct = 0\nc0 = 1000\nphi0 = 30\n"
                               "bn = 100\nbt = 50\n"
                               "</SoilMechProps>\n";

// Fixture for drawings made from model text. Its workbench is the current one for the whole of a
// test, so drawings built through DrawStoreObjects() and those built by hand in a test hang in the
// same scene, and Group() can look for them there. gtest makes a new fixture object for each test,
// so groups, highlights and temporary files do not carry over from one test to the next.
class MediaDrawing : public RunFixture {
protected:
    static void SetUpTestSuite()
    {
        // The registrations run once, before the first test reads a model: the reader has to know
        // the road, soil, template and contact classes by the time the text names them.
        ru::install_kernel_session_factory();
        RegisterRoadClassConstructors();
        RegisterSoilTemplates();
        RegisterSoilClassConstructors();
        Mekvora::Soil::RegisterSoilContactPairs();
        RegisterTireTemplates();
        RunFixture::SetUpTestSuite();
        InstallSoilContactElements();
    }
    void SetUp() override
    {
        RunFixture::SetUp();
        SetCurrentWorkbench(&workbench);
    }
    void TearDown() override
    {
        // The store goes while the workbench is still the current one, so drawings that go with
        // its objects do not outlive the scene they hang in. Swapping the two lines would release
        // them with no current workbench.
        store.reset();
        SetCurrentWorkbench(nullptr);
    }
    // Taken before a step and subtracted afterwards, this gives the number of messages the step
    // logged. The same number also serves as the index of the first new entry in the log.
    static std::uint64_t Mark() { return messageCount(); }
    osg::Group* Group(MekvoraScene::Layer layer, unsigned k) { return workbench.scene().group(layer, k); }
    // Gives null for an unknown name, for an object that cannot hold a drawing, for one that has
    // none yet and for a drawing of a type other than T. Callers therefore assert the result
    // before using it, and call DrawStoreObjects() first.
    template <class T>
    T* Drawing(const char* name)
    {
        auto* holder = dynamic_cast<DrawableHolder*>(store->FindByName(name));
        return holder ? dynamic_cast<T*>(holder->DrawObject()) : nullptr;
    }
    // Model text of a soil bed 2 m long and 1 m wide with a 0.05 m step on the fixed body. The
    // property file is written anew at each call and lives in the fixture's directory, so the text
    // is good only within the test that asked for it. The extra text comes last and may use S, N,
    // O, T and base, but must not define those names again.
    std::string Soil(const std::string& extra = "")
    {
        const std::string loam = (dir.path() / "loam.txt").string();
        mekvora::test::writeFile(loam, kMediaLoam);
        return "body base = body();\npoint O = point(0 [m], 0 [m], 0 [m]);\nnode N = node(O, 0, 0, 0);\n"
               "body base < (N);\ntemplate T = soilMechProps(\"" +
               loam + "\");\nsoil S = plane(N, 2 [m], 1 [m], T, step = 0.05 [m], quality = 1);\nset ground = base;\n" +
               extra;
    }
    static osg::Vec3 Vertex(const osg::Geometry& g, unsigned i)
    {
        // The cast is unchecked: the geometry must have a Vec3Array for its vertices and i must
        // lie inside it, so tests compare the vertex count first where it is in question.
        return (*static_cast<const osg::Vec3Array*>(g.getVertexArray()))[i];
    }
    // Reads the road M: a micro-profile 4 m by 2 m of the plane z = 0.1 x + 0.2 y.
    void ReadPlaneProfileRoad(dmsMicroProfileRoad*& road)
    {
        // ASSERT macros return from the enclosing function and so need it to be void, which is why
        // the road comes back through the argument. A failure here ends this helper alone; the
        // callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well. The profile is linear,
        // so its height at a corner is the same on any grid: f(4, 1) = 0.4 + 0.2 = 0.6.
        ASSERT_EQ(Read("point O = point(0 [m], 0 [m], 0 [m]);\nnode N = node(O, 0, 0, 0);\n"
                       "function f(x[m], y[m]) = 0.1 * #x + 0.2 * #y;\n"
                       "road M = microprofile(N, 4 [m], 2 [m], f);\n"),
                  0)
            << Last();
        road = dynamic_cast<dmsMicroProfileRoad*>(store->FindByName("M"));
        ASSERT_NE(road, nullptr);
    }

    GraphicsWorkbench workbench;
    mekvora::test::TempDir dir;
};

}  // namespace

// ValidFaceIndices cuts the list into faces of `size` indices and keeps a face when all its
// indices are below `count`. What it leaves out is counted in faces, not in indices.
TEST(MediaFaces, FacesNamingMissingVerticesAndATrailingPartOfAFaceAreLeftOut)
{
    struct Case {
        std::vector<std::uint64_t> indices;
        std::size_t size, count;
        std::vector<std::uint32_t> kept;
        std::size_t dropped;
    };
    // First case, triangles on 3 vertices: 0 1 2 stays, 0 1 5 goes because 5 is not below 3, and
    // the trailing 2 1 is no whole triangle, so 2 are dropped. In the third case index 4 is the
    // first one past 4 vertices, which costs the whole quadrilateral.
    const Case cases[] = {
        {{0, 1, 2, 0, 1, 5, 2, 1}, 3, 3, {0, 1, 2}, 2},
        {{0, 1, 2, 3, 3, 2, 1, 0}, 4, 4, {0, 1, 2, 3, 3, 2, 1, 0}, 0},
        {{0, 1, 2, 4}, 4, 4, {}, 1},
        {{}, 3, 0, {}, 0},
    };
    for (const Case& c : cases) {
        // A starting value that no case expects shows that the function sets the count itself,
        // also when it is 0.
        std::size_t dropped = 99;
        EXPECT_EQ(ValidFaceIndices(c.indices, c.size, c.count, dropped), c.kept);
        EXPECT_EQ(dropped, c.dropped);
    }
}

TEST_F(MediaDrawing, APlaneRoadIsARectangleInItsNodeFrameAndHighlightsOnlyItsOutline)
{
    // The node is both shifted and turned, so a drawing that took node coordinates for global
    // ones, or used the origin without the axes, would miss the expected places below.
    ASSERT_EQ(Read("body base = body();\npoint O = point(1 [m], 2 [m], 0 [m]);\n"
                   "node N = node(O, 90 [deg], 0 [deg], 0 [deg]);\nbody base < (N);\n"
                   "road R = plane(N, 4 [m], 2 [m]);\nroad M = microprofile(N, 10 [m], 2 [m], 0.1 [m]);\n"
                   "road C = complex(list(R, M));\n"),
              0)
        << Last();
    DrawStoreObjects();
    auto* road = Drawing<RoadDrawObject>("R");
    ASSERT_NE(road, nullptr);
    ASSERT_TRUE(road->attached);
    EXPECT_EQ(road->geometry->getNumPrimitiveSets(), 1u);
    EXPECT_EQ(road->geometry->getPrimitiveSet(0)->getMode(), static_cast<GLenum>(GL_QUADS));
    EXPECT_EQ(road->outline->getPrimitiveSet(0)->getMode(), static_cast<GLenum>(GL_LINE_LOOP));
    // Both geometries hold the same array object, not equal copies, so the outline cannot drift
    // away from the rectangle.
    EXPECT_EQ(road->outline->getVertexArray(), road->geometry->getVertexArray());
    // The corner is (L, -W/2, 0) = (4, -1, 0) in node coordinates; the vertices stay local and the
    // transform does the placing.
    EXPECT_EQ(Vertex(*road->geometry, 2), osg::Vec3(4, -1, 0));
    // The label at the node-frame point (0, -W/2): the node's origin less its Y axis.
    const CoordinateFrame& frame = dynamic_cast<dmsPlaneRoad*>(store->FindByName("R"))->BaseNode()->get_LSK_in_SKP();
    // W/2 is 1 m here, so the step back from the origin is exactly one unit axis. Another width
    // would need the axis scaled.
    const Vector3 expected = frame.origin - frame.axes.column(1);
    // Guards the label check: with the Y axis still at (0, 1, 0), a label placed without regard to
    // the node's axes would pass too.
    ASSERT_GT(length(frame.axes.column(1) - Vector3{0, 1, 0}), 0.5);  // the node is turned
    const osg::Vec3 label = road->label->getPosition();
    EXPECT_NEAR(label.x(), expected.x, 1e-6);
    EXPECT_NEAR(label.y(), expected.y, 1e-6);
    EXPECT_NEAR(label.z(), expected.z, 1e-6);
    EXPECT_EQ(road->transform->getMatrix(), FrameMatrix(frame));
    // Surface and outline hang in separate groups under separate transforms, which lets the
    // highlight pick up the outline and leave the surface alone.
    EXPECT_TRUE(Group(MekvoraScene::Model, 7)->containsNode(road->transform.get()));
    EXPECT_TRUE(Group(MekvoraScene::Model, 8)->containsNode(road->outline_transform.get()));
    EXPECT_TRUE(Group(MekvoraScene::Labels, 5)->containsNode(road->label.get()));

    road->highlight(0x00FF00);
    EXPECT_NE(WireHighlightIn(Group(MekvoraScene::Model, 9), road->outline_transform.get()), nullptr);
    EXPECT_EQ(WireHighlightIn(Group(MekvoraScene::Model, 9), road->transform.get()), nullptr);
    // A colour change while lit: lit again in pure red, the new colour kept for later.
    store->FindByName("R")->AsImage()->cachedColor = 0x123456;
    // Red is the low byte of these colours, so 255 is pure red and 0x123456 is red 86, green 52,
    // blue 18. While the road is lit the label must stay red although the stored colour has
    // already changed; unhighlight() then brings out the new colour, not the one from before the
    // highlight.
    road->update_color();
    EXPECT_TRUE(road->highlighted);
    EXPECT_EQ(road->color, 0x123456u);
    EXPECT_EQ(road->label->getColor(), ColorRefToVec4(255, 1));
    road->unhighlight();
    EXPECT_EQ(Group(MekvoraScene::Model, 9)->getNumChildren(), 0u);
    EXPECT_EQ(road->label->getColor(), ColorRefToVec4(0x123456, 1));

    // The complex road draws nothing and lights its members.
    auto* complex = dynamic_cast<DrawableHolder*>(store->FindByName("C"))->DrawObject();
    ASSERT_NE(complex, nullptr);
    // The call reaches both members, R and M, through their own drawings, so their highlighted
    // flags are what shows it.
    complex->highlight(255);
    EXPECT_TRUE(road->highlighted);
    EXPECT_TRUE(Drawing<RoadDrawObject>("M")->highlighted);
    complex->unhighlight();
    EXPECT_FALSE(road->highlighted);

    auto* plane = dynamic_cast<dmsRoad*>(store->FindByName("R"));
    // A complex road does not count as plane even though one of its members is.
    EXPECT_TRUE(IsPlaneRoad(plane));
    EXPECT_FALSE(IsPlaneRoad(dynamic_cast<dmsRoad*>(store->FindByName("M"))));
    EXPECT_FALSE(IsPlaneRoad(dynamic_cast<dmsRoad*>(store->FindByName("C"))));
}

// The road's node counts are set directly and a separate drawing is built for each pair, because
// the grid is laid out when the drawing is constructed.
TEST_F(MediaDrawing, AMicroProfileRoadIsAGridOfItsProfileWithABorderLoop)
{
    dmsMicroProfileRoad* road = nullptr;
    ASSERT_NO_FATAL_FAILURE(ReadPlaneProfileRoad(road));
    struct Case {
        std::uint64_t nx, ny;
    };
    for (const Case c : {Case{2, 2}, Case{3, 4}}) {
        road->gridNodesX = c.nx;
        road->gridNodesY = c.ny;
        RoadDrawObject drawing(road, RoadDrawObject::MicroProfile);
        ASSERT_EQ(drawing.geometry->getVertexArray()->getNumElements(), c.nx * c.ny);
        ASSERT_EQ(drawing.geometry->getNumPrimitiveSets(), 2u);
        const auto* quads = drawing.geometry->getPrimitiveSet(0);
        const auto* border = drawing.geometry->getPrimitiveSet(1);
        // A grid of nx by ny points has (nx-1)(ny-1) cells of four indices: 4 for 2 x 2, and 4 * 2
        // * 3 = 24 for 3 x 4.
        EXPECT_EQ(quads->getNumIndices(), 4 * (c.nx - 1) * (c.ny - 1));
        EXPECT_EQ(border->getMode(), static_cast<GLenum>(GL_LINE_LOOP));
        // The border takes nx points along each of the two long sides, and the short sides are
        // closed by single segments: 6 indices for 3 x 4, where a loop through all the rim points
        // would have 2 * (3 + 4) - 4 = 10.
        EXPECT_EQ(border->getNumIndices(), 2 * c.nx);
        // Point (i, j) at x = i·L/(nx−1), y = −W/2 + j·W/(ny−1), z = f(x, y).
        const osg::Vec3 last = Vertex(*drawing.geometry, static_cast<unsigned>(c.nx * c.ny - 1));
        // Dividing by n-1 rather than n is what puts the last point on the far corner (4, 1), at
        // height 0.6 for both grids.
        EXPECT_NEAR(last.x(), 4, 1e-6);
        EXPECT_NEAR(last.y(), 1, 1e-6);
        EXPECT_NEAR(last.z(), 0.1 * 4 + 0.2 * 1, 1e-6);
        // The one-cell grid pins the index order. With points numbered i*ny + j, the quadrilateral
        // 0 2 3 1 runs (0,0), (1,0), (1,1), (0,1), anticlockwise seen from above, and the border 1
        // 3 2 0 goes out along y = +W/2 and back along y = -W/2.
        if (c.nx == 2) {
            EXPECT_EQ(quads->index(0), 0u);
            EXPECT_EQ(quads->index(1), 2u);
            EXPECT_EQ(quads->index(2), 3u);
            EXPECT_EQ(quads->index(3), 1u);
            EXPECT_EQ(border->index(0), 1u);
            EXPECT_EQ(border->index(1), 3u);
            EXPECT_EQ(border->index(2), 2u);
            EXPECT_EQ(border->index(3), 0u);
        }
    }
}

// A drawing samples no more points than a screen shows (8192 along an axis, 2^20 in all): counts within that stay
// as the road gives them, larger ones are thinned by one factor on both axes.
TEST(MediaGrid, TheDrawnGridKeepsTheRoadsCountsUpToWhatAScreenShows)
{
    // Counts below 2 are raised to 2, since a grid needs one cell. Each axis is then held to 8192
    // before the product is formed, so UINT64_MAX on both axes cannot overflow it. For two huge
    // counts 8192 x 8192 = 2^26 is 64 times the total allowed, so each axis is divided by 8,
    // giving 1024. The pair 8192 x 128 is exactly 2^20 and stays.
    const struct {
        std::uint64_t nx, ny, drawnX, drawnY;
    } cases[] = {
        {2, 2, 2, 2},
        {0, 1, 2, 2},
        {5000, 20, 5000, 20},
        {8192, 128, 8192, 128},
        {1000000000, 3, 8192, 3},
        {3, 1000000000, 3, 8192},
        {16384, 512, 4096, 256},  // 8192 x 512 = 2^22 points: both halved
        {1000000000, 1000000000, 1024, 1024},
        {UINT64_MAX, UINT64_MAX, 1024, 1024},
    };
    for (const auto& c : cases) {
        const DrawnGrid g = DrawnGridCounts(c.nx, c.ny);
        EXPECT_EQ(g.nx, c.drawnX) << c.nx << " x " << c.ny;
        EXPECT_EQ(g.ny, c.drawnY) << c.nx << " x " << c.ny;
    }
}

TEST_F(MediaDrawing, AMicroProfileRoadOfAMillionNodesAlongEachAxisIsDrawnOnAScreensGrid)
{
    dmsMicroProfileRoad* road = nullptr;
    ASSERT_NO_FATAL_FAILURE(ReadPlaneProfileRoad(road));
    // 1e9 x 1e9 nodes asked 1e18 points of the drawing.
    road->gridNodesX = 1000000000;
    road->gridNodesY = 1000000000;
    RoadDrawObject drawing(road, RoadDrawObject::MicroProfile);
    // The thinning has to come before the points are allocated and sampled; with the road's own
    // counts this constructor could not finish.
    ASSERT_FALSE(drawing.failed);
    ASSERT_EQ(drawing.geometry->getVertexArray()->getNumElements(), 1024u * 1024u);
    EXPECT_EQ(drawing.geometry->getPrimitiveSet(0)->getNumIndices(), 4u * 1023u * 1023u);
    EXPECT_EQ(drawing.geometry->getPrimitiveSet(1)->getNumIndices(), 2u * 1024u);
    // The grid still spans the road: its last point is the corner (L, W/2) at z = 0.1 L + 0.2 W/2.
    const osg::Vec3 last = Vertex(*drawing.geometry, 1024u * 1024u - 1);
    // The points must be spread by the drawn counts, not the road's: with a step of 4 m / (1e9 -
    // 1) the last of 1024 points would lie about 4e-6 m from the start.
    EXPECT_NEAR(last.x(), 4, 1e-4);
    EXPECT_NEAR(last.y(), 1, 1e-4);
    EXPECT_NEAR(last.z(), 0.1 * 4 + 0.2 * 1, 1e-4);
}

TEST_F(MediaDrawing, AnOpenCrgMeshWithIndicesPastItsVerticesDrawsItsValidQuadsAndLogsOnce)
{
    // Built by hand without a store or a file. It is declared before the drawing that points to
    // it, so it is destroyed after it.
    dmsOpenCRG road;
    road.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // Three quadrilaterals on four vertices. The middle one names vertex 9 and goes as a whole,
    // which leaves 12 - 4 = 8 indices.
    road.indices = {0, 1, 2, 3, 0, 1, 2, 9, 3, 2, 1, 0};
    const std::uint64_t mark = Mark();
    RoadDrawObject drawing(&road, RoadDrawObject::OpenCRG);
    EXPECT_EQ(drawing.geometry->getPrimitiveSet(0)->getNumIndices(), 8u);
    EXPECT_EQ(Mark() - mark, 1u);
    // The message carries the number of faces left out, here 1.
    EXPECT_NE(Last().find("(1)"), std::string::npos) << Last();
}

TEST_F(MediaDrawing, TheSoilDrawingFollowsARutAtItsNextUpdate)
{
    ASSERT_EQ(Read(Soil()), 0) << Last();
    DrawStoreObjects();
    auto* soil = dynamic_cast<dmsSimpleSoil*>(store->FindByName("S"));
    auto* drawing = Drawing<SoilDrawObject>("S");
    ASSERT_TRUE(soil && drawing);
    ASSERT_TRUE(soil->visualization);
    const auto& vis = *soil->visualization;
    ASSERT_GT(vis.vertices.size(), 0u);
    // The drawn array also holds the skirt's points, so it may be longer than vis.vertices. The
    // loops below run over vis.vertices and use the same index in both lists.
    ASSERT_EQ(drawing->vertices->size(), vis.worldPositions.size());
    // Triangles first, then the quadrilaterals of the skirt.
    ASSERT_EQ(drawing->geometry->getNumPrimitiveSets(), 2u);
    EXPECT_EQ(drawing->geometry->getPrimitiveSet(0)->getMode(), static_cast<GLenum>(GL_TRIANGLES));
    EXPECT_EQ(drawing->geometry->getPrimitiveSet(1)->getMode(), static_cast<GLenum>(GL_QUADS));
    EXPECT_TRUE(Group(MekvoraScene::Model, 7)->containsNode(drawing->geometry.get()));

    // Undisturbed, the surface's averaged normals stand upright inside the soil.
    const auto* normals = static_cast<const osg::Vec3Array*>(drawing->geometry->getNormalArray());
    ASSERT_NE(normals, nullptr);
    ASSERT_EQ(normals->size(), drawing->vertices->size());
    for (std::size_t i = 0; i < vis.vertices.size(); ++i) {
        const Vector3& p = vis.vertices[i].position;
        // Only points well inside the 2 m by 1 m bed are checked, about 0.2 m or more from its
        // edges. A z above 0.999 allows a tilt of some 2.5 degrees.
        if (p.x > 0.2 && p.x < 1.8 && std::fabs(p.y) < 0.3) {
            EXPECT_GT((*normals)[i].z(), 0.999) << i;
        }
    }

    // A wheel has crossed along 0.8 <= x <= 1.2: those points sank by 0.05 m.
    const std::vector<osg::Vec3> before(drawing->vertices->begin(), drawing->vertices->end());
    const double sinkage = 0.05;
    auto& points = soil->ComputationalSoil().geometry->points;
    for (const auto& p : points)
        if (p->initialPosition.x >= 0.8 - 1e-9 && p->initialPosition.x <= 1.2 + 1e-9)
            p->position.z = p->initialPosition.z - sinkage;
    // The sunk heights reach the drawing in two steps, and in this order: the soil publishes the
    // heights of its computational points, then update() takes them over into the drawn vertices.
    soil->PublishDrawingHeights();
    drawing->update();
    std::size_t lowered = 0, kept = 0;
    for (std::size_t i = 0; i < vis.vertices.size(); ++i) {
        const double x = vis.vertices[i].position.x;
        const double dz = (*drawing->vertices)[i].z() - before[i].z();
        // The drawn points need not coincide with the computational ones, so heights near the
        // rut's edges at 0.8 and 1.2 may be blended. The check uses the band clearly inside the
        // rut and the ground clearly outside it, and leaves the strips between them open.
        if (x > 0.9 && x < 1.1) {
            EXPECT_NEAR(dz, -sinkage, 1e-6) << i;
            ++lowered;
        } else if (x < 0.6 || x > 1.4) {
            EXPECT_NEAR(dz, 0, 1e-6) << i;
            ++kept;
        }
    }
    // Without these two counts the loop would also pass if no vertex fell into one of the bands.
    EXPECT_GT(lowered, 0u);
    EXPECT_GT(kept, 0u);

    // Without its surface model the soil is drawn from the positions as they stand: no recompute, no move.
    soil->geometryReady = false;
    const std::vector<osg::Vec3> rutted(drawing->vertices->begin(), drawing->vertices->end());
    // The points now lie 0.10 m down, so a recompute would show as a further 0.05 m against the
    // saved heights. The comparison is exact because nothing may be written at all.
    for (const auto& p : points)
        p->position.z = p->initialPosition.z - 2 * sinkage;
    soil->PublishDrawingHeights();
    drawing->update();
    EXPECT_TRUE(std::equal(rutted.begin(), rutted.end(), drawing->vertices->begin()));
    soil->geometryReady = true;

    drawing->highlight(255);
    EXPECT_NE(WireHighlightIn(Group(MekvoraScene::Model, 9), drawing->geometry.get()), nullptr);
    // Detaching while lit has to remove the highlight's entry in group 9 as well as the drawing in
    // group 7, otherwise the scene would go on showing a soil that has left it.
    drawing->detach();
    EXPECT_EQ(WireHighlightIn(Group(MekvoraScene::Model, 9), drawing->geometry.get()), nullptr);
    EXPECT_FALSE(Group(MekvoraScene::Model, 7)->containsNode(drawing->geometry.get()));
}

TEST_F(MediaDrawing, ASoilMeshWithBadIndicesDrawsItsValidFacesAndLogsOnce)
{
    ASSERT_EQ(Read(Soil()), 0) << Last();
    auto* soil = dynamic_cast<dmsSimpleSoil*>(store->FindByName("S"));
    ASSERT_TRUE(soil && soil->visualization);
    // This is a number of indices, three to a triangle, and is what must be left after the added
    // face has gone.
    const std::size_t triangles = soil->visualization->triangleIndices.size();
    soil->visualization->triangleIndices.insert(soil->visualization->triangleIndices.end(), {0, 1, 1u << 30});
    // Marked after the model is read, so messages from reading do not count towards the one
    // expected from the drawing.
    const std::uint64_t mark = Mark();
    SoilDrawObject drawing(soil);
    EXPECT_EQ(drawing.geometry->getPrimitiveSet(0)->getNumIndices(), triangles);
    EXPECT_EQ(Mark() - mark, 1u);
}

TEST_F(MediaDrawing, APointContactShowsItsCircleOnlyWhileHighlighted)
{
    ASSERT_EQ(Read(Soil("body wheel = body();\npoint C = point(0.5 [m], 0.25 [m], 0.1 [m]);\nbody wheel < (C);\n"
                        "force K = contactPSoil(S, C, 0.1 [m]);\n")),
              0)
        << Last();
    DrawStoreObjects();
    auto* drawing = Drawing<SoilContactDrawObject>("K");
    ASSERT_NE(drawing, nullptr);
    ASSERT_TRUE(drawing->attached);
    const auto* v = static_cast<const osg::Vec3Array*>(drawing->geometry->getVertexArray());
    // The loop closes itself, so the 16 points need no repeat of the first. They lie 0.1 m from
    // the local origin, and the transform carries the circle to the contact point C.
    ASSERT_EQ(v->size(), 16u);
    for (const osg::Vec3& p : *v)
        EXPECT_NEAR(p.length(), 0.1, 1e-6);
    EXPECT_EQ(drawing->geometry->getPrimitiveSet(0)->getMode(), static_cast<GLenum>(GL_LINE_LOOP));
    EXPECT_EQ(drawing->transform->getMatrix().getTrans(), osg::Vec3d(0.5, 0.25, 0.1));
    EXPECT_EQ(drawing->geometry->getUserData(), nullptr);
    // Not in any model group until highlighted; then only in group 18.
    EXPECT_EQ(drawing->transform->getNumParents(), 0u);
    drawing->highlight(0x00FF00);
    EXPECT_NE(WireHighlightIn(Group(MekvoraScene::Model, 18), drawing->transform.get()), nullptr);
    EXPECT_EQ(drawing->label->getColor(), ColorRefToVec4(0x00FF00, 1));
    drawing->unhighlight();
    EXPECT_EQ(drawing->transform->getNumParents(), 0u);
    // A colour change while not lit changes only the label.
    store->FindByName("K")->AsImage()->cachedColor = 0x0000FF;
    // Recolouring must not light the contact as a side effect: the transform has no parent before
    // the call and none after it.
    drawing->update_color();
    EXPECT_EQ(drawing->label->getColor(), ColorRefToVec4(0x0000FF, 1));
    EXPECT_EQ(drawing->transform->getNumParents(), 0u);
}

TEST_F(MediaDrawing, ASurfaceContactWithoutFramesHidesItsMeshAndKeepsItsPlace)
{
    ASSERT_EQ(Read(Soil("body plate = body();\npoint Q = point(1 [m], 0 [m], 0 [m]);\nvector ez = vector(0, 0, 1);\n"
                        "plane P = planePV(Q, ez, l1 = 0.4 [m], l2 = 0.4 [m]);\nbody plate < (Q, P);\n"
                        "force K = contactSSoil(S, P);\n")),
              0)
        << Last();
    DrawStoreObjects();
    auto* drawing = Drawing<SoilContactDrawObject>("K");
    ASSERT_NE(drawing, nullptr);
    EXPECT_GT(drawing->geometry->getNumPrimitiveSets(), 0u);
    // Kept by value before the contact loses its frames, to show that update() then leaves the
    // matrix alone.
    const osg::Matrixd placed = drawing->transform->getMatrix();
    EXPECT_NE(drawing->transform->getNodeMask(), 0u);
    auto* element = dynamic_cast<dmsSoilForceElement*>(store->FindByName("K"));
    // With no attachments there is no frame to place the mesh by. The drawing answers with a node
    // mask of 0, which hides the mesh without taking the transform apart or writing a made-up
    // matrix.
    element->attachments.clear();
    drawing->update();
    EXPECT_EQ(drawing->transform->getNodeMask(), 0u);
    EXPECT_EQ(drawing->transform->getMatrix(), placed);
}

TEST_F(MediaDrawing, AnAerodynamicElementShowsACrossAtItsBaseAndAHollowDotAtItsInteractionPoint)
{
    // The two elements differ in pointFlow alone. Without it the interaction point falls back to
    // the base point C; with it the point is Q, 2 m to the side, so that base and interaction
    // point can be told apart.
    ASSERT_EQ(Read("body floor = body();\npoint nozzle = point(0 [m], 0 [m], 0 [m]);\n"
                   "vector out = vector(1, 0, 0);\nbody floor < (nozzle, out);\n"
                   "medium jet = mediumJet(nozzle, out, 0.1 [m], 100 [m/s], 340 [m/s], 300 [K], 29, 1005 [J /kg K]);\n"
                   "body ball = body();\npoint C = point(0.5 [m], 0 [m], 0 [m]);\npoint Q = point(0.5 [m], 2 [m], 0 "
                   "[m]);\nbody ball < (C, Q);\nscalar cx = 1;\nlist none = list( time );\n"
                   "force in = aerodynamics9(jet, ball, C, 0.0001 [m2], cx, none);\n"
                   "force off = aerodynamics9(jet, ball, C, 0.0001 [m2], cx, none, pointFlow = Q);\n"),
              0)
        << Last();
    DrawStoreObjects();
    auto* in = Drawing<AeroDrawObject>("in");
    auto* off = Drawing<AeroDrawObject>("off");
    ASSERT_TRUE(in && off);
    EXPECT_EQ(in->base_point, osg::Vec3(0.5, 0, 0));
    EXPECT_EQ(in->interaction_point, in->base_point);
    EXPECT_EQ(off->base_point, osg::Vec3(0.5, 0, 0));
    EXPECT_EQ(off->interaction_point, osg::Vec3(0.5, 2, 0));
    // The hollow dot is the polyline's first point and the cross is its hub. The coordinates 0.5
    // and 2 are exact in binary, so plain equality holds in float and in double.
    EXPECT_EQ(off->polyline.points[0]->getMatrix().getTrans(), osg::Vec3d(0.5, 2, 0));
    EXPECT_EQ(off->polyline.hub->getMatrix().getTrans(), osg::Vec3d(0.5, 0, 0));
    EXPECT_TRUE(Group(MekvoraScene::Model, 17)->containsNode(off->polyline.root.get()));
    EXPECT_TRUE(Group(MekvoraScene::Pictograms, 1)->containsNode(off->pictogram.transform.get()));
    EXPECT_TRUE(Group(MekvoraScene::Labels, 11)->containsNode(off->label.get()));
    // Nothing carries picking data: a click selects nothing.
    const std::vector<osg::Node*> nodes = {off->polyline.lines.get(), off->polyline.root.get(),
                                           off->pictogram.quad.get(), off->pictogram.transform.get()};
    for (osg::Node* node : nodes)
        EXPECT_EQ(node->getUserData(), nullptr);
    EXPECT_EQ(AeroPictogram(*dynamic_cast<dmsAeroElement*>(store->FindByName("in"))),
              ":/Workbench/pictograms/forces/aero8.png");
    EXPECT_EQ(AeroPictogram(*dynamic_cast<dmsAeroElement*>(store->FindByName("off"))),
              ":/Workbench/pictograms/forces/aero8.png");

    off->highlight(0x00FF00);
    EXPECT_TRUE(off->highlighted);
    off->unhighlight();
    EXPECT_FALSE(off->highlighted);
}

TEST_F(MediaDrawing, AProfileThatCannotBeSampledLeavesAnEmptyDrawingAndOneError)
{
    dmsMicroProfileRoad road;  // no profile function: no height anywhere
    road.length = 4;
    road.width = 2;
    const std::uint64_t mark = Mark();
    // The failure stays inside the constructor: it sets `failed`, logs one entry and leaves the
    // geometry without vertices, normals or index lists, so no half-filled array is ever drawn.
    // The transform keeps its identity matrix, also through later updates.
    RoadDrawObject drawing(&road, RoadDrawObject::MicroProfile);
    EXPECT_TRUE(drawing.failed);
    const auto& entries = MessageLog::instance().entries();
    ASSERT_EQ(entries.size() - mark, 1u);
    EXPECT_EQ(entries[mark].group, 8);
    EXPECT_EQ(entries[mark].code, 0);
    EXPECT_EQ(drawing.geometry->getVertexArray(), nullptr);
    EXPECT_EQ(drawing.geometry->getNumPrimitiveSets(), 0u);
    EXPECT_EQ(drawing.geometry->getNormalArray(), nullptr);
    EXPECT_TRUE(drawing.transform->getMatrix().isIdentity());
    drawing.update();  // every other operation goes on as usual
    drawing.update_color();
    EXPECT_TRUE(drawing.transform->getMatrix().isIdentity());
}

TEST_F(MediaDrawing, ASurfaceRoadIsItsTrianglesInItsNodeFrameAndDropsFacesPastItsVertices)
{
    ASSERT_EQ(Read("body base = body();\npoint O = point(3 [m], 0 [m], 0 [m]);\nnode N = node(O, 0, 0, 0);\n"
                   "body base < (N);\nvector up = vector(0, 0, 1);\n"
                   "plane deck = plane(up, 0, l1 = 2 [m], l2 = 1 [m]);\nroad R = surface(N, deck);\n"),
              0)
        << Last();
    auto* road = dynamic_cast<dmsSurfaceRoad*>(store->FindByName("R"));
    ASSERT_TRUE(road && road->surfaceGeometry);
    // A reference to the road's own mesh, so the face added further down is seen by the next
    // drawing built from the road.
    auto& mesh = *road->surfaceGeometry;
    ASSERT_GT(mesh.elements.size(), 0u);
    const std::size_t triangles = mesh.elements.size();
    {
        const std::uint64_t mark = Mark();
        // The first drawing has a block of its own and is gone before the mesh is changed. The
        // sound mesh must log nothing, which makes the single warning later attributable to the
        // added face.
        RoadDrawObject drawing(road, RoadDrawObject::Surface);
        EXPECT_EQ(Mark(), mark);
        ASSERT_EQ(drawing.geometry->getNumPrimitiveSets(), 1u);
        EXPECT_EQ(drawing.geometry->getPrimitiveSet(0)->getMode(), static_cast<GLenum>(GL_TRIANGLES));
        EXPECT_EQ(drawing.geometry->getPrimitiveSet(0)->getNumIndices(), 3 * triangles);
        EXPECT_EQ(drawing.geometry->getVertexArray()->getNumElements(), mesh.points.size());
        // The first vertex is the mesh's first point, unchanged; the frame does the placing.
        EXPECT_EQ(Vertex(*drawing.geometry, 0),
                  osg::Vec3(static_cast<float>(mesh.points[0].x), static_cast<float>(mesh.points[0].y),
                            static_cast<float>(mesh.points[0].z)));
        drawing.update();
        EXPECT_EQ(drawing.transform->getMatrix(), FrameMatrix(road->BaseNode()->get_LSK_in_SKP()));
    }
    // A triangle naming a point past the list: left out, one warning.
    Mekvora::Road::Geometry::RoadTriangle bad;
    bad.a = 0;
    bad.b = 1;
    // Seven past the end whatever size the mesher produced, so the face is invalid without a fixed
    // number that a finer mesh could reach.
    bad.c = mesh.points.size() + 7;
    mesh.elements.push_back(bad);
    const std::uint64_t mark = Mark();
    RoadDrawObject drawing(road, RoadDrawObject::Surface);
    EXPECT_EQ(drawing.geometry->getPrimitiveSet(0)->getNumIndices(), 3 * triangles);
    EXPECT_EQ(Mark() - mark, 1u);
    // The mesh still belongs to the road in the store, so the added face is taken off again before
    // the test ends.
    mesh.elements.pop_back();
}

TEST(MediaPictograms, EachAerodynamicElementClassHasItsPictogramAndTheLastThreeShareOne)
{
    const std::string base = ":/Workbench/pictograms/forces/aero";
    dmsAerodynamics1 a1;
    dmsAerodynamics2 a2;
    dmsAerodynamics3 a3;
    dmsAerodynamics4 a4;
    dmsAerodynamics5 a5;
    dmsAerodynamics6 a6;
    dmsAerodynamics7 a7;
    dmsAerodynamics8 a8;
    dmsAerodynamics9 a9;
    dmsAerodynamics10 a10;
    // The picture follows from the object's class alone: default-constructed elements, with no
    // model behind them, are enough to choose it.
    const std::pair<const dmsAeroElement*, const char*> cases[] = {
        {&a1, "1.png"}, {&a2, "2.png"}, {&a3, "3.png"}, {&a4, "4.png"}, {&a5, "5.png"},
        {&a6, "6.png"}, {&a7, "7.png"}, {&a8, "8.png"}, {&a9, "8.png"}, {&a10, "8.png"},
    };
    for (const auto& [element, file] : cases)
        EXPECT_EQ(AeroPictogram(*element), base + file) << file;
}

TEST_F(MediaDrawing, ASurfaceContactShowsItsMeshOnlyWhileHighlighted)
{
    ASSERT_EQ(Read(Soil("body plate = body();\npoint Q = point(1 [m], 0 [m], 0 [m]);\nvector ez = vector(0, 0, 1);\n"
                        "plane P = planePV(Q, ez, l1 = 0.4 [m], l2 = 0.4 [m]);\nbody plate < (Q, P);\n"
                        "force K = contactSSoil(S, P);\n")),
              0)
        << Last();
    DrawStoreObjects();
    auto* drawing = Drawing<SoilContactDrawObject>("K");
    ASSERT_NE(drawing, nullptr);
    ASSERT_TRUE(drawing->attached);
    EXPECT_EQ(drawing->geometry->getUserData(), nullptr);
    EXPECT_TRUE(Group(MekvoraScene::Labels, 11)->containsNode(drawing->label.get()));
    EXPECT_EQ(drawing->transform->getNumParents(), 0u);
    drawing->highlight(0x00FF00);
    // A single parent means the mesh hangs in the highlight and nowhere else, so unhighlight()
    // takes it out of view altogether.
    ASSERT_EQ(drawing->transform->getNumParents(), 1u);
    EXPECT_NE(WireHighlightIn(Group(MekvoraScene::Model, 18), drawing->transform.get()), nullptr);
    EXPECT_EQ(drawing->label->getColor(), ColorRefToVec4(0x00FF00, 1));
    // A colour change while lit: lit again in pure red.
    store->FindByName("K")->AsImage()->cachedColor = 0x0000FF;
    // Relighting must not leave the earlier highlight behind: after the recolour a single
    // unhighlight() brings the parent count back to 0.
    drawing->update_color();
    EXPECT_TRUE(drawing->highlighted);
    EXPECT_EQ(drawing->label->getColor(), ColorRefToVec4(255, 1));
    drawing->unhighlight();
    EXPECT_EQ(drawing->transform->getNumParents(), 0u);
    EXPECT_EQ(drawing->label->getColor(), ColorRefToVec4(0x0000FF, 1));
}
