// Labels of the label bin drawn from arrays kept from frame to frame: after a label is removed, renamed,
// recoloured, hidden or moved, and after the view is turned, the kept draw gives the picture of the labels
// drawing themselves glyph by glyph in the same frame; turning the view keeps the arrays as they are.
#include <gtest/gtest.h>

#include <QtWidgets>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

#include "graphics/GraphicsWorkbench.h"
#include "graphics/Labels.h"
#include "graphics/SceneView.h"
#include "tests/graphics/gl/GlViews.h"
#include "tests/shell/platform/FrameFixture.h"

using namespace Mekvora::Graphics;
using namespace GlTest;

namespace {

class KeptLabelGlTest : public FrameFixture {};

}  // namespace

TEST_F(KeptLabelGlTest, AKeptDrawShowsTheLabelsAsTheyAreAfterEachChangeAndAfterTurningTheView)
{
    startQt();
    ASSERT_TRUE(OpenGLAvailable()) << "no OpenGL context: run the gl tests under Xvfb with Mesa";
    GraphicsWorkbench workbench;
    SetCurrentWorkbench(&workbench);
    {
        // The labels at three depths; the view is turned a little only, so that no label comes to lie behind its
        // eye.
        LabelGridScene scene(false);
        ASSERT_TRUE(scene.font.valid());
        SceneView view(&scene, "kept labels");
        view.resize(900, 600);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        OSGViewport* viewport = view.viewport();
        waitForContext(viewport);
        viewport->fit_in();
        scene.use_label_bin(true);
        (void)viewport->grabFramebuffer();

        auto& labels = scene.labels;
        struct Step {
            const char* what;
            std::function<void()> change;
            bool rebuilds;
        };
        const std::vector<Step> steps = {
            {"a label removed", [&] { scene.layer->removeDrawable(labels[0].get()); }, true},
            {"a label renamed", [&] { SetLabelText(labels[7].get(), "renamed_wheel"); }, true},
            {"a label recoloured",
             [&] {
                 SetLabelColor(labels[14].get(), {1, 0, 1, 1});
             },
             true},
            {"a label hidden", [&] { labels[8].get()->setNodeMask(0); }, true},
            {"a label moved", [&] { SetLabelPositionXYZ(labels[19].get(), 2.5, 1.6, 0.0); }, true},
            {"the view turned", [&] { viewport->rotate_by_pixels(QPointF(12, 8)); }, false},
            {"the view turned again", [&] { viewport->rotate_by_pixels(QPointF(-6, 14)); }, false},
            {"a hidden label shown", [&] { labels[8].get()->setNodeMask(0xFFFFFFFFu); }, true},
        };
        for (const Step& step : steps) {
            // The arrays of the labels as they were are kept by a frame that changes nothing.
            (void)viewport->grabFramebuffer();
            const LabelDrawCounts before = CurrentLabelDrawCounts();
            (void)viewport->grabFramebuffer();
            const LabelDrawCounts still = CurrentLabelDrawCounts();
            EXPECT_EQ(still.rebuilt, before.rebuilt) << step.what << ": an unchanged frame fills no arrays";
            EXPECT_GT(still.kept, before.kept) << step.what << ": the labels come from the kept draw";
            EXPECT_EQ(still.leaves, before.leaves) << step.what;

            step.change();
            const QImage kept = viewport->grabFramebuffer();
            const LabelDrawCounts after = CurrentLabelDrawCounts();
            if (step.rebuilds)
                EXPECT_GT(after.rebuilt, still.rebuilt) << step.what;
            else
                EXPECT_EQ(after.rebuilt, still.rebuilt) << step.what << ": turning the view fills no arrays";
            scene.use_label_bin(false);
            const QImage glyphs = viewport->grabFramebuffer();
            scene.use_label_bin(true);
            ASSERT_EQ(kept.size(), glyphs.size());

            const InkComparison c = compareInk(kept, glyphs);
            EXPECT_GT(c.ink_glyphs, 1200) << step.what;
            EXPECT_NEAR(c.ink_drawn, c.ink_glyphs, c.ink_glyphs / 50) << step.what;
            EXPECT_LE(c.apart, c.ink_glyphs / 50) << step.what;
            EXPECT_TRUE(boxesNear(c.box_drawn, c.box_glyphs, 1))
                << step.what << ": kept box " << c.box_drawn.x() << "," << c.box_drawn.y() << " " << c.box_drawn.width()
                << "x" << c.box_drawn.height() << ", glyphs " << c.box_glyphs.x() << "," << c.box_glyphs.y() << " "
                << c.box_glyphs.width() << "x" << c.box_glyphs.height();
        }
    }
    SetCurrentWorkbench(nullptr);
}
