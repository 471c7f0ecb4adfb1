// What a small model draws, measured against its geometry by hand on a real OpenGL context at 1366 x 768 and
// 1920 x 1080: a spring from (0, 0, 0) to (1, 2, 2), a box of 1 x 0.5 x 0.25 about (3, 0, 0) and a rotational joint
// on the z axis at (0, -1, 0), seen from the front (x to the right, y up). The spring's dashed link runs between the
// projections of its two points, the box's outline is its extents, the joint's arrow stands on its point; selecting
// the spring draws it red and deselecting gives its colour back; a hidden spring draws nothing; a renamed one shows
// its new name.
#include <gtest/gtest.h>

#include <QtWidgets>
#include <QTest>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/TextCodec.h"
#include "geometry/ru/KernelSessionFactory.h"
#include "graphics/ConstructionDrawObjects.h"
#include "graphics/DrawObjects.h"
#include "graphics/ForceDrawing.h"
#include "graphics/GraphicsWorkbench.h"
#include "graphics/JointKindDrawing.h"
#include "graphics/SceneView.h"
#include "graphics/ViewportNavigation.h"
#include "model/core/dmsObjectStore.h"
#include "shell/vdManager_5s.h"
#include "tests/graphics/gl/GlViews.h"
#include "tests/shell/platform/FrameFixture.h"

using namespace Mekvora::Graphics;
using GlTest::blank;
using GlTest::paintedNear;
using GlTest::screens;

namespace {

QImage paint(OSGViewport* viewport)
{
    GlTest::waitForContext(viewport);
    return viewport->grabFramebuffer();
}

// Whether a pixel within `radius` of `at` is within 30 of the colour in every channel.
bool inkNear(const QImage& image, QPointF at, int radius, const osg::Vec4& colour)
{
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const QPoint p = at.toPoint() + QPoint(dx, dy);
            if (!image.rect().contains(p))
                continue;
            const QRgb c = image.pixel(p);
            if (std::abs(qRed(c) - int(colour.r() * 255)) <= 30 && std::abs(qGreen(c) - int(colour.g() * 255)) <= 30 &&
                std::abs(qBlue(c) - int(colour.b() * 255)) <= 30)
                return true;
        }
    return false;
}

// The view sized to `size`, seen from the front with the whole model fitted in: its viewport, or none where the
// view could not be given that size.
OSGViewport* frontView(QWidget* frame, SceneView* view, QSize size)
{
    if (!GlTest::sizeView(frame, view, size))
        return nullptr;
    OSGViewport* viewport = view->viewport();
    viewport->set_projection(Front);
    viewport->fit_in();
    return viewport;
}

// Of n + 1 evenly spaced places on the segment from a to b, how many have the colour near; a fifth at each end
// (where the points' and the project frame's drawings are) and a fifth about the middle (where the black pictogram
// overlaps the link) are left out.
int alongSegment(const QImage& image, QPointF a, QPointF b, int n, const osg::Vec4& colour)
{
    int inked = 0;
    for (int i = n / 5; i <= n - n / 5; ++i)
        if (std::abs(i - n / 2) > n / 10)
            inked += inkNear(image, a + (b - a) * (double(i) / n), 1, colour);
    return inked;
}

// Inked pixels in the rectangle.
int inkIn(const QImage& image, const QRect& r)
{
    int ink = 0;
    for (int y = std::max(0, r.top()); y <= std::min(image.height() - 1, r.bottom()); ++y)
        for (int x = std::max(0, r.left()); x <= std::min(image.width() - 1, r.right()); ++x)
            ink += !blank(image.pixel(x, y));
    return ink;
}

// Near-black pixels in the rectangle (the spring's pictogram; its link is grey).
int darkIn(const QImage& image, const QRect& r)
{
    int dark = 0;
    for (int y = std::max(0, r.top()); y <= std::min(image.height() - 1, r.bottom()); ++y)
        for (int x = std::max(0, r.left()); x <= std::min(image.width() - 1, r.right()); ++x) {
            const QRgb c = image.pixel(x, y);
            dark += qRed(c) < 60 && qGreen(c) < 60 && qBlue(c) < 60;
        }
    return dark;
}

