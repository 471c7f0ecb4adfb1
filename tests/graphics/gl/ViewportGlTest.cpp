// The 3-D view on a real OpenGL context (Xvfb and Mesa here): the fit of an empty scene, and the frame's project
// view of the four-bar with solids: picture, highlight from a selection, and the picture after a run.
#include <gtest/gtest.h>

#include <QtWidgets>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/commands/dmsComDynamics.h"
#include "geometry/solids/SolidPrimitives.h"
#include "geometry/ru/KernelSessionFactory.h"
#include "graphics/DrawObjects.h"
#include "graphics/GraphicsWorkbench.h"
#include "graphics/MekvoraScene.h"
#include "graphics/SceneView.h"
#include "graphics/ViewportNavigation.h"
#include "mechanics/joints/dmsJoint.h"
#include "model/core/dmsObjectStore.h"
#include "shell/BackgroundTask.h"
#include "shell/vdManager_5s.h"
#include "tests/shell/platform/FrameFixture.h"

using namespace Mekvora::Graphics;

namespace {

std::filesystem::path screensDir()
{
    if (const char* review = std::getenv("MEKVORA_REVIEW_DIR"); review && *review)
        return review;
    return MEKVORA_SCREENS_DIR;
}

void save(const QImage& image, const char* name)
{
    std::filesystem::create_directories(screensDir());
    image.save(QString::fromStdString((screensDir() / name).string()));
}

bool isBackground(QRgb p) { return qRed(p) > 245 && qGreen(p) > 245 && qBlue(p) > 245; }

// Waits until the view has painted at the size asked for.
QImage picture(OSGViewport* viewport)
{
    for (int i = 0; i < 50 && !viewport->isValid(); ++i)
        QTest::qWait(20);
    QApplication::processEvents();
    return viewport->grabFramebuffer();
}

dmsPassport* named(const char* name)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    for (dmsPassport* o : store->objectList.ToVector())
        if (o->GetName() == name)
            return o;
    return nullptr;
}

class ViewportGlTest : public FrameFixture {};

}  // namespace

TEST_F(ViewportGlTest, AnOpenGLContextExistsAndAnEmptySceneFitsTheUnitSquareToTheAspect)
{
    startQt();
    ASSERT_TRUE(OpenGLAvailable()) << "no OpenGL context: run the gl tests under Xvfb with Mesa";
    GraphicsWorkbench workbench;
    SetCurrentWorkbench(&workbench);
    {
        std::shared_ptr<SceneView> view = workbench.create_scene_view().lock();
        ASSERT_TRUE(view);
        ASSERT_NE(view->viewport(), nullptr);
        view->resize(800, 400);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        // The window's tool bar and status bar take their share: the drawing area is what is sized.
        view->resize(view->size() - view->viewport()->size() + QSize(800, 400));
        QApplication::processEvents();
        const QImage image = picture(view->viewport());
        ASSERT_EQ(image.size(), QSize(800, 400));
        double l, r, b, t;
        view->viewport()->ortho_window(l, r, b, t);
        EXPECT_NEAR(l, -1, 1e-9);
        EXPECT_NEAR(r, 1, 1e-9);
        EXPECT_NEAR(b, -0.5, 1e-9);
        EXPECT_NEAR(t, 0.5, 1e-9);
        // An empty scene: the white background everywhere but in the orientation triad's corner.
        for (int y = 0; y < image.height(); y += 37) {
            for (int x = 0; x < image.width(); x += 41) {
                if (x < image.width() - 100 || y >= 100) {
                    ASSERT_TRUE(isBackground(image.pixel(x, y))) << x << "," << y;
                }
            }
        }
        view->close();
    }
    SetCurrentWorkbench(nullptr);
}

