// The drawing of construction objects read from model text with a graphics workbench current: points as dots
// or markers, node glyphs, vector arrows, plane grids and lines, and their scene groups, masks, colours and
// highlights.
#include <gtest/gtest.h>

#include <osg/LineStipple>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "geometry/construction/DrawObjectCreators.h"
#include "geometry/construction/Node.h"
#include "geometry/construction/NodeGlobalSystem.h"
#include "geometry/lines/Line.h"
#include "graphics/ConstructionDrawObjects.h"
#include "graphics/DrawingKit.h"
#include "graphics/FacetBatch.h"
#include "graphics/GraphicsWorkbench.h"
#include "graphics/SceneResources.h"
#include "graphics/ScreenGlyphs.h"
#include "model/core/DrawServices.h"
#include "model/values/dmsPair.h"
#include "tests/geometry/construction/VectorPlaneFixture.h"

using namespace Mekvora::Graphics;
using namespace vectorplane_test;

namespace {

// Puts a workbench and the draw object makers in place around the inherited model, for as long as
// the object lives. The base part is constructed before the workbench and destroyed after it, so
// reading waits for the constructor's body and the store is emptied in the destructor's body.
struct DrawnConstruction : VectorPlaneModel {
    GraphicsWorkbench workbench;
    explicit DrawnConstruction(const std::string& text)
    {
        // Workbench and makers must be in place before the text is read, because the objects get
        // their drawings during the reading.
        SetCurrentWorkbench(&workbench);
        InstallDrawObjectMakers();
        // A fatal assertion cannot be used in a constructor, so a failed reading is recorded and
        // the test body still runs. That is one reason the tests check a drawing for null before
        // they use it.
        EXPECT_EQ(Read(text), 0) << Messages();
    }
    ~DrawnConstruction()
    {
        // The store is a member of the base and would otherwise outlive the workbench, whose
        // destructor runs first. Its objects and their drawings go here, while the scene that
        // holds their nodes still exists.
        store.reset();
        // The makers were installed outside this object and would still be there for the next
        // test. The kinds are numbered from 0 up to Count, so the loop replaces each one with an
        // empty maker.
        for (int k = 0; k < static_cast<int>(DrawObjectKind::Count); ++k)
            SetDrawObjectMaker(static_cast<DrawObjectKind>(k), {});
        SetCurrentWorkbench(nullptr);
    }
    // Gives null in three cases: no image has the name, the image has no drawing, or the drawing
    // is of another class than D. The tests use the last case to tell a dot from a marker by
    // asking for the class.
    template <class D>
    D* Drawing(const std::string& name)
    {
        auto* image = Find<dmsImage>(name);
        return image ? dynamic_cast<D*>(image->DrawObject()) : nullptr;
    }
    // Loops further down raise k until this gives null, so the groups of a layer must be numbered
    // from 0 without gaps.
    osg::Group* Group(MekvoraScene::Layer layer, unsigned k) { return workbench.scene().group(layer, k); }
    // Gives the shared state set itself. Tests compare the pointer, so a separate state set with
    // equal contents would not pass.
    osg::StateSet* Slot(std::size_t k) { return workbench.resources().state_slots[k].get(); }
};

// Neither the array's type nor the index is checked: the geometry must hold a Vec3Array with more
// than i entries.
osg::Vec3 Vertex(const osg::Geometry& g, unsigned i)
{
    return (*static_cast<const osg::Vec3Array*>(g.getVertexArray()))[i];
}

// A geometry without a vertex array counts as 0, the same as one with an empty array.
unsigned VertexCount(const osg::Geometry& g)
{
    auto* v = static_cast<const osg::Vec3Array*>(g.getVertexArray());
    return v ? v->size() : 0u;
}

// Gives -1 when there is no state set or no stipple in it. A real pattern has 16 bits and lies
// between 0 and 0xFFFF, so the two cannot be confused.
int Stipple(const osg::Node& node)
{
    const osg::StateSet* s = node.getStateSet();
    auto* stipple =
        s ? dynamic_cast<const osg::LineStipple*>(s->getAttribute(osg::StateAttribute::LINESTIPPLE)) : nullptr;
    return stipple ? stipple->getPattern() : -1;
}

// For points that went through a rotation or an inverse, where rounding rules out the exact
// comparison used for plain translations.
void ExpectNear(const osg::Vec3d& a, const osg::Vec3d& b)
{
    EXPECT_NEAR(a.x(), b.x(), 1e-6);
    EXPECT_NEAR(a.y(), b.y(), 1e-6);
    EXPECT_NEAR(a.z(), b.z(), 1e-6);
}

// A names no style and becomes a dot; C and T name one and become markers. The three different
// coordinates of A would show up swapped axes.
const char* kPoints = "point A = point(1 [m], 2 [m], 3 [m]);\n"
                      "point C = point(0, 0, 0, pointStyle = cross:);\n"
                      "point T = point(0, 1, 0, pointStyle = thickdot:);\n";

}  // namespace

TEST(ConstructionDrawing, LineStylesGiveTheirStipplesAndSolidTakesTheStateSetAway)
{
    // The style numbers that have a pattern. The plane and line tests below meet the same values
    // again: dash: gives 0xFFF0, style 2 gives 0xF0F0 and dashdotdot: gives 0xFCCC.
    const std::pair<int, int> cases[] = {{1, 0xFFF0}, {2, 0xF0F0}, {3, 0xFF18}, {4, 0xFCCC}};
    for (const auto& [style, pattern] : cases) {
        osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
        ApplyLineStyle(style, g.get());
        EXPECT_EQ(Stipple(*g), pattern) << style;
        auto* stipple =
            static_cast<osg::LineStipple*>(g->getStateSet()->getAttribute(osg::StateAttribute::LINESTIPPLE));
        // With factor 1 each bit of the pattern covers one pixel along the line, so 0xF0F0 is four
        // pixels on and four off. A larger factor would stretch the dashes.
        EXPECT_EQ(stipple->getFactor(), 1);
    }
    // 0 is the solid line; 5 and -1 lie just outside the range 1 to 4 and are handled like it.
    for (int style : {0, 5, -1}) {
        osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
        // Gives the geometry a state set that can be seen to go. Without it the pointer would be
        // null from the start, and the check below would pass even if ApplyLineStyle did nothing.
        g->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
        ApplyLineStyle(style, g.get());
        EXPECT_EQ(g->getStateSet(), nullptr) << style;  // every attribute goes, not only the stipple
    }
}

