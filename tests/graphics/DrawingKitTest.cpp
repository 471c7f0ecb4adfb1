// The drawing kit and the geometry builders against hand-counted results: arcs, wireframes of the primitives,
// edge extraction, colours, and the image of a pictogram.
#include <gtest/gtest.h>

#include <osg/Geometry>
#include <osg/MatrixTransform>

#include <cmath>

#include "graphics/DrawObjects.h"
#include "graphics/DrawingKit.h"
#include "graphics/GeometryBuilders.h"
#include "graphics/GraphicsWorkbench.h"
#include "graphics/Labels.h"

using namespace Mekvora::Graphics;

namespace {

std::size_t lineCount(const osg::Geometry& g)
{
    std::size_t n = 0;
    for (unsigned i = 0; i < g.getNumPrimitiveSets(); ++i)
        n += g.getPrimitiveSet(i)->getNumIndices() / 2;
    return n;
}

const osg::Vec3Array& vertices(const osg::Geometry& g)
{
    return *static_cast<const osg::Vec3Array*>(g.getVertexArray());
}

}  // namespace

TEST(ColorRefToVec4, RedInTheLowByteAndTheHighByteIgnored)
{
    struct Case {
        std::uint32_t c;
        float alpha;
        osg::Vec4 expected;
    };
    const Case cases[] = {
        {0x000000FFu, 1.0f, {1, 0, 0, 1}},
        {0xFF00FF00u, 0.5f, {0, 1, 0, 0.5f}},
        {0x00FF0000u, 1.0f, {0, 0, 1, 1}},
        {0xFFFFFFFFu, 1.0f, {1, 1, 1, 1}},
        {0x00336699u, 1.0f, {0x99 / 255.0f, 0x66 / 255.0f, 0x33 / 255.0f, 1}},
    };
    for (const Case& c : cases)
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(ColorRefToVec4(c.c, c.alpha)[i], c.expected[i]) << std::hex << c.c << " component " << i;
}

TEST(ArcPoints, FullTurnsDoNotRepeatTheStartAndOpenArcsKeepBothEnds)
{
    const auto full = ArcPoints(0.25, 0, 2 * M_PI, 16);
    ASSERT_EQ(full.size(), 16u);
    for (std::size_t i = 0; i < full.size(); ++i) {
        EXPECT_NEAR(std::abs(full[i]), 0.25, 1e-15);
        EXPECT_NEAR(std::arg(full[i] * std::polar(1.0, -22.5 * M_PI / 180 * static_cast<double>(i))), 0.0, 1e-12);
    }
    const auto half = ArcPoints(0.25, -M_PI / 2, M_PI / 2, 9);
    ASSERT_EQ(half.size(), 9u);
    EXPECT_NEAR(half.front().real(), 0.0, 1e-15);
    EXPECT_NEAR(half.front().imag(), -0.25, 1e-15);
    EXPECT_NEAR(half.back().imag(), 0.25, 1e-15);
    EXPECT_TRUE(ArcPoints(1, 0, 1, 0).empty());
}

TEST(PrimitiveWires, RingCountsFollowTheHeightToRadiusRule)
{
    struct Case {
        double r, h;
        int rings;
    };
    // m = floor(h / max(1e-5, 10 r)) clamped to 2..100.
    const Case cases[] = {{1, 5, 2}, {0.01, 5, 50}, {1e-7, 5, 100}, {0.1, 5, 5}};
    for (const Case& c : cases) {
        osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
        BuildCylinderWire(c.r, c.h, 16, *g);
        EXPECT_EQ(vertices(*g).size(), static_cast<std::size_t>(16 * c.rings)) << c.r;
        // n segments per ring and four axial lines.
        EXPECT_EQ(lineCount(*g), static_cast<std::size_t>(16 * c.rings + 4)) << c.r;
        EXPECT_FLOAT_EQ(vertices(*g).back().z(), static_cast<float>(c.h));
    }
}

