// What a selection and the trace cost the picture in the program's frame: a node's highlight recolours its
// axes inside the merged drawables that hold them (none is made anew) and its colour comes back when the
// selection moves on; the trace, drawn over the model's layers, shows a still model as the direct view does.
#include <gtest/gtest.h>

#include "model/core/CoreServices.h"

#include <QtWidgets>
#include <QTest>

#include <cstdlib>
#include <fstream>
#include <string>

#include "geometry/construction/BaseGeom.h"
#include "geometry/ru/KernelSessionFactory.h"
#include "graphics/BatchBin.h"
#include "graphics/ScreenGlyphs.h"
#include "graphics/ConstructionDrawObjects.h"
#include "graphics/GraphicsWorkbench.h"
#include "graphics/Labels.h"
#include "graphics/SceneView.h"
#include "graphics/TraceOverlay.h"
#include "model/core/dmsObjectStore.h"
#include "model/values/dmsImage.h"
#include "tests/graphics/gl/GlViews.h"
#include "tests/shell/platform/FrameFixture.h"

using namespace Mekvora::Graphics;
using GlTest::objectNamed;

namespace {

class SelectionRepaintGlTest : public FrameFixture {
protected:
    // Five nodes 1 m apart along x, each drawn as its axes glyph (with a box on it if `boxes`), in the frame's
    // project view.
    void OpenNodes(bool boxes = false)
    {
        MakeFrame();
        ASSERT_TRUE(OpenGLAvailable()) << "no OpenGL context: run the gl tests under Xvfb with Mesa";
        const auto file = dir.path() / "nodes.mlr";
        {
            std::ofstream out(file);
            out << "set modelName = \"nodes\";\nset units = SI;\n";
            for (int i = 1; i <= 5; ++i) {
                out << "point C" << i << " = point(" << i << " [m], 0 [m], 0 [m]);\nnode N" << i << " = node(C" << i
                    << ", 0 [rad], 0 [rad], 0 [rad]);\n";
                if (boxes)
                    out << "solid S" << i << " = box(N" << i << ", 0.5 [m], 0.3 [m], 0.2 [m]);\n";
            }
        }
        OpenThroughMenu(file.string());
        ASSERT_EQ(shell->DocumentCount(), 1u);
        view = frame->findChild<SceneView*>();
        ASSERT_NE(view, nullptr);
        viewport = view->viewport();
        ASSERT_NE(viewport, nullptr);
        frame->resize(1366, 768);
        QApplication::processEvents();
        for (int i = 0; i < 50 && !viewport->isValid(); ++i)
            QTest::qWait(20);
        viewport->fit_in();
        viewport->repaint();
        workbench = CurrentGraphicsWorkbench();
        ASSERT_NE(workbench, nullptr);
    }

    NodeDrawObject* nodeDrawing(const char* name)
    {
        auto* image = dynamic_cast<dmsImage*>(objectNamed(name));
        return image ? dynamic_cast<NodeDrawObject*>(image->DrawObject()) : nullptr;
    }

    // Pure red pixels within 40 px of the node's origin.
    int redNear(const QImage& picture, const char* name)
    {
        dmsPassport* object = objectNamed(name);
        BaseGeom* geom = object ? object->AsResolvedBaseGeom() : nullptr;
        if (!geom)
            return -1;
        const Vector3 o = geom->get_LSK_in_SKP().origin;
        const QPoint at = viewport->project(osg::Vec3d(o.x, o.y, o.z)).toPoint();
        int red = 0;
        for (int y = at.y() - 40; y <= at.y() + 40; ++y)
            for (int x = at.x() - 40; x <= at.x() + 40; ++x)
                red += picture.rect().contains(x, y) && (picture.pixel(x, y) & 0xFFFFFFu) == 0xFF0000u;
        return red;
    }

    SceneView* view = nullptr;
    OSGViewport* viewport = nullptr;
    GraphicsWorkbench* workbench = nullptr;
};

}  // namespace

