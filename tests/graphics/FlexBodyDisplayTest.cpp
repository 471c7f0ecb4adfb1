// The flexible body's drawing (face tables into triangles, outlines and beams; colours over the automatic or
// manual range), the mode-shape animation, and the display settings dialog with its colour legend.
// Expected values: the face rules and palette end colours by hand, the three-mass model's mode shapes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>
#include <limits>
#include <memory>

#include "flexbody/FlexBodyNodes.h"
#include "flexbody/dmsFEMModel.h"
#include "flexbody/dmsFlexBody.h"
#include "flexbody/files/FlexBlockNames.h"
#include "flexbody/files/MFBWriter.h"
#include "geometry/construction/DrawObjectCreators.h"
#include "graphics/ConstructionDrawObjects.h"
#include "graphics/DrawObjects.h"
#include "graphics/GraphicsWorkbench.h"
#include "graphics/MekvoraScene.h"
#include "graphics/SceneView.h"
#include "graphics/ScreenGlyphs.h"
#include "graphics/flexbody/FlexBodyDrawing.h"
#include "graphics/flexbody/FlexBodySettingsDialog.h"
#include "mechanics/MechanicsFamilies.h"
#include "tests/flexbody/ThreePointMasses.h"
#include "tests/model/language/ReaderFixture.h"
#include "tests/support/TempDir.h"

using namespace Mekvora::Graphics;

namespace {

QApplication& app()
{
    static int argc = 1;
    static char name[] = "graphics_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = qApp ? qApp : new QApplication(argc, argv);
    return *static_cast<QApplication*>(instance);
}

// Three masses, two modes; one triangle (2, 0, 1) and interface nodes 0 and 1.
AtomFlexData Masses()
{
    AtomFlexData d = ThreePointMasses({1203, -7, 5});
    d.sourceMass = 3.5;
    d.centerOfMass = Vector3{2.5, 1.0, 0.25} * (1.0 / 3.5);
    d.interfaceNodeCount = 2;
    d.interfaceNodeIndices = {0, 1};
    d.faceCount = 1;
    d.faceNodeListLength = 3;
    d.faceNodes = {2, 0, 1};
    d.faceOffsets = {0};
    d.faceSizes = {3};
    // Mode 0 has a force scale; mode 1's is 0 (not given).
    d.axesSize = 2;
    d.modeForceScales = {0.5, 0};
    d.modeMomentScales = {1, 1};
    return d;
}

class FlexDisplay : public ReaderTest {
protected:
    static void SetUpTestSuite()
    {
        InstallMechanicsFamilies();
        InstallFlexibleBodyTemplates();
        ReaderTest::SetUpTestSuite();
    }
    void SetUp() override
    {
        app();
        ReaderTest::SetUp();
        SetCurrentWorkbench(&workbench);
        AtomFlexData d = Masses();
        for (int id : {3, 5, 6, 7, 8, 9, 10, 11, 13})
            d.blocks[Mekvora::FlexBody::mfbBlockNames.at(id)].present = true;
        ASSERT_TRUE(Mekvora::FlexBody::WriteMFBFile(d, dir / "masses.mfb", 1));
    }
    void TearDown() override { SetCurrentWorkbench(nullptr); }
    dmsFlexBody* Body(const char* name = "B")
    {
        const std::string text = std::string(count_++ == 0 ? "template T = FEModel(\"" + (dir / "masses.mfb").string() +
                                                                 "\");\npoint P0 = point(0 [m], 0 [m], 0 [m]);\n"
                                                                 "node N0 = node(P0, 0, 0, 0);\n"
                                                           : "") +
                                 "flexBody " + name + " = flexBody(T, N0);\n";
        EXPECT_EQ(Read(text), 0);
        return dynamic_cast<dmsFlexBody*>(Find(name));
    }

    GraphicsWorkbench workbench;
    mekvora::test::TempDir dir;
    int count_ = 0;
};

}  // namespace