TEST(PrimitiveWires, SphereHasThreeGreatCirclesAndTheBoxTwelveEdges)
{
    osg::ref_ptr<osg::Geometry> sphere = new osg::Geometry;
    BuildSphereWire(2.0, 16, *sphere);
    EXPECT_EQ(vertices(*sphere).size(), 48u);
    ASSERT_EQ(sphere->getNumPrimitiveSets(), 3u);
    for (unsigned i = 0; i < 3; ++i) {
        auto* loop = static_cast<osg::DrawArrays*>(sphere->getPrimitiveSet(i));
        EXPECT_EQ(loop->getMode(), static_cast<GLenum>(GL_LINE_LOOP));
        EXPECT_EQ(loop->getFirst(), static_cast<GLint>(16 * i));
        EXPECT_EQ(loop->getCount(), 16);
    }
    for (const auto& v : vertices(*sphere))
        EXPECT_NEAR(v.length(), 2.0f, 1e-6f);
    // A rebuild replaces the three loops rather than adding three more.
    BuildSphereWire(1.0, 16, *sphere);
    EXPECT_EQ(sphere->getNumPrimitiveSets(), 3u);

    osg::ref_ptr<osg::Geometry> box = new osg::Geometry;
    BuildBoxWire(1, 2, 3, *box);
    ASSERT_EQ(vertices(*box).size(), 8u);
    for (const auto& v : vertices(*box)) {
        EXPECT_FLOAT_EQ(std::fabs(v.x()), 1);
        EXPECT_FLOAT_EQ(std::fabs(v.y()), 2);
        EXPECT_FLOAT_EQ(std::fabs(v.z()), 3);
    }
    EXPECT_EQ(lineCount(*box), 12u);
    // Every edge joins two corners that differ in exactly one coordinate.
    auto* list = static_cast<osg::DrawElementsUInt*>(box->getPrimitiveSet(0));
    for (unsigned i = 0; i < list->size(); i += 2) {
        const osg::Vec3 d = vertices(*box)[(*list)[i]] - vertices(*box)[(*list)[i + 1]];
        EXPECT_EQ((d.x() != 0) + (d.y() != 0) + (d.z() != 0), 1) << i;
    }
}

TEST(TriangleEdges, SharedCornersOfASquareGiveFiveEdges)
{
    osg::ref_ptr<osg::Geometry> square = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    for (const osg::Vec3& p : {osg::Vec3(0, 0, 0), osg::Vec3(1, 0, 0), osg::Vec3(1, 1, 0), osg::Vec3(0, 0, 0),
                               osg::Vec3(1, 1, 0), osg::Vec3(0, 1, 0)})
        v->push_back(p);
    square->setVertexArray(v.get());
    square->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLES, 0, 6));
    osg::ref_ptr<osg::Geometry> wire = new osg::Geometry;
    FillTriangleEdgeGeometry(*wire, *square);
    EXPECT_EQ(lineCount(*wire), 5u);
    EXPECT_EQ(wire->getVertexArray(), square->getVertexArray());

    // A strip, or a second primitive set, is not a triangle list: the wire keeps what it had.
    square->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLES, 0, 3));
    FillTriangleEdgeGeometry(*wire, *square);
    EXPECT_EQ(lineCount(*wire), 5u);
    osg::ref_ptr<osg::Geometry> strip = new osg::Geometry;
    strip->setVertexArray(v.get());
    strip->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLE_STRIP, 0, 4));
    FillTriangleEdgeGeometry(*wire, *strip);
    EXPECT_EQ(lineCount(*wire), 5u);
}

TEST(MeshEdges, TwoQuadsSharingASideGiveSevenEdges)
{
    const PointList points = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}};
    osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
    FillQuadMeshEdgeGeometry(*g, points, {0, 1, 4, 3, 1, 2, 5, 4});
    EXPECT_EQ(lineCount(*g), 7u);
    FillTriangleMeshEdgeGeometry(*g, points, {0, 1, 4, 0, 4, 3});
    EXPECT_EQ(lineCount(*g), 5u);
    EXPECT_EQ(g->getNumPrimitiveSets(), 1u);
}

