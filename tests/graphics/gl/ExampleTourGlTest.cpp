// A new user's tour of the 3-D view on a real OpenGL context: the bundled examples opened through the menu and
// fitted at 1366 x 768 and 1920 x 1080 (pictures for review), each point, node, joint pictogram, solid and spring
// end drawn where the model puts it and the whole model inside the fitted view; the fit of an empty model, of one
// point, of a model 1e4 m across and of one 1e-4 m across, also in a view of 300 x 200; a click on empty space
// and the turn about the point under the cursor, which the project frame's pick-only axes must not catch; and the
// selected solid deleted.
#include <gtest/gtest.h>

#include <QtWidgets>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "contact/elements/ContactTemplates.h"
#include "contact/elements/SurfaceElements.h"
#include "geometry/construction/Node.h"
#include "geometry/construction/Point.h"
#include "geometry/ru/KernelSessionFactory.h"
#include "geometry/solids/Solid.h"
#include "geometry/solids/SolidPrimitives.h"
#include "model/core/RealTimePacing.h"
#include "graphics/DrawObjects.h"
#include "graphics/ForceDrawing.h"
#include "graphics/GraphicsWorkbench.h"
#include "graphics/SceneView.h"
#include "mechanics/joints/dmsJoint.h"
#include "model/core/dmsObjectStore.h"
#include "shell/MekvoraDoc.h"
#include "project/ResultsHistory.h"
#include "shell/results/ResultCommands.h"
#include "shell/vdManager_5s.h"
#include "tests/graphics/gl/GlViews.h"
#include "tests/shell/platform/FrameFixture.h"

using namespace Mekvora::Graphics;

namespace {

// Whether a pixel within radius of at (a projected point) is not background.
bool inkNear(const QImage& image, QPointF at, int radius)
{
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const QPoint p = at.toPoint() + QPoint(dx, dy);
            if (image.rect().contains(p) && !GlTest::blank(image.pixel(p)))
                return true;
        }
    return false;
}

// The pixels of a picture that are not background, the orientation triad's corner left out.
int inkCount(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += !(x >= image.width() - 100 && y < 100) && !GlTest::blank(image.pixel(x, y));
    return n;
}

void save(const QImage& image, const std::string& name)
{
    std::filesystem::create_directories(GlTest::screens());
    image.save(QString::fromStdString((GlTest::screens() / name).string()));
}

osg::Vec3d toOsg(const Vector3& v) { return {v.x, v.y, v.z}; }

// A place of the model to find drawn: the object's name and its point in the scene.
struct Place {
    std::string name;
    osg::Vec3d at;
};

// The places the current store's objects are drawn at, read from the model: points and nodes at their
// positions, solids at the origins of their frames, joints' pictograms at the mean of their attachment points,
// springs at both ends (a pictogram's place is kept in single precision). A drawing that is not where its model object
// is fails the check here.
std::vector<Place> ModelPlaces()
{
    std::vector<Place> places;
    for (dmsPassport* o : dmsObjectStore::Current()->objectList.ToVector()) {
        auto* image = dynamic_cast<dmsImage*>(o);
        auto* drawing = image ? dynamic_cast<DrawObjectCommon*>(image->DrawObject()) : nullptr;
        if (!drawing || !drawing->attached)
            continue;
        const std::string name = o->GetName();
        if (auto* p = dynamic_cast<BasePoint*>(o)) {
            places.push_back({name, toOsg(p->PositionRef())});
        } else if (auto* n = dynamic_cast<dmsNode*>(o)) {
            places.push_back({name, toOsg(n->get_LSK_in_SKP().origin)});
        } else if (auto* s = dynamic_cast<dmsSolid*>(o)) {
            const osg::Vec3d origin = toOsg(s->get_LSK_in_SKP().origin);
            if (auto* d = dynamic_cast<SolidDrawObject*>(drawing))
                EXPECT_LT((d->face_transform->getMatrix().getTrans() - origin).length(), 1e-9) << name;
            places.push_back({name, origin});
        } else if (auto* j = dynamic_cast<dmsJointConstraint*>(o)) {
            const auto& points = j->Attachments();
            if (points.empty())
                continue;
            osg::Vec3d mean;
            for (const AttachmentPoint& a : points)
                mean += toOsg(a.Resolve(nullptr).origin);
            mean /= static_cast<double>(points.size());
            auto* joint = dynamic_cast<JointDrawObject*>(drawing);
            EXPECT_NE(joint, nullptr) << name;
            if (joint)
                EXPECT_LT((joint->pictogram.transform->getMatrix().getTrans() - mean).length(), 1e-6) << name;
            places.push_back({name, mean});
        } else if (auto* spring = dynamic_cast<TwoBodyForceDrawObject*>(drawing)) {
            places.push_back({name + " first end", spring->link.first_end->getMatrix().getTrans()});
            places.push_back({name + " second end", spring->link.second_end->getMatrix().getTrans()});
        }
    }
    return places;
}

