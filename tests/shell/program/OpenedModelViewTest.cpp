// A new user's look at a bundled example in the 3-D view: the program started with its welcome window, which is
// closed, the pendulum opened from the file menu, research mode entered and the pendulum run for a second. The
// project's view frames the model as it opens (the hinge, the link's centre and the frames' arrows and names drawn
// at screen size about them, none cut at the window's edge), again where the run left the swung link, and its
// "show all" button frames the moved link too. The link's position after the run is the pendulum's closed form
// (Jacobi's elliptic functions). On a real drawing context only (label gl); pictures at 1366 x 768 and
// 1920 x 1080 go to the build's artifacts as opened-view-*.png.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTest>

#include <gsl/gsl_sf_ellint.h>
#include <gsl/gsl_sf_elljac.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "base/TextCodec.h"
#include "graphics/OSGViewport.h"
#include "graphics/SceneView.h"
#include "project/PathText.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/QtStartup.h"
#include "shell/platform/WindowedStart.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"
#include "tests/shell/program/ProgramWalk.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace program_walk;

constexpr double kRelease = 30 * M_PI / 180;  // the bundled pendulum's initial angle

// The link's centre t seconds after its release from rest at kRelease, 1 m from the hinge on the x-z plane:
// sin(theta / 2) = k sn(K - w t | k^2), k = sin(kRelease / 2), w^2 = m g d / I.
std::array<double, 3> linkCentreAt(double t)
{
    const double k = std::sin(kRelease / 2);
    const double w = std::sqrt(kPendulumWeightMoment / kPendulumInertia);
    double sn = 0, cn = 0, dn = 0;
    gsl_sf_elljac_e(gsl_sf_ellint_Kcomp(k, GSL_PREC_DOUBLE) - w * t, k * k, &sn, &cn, &dn);
    const double theta = 2 * std::asin(k * sn);
    return {-std::sin(theta), 0, -std::cos(theta)};
}

// The viewport of the current project's shown 3-D view, null when none shows.
Mekvora::Graphics::OSGViewport* shownViewport()
{
    if (vdFrameWindow* frame = vdFrameWindow::instance(); frame && frame->mdiClient())
        for (QMdiSubWindow* window : frame->mdiClient()->subWindowList())
            if (window->objectName() == QStringLiteral("ProjectView") && window->isVisible())
                if (auto* viewport = window->findChild<Mekvora::Graphics::OSGViewport*>())
                    return viewport;
    return nullptr;
}

// What the view shows of the model at a moment: each point projected through the view's camera lies in its
// viewport, far enough from the edges for the axis arrows and names drawn about it, and nothing drawn touches
// the picture's edges (what would be cut there), the orientation indicator's corner left out.
void checkFramed(const std::string& when, const std::vector<std::array<double, 3>>& points,
                 std::vector<std::string>& faults)
{
    Mekvora::Graphics::OSGViewport* viewport = shownViewport();
    if (!viewport) {
        faults.push_back(when + ": no 3-D view shows");
        return;
    }
    // A frame's arrow at a point and the name at its tip reach about 115 pixels from it.
    constexpr double kNamedArrow = 112;
    const double w = viewport->width(), h = viewport->height();
    for (const auto& p : points) {
        const QPointF at = viewport->project(osg::Vec3d(p[0], p[1], p[2]));
        if (at.x() < kNamedArrow || at.x() > w - kNamedArrow || at.y() < kNamedArrow || at.y() > h - kNamedArrow)
            faults.push_back(when + ": the model's point (" + std::to_string(p[0]) + ", " + std::to_string(p[1]) +
                             ", " + std::to_string(p[2]) + ") shows at (" + std::to_string(at.x()) + ", " +
                             std::to_string(at.y()) + ") in a view of " + std::to_string(viewport->width()) + " x " +
                             std::to_string(viewport->height()));
    }
    const QImage picture = viewport->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    int touching = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const bool edge = x < 2 || y < 2 || x >= picture.width() - 2 || y >= picture.height() - 2;
            const bool indicator = x >= picture.width() - 100 && y < 100;
            if (edge && !indicator && qGray(picture.pixel(x, y)) < 200)
                ++touching;
        }
    if (touching > 0)
        faults.push_back(when + ": " + std::to_string(touching) +
                         " pixels drawn at the view's edges (something of the model is cut there)");
}

