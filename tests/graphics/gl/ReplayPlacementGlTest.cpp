// The replay of a run's results in the real frame: a pendulum link with its mass marker, run for 1 s and
// replayed. At every frame the replay shows, the marker is drawn where the pendulum's equation puts the link at
// that frame's time, and the 3-D view's picture of a frame has the marker there (1366x768). The view of the last
// results opens on the first frame: the marker is drawn where the link was let go. With the view's trace on, the
// replay leaves the marker's trail.
#include <gtest/gtest.h>

#include <QtWidgets>
#include <QTest>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "graphics/ConstructionDrawObjects.h"
#include "graphics/CoordinateStatusBar.h"
#include "graphics/SceneView.h"
#include "graphics/ViewportNavigation.h"
#include "model/core/dmsObjectStore.h"
#include "project/ResultsHistory.h"
#include "shell/results/ResultCommands.h"
#include "shell/vdManager_5s.h"
#include "tests/graphics/gl/GlViews.h"
#include "tests/shell/platform/FrameFixture.h"

using namespace Mekvora::Graphics;

namespace {

constexpr double kG = 9.80665;
constexpr double kPi = 3.14159265358979323846;

// The angle from the downward vertical (x = -sin phi, z = -cos phi) of a link with its 1 kg mass 1 m from the
// hinge and 1e-3 kg m2 about its centre, let go at rest at 30 degrees: phi'' = -g sin phi / 1.001. RK4 in fine
// steps, sampled at the times asked (ascending).
std::vector<double> swing(const std::vector<double>& times)
{
    std::vector<double> out;
    const double h = 1e-5;
    double t = 0, phi = kPi / 6, w = 0;
    const auto acc = [](double a) { return -kG * std::sin(a) / 1.001; };
    for (const double at : times) {
        while (t < at - 1e-12) {
            const double s = std::min(h, at - t);
            const double k1p = w, k1w = acc(phi);
            const double k2p = w + s / 2 * k1w, k2w = acc(phi + s / 2 * k1p);
            const double k3p = w + s / 2 * k2w, k3w = acc(phi + s / 2 * k2p);
            const double k4p = w + s * k3w, k4w = acc(phi + s * k3p);
            phi += s / 6 * (k1p + 2 * k2p + 2 * k3p + k4p);
            w += s / 6 * (k1w + 2 * k2w + 2 * k3w + k4w);
            t += s;
        }
        out.push_back(phi);
    }
    return out;
}

const char* const kPendulum = "set modelName = \"swing\";\nset units = SI;\n"
                              "body base = body();\nbody arm = body();\n"
                              "point pivot = point(0 [m], 0 [m], 0 [m]);\nvector axis = vector(0, 1, 0);\n"
                              "body base < (pivot, axis);\n"
                              "point centre = point(-0.5 [m], 0 [m], -0.8660254037844386 [m]);\n"
                              "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
                              "tensor inertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
                              "MIP bob = massNode(cm, 1 [kg], inertia);\nbody arm < (centre, cm, bob);\n"
                              "joint hinge = rotational(base, arm, pivot, axis);\n"
                              "command run = constRK4(1 [s], 0.001 [s]);\n"
                              "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n"
                              "set ground = base;\n";

// At every frame the replay shows: its time and where the marker is drawn; one picture of the view midway. The
// frame's windows hear of a frame after the listeners do: at each announcement the marker is still where the
// frame before put it, so the place is noted with the time of the frame before (the last one after the replay).
struct FrameWatcher : BroadcastListener {
    void OnBroadcast(unsigned message, std::intptr_t, std::intptr_t) override
    {
        if (message != 6035 && message != 6036)
            return;
        if (last_time >= 0)
            note();
        last_time = currentModelTime;
    }
    void note()
    {
        QApplication::processEvents();
        times.push_back(last_time);
        places.push_back(marker->transform->getMatrix().getTrans());
        if (paint_every_frame && viewport)
            viewport->repaint();
        if (picture.isNull() && last_time > 0.4 && viewport) {
            viewport->repaint();
            QApplication::processEvents();
            picture = viewport->grabFramebuffer();
            picture_time = last_time;
            picture_place = viewport->project(places.back());
        }
    }
    MipDrawObject* marker = nullptr;
    OSGViewport* viewport = nullptr;
    bool paint_every_frame = false;  // as a screen does: every frame's state is painted once
    double last_time = -1;
    std::vector<double> times;
    std::vector<osg::Vec3d> places;
    QImage picture;
    double picture_time = -1;
    QPointF picture_place;
};

class ReplayPlacementGlTest : public FrameFixture {
protected:
    // Opens the swinging link's model through the menu in a frame whose 3-D view is 1366x768.
    void OpenSwing()
    {
        currentModelTime = 0;
        MakeFrame();
        ASSERT_TRUE(OpenGLAvailable());
        vdresults::InstallResultCommands();
        const auto file = dir.path() / "swing.mlr";
        {
            std::ofstream out(file);
            out << kPendulum;
        }
        OpenThroughMenu(fromUtf8(file.string()));
        ASSERT_NE(vdManager_5s::Current(), nullptr) << OutputText();
        view = frame->findChild<SceneView*>();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(GlTest::sizeView(frame, view, QSize(1366, 768)));
        viewport = view->viewport();
    }
    // The view from below, fitted to the model and zoomed in twice about its middle.
    void LookFromBelow()
    {
        viewport->set_projection(Bottom);
        viewport->fit_in();
        viewport->zoom_at(true, QPointF(683, 384), 2.0);
    }
    // The draw object of the link's mass.
    static void FindMarker(MipDrawObject*& marker)
    {
        auto* bob = dynamic_cast<dmsImage*>(dmsObjectStore::Current()->FindByName("bob"));
        ASSERT_NE(bob, nullptr);
        marker = dynamic_cast<MipDrawObject*>(bob->DrawObject());
        ASSERT_NE(marker, nullptr);
    }
    // Watches a replay of the last results: the marker of the link's mass, its places at every frame.
    void Replay(FrameWatcher& watcher)
    {
        ASSERT_NO_FATAL_FAILURE(FindMarker(watcher.marker));
        shell->AddBroadcastListener(&watcher);
        frame->action(1206)->trigger();
        shell->RemoveBroadcastListener(&watcher);
        watcher.note();
        ASSERT_GT(watcher.times.size(), 50u) << OutputText();
    }
    SceneView* view = nullptr;
    OSGViewport* viewport = nullptr;
};

// The pixels with ink in the 7x7 square about a place of a picture.
int inkAround(const QImage& picture, QPointF at)
{
    int ink = 0;
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) {
            const QPoint p = at.toPoint() + QPoint(dx, dy);
            ink += picture.rect().contains(p) && !GlTest::blank(picture.pixel(p));
        }
    return ink;
}

