// Construction geometry on a real OpenGL context: the pendulum's pivot point and centre node in the project view
// at two window sizes (the node glyph keeps its screen length), labels inside the view, and screenshots of the
// pendulum and the four-bar. Labels drawn together through the label atlas (one quad a label) give the picture
// of the text library's own glyph-by-glyph drawing, in place, colour and strokes.
#include <gtest/gtest.h>

#include <QtWidgets>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <string>

#include "geometry/construction/Node.h"
#include "geometry/ru/KernelSessionFactory.h"
#include "graphics/ConstructionDrawObjects.h"
#include "graphics/CoordinateStatusBar.h"
#include "graphics/GraphicsWorkbench.h"
#include "graphics/Labels.h"
#include "graphics/SceneView.h"
#include "graphics/ViewportModes.h"
#include "model/core/dmsObjectStore.h"
#include "shell/MekvoraDoc.h"
#include "shell/vdManager_5s.h"
#include "tests/graphics/gl/GlViews.h"
#include "tests/shell/platform/FrameFixture.h"

using namespace Mekvora::Graphics;
using namespace GlTest;

namespace {

QImage paint(OSGViewport* viewport)
{
    waitForContext(viewport);
    return viewport->grabFramebuffer();
}

dmsPassport* object(const char* name)
{
    for (dmsPassport* o : dmsObjectStore::Current()->objectList.ToVector())
        if (o->GetName() == name)
            return o;
    return nullptr;
}

class ConstructionGlTest : public FrameFixture {
protected:
    SceneView* Open(const char* example)
    {
        ru::install_kernel_session_factory();
        MakeFrame();
        EXPECT_TRUE(OpenGLAvailable());
        OpenThroughMenu(ExampleCopy(example));
        EXPECT_EQ(shell->DocumentCount(), 1u) << OutputText();
        return frame->findChild<SceneView*>();
    }
};

}  // namespace

TEST_F(ConstructionGlTest, ThePendulumsPivotAndNodeAreWhereTheyProjectAndTheGlyphKeepsItsLength)
{
    SceneView* view = Open("pendulum.mlr");
    ASSERT_NE(view, nullptr);
    auto* pivot = dynamic_cast<BasePoint*>(object("pivot"));
    auto* cm = dynamic_cast<dmsNode*>(object("cm"));
    ASSERT_TRUE(pivot && cm);
    auto* glyph = dynamic_cast<NodeDrawObject*>(cm->DrawObject());
    ASSERT_NE(glyph, nullptr);
    ASSERT_NE(dynamic_cast<DrawObjectCommon*>(pivot->DrawObject()), nullptr);
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        ASSERT_TRUE(GlTest::sizeView(frame, view, size)) << size.width();
        OSGViewport* viewport = view->viewport();
        viewport->fit_in();
        const QImage picture = paint(viewport);
        ASSERT_EQ(picture.size(), size);
        picture.save(QString::fromStdString(
            (screens() / ("pendulum-" + std::to_string(size.width()) + "x" + std::to_string(size.height()) + ".png"))
                .string()));
        const Vector3& p = pivot->PositionRef();
        EXPECT_TRUE(paintedNear(picture, viewport->project({p.x, p.y, p.z}), 3)) << size.width();
        // The glyph: its origin drawn, its x axis 70 pixels long on the screen whatever the zoom (the cull's
        // pixel size is taken for a radius of 0.48, so one unit spans 70 * 0.5 / 0.48 pixels).
        const CoordinateFrame& f = cm->get_LSK_in_SKP();
        const osg::Vec3d o(f.origin.x, f.origin.y, f.origin.z);
        EXPECT_TRUE(paintedNear(picture, viewport->project(o), 3)) << size.width();
        const Vector3 x = f.axes.column(0);
        const double s = glyph->axes_transform->scale;
        const QPointF tip = viewport->project(o + osg::Vec3d(x.x, x.y, x.z) * s);
        const QPointF from = viewport->project(o);
        EXPECT_NEAR(std::hypot(tip.x() - from.x(), tip.y() - from.y()), 70.0 * 0.5 / 0.48, 1.0) << size.width();
        EXPECT_TRUE(paintedNear(picture, from + (tip - from) * 0.5, 2)) << size.width();
        // Labels alone: none touches the left, top or bottom border. The fit takes the model's bounds, which
        // leave out the screen-sized glyphs, so the axis letter at the tip of a glyph standing on the right
        // border of the fit may reach the right border.
        ViewportSettings& settings = view->settings();
        settings.traversal_masks[1] = settings.traversal_masks[2] = 0;
        viewport->update();
        const QImage labels = paint(viewport);
        int onEdge = 0, drawn = 0;
        for (int yy = 0; yy < labels.height(); ++yy)
            for (int xx = 0; xx < labels.width(); ++xx)
                if (!blank(labels.pixel(xx, yy))) {
                    ++drawn;
                    onEdge += xx == 0 || yy == 0 || yy == labels.height() - 1;
                }
        EXPECT_GT(drawn, 50);
        EXPECT_EQ(onEdge, 0);
        settings.traversal_masks = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
        viewport->update();
    }
}

