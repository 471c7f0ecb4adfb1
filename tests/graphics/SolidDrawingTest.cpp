// The draw objects of the primitive solids through the whole framework protocol, with solids read from model
// text and a graphics workbench current: creation and attachment, placement and labels, highlight through the
// wireframe, colour changes while highlighted, hiding, labels hidden and shown, deletion.
#include <gtest/gtest.h>

#include <osg/Uniform>

#include "geometry/construction/DrawObjectCreators.h"
#include "geometry/solids/SolidPrimitives.h"
#include "graphics/DrawObjects.h"
#include "graphics/DrawingCommon.h"
#include "graphics/GraphicsWorkbench.h"
#include "tests/geometry/construction/VectorPlaneFixture.h"

using namespace Mekvora::Graphics;
using namespace vectorplane_test;

namespace {

struct DrawnModel : VectorPlaneModel {
    GraphicsWorkbench workbench;
    DrawnModel()
    {
        SetCurrentWorkbench(&workbench);
        InstallDrawObjectMakers();
        EXPECT_EQ(Read("point O = point(0, 0, 0);\npoint Z = point(0, 0, 5);\nnode C = node(O, 0, 0, 0);\n"
                       "point P = point(1 [m], 2 [m], 3 [m]);\nnode N = node(P, 0, 0, 0);\n"
                       "solid B = box(N, 2 [m], 4 [m], 6 [m]);\n"
                       "solid Cyl = cylinder(P, Z, 0.5 [m]);\n"
                       "solid S = sphere(P, 2 [m]);\n"),
                  0)
            << Messages();
    }
    ~DrawnModel()
    {
        store.reset();
        for (int k = 0; k < static_cast<int>(DrawObjectKind::Count); ++k)
            SetDrawObjectMaker(static_cast<DrawObjectKind>(k), {});
        SetCurrentWorkbench(nullptr);
    }
    PrimitiveDrawObject* Drawing(const std::string& name)
    {
        auto* solid = Find<dmsSolid>(name);
        return solid ? dynamic_cast<PrimitiveDrawObject*>(solid->DrawObject()) : nullptr;
    }
    osg::Group* Group(MekvoraScene::Layer layer, unsigned k) { return workbench.scene().group(layer, k); }
};

// The colour the wire is lit in: that of its highlight group.
osg::Vec4 wireColour(const SolidDrawObject& d)
{
    osg::Vec4 v(-1, -1, -1, -1);
    for (unsigned i = 0; i < d.wire_transform->getNumParents(); ++i) {
        const osg::Group* parent = d.wire_transform->getParent(i);
        if (parent->getNumParents() == 0 || WireHighlightIn(parent->getParent(0), d.wire_transform.get()) != parent)
            continue;
        if (auto* set = parent->getStateSet())
            if (auto* u = set->getUniform("wireframe_color"))
                u->get(v);
    }
    return v;
}

}  // namespace

TEST(SolidDrawing, PrimitivesAreDrawnInTheirGroupsWithTheirLabelsPlaced)
{
    DrawnModel model;
    PrimitiveDrawObject* box = model.Drawing("B");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->attached);
    EXPECT_TRUE(model.Group(MekvoraScene::Model, 10)->containsNode(box->face_transform.get()));
    EXPECT_TRUE(model.Group(MekvoraScene::Model, 11)->containsNode(box->wire_transform.get()));
    EXPECT_TRUE(model.Group(MekvoraScene::Labels, 6)->containsNode(box->label.get()));
    EXPECT_EQ(box->node_mask, 2);  // free objects
    // The box is centred on its node (1, 2, 3); the label sits on the corner (-a/2, -b/2, -c/2).
    EXPECT_EQ(box->label->getPosition(), osg::Vec3(0, 0, 0));
    EXPECT_EQ(box->face_transform->getMatrix().getTrans(), osg::Vec3d(1, 2, 3));
    auto* shape = static_cast<osg::Box*>(box->shape.get());
    EXPECT_EQ(shape->getHalfLengths(), osg::Vec3(1, 2, 3));

    // The cylinder spans local z from 0 to h from its first point; its label is at that point.
    PrimitiveDrawObject* cyl = model.Drawing("Cyl");
    ASSERT_NE(cyl, nullptr);
    auto* c = static_cast<osg::Cylinder*>(cyl->shape.get());
    const double h = std::sqrt(1.0 + 4.0 + 4.0);
    EXPECT_NEAR(c->getHeight(), h, 1e-6);
    EXPECT_NEAR(c->getCenter().z(), h / 2, 1e-6);
    EXPECT_EQ(cyl->label->getPosition(), osg::Vec3(1, 2, 3));
    // Local z (the matrix's third row) runs along P -> Z.
    const osg::Matrixd m = cyl->face_transform->getMatrix();
    EXPECT_NEAR(m(2, 0), -1 / h, 1e-6);
    EXPECT_NEAR(m(2, 1), -2 / h, 1e-6);
    EXPECT_NEAR(m(2, 2), 2 / h, 1e-6);

    // The sphere's label is on its surface along local x.
    PrimitiveDrawObject* sphere = model.Drawing("S");
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->label->getPosition(), osg::Vec3(3, 2, 3));
}