QPointF markerOnScreen(const MipDrawObject& marker, OSGViewport& viewport)
{
    return viewport.project(marker.transform->getMatrix().getTrans());
}

}  // namespace

TEST_F(ReplayPlacementGlTest, TheReplayDrawsTheMarkerAtEachRecordedPlace)
{
    ASSERT_NO_FATAL_FAILURE(OpenSwing());
    LookFromBelow();

    frame->action(1201)->trigger();
    ASSERT_TRUE(frame->action(1204)->isEnabled()) << OutputText();
    frame->action(1204)->trigger();
    ASSERT_NE(vdManager_5s::Current()->History(), nullptr) << OutputText();
    ASSERT_GT(vdManager_5s::Current()->History()->FrameCount(), 50u);
    frame->action(1213)->trigger();
    ASSERT_TRUE(frame->action(1206)->isEnabled()) << OutputText();

    FrameWatcher watcher;
    watcher.viewport = viewport;
    ASSERT_NO_FATAL_FAILURE(Replay(watcher));
    EXPECT_NEAR(watcher.times.back(), 1.0, 1e-9);

    const std::vector<double> phi = swing(watcher.times);
    for (std::size_t i = 0; i < phi.size(); ++i) {
        const osg::Vec3d expected(-std::sin(phi[i]), 0, -std::cos(phi[i]));
        EXPECT_NEAR((watcher.places[i] - expected).length(), 0.0, 1e-4)
            << "t = " << watcher.times[i] << " drawn " << watcher.places[i].x() << "," << watcher.places[i].z()
            << " expected " << expected.x() << "," << expected.z();
    }
    // The view's picture of a frame midway has the marker's ink where that frame puts it.
    ASSERT_FALSE(watcher.picture.isNull());
    std::filesystem::create_directories(GlTest::screens());
    watcher.picture.save(QString::fromStdString((GlTest::screens() / "replay-midway-1366.png").string()));
    const double mid = swing({watcher.picture_time}).front();
    const QPointF expected = viewport->project({-std::sin(mid), 0, -std::cos(mid)});
    EXPECT_LT((watcher.picture_place - expected).manhattanLength(), 1.0);
    EXPECT_GT(inkAround(watcher.picture, expected), 10);
}

TEST_F(ReplayPlacementGlTest, TheLastResultsOpenWithTheMarkerWhereTheFirstFramePutsIt)
{
    ASSERT_NO_FATAL_FAILURE(OpenSwing());
    LookFromBelow();

    frame->action(1201)->trigger();
    frame->action(1204)->trigger();
    ASSERT_NE(vdManager_5s::Current()->History(), nullptr) << OutputText();
    ASSERT_GT(vdManager_5s::Current()->History()->FrameCount(), 50u);
    MipDrawObject* marker = nullptr;
    ASSERT_NO_FATAL_FAILURE(FindMarker(marker));
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    // The run ends with the link where its equation puts it at 1 s.
    const double end = swing({1.0}).front();
    EXPECT_NEAR((marker->transform->getMatrix().getTrans() - osg::Vec3d(-std::sin(end), 0, -std::cos(end))).length(),
                0.0, 1e-4);

    frame->action(1213)->trigger();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    ASSERT_TRUE(vdManager_5s::Current()->resultsView) << OutputText();
    EXPECT_NEAR(currentModelTime, 0.0, 1e-12);
    // Frame 0 is the state the link was let go in: 30 degrees from the downward vertical.
    const osg::Vec3d start(-0.5, 0, -0.8660254037844386);
    const osg::Vec3d drawn = marker->transform->getMatrix().getTrans();
    EXPECT_NEAR((drawn - start).length(), 0.0, 1e-6)
        << "drawn " << drawn.x() << "," << drawn.z() << " where the run ended";
    // The view's picture has the marker's ink there.
    viewport->repaint();
    QApplication::processEvents();
    const QImage picture = viewport->grabFramebuffer();
    const QPointF place = viewport->project(start);
    EXPECT_LT((markerOnScreen(*marker, *viewport) - place).manhattanLength(), 1.0);
    EXPECT_GT(inkAround(picture, place), 10);
}