TEST(FlexMesh, FacesBecomeFansOutlinesAndBeams)
{
    struct Case {
        std::vector<std::int32_t> nodes, offsets, sizes;
        std::vector<std::uint32_t> triangles, outlines, beams;
        std::size_t dropped;
    };
    const Case cases[] = {
        // A quadrilateral: (v0, v1, v2), (v0, v2, v3) and four outline segments.
        {{4, 5, 6, 7}, {0}, {4}, {4, 5, 6, 4, 6, 7}, {4, 5, 5, 6, 6, 7, 7, 4}, {}, 0},
        // A beam and a one-node face: the beam only.
        {{1, 2, 3}, {0, 2}, {2, 1}, {}, {}, {1, 2}, 0},
        // A face naming node 9 of eight is left out; faces are taken while offsets and sizes last.
        {{0, 1, 9, 0, 1, 2}, {0, 3, 3}, {3, 3}, {0, 1, 2}, {0, 1, 1, 2, 2, 0}, {}, 1},
    };
    for (const Case& c : cases) {
        const FlexMeshIndices m = BuildFlexMeshIndices(c.nodes, c.offsets, c.sizes, 8);
        EXPECT_EQ(m.triangles, c.triangles);
        EXPECT_EQ(m.outlines, c.outlines);
        EXPECT_EQ(m.beams, c.beams);
        EXPECT_EQ(m.dropped, c.dropped);
    }
}

TEST(FlexMesh, NodeColoursComeFromColorRefs)
{
    EXPECT_EQ(NodeColour(0x0000FF), osg::Vec4(1, 0, 0, 1));
    EXPECT_EQ(NodeColour(0xFF0000), osg::Vec4(0, 0, 1, 1));
    EXPECT_EQ(NodeColour(0x373737), osg::Vec4(55 / 255.f, 55 / 255.f, 55 / 255.f, 1));
}

TEST_F(FlexDisplay, TheBodyIsDrawnAsItsMeshAndColouredOverItsFieldsRange)
{
    dmsFlexBody* body = Body();
    ASSERT_NE(body, nullptr);
    DrawStoreObjects();
    auto* drawing = dynamic_cast<FlexBodyDrawObject*>(body->DrawObject());
    ASSERT_NE(drawing, nullptr);
    ASSERT_TRUE(drawing->attached);
    EXPECT_EQ(drawing->vertices->size(), 3u);
    EXPECT_EQ(drawing->surface->getPrimitiveSet(0)->getNumIndices(), 3u);
    EXPECT_EQ(drawing->outlines->getPrimitiveSet(0)->getNumIndices(), 6u);
    EXPECT_EQ(drawing->beams->getPrimitiveSet(0)->getNumIndices(), 0u);
    EXPECT_EQ(drawing->surface->getUserData(), drawing->wrapper.get());

    // All values equal (no deformation): grey 55 for palette 1, blue for palette 2.
    FlexBodyDisplaySettings& s = body->DisplaySettings();
    s.fieldId = 0;
    s.manualRange = 0;
    s.palette = 1;
    drawing->update();
    for (const osg::Vec4& c : *drawing->colours)
        EXPECT_EQ(c, NodeColour(0x373737));
    s.palette = 2;
    drawing->update();
    for (const osg::Vec4& c : *drawing->colours)
        EXPECT_EQ(c, NodeColour(0xFF0000));
    // The automatic range is the field's own.
    EXPECT_EQ(s.maximum, 0.0);
    EXPECT_EQ(s.minimum, 0.0);

    // A manual range above every value: the values take the bottom colour; below them: the top colour.
    s.manualRange = 1;
    s.maximum = 2;
    s.minimum = 1;
    drawing->update();
    for (const osg::Vec4& c : *drawing->colours)
        EXPECT_EQ(c, NodeColour(0xFF0000));
    s.maximum = -1;
    s.minimum = -2;
    drawing->update();
    for (const osg::Vec4& c : *drawing->colours)
        EXPECT_EQ(c, NodeColour(0x0000FF));
    s.palette = 1;
    drawing->update();
    for (const osg::Vec4& c : *drawing->colours)
        EXPECT_EQ(c, NodeColour(0xFFFFFF));

    // Highlighting the body highlights its nodes' drawings too; lines turn red.
    drawing->highlight(255);
    EXPECT_EQ((*drawing->line_colour)[0], osg::Vec4(1, 0, 0, 1));
    drawing->unhighlight();
    EXPECT_EQ((*drawing->line_colour)[0], osg::Vec4(0, 0, 0, 1));
}

