// A run seen in a real scene view: a pendulum link with a box on its centre, let go at 30 degrees and run for
// 0.8 s, drawn from the view along y (z up) at 1366x768 and 1920x1080, as a wireframe and shaded. The box is
// drawn where the link's turn after 0.8 s puts it and the place it started from is left empty. The angle comes from the
// pendulum's equation, integrated here by RK4 on a much finer step than the run's.
#include <gtest/gtest.h>

#include <QtWidgets>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "geometry/construction/DrawObjectCreators.h"
#include "geometry/ru/KernelSessionFactory.h"
#include "graphics/DrawObjects.h"
#include "graphics/GraphicsWorkbench.h"
#include "graphics/SceneView.h"
#include "graphics/ViewportNavigation.h"
#include "model/core/CoreServices.h"
#include "shell/platform/QtStartup.h"
#include "tests/graphics/gl/GlViews.h"
#include "tests/support/RunFixture.h"

using namespace Mekvora::Graphics;

namespace {

constexpr double kG = 9.80665;
constexpr double kPi = 3.14159265358979323846;

// The angle from the downward vertical after t seconds of a unit pendulum let go at rest at phi0 (x = -sin phi).
double swingAngle(double phi0, double t)
{
    const int n = 60000;
    const double h = t / n;
    double phi = phi0, w = 0;
    const auto acc = [](double a) { return -kG * std::sin(a); };
    for (int i = 0; i < n; ++i) {
        const double k1p = w, k1w = acc(phi);
        const double k2p = w + h / 2 * k1w, k2w = acc(phi + h / 2 * k1p);
        const double k3p = w + h / 2 * k2w, k3w = acc(phi + h / 2 * k2p);
        const double k4p = w + h * k3w, k4w = acc(phi + h * k3p);
        phi += h / 6 * (k1p + 2 * k2p + 2 * k3p + k4p);
        w += h / 6 * (k1w + 2 * k2w + 2 * k3w + k4w);
    }
    return phi;
}

// The box's corner (sx a/2, 0, sz c/2) of the link turned to phi: the link's frame turns about y, carrying its
// centre (-sin phi, 0, -cos phi).
osg::Vec3d corner(double phi, double sx, double sz)
{
    const double a = 0.8, c = 0.3;
    const double phi0 = kPi / 6;
    const double turn = phi - phi0;  // a turn about y: x' = x cos + z sin, z' = -x sin + z cos
    const double lx = sx * a / 2, lz = sz * c / 2;
    const osg::Vec3d local(lx, 0, lz);
    const osg::Vec3d rotated(local.x() * std::cos(turn) + local.z() * std::sin(turn), 0,
                             -local.x() * std::sin(turn) + local.z() * std::cos(turn));
    // The same turn carries the start of the centre, (-sin phi0, 0, -cos phi0), to (-sin phi, 0, -cos phi).
    const osg::Vec3d centre(-std::sin(phi), 0, -std::cos(phi));
    return centre + osg::Vec3d(rotated.x(), 0, rotated.z());
}

struct DrawnFrames : RunServices {
    GraphicsWorkbench* workbench = nullptr;
    bool RecordFrame() override
    {
        workbench->update_draw_objects();
        return true;
    }
};

class RunPlacementGlTest : public RunFixture {
protected:
    void SetUp() override
    {
        // Solids are built by the kernel session each store makes.
        ru::install_kernel_session_factory();
        RunFixture::SetUp();
        startQt();
        ASSERT_TRUE(OpenGLAvailable()) << "no OpenGL context: run the gl tests under Xvfb with Mesa";
        SetCurrentWorkbench(&workbench);
        InstallDrawObjectMakers();
        frames.workbench = &workbench;
    }
    void TearDown() override
    {
        view.reset();
        QApplication::processEvents();
        if (store && store->IsFixed())
            store->ReleaseModel();
        store.reset();
        for (int k = 0; k < static_cast<int>(DrawObjectKind::Count); ++k)
            SetDrawObjectMaker(static_cast<DrawObjectKind>(k), {});
        SetCurrentWorkbench(nullptr);
        RunFixture::TearDown();
    }