TEST_F(ViewportGlTest, ClosedViewsLeaveTheContainerAndAreDeletedAfterTheirCloseEvent)
{
    startQt();
    GraphicsWorkbench workbench;
    SetCurrentWorkbench(&workbench);
    SceneViewContainer& views = workbench.scene_views();
    std::weak_ptr<SceneView> a = workbench.create_scene_view();
    std::weak_ptr<SceneView> b = workbench.create_scene_view();
    EXPECT_EQ(views.current_view(), b.lock().get());
    SceneView* first = a.lock().get();
    emit first->activated(first);
    EXPECT_EQ(views.current_view(), first);
    QPointer<SceneView> guard(first);
    first->show();
    first->close();
    // Out of the container at once, deleted only once its close event is over.
    EXPECT_TRUE(a.expired());
    ASSERT_EQ(views.views().size(), 1u);
    EXPECT_EQ(views.current_view(), b.lock().get());
    EXPECT_FALSE(guard.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    b.lock()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(views.views().empty());
    EXPECT_EQ(views.current_view(), nullptr);
    EXPECT_TRUE(b.expired());
    SetCurrentWorkbench(nullptr);
}

TEST_F(ViewportGlTest, TheFourBarIsDrawnHighlightedAndMovedByARun)
{
    ru::install_kernel_session_factory();  // solids need the kernel, as in the program
    MakeFrame();
    ASSERT_TRUE(OpenGLAvailable());
    OpenThroughMenu(ExampleCopy("fourbar-solids.mlr"));
    ASSERT_EQ(shell->DocumentCount(), 1u) << OutputText();
    auto* view = frame->findChild<SceneView*>();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->viewport(), nullptr);
    QMdiSubWindow* sub =
        frame->mdiClient()->subWindowList().isEmpty() ? nullptr : frame->mdiClient()->subWindowList().front();
    ASSERT_NE(sub, nullptr);
    frame->resize(1600, 1000);
    QApplication::processEvents();
    // The project view fills the frame's window area: the frame is sized so that the view gets 800 x 600.
    for (int i = 0; i < 3 && view->viewport()->size() != QSize(800, 600); ++i) {
        frame->resize(frame->size() - view->viewport()->size() + QSize(800, 600));
        QApplication::processEvents();
    }
    ASSERT_EQ(view->viewport()->size(), QSize(800, 600));
    OSGViewport* viewport = view->viewport();
    view->toggle_display_mode(true);          // solids drawn filled (a new view draws wireframes)
    viewport->show_coordinate_system(false);  // the model alone: no orientation triad in the corner
    viewport->fit_in();
    const QImage first = picture(viewport);
    ASSERT_EQ(first.size(), QSize(800, 600));
    save(first, "fourbar-solids-800x600.png");

    // A uniform background at the corners and along the border band of the fit (the fit leaves 5 % on each side).
    for (const QPoint& p : {QPoint(1, 1), QPoint(798, 1), QPoint(1, 598), QPoint(798, 598)})
        EXPECT_TRUE(isBackground(first.pixel(p))) << p.x() << "," << p.y();
    // The model alone (labels and pictograms filtered out for this view): no silhouette pixel within 4 % of the
    // border, the fit leaving 5 % around the model on its wider side.
    // The screen-sized glyphs of points, vectors and nodes (groups 0 to 2) keep their pixel size whatever the
    // fit, so the band is checked on the rest of the model.
    ViewportSettings& settings = view->settings();
    // The joint and force drawings (model groups 16 and 17: links, screen-sized arrows, the spring up to its
    // anchor) are not part of the fit, so they are left out here as the fit leaves them out.
    const auto view_masks = settings.traversal_masks;
    settings.traversal_masks[0] = settings.traversal_masks[2] = 0;
    settings.traversal_masks[1] = 0xFFFCFFFFu;
    MekvoraScene& scene = CurrentGraphicsWorkbench()->scene();
    std::vector<osg::Node::NodeMask> glyphMasks;
    for (unsigned k = 0; k < 3; ++k) {
        glyphMasks.push_back(scene.group(MekvoraScene::Model, k)->getNodeMask());
        scene.group(MekvoraScene::Model, k)->setNodeMask(0);
    }
    viewport->update();
    const QImage model = picture(viewport);
    for (unsigned k = 0; k < 3; ++k)
        scene.group(MekvoraScene::Model, k)->setNodeMask(glyphMasks[k]);
    int inBand = 0;
    for (int y = 0; y < model.height(); ++y)
        for (int x = 0; x < model.width(); ++x)
            inBand += (x < 32 || x >= 768 || y < 24 || y >= 576) && !isBackground(model.pixel(x, y));
    EXPECT_EQ(inBand, 0);
    // The labels alone: every label inside the view (none touches the outer ring of pixels).
    settings.traversal_masks[0] = view_masks[0];
    settings.traversal_masks[1] = 0;
    viewport->update();
    const QImage labels = picture(viewport);
    int labelPixels = 0, onEdge = 0;
    for (int y = 0; y < labels.height(); ++y)
        for (int x = 0; x < labels.width(); ++x)
            if (!isBackground(labels.pixel(x, y))) {
                ++labelPixels;
                onEdge += x == 0 || y == 0 || x == labels.width() - 1 || y == labels.height() - 1;
            }
    EXPECT_GT(labelPixels, 100);
    EXPECT_EQ(onEdge, 0);
    settings.traversal_masks = view_masks;
    viewport->update();
    ASSERT_EQ(picture(viewport), first);
    // Each cylinder's silhouette covers its projected axis.
    for (const char* rod : {"crankRod", "couplerRod", "rockerRod"}) {
        auto* solid = dynamic_cast<dmsSolid*>(named(rod));
        ASSERT_NE(solid, nullptr) << rod;
        const CoordinateFrame& f = solid->get_LSK_in_SKP();
        const Vector3 z = f.axes.column(2);
        Vector3 top;
        for (double s : {0.25, 0.5, 0.75}) {
            (void)top;
            const Vector3 p = f.origin + z * (s * static_cast<dmsCylinder*>(solid)->height);
            const QPointF at = viewport->project(osg::Vec3d(p.x, p.y, p.z));
            ASSERT_TRUE(first.rect().contains(at.toPoint())) << rod;
            EXPECT_FALSE(isBackground(first.pixel(at.toPoint()))) << rod << " at " << s;
        }
    }
    // Each joint pictogram within 3 px of its projected point (the image's top-left corner sits there).
    for (const char* joint : {"crankPin", "couplerPin", "ball", "rockerPin"}) {
        auto* drawing = dynamic_cast<JointDrawObject*>(dynamic_cast<dmsImage*>(named(joint))->DrawObject());
        ASSERT_NE(drawing, nullptr) << joint;
        const osg::Vec3d anchor = drawing->pictogram.transform->getMatrix().getTrans();
        const QPointF at = viewport->project(anchor);
        bool found = false;
        for (int dy = 0; dy <= 6 && !found; ++dy)
            for (int dx = 0; dx <= 6 && !found; ++dx) {
                const QPoint p = at.toPoint() + QPoint(dx - 3 + 3, dy - 3 + 3);
                found = first.rect().contains(p) && !isBackground(first.pixel(p));
            }
        EXPECT_TRUE(found) << joint;
    }

    // Selecting the crank pin paints the link pure red and lights up both bodies; clearing restores the picture.
    auto* crankPin = named("crankPin");
    shell->Broadcast(6047, 0, reinterpret_cast<std::intptr_t>(crankPin));
    auto* pinDrawing = dynamic_cast<JointDrawObject*>(dynamic_cast<dmsImage*>(crankPin)->DrawObject());
    ASSERT_TRUE(pinDrawing->highlighted);
    auto* crankRod = dynamic_cast<SolidDrawObject*>(dynamic_cast<dmsImage*>(named("crankRod"))->DrawObject());
    ASSERT_NE(crankRod, nullptr);
    EXPECT_TRUE(crankRod->highlighted);  // the crank is the pin's second body: lit in green
    const QImage lit = picture(viewport);
    save(lit, "fourbar-solids-highlight-800x600.png");
    int red = 0;
    for (int y = 0; y < lit.height(); ++y)
        for (int x = 0; x < lit.width(); ++x)
            red += lit.pixel(x, y) == qRgb(255, 0, 0);
    EXPECT_GT(red, 10);
    shell->Broadcast(6050, 0, 0);
    EXPECT_FALSE(pinDrawing->highlighted);
    const QImage back = picture(viewport);
    save(back, "fourbar-solids-restored-800x600.png");
    int differing = 0;
    QRect where;
    for (int y = 0; y < back.height(); ++y)
        for (int x = 0; x < back.width(); ++x)
            if (back.pixel(x, y) != first.pixel(x, y)) {
                ++differing;
                where |= QRect(x, y, 1, 1);
            }
    EXPECT_EQ(differing, 0) << where.x() << "," << where.y() << " " << where.width() << "x" << where.height();

    // A run moves the links: the picture changes where they moved.
    frame->action(1201)->trigger();
    ASSERT_TRUE(frame->action(1204)->isEnabled());
    frame->action(1204)->trigger();
    EXPECT_EQ(shell->RunState(), 1);
    const QImage after = picture(viewport);
    save(after, "fourbar-solids-after-run-800x600.png");
    int changed = 0;
    for (int y = 0; y < after.height(); y += 2)
        for (int x = 0; x < after.width(); x += 2)
            changed += after.pixel(x, y) != first.pixel(x, y);
    EXPECT_GT(changed, 50);
}