TEST_F(FlexDisplay, AnInterfaceNodeShowsALargerGlyphAndSelectingItsBodyLightsIt)
{
    InstallDrawObjectMakers();
    dmsFlexBody* body = Body();
    ASSERT_NE(body, nullptr);
    DrawStoreObjects();
    ASSERT_EQ(body->InterfaceNodes().size(), 2u);
    dmsBodyNode* node = body->InterfaceNodes()[1];
    ASSERT_NE(node->NodeCS(), nullptr);
    auto* glyph = dynamic_cast<NodeDrawObject*>(node->NodeCS()->DrawObject());
    ASSERT_NE(glyph, nullptr);
    // Frames of flexible bodies are drawn at 100 px, other nodes at 70 px.
    EXPECT_EQ(glyph->axes_transform->size, 100.0);
    EXPECT_EQ(glyph->labels_transform->size, 100.0);
    // Interface node 1 is data node 1 at (1, 0, 0) on a body whose base node is at the origin.
    EXPECT_EQ(glyph->axes_transform->getMatrix().getTrans(), osg::Vec3d(1, 0, 0));
    // In model group 2, among the glyphs drawn together.
    EXPECT_TRUE(
        ScreenGlyphsIn(workbench.scene().group(MekvoraScene::Model, 2))->containsNode(glyph->axes_transform.get()));

    // The body node passes its selection on to its frame's glyph and takes it back.
    DrawObjectBase* composite = node->DrawObject();
    ASSERT_NE(dynamic_cast<BodyNodeDrawObject*>(composite), nullptr);
    workbench.set_highlighted(composite);
    EXPECT_TRUE(glyph->highlighted);
    EXPECT_EQ(glyph->z_label->getColor(), osg::Vec4(1, 0, 0, 1));
    EXPECT_FALSE(dynamic_cast<NodeDrawObject*>(body->InterfaceNodes()[0]->NodeCS()->DrawObject())->highlighted);
    workbench.set_highlighted(nullptr);
    EXPECT_FALSE(glyph->highlighted);
    EXPECT_EQ(glyph->z_label->getColor(), ColorRefToVec4(glyph->color, 1));

    store.reset();
    for (int k = 0; k < static_cast<int>(DrawObjectKind::Count); ++k)
        SetDrawObjectMaker(static_cast<DrawObjectKind>(k), {});
}

// A stored force scale is the mode's largest signed component, far below its largest translation for a mode that
// moves the negative way (1e-12 here, or one of the other sign): the mode is shown with its largest translation
// component at 2 % of the axes size, as a file with a missing scale shows it, not some 1e12 times larger.
TEST_F(FlexDisplay, AStoredForceScaleBelowTheModesLargestTranslationIsBoundedByIt)
{
    AtomFlexData d = Masses();
    d.modeForceScales = {1e-12, -0.3};
    for (int id : {3, 5, 6, 7, 8, 9, 10, 11, 13})
        d.blocks[Mekvora::FlexBody::mfbBlockNames.at(id)].present = true;
    ASSERT_TRUE(Mekvora::FlexBody::WriteMFBFile(d, dir / "old.mfb", 1));
    ASSERT_EQ(Read("template T = FEModel(\"" + (dir / "old.mfb").string() +
                   "\");\npoint P0 = point(0 [m], 0 [m], 0 [m]);\nnode N0 = node(P0, 0, 0, 0);\n"
                   "flexBody B = flexBody(T, N0);\n"),
              0);
    auto* body = dynamic_cast<dmsFlexBody*>(Find("B"));
    ASSERT_NE(body, nullptr);
    DrawStoreObjects();
    const AtomFlexData& read = *body->ModalData();
    auto view = std::make_unique<ShapeVisualization>(body);
    ASSERT_EQ(view->modeScales.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        double largest = 0;
        for (std::size_t j = 0; j < 3; ++j) {
            const Vector3 t = read.ModeTranslation(i, j);
            largest = std::max({largest, std::fabs(t.x), std::fabs(t.y), std::fabs(t.z)});
        }
        ASSERT_GT(largest, 0.3) << i;
        EXPECT_NEAR(view->modeScales[i] * largest, 0.02 * read.axesSize, 1e-15) << i;
    }
}