    GraphicsWorkbench workbench;
    DrawnFrames frames;
    std::unique_ptr<SceneView> view;
};

// Whether a pixel within 2 of p is drawn (not the white background).
bool drawnNear(const QImage& image, QPointF at)
{
    const QPoint c = at.toPoint();
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const QPoint p = c + QPoint(dx, dy);
            if (image.rect().contains(p) && !GlTest::blank(image.pixel(p)))
                return true;
        }
    return false;
}

}  // namespace

TEST_F(RunPlacementGlTest, TheBoxIsDrawnWhereTheRunLeftTheLink)
{
    ASSERT_EQ(Read("body base = body();\nbody arm = body();\n"
                   "point pivot = point(0 [m], 0 [m], 0 [m]);\nvector axis = vector(0, 1, 0);\n"
                   "body base < (pivot, axis);\n"
                   "point centre = point(-0.5 [m], 0 [m], -0.8660254037844386 [m]);\n"
                   "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
                   "tensor inertia = mainTensor(1e-6 [kg m2], 1e-6 [kg m2], 1e-6 [kg m2]);\n"
                   "MIP bob = massNode(cm, 1 [kg], inertia);\n"
                   "solid B = box(cm, 0.8 [m], 0.2 [m], 0.3 [m], density = 0);\n"
                   "body arm < (centre, cm, bob, B);\n"
                   "joint hinge = rotational(base, arm, pivot, axis);\n"
                   "command run = constRK4(0.8 [s], 0.001 [s]);\n"
                   "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\nset ground = base;\n"),
              0)
        << Last();
    DrawStoreObjects();
    view = std::make_unique<SceneView>(&workbench.scene(), "run");
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    OSGViewport* viewport = view->viewport();
    ASSERT_NE(viewport, nullptr);
    GlTest::waitForContext(viewport);

    ASSERT_TRUE(store->FixModel()) << Last();
    SetRunServices(&frames);
    ASSERT_TRUE(Dynamics()->Execute()) << Last();
    workbench.update_draw_objects();

    const double phi0 = kPi / 6;
    const double phi = swingAngle(phi0, 0.8);
    ASSERT_LT(phi, -0.2);  // well past the bottom: the box stands clear of where it started
    std::filesystem::create_directories(GlTest::screens());
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        ASSERT_TRUE(GlTest::sizeView(view.get(), view.get(), size)) << size.width();
        viewport->set_projection(Bottom);
        viewport->fit_in();
        viewport->zoom_at(true, QPointF(size.width() / 2.0, size.height() / 2.0), 2.0);
        // Along y with z up: x runs to the right, z upwards.
        ASSERT_GT(viewport->project({1, 0, 0}).x(), viewport->project({0, 0, 0}).x() + 10);
        ASSERT_LT(viewport->project({0, 0, 1}).y(), viewport->project({0, 0, 0}).y() - 10);
        for (const bool solid : {false, true}) {
            // The view opens in the wireframe style; its display-mode action shades the solids.
            QAction* display = view->action("action_DisplayMode");
            if (display->isChecked() != solid)
                display->trigger();
            ASSERT_EQ(view->display_mode(), solid ? 1 : 0);
            viewport->repaint();
            QApplication::processEvents();
            const QImage image = viewport->grabFramebuffer();
            ASSERT_EQ(image.size(), size);
            const std::string name =
                std::string("run-placement-") + (solid ? "solid-" : "wire-") + std::to_string(size.width()) + ".png";
            image.save(QString::fromStdString((GlTest::screens() / name).string()));
            // Wireframe: the corners and the middles of the sides of the box's outline seen along y. Shaded:
            // points a little inside its corners too.
            std::vector<std::pair<double, double>> on = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1},
                                                         {0, -1},  {0, 1},  {-1, 0}, {1, 0}};
            if (solid)
                on.insert(on.end(), {{-0.9, -0.8}, {0.9, -0.8}, {-0.9, 0.8}, {0.9, 0.8}});
            for (const auto& [sx, sz] : on) {
                EXPECT_TRUE(drawnNear(image, viewport->project(corner(phi, sx, sz))))
                    << size.width() << (solid ? " shaded" : " wireframe") << " at " << sx << "," << sz;
            }
            if (solid) {
                // A pick over the shaded box finds it where it is now, not where it was.
                dmsPassport* box = store->FindByName("B");
                const auto holds = [&](QPointF at) {
                    const auto& under = viewport->candidates_at(at);
                    return std::find(under.begin(), under.end(), box) != under.end();
                };
                EXPECT_TRUE(holds(viewport->project(corner(phi, 0.5, -0.5)))) << size.width();
                EXPECT_FALSE(holds(viewport->project(corner(phi0, -0.9, 0)))) << size.width();
            }
            // Where the box's outline was at the start, away from where it is now, nothing is drawn.
            for (const auto& [sx, sz] : on) {
                const osg::Vec3d was = corner(phi0, sx, sz);
                if ((was - corner(phi, 0, 0)).length() > 0.6) {
                    EXPECT_FALSE(drawnNear(image, viewport->project(was)))
                        << size.width() << (solid ? " shaded" : " wireframe") << " start " << sx << "," << sz;
                }
            }
        }
    }
}