class ExampleTourGlTest : public FrameFixture {
protected:
    SceneView* Open(const std::string& path)
    {
        ru::install_kernel_session_factory();
        RegisterContactTemplates();
        RegisterContactElements();
        MakeFrame();
        EXPECT_TRUE(OpenGLAvailable());
        OpenThroughMenu(path);
        EXPECT_EQ(shell->DocumentCount(), 1u) << OutputText();
        return frame->findChild<SceneView*>();
    }
    std::string Write(const std::string& name, const std::string& text)
    {
        const auto file = dir.path() / name;
        std::ofstream(file) << text;
        return fromUtf8(file.string());
    }
    // The view sized, fitted and painted.
    QImage Fitted(SceneView* view, QSize size)
    {
        EXPECT_TRUE(GlTest::sizeView(frame, view, size)) << size.width();
        view->viewport()->fit_in();
        return Painted(view);
    }
    static QImage Painted(SceneView* view)
    {
        GlTest::waitForContext(view->viewport());
        view->viewport()->repaint();
        return view->viewport()->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    }
    void Close()
    {
        TearDown();
        shell.reset();
    }
};

// A body with one box of the given size (x, y, z) about a node at (x0, y0, 0).
std::string BoxModel(const char* name, double x0, double y0, double sx, double sy, double sz)
{
    char text[800];
    std::snprintf(text, sizeof text,
                  "set modelName = \"%s\";\nset units = SI;\nbody base = body();\n"
                  "point c = point(%.17g [m], %.17g [m], 0 [m]);\nnode n = node(c, 0 [rad], 0 [rad], 0 [rad]);\n"
                  "solid slab = box(n, %.17g [m], %.17g [m], %.17g [m]);\nbody base < (c, n, slab);\n"
                  "set ground = base;\n",
                  name, x0, y0, sx, sy, sz);
    return text;
}

}  // namespace

TEST_F(ExampleTourGlTest, EveryExampleIsDrawnWhereItsModelPutsItAndTheFitShowsAllOfIt)
{
    // The media examples are photographed by their own tests; these are the mechanisms.
    for (const char* example : {"pendulum.mlr", "fourbar.mlr", "fourbar-solids.mlr", "contact-ball.mlr"}) {
        SCOPED_TRACE(example);
        SceneView* view = Open(ExampleCopy(example));
        ASSERT_NE(view, nullptr);
        OSGViewport* viewport = view->viewport();
        for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
            SCOPED_TRACE(size.width());
            const QImage picture = Fitted(view, size);
            ASSERT_EQ(picture.size(), size);
            save(picture, std::string("tour-") + example + "-" + std::to_string(size.width()) + "x" +
                              std::to_string(size.height()) + ".png");
            EXPECT_GT(inkCount(picture), 500);
            const std::vector<Place> places = ModelPlaces();
            EXPECT_GE(places.size(), 3u);
            // The fit makes the window at least 1.1 times the model's bounds on both axes, so every place of
            // the model lies at least (1 - 1 / 1.1) / 2 of the view's width and height inside its borders.
            const double mx = size.width() * (1 - 1 / 1.1) / 2 - 1, my = size.height() * (1 - 1 / 1.1) / 2 - 1;
            for (const Place& place : places) {
                const QPointF on = viewport->project(place.at);
                EXPECT_TRUE(inkNear(picture, on, 3)) << place.name << " not drawn at " << on.x() << "," << on.y();
                EXPECT_GT(on.x(), mx) << place.name;
                EXPECT_LT(on.x(), size.width() - mx) << place.name;
                EXPECT_GT(on.y(), my) << place.name;
                EXPECT_LT(on.y(), size.height() - my) << place.name;
            }
        }
        Close();
    }
}