TEST_F(FlexDisplay, TheModeShapeIsShownFullStillAndUndeformedAtRest)
{
    dmsFlexBody* body = Body();
    ASSERT_NE(body, nullptr);
    DrawStoreObjects();
    const AtomFlexData& d = *body->ModalData();
    auto owned = std::make_unique<ShapeVisualization>(body);
    ShapeVisualization& view = *owned;
    EXPECT_TRUE(ModeViewActive(body));
    ASSERT_EQ(view.modeScales.size(), 2u);
    ASSERT_EQ(view.phases.size(), 241u);
    EXPECT_NEAR(view.phases[240], 20 * 3.14159265358979323846, 1e-12);
    // Mode 0: 0.02 · 2 / 0.5. Mode 1 has no force scale: its largest translation component (0.6) is shown as
    // 2 % of the axes size, never an infinite or undefined one.
    ASSERT_EQ(d.axesSize, 2.0);
    EXPECT_NEAR(view.modeScales[0], 0.08, 1e-15);
    EXPECT_NEAR(view.modeScales[1] * 0.6, 0.04, 1e-15);
    // The top of mode 1's colour range: its longest scaled translation, |(-0.1, 0.1, 0.6)| at node 2.
    EXPECT_NEAR(view.modeMaxDisplacements[1], view.modeScales[1] * std::sqrt(0.38), 1e-15);

    view.showStill(1);
    const auto& drawn = body->ResultFields().DrawnPositions();
    for (std::size_t j = 0; j < 3; ++j) {
        const Vector3 expected = d.nodeCoordinates[j] + view.modeScales[1] * d.ModeTranslation(1, j);
        EXPECT_NEAR(length(drawn[j] - expected), 0, 1e-12) << j;
    }
    // Coloured by the length of the displacement: node 2 moves most (red), the rest lower on the scale.
    EXPECT_EQ(body->VertexColours().Colours()[2], 0x0000FFu);
    // The drawing shows what the view left (it does not recompute while the mode view is on).
    body->DrawObject()->update();
    auto* drawing = dynamic_cast<FlexBodyDrawObject*>(body->DrawObject());
    EXPECT_NEAR((*drawing->vertices)[2].x(), drawn[2].x, 1e-6);
    view.showRest();
    for (std::size_t j = 0; j < 3; ++j) {
        const double full = length(view.modeScales[0] * d.ModeTranslation(0, j));
        EXPECT_LE(length(drawn[j] - d.nodeCoordinates[j]), 1e-15 * std::max(full, 1.0)) << j;
    }

    // After the 241st picture the timer stops without a further picture; a new start begins at phase 0.
    view.start(0);
    EXPECT_TRUE(view.isRunning());
    const std::uint64_t before = view.pictures;
    for (int k = 0; k < 241; ++k)
        view.tick();
    EXPECT_EQ(view.pictures - before, 241u);
    view.tick();
    EXPECT_FALSE(view.isRunning());
    EXPECT_EQ(view.pictures - before, 241u);
    view.start(1);
    EXPECT_EQ(view.frameIndex, 0u);
    EXPECT_EQ(view.mode, 1u);
    view.stop();
    EXPECT_FALSE(view.isRunning());
    owned.reset();
    EXPECT_FALSE(ModeViewActive(body));

    // A display made before the last one goes (as when a body is replaced by one at the same address) keeps
    // the body in mode view.
    auto first = std::make_unique<ShapeVisualization>(body);
    auto second = std::make_unique<ShapeVisualization>(body);
    first.reset();
    EXPECT_TRUE(ModeViewActive(body));
    second.reset();
    EXPECT_FALSE(ModeViewActive(body));
}