TEST(ConstructionDrawing, PointsAreDotsOrMarkersByTheirStyle)
{
    DrawnConstruction model(kPoints);
    auto* a = model.Drawing<PointDrawObject>("A");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->attached);
    // The any_cast also fixes the stored type: it throws if draw_style holds something other than
    // an int. The values are 0 for the dot, 1 for cross: and 2 for thickdot:.
    EXPECT_EQ(std::any_cast<int>(a->draw_style), 0);
    EXPECT_EQ(Vertex(*a->dot, 0), osg::Vec3(1, 2, 3));
    EXPECT_EQ(a->label->getPosition(), osg::Vec3(1, 2, 3));
    EXPECT_TRUE(model.Group(MekvoraScene::Model, 0)->containsNode(a->dot.get()));
    EXPECT_TRUE(model.Group(MekvoraScene::Labels, 0)->containsNode(a->label.get()));
    EXPECT_EQ(a->dot->getNodeMask(), 2u);  // free

    auto* c = model.Drawing<MarkerDrawObject>("C");
    auto* t = model.Drawing<MarkerDrawObject>("T");
    ASSERT_NE(c, nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(std::any_cast<int>(c->draw_style), 1);
    EXPECT_EQ(std::any_cast<int>(t->draw_style), 2);
    EXPECT_EQ(t->transform->getMatrix().getTrans(), osg::Vec3d(0, 1, 0));
    EXPECT_EQ(t->anchor->getNodeMask(), 0x80000000u);  // only for picking
    // The two masks share no bit, so a traversal with mask 2 enters the transform but passes over
    // the anchor, and one with the top bit alone does the reverse.
    EXPECT_EQ(t->transform->getNodeMask(), 2u);
    EXPECT_EQ(t->transform->getStateSet(), model.Slot(1));
    // The quad has the pictogram's pixel size (15 x 15), centred on the anchor.
    EXPECT_EQ(Vertex(*t->quad, 0), osg::Vec3(-7.5f, -7.5f, 0));
    EXPECT_TRUE(model.Group(MekvoraScene::Model, 0)->containsNode(t->transform.get()));
}

TEST(ConstructionDrawing, AHighlightedDotIsDrawnLargeAndUnhighlightingGivesTheSceneStateBack)
{
    DrawnConstruction model(kPoints);
    auto* a = model.Drawing<PointDrawObject>("A");
    ASSERT_NE(a, nullptr);
    model.workbench.set_highlighted(a);
    EXPECT_TRUE(a->highlighted);
    EXPECT_EQ(a->dot->getStateSet(), model.Slot(2));
    EXPECT_EQ(a->label->getColor(), osg::Vec4(1, 0, 0, 1));
    EXPECT_EQ(a->label->getFont(), model.workbench.resources().bold_font.get());
    model.workbench.set_highlighted(nullptr);
    // The state set must be null again, not just empty of the highlight's settings: a node without
    // one takes its state from the groups above it.
    EXPECT_EQ(a->dot->getStateSet(), nullptr);
    EXPECT_EQ(a->label->getFont(), model.workbench.resources().regular_font.get());

    auto* c = model.Drawing<MarkerDrawObject>("C");
    model.workbench.set_highlighted(c);
    // A marker changes from slot 1 to slot 3 and back, whereas a dot goes from no state set to
    // slot 2 and back to none.
    EXPECT_EQ(c->transform->getStateSet(), model.Slot(3));
    model.workbench.set_highlighted(nullptr);
    EXPECT_EQ(c->transform->getStateSet(), model.Slot(1));
}

TEST(ConstructionDrawing, ChangingAPointsStyleSwapsDotAndMarkerAndKeepsTheHighlight)
{
    DrawnConstruction model(kPoints);
    auto* a = model.Find<BaseFixablePoint>("A");
    auto* c = model.Find<BaseFixablePoint>("C");
    ASSERT_TRUE(a && c);
    // The highlight is set before the style changes, because the change replaces the drawing
    // object and the workbench would otherwise be left holding the old one.
    model.workbench.set_highlighted(a->DrawObject());
    const int style = a->StyleIndex();
    // A negative index would mean that the point has no style parameter, and the calls below use
    // it as a position.
    ASSERT_GE(style, 0);
    // Borrows the value from C, whose parameter already holds cross:. After Verify the name A
    // leads to a marker, so the dot's drawing that was highlighted above is not touched again.
    ASSERT_TRUE(a->SetParam(style, c->GetParam(c->StyleIndex())));
    ASSERT_TRUE(a->Verify()) << model.Messages();
    auto* marker = model.Drawing<MarkerDrawObject>("A");
    ASSERT_NE(marker, nullptr);
    EXPECT_TRUE(marker->attached);
    EXPECT_TRUE(marker->highlighted);
    // Both sides must agree: the new drawing knows it is highlighted, and the workbench points to
    // it, so a later set_highlighted(nullptr) reaches the drawing that is in the scene.
    EXPECT_EQ(model.workbench.highlighted(), marker);
    EXPECT_EQ(marker->transform->getMatrix().getTrans(), osg::Vec3d(1, 2, 3));
    // Verifying again without a change keeps the drawing.
    ASSERT_TRUE(a->Verify());
    // The pointer is compared, so a new marker with the same look would fail. A plane behaves
    // differently: its check makes a new drawing, as the plane highlight test shows.
    EXPECT_EQ(model.Drawing<MarkerDrawObject>("A"), marker);
}

TEST(ConstructionDrawing, ANodeIsAnAxesGlyphOfSeventyPixelsWithItsLettersAtTheTips)
{
    DrawnConstruction model("point P = point(1 [m], 2 [m], 3 [m]);\nnode N = node(P, 0, 0, 0);\n");
    auto* n = model.Drawing<NodeDrawObject>("N");
    ASSERT_NE(n, nullptr);
    // Axes and letters have separate transforms, one in a model group and one in a labels group.
    // Size and matrix must agree, or the letters would drift off the axes when the view is zoomed.
    EXPECT_EQ(n->axes_transform->size, 70.0);
    EXPECT_EQ(n->labels_transform->size, 70.0);
    EXPECT_EQ(n->axes_transform->size_index, 1u);
    EXPECT_EQ(n->axes_transform->getMatrix().getTrans(), osg::Vec3d(1, 2, 3));
    EXPECT_EQ(n->labels_transform->getMatrix(), n->axes_transform->getMatrix());
    // The positions are in the glyph's own unit axes, not in model units: (1, 0, 0) is the tip of
    // the x axis wherever the node stands, here at (1, 2, 3).
    EXPECT_EQ(n->x_label->getPosition(), osg::Vec3(1, 0, 0));
    EXPECT_EQ(n->y_label->getPosition(), osg::Vec3(0, 1, 0));
    EXPECT_EQ(n->z_label->getPosition(), osg::Vec3(0, 0, 1));
    EXPECT_EQ(n->x_label->getText().createUTF8EncodedString(), "X");
    EXPECT_EQ(n->label->getText().createUTF8EncodedString(), "N");
    // In model group 2, among the glyphs drawn together.
    EXPECT_TRUE(model.Group(MekvoraScene::Model, 2)->containsNode(ScreenGlyphsIn(model.Group(MekvoraScene::Model, 2))));
    // A node's glyph hangs one level below group 2, under the parent that ScreenGlyphsIn gives,
    // and its letters likewise under ScreenLabelsIn. A vector's arrow and label, by contrast, are
    // found directly under their groups.
    EXPECT_TRUE(ScreenGlyphsIn(model.Group(MekvoraScene::Model, 2))->containsNode(n->axes_transform.get()));
    EXPECT_TRUE(ScreenLabelsIn(model.Group(MekvoraScene::Labels, 2))->containsNode(n->labels_transform.get()));
    // Highlight: red glyph and bold letters; back in the node's colour.
    model.workbench.set_highlighted(n);
    EXPECT_EQ(n->z_label->getFont(), model.workbench.resources().bold_font.get());
    EXPECT_EQ(n->z_label->getColor(), osg::Vec4(1, 0, 0, 1));
    model.workbench.set_highlighted(nullptr);
    EXPECT_EQ(n->z_label->getColor(), ColorRefToVec4(n->color, 1));
}