class DrawnGeometryGlTest : public FrameFixture {
protected:
    SceneView* Open()
    {
        ru::install_kernel_session_factory();
        MakeFrame();
        EXPECT_TRUE(OpenGLAvailable()) << "no OpenGL context: run the gl tests under Xvfb with Mesa";
        const auto file = dir.path() / "drawn-geometry.mlr";
        std::ofstream(file) << "set modelName = \"drawn-geometry\";\nset units = SI;\n"
                               "body G \"ground\" = body();\nbody A = body();\nbody B = body();\n"
                               "point O = point(0 [m], 0 [m], 0 [m]);\npoint E = point(1 [m], 2 [m], 2 [m]);\n"
                               "force S = spring(A, O, B, E, 50 [N/m], s0 = 3 [m], color = index(5));\n"
                               "point C = point(3 [m], 0 [m], 0 [m]);\nnode CN = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
                               "solid X = box(CN, 1 [m], 0.5 [m], 0.25 [m]);\nbody G < (C, CN, X);\n"
                               "point J0 = point(0 [m], -1 [m], 0 [m]);\nvector ez = vector(0, 0, 1);\n"
                               "joint J = rotational(A, B, J0, ez);\nset ground = G;\n";
        OpenThroughMenu(fromUtf8(file.string()));
        EXPECT_EQ(shell->DocumentCount(), 1u) << OutputText();
        return frame->findChild<SceneView*>();
    }
};

}  // namespace

TEST_F(DrawnGeometryGlTest, TheSpringTheBoxAndTheJointAreDrawnWhereTheirGeometryPutsThem)
{
    SceneView* view = Open();
    ASSERT_NE(view, nullptr);
    auto* spring =
        dynamic_cast<TwoBodyForceDrawObject*>(dynamic_cast<dmsImage*>(GlTest::objectNamed("S"))->DrawObject());
    auto* box = dynamic_cast<PrimitiveDrawObject*>(dynamic_cast<dmsImage*>(GlTest::objectNamed("X"))->DrawObject());
    auto* joint = dynamic_cast<AxisJointDrawObject*>(dynamic_cast<dmsImage*>(GlTest::objectNamed("J"))->DrawObject());
    ASSERT_TRUE(spring && box && joint);
    ASSERT_TRUE(spring->attached && box->attached && joint->attached);
    const osg::Vec4 springColour = ColorRefToVec4(spring->color, 1);
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        SCOPED_TRACE(size.width());
        OSGViewport* viewport = frontView(frame, view, size);
        ASSERT_NE(viewport, nullptr);
        const QImage picture = paint(viewport);
        ASSERT_EQ(picture.size(), size);
        picture.save(QString::fromStdString((screens() / ("drawn-geometry-" + std::to_string(size.width()) + "x" +
                                                          std::to_string(size.height()) + ".png"))
                                                .string()));

        // The spring: 3 m from (0, 0, 0) to (1, 2, 2); seen from the front its link goes from the origin to (1, 2),
        // dashed four pixels on and four off, so about half of the places along it carry its colour.
        const QPointF from = viewport->project({0, 0, 0}), to = viewport->project({1, 2, 2});
        const double metre = viewport->project({1, 0, 0}).x() - from.x();
        ASSERT_GT(metre, 10);
        EXPECT_NEAR(to.x() - from.x(), metre, 1.0);
        EXPECT_NEAR(to.y() - from.y(), -2 * metre, 1.0);
        const double pixels = std::hypot(to.x() - from.x(), to.y() - from.y());
        // Its middle cross and pictogram at (0.5, 1, 1), its label at the first point.
        const osg::Vec3d middle = spring->pictogram.transform->getMatrix().getTrans();
        EXPECT_NEAR((middle - osg::Vec3d(0.5, 1, 1)).length(), 0, 1e-6);
        EXPECT_EQ(spring->label->getPosition(), osg::Vec3(0, 0, 0));
        const int inked = alongSegment(picture, from, to, 40, springColour);
        EXPECT_GE(inked, 6);
        EXPECT_LE(inked, 20);  // dashed, not solid
        // Off the link, to one side of its middle, nothing of its colour.
        const QPointF mid = (from + to) * 0.5;
        const QPointF normal(-(to.y() - from.y()) / pixels, (to.x() - from.x()) / pixels);
        EXPECT_FALSE(inkNear(picture, mid + normal * 30, 2, springColour));

        // The box: 1 x 0.5 x 0.25 about (3, 0, 0), so its front outline spans x 2.5 to 3.5 and y -0.25 to 0.25;
        // its wireframe passes through the corners and no edge lies a tenth beyond them.
        for (const osg::Vec3d corner : {osg::Vec3d(2.5, -0.25, 0.125), osg::Vec3d(3.5, -0.25, 0.125),
                                        osg::Vec3d(3.5, 0.25, 0.125), osg::Vec3d(2.5, 0.25, 0.125)})
            EXPECT_TRUE(paintedNear(picture, viewport->project(corner), 2)) << corner.x() << "," << corner.y();
        const QPointF outside = viewport->project({2.6, 0.35, 0});
        EXPECT_FALSE(paintedNear(picture, outside, 2));

        // The joint's arrow along z points at the viewer: its foot is drawn on (0, -1, 0).
        EXPECT_TRUE(paintedNear(picture, viewport->project({0, -1, 0}), 2));
    }
}