// The fit of models of no extent and of extreme sizes, at 1366 x 768 and in a view of 300 x 200: the window the
// fit rule gives (centre of the bounds, 1.1 times their extent but at least 0.0011, widened to the view's
// aspect), and the model drawn in it.
TEST_F(ExampleTourGlTest, TheFitShowsAnEmptyModelOnePointAHugeAndATinyModel)
{
    struct Case {
        const char* name;
        std::string text;
        osg::Vec3d centre;     // of the model's bounds
        double width, height;  // the bounds' extent (0 for no model)
    };
    const Case cases[] = {
        {"empty", "set modelName = \"empty\";\nset units = SI;\n", {0, 0, 0}, 0, 0},
        {"one-point",
         "set modelName = \"one\";\nset units = SI;\npoint p = point(3 [m], 2 [m], 1 [m]);\n",
         {3, 2, 1},
         0,
         0},
        {"huge", BoxModel("huge", 5000, 5000, 10000, 5000, 100), {5000, 5000, 0}, 10000, 5000},
        {"tiny", BoxModel("tiny", 0.001, 0.001, 1e-4, 5e-5, 1e-5), {0.001, 0.001, 0}, 1e-4, 5e-5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneView* view = Open(Write(std::string(c.name) + ".mlr", c.text));
        ASSERT_NE(view, nullptr);
        OSGViewport* viewport = view->viewport();
        for (const QSize size : {QSize(1366, 768), QSize(300, 200)}) {
            SCOPED_TRACE(size.width());
            const QImage picture = Fitted(view, size);
            ASSERT_EQ(picture.size(), size);
            save(picture, std::string("fit-") + c.name + "-" + std::to_string(size.width()) + "x" +
                              std::to_string(size.height()) + ".png");
            // The window by the fit rule: W and H 1.1 times the extent (1 x 1 without one), the larger
            // relative to the aspect kept, the other widened.
            double W = 1, H = 1;
            if (c.width > 0 || c.height > 0) {
                W = std::max(c.width, 0.001) * 1.1;
                H = std::max(c.height, 0.001) * 1.1;
            }
            const double a = double(size.width()) / size.height();
            if (a > W / H)
                W = a * H;
            else
                H = W / a;
            double l, r, b, t;
            viewport->ortho_window(l, r, b, t);
            const QPointF middle = viewport->project(c.centre);
            EXPECT_NEAR(r - l, W, W * 1e-5);
            EXPECT_NEAR(t - b, H, H * 1e-5);
            EXPECT_NEAR(middle.x(), size.width() / 2.0, 0.5);
            EXPECT_NEAR(middle.y(), size.height() / 2.0, 0.5);
            // Drawn: the model's centre, and for the boxes their four corners seen from the front.
            if (c.width > 0 || c.height > 0 || std::string(c.name) == "one-point")
                EXPECT_TRUE(inkNear(picture, middle, 2));
            for (const double sx : {-0.5, 0.5})
                for (const double sy : {-0.5, 0.5}) {
                    if (c.width == 0)
                        continue;
                    const QPointF corner = viewport->project(c.centre + osg::Vec3d(sx * c.width, sy * c.height, 0));
                    EXPECT_TRUE(picture.rect().contains(corner.toPoint())) << corner.x() << "," << corner.y();
                    EXPECT_TRUE(inkNear(picture, corner, 2)) << corner.x() << "," << corner.y();
                }
        }
        Close();
    }
}

// A click where nothing is drawn selects nothing and the turn about the point under the cursor turns about a
// point of what is drawn there. The project frame keeps an undrawn copy of its axes for picking: it must be picked
// at the size its drawn axes have (70 pixels), not at one unit to the metre whatever the zoom, which in the
// four-bar reached 400 pixels into empty space and in a model a tenth of a millimetre across put the turning
// point a metre before the model, so that the first turn threw the model out of the view.
TEST_F(ExampleTourGlTest, EmptySpaceAndTheTurnAboutTheCursorDoNotCatchTheProjectFramesPickOnlyAxes)
{
    SceneView* view = Open(ExampleCopy("fourbar-solids.mlr"));
    ASSERT_NE(view, nullptr);
    OSGViewport* viewport = view->viewport();
    Fitted(view, QSize(1366, 768));
    GraphicsWorkbench* workbench = CurrentGraphicsWorkbench();
    ASSERT_NE(workbench, nullptr);
    // Along the project frame's x and y axes, 150 pixels and more from its origin: nothing is drawn there.
    const QPointF origin = viewport->project({0, 0, 0});
    for (const QPointF offset : {QPointF(250, 0), QPointF(150, 0), QPointF(0, -300), QPointF(380, 8)}) {
        const QPointF at = origin + offset;
        viewport->select_at(at);
        EXPECT_EQ(workbench->selected_object, nullptr)
            << offset.x() << "," << offset.y() << ": " << workbench->selected_object->GetName();
        EXPECT_TRUE(viewport->candidates_at(at).empty()) << offset.x() << "," << offset.y();
        // No surface there: the point in the screen's plane through the centre (the scene's z = 0).
        EXPECT_NEAR(viewport->point_under_cursor(at).z(), 0.0, 1e-9) << offset.x() << "," << offset.y();
    }
    // On the drawn axes the project frame is still picked (its x axis, or the frame's own pick-only copy).
    viewport->select_at(origin + QPointF(35, 0));
    ASSERT_NE(workbench->selected_object, nullptr);
    EXPECT_NE(workbench->selected_object->GetName().find("project"), std::string::npos)
        << workbench->selected_object->GetName();
    Close();

    // A box 0.1 mm across and 0.01 mm thick about (1, 1, 0) mm, shaded: the point under the cursor is on its
    // front face, z = 0.005 mm, and turning about it keeps the box in the view.
    view = Open(Write("tiny.mlr", BoxModel("tiny", 0.001, 0.001, 1e-4, 5e-5, 1e-5)));
    ASSERT_NE(view, nullptr);
    viewport = view->viewport();
    view->toggle_display_mode(true);
    Fitted(view, QSize(1366, 768));
    const QPointF at = viewport->project({0.00098, 0.00101, 0});
    const osg::Vec3d pivot = viewport->point_under_cursor(at);
    EXPECT_NEAR(pivot.z(), 5e-6, 1e-9);
    EXPECT_NEAR(pivot.x(), 0.00098, 1e-9);
    EXPECT_NEAR(pivot.y(), 0.00101, 1e-9);
    auto mouse = [&](QEvent::Type type, QPointF p, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, p, viewport->mapToGlobal(p), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    };
    view->mode_manager()->set_current_mode(SceneView::RotateAroundCursor);
    mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, at + QPointF(60, 35), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, at + QPointF(60, 35), Qt::LeftButton, Qt::NoButton);
    const QImage turned = Painted(view);
    save(turned, "tiny-box-turned-about-the-cursor.png");
    const QPointF centre = viewport->project({0.001, 0.001, 0});
    EXPECT_TRUE(QRectF(0, 0, 1366, 768).contains(centre)) << centre.x() << "," << centre.y();
    EXPECT_TRUE(inkNear(turned, centre, 3)) << centre.x() << "," << centre.y();
    EXPECT_LT((viewport->project(pivot) - at).manhattanLength(), 1.0);
}