// The session on a screen of the size given, the frame filling it below a title bar of 30 pixels.
void openRunAndLook(int width, int height)
{
    const std::string screen = std::to_string(width) + "x" + std::to_string(height);
    mekvora::test::TempDir dir;
    const fs::path model = dir.path() / "pendulum.mlr";
    fs::copy_file(fs::path(MEKVORA_EXAMPLES) / "pendulum.mlr", model);
    const std::string modelCore = projectstorage::PathToAnsi(model);

    std::vector<std::string> log, faults, steps;
    StartWelcomedSession(log);
    User user;
    setFileChooserHook([&](std::string_view, std::string_view, int, std::string_view) { return modelCore; });
    const std::string prefix = "opened-view-" + screen + "-";

    const auto session = [&] {
        vdFrameWindow* frame = vdFrameWindow::instance();
        frame->move(0, 0);
        frame->resize(width, height - 30);
        QApplication::processEvents();
        steps.push_back("the pendulum opened from the file menu (1101)");
        frame->action(1101)->trigger();
        if (!WaitFor([] { return vdManager_5s::Current() && shownViewport(); }, 10000)) {
            faults.push_back("the pendulum did not open in a 3-D view");
            EndThroughTheMenu();
            return;
        }
        // The view's fits come from the loop, after the frame took its size.
        WaitFor([] { return false; }, 500);
        SavePicture(*frame, prefix + "1-opened", faults);
        checkFramed("as opened", {{0, 0, 0}, linkCentreAt(0)}, faults);

        steps.push_back("research mode (1201), then a run of 1 s");
        frame->action(1201)->trigger();
        WaitFor([] { return false; }, 300);
        SavePicture(*frame, prefix + "2-research", faults);
        checkFramed("in research mode", {{0, 0, 0}, linkCentreAt(0)}, faults);
        const std::string lines = RunDynamicsFor(*frame, QStringLiteral("1"), log);
        if (lines.find("I: Расчёт по команде comDynamics завершён") == std::string::npos)
            faults.push_back("the run did not end as complete:\n" + lines);
        WaitFor([] { return false; }, 500);
        SavePicture(*frame, prefix + "3-run", faults);
        const std::array<double, 3> swung = linkCentreAt(1);
        checkFramed("after the run", {{0, 0, 0}, swung}, faults);

        // The user zooms into the view, then asks for the whole model again from the view's tool bar.
        steps.push_back("the view zoomed, then \"show all\" from its tool bar");
        if (Mekvora::Graphics::OSGViewport* viewport = shownViewport()) {
            viewport->zoom(false, 4);
            auto* view = qobject_cast<Mekvora::Graphics::SceneView*>(viewport->parentWidget());
            for (QWidget* up = viewport->parentWidget(); !view && up; up = up->parentWidget())
                view = qobject_cast<Mekvora::Graphics::SceneView*>(up);
            QAction* fit = view ? view->action("action_FitIn") : nullptr;
            if (!fit) {
                faults.push_back("the view has no \"show all\" action");
            } else {
                fit->trigger();
                QApplication::processEvents();
                for (const std::string& outside : PointsOutsideTheView({{0, 0, 0}, swung}))
                    faults.push_back("after \"show all\" the model's point " + outside + " lies outside the view");
            }
        }
        SavePicture(*frame, prefix + "4-show-all", faults);

        // Zoomed from the view's controller, the view is the user's: the next run's end leaves it as it is.
        steps.push_back("the view zoomed from its controller, then another run");
        if (Mekvora::Graphics::OSGViewport* viewport = shownViewport()) {
            QAction* controller = nullptr;
            for (QWidget* up = viewport->parentWidget(); up && !controller; up = up->parentWidget())
                if (auto* view = qobject_cast<Mekvora::Graphics::SceneView*>(up))
                    controller = view->action("action_Controller");
            if (controller && !controller->isChecked())
                controller->trigger();
            QApplication::processEvents();
            auto* zoomIn = viewport->findChild<QAbstractButton*>(QStringLiteral("zoom_in_btn"));
            if (!zoomIn) {
                faults.push_back("the view's controller shows no zoom button");
            } else {
                QTest::mouseClick(zoomIn, Qt::LeftButton);
                QApplication::processEvents();
                double l0 = 0, r0 = 0, b0 = 0, t0 = 0, l1 = 0, r1 = 0, b1 = 0, t1 = 0;
                viewport->ortho_window(l0, r0, b0, t0);
                RunDynamicsFor(*frame, QStringLiteral("1"), log);
                WaitFor([] { return false; }, 500);
                viewport->ortho_window(l1, r1, b1, t1);
                if (l1 != l0 || r1 != r0 || b1 != b0 || t1 != t0)
                    faults.push_back("the run's end changed the window the user zoomed to, " + std::to_string(l0) +
                                     ".." + std::to_string(r0) + " x " + std::to_string(b0) + ".." +
                                     std::to_string(t0) + ", into " + std::to_string(l1) + ".." + std::to_string(r1) +
                                     " x " + std::to_string(b1) + ".." + std::to_string(t1));
            }
        }
        EndTheWalk(user, faults);
    };

    // The welcome window is closed unused; the session begins once the frame waits for its user.
    bool welcomed = false, begun = false;
    user.answer = [&](QWidget& top) {
        welcomed = true;
        user.answer = nullptr;
        User::Press(top, QMessageBox::RejectRole);
    };
    const int code = RunOnceAwaited(session, begun, &welcomed);
    RestoreProgramFileChooser();
    EXPECT_TRUE(welcomed);
    EndSession(code, faults, steps);
}

// The view's picture is looked at: without a drawing context (the offscreen platform) there is none.
class OpenedModelView : public ProgramTest {
protected:
    void SetUp() override
    {
        if (qgetenv("QT_QPA_PLATFORM").startsWith("offscreen"))
            GTEST_SKIP() << "the 3-D view draws only on a real OpenGL context (label gl)";
    }
};

}  // namespace

TEST_F(OpenedModelView, APendulumOpenedIsFramedAndStaysInViewAfterItsRunAt1366x768) { openRunAndLook(1366, 768); }

TEST_F(OpenedModelView, APendulumOpenedIsFramedAndStaysInViewAfterItsRunAt1920x1080) { openRunAndLook(1920, 1080); }