TEST_F(DrawnGeometryGlTest, SelectingHidingAndRenamingTheSpringShowInThePicture)
{
    SceneView* view = Open();
    ASSERT_NE(view, nullptr);
    dmsPassport* object = GlTest::objectNamed("S");
    auto* image = dynamic_cast<dmsImage*>(object);
    auto* spring = dynamic_cast<TwoBodyForceDrawObject*>(image->DrawObject());
    ASSERT_NE(spring, nullptr);
    OSGViewport* viewport = frontView(frame, view, QSize(1366, 768));
    ASSERT_NE(viewport, nullptr);
    const QPointF from = viewport->project({0, 0, 0}), to = viewport->project({1, 2, 2});
    const osg::Vec4 own = ColorRefToVec4(spring->color, 1), red(1, 0, 0, 1);

    // Selected (as the tree or a click selects it): red; deselected: its own colour again.
    shell->Broadcast(6047, 0, reinterpret_cast<std::intptr_t>(object));
    QImage picture = paint(viewport);
    picture.save(QString::fromStdString((screens() / "drawn-geometry-spring-selected-1366x768.png").string()));
    EXPECT_GE(alongSegment(picture, from, to, 40, red), 6);
    EXPECT_EQ(alongSegment(picture, from, to, 40, own), 0);
    shell->Broadcast(6047, 0, 0);
    picture = paint(viewport);
    EXPECT_GE(alongSegment(picture, from, to, 40, own), 6);
    EXPECT_EQ(alongSegment(picture, from, to, 40, red), 0);

    // The label at the first point, "S", then the longer Russian name after a rename.
    const QPointF at = viewport->project({0, 0, 0});
    const QRect labelRoom(at.toPoint() + QPoint(-20, -40), QSize(220, 30));
    const int shortInk = inkIn(picture, labelRoom);
    EXPECT_GT(shortInk, 5);
    ASSERT_TRUE(object->Rename(fromUtf8("Пружина_длинная")));
    shell->Broadcast(6038, 0, reinterpret_cast<std::intptr_t>(object));
    picture = paint(viewport);
    picture.save(QString::fromStdString((screens() / "drawn-geometry-spring-renamed-1366x768.png").string()));
    EXPECT_GT(inkIn(picture, labelRoom), 3 * shortInk) << "the label kept its old name";

    // Hidden: neither the link nor the label is drawn.
    image->cachedVisible = false;
    spring->attach();
    shell->Broadcast(6038, 0, reinterpret_cast<std::intptr_t>(object));
    picture = paint(viewport);
    picture.save(QString::fromStdString((screens() / "drawn-geometry-spring-hidden-1366x768.png").string()));
    EXPECT_EQ(alongSegment(picture, from, to, 40, own), 0);
    EXPECT_FALSE(spring->attached);
}

namespace {

// Where a point's dot is drawn.
osg::Vec3 drawnPoint(const char* name)
{
    auto* image = dynamic_cast<dmsImage*>(GlTest::objectNamed(name));
    auto* point = image ? dynamic_cast<PointDrawObject*>(image->DrawObject()) : nullptr;
    if (!point)
        return osg::Vec3(NAN, NAN, NAN);
    return (*static_cast<const osg::Vec3Array*>(point->dot->getVertexArray()))[0];
}

osg::Vec3 linkEnd(const LinkGraphic& link, unsigned i)
{
    return (*static_cast<const osg::Vec3Array*>(link.line->getVertexArray()))[i];
}

}  // namespace