TEST(ConstructionDrawing, TheScreenScaleTransformsInverseIsTheTrueInverse)
{
    osg::ref_ptr<Nodes::ScreenScaleTransform> t = new Nodes::ScreenScaleTransform(70, 1);
    // OSG multiplies row vectors from the left, so this rotates first and translates afterwards,
    // and the local origin lands on (4, -5, 6). The oblique axis mixes all three coordinates.
    t->setMatrix(osg::Matrix::rotate(0.7, osg::Vec3(1, 2, 3)) * osg::Matrix::translate(4, -5, 6));
    t->scale = 2.5;  // as a cull traversal left it
    osg::Matrix to_world, to_local;
    // No visitor is passed, so there is no camera to work out a scale from: both calls have to use
    // the stored matrix and the stored scale.
    t->computeLocalToWorldMatrix(to_world, nullptr);
    t->computeWorldToLocalMatrix(to_local, nullptr);
    const osg::Vec3d p(0.3, -1.1, 2.0);
    // The order in which the parts are undone matters. If the factor 2.5 were taken out before the
    // translation, the offset (4, -5, 6) would be divided as well and p would not come back.
    ExpectNear((p * to_world) * to_local, p);
    // The local point (1, 0, 0) lands 2.5 units from the origin (4, -5, 6).
    EXPECT_NEAR((osg::Vec3d(1, 0, 0) * to_world - osg::Vec3d(4, -5, 6)).length(), 2.5, 1e-9);
}

TEST(ConstructionDrawing, VectorsOfOneDirectionAreDrawnAlikeWhateverTheirLength)
{
    // The lengths 3 and 0.001 differ by a factor of 3000, which would show at once if the length
    // entered either matrix.
    DrawnConstruction model("vector V = vector(0, 3, 0);\nvector W = vector(0, 0.001, 0);\n");
    auto* v = model.Drawing<VectorDrawObject>("V");
    auto* w = model.Drawing<VectorDrawObject>("W");
    ASSERT_TRUE(v && w);
    EXPECT_EQ(v->arrow_transform->size, 70.0);
    // The arrow's x axis turns onto the vector's direction.
    ExpectNear(osg::Vec3d(1, 0, 0) * v->arrow_transform->getMatrix(), osg::Vec3d(0, 1, 0));
    EXPECT_EQ(v->arrow_transform->getMatrix(), w->arrow_transform->getMatrix());
    // The position is in the arrow's own axes, where the tip is (1, 0, 0), although V points along
    // y in the model.
    EXPECT_EQ(v->label->getPosition(), osg::Vec3(1, 0, 0));
    EXPECT_TRUE(model.Group(MekvoraScene::Model, 1)->containsNode(v->arrow_transform.get()));
    EXPECT_TRUE(model.Group(MekvoraScene::Labels, 1)->containsNode(v->label_transform.get()));
}

TEST(ConstructionDrawing, PlaneGridsByStyle)
{
    // L has the grid x = -2, -1, 0, 1, 2 by y = -1, 0, 1, from 5 points over 4 m and 3 points over
    // 2 m. The vector's length 2 differs from 1 on purpose: multiplied into the distance 3, it
    // would put the origin of L at 6.
    DrawnConstruction model("vector z = vector(0, 0, 2);\n"
                            "plane L = plane(z, 3 [m], n1 = 5, n2 = 3, l1 = 4 [m], l2 = 2 [m]);\n"
                            "plane P = plane(z, 0, n1 = 5, n2 = 3, surfaceStyle = pointStyle:);\n"
                            "plane M = plane(z, 0, n1 = 4, n2 = 4, surfaceStyle = pointStyle:, pointStyle = cross:);\n"
                            "plane T = plane(z, 0, surfaceStyle = tileStyle:, lineStyle = dash:);\n"
                            "plane Q = plane(z, 0, lineStyle = dashdotdot:);\n");
    auto* l = model.Drawing<PlaneDrawObject>("L");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->kind, PlaneDrawObject::LinesAndTiles);
    EXPECT_FALSE(l->tiles);
    // The fill has one vertex for each grid point on the border: 2 * (n1 + n2) - 4, which is 12
    // for 5 x 3 and 4 for the 2 x 2 grid of T.
    EXPECT_EQ(VertexCount(*l->fill), 12u);          // 5 bottom, 5 top, 1 inner left, 1 inner right
    EXPECT_EQ(l->fill->getNumPrimitiveSets(), 2u);  // quad and outline
    // 5 vertical lines, bottom and top edges, one inner row: 8 segments.
    EXPECT_EQ(l->second->getPrimitiveSet(0)->getNumIndices(), 16u);
    EXPECT_EQ(Vertex(*l->fill, 0), osg::Vec3(-2, -1, 0));
    // Indices 0 to 4 are the bottom row and 5 to 9 the top row, so 10 is the first inner point on
    // the left edge, at y = 0.
    EXPECT_EQ(Vertex(*l->fill, 10), osg::Vec3(-2, 0, 0));
    // The origin is d times the vector (vectors are kept as unit directions): (0, 0, 3); the label at the
    // corner (-2, -1) of the plane.
    EXPECT_EQ(l->first_transform->getMatrix().getTrans(), osg::Vec3d(0, 0, 3));
    // The label is placed in global coordinates, hence z = 3. The fill's vertex 0 is the same
    // corner in the plane's own frame, where z is 0.
    EXPECT_EQ(l->label->getPosition(), osg::Vec3(-2, -1, 3));
    EXPECT_TRUE(model.Group(MekvoraScene::Model, 4)->containsNode(l->first_transform.get()));
    EXPECT_TRUE(model.Group(MekvoraScene::Model, 5)->containsNode(l->second_transform.get()));
    EXPECT_TRUE(model.Group(MekvoraScene::Labels, 4)->containsNode(l->label.get()));

    auto* p = model.Drawing<PlaneDrawObject>("P");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->kind, PlaneDrawObject::Points);
    // One vertex for each crossing of the grid, inner ones included: 5 * 3 = 15. The fill of L
    // above has border points alone.
    EXPECT_EQ(VertexCount(*p->second), 15u);
    EXPECT_EQ(p->second->getStateSet(), model.Slot(0));

    auto* m = model.Drawing<PlaneDrawObject>("M");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->kind, PlaneDrawObject::Markers);
    // In this kind, second is the marker's quad and not a grid geometry; second_transform has one
    // child for each of the 4 * 4 grid points. The assertion is fatal because the loop reads
    // children 0 to 15.
    ASSERT_EQ(m->second_transform->getNumChildren(), 16u);
    for (unsigned i = 0; i < 16; ++i) {
        auto* at = dynamic_cast<osg::MatrixTransform*>(m->second_transform->getChild(i));
        ASSERT_NE(at, nullptr);
        EXPECT_EQ(at->getChild(0), m->second.get());  // one shared quad
    }

    auto* t = model.Drawing<PlaneDrawObject>("T");
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->tiles);
    EXPECT_EQ(t->fill->getNumPrimitiveSets(), 1u);  // no outline: the black grid frames the tiles
    ASSERT_NE(t->frame_copy, nullptr);
    // The copy shares the grid's vertex array, so both draw the same lines and a change to the
    // vertices reaches both.
    EXPECT_EQ(t->frame_copy->getVertexArray(), t->second->getVertexArray());
    EXPECT_EQ(Stipple(*t->second), 0xFFF0);
    EXPECT_EQ(Stipple(*model.Drawing<PlaneDrawObject>("Q")->second), 0xFCCC);
    EXPECT_EQ(VertexCount(*t->fill), 4u);  // counts 2 x 2: the outline is the whole grid
    // The grid has n1 + n2 segments with two indices each: 2 + 2 = 4 segments here give 8, as 5 +
    // 3 = 8 segments gave 16 for L.
    EXPECT_EQ(t->second->getPrimitiveSet(0)->getNumIndices(), 8u);
}