TEST(IndexedMesh, PointNumbersCountFromOneAndBadTrianglesAreDropped)
{
    const PointList points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    // The corners drawn, as positions (the smoothing may share or split vertices).
    auto corners = [](const osg::Geometry& g) {
        std::vector<osg::Vec3> out;
        const osg::PrimitiveSet* p = g.getPrimitiveSet(0);
        for (unsigned k = 0; k < p->getNumIndices(); ++k)
            out.push_back(vertices(g)[p->index(k)]);
        return out;
    };
    osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
    FillIndexedMeshGeometry(*g, points, {{1, 2, 3}});
    ASSERT_EQ(g->getNumPrimitiveSets(), 1u);
    EXPECT_EQ(corners(*g), (std::vector<osg::Vec3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    ASSERT_NE(g->getNormalArray(), nullptr);
    // 0 would wrap to the largest index and 5 is past the last point: both triangles go, the good one stays.
    FillIndexedMeshGeometry(*g, points, {{0, 1, 2}, {2, 4, 3}, {1, 2, 5}});
    ASSERT_EQ(g->getNumPrimitiveSets(), 1u);
    EXPECT_EQ(corners(*g), (std::vector<osg::Vec3>{{1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
}

TEST(JointGlyphs, CircleAndHalfDiscStrips)
{
    osg::ref_ptr<osg::Geometry> g;
    MakeJointGlyph(g, 0);
    ASSERT_EQ(vertices(*g).size(), 18u);
    EXPECT_EQ(vertices(*g)[0], vertices(*g)[16]);
    EXPECT_EQ(vertices(*g)[17], osg::Vec3(0.75f, 0, 0));
    MakeJointGlyph(g, 1);
    ASSERT_EQ(vertices(*g).size(), 11u);
    EXPECT_NEAR(vertices(*g)[0].x(), 0.25f, 1e-7f);  // the arc's middle point, on +x
    EXPECT_NEAR(vertices(*g)[4].y(), 0.25f, 1e-7f);
    EXPECT_NEAR(vertices(*g)[5].y(), -0.25f, 1e-7f);
}

TEST(Links, MiddleMarkerFollowsBothEnds)
{
    GraphicsWorkbench workbench;
    SetCurrentWorkbench(&workbench);
    LinkGraphic link({0, 0, 0}, {2, 0, 0});
    EXPECT_EQ(osg::Vec3(link.middle->getMatrix().getTrans()), osg::Vec3(1, 0, 0));
    link.set_second_point({2, 4, 0});
    EXPECT_EQ(osg::Vec3(link.middle->getMatrix().getTrans()), osg::Vec3(1, 2, 0));
    link.set_first_point({0, 0, 2});
    EXPECT_EQ(osg::Vec3(link.middle->getMatrix().getTrans()), osg::Vec3(1, 2, 1));
    EXPECT_EQ(link.markers->getStateSet(), workbench.resources().state_slots[1].get());
    link.set_highlight(true);
    EXPECT_EQ(link.markers->getStateSet(), workbench.resources().state_slots[3].get());

    // A star of three points: each point joined to the hub, none to another.
    PolylineGraphic star(3);
    auto* list = static_cast<osg::DrawElementsUInt*>(star.lines->getPrimitiveSet(0));
    ASSERT_EQ(list->size(), 6u);
    for (unsigned i = 0; i < 6; i += 2)
        EXPECT_EQ((*list)[i], 3u);

    ForceArrowGraphic arrow(false, 0.1);
    arrow.switch_head(false);
    EXPECT_EQ(arrow.scale->getNumChildren(), 1u);
    arrow.switch_head(true);
    arrow.switch_head(true);
    EXPECT_EQ(arrow.scale->getNumChildren(), 1u);
    EXPECT_EQ(arrow.scale->getChild(0), arrow.cross.get());
    SetCurrentWorkbench(nullptr);
}

// A redraw re-places every drawing; one put where it was must leave the bounds above it computed and its arrays
// unchanged (else every frame recomputes the whole scene's bounds and rewrites the merged drawables), while a move
// must still reach the bound.
TEST(Links, ReplacedWhereTheyWereTheyDirtyNothingAndAMoveReachesTheBound)
{
    GraphicsWorkbench workbench;
    SetCurrentWorkbench(&workbench);
    struct Counting : osg::Node::ComputeBoundingSphereCallback {
        mutable int calls = 0;
        osg::BoundingSphere computeBound(const osg::Node& node) const override
        {
            ++calls;
            return static_cast<const osg::Group&>(node).osg::Group::computeBound();
        }
    };
    LinkGraphic link({0, 0, 0}, {2, 0, 0});
    PolylineGraphic star(2);
    osg::ref_ptr<osg::MatrixTransform> place = new osg::MatrixTransform(osg::Matrix::translate(5, 0, 0));
    place->addChild(make_cross().get());
    osg::ref_ptr<osg::Group> root = new osg::Group;
    for (osg::Node* n : {static_cast<osg::Node*>(link.root.get()), static_cast<osg::Node*>(star.root.get()),
                         static_cast<osg::Node*>(place.get())})
        root->addChild(n);
    osg::ref_ptr<Counting> counting = new Counting;
    root->setComputeBoundingSphereCallback(counting.get());
    star.set_point(0, {0, 1, 0});
    star.set_last_point({0, 0, 1});
    (void)root->getBound();
    const int computed = counting->calls;
    const unsigned line_changes = link.line->getVertexArray()->getModifiedCount();
    const unsigned star_changes = star.lines->getVertexArray()->getModifiedCount();

    link.set_first_point({0, 0, 0});
    link.set_second_point({2, 0, 0});
    star.set_point(0, {0, 1, 0});
    star.set_last_point({0, 0, 1});
    PlaceTransform(place.get(), osg::Matrix::translate(5, 0, 0));
    (void)root->getBound();
    EXPECT_EQ(counting->calls, computed);
    EXPECT_EQ(link.line->getVertexArray()->getModifiedCount(), line_changes);
    EXPECT_EQ(star.lines->getVertexArray()->getModifiedCount(), star_changes);

    // Moves: the far end to (20, 0, 0), the transform to (-9, 0, 0); the bound holds both.
    link.set_second_point({20, 0, 0});
    PlaceTransform(place.get(), osg::Matrix::translate(-9, 0, 0));
    const osg::BoundingSphere bound = root->getBound();
    EXPECT_EQ(counting->calls, computed + 1);
    EXPECT_GT(link.line->getVertexArray()->getModifiedCount(), line_changes);
    EXPECT_EQ(osg::Vec3(place->getMatrix().getTrans()), osg::Vec3(-9, 0, 0));
    EXPECT_TRUE(bound.contains(osg::Vec3(20, 0, 0)));
    EXPECT_TRUE(bound.contains(osg::Vec3(-9, 0, 0)));
    SetCurrentWorkbench(nullptr);
}

// The mass marker: 15 x 15 pixels, each transparent or opaque white; a circle across the whole image whose
// upper-right and lower-left quarters are filled, its middle row and column filled from edge to edge and the two
// other quarters open, so that the mass reads apart from the joints' circles beside it.
TEST(Pictograms, TheMassMarkerFillsTheUpperRightAndLowerLeftQuarters)
{
    GraphicsWorkbench workbench;
    SetCurrentWorkbench(&workbench);
    osg::ref_ptr<osg::Image> image = LoadPictogram(workbench.resources(), ":/Workbench/pictograms/markers/mip.png");
    ASSERT_TRUE(image);
    ASSERT_EQ(image->s(), 15);
    ASSERT_EQ(image->t(), 15);
    ASSERT_EQ(image->getPixelFormat(), static_cast<GLenum>(GL_RGBA));
    // Picture rows count from the top; the image's rows from the bottom.
    auto pixel = [&](int x, int row) { return image->data(x, image->t() - 1 - row); };
    auto filled = [&](int x, int row) { return pixel(x, row)[3] == 255; };
    for (int row = 0; row < 15; ++row)
        for (int x = 0; x < 15; ++x) {
            const unsigned char* p = pixel(x, row);
            EXPECT_TRUE(p[3] == 0 || (p[3] == 255 && p[0] == 255 && p[1] == 255 && p[2] == 255)) << x << "," << row;
        }
    for (int i = 0; i < 15; ++i) {
        EXPECT_TRUE(filled(i, 7)) << "middle row " << i;
        EXPECT_TRUE(filled(7, i)) << "middle column " << i;
    }
    struct Quarter {
        int x, row;
        bool filled;
    };
    const Quarter quarters[] = {{10, 4, true}, {4, 10, true}, {4, 4, false}, {10, 10, false}};
    for (const Quarter& q : quarters)
        EXPECT_EQ(filled(q.x, q.row), q.filled) << q.x << "," << q.row;
    // Outside the circle: the corners.
    for (const auto& [x, row] : {std::pair{0, 0}, {14, 0}, {0, 14}, {14, 14}})
        EXPECT_FALSE(filled(x, row)) << x << "," << row;
    SetCurrentWorkbench(nullptr);
}

TEST(Pictograms, ImagesAreCachedAndMissingOnesRetried)
{
    GraphicsWorkbench workbench;
    SetCurrentWorkbench(&workbench);
    auto first = LoadPictogram(workbench.resources(), ":/Workbench/pictograms/markers/cross.png");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->s(), 15);
    EXPECT_EQ(first.get(), LoadPictogram(workbench.resources(), ":/Workbench/pictograms/markers/cross.png").get());
    EXPECT_FALSE(LoadPictogram(workbench.resources(), ":/Workbench/pictograms/markers/none.png"));
    EXPECT_EQ(workbench.resources().pictograms.count(":/Workbench/pictograms/markers/none.png"), 1u);

    // Placement 1: the image's top-left corner on the anchor, extending right and down.
    PictogramPair pair;
    MakePictogram(pair, ":/Workbench/pictograms/joints/rotational.png", 1);
    const osg::Vec3Array& corners = vertices(*pair.quad);
    EXPECT_EQ(corners[0], osg::Vec3(0, -40, 0));
    EXPECT_EQ(corners[2], osg::Vec3(40, 0, 0));
    // Screen-sized: the quad counts as its origin in its parents' bounds.
    EXPECT_EQ(pair.quad->getBoundingBox().xMax(), 0.0f);
    SetPictogramHighlight(pair, false);
    EXPECT_EQ(pair.transform->getStateSet(), workbench.resources().state_slots[16].get());
    SetPictogramHighlight(pair, true);
    EXPECT_EQ(pair.transform->getStateSet(), nullptr);
    // A wrong path still makes a pictogram (an empty quad).
    PictogramPair wrong;
    MakePictogram(wrong, ":/Workbench/pictograms/joints/none.png", 0);
    EXPECT_TRUE(wrong.transform.valid());
    SetCurrentWorkbench(nullptr);
}

TEST(Labels, OffsetsAreKeptAndFontNumbersOtherThanZeroAndOneAreIgnored)
{
    GraphicsWorkbench workbench;
    SetCurrentWorkbench(&workbench);
    osg::ref_ptr<osgText::Text> label;
    MakeTextLabel(label, "crank", 5, 5);
    double x = 0, y = 0;
    ASSERT_TRUE(LabelOffsets(label.get(), x, y));
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 5);
    SetLabelFont(label.get(), 1);
    EXPECT_EQ(label->getFont(), workbench.resources().bold_font.get());
    SetLabelFont(label.get(), 2);
    EXPECT_EQ(label->getFont(), workbench.resources().bold_font.get());
    SetLabelFont(label.get(), 0);
    EXPECT_EQ(label->getFont(), workbench.resources().regular_font.get());
    SetCurrentWorkbench(nullptr);
}
