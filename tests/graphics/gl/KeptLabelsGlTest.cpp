// Labels of the label bin drawn from arrays kept from frame to frame: after a label is removed, renamed,
// recoloured, hidden or moved, and after the view is turned (labels behind the eye coming before it), the kept
// draw gives the picture of the labels drawing themselves glyph by glyph in the same frame; a changed label is
// written alone, and turning the view keeps the arrays as they are.
#include <gtest/gtest.h>

#include <QtWidgets>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

#include "graphics/GraphicsWorkbench.h"
#include "graphics/Labels.h"
#include "graphics/SceneView.h"
#include "graphics/ViewportNavigation.h"
#include "tests/graphics/gl/GlViews.h"
#include "tests/shell/platform/FrameFixture.h"

using namespace Mekvora::Graphics;
using namespace GlTest;

namespace {

class KeptLabelGlTest : public FrameFixture {};

// Shows the view fitted to its scene, whose labels are then drawn from the kept arrays, and draws it once.
void showWithKeptLabels(SceneView& view, LabelGridScene& scene)
{
    view.resize(900, 600);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    OSGViewport* viewport = view.viewport();
    waitForContext(viewport);
    viewport->fit_in();
    scene.use_label_bin(true);
    (void)viewport->grabFramebuffer();
}

// The kept draw shows the ink the glyph-by-glyph draw shows, in the same box.
void expectLikeGlyphs(const QImage& kept, const QImage& glyphs, const std::string& what)
{
    const InkComparison c = compareInk(kept, glyphs);
    EXPECT_GT(c.ink_glyphs, 1200) << what;
    EXPECT_NEAR(c.ink_drawn, c.ink_glyphs, c.ink_glyphs / 50) << what;
    EXPECT_LE(c.apart, c.ink_glyphs / 50) << what;
    EXPECT_TRUE(boxesNear(c.box_drawn, c.box_glyphs, 1))
        << what << ": kept box " << c.box_drawn.x() << "," << c.box_drawn.y() << " " << c.box_drawn.width() << "x"
        << c.box_drawn.height() << ", glyphs " << c.box_glyphs.x() << "," << c.box_glyphs.y() << " "
        << c.box_glyphs.width() << "x" << c.box_glyphs.height();
}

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
        ASSERT_NO_FATAL_FAILURE(showWithKeptLabels(view, scene));
        OSGViewport* viewport = view.viewport();

        auto& labels = scene.labels;
        // Each step and the labels it writes into the kept arrays: a label that changes is written alone where it
        // lies; a label that comes or goes fills the arrays afresh with all the labels then shown. Two labels are
        // moved behind the eye: they show nothing until the view is turned half round, which brings them before
        // the eye and writes nothing.
        struct Step {
            const char* what;
            std::function<void()> change;
            std::size_t written;
        };
        const std::vector<Step> steps = {
            {"a label removed", [&] { scene.layer->removeDrawable(labels[0].get()); }, 23},
            {"a label renamed", [&] { SetLabelText(labels[7].get(), "renamed_wheel"); }, 1},
            {"a label recoloured",
             [&] {
                 SetLabelColor(labels[14].get(), {1, 0, 1, 1});
             },
             1},
            {"a label hidden", [&] { labels[8].get()->setNodeMask(0); }, 22},
            {"a label moved", [&] { SetLabelPositionXYZ(labels[19].get(), 2.5, 1.6, 0.0); }, 1},
            {"the view turned", [&] { viewport->rotate_by_pixels(QPointF(12, 8)); }, 0},
            {"the view turned again", [&] { viewport->rotate_by_pixels(QPointF(-6, 14)); }, 0},
            {"two labels moved behind the eye",
             [&] {
                 // The front view about the grid's middle at z = 0: the eye lies at z = 1.
                 viewport->set_projection(Front);
                 viewport->set_center(osg::Vec3d(2.65, 1.6, 0));
                 SetLabelPositionXYZ(labels[3].get(), 1.2, 2.3, 3.0);
                 SetLabelPositionXYZ(labels[16].get(), 3.3, 0.4, 4.0);
             },
             2},
            {"the view turned half round", [&] { viewport->rotate_by(osg::PI, 0, 1, 0); }, 0},
            {"a hidden label shown", [&] { labels[8].get()->setNodeMask(0xFFFFFFFFu); }, 23},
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
            EXPECT_EQ(after.rebuilt - still.rebuilt, step.written) << step.what;
            scene.use_label_bin(false);
            const QImage glyphs = viewport->grabFramebuffer();
            scene.use_label_bin(true);
            ASSERT_EQ(kept.size(), glyphs.size());

            expectLikeGlyphs(kept, glyphs, step.what);
        }
    }
    SetCurrentWorkbench(nullptr);
}