TEST_F(FlexDisplay, TheModeMovesTheInterfaceNodesAndTheMassCentreFrame)
{
    dmsFlexBody* body = Body();
    ASSERT_NE(body, nullptr);
    DrawStoreObjects();
    ShapeVisualization view(body);
    ASSERT_EQ(body->InterfaceNodes().size(), 2u);
    view.showStill(0);
    // Mode 0 at full deflection, c = 0.02 · 2 / 0.5 = 0.08: node 1 moves by 0.08 · (0, 0.2, 0.3) and turns by
    // 0.08 · 0.5 = 0.04 rad about x.
    dmsNodeFlex* cs = body->InterfaceNodes()[1]->NodeCS();
    ASSERT_NE(cs, nullptr);
    EXPECT_NEAR(length(cs->localFrame.origin - Vector3{1, 0.016, 0.024}), 0, 1e-12);
    EXPECT_NEAR(cs->localFrame.axes.element(0, 0), 1, 1e-12);
    EXPECT_NEAR(cs->localFrame.axes.element(1, 1), std::cos(0.04), 1e-12);
    EXPECT_NEAR(cs->localFrame.axes.element(2, 2), std::cos(0.04), 1e-12);
    EXPECT_NEAR(std::fabs(cs->localFrame.axes.element(2, 1)), std::sin(0.04), 1e-12);
    // Node 0 has no rotation in mode 0: identity axes at 0.08 · (0, 0, 0.1).
    dmsNodeFlex* cs0node = body->InterfaceNodes()[0]->NodeCS();
    ASSERT_NE(cs0node, nullptr);
    EXPECT_NEAR(length(cs0node->localFrame.origin - Vector3{0, 0, 0.008}), 0, 1e-12);
    EXPECT_NEAR(cs0node->localFrame.axes.element(1, 1), 1, 1e-12);
    // CS0 stands at the mass centre, Σ m·x / m = (2.5, 1, 0.25) / 3.5, with identity axes, whatever the phase.
    ASSERT_NE(body->CS0(), nullptr);
    const Vector3 centre = Vector3{2.5, 1.0, 0.25} * (1.0 / 3.5);
    EXPECT_NEAR(length(body->CS0()->localFrame.origin - centre), 0, 1e-12);
    view.showRest();
    EXPECT_NEAR(length(body->CS0()->localFrame.origin - centre), 0, 1e-12);
    EXPECT_NEAR(body->CS0()->localFrame.axes.element(0, 0), 1, 1e-15);
}

TEST_F(FlexDisplay, AShorterDrawnListMovesOnlyItsNodesAndColoursTheRestAsAtRest)
{
    dmsFlexBody* body = Body();
    ASSERT_NE(body, nullptr);
    DrawStoreObjects();
    ShapeVisualization view(body);
    std::vector<Vector3>& drawn = body->ResultFields().DisplayedPositions();
    drawn.resize(2);
    view.showStill(0);
    ASSERT_EQ(drawn.size(), 2u);
    const AtomFlexData& d = *body->ModalData();
    for (std::size_t j = 0; j < 2; ++j)
        EXPECT_NEAR(length(drawn[j] - (d.nodeCoordinates[j] + 0.08 * d.ModeTranslation(0, j))), 0, 1e-12) << j;
    // All three values are coloured over the mode's range [0, 0.08·√0.21]. Node 1, 0.08·√0.13: rainbow step
    // ⌊1020·(1 − √(0.13/0.21))⌋ = 217, red 255 and green 217. Node 2 is not drawn and counts as 0: blue.
    const std::vector<std::uint32_t>& colours = body->VertexColours().Colours();
    ASSERT_EQ(colours.size(), 3u);
    EXPECT_EQ(colours[1], 0x00D9FFu);
    EXPECT_EQ(colours[2], 0xFF0000u);
    // Node 0, 0.08 · 0.1: ⌊1020·(1 − 0.1/√0.21)⌋ = 797 > 765: blue 255, green (−797 − 4) mod 256 = 223.
    EXPECT_EQ(colours[0], 0xFFDF00u);
}