// The same run on a worker thread: the drawing is brought up to date when the run ends.
TEST_F(ViewportGlTest, ARunOnAWorkerMovesTheDrawingWhenItEnds)
{
    ru::install_kernel_session_factory();
    SetBackgroundThreadsEnabledForTesting(true);
    MakeFrame();
    OpenThroughMenu(ExampleCopy("fourbar-solids.mlr"));
    ASSERT_EQ(shell->DocumentCount(), 1u) << OutputText();
    auto* view = frame->findChild<SceneView*>();
    ASSERT_TRUE(view && view->viewport());
    const QImage before = picture(view->viewport());
    auto* crankRod = dynamic_cast<dmsSolid*>(named("crankRod"));
    ASSERT_NE(crankRod, nullptr);
    const osg::Matrixd placedBefore =
        dynamic_cast<SolidDrawObject*>(crankRod->DrawObject())->face_transform->getMatrix();
    frame->action(1201)->trigger();
    frame->action(1204)->trigger();
    EXPECT_EQ(shell->RunState(), 1);
    const osg::Matrixd placedAfter =
        dynamic_cast<SolidDrawObject*>(crankRod->DrawObject())->face_transform->getMatrix();
    // The crank turned about the pin at the origin: its axis changed, its first point stayed.
    EXPECT_NE(placedAfter, placedBefore);
    EXPECT_NEAR((placedAfter.getTrans() - placedBefore.getTrans()).length(), 0.0, 1e-6);
    const QImage after = picture(view->viewport());
    int changed = 0;
    for (int y = 0; y < after.height(); y += 2)
        for (int x = 0; x < after.width(); x += 2)
            changed += after.pixel(x, y) != before.pixel(x, y);
    EXPECT_GT(changed, 50);
    SetBackgroundThreadsEnabledForTesting(false);
}