TEST(ConstructionDrawing, APlaneHighlightHangsItsGridIntoTheHighlightGroupAndVerifyKeepsIt)
{
    DrawnConstruction model("vector z = vector(0, 0, 1);\nplane L = plane(z, 0, n1 = 3);\n");
    auto* l = model.Drawing<PlaneDrawObject>("L");
    ASSERT_NE(l, nullptr);
    model.workbench.set_highlighted(l);
    EXPECT_TRUE(model.Group(MekvoraScene::Model, 6)->containsNode(l->second_transform.get()));
    EXPECT_EQ(l->label->getColor(), osg::Vec4(1, 0, 0, 1));
    // A check makes the drawing anew; the new one takes the highlight over.
    auto* plane = model.PlaneNamed("L");
    ASSERT_TRUE(plane->Verify());
    // The drawing has to be fetched again after the check. The earlier pointer l belongs to the
    // replaced drawing and is not used from here on.
    auto* fresh = model.Drawing<PlaneDrawObject>("L");
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->highlighted);
    EXPECT_TRUE(model.Group(MekvoraScene::Model, 6)->containsNode(fresh->second_transform.get()));
    // Exactly one child: the grid of the replaced drawing has left the highlight group. If it had
    // stayed, the old grid would go on being shown beside the new one.
    EXPECT_EQ(model.Group(MekvoraScene::Model, 6)->getNumChildren(), 1u);
    model.workbench.set_highlighted(nullptr);
    EXPECT_FALSE(model.Group(MekvoraScene::Model, 6)->containsNode(fresh->second_transform.get()));
    EXPECT_EQ(fresh->label->getColor(), ColorRefToVec4(fresh->color, 1));
}

TEST(ConstructionDrawing, APolylineIsDrawnInItsFrameAndFollowsItsStyle)
{
    DrawnConstruction model("point A = point(0, 0, 0);\npoint B = point(0, 0, 0);\npoint C = point(1, 0, 0);\n"
                            "list ABC = list( A, B, C );\nline L = polyLine(ABC);\n");
    auto* l = model.Drawing<LineDrawObject>("L");
    ASSERT_NE(l, nullptr);
    // This flag separates a curve line from a function line: the first refills its geometry at an
    // update, the second keeps what it sampled once.
    EXPECT_TRUE(l->rebuild_always);
    // The repeated point counts once: one segment from -0.5 to 0.5 about the centre (0.5, 0, 0).
    EXPECT_EQ(l->transform->getMatrix().getTrans(), osg::Vec3d(0.5, 0, 0));
    // The number of vertices is left open, and the checks look at the first and the last. At least
    // two are needed for these to be different entries.
    ASSERT_GE(VertexCount(*l->geometry), 2u);
    EXPECT_EQ(Vertex(*l->geometry, 0), osg::Vec3(-0.5f, 0, 0));
    EXPECT_EQ(Vertex(*l->geometry, VertexCount(*l->geometry) - 1), osg::Vec3(0.5f, 0, 0));
    EXPECT_EQ(l->label->getPosition(), osg::Vec3(0, 0, 0));  // the start of the first curve, global
    EXPECT_TRUE(model.Group(MekvoraScene::Model, 3)->containsNode(l->transform.get()));
    EXPECT_EQ(Stipple(*l->geometry), -1);

    // A curve line is rebuilt at every update.
    l->geometry->setVertexArray(new osg::Vec3Array);
    // The vertex array was just swapped for an empty one, so an update that did nothing would
    // leave a count of 0 and fail the next check.
    l->update();
    EXPECT_GE(VertexCount(*l->geometry), 2u);

    // A style change shows on the same drawing.
    auto* line = model.Find<dmsLine>("L");
    // Writes the field directly, without going through a parameter or a check, so it takes the
    // SyncLineStyle call to carry the new style to the drawing.
    line->m_line_style = 2;
    SyncLineStyle(*line, line->DrawObject());
    EXPECT_EQ(Stipple(*l->geometry), 0xF0F0);
    EXPECT_EQ(model.Drawing<LineDrawObject>("L"), l);

    model.workbench.set_highlighted(l);
    EXPECT_EQ(l->transform->getStateSet(), model.Slot(9));
    model.workbench.set_highlighted(nullptr);
    EXPECT_EQ(l->transform->getStateSet(), nullptr);
}