TEST_F(SelectionRepaintGlTest, ANodesHighlightRecoloursItsAxesInPlace)
{
    ru::install_kernel_session_factory();
    OpenNodes();
    NodeDrawObject* third = nodeDrawing("N3");
    ASSERT_NE(third, nullptr);
    const QImage before = viewport->grabFramebuffer();
    ASSERT_EQ(redNear(before, "N3"), 0);

    // Each step is one frame, drawn from the merged drawables the first frame made. A node's highlight changes
    // four labels (its name's colour, and its axes letters' colour and font): they alone are written into the
    // kept labels' arrays.
    const std::pair<const char*, std::size_t> steps[] = {{"N3", 4}, {"N4", 8}, {"", 4}};
    for (const auto& [name, labels_written] : steps) {
        auto* image = *name ? dynamic_cast<dmsImage*>(objectNamed(name)) : nullptr;
        workbench->set_highlighted(image ? image->DrawObject() : nullptr);
        ResetBatchCounts();
        const std::size_t filled = CurrentScreenGlyphCounts().filled;
        const LabelDrawCounts labels_before = CurrentLabelDrawCounts();
        const QImage picture = viewport->grabFramebuffer();
        const BatchCounts counts = LastBatchCounts();
        EXPECT_EQ(CurrentLabelDrawCounts().rebuilt - labels_before.rebuilt, labels_written) << name;
        EXPECT_EQ(CurrentLabelDrawCounts().leaves, labels_before.leaves) << name;
        EXPECT_GT(counts.merged_draws, 0u) << name;
        EXPECT_EQ(counts.rebuilt, 0u) << "a highlight changes colours in place: " << name;
        // The axes glyphs are drawn from the glyph group's kept arrays: the new colours are written there.
        EXPECT_GT(CurrentScreenGlyphCounts().filled, filled) << name;
        for (const char* other : {"N2", "N3", "N4"}) {
            if (std::string(other) == name)
                EXPECT_GT(redNear(picture, other), 10) << other << " lit";
            else
                EXPECT_EQ(redNear(picture, other), 0) << other << " in its own colour while " << name << " is lit";
        }
    }
    // Back to the first picture, pixel for pixel.
    EXPECT_EQ(viewport->grabFramebuffer(), before);
}

TEST_F(SelectionRepaintGlTest, ASolidsHighlightLeavesItsWireInItsMergedDrawable)
{
    ru::install_kernel_session_factory();
    OpenNodes(true);
    for (const char* name : {"S1", "S3", "S4"})
        ASSERT_NE(dynamic_cast<dmsImage*>(objectNamed(name)), nullptr) << name;
    const QImage before = viewport->grabFramebuffer();
    ASSERT_EQ(redNear(before, "N3"), 0);

    // Lit, its wire is drawn over everything in red; its drawing keeps its place among the merged wires, and
    // its label alone is written into the kept labels' arrays.
    const std::pair<const char*, std::size_t> steps[] = {{"S3", 1}, {"S4", 2}, {"", 1}};
    for (const auto& [name, labels_written] : steps) {
        auto* image = *name ? dynamic_cast<dmsImage*>(objectNamed(name)) : nullptr;
        workbench->set_highlighted(image ? image->DrawObject() : nullptr);
        ResetBatchCounts();
        const LabelDrawCounts labels_before = CurrentLabelDrawCounts();
        const QImage picture = viewport->grabFramebuffer();
        const BatchCounts counts = LastBatchCounts();
        EXPECT_GT(counts.merged_draws, 0u) << name;
        EXPECT_EQ(counts.rebuilt, 0u) << "a highlight leaves the merged drawables: " << name;
        EXPECT_EQ(CurrentLabelDrawCounts().rebuilt - labels_before.rebuilt, labels_written) << name;
        for (const char* other : {"3", "4"}) {
            const std::string node = std::string("N") + other;
            if (std::string("S") + other == name)
                EXPECT_GT(redNear(picture, node.c_str()), 30) << name << " lit";
            else
                EXPECT_EQ(redNear(picture, node.c_str()), 0) << node << " unlit while " << name << " is lit";
        }
    }
    EXPECT_EQ(viewport->grabFramebuffer(), before);
}

TEST_F(SelectionRepaintGlTest, TheTraceOfAStillModelShowsTheDirectPicture)
{
    ru::install_kernel_session_factory();
    MakeFrame();
    ASSERT_TRUE(OpenGLAvailable());
    OpenThroughMenu(ExampleCopy("fourbar-solids.mlr"));
    ASSERT_EQ(shell->DocumentCount(), 1u);
    view = frame->findChild<SceneView*>();
    ASSERT_NE(view, nullptr);
    viewport = view->viewport();
    frame->resize(1366, 768);
    QApplication::processEvents();
    for (int i = 0; i < 50 && !viewport->isValid(); ++i)
        QTest::qWait(20);
    viewport->fit_in();
    const QImage direct = viewport->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    viewport->set_trace(true);
    ASSERT_NE(viewport->trace_overlay(), nullptr);
    // The first frame clears the trace; the next ones lay the faded last picture under the same model, the
    // two textures taking turns.
    for (int frames = 1; frames <= 4; ++frames) {
        const QImage traced = viewport->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(traced.size(), direct.size());
        int coloured = 0, apart = 0;
        for (int y = 0; y < direct.height(); ++y)
            for (int x = 0; x < direct.width(); ++x) {
                const QRgb a = direct.pixel(x, y), b = traced.pixel(x, y);
                coloured += (a & 0xFFFFFFu) != 0xFFFFFFu;
                apart += std::abs(qRed(a) - qRed(b)) > 24 || std::abs(qGreen(a) - qGreen(b)) > 24 ||
                         std::abs(qBlue(a) - qBlue(b)) > 24;
            }
        EXPECT_GT(coloured, 1000) << "the model is drawn";
        // Only the edges of blended text may differ (blended into a picture with alpha, shown over white).
        EXPECT_LT(apart, direct.width() * direct.height() / 200) << "frame " << frames << " with the trace";
    }
    viewport->set_trace(false);
}