TEST_F(KeptLabelGlTest, ALabelWhosePictureGoesToAnotherAtlasPageIsWrittenAlone)
{
    startQt();
    ASSERT_TRUE(OpenGLAvailable()) << "no OpenGL context: run the gl tests under Xvfb with Mesa";
    GraphicsWorkbench workbench;
    SetCurrentWorkbench(&workbench);
    {
        LabelGridScene scene(false);
        ASSERT_TRUE(scene.font.valid());
        SceneView view(&scene, "kept labels on pages");
        ASSERT_NO_FATAL_FAILURE(showWithKeptLabels(view, scene));
        OSGViewport* viewport = view.viewport();
        // Labels of texts of their own, out of the window, fill the atlas pages after the grid's.
        for (int i = 0; i < 2000; ++i) {
            osg::ref_ptr<osgText::Text> label;
            MakeTextLabel(label, "filler_label_" + std::to_string(i), 5, 5);
            label->setFont(scene.font.get());
            SetLabelPositionXYZ(label.get(), 100.0 + i % 40, 100.0 + i / 40, 0.0);
            scene.layer->addDrawable(label.get());
        }
        (void)viewport->grabFramebuffer();
        ASSERT_GE(CurrentLabelAtlasCounts().pages, 2u);

        osgText::Text* label = scene.labels[7].get();
        const int first_page = LabelAtlasPage(label);
        for (int round = 0; round < 6; ++round) {
            (void)viewport->grabFramebuffer();
            const LabelDrawCounts before = CurrentLabelDrawCounts();
            // A new look, drawn on the last page, and back to the look of the grid's page.
            SetLabelText(label, round % 2 == 0 ? "renamed_wheel_after_fillers" : "g0");
            const QImage kept = viewport->grabFramebuffer();
            const LabelDrawCounts after = CurrentLabelDrawCounts();
            if (round == 0) {
                ASSERT_NE(LabelAtlasPage(label), first_page) << "the new look lies on another page";
            }
            EXPECT_EQ(after.rebuilt - before.rebuilt, 1u) << "round " << round;
            EXPECT_EQ(after.kept - before.kept, scene.layer->getNumDrawables() - 1) << "round " << round;
            scene.use_label_bin(false);
            const QImage glyphs = viewport->grabFramebuffer();
            scene.use_label_bin(true);
            expectLikeGlyphs(kept, glyphs, "round " + std::to_string(round));
        }
    }
    SetCurrentWorkbench(nullptr);
}

// Labels placed under a transform come to the kept draw with the transform's matrix, which a run of labels takes to
// the world once: the grid's labels under two transforms, one run after the other in each frame. After still
// frames, each transform moved (its labels then written where they lie) and a label renamed under one still give
// the picture of the labels drawing themselves.
TEST_F(KeptLabelGlTest, LabelsUnderAMovedTransformShowAsTheyAreAfterStillFrames)
{
    startQt();
    ASSERT_TRUE(OpenGLAvailable()) << "no OpenGL context: run the gl tests under Xvfb with Mesa";
    GraphicsWorkbench workbench;
    SetCurrentWorkbench(&workbench);
    {
        LabelGridScene scene(false);
        ASSERT_TRUE(scene.font.valid());
        osg::Group* root = scene.root()->asGroup();
        ASSERT_NE(root, nullptr);
        // The second half of the labels in a layer of their own, of the same state.
        osg::ref_ptr<osg::Geode> second = new osg::Geode;
        second->setStateSet(scene.layer->getOrCreateStateSet());
        const std::size_t half = scene.labels.size() / 2;
        for (std::size_t i = half; i < scene.labels.size(); ++i) {
            scene.layer->removeDrawable(scene.labels[i].get());
            second->addDrawable(scene.labels[i].get());
        }
        osg::ref_ptr<osg::MatrixTransform> place = new osg::MatrixTransform, other = new osg::MatrixTransform;
        place->addChild(scene.layer.get());
        other->addChild(second.get());
        root->removeChild(scene.layer.get());
        root->addChild(place.get());
        root->addChild(other.get());
        SceneView view(&scene, "kept labels under a transform");
        ASSERT_NO_FATAL_FAILURE(showWithKeptLabels(view, scene));
        OSGViewport* viewport = view.viewport();

        struct Step {
            const char* what;
            std::function<void()> change;
            std::size_t written;
        };
        const std::vector<Step> steps = {
            {"the first transform moved", [&] { place->setMatrix(osg::Matrix::translate(0.4, -0.3, 0.05)); }, half},
            {"the second transform moved", [&] { other->setMatrix(osg::Matrix::translate(-0.2, 0.5, 0.1)); }, half},
            {"the view turned", [&] { viewport->rotate_by_pixels(QPointF(10, -6)); }, 0},
            {"a label renamed", [&] { SetLabelText(scene.labels[half + 3].get(), "moved_coupler"); }, 1},
            {"the first transform moved back", [&] { place->setMatrix(osg::Matrix::identity()); }, half},
        };
        for (const Step& step : steps) {
            for (int still = 0; still < 2; ++still)
                (void)viewport->grabFramebuffer();
            const LabelDrawCounts before = CurrentLabelDrawCounts();
            step.change();
            const QImage kept = viewport->grabFramebuffer();
            const LabelDrawCounts after = CurrentLabelDrawCounts();
            EXPECT_EQ(after.rebuilt - before.rebuilt, step.written) << step.what;
            EXPECT_EQ(after.leaves, before.leaves) << step.what;
            scene.use_label_bin(false);
            const QImage glyphs = viewport->grabFramebuffer();
            scene.use_label_bin(true);
            ASSERT_EQ(kept.size(), glyphs.size());

            expectLikeGlyphs(kept, glyphs, step.what);
        }
    }
    SetCurrentWorkbench(nullptr);
}