TEST(ConstructionDrawing, HidingAHighlightedPointTakesItOutOfTheScene)
{
    DrawnConstruction model(kPoints);
    auto* a = model.Drawing<PointDrawObject>("A");
    ASSERT_NE(a, nullptr);
    model.workbench.set_highlighted(a);
    // Setting the flag does not touch the scene by itself; the attach call below acts on it.
    model.Find<dmsImage>("A")->cachedVisible = false;
    // In spite of its name, attach settles the drawing either way: with cachedVisible false it
    // takes dot and label out of their groups and drops the highlight.
    a->attach();
    EXPECT_FALSE(a->attached);
    EXPECT_FALSE(a->highlighted);
    // No parent at all means that the dot has left the highlight's place as well as its usual
    // group. The drawing still holds the node, so it can be looked at here.
    EXPECT_EQ(a->dot->getNumParents(), 0u);
    EXPECT_EQ(a->label->getNumParents(), 0u);
    EXPECT_EQ(a->dot->getStateSet(), nullptr);
}

TEST(ConstructionDrawing, SelectingAnAssemblyHighlightsItsVisibleMembersAndDeselectingRestoresThem)
{
    DrawnConstruction model(std::string(kPoints) + "vector V = vector(1, 0, 0);\n");
    // Called once the reading is over, so that the root has its points and the vector by the time
    // its own drawing is asked for.
    DrawStoreAssemblies();
    DrawObjectBase* assembly = model.root->DrawObject();
    ASSERT_NE(assembly, nullptr);
    auto* a = model.Drawing<PointDrawObject>("A");
    auto* c = model.Drawing<MarkerDrawObject>("C");
    auto* v = model.Drawing<VectorDrawObject>("V");
    ASSERT_TRUE(a && c && v);
    // A hidden member ignores the highlight.
    model.Find<dmsImage>("T")->cachedVisible = false;
    auto* t = model.Drawing<MarkerDrawObject>("T");
    // T is hidden before the selection and C during it, which covers both orders of hiding and
    // highlighting.
    t->attach();
    model.workbench.set_highlighted(assembly);
    EXPECT_TRUE(a->highlighted);
    EXPECT_TRUE(c->highlighted);
    EXPECT_TRUE(v->highlighted);
    EXPECT_FALSE(t->highlighted);
    EXPECT_EQ(v->label->getColor(), osg::Vec4(1, 0, 0, 1));
    // Hiding one member leaves the others highlighted.
    model.Find<dmsImage>("C")->cachedVisible = false;
    // Here the workbench's highlighted drawing is the assembly, not C. Hiding C must clear its own
    // flag without ending the selection of the others.
    c->attach();
    EXPECT_FALSE(c->highlighted);
    EXPECT_TRUE(a->highlighted);
    // One member has already lost its highlight by now, and the rest must still get their own look
    // back.
    model.workbench.set_highlighted(nullptr);
    EXPECT_FALSE(a->highlighted);
    EXPECT_FALSE(v->highlighted);
    EXPECT_EQ(v->label->getColor(), ColorRefToVec4(v->color, 1));
    EXPECT_EQ(a->dot->getStateSet(), nullptr);
}

TEST(ConstructionDrawing, SelectingAPairOfPointsHighlightsBothAndDeselectingRestoresThem)
{
    // T stands in the model but not in the pair, so it shows that the highlight goes to the two
    // members and not to whatever is drawn.
    DrawnConstruction model(std::string(kPoints) + "pair P = ( A, C );\n");
    auto* pair = model.Find<dmsPair>("P");
    ASSERT_NE(pair, nullptr);
    DrawObjectBase* drawing = pair->DrawObject();
    ASSERT_NE(drawing, nullptr);
    const auto& registered = model.workbench.registered();
    // The pair's own drawing is registered with the workbench like a drawing with a shape of its
    // own, although selecting it shows on A and C.
    EXPECT_NE(std::find(registered.begin(), registered.end(), drawing), registered.end());
    auto* a = model.Drawing<PointDrawObject>("A");
    auto* c = model.Drawing<MarkerDrawObject>("C");
    auto* t = model.Drawing<MarkerDrawObject>("T");
    ASSERT_TRUE(a && c && t);
    model.workbench.set_highlighted(drawing);
    EXPECT_TRUE(a->highlighted);
    EXPECT_TRUE(c->highlighted);
    EXPECT_FALSE(t->highlighted);
    EXPECT_EQ(a->label->getColor(), osg::Vec4(1, 0, 0, 1));
    model.workbench.set_highlighted(nullptr);
    EXPECT_FALSE(a->highlighted);
    EXPECT_FALSE(c->highlighted);
    EXPECT_EQ(a->label->getColor(), ColorRefToVec4(a->color, 1));
    EXPECT_EQ(a->dot->getStateSet(), nullptr);
}

TEST(ConstructionDrawing, BadInputGivesItsMessageAndNoDrawingWhileTheRestIsDrawn)
{
    DrawnConstruction model(kPoints);
    // The codes are the ones a case must report, each exactly once. Further codes do not fail the
    // test.
    struct Case {
        const char* text;
        const char* name;
        std::vector<std::pair<int, int>> codes;
    };
    // The three points of BAD lie on one line and leave its normal open; the two points of PL
    // coincide and leave no segment. The cases share one model, so their object names must differ.
    const Case cases[] = {
        {"point Q = pointCyl(0, 1 [deg], 0);\n", "Q", {{5, 103}}},
        {"point O = point(0, 0, 0);\npoint X1 = point(1, 1, 1);\npoint X2 = point(2, 2, 2);\n"
         "plane BAD = planePPP(O, X1, X2);\n",
         "BAD",
         {{12, 3}, {5, 100}}},
        {"point S1 = point(1, 1, 1);\npoint S2 = point(1, 1, 1);\nlist SS = list( S1, S2 );\n"
         "line PL = polyLine(SS);\n",
         "PL",
         {{13, 3}}},
    };
    for (const Case& c : cases) {
        // Clears what the previous case reported, so that the count of 1 below belongs to this
        // case alone.
        model.ClearCodes();
        model.Read(c.text);
        auto* image = model.Find<dmsImage>(c.name);
        // Whether a rejected statement leaves an object behind is left open. If it does, the
        // object must have no drawing.
        if (image) {
            EXPECT_EQ(image->DrawObject(), nullptr) << c.text;
        }
        const auto codes = model.Codes();
        for (const auto& code : c.codes)
            EXPECT_EQ(std::count(codes.begin(), codes.end(), code), 1) << c.text << code.first << "," << code.second;
    }
    // The point from before the three failed readings must still be in the scene afterwards.
    auto* a = model.Drawing<PointDrawObject>("A");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->attached);
}