TEST_F(FlexDisplay, AnAutomaticRangeFollowsTheDeformedFieldAndHighlightingReachesTheNodes)
{
    dmsFlexBody* body = Body();
    ASSERT_NE(body, nullptr);
    DrawStoreObjects();
    ASSERT_GE(body->q.count(), 2);
    // q = (1, 0): the displacement lengths are those of mode 0, 0.1, √0.13 and √0.21.
    body->q[0] = 1.0;
    body->q[1] = 0.0;
    body->ResultFields().UpdateDeformation();
    FlexBodyDisplaySettings& s = body->DisplaySettings();
    s.fieldId = 0;
    s.manualRange = 0;
    s.palette = 2;
    ASSERT_TRUE(UpdateFlexBodyColours(*body));
    EXPECT_NEAR(s.maximum, std::sqrt(0.21), 1e-12);
    EXPECT_NEAR(s.minimum, 0.1, 1e-12);
    EXPECT_EQ(body->VertexColours().Colours()[2], 0x0000FFu);
    EXPECT_EQ(body->VertexColours().Colours()[0], 0xFF0000u);
    // q = (0, 2): mode 1 doubled, lengths 0.6, 2·√0.29 and 2·√0.38.
    body->q[0] = 0.0;
    body->q[1] = 2.0;
    body->ResultFields().UpdateDeformation();
    ASSERT_TRUE(UpdateFlexBodyColours(*body));
    EXPECT_NEAR(s.maximum, 2 * std::sqrt(0.38), 1e-12);
    EXPECT_NEAR(s.minimum, 0.6, 1e-12);

    // Highlighting the body highlights the drawings of its frames and interface nodes (stand-ins that note
    // what reaches them) in its colour, and un-highlighting takes them back.
    struct Noting : DrawObjectBase {
        void highlight(std::uint32_t c) override { colour = static_cast<std::int64_t>(c); }
        void unhighlight() override { colour = -1; }
        std::int64_t colour = -1;
    };
    std::vector<Noting*> children;
    auto give = [&children](dmsPassport* object) {
        auto* holder = dynamic_cast<DrawableHolder*>(object);
        ASSERT_NE(holder, nullptr);
        holder->SetDrawFactory([&children](dmsPassport&) {
            auto* noting = new Noting;
            children.push_back(noting);
            return DrawObjectPtr(noting);
        });
        holder->RebuildDrawing(*object);
    };
    give(body->CS0());
    for (dmsBodyNode* node : body->InterfaceNodes()) {
        give(node);
        give(node->NodeCS());
    }
    ASSERT_EQ(children.size(), 5u);
    auto* drawing = dynamic_cast<FlexBodyDrawObject*>(body->DrawObject());
    ASSERT_NE(drawing, nullptr);
    ASSERT_TRUE(drawing->attached);
    drawing->highlight(0x00FF00);
    for (Noting* child : children)
        EXPECT_EQ(child->colour, 0x00FF00);
    EXPECT_EQ((*drawing->line_colour)[0], osg::Vec4(1, 0, 0, 1));
    drawing->unhighlight();
    for (Noting* child : children)
        EXPECT_EQ(child->colour, -1);
}

// ---- the settings dialog and the legend ----

namespace {

struct Records {
    std::vector<FlexBodyDisplaySettings> settings;
    std::vector<int> owners;
    std::vector<FlexBodyRecord> list()
    {
        std::vector<FlexBodyRecord> out;
        for (std::size_t i = 0; i < settings.size(); ++i)
            out.push_back({reinterpret_cast<const dmsPassport*>(&owners[i]), &settings[i]});
        return out;
    }
};

FlexBodyDisplaySettings Record(const char* name, std::vector<std::int32_t> fields)
{
    FlexBodyDisplaySettings s;
    s.name = name;
    s.nodeNames = {std::string(name) + ".ID_1"};
    s.fieldIds = std::move(fields);
    s.maximum = 0.002;
    s.minimum = 0.001;
    s.palette = 2;
    s.showLegend = 1;
    return s;
}

}  // namespace

TEST(FlexSettingsDialog, EditsTheRecordAndTheLegendFollows)
{
    app();
    Records records;
    records.settings = {Record("A", {0, 1, 2, 3, 11}), Record("B", {0, 1, 2, 3})};
    records.owners = {1, 2};
    ColorLegend legend;
    FlexBodySettingsDialog dialog(&legend, nullptr, [&] { return records.list(); });
    FlexBodyDisplaySettings& a = records.settings[0];
    ASSERT_EQ(dialog.current_settings(), &a);
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Настройка визуализации упругих тел"));
    EXPECT_EQ(dialog.size(), QSize(450, 530));
    EXPECT_EQ(legend.settings, &a);

    // Palette 0 switches the legend off and disables its box; palette 2 switches it on.
    dialog.palette_box->setCurrentIndex(0);
    dialog.select_palette(0);
    EXPECT_EQ(a.showLegend, 0);
    EXPECT_FALSE(dialog.legend_box->isEnabled());
    EXPECT_FALSE(legend.visible);
    dialog.select_palette(2);
    EXPECT_EQ(a.showLegend, 1);
    EXPECT_TRUE(legend.visible);

    // Unit mm: the legend's numbers and title in mm.
    dialog.unit_box->setCurrentIndex(1);
    dialog.select_unit(1);
    EXPECT_EQ(a.unitIndex[0], 1);
    EXPECT_NEAR(legend.top, 2.0, 1e-12);
    EXPECT_NEAR(legend.span, 1.0, 1e-12);
    EXPECT_EQ(legend.title, "Длина вектора перемещения [mm]");
    EXPECT_EQ(dialog.max_edit->text(), "2");

    // The scale box off: factor 1, "1.00".
    a.scale = 5;
    dialog.scale_box->setChecked(false);
    dialog.clicked_scale();
    EXPECT_EQ(a.scale, 1.0);
    EXPECT_EQ(dialog.scale_edit->text(), "1.00");
    dialog.scale_box->setChecked(true);
    dialog.clicked_scale();
    dialog.scale_edit->setText("3");
    dialog.change_scale("3");
    EXPECT_EQ(a.scale, 3.0);

    // A maximum not above the minimum is ignored; text that is no number counts as 0.
    dialog.change_max("0.5");  // 0.5 mm = 0.0005 m, below the minimum 0.001 m
    EXPECT_EQ(a.maximum, 0.002);
    dialog.change_max("4");
    EXPECT_NEAR(a.maximum, 0.004, 1e-15);

    // "Apply to all" with a node as base frame: back to the attached frame; B lacks field 11.
    a.baseNodeIndex = 2;
    a.fieldId = 11;
    dialog.acc_to_all_clicked();
    EXPECT_EQ(a.baseNodeIndex, 0);
    EXPECT_EQ(records.settings[1].palette, 0);
    EXPECT_EQ(records.settings[1].scale, 3.0);
    EXPECT_EQ(records.settings[1].scaleEnabled, 1);
    EXPECT_FALSE(dialog.all_button->isEnabled());
}