TEST(SolidDrawing, HighlightColoursTheWireframeAndLabelAndSurvivesAColourChange)
{
    DrawnModel model;
    PrimitiveDrawObject* box = model.Drawing("B");
    ASSERT_NE(box, nullptr);
    const std::uint32_t own = box->color;
    model.workbench.set_highlighted(box);
    EXPECT_TRUE(box->highlighted);
    EXPECT_NE(WireHighlightIn(model.Group(MekvoraScene::Model, 12), box->wire_transform.get()), nullptr);
    EXPECT_EQ(wireColour(*box), osg::Vec4(1, 0, 0, 1));
    EXPECT_EQ(box->label->getFont(), model.workbench.resources().bold_font.get());
    EXPECT_EQ(box->label->getColor(), osg::Vec4(1, 0, 0, 1));
    // The faces keep their own colour.
    EXPECT_EQ(static_cast<osg::ShapeDrawable*>(box->faces.get())->getColor(), ColorRefToVec4(own, 1));

    // A new model colour while highlighted: still pure red, the new colour shows once unhighlighted.
    auto* solid = model.Find<dmsSolid>("B");
    solid->cachedColor = 0x00FF0000u;
    box->update_color();
    EXPECT_TRUE(box->highlighted);
    EXPECT_EQ(wireColour(*box), osg::Vec4(1, 0, 0, 1));
    EXPECT_EQ(box->color, 0x00FF0000u);
    model.workbench.set_highlighted(nullptr);
    EXPECT_EQ(WireHighlightIn(model.Group(MekvoraScene::Model, 12), box->wire_transform.get()), nullptr);
    EXPECT_EQ(box->label->getColor(), osg::Vec4(0, 0, 1, 1));
    EXPECT_EQ(box->label->getFont(), model.workbench.resources().regular_font.get());
    // The same colour again does nothing.
    box->update_color();
    EXPECT_FALSE(box->highlighted);
}

TEST(SolidDrawing, HidingTakesTheHighlightBackFirstAndAHiddenObjectIsNotHighlighted)
{
    DrawnModel model;
    PrimitiveDrawObject* box = model.Drawing("B");
    ASSERT_NE(box, nullptr);
    auto* solid = model.Find<dmsSolid>("B");
    model.workbench.set_highlighted(box);
    solid->cachedVisible = false;
    box->attach();
    EXPECT_FALSE(box->attached);
    EXPECT_FALSE(box->highlighted);
    EXPECT_EQ(box->wire_transform->getNumParents(), 0u);
    EXPECT_EQ(box->label->getNumParents(), 0u);
    // Highlighting it while hidden: recorded by the workbench, nothing on screen.
    model.workbench.set_highlighted(nullptr);
    model.workbench.set_highlighted(box);
    EXPECT_EQ(model.workbench.highlighted(), box);
    EXPECT_FALSE(box->highlighted);
    solid->cachedVisible = true;
    box->attach();
    EXPECT_TRUE(box->attached);
    EXPECT_FALSE(box->highlighted);
    EXPECT_EQ(WireHighlightIn(model.Group(MekvoraScene::Model, 12), box->wire_transform.get()), nullptr);
}