// The trace of a replay: each frame's state is painted over the faded pictures of the frames before, so the
// marker's earlier places stay in the picture (at the default fade a place 20 frames back keeps 0.9534^20, about
// 39 %, of its ink), and switching the trace off leaves only the last frame's picture.
TEST_F(ReplayPlacementGlTest, TheTraceOfAReplayKeepsTheMarkersEarlierPlaces)
{
    ASSERT_NO_FATAL_FAILURE(OpenSwing());
    LookFromBelow();

    frame->action(1201)->trigger();
    frame->action(1204)->trigger();
    ASSERT_NE(vdManager_5s::Current()->History(), nullptr) << OutputText();
    frame->action(1213)->trigger();
    ASSERT_TRUE(frame->action(1206)->isEnabled()) << OutputText();
    QAction* trace = view->action("action_Trace");
    ASSERT_NE(trace, nullptr);
    ASSERT_TRUE(trace->isEnabled());
    trace->trigger();
    ASSERT_TRUE(viewport->trace_enabled());

    FrameWatcher watcher;
    watcher.viewport = viewport;
    watcher.paint_every_frame = true;
    ASSERT_NO_FATAL_FAILURE(Replay(watcher));
    const QImage traced = viewport->grabFramebuffer();
    std::filesystem::create_directories(GlTest::screens());
    traced.save(QString::fromStdString((GlTest::screens() / "replay-trace-1366.png").string()));

    // Where the pendulum's equation puts the marker 20 frames before the end, away from its last place.
    const std::size_t back = watcher.times.size() - 1 - 20;
    const std::vector<double> phi = swing({watcher.times[back], watcher.times.back()});
    const QPointF earlier = viewport->project({-std::sin(phi[0]), 0, -std::cos(phi[0])});
    const QPointF last = viewport->project({-std::sin(phi[1]), 0, -std::cos(phi[1])});
    ASSERT_GT((earlier - last).manhattanLength(), 30.0);
    EXPECT_GT(inkAround(traced, last), 10);
    EXPECT_GT(inkAround(traced, earlier), 10) << "no trail where the marker was 20 frames before the end";

    trace->trigger();
    ASSERT_FALSE(trace->isChecked());
    viewport->repaint();
    viewport->repaint();
    const QImage plain = viewport->grabFramebuffer();
    EXPECT_GT(inkAround(plain, last), 10);
    EXPECT_EQ(inkAround(plain, earlier), 0);
}

// A view shown in the frame of the swinging link's node (chosen in the coordinate bar) follows the node through
// the replay: after it, the view's frame is the node's at the last frame: turned with the link about
// the hinge axis y by phi - 30 degrees with its origin at (-sin phi, 0, -cos phi), so the node's origin is the
// view's origin and the node's x axis the view's.
TEST_F(ReplayPlacementGlTest, AViewInTheFrameOfTheSwingingNodeFollowsItThroughTheReplay)
{
    ASSERT_NO_FATAL_FAILURE(OpenSwing());

    frame->action(1201)->trigger();
    frame->action(1204)->trigger();
    ASSERT_NE(vdManager_5s::Current()->History(), nullptr) << OutputText();
    frame->action(1213)->trigger();
    ASSERT_TRUE(frame->action(1206)->isEnabled()) << OutputText();
    CS_StatusBar* bar = view->status_bar();
    ASSERT_NE(bar, nullptr);
    bar->select_node(QStringLiteral("cm"));
    ASSERT_NE(bar->node(), nullptr);
    ASSERT_TRUE(viewport->cs_transform_enabled());

    FrameWatcher watcher;
    ASSERT_NO_FATAL_FAILURE(Replay(watcher));
    ASSERT_NEAR(watcher.times.back(), 1.0, 1e-9);

    const double phi = swing({1.0}).front();
    const double turn = phi - kPi / 6;
    const osg::Vec3d origin(-std::sin(phi), 0, -std::cos(phi));
    const osg::Vec3d x_axis(std::cos(turn), 0, -std::sin(turn));  // x turned about y by the link's turn
    const osg::Matrixd& into_node = viewport->cs_transform()->getMatrix();
    EXPECT_NEAR((origin * into_node).length(), 0.0, 1e-4) << "the view stayed in the node's frame of the first frame";
    EXPECT_NEAR(((origin + x_axis) * into_node - osg::Vec3d(1, 0, 0)).length(), 0.0, 1e-4);
}
