// The model layers' joining bin on a real OpenGL context: a joined draw kept from the last frame gives the picture
// of one made anew after the view turned, a drawing moved or changed in place is drawn where it now is, and a
// node kept for picking only stays out of the picture.
#include <gtest/gtest.h>

#include <QtWidgets>
#include <QTest>

#include <osg/Geometry>
#include <osg/MatrixTransform>

#include "graphics/BatchBin.h"
#include "graphics/OSGViewport.h"
#include "graphics/SceneNodes.h"
#include "graphics/SceneView.h"
#include "shell/platform/QtStartup.h"
#include "tests/graphics/gl/GlViews.h"

using namespace Mekvora::Graphics;

using namespace GlTest;

namespace {

// The row of squares under one root; one state, joined.
struct Scene : SquareRow {
    osg::ref_ptr<osg::Group> root = new osg::Group;

    Scene()
    {
        root->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
        root->getOrCreateStateSet()->setRenderBinDetails(1, BatchBinName());
        for (auto& place : places)
            root->addChild(place.get());
    }
};

}  // namespace

TEST(BatchBinGlTest, AKeptJoinedDrawGivesThePictureOfOneMadeAnewAfterTheViewTurns)
{
    startQt();
    ASSERT_TRUE(OpenGLAvailable()) << "no OpenGL context: run the gl tests under Xvfb with Mesa";
    Scene scene;
    View kept(scene.root.get());
    ASSERT_TRUE(kept.exposed);
    const QImage first = kept.picture();
    ResetBatchCounts();
    (void)kept.picture();
    EXPECT_EQ(LastBatchCounts().leaves, 4u);  // the four squares in one joined draw
    EXPECT_EQ(LastBatchCounts().draws, 1u);
    // The red and the blue square 4 units apart.
    EXPECT_NEAR(inkCentre(first, qRgb(0, 0, 255)).x() - inkCentre(first, qRgb(255, 0, 0)).x(), 4 * kept.scale(), 2);
    kept.viewport->rotate_by_pixels(QPointF(40, 25));
    const QImage turned = kept.picture();
    ASSERT_GT(differing(first, turned), 1000);  // the view did turn

    // A second view of the same scene, turned alike, draws on a context of its own: its joined draw is new.
    View fresh(scene.root.get());
    fresh.viewport->rotate_by_pixels(QPointF(40, 25));
    const QImage anew = fresh.picture();
    EXPECT_LE(differing(turned, anew), 40);
}

TEST(BatchBinGlTest, ADrawingMovedOrChangedInPlaceIsDrawnWhereItNowIs)
{
    startQt();
    ASSERT_TRUE(OpenGLAvailable()) << "no OpenGL context: run the gl tests under Xvfb with Mesa";
    Scene scene;
    View view(scene.root.get());
    ASSERT_TRUE(view.exposed);
    const QImage before = view.picture();
    const QPointF green = inkCentre(before, qRgb(0, 255, 0));
    ASSERT_GE(green.x(), 0);
    const double step = 0.4 * view.scale();

    // Moved by its transform: 0.4 units up.
    scene.lift(1, 0.4);
    const QImage moved = view.picture();
    EXPECT_NEAR(inkCentre(moved, qRgb(0, 255, 0)).y(), green.y() - step, 2);

    // Set back, then changed in place: the blue square's colour array and its vertices.
    scene.lift(1, 0);
    EXPECT_LE(differing(view.picture(), before), 0);
    scene.changeInPlace(2, {1, 1, 0, 1}, -0.4f);
    const QImage changed = view.picture();
    EXPECT_EQ(inkCentre(changed, qRgb(0, 0, 255)), QPointF(-1, -1));
    EXPECT_NEAR(inkCentre(changed, qRgb(255, 255, 0)).y(), green.y() + step, 2);
    EXPECT_NEAR(inkCentre(changed, qRgb(0, 255, 0)).y(), green.y(), 2);
}

TEST(BatchBinGlTest, ANodeKeptForPickingOnlyStaysOutOfThePictureUnderAFilterThatLetsAllThrough)
{
    startQt();
    ASSERT_TRUE(OpenGLAvailable()) << "no OpenGL context: run the gl tests under Xvfb with Mesa";
    Scene scene;
    // The squares under a filtering group; the green one carries the mask of nodes kept for picking only.
    osg::ref_ptr<NodeMaskSwitchGroup> filter = new NodeMaskSwitchGroup(3);
    for (auto& place : scene.places) {
        scene.root->removeChild(place.get());
        filter->addChild(place.get());
    }
    scene.root->addChild(filter.get());
    scene.places[1]->setNodeMask(0x80000000u);
    View view(scene.root.get());
    ASSERT_TRUE(view.exposed);
    view.settings.traversal_masks = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    view.viewport->fit_in();
    const QImage image = view.picture();
    EXPECT_GE(inkCentre(image, qRgb(255, 0, 0)).x(), 0);
    EXPECT_GE(inkCentre(image, qRgb(0, 0, 255)).x(), 0);
    EXPECT_EQ(inkCentre(image, qRgb(0, 255, 0)), QPointF(-1, -1));
    // Picking still reaches it: a visitor of its own mask passes the filter.
    struct Count : osg::NodeVisitor {
        Count() : osg::NodeVisitor(TRAVERSE_ACTIVE_CHILDREN) { setTraversalMask(2); }
        void apply(osg::Geometry&) override { ++found; }
        int found = 0;
    } count;
    count.setUserData(new ViewportSettingsWrapper(&view.settings));
    scene.root->accept(count);
    EXPECT_EQ(count.found, 4);
}

// Views opened and closed one after another, each on a new context that may get a closed one's number: what the
// bins and the labels keep for a context goes with it. They were set aside for good when a later context took the
// number, so that every view of a large model left its joined draws and label pages behind.
TEST(BatchBinGlTest, AClosedViewLeavesNothingOfItsBatchesBehind)
{
    startQt();
    ASSERT_TRUE(OpenGLAvailable()) << "no OpenGL context: run the gl tests under Xvfb with Mesa";
    Scene scene;
    LabelGridScene labels(true);
    labels.use_label_bin(true);
    scene.root->addChild(labels.root());
    const std::size_t before = HeldContextBatches();
    for (int i = 0; i < 3; ++i) {
        View view(scene.root.get());
        ASSERT_TRUE(view.exposed);
        (void)view.picture();
        EXPECT_GT(HeldContextBatches(), before) << "the view drew nothing through the bins";
    }
    EXPECT_EQ(HeldContextBatches(), before);
}