TEST(SolidDrawing, AHiddenLabelReturnsWithTheNextNodeMask)
{
    DrawnModel model;
    PrimitiveDrawObject* box = model.Drawing("B");
    ASSERT_NE(box, nullptr);
    box->show_label(false);
    EXPECT_EQ(box->label->getNodeMask(), 0u);
    box->show_label(true);
    EXPECT_EQ(box->label->getNodeMask(), 2u);
    box->show_label(false);
    box->update_node_mask();
    EXPECT_TRUE(box->label_shown);
    EXPECT_EQ(box->label->getNodeMask(), 2u);
}

TEST(SolidDrawing, DeletingOrRebuildingTheHighlightedDrawingEndsTheHighlight)
{
    DrawnModel model;
    auto* solid = model.Find<dmsSolid>("B");
    model.workbench.set_highlighted(solid->DrawObject());
    ASSERT_TRUE(model.workbench.highlight_looks());
    ASSERT_TRUE(solid->Rebuild());
    EXPECT_EQ(model.workbench.highlighted(), nullptr);
    EXPECT_FALSE(model.workbench.highlight_looks());
    PrimitiveDrawObject* fresh = model.Drawing("B");
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->highlighted);
    EXPECT_TRUE(model.Group(MekvoraScene::Model, 10)->containsNode(fresh->face_transform.get()));
    EXPECT_EQ(model.Group(MekvoraScene::Model, 12)->getNumChildren(), 0u);
    // One drawing per solid stays registered.
    std::size_t count = 0;
    for (auto* d : model.workbench.registered())
        count += d == fresh;
    EXPECT_EQ(count, 1u);
    model.workbench.set_highlighted(fresh);
    solid->DropDrawObject();
    EXPECT_EQ(model.workbench.highlighted(), nullptr);
    EXPECT_FALSE(model.workbench.highlight_looks());
    EXPECT_EQ(model.Group(MekvoraScene::Model, 10)->getNumChildren(), 2u);  // the cylinder and the sphere
}

// A faceted solid (the pyramid): faces from the kernel's faceter, edges from its curves, and its label at the
// origin of its own frame, not at the world origin.
TEST(SolidDrawing, APyramidIsFacetedAndLabelledAtItsFrameOrigin)
{
    DrawnModel model;
    ASSERT_EQ(model.Read("point P1 = point(-1, -1, 0);\npoint P2 = point(1, -1, 0);\n"
                         "point P3 = point(1, 1, 0);\npoint P4 = point(-1, 1, 0);\npoint Apex = point(0, 0, 3);\n"
                         "list Corners = list(P1, P2, P3, P4, P1);\nline Square = polyLine(Corners);\n"
                         "solid Py = pyramid(Square, Apex, O, density = 1);\n"),
              0)
        << model.Messages();
    auto* solid = model.Find<dmsSolid>("Py");
    ASSERT_NE(solid, nullptr);
    auto* drawing = dynamic_cast<SolidEdgesDrawObject*>(solid->DrawObject());
    ASSERT_NE(drawing, nullptr);
    EXPECT_TRUE(drawing->attached);
    auto* faces = static_cast<osg::Geometry*>(drawing->faces.get());
    ASSERT_EQ(faces->getNumPrimitiveSets(), 1u);
    // Four sides and a square base: at least six triangles, three corners each, no shared vertices.
    const unsigned corners = faces->getPrimitiveSet(0)->getNumIndices();
    EXPECT_GE(corners, 18u);
    EXPECT_EQ(corners % 3, 0u);
    ASSERT_EQ(drawing->wire->getNumPrimitiveSets(), 1u);
    EXPECT_GE(drawing->wire->getPrimitiveSet(0)->getNumIndices(), 16u);  // eight edges
    // Placed by its frame: moved to (5, 6, 7), the faces, the wire and the label go along.
    solid->m_LSK_in_SKP.origin = {5, 6, 7};
    drawing->update();
    EXPECT_EQ(drawing->face_transform->getMatrix().getTrans(), osg::Vec3d(5, 6, 7));
    EXPECT_EQ(drawing->wire_transform->getMatrix().getTrans(), osg::Vec3d(5, 6, 7));
    EXPECT_EQ(drawing->label->getPosition(), osg::Vec3(5, 6, 7));
}