TEST(ConstructionDrawing, SphericalPointIsDrawnWhereItsCoordinatesPutIt)
{
    // Measured from the z axis, 90 degrees puts the point in the xy plane, and 90 degrees of turn
    // puts it on y: (0, 2, 0). An angle taken as height above that plane would give z = 2 instead.
    DrawnConstruction model("point S = pointSph(90 [deg], 90 [deg], 2 [m]);\n");
    auto* s = model.Drawing<PointDrawObject>("S");
    ASSERT_NE(s, nullptr);
    const osg::Vec3 p = Vertex(*s->dot, 0);
    // A tolerance is needed because the cosine of 90 degrees comes out as a tiny number rather
    // than exactly 0.
    EXPECT_NEAR(p.x(), 0, 1e-6);
    EXPECT_NEAR(p.y(), 2, 1e-6);
    EXPECT_NEAR(p.z(), 0, 1e-6);
}

TEST(ConstructionDrawing, AMassIsMarkedAtItsGlobalCentreOfMass)
{
    DrawnConstruction model("point P = point(1 [m], 2 [m], 3 [m]);\nnode N = node(P, 0, 0, 0);\n"
                            "tensor J = mainTensor(0.05 [kg m2], 0.05 [kg m2], 0.05 [kg m2]);\n"
                            "MIP M = massNode(N, 2 [kg], J);\n");
    auto* m = model.Drawing<MipDrawObject>("M");
    ASSERT_NE(m, nullptr) << model.Messages();
    EXPECT_TRUE(m->attached);
    EXPECT_EQ(m->transform->getMatrix().getTrans(), osg::Vec3d(1, 2, 3));  // the node's origin is the centre
    EXPECT_EQ(m->label->getPosition(), osg::Vec3(1, 2, 3));
    EXPECT_TRUE(model.Group(MekvoraScene::Model, 13)->containsNode(m->transform.get()));
    // The group numbers of the two layers do not run in parallel: a mass is in model group 13 but
    // in labels group 7, whereas a vector is in group 1 of both.
    EXPECT_TRUE(model.Group(MekvoraScene::Labels, 7)->containsNode(m->label.get()));
    EXPECT_EQ(m->anchor->getNodeMask(), 0x80000000u);
    model.workbench.set_highlighted(m);
    // The same two slots as for a point's marker: 3 while highlighted, 1 otherwise.
    EXPECT_EQ(m->transform->getStateSet(), model.Slot(3));
    model.workbench.set_highlighted(nullptr);
    EXPECT_EQ(m->transform->getStateSet(), model.Slot(1));
}

namespace {

// Plain pointers to objects that MakeSystemSet puts under the model's root and into its object
// list. Nothing here deletes them, and they are to be used while the model lives.
struct SystemSet {
    dmsNodeSystemCS* node;
    dmsVectorSystemCS* axes[3];
    dmsPlaneSystem* plane;
};

// Builds a coordinate system in code instead of reading it from text. Since it returns a value,
// fatal assertions are not possible, so a failed Rebuild is recorded and building goes on.
SystemSet MakeSystemSet(DrawnConstruction& model)
{
    // Each object goes through this before its Rebuild, so the rebuild finds it under a parent, in
    // the store's list and marked visible.
    auto place = [&](BaseGeom* object) {
        model.root->AddChild(object, true, true);
        object->MarkInternal();
        model.store->objectList.Append(object);
        object->SetVisible(true);
        object->RefreshVisibility();
    };
    SystemSet set{};
    set.node = new dmsNodeSystemCS();
    place(set.node);
    EXPECT_TRUE(set.node->Rebuild());
    const Vector3 directions[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i) {
        set.axes[i] = new dmsVectorSystemCS();
        place(set.axes[i]);
        set.axes[i]->localDirection = directions[i];
        // Marks the x axis alone. The test tells it from the y axis by the radius of the head,
        // 0.065 against 0.05.
        set.axes[i]->globalAxis = i == 0 ? 1 : 0;
        EXPECT_TRUE(set.axes[i]->Rebuild());
    }
    // The node is handed its axes after the loop, when the three vectors exist and have been
    // rebuilt.
    set.node->SetAxisVectors(set.axes[0], set.axes[1], set.axes[2]);
    set.plane = new dmsPlaneSystem();
    place(set.plane);
    EXPECT_TRUE(set.plane->Rebuild());
    return set;
}

// The arrow runs along x, so a vertex lies hypot(y, z) away from its axis, and the largest such
// distance is the radius of the head's base. A tip on the axis adds 0. The geometry must have a
// vertex array.
double HeadRadius(const osg::Geometry& head)
{
    double r = 0;
    auto* v = static_cast<const osg::Vec3Array*>(head.getVertexArray());
    for (const osg::Vec3& p : *v)
        r = std::max(r, std::hypot(double(p.y()), double(p.z())));
    return r;
}

}  // namespace

TEST(ConstructionDrawing, TheAssemblysCoordinateSystemHighlightsItsAxisVectors)
{
    DrawnConstruction model("");
    const SystemSet set = MakeSystemSet(model);
    auto* cs = dynamic_cast<NodeSystemCSDrawObject*>(set.node->DrawObject());
    ASSERT_NE(cs, nullptr);
    EXPECT_TRUE(cs->attached);
    // The mask has the picking bit without bit 2 of the drawn glyphs: the system's node can be
    // picked, while the axis vectors are what is seen.
    EXPECT_EQ(cs->transform->getNodeMask(), 0x80000000u);
    EXPECT_TRUE(model.Group(MekvoraScene::Model, 2)->containsNode(cs->transform.get()));
    auto* x = dynamic_cast<VectorDrawObject*>(set.axes[0]->DrawObject());
    auto* y = dynamic_cast<VectorDrawObject*>(set.axes[1]->DrawObject());
    auto* z = dynamic_cast<VectorDrawObject*>(set.axes[2]->DrawObject());
    ASSERT_TRUE(x && y && z);
    // The root's marked axis is drawn with the bigger head and a wide shaft.
    EXPECT_NEAR(HeadRadius(*x->arrow.head), 0.065, 1e-6);
    EXPECT_NEAR(HeadRadius(*y->arrow.head), 0.05, 1e-6);

    model.workbench.set_highlighted(cs);
    EXPECT_TRUE(x->highlighted && y->highlighted && z->highlighted);
    EXPECT_EQ(z->label->getColor(), osg::Vec4(1, 0, 0, 1));
    // Works the mask out again during the highlight. The result must still be the picking bit, or
    // selecting the system would bring up a glyph of its own.
    cs->update_node_mask();
    EXPECT_EQ(cs->transform->getNodeMask(), 0x80000000u);
    model.workbench.set_highlighted(nullptr);
    EXPECT_FALSE(x->highlighted || y->highlighted || z->highlighted);

    // The coordinate plane: a faint fill and a clearer outline.
    auto* plane = dynamic_cast<PlaneDrawObject*>(set.plane->DrawObject());
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane->kind, PlaneDrawObject::System);
    EXPECT_EQ(plane->first_transform->getStateSet(), model.Slot(17));
    auto* fill = static_cast<osg::Vec4Array*>(plane->fill->getColorArray());
    auto* outline = static_cast<osg::Vec4Array*>(plane->second->getColorArray());
    ASSERT_TRUE(fill && outline);
    EXPECT_FLOAT_EQ((*fill)[0].a(), 0.05f);
    EXPECT_FLOAT_EQ((*outline)[0].a(), 0.3f);
    model.workbench.set_highlighted(plane);
    EXPECT_TRUE(model.Group(MekvoraScene::Model, 6)->containsNode(plane->second_transform.get()));
    // The colour array is fetched again, because the highlight may have put another in its place.
    // The fill must stay as faint as before.
    EXPECT_FLOAT_EQ((*static_cast<osg::Vec4Array*>(plane->fill->getColorArray()))[0].a(), 0.05f);
}

