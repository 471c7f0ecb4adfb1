// The model layers' joining bin on a real OpenGL context: a joined draw kept from the last frame gives the picture
// of one made anew after the view turned, a drawing moved or changed in place is drawn where it now is, and a
// node kept for picking only stays out of the picture.
#include <gtest/gtest.h>

#include <QtWidgets>
#include <QTest>

#include <osg/Geometry>
#include <osg/MatrixTransform>

#include <cstdlib>
#include <memory>

#include "graphics/BatchBin.h"
#include "graphics/OSGViewport.h"
#include "graphics/SceneNodes.h"
#include "graphics/SceneView.h"
#include "shell/platform/QtStartup.h"

using namespace Mekvora::Graphics;

namespace {

// A filled square of side 1 about the origin, in one colour.
osg::ref_ptr<osg::Geometry> square(const osg::Vec4& colour)
{
    osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    v->push_back({-0.5f, -0.5f, 0});
    v->push_back({0.5f, -0.5f, 0});
    v->push_back({0.5f, 0.5f, 0});
    v->push_back({-0.5f, 0.5f, 0});
    g->setVertexArray(v.get());
    osg::ref_ptr<osg::Vec4Array> c = new osg::Vec4Array;
    c->push_back(colour);
    g->setColorArray(c.get(), osg::Array::BIND_OVERALL);
    g->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
    return g;
}

struct Scene {
    osg::ref_ptr<osg::Group> root = new osg::Group;
    std::vector<osg::ref_ptr<osg::MatrixTransform>> places;
    std::vector<osg::ref_ptr<osg::Geometry>> squares;

    // Four squares in a row, red, green, blue and black, under transforms of their own; one state, joined.
    Scene()
    {
        root->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
        root->getOrCreateStateSet()->setRenderBinDetails(1, BatchBinName());
        const osg::Vec4 colours[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {0, 0, 0, 1}};
        for (int i = 0; i < 4; ++i) {
            osg::ref_ptr<osg::MatrixTransform> t = new osg::MatrixTransform(osg::Matrix::translate(2.0 * i - 3, 0, 0));
            osg::ref_ptr<osg::Geometry> g = square(colours[i]);
            t->addChild(g.get());
            root->addChild(t.get());
            places.push_back(t);
            squares.push_back(g);
        }
    }
};

struct View {
    ViewportSettings settings;
    std::unique_ptr<OSGViewport> viewport;
    bool exposed = false;

    explicit View(Scene& scene)
    {
        osg::ref_ptr<osg::Node> node = scene.root.get();
        viewport = std::make_unique<OSGViewport>(settings, node);
        viewport->resize(400, 200);
        viewport->show();
        exposed = QTest::qWaitForWindowExposed(viewport.get());
    }

    // Window pixels per scene unit.
    double scale() const { return viewport->width() / viewport->view_width(); }

    QImage picture()
    {
        for (int i = 0; i < 50 && !viewport->isValid(); ++i)
            QTest::qWait(20);
        QApplication::processEvents();
        return viewport->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    }
};

// Pixels whose colours differ by more than a little, of all.
int differing(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 8 || std::abs(qGreen(p) - qGreen(q)) > 8 ||
                std::abs(qBlue(p) - qBlue(q)) > 8)
                ++n;
        }
    return n;
}

// The centre of the pixels of one colour (red, green or blue channel full, the others empty), or (-1, -1).
QPointF inkCentre(const QImage& image, QRgb colour)
{
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(colour)) < 40 && std::abs(qGreen(p) - qGreen(colour)) < 40 &&
                std::abs(qBlue(p) - qBlue(colour)) < 40) {
                sx += x;
                sy += y;
                ++n;
            }
        }
    return n > 0 ? QPointF(sx / n, sy / n) : QPointF(-1, -1);
}

}  // namespace

TEST(BatchBinGlTest, AKeptJoinedDrawGivesThePictureOfOneMadeAnewAfterTheViewTurns)
{
    startQt();
    ASSERT_TRUE(OpenGLAvailable()) << "no OpenGL context: run the gl tests under Xvfb with Mesa";
    Scene scene;
    View kept(scene);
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
    View fresh(scene);
    fresh.viewport->rotate_by_pixels(QPointF(40, 25));
    const QImage anew = fresh.picture();
    EXPECT_LE(differing(turned, anew), 40);
}

TEST(BatchBinGlTest, ADrawingMovedOrChangedInPlaceIsDrawnWhereItNowIs)
{
    startQt();
    ASSERT_TRUE(OpenGLAvailable()) << "no OpenGL context: run the gl tests under Xvfb with Mesa";
    Scene scene;
    View view(scene);
    ASSERT_TRUE(view.exposed);
    const QImage before = view.picture();
    const QPointF green = inkCentre(before, qRgb(0, 255, 0));
    ASSERT_GE(green.x(), 0);
    const double step = 0.4 * view.scale();

    // Moved by its transform: 0.4 units up.
    scene.places[1]->setMatrix(osg::Matrix::translate(-1, 0.4, 0));
    const QImage moved = view.picture();
    EXPECT_NEAR(inkCentre(moved, qRgb(0, 255, 0)).y(), green.y() - step, 2);

    // Set back, then changed in place: the blue square's colour array and its vertices.
    scene.places[1]->setMatrix(osg::Matrix::translate(-1, 0, 0));
    EXPECT_LE(differing(view.picture(), before), 0);
    auto* colour = static_cast<osg::Vec4Array*>(scene.squares[2]->getColorArray());
    (*colour)[0] = {1, 1, 0, 1};
    colour->dirty();
    auto* v = static_cast<osg::Vec3Array*>(scene.squares[2]->getVertexArray());
    for (osg::Vec3& p : *v)
        p.y() -= 0.4f;
    v->dirty();
    scene.squares[2]->dirtyBound();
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
    View view(scene);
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