// A long run on a worker: the drawing follows it while it goes (the worker waits at a pause point while the
// draw objects read the model), and stopping it leaves the frame in its edit-ready state.
TEST_F(ViewportGlTest, ARunOnAWorkerMovesTheDrawingWhileItGoes)
{
    ru::install_kernel_session_factory();
    SetBackgroundThreadsEnabledForTesting(true);
    MakeFrame();
    OpenThroughMenu(ExampleCopy("fourbar-solids.mlr"));
    ASSERT_EQ(shell->DocumentCount(), 1u) << OutputText();
    auto* crankRod = dynamic_cast<dmsSolid*>(named("crankRod"));
    ASSERT_NE(crankRod, nullptr);
    auto* drawn = dynamic_cast<SolidDrawObject*>(crankRod->DrawObject());
    ASSERT_NE(drawn, nullptr);
    const osg::Matrixd placedBefore = drawn->face_transform->getMatrix();
    frame->action(1201)->trigger();
    auto* dynamics = dynamic_cast<dmsComDynamics*>(named("comDynamics"));
    ASSERT_NE(dynamics, nullptr);
    dynamics->params.interval = 1000.0;
    dynamics->params.step = dynamics->params.constantStep = 0.0005;

    int movedDuringRun = 0;
    int probes = 0;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        ++probes;
        const BackgroundTask* task = BackgroundTask::Current();
        if (task && task->UsesThread() && !task->Finished() && drawn->face_transform->getMatrix() != placedBefore)
            ++movedDuringRun;
        // Stopped once the drawing has moved a few times, or after about four seconds.
        if (movedDuringRun >= 3 || probes >= 200)
            frame->OnFrameCommand(1212);
    });
    probe.start(20);
    frame->action(1204)->trigger();
    probe.stop();
    EXPECT_GE(movedDuringRun, 3);
    EXPECT_EQ(shell->RunState(), 1);
    SetBackgroundThreadsEnabledForTesting(false);
}