TEST_F(RunPlacementGlTest, FittingAfterARunFramesTheBodyWhereItFell)
{
    // A free box let fall from rest for 2 s: it drops g t^2 / 2 = 19.6133 m.
    ASSERT_EQ(Read("body base = body();\nbody drop = body();\n"
                   "point origin = point(0 [m], 0 [m], 0 [m]);\nbody base < (origin);\n"
                   "point start = point(3 [m], 0 [m], 0 [m]);\n"
                   "node c = node(start, 0 [rad], 0 [rad], 0 [rad]);\n"
                   "solid B = box(c, 0.5 [m], 0.5 [m], 0.5 [m], mass = 1 [kg]);\n"
                   "body drop < (start, c, B);\n"
                   "command run = constRK4(2 [s], 0.001 [s]);\n"
                   "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\nset ground = base;\n"),
              0)
        << Last();
    DrawStoreObjects();
    view = std::make_unique<SceneView>(&workbench.scene(), "fall");
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    OSGViewport* viewport = view->viewport();
    ASSERT_NE(viewport, nullptr);
    GlTest::waitForContext(viewport);
    ASSERT_TRUE(GlTest::sizeView(view.get(), view.get(), QSize(1366, 768)));
    viewport->set_projection(Bottom);
    viewport->fit_in();
    viewport->repaint();
    QApplication::processEvents();

    ASSERT_TRUE(store->FixModel()) << Last();
    SetRunServices(&frames);
    ASSERT_TRUE(Dynamics()->Execute()) << Last();
    workbench.update_draw_objects();
    const double fallen = kG * 2 * 2 / 2;
    const osg::Vec3d at(3, 0, -fallen);
    viewport->fit_in();
    viewport->repaint();
    QApplication::processEvents();
    const QImage image = viewport->grabFramebuffer();
    image.save(QString::fromStdString((GlTest::screens() / "run-fall-fit-1366.png").string()));
    // Both the ground point and the fallen box are in the picture, the box drawn where it fell.
    const QPointF box = viewport->project(at);
    const QPointF ground = viewport->project({0, 0, 0});
    EXPECT_TRUE(image.rect().contains(box.toPoint())) << box.x() << "," << box.y();
    EXPECT_TRUE(image.rect().contains(ground.toPoint())) << ground.x() << "," << ground.y();
    EXPECT_GT(box.y(), ground.y() + 0.5 * image.height());  // 19.6 m below the point, the height of the view
    EXPECT_TRUE(drawnNear(image, viewport->project(at + osg::Vec3d(0.25, 0, 0.25))));
    EXPECT_TRUE(drawnNear(image, viewport->project(at + osg::Vec3d(-0.25, 0, -0.25))));
}