TEST(ConstructionDrawing, FunctionLinesAreSampledOnceAtTheirPointCount)
{
    // In r, cos(#a - #a) is 1 at any angle, so the radius is constantly c = 1 m although the
    // argument is used. In f, k has the unit 1/m, which turns the square of x back into a length.
    DrawnConstruction model("point O = point(1, 2, 3);\nnode N = nodePoint(O);\nscalar k = 1 [1/m];\n"
                            "scalar c = 1 [m];\nfunction f(x[m]) = k * #x * #x;\n"
                            "function r(a[rad]) = c * cos(#a - #a);\n"
                            "line FP = functionPolar2(N, r, 0, 6.283185307179586, lineN = 9);\n"
                            "line FX = functionX2(N, f, 0 [m], 2 [m], lineN = 5);\n");
    auto* fp = model.Drawing<FunctionLineDrawObject>("FP");
    ASSERT_NE(fp, nullptr);
    // r = 1 over a full turn with 9 points: the corners of a regular octagon, the ninth on the first.
    ASSERT_EQ(VertexCount(*fp->geometry), 9u);
    for (unsigned i = 0; i < 9; ++i) {
        // Nine points leave eight steps over the full turn, so each step is pi / 4. Point 2, for
        // example, lies at (0, 1), and point 8 is back at (1, 0).
        const double phi = i * M_PI / 4;
        EXPECT_NEAR(Vertex(*fp->geometry, i).x(), std::cos(phi), 1e-6) << i;
        EXPECT_NEAR(Vertex(*fp->geometry, i).y(), std::sin(phi), 1e-6) << i;
    }
    EXPECT_EQ(fp->transform->getMatrix().getTrans(), osg::Vec3d(1, 2, 3));  // in the node's frame
    auto* fx = model.Drawing<FunctionLineDrawObject>("FX");
    ASSERT_NE(fx, nullptr);
    // Five points over 0 to 2 m are 0.5 apart, so index 2 is x = 1 and index 4 is the end, x = 2.
    ASSERT_EQ(VertexCount(*fx->geometry), 5u);
    EXPECT_EQ(Vertex(*fx->geometry, 2), osg::Vec3(1, 1, 0));  // x = 1, y = x^2
    EXPECT_EQ(Vertex(*fx->geometry, 4), osg::Vec3(2, 4, 0));
    // Sampled once: an update leaves the geometry alone.
    fx->geometry->setVertexArray(new osg::Vec3Array);
    fx->update();
    // The count stays 0, the opposite of the polyline, whose update fills the emptied array again.
    EXPECT_EQ(VertexCount(*fx->geometry), 0u);
}

TEST(ConstructionDrawing, MarkerPictogramsAreWhiteOnTransparentAndTheThickDotHasItsDisc)
{
    // No model is needed here: the images are loaded through the resources of a workbench that is
    // not even made current.
    GraphicsWorkbench workbench;
    for (const char* path : {kCrossPictogram, kThickDotPictogram, kMipPictogram}) {
        osg::ref_ptr<osg::Image> image = LoadPictogram(workbench.resources(), path);
        ASSERT_NE(image, nullptr) << path;
        ASSERT_EQ(image->s(), 15) << path;
        ASSERT_EQ(image->t(), 15) << path;
        // A pixel that is neither fully white and opaque nor fully transparent goes into other, so
        // a soft edge or a tinted pixel makes the test fail.
        int opaque = 0, other = 0;
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 15; ++x) {
                const osg::Vec4 c = image->getColor(x, y);
                if (c.a() == 1.0f && c.r() == 1.0f && c.g() == 1.0f && c.b() == 1.0f)
                    ++opaque;
                else if (c.a() != 0.0f)
                    ++other;
            }
        EXPECT_EQ(other, 0) << path;
        // The disc: rows of 3, 7, 7, 9, 9, 9, 7, 7, 3 pixels.
        if (std::string(path) == kThickDotPictogram) {
            // 3 + 7 + 7 + 9 + 9 + 9 + 7 + 7 + 3 = 61.
            EXPECT_EQ(opaque, 61);
        }
    }
}

namespace {

// The children of every scene group, each as its index in `before` (the same groups earlier), or -1.
std::vector<std::vector<int>> ChildIndices(DrawnConstruction& model, const std::vector<std::vector<osg::Node*>>& before)
{
    std::vector<std::vector<int>> out;
    // Runs on across the layers, so before[g] is the same group only if Children walked the layers
    // in the same order. Change the two loops together.
    std::size_t g = 0;
    for (auto layer : {MekvoraScene::Labels, MekvoraScene::Model, MekvoraScene::Pictograms})
        for (unsigned k = 0; osg::Group* group = model.Group(layer, k); ++k, ++g) {
            std::vector<int> row;
            for (unsigned i = 0; i < group->getNumChildren(); ++i) {
                // The conditional gives a temporary copy, which the const reference keeps alive
                // until the end of the loop body, so the iterators taken from it stay valid.
                const auto& was = g < before.size() ? before[g] : std::vector<osg::Node*>{};
                const auto it = std::find(was.begin(), was.end(), group->getChild(i));
                // Indices make two models comparable, whose node pointers differ. If a group held
                // five nodes and the second, fourth and fifth left, its row is 0, 2; a changed
                // order or a new node would show as well.
                row.push_back(it == was.end() ? -1 : static_cast<int>(it - was.begin()));
            }
            out.push_back(row);
        }
    return out;
}

// The pointers keep no node alive. They serve to compare one model with its own earlier state, not
// with another model.
std::vector<std::vector<osg::Node*>> Children(DrawnConstruction& model)
{
    std::vector<std::vector<osg::Node*>> out;
    for (auto layer : {MekvoraScene::Labels, MekvoraScene::Model, MekvoraScene::Pictograms})
        for (unsigned k = 0; osg::Group* group = model.Group(layer, k); ++k) {
            out.emplace_back();
            for (unsigned i = 0; i < group->getNumChildren(); ++i)
                out.back().push_back(group->getChild(i));
        }
    return out;
}

}  // namespace