TEST(FlexSettingsDialog, TheLegendsLabelsFitTheViewAndShowTheRangeEnds)
{
    app();
    FlexBodyDisplaySettings s = Record("A", {0, 1, 2, 3});
    s.maximum = -1234.5678;
    s.minimum = -98765.4321;
    s.unitIndex[0] = 0;
    ColorLegend legend;
    legend.attach(&s);
    ASSERT_TRUE(legend.visible);
    const std::vector<QString> labels = legend.value_labels();
    EXPECT_EQ(labels.front(), "-1234.6");
    EXPECT_EQ(labels.back(), "-98765");
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::white);
        legend.paint(&image);
        // Painted: the bar's top is the top colour (red), its bottom blue.
        const QColor top = image.pixelColor(size.width() - 160, 152);
        const QColor bottom = image.pixelColor(size.width() - 160, size.height() - 27);
        EXPECT_GT(top.red(), 200);
        EXPECT_LT(top.blue(), 60);
        EXPECT_GT(bottom.blue(), 200);
        EXPECT_LT(bottom.red(), 60);
        // Every value label ends inside the image.
        QFont font = QApplication::font();
        font.setPointSize(14);
        const QFontMetrics metrics(font);
        for (const QString& label : labels)
            EXPECT_LE(size.width() - 175 + 30 + 18 + metrics.horizontalAdvance(label), size.width())
                << label.toStdString();
    }
}

TEST(FlexSettingsDialog, ABodyDeletedWhileTheDialogIsOpenLeavesItEmpty)
{
    app();
    Records records;
    records.settings = {Record("A", {0, 1, 2, 3})};
    records.owners = {1};
    ColorLegend legend;
    FlexBodySettingsDialog dialog(&legend, nullptr, [&] { return records.list(); });
    dialog.show();
    ASSERT_EQ(dialog.current_settings(), &records.settings[0]);
    dialog.forget_body(reinterpret_cast<const dmsPassport*>(&records.owners[0]));
    records.settings.clear();
    records.owners.clear();
    EXPECT_EQ(dialog.current_settings(), nullptr);
    EXPECT_EQ(legend.settings, nullptr);
    EXPECT_FALSE(legend.visible);
    EXPECT_EQ(dialog.body_box->count(), 0);
    // Every control's slot is harmless now.
    dialog.select_field(0);
    dialog.select_palette(2);
    dialog.change_max("3");
    dialog.acc_to_all_clicked();
    dialog.ok_clicked();
    QImage image(800, 600, QImage::Format_ARGB32);
    legend.paint(&image);
    // Shown again with no bodies: stays as it was.
    dialog.show();
    EXPECT_EQ(dialog.current_settings(), nullptr);
}