// The selected solid deleted: the selection is gone, its drawing and its red highlight leave the picture, the rest
// of the model stays drawn, and a fit and a click on the place work on.
TEST_F(ExampleTourGlTest, ASolidDeletedWhileSelectedLeavesNoHighlightOrDrawing)
{
    SceneView* view = Open(ExampleCopy("fourbar-solids.mlr"));
    ASSERT_NE(view, nullptr);
    OSGViewport* viewport = view->viewport();
    Fitted(view, QSize(1366, 768));
    GraphicsWorkbench* workbench = CurrentGraphicsWorkbench();
    auto* rod = dynamic_cast<dmsSolid*>(GlTest::objectNamed("couplerRod"));
    ASSERT_NE(rod, nullptr);
    const CoordinateFrame f = rod->get_LSK_in_SKP();
    const QPointF on = viewport->project(toOsg(f.origin + f.axes.column(2) * 0.3));
    viewport->select_at(on);
    ASSERT_EQ(workbench->selected_object, rod);
    const auto red = [](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += !(x >= image.width() - 100 && y < 100) && image.pixel(x, y) == qRgb(255, 0, 0);
        return n;
    };
    EXPECT_GT(red(Painted(view)), 50);

    MekvoraDoc doc(vdManager_5s::Current());
    ASSERT_TRUE(doc.DeleteObject(rod, true));
    EXPECT_EQ(GlTest::objectNamed("couplerRod"), nullptr);
    EXPECT_EQ(workbench->selected_object, nullptr);
    EXPECT_EQ(workbench->highlighted(), nullptr);
    const QImage after = Painted(view);
    save(after, "fourbar-solids-selected-rod-deleted.png");
    EXPECT_EQ(red(after), 0);
    EXPECT_FALSE(inkNear(after, on, 1));
    for (const Place& place : ModelPlaces())
        EXPECT_TRUE(inkNear(after, viewport->project(place.at), 3)) << place.name;
    viewport->fit_in();
    viewport->select_at(on);
    Painted(view);
}