// Drawings that go while a scene-leave batch is open (a store's objects going together) stay in their groups until
// it closes; then the groups hold what they would hold had each drawing left by itself, in the same order.
TEST(ConstructionDrawing, DrawingsGoneInALeaveBatchLeaveTheirGroupsTogetherWhenItCloses)
{
    const std::string text = "point A = point(0, 0, 0);\npoint B = point(1, 0, 0);\npoint C = point(2, 0, 0);\n"
                             "node N = node(A, 0 [rad], 0 [rad], 0 [rad]);\npoint D = point(3, 0, 0);\n"
                             "node M = node(D, 0 [rad], 0 [rad], 0 [rad]);\npoint E = point(4, 0, 0);\n";
    // The order of leaving, not that of the text's end: A, C and M stay. D goes although the node
    // M is built on it, and M must keep its drawing.
    const char* going[] = {"B", "N", "D", "E"};
    std::vector<std::vector<int>> alone;
    {
        // The inner block ends this model before the second one is made. Its destructor empties
        // the makers and takes the current workbench away, which must not happen to a model still
        // being used.
        DrawnConstruction model(text);
        const auto before = Children(model);
        for (const char* name : going)
            model.Find<dmsImage>(name)->DropDrawObject();
        alone = ChildIndices(model, before);
    }
    DrawnConstruction model(text);
    const auto before = Children(model);
    std::size_t placed = 0;
    for (const auto& group : before)
        placed += group.size();
    // Seven objects were read, so more than seven nodes must hang in the groups. This keeps the
    // comparisons below from passing on an empty scene.
    ASSERT_GT(placed, 7u);
    {
        const SceneLeaveBatch leaving;
        for (const char* name : going) {
            model.Find<dmsImage>(name)->DropDrawObject();
            // The object loses its drawing at once, inside the batch; what waits for the end of
            // the block is the removal of the nodes from their groups.
            EXPECT_EQ(model.Find<dmsImage>(name)->DrawObject(), nullptr);
        }
        // Same nodes in the same order as before the first drop, in each group.
        EXPECT_EQ(Children(model), before);
    }
    const auto together = ChildIndices(model, before);
    EXPECT_EQ(together, alone);
    std::size_t left = 0;
    for (const auto& group : together)
        left += group.size();
    // Shows that something did leave when the batch closed. Without it, two runs that both removed
    // nothing would agree.
    EXPECT_LT(left, placed);
    // Asking for the base class accepts any kind of drawing: A has a dot, M an axes glyph.
    EXPECT_NE(model.Drawing<DrawObjectBase>("A"), nullptr);
    EXPECT_NE(model.Drawing<DrawObjectBase>("M"), nullptr);
}

namespace {

// The names of the objects whose dots stand in the points' group, in the group's order.
std::vector<std::string> DotOwners(DrawnConstruction& model)
{
    // Names are used because the result is compared between two models. A child without an owner
    // is entered as "?", so it still counts in length and order.
    std::vector<std::string> names;
    osg::Group* dots = model.Group(MekvoraScene::Model, 0);
    for (unsigned i = 0; dots && i < dots->getNumChildren(); ++i) {
        auto* wrapper = dynamic_cast<const PtrWrapper*>(dots->getChild(i)->getUserData());
        names.push_back(wrapper && wrapper->object ? wrapper->object->GetName() : "?");
    }
    return names;
}

std::vector<unsigned> GroupSizes(DrawnConstruction& model)
{
    // One number for each group, in a fixed order of layers and groups. It covers the groups that
    // DotOwners does not look at, such as those of labels and node glyphs.
    std::vector<unsigned> sizes;
    for (auto layer : {MekvoraScene::Labels, MekvoraScene::Model, MekvoraScene::Pictograms})
        for (unsigned k = 0; osg::Group* group = model.Group(layer, k); ++k)
            sizes.push_back(group->getNumChildren());
    return sizes;
}

}  // namespace

// Read inside a drawing batch, points and nodes (rebuilt by every later statement that takes them) get their
// drawings once, when the batch closes, and the scene then holds what an unbatched reading leaves, in its order.
TEST(ConstructionDrawing, PointsAndNodesReadInABatchAreDrawnOnceWhenItClosesInTheSameOrder)
{
    // N and M take points read before them, which makes those points rebuild, and the vector v
    // serves as the counterexample whose drawing does not wait for the batch.
    const std::string text = "point A = point(0, 0, 0);\npoint B = point(1, 0, 0);\n"
                             "node N = node(A, 0 [rad], 0 [rad], 0 [rad]);\npoint C = point(2, 0, 0);\n"
                             "node M = node(B, 0 [rad], 0 [rad], 0 [rad]);\nvector v = vector(1, 0, 0);\n"
                             "point D = point(3, 0, 0, pointStyle = cross:);\n";
    DrawnConstruction at_once(text);
    // Made second, so its workbench is the current one and the batched reading draws into its
    // scene. The first model is merely looked at from here on.
    DrawnConstruction batched("");
    OpenFacetBatch();
    ASSERT_EQ(batched.Read(text), 0) << batched.Messages();
    for (const char* name : {"A", "B", "N", "C", "M", "D"})
        EXPECT_EQ(batched.Find<dmsImage>(name)->DrawObject(), nullptr) << name;
    // A vector is drawn while the batch is still open, unlike the points and nodes checked just
    // above.
    EXPECT_NE(batched.Find<dmsImage>("v")->DrawObject(), nullptr);
    CloseFacetBatch();
    for (const char* name : {"A", "B", "N", "C", "M", "D"})
        EXPECT_NE(batched.Find<dmsImage>(name)->DrawObject(), nullptr) << name;
    EXPECT_EQ(DotOwners(batched), DotOwners(at_once));
    // A, B and C are plain dots, so at least three names must be there. This rules out two empty
    // lists that compare equal.
    EXPECT_GE(DotOwners(batched).size(), 3u);
    EXPECT_EQ(GroupSizes(batched), GroupSizes(at_once));
}