TEST(FlexSettingsDialog, AViewClosedAndOpenedAgainShowsTheSettingsLeft)
{
    app();
    Records records;
    records.settings = {Record("A", {0, 1, 2, 3})};
    records.owners = {1};
    {
        auto view = std::make_unique<QWidget>();
        ColorLegend legend;
        auto* dialog = new FlexBodySettingsDialog(&legend, view.get(), [&] { return records.list(); });
        dialog->show();
        dialog->field_box->setCurrentIndex(2);
        dialog->select_field(2);
        dialog->unit_box->setCurrentIndex(1);
        dialog->select_unit(1);
        dialog->palette_box->setCurrentIndex(1);
        dialog->select_palette(1);
        dialog->manual_box->setChecked(true);
        dialog->clicked_manual_range();
        dialog->close();
    }  // the view goes, and its dialog with it
    const FlexBodyDisplaySettings& a = records.settings[0];
    EXPECT_EQ(a.fieldId, 2);
    EXPECT_EQ(a.palette, 1);
    EXPECT_EQ(a.manualRange, 1);

    QWidget view;
    ColorLegend legend;
    FlexBodySettingsDialog dialog(&legend, &view, [&] { return records.list(); });
    dialog.show();
    EXPECT_EQ(dialog.field_box->currentIndex(), 2);
    EXPECT_EQ(dialog.unit_box->currentIndex(), a.unitIndex[FlexFieldUnits().at(2).group]);
    EXPECT_EQ(dialog.unit_box->currentIndex(), 1);
    EXPECT_EQ(dialog.palette_box->currentIndex(), 1);
    EXPECT_TRUE(dialog.manual_box->isChecked());
    EXPECT_TRUE(legend.visible);
    EXPECT_EQ(legend.settings, &records.settings[0]);
}

TEST(FlexSettingsDialog, AfterAShowTheRangeEditsWaitForTheNextRefreshWhichFollowsTheAutomaticRange)
{
    app();
    Records records;
    records.settings = {Record("A", {0, 1, 2, 3})};
    records.owners = {1};
    FlexBodyDisplaySettings& a = records.settings[0];
    a.maximum = -std::numeric_limits<double>::infinity();  // not drawn since its settings were made
    a.minimum = std::numeric_limits<double>::infinity();
    ColorLegend legend;
    FlexBodySettingsDialog dialog(&legend, nullptr, [&] { return records.list(); });
    dialog.show();
    EXPECT_FALSE(dialog.max_edit->isEnabled());
    EXPECT_EQ(dialog.max_edit->text(), "0.000000");
    EXPECT_EQ(dialog.min_edit->text(), "0.000000");
    dialog.refresh_range();
    EXPECT_EQ(dialog.max_edit->text(), "-inf");
    EXPECT_EQ(dialog.min_edit->text(), "inf");
    // A calculation step widened the range: the edits follow at the next model-state update.
    a.maximum = 0.25;
    a.minimum = -0.125;
    dialog.refresh_range();
    EXPECT_EQ(dialog.max_edit->text(), "0.25");
    EXPECT_EQ(dialog.min_edit->text(), "-0.125");
    // A manual range is left alone.
    a.manualRange = 1;
    a.maximum = 9;
    dialog.refresh_range();
    EXPECT_EQ(dialog.max_edit->text(), "0.25");
}

// A scene view makes its flexible-body dialog on first show; until then its legend shows the first body, as the
// dialog would have it, and a deleted body leaves it.
TEST_F(FlexDisplay, AViewsLegendFollowsTheFirstBodyUntilItsDialogIsMadeOnFirstShow)
{
    dmsFlexBody* body = Body();
    ASSERT_NE(body, nullptr);
    {
        SceneView view(nullptr, "view");
        EXPECT_EQ(view.flexbody_settings(), nullptr) << "made on first use";
        EXPECT_EQ(view.color_legend().settings, &body->DisplaySettings());
        view.forget_flexbody(body);
        EXPECT_EQ(view.color_legend().settings, nullptr) << "a deleted body leaves the legend";
    }
    SceneView view(nullptr, "view");
    view.show_flexbody_settings();
    FlexBodySettingsDialog* dialog = view.flexbody_settings();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->current_settings(), &body->DisplaySettings());
    EXPECT_EQ(view.color_legend().settings, &body->DisplaySettings());
    dialog->close();
    view.show_flexbody_settings();
    EXPECT_EQ(view.flexbody_settings(), dialog) << "made once";
    view.forget_flexbody(body);
    EXPECT_EQ(view.color_legend().settings, nullptr);
    EXPECT_EQ(dialog->current_settings(), nullptr);
}