TEST_F(ConstructionGlTest, TheFourBarIsPhotographedAtBothSizes)
{
    SceneView* view = Open("fourbar.mlr");
    ASSERT_NE(view, nullptr);
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        ASSERT_TRUE(GlTest::sizeView(frame, view, size)) << size.width();
        view->viewport()->fit_in();
        const QImage picture = paint(view->viewport());
        ASSERT_EQ(picture.size(), size);
        int drawn = 0;
        for (int y = 0; y < picture.height(); y += 2)
            for (int x = 0; x < picture.width(); x += 2)
                drawn += !blank(picture.pixel(x, y));
        EXPECT_GT(drawn, 100);
        std::filesystem::create_directories(screens());
        picture.save(QString::fromStdString(
            (screens() / ("fourbar-" + std::to_string(size.width()) + "x" + std::to_string(size.height()) + ".png"))
                .string()));
    }
}

// A view shown in the frame of a node takes the project frame back when the node is deleted: the coordinate
// bar's list loses the node's entry and the view is no longer drawn relative to the node.
TEST_F(ConstructionGlTest, DeletingTheViewsReferenceNodeGivesTheProjectFrameBack)
{
    SceneView* view = Open("pendulum.mlr");
    ASSERT_NE(view, nullptr);
    CS_StatusBar* bar = view->status_bar();
    ASSERT_NE(bar, nullptr);
    auto* box = bar->findChild<QComboBox*>(QStringLiteral("node_cbox"));
    ASSERT_NE(box, nullptr);
    dmsPassport* cm = object("cm");
    ASSERT_NE(cm, nullptr);
    bar->select_node(QStringLiteral("cm"));
    ASSERT_EQ(bar->node(), cm);
    ASSERT_TRUE(view->viewport()->cs_transform_enabled());
    ASSERT_EQ(box->count(), 2);

    MekvoraDoc doc(vdManager_5s::Current());
    ASSERT_TRUE(doc.DeleteObject(cm, true));
    ASSERT_EQ(object("cm"), nullptr);
    EXPECT_EQ(bar->node(), nullptr);
    EXPECT_EQ(bar->node_name(), QString::fromLatin1(CS_StatusBar::kProjectFrame));
    EXPECT_FALSE(view->viewport()->cs_transform_enabled()) << "the view is still drawn in the deleted node's frame";
    EXPECT_EQ(box->count(), 1);
    EXPECT_EQ(box->currentText(), QString::fromLatin1(CS_StatusBar::kProjectFrame));
}

// Entering research mode, and leaving it, puts a view in a point mode back into plain selection: a click of the
// point-adding mode would add a point to the model fixed for calculation.
TEST_F(ConstructionGlTest, ResearchModeEndsTheViewsPointModes)
{
    SceneView* view = Open("pendulum.mlr");
    ASSERT_NE(view, nullptr);
    OSGViewportModeManager* modes = view->mode_manager();
    ASSERT_NE(modes, nullptr);
    for (const int mode : {int(SceneView::AddPoint), int(SceneView::MovePoint)}) {
        modes->set_current_mode(mode);
        ASSERT_EQ(modes->current_index(), mode);
        frame->action(1201)->trigger();
        ASSERT_TRUE(dmsObjectStore::Current()->IsFixed()) << OutputText();
        EXPECT_EQ(modes->current_index(), int(SceneView::SelectSingle)) << mode << " stayed on the fixed model";
        EXPECT_FALSE(view->action("action_AddPoint")->isEnabled());
        modes->set_current_mode(int(SceneView::ZoomBox));
        frame->action(1210)->trigger();
        ASSERT_FALSE(dmsObjectStore::Current()->IsFixed()) << OutputText();
        EXPECT_EQ(modes->current_index(), int(SceneView::SelectSingle)) << "back in edit mode";
        EXPECT_TRUE(view->action("action_AddPoint")->isEnabled());
    }
}