// A chassis box of 3.6 x 1.5 x 0.6 m about (4, 0, 0.8), seen from each standard view about the origin, filled,
// without labels, pictograms and glyphs. The view's eye stands one unit before the origin, so from the right (+x)
// and in the isometric view the whole box lies nearer to the viewer than the eye: an orthographic view shows it all
// the same. The box is convex, so the projections of its centre and of the points halfway from the centre to its
// eight corners lie on its silhouette: each is drawn.
TEST_F(ViewportGlTest, EveryStandardViewShowsTheWholeModelThoughPartOfItLiesBeforeTheEye)
{
    ru::install_kernel_session_factory();
    MakeFrame();
    ASSERT_TRUE(OpenGLAvailable());
    const std::filesystem::path model = dir.path() / "chassis.mlr";
    std::ofstream(model) << "set units = SI;\n"
                            "body ground = body();\n"
                            "body car = body();\n"
                            "point chassisCentre = point(4 [m], 0 [m], 0.8 [m]);\n"
                            "node chassisNode = node(chassisCentre, 0, 0, 0);\n"
                            "solid chassis = box(chassisNode, 3.6 [m], 1.5 [m], 0.6 [m]);\n"
                            "body car < (chassisCentre, chassisNode, chassis);\n"
                            "set ground = ground;\n";
    OpenThroughMenu(model.string());
    ASSERT_EQ(shell->DocumentCount(), 1u) << OutputText();
    auto* view = frame->findChild<SceneView*>();
    ASSERT_NE(view, nullptr);
    OSGViewport* viewport = view->viewport();
    ASSERT_NE(viewport, nullptr);
    frame->resize(1600, 1000);
    QApplication::processEvents();
    for (int i = 0; i < 3 && viewport->size() != QSize(800, 600); ++i) {
        frame->resize(frame->size() - viewport->size() + QSize(800, 600));
        QApplication::processEvents();
    }
    ASSERT_EQ(viewport->size(), QSize(800, 600));
    view->toggle_display_mode(true);
    viewport->show_coordinate_system(false);
    ViewportSettings& settings = view->settings();
    const auto names = settings.traversal_masks[0];
    settings.traversal_masks[0] = settings.traversal_masks[2] = 0;
    MekvoraScene& scene = CurrentGraphicsWorkbench()->scene();
    for (unsigned k = 0; k < 3; ++k)
        scene.group(MekvoraScene::Model, k)->setNodeMask(0);

    const osg::Vec3d centre(4, 0, 0.8), half(1.8, 0.75, 0.3);
    std::vector<osg::Vec3d> inside{centre};
    for (int sx : {-1, 1})
        for (int sy : {-1, 1})
            for (int sz : {-1, 1})
                inside.push_back(centre + osg::Vec3d(sx * half.x(), sy * half.y(), sz * half.z()) * 0.5);
    const struct {
        int view;
        const char* name;
    } views[] = {{Front, "front"}, {Back, "back"},     {Left, "left"},          {Right, "right"},
                 {Top, "top"},     {Bottom, "bottom"}, {Isometric, "isometric"}};
    for (const auto& v : views) {
        viewport->set_projection(v.view);
        viewport->fit_in();
        viewport->update();
        const QImage image = picture(viewport);
        save(image, (std::string("chassis-") + v.name + "-800x600.png").c_str());
        for (const osg::Vec3d& p : inside) {
            const QPoint at = viewport->project(p).toPoint();
            ASSERT_TRUE(image.rect().contains(at)) << v.name;
            EXPECT_FALSE(isBackground(image.pixel(at)))
                << v.name << ": the chassis at (" << p.x() << ", " << p.y() << ", " << p.z() << ") is not drawn";
        }
        // The surface point under the cursor over a point q inside the box (off its faces' diagonals): where the
        // ray towards the viewer leaves the box, q + t w with w the direction to the viewer and t the least of
        // (half_i - sign(w_i) (q - centre)_i) / |w_i|.
        const osg::Vec3d w = viewport->rotation().inverse() * osg::Vec3d(0, 0, 1);
        const osg::Vec3d off(0.37 * half.x(), 0.21 * half.y(), 0.13 * half.z());
        double exit = 1e300;
        for (int i = 0; i < 3; ++i)
            if (std::abs(w[i]) > 1e-9)
                exit = std::min(exit, (half[i] - std::copysign(1.0, w[i]) * off[i]) / std::abs(w[i]));
        const osg::Vec3d expected = centre + off + w * exit;
        const osg::Vec3d hit = viewport->point_under_cursor(viewport->project(centre + off));
        EXPECT_NEAR((hit - expected).length(), 0, 0.01)
            << v.name << ": picked (" << hit.x() << ", " << hit.y() << ", " << hit.z() << "), the chassis' face at ("
            << expected.x() << ", " << expected.y() << ", " << expected.z() << ")";
    }

    // The names, drawn or not over the rest of the view: those of the chassis' point, node and solid start at its
    // centre, nearer to the viewer than the eye in the right and the isometric view, and show there as in front.
    for (unsigned k = 0; k < 3; ++k)
        scene.group(MekvoraScene::Model, k)->setNodeMask(~0u);
    for (int v : {Front, Right, Isometric}) {
        viewport->set_projection(v);
        viewport->fit_in();
        settings.traversal_masks[0] = 0;
        viewport->update();
        const QImage without = picture(viewport);
        settings.traversal_masks[0] = names;
        viewport->update();
        const QImage with = picture(viewport);
        const QPoint at = viewport->project(centre).toPoint();
        int ink = 0;
        for (int y = at.y() - 60; y <= at.y() + 40; ++y)
            for (int x = at.x() - 100; x <= at.x() + 150; ++x)
                ink += with.rect().contains(x, y) && with.pixel(x, y) != without.pixel(x, y);
        EXPECT_GT(ink, 30) << "view " << v << ": no name near the chassis' centre";
    }
}