// In the design state, at the end of a run and back in the design state, the four-bar's spring and joints are
// drawn on the points they join: each link end, each joint label on the point its first attachment stands on.
TEST_F(DrawnGeometryGlTest, TheFourBarsSpringAndJointsStayOnTheirPointsThroughARunAndBack)
{
    ru::install_kernel_session_factory();
    MakeFrame();
    ASSERT_TRUE(OpenGLAvailable());
    OpenThroughMenu(ExampleCopy("fourbar.mlr"));
    ASSERT_EQ(shell->DocumentCount(), 1u) << OutputText();
    auto* view = frame->findChild<SceneView*>();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(GlTest::sizeView(frame, view, QSize(1366, 768)));
    auto drawing = [](const char* name) { return dynamic_cast<dmsImage*>(GlTest::objectNamed(name))->DrawObject(); };
    auto* spring = dynamic_cast<TwoBodyForceDrawObject*>(drawing("holder"));
    ASSERT_NE(spring, nullptr);
    const struct {
        const char* joint;
        const char* point;
    } joints[] = {{"crankPin", "A"}, {"couplerPin", "B"}, {"ball", "C"}, {"rockerPin", "D"}};
    auto expectOnPoints = [&](const char* state) {
        SCOPED_TRACE(state);
        EXPECT_NEAR((linkEnd(spring->link, 0) - drawnPoint("anchor")).length(), 0, 1e-5);
        EXPECT_NEAR((linkEnd(spring->link, 1) - drawnPoint("couplerCentre")).length(), 0, 1e-5);
        for (const auto& j : joints) {
            auto* d = dynamic_cast<JointDrawObject*>(drawing(j.joint));
            ASSERT_NE(d, nullptr) << j.joint;
            EXPECT_NEAR((d->label->getPosition() - drawnPoint(j.point)).length(), 0, 1e-5) << j.joint;
            EXPECT_NEAR((linkEnd(d->link, 0) - drawnPoint(j.point)).length(), 0, 1e-5) << j.joint;
        }
    };
    expectOnPoints("design");
    const osg::Vec3 designB = drawnPoint("B");

    frame->action(1201)->trigger();
    ASSERT_TRUE(frame->action(1204)->isEnabled());
    frame->action(1204)->trigger();
    EXPECT_EQ(shell->RunState(), 1);
    view->viewport()->set_projection(Isometric);
    view->viewport()->fit_in();
    const QImage ran = paint(view->viewport());
    ran.save(QString::fromStdString((screens() / "drawn-geometry-fourbar-after-run-1366x768.png").string()));
    EXPECT_GT((drawnPoint("B") - designB).length(), 1e-3) << "the run did not move the crank pin";
    expectOnPoints("after the run");

    frame->action(1210)->trigger();
    expectOnPoints("back in the design state");
    EXPECT_NEAR((drawnPoint("B") - designB).length(), 0, 1e-5);
}

// The view's filter draws only the kinds it lets through: by default lines, surfaces, solids and bodies, so the
// box stays while the spring (link, pictogram, label), the joint and the points go; letting forces through brings
// the spring's link back, and its label and pictogram only when they are let through too.
TEST_F(DrawnGeometryGlTest, TheFilterDrawsOnlyTheKindsItLetsThrough)
{
    SceneView* view = Open();
    ASSERT_NE(view, nullptr);
    auto* spring =
        dynamic_cast<TwoBodyForceDrawObject*>(dynamic_cast<dmsImage*>(GlTest::objectNamed("S"))->DrawObject());
    ASSERT_NE(spring, nullptr);
    OSGViewport* viewport = frontView(frame, view, QSize(1366, 768));
    ASSERT_NE(viewport, nullptr);
    const QPointF from = viewport->project({0, 0, 0}), to = viewport->project({1, 2, 2});
    const QPointF middle = viewport->project({0.5, 1, 1});
    const osg::Vec4 own = ColorRefToVec4(spring->color, 1);
    const QRect labelRoom(from.toPoint() + QPoint(-30, -40), QSize(30, 30));
    const QRect pictogramRoom(middle.toPoint() + QPoint(-45, 0), QSize(40, 40));
    auto boxDrawn = [&](const QImage& picture) {
        return paintedNear(picture, viewport->project({2.5, -0.25, 0.125}), 2) &&
               paintedNear(picture, viewport->project({3.5, 0.25, 0.125}), 2);
    };
    const QImage all = paint(viewport);
    ASSERT_GE(alongSegment(all, from, to, 40, own), 6);
    ASSERT_GT(inkIn(all, labelRoom), 5);
    ASSERT_GT(darkIn(all, pictogramRoom), 20);

    view->action("action_Filter")->trigger();
    ASSERT_TRUE(view->view_settings().filter_enabled);
    QImage picture = paint(viewport);
    picture.save(QString::fromStdString((screens() / "drawn-geometry-filtered-1366x768.png").string()));
    EXPECT_TRUE(boxDrawn(picture));
    EXPECT_EQ(alongSegment(picture, from, to, 40, own), 0);
    EXPECT_EQ(inkIn(picture, labelRoom), 0);
    EXPECT_EQ(darkIn(picture, pictogramRoom), 0);
    EXPECT_FALSE(paintedNear(picture, viewport->project({0, -1, 0}), 3)) << "the joint";
    EXPECT_FALSE(paintedNear(picture, viewport->project({1, 2, 2}), 3)) << "the point E";

    view->view_settings().force_image = true;
    view->apply_settings();
    picture = paint(viewport);
    EXPECT_GE(alongSegment(picture, from, to, 40, own), 6);
    EXPECT_EQ(inkIn(picture, labelRoom), 0);
    EXPECT_EQ(darkIn(picture, pictogramRoom), 0);

    view->view_settings().force_label = view->view_settings().force_pictogram = true;
    view->apply_settings();
    picture = paint(viewport);
    EXPECT_GT(inkIn(picture, labelRoom), 5);
    EXPECT_GT(darkIn(picture, pictogramRoom), 20);
}