// At each frame the replay of a run announces, the frame before is drawn (the frame's windows hear of a frame after
// the listeners do): the coupler's rod where the model's restored state of that frame puts it.
struct SolidWatcher : BroadcastListener {
    void OnBroadcast(unsigned message, std::intptr_t, std::intptr_t) override
    {
        if (message != 6035 && message != 6036)
            return;
        QApplication::processEvents();
        const osg::Vec3d drawn = drawing->face_transform->getMatrix().getTrans();
        worst = std::max(worst, (drawn - toOsg(rod->get_LSK_in_SKP().origin)).length());
        places.push_back(drawn);
    }
    dmsSolid* rod = nullptr;
    SolidDrawObject* drawing = nullptr;
    double worst = 0;
    std::vector<osg::Vec3d> places;
};

// A run of the four-bar with solids played back: at every frame the rod is drawn where the model state of the
// frame puts it, the rod moves through the replay, and the last picture has it where the last frame put it.
TEST_F(ExampleTourGlTest, TheReplayDrawsTheSolidsWhereEachFrameLeavesThem)
{
    SceneView* view = Open(ExampleCopy("fourbar-solids.mlr"));
    ASSERT_NE(view, nullptr);
    vdresults::InstallResultCommands();
    Fitted(view, QSize(1366, 768));
    frame->action(1201)->trigger();
    ASSERT_TRUE(frame->action(1204)->isEnabled()) << OutputText();
    frame->action(1204)->trigger();
    ASSERT_NE(vdManager_5s::Current()->History(), nullptr) << OutputText();
    frame->action(1213)->trigger();
    ASSERT_TRUE(frame->action(1206)->isEnabled()) << OutputText();
    SolidWatcher watcher;
    watcher.rod = dynamic_cast<dmsSolid*>(GlTest::objectNamed("couplerRod"));
    ASSERT_NE(watcher.rod, nullptr);
    watcher.drawing =
        dynamic_cast<SolidDrawObject*>(static_cast<dmsImage*>(static_cast<dmsPassport*>(watcher.rod))->DrawObject());
    ASSERT_NE(watcher.drawing, nullptr);
    shell->AddBroadcastListener(&watcher);
    frame->action(1206)->trigger();
    shell->RemoveBroadcastListener(&watcher);
    ASSERT_GT(watcher.places.size(), 50u);
    EXPECT_LT(watcher.worst, 1e-9);
    EXPECT_GT((watcher.places.front() - watcher.places.back()).length(), 0.1) << "the rod did not move";
    const QImage last = Painted(view);
    save(last, "fourbar-solids-replay-end-1366x768.png");
    const CoordinateFrame f = watcher.rod->get_LSK_in_SKP();
    const double height = static_cast<dmsCylinder*>(watcher.rod)->height;
    EXPECT_TRUE(inkNear(last, view->viewport()->project(toOsg(f.origin + f.axes.column(2) * (0.25 * height))), 2));
}