TEST_F(ConstructionGlTest, AThickDotMarkerIsTintedByItsPointsColour)
{
    ru::install_kernel_session_factory();
    MakeFrame();
    ASSERT_TRUE(OpenGLAvailable());
    const auto file = dir.path() / "marker.mlr";
    {
        std::ofstream out(file);
        out << "set modelName = \"marker\";\nset units = SI;\n"
               "point T = point(0.5 [m], 0 [m], 0.3 [m], pointStyle = thickdot:, color = index(3));\n"
               "point B = point(-1 [m], 2 [m], 1 [m]);\n";
    }
    OpenThroughMenu(fromUtf8(file.string()));
    ASSERT_EQ(shell->DocumentCount(), 1u) << OutputText();
    auto* view = frame->findChild<SceneView*>();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(GlTest::sizeView(frame, view, QSize(800, 600)));
    view->viewport()->fit_in();
    const QImage picture = paint(view->viewport());
    auto* point = dynamic_cast<BasePoint*>(object("T"));
    ASSERT_NE(point, nullptr);
    auto* marker = dynamic_cast<MarkerDrawObject*>(point->DrawObject());
    ASSERT_NE(marker, nullptr);
    const osg::Vec4 tint = ColorRefToVec4(marker->color, 1);
    const QPoint at = view->viewport()->project({0.5, 0, 0.3}).toPoint();
    // Inside the disc (the middle row is 9 pixels wide; its edge is blended by the texture's filtering) the
    // point's colour; beyond it the background. The centre pixels are left out: the pick-only anchor is drawn there
    // (see the note on per-view masks).
    auto tinted = [&](QPoint p) {
        const QRgb c = picture.pixel(p);
        return std::abs(qRed(c) - int(tint.r() * 255)) <= 3 && std::abs(qGreen(c) - int(tint.g() * 255)) <= 3 &&
               std::abs(qBlue(c) - int(tint.b() * 255)) <= 3;
    };
    picture.save(QString::fromStdString((screens() / "marker-800x600.png").string()));
    for (const QPoint d : {QPoint(-2, 0), QPoint(2, 0), QPoint(0, -2), QPoint(0, 2), QPoint(-2, 2)})
        EXPECT_TRUE(tinted(at + d)) << d.x() << "," << d.y() << " " << std::hex << picture.pixel(at + d);
    EXPECT_TRUE(blank(picture.pixel(at + QPoint(-7, 0))));
    EXPECT_TRUE(blank(picture.pixel(at + QPoint(0, 7))));
}

namespace {

class LabelGlTest : public FrameFixture {};

}  // namespace

TEST_F(LabelGlTest, AtlasQuadsGiveTheGlyphByGlyphPictureAtBothScreenSizes)
{
    startQt();
    ASSERT_TRUE(OpenGLAvailable()) << "no OpenGL context: run the gl tests under Xvfb with Mesa";
    GraphicsWorkbench workbench;
    SetCurrentWorkbench(&workbench);
    {
        LabelGridScene scene(true);
        ASSERT_TRUE(scene.font.valid());
        SceneView view(&scene, "labels");
        for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
            view.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
            OSGViewport* viewport = view.viewport();
            // The view itself at the screen size (as near as the window system allows).
            for (int i = 0; i < 3 && viewport->size() != size; ++i) {
                view.resize(view.size() - viewport->size() + size);
                QApplication::processEvents();
            }
            waitForContext(viewport);
            viewport->fit_in();
            scene.use_label_bin(true);
            const QImage atlas = viewport->grabFramebuffer();
            scene.use_label_bin(false);
            const QImage glyphs = viewport->grabFramebuffer();
            const std::string suffix = std::to_string(atlas.width()) + "x" + std::to_string(atlas.height()) + ".png";
            std::filesystem::create_directories(screens());
            atlas.save(QString::fromStdString((screens() / ("labels-atlas-" + suffix)).string()));
            glyphs.save(QString::fromStdString((screens() / ("labels-glyphs-" + suffix)).string()));
            ASSERT_EQ(atlas.size(), glyphs.size());
            // Every label has a picture of its own look; those of the same text and colour share one.
            int w = 0, h = 0;
            for (const auto& label : scene.labels) {
                ASSERT_TRUE(LabelPictureSize(label.get(), w, h));
                EXPECT_GT(w, 0);
                EXPECT_LE(h, 16) << "one line of 12-pixel text";
            }
            const InkComparison c = compareInk(atlas, glyphs);
            // 24 labels of 1 to 11 letters: some thousands of inked pixels, in the same places.
            EXPECT_GT(c.ink_glyphs, 1500) << suffix;
            EXPECT_NEAR(c.ink_drawn, c.ink_glyphs, c.ink_glyphs / 50) << suffix;
            EXPECT_LE(c.apart, c.ink_glyphs / 50) << suffix;
            EXPECT_EQ(c.box_drawn, c.box_glyphs) << suffix;
            EXPECT_TRUE(QRect(QPoint(1, 1), atlas.size() - QSize(2, 2)).contains(c.box_drawn)) << "inside the view";
        }
    }
    SetCurrentWorkbench(nullptr);
}