// Each kind of object of the four-bar selected from the tree, then deleted: no drawing stays lit or selected, and
// the view fits and selects on.
TEST_F(ExampleTourGlTest, AnyObjectDeletedWhileSelectedFromTheTreeLeavesNothingLit)
{
    for (const char* name : {"crankPin", "holder", "B", "crankCm", "coupler", "anchor", "axis", "ball"}) {
        SCOPED_TRACE(name);
        SceneView* view = Open(ExampleCopy("fourbar-solids.mlr"));
        ASSERT_NE(view, nullptr);
        const QImage before = Fitted(view, QSize(1366, 768));
        dmsPassport* object = GlTest::objectNamed(name);
        ASSERT_NE(object, nullptr);
        shell->Broadcast(6047, 0, reinterpret_cast<std::intptr_t>(object));
        GraphicsWorkbench* workbench = CurrentGraphicsWorkbench();
        ASSERT_NE(workbench->highlighted(), nullptr);
        EXPECT_GT(GlTest::differing(before, Painted(view)), 50) << "the selection is not shown";
        MekvoraDoc doc(vdManager_5s::Current());
        ASSERT_TRUE(doc.DeleteObject(object, true));
        EXPECT_EQ(workbench->highlighted(), nullptr);
        EXPECT_EQ(workbench->selected_object, nullptr);
        for (dmsPassport* o : dmsObjectStore::Current()->objectList.ToVector())
            if (auto* image = dynamic_cast<dmsImage*>(o))
                if (auto* drawing = dynamic_cast<DrawObjectCommon*>(image->DrawObject()))
                    EXPECT_FALSE(drawing->highlighted) << o->GetName();
        const QImage after = Painted(view);
        int red = 0;
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width() - 100; ++x)
                red += after.pixel(x, y) == qRgb(255, 0, 0);
        EXPECT_EQ(red, 0);
        view->viewport()->fit_in();
        shell->Broadcast(6047, 0, reinterpret_cast<std::intptr_t>(GlTest::objectNamed("rocker")));
        EXPECT_NE(workbench->highlighted(), nullptr);
        Painted(view);
        Close();
    }
}

// The copied picture of the view is the picture the view shows: while an object is lit the other solids are drawn
// translucent, and the blending leaves an alpha below one in the frame buffer (so do the edges of labels), which
// the screen does not show. A copy that kept it came out paler or darker than the view wherever it is pasted, and
// the window's picture (the journal's) dark there; the copy is opaque, the same over white as over black, at the
// translucent slab as light as the view shows it, and the window's picture has the view's.
TEST_F(ExampleTourGlTest, TheCopiedPictureOfALitSolidModelIsOpaqueAsTheViewShowsIt)
{
    SceneView* view = Open(ExampleCopy("fourbar-solids.mlr"));
    ASSERT_NE(view, nullptr);
    view->toggle_display_mode(true);
    Fitted(view, QSize(800, 500));
    shell->Broadcast(6047, 0, reinterpret_cast<std::intptr_t>(GlTest::objectNamed("couplerRod")));
    const QImage shown = Painted(view);
    QGuiApplication::clipboard()->clear();
    view->action("action_CopyImage")->trigger();
    const QImage copied = QGuiApplication::clipboard()->image();
    ASSERT_EQ(copied.size(), QSize(800, 500));
    int translucent = 0;
    for (int y = 0; y < copied.height(); ++y)
        for (int x = 0; x < copied.width(); ++x)
            translucent += qAlpha(copied.pixel(x, y)) < 255;
    EXPECT_EQ(translucent, 0);
    const auto pasted = [&](Qt::GlobalColor under) {
        QImage page(copied.size(), QImage::Format_RGB32);
        page.fill(under);
        QPainter painter(&page);
        painter.drawImage(0, 0, copied);
        return page;
    };
    const QImage on_white = pasted(Qt::white), on_black = pasted(Qt::black);
    save(on_black, "fourbar-solids-lit-copy-on-black-800x500.png");
    EXPECT_EQ(GlTest::differing(on_white, on_black), 0);
    // The slab's middle, below its node's glyph: the grey slab at a third of its strength over the white.
    auto* slab = dynamic_cast<dmsSolid*>(GlTest::objectNamed("slab"));
    ASSERT_NE(slab, nullptr);
    const QPoint at =
        view->viewport()->project(toOsg(slab->get_LSK_in_SKP().origin) + osg::Vec3d(-0.6, 0, 0)).toPoint();
    const QRgb p = on_black.pixel(at);
    EXPECT_GT(qGray(p), 180) << qRed(p) << "," << qGreen(p) << "," << qBlue(p);
    EXPECT_LT(qGray(p), 250) << "the slab is not drawn there";
    // The picture of the window (as the journal takes it) shows the view as the view does.
    const QImage window = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint in_window = view->viewport()->mapTo(view, at);
    const QRgb w = window.pixel(in_window);
    EXPECT_LE(std::abs(qGray(w) - qGray(shown.pixel(at))), 8) << qRed(w) << "," << qGreen(w) << "," << qBlue(w);
    EXPECT_EQ(GlTest::differing(window.copy(QRect(view->viewport()->mapTo(view, QPoint(0, 0)), shown.size())), shown),
              0);
}

// Two views of one model side by side (a new view, then the windows tiled), one in the wireframe style from the
// front, one shaded from the isometric direction: each draws the whole model at its places, the two pictures
// differ, a selection lights the object in both, and closing one leaves the other drawing.
TEST_F(ExampleTourGlTest, TwoViewsOfOneModelKeepTheirOwnModesAndShowOneSelection)
{
    SceneView* first = Open(ExampleCopy("fourbar-solids.mlr"));
    ASSERT_NE(first, nullptr);
    frame->resize(1600, 1000);
    frame->action(1303)->trigger();
    QApplication::processEvents();
    const auto views = frame->findChildren<SceneView*>();
    ASSERT_EQ(views.size(), 2u);
    SceneView* second = views[0] == first ? views[1] : views[0];
    frame->action(1522)->trigger();
    QApplication::processEvents();
    second->toggle_display_mode(true);
    second->viewport()->set_projection(Isometric);
    for (SceneView* view : {first, second})
        view->viewport()->fit_in();
    EXPECT_EQ(first->display_mode(), 0);
    EXPECT_EQ(second->display_mode(), 1);
    const QImage a = Painted(first), b = Painted(second);
    save(a, "fourbar-solids-two-views-front-wire.png");
    save(b, "fourbar-solids-two-views-isometric-shaded.png");
    const auto red = [](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width() - 100; ++x)
                n += image.pixel(x, y) == qRgb(255, 0, 0);
        return n;
    };
    const std::vector<Place> places = ModelPlaces();
    for (SceneView* view : {first, second}) {
        const QImage& picture = view == first ? a : b;
        for (const Place& place : places)
            EXPECT_TRUE(inkNear(picture, view->viewport()->project(place.at), 3))
                << place.name << (view == first ? " in the first view" : " in the second view");
        EXPECT_EQ(red(picture), 0);
    }
    EXPECT_GT(GlTest::differing(a.scaled(200, 200), b.scaled(200, 200)), 1000);
    shell->Broadcast(6047, 0, reinterpret_cast<std::intptr_t>(GlTest::objectNamed("couplerRod")));
    EXPECT_GT(red(Painted(first)), 30);
    EXPECT_GT(red(Painted(second)), 30);
    QWidget* window = second;
    while (window && !qobject_cast<QMdiSubWindow*>(window))
        window = window->parentWidget();
    ASSERT_NE(window, nullptr);
    window->close();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(frame->findChildren<SceneView*>().size(), 1u);
    const QImage after = Painted(first);
    for (const Place& place : places)
        EXPECT_TRUE(inkNear(after, first->viewport()->project(place.at), 3)) << place.name;
}
