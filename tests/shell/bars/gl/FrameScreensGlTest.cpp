// The frame of the program on a real screen with a real OpenGL context (label gl, under Xvfb): placed from a saved
// place larger than the screen it opens inside it, made as large as the screen less a window manager's title it
// keeps its status bar inside, and its 3-D view, made while the frame was small, is fitted to the model at the
// frame's real size and not blank. The same runs again on a 1366x768 screen of its own (a second Xvfb). Pictures
// go to $MEKVORA_REVIEW_DIR or build/artifacts/screens/.
#include <gtest/gtest.h>

#include <QtWidgets>
#include <QMdiSubWindow>
#include <QProcess>
#include <QStatusBar>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "base/Unit.h"
#include "graphics/CoordinateStatusBar.h"
#include "graphics/OSGViewport.h"
#include "graphics/SceneView.h"
#include "shell/bars/FramePanels.h"
#include "shell/bars/TypeBar.h"
#include "shell/objmenu/PictureMenu.h"
#include "shell/tree/ReferenceBook.h"
#include "tests/shell/tree/TreeFixture.h"
#include "tests/support/LineEditRoom.h"

using namespace Mekvora::Graphics;

namespace {

// Room a window manager takes above the frame for its title.
constexpr int kTitle = 30;

std::filesystem::path reviewFolder()
{
    const char* review = std::getenv("MEKVORA_REVIEW_DIR");
    return review && *review ? std::filesystem::path(review) : std::filesystem::path(MEKVORA_SCREENS_DIR);
}

// Pixels of the image that differ from its corner's colour (the view's background).
int drawnPixels(const QImage& image, QRect* box)
{
    const QRgb background = image.pixel(2, image.height() - 3);
    int drawn = 0;
    QRect found;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (image.pixel(x, y) != background) {
                ++drawn;
                found = found.united(QRect(x, y, 1, 1));
            }
    if (box)
        *box = found;
    return drawn;
}

// This test program (the child runs are of its own tests).
QString selfPath() { return QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string()); }

}  // namespace

class FrameScreensGl : public TreeFixture {
protected:
    void TearDown() override
    {
        vdtree::ReferenceBook::instance().Detach();
        TreeFixture::TearDown();
    }
};

TEST_F(FrameScreensGl, TheFrameFitsItsScreenAndItsViewIsFittedToTheModel)
{
    // A place saved on a larger screen.
    VisualSettings& settings = VisualSettings::instance();
    settings.main_window_x = 200;
    settings.main_window_y = 100;
    settings.main_window_width = 2600;
    settings.main_window_height = 1500;
    MakeFrame();
    ASSERT_TRUE(OpenGLAvailable()) << "no OpenGL context: run the gl tests under Xvfb with Mesa";
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const std::string size = std::to_string(screen.width()) + "x" + std::to_string(screen.height());
    vdbars::InstallFramePanels(*frame);
    QApplication::processEvents();
    EXPECT_TRUE(screen.contains(frame->geometry().adjusted(0, -kTitle, 0, 0))) << size;

    // The view is made while the frame is small and flat, as on a first start before the window manager maximises
    // it (its view a strip under the output window).
    frame->setGeometry(screen.x(), screen.y() + kTitle, 1300, 330);
    QApplication::processEvents();
    OpenThroughMenu(ExampleCopy("fourbar.mlr"));
    ASSERT_EQ(shell->DocumentCount(), 1u);
    auto* view = frame->findChild<SceneView*>();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->viewport(), nullptr);
    QTest::qWait(200);

    // Maximised: the whole screen less the title.
    const QRect full = screen.adjusted(0, kTitle, 0, 0);
    frame->setGeometry(full);
    QTest::qWait(400);
    EXPECT_EQ(frame->size(), full.size()) << size;
    EXPECT_LE(frame->minimumSize().height() + kTitle, 768) << size;
    const QStatusBar* status = frame->statusBar();
    ASSERT_NE(status, nullptr);
    const QRect statusOnScreen(status->mapToGlobal(QPoint(0, 0)), status->size());
    EXPECT_TRUE(status->isVisible());
    EXPECT_TRUE(screen.contains(statusOnScreen)) << size;

    // Fitted at the real size: fitting once more changes nothing, and the drawing fills a good part of the view.
    OSGViewport* viewport = view->viewport();
    // The view's own fit leaves room for the pictograms at the model's edge: wider than the plain fit by a little,
    // and the same as the fit that leaves 128 pixels (a frame's axis arrow with its name).
    const double fitted = viewport->view_width();
    viewport->fit_in();
    EXPECT_GT(fitted, viewport->view_width()) << size;
    EXPECT_LT(fitted, 1.6 * viewport->view_width()) << size;
    viewport->fit_in_leaving(128);
    EXPECT_NEAR(viewport->view_width(), fitted, 1e-6 * fitted) << size;
    QTest::qWait(100);
    const QImage picture = viewport->grabFramebuffer();
    QRect box;
    const int drawn = drawnPixels(picture, &box);
    EXPECT_GT(drawn, 500) << size;
    EXPECT_TRUE(box.width() > picture.width() / 3 || box.height() > picture.height() / 3)
        << size << ": the drawing covers " << box.width() << "x" << box.height() << " of " << picture.width() << "x"
        << picture.height();
    // Nothing is cut at the view's left and right edges (below the orientation triad in the top right corner).
    QRect below;
    drawnPixels(picture.copy(0, 100, picture.width(), picture.height() - 100), &below);
    EXPECT_GE(below.left(), 4) << size;
    EXPECT_LE(below.right(), picture.width() - 5) << size;

    // The coordinates under the view are readable whole: -1234.5678 (shown with six digits) and -0.183427 on both
    // screens, in metres and in centimetres (a wider unit field), and on the large one a coordinate of ten
    // characters; the node box stays whole beside them, inside the view. At 1366x768 the fields shrank to some 45
    // pixels and showed only the first digits.
    CS_StatusBar* coordinates = view->status_bar();
    ASSERT_NE(coordinates, nullptr);
    const auto* nodes = coordinates->findChild<QComboBox*>(QStringLiteral("node_cbox"));
    ASSERT_NE(nodes, nullptr);
    for (const char* system : {"CGS", "SI"}) {
        selectUnitSystem(system);
        shell->Broadcast(6042, 0, 0);
        std::vector<std::array<double, 3>> points = {{-1234.5678, -0.183427, -1234.5678}};
        if (std::string(system) == "CGS")
            points.push_back({-12.345678, -0.183427, -1234.5678});  // -1234.57, -18.3427 and -123457 cm
        if (screen.width() >= 1920)
            points.push_back({-0.0123457, -0.0123457, -0.0123457});
        for (const auto& p : points) {
            coordinates->set_point(p[0], p[1], p[2]);
            QApplication::processEvents();
            for (const char* name : {"x_line_edit", "y_line_edit", "z_line_edit"}) {
                const auto* field = coordinates->findChild<QLineEdit*>(QString::fromLatin1(name));
                ASSERT_NE(field, nullptr) << name;
                EXPECT_TRUE(field->isVisible()) << name;
                EXPECT_GE(mekvora::test::lineEditTextRoom(*field),
                          field->fontMetrics().horizontalAdvance(field->text()))
                    << size << " " << system << ": " << name << " shows \"" << field->text().toStdString() << "\" in "
                    << field->width() << " pixels";
                EXPECT_LE(field->width(), 150) << size << ": " << name;
            }
        }
        EXPECT_GE(nodes->width(), 150) << size << " " << system;
        EXPECT_LE(nodes->mapTo(view, QPoint(nodes->width(), 0)).x(), view->width()) << size << " " << system;
    }
    coordinates->set_point(-1234.5678, -0.183427, -1234.5678);
    QApplication::processEvents();

    const std::filesystem::path folder = reviewFolder();
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(view->statusBar()->grab().save(
        QString::fromStdString((folder / ("view-coordinates-" + size + ".png")).string())));
    const QImage whole = frame->grab().toImage();
    EXPECT_EQ(whole.size(), full.size());
    // The status bar is in the picture, at its bottom.
    EXPECT_GE(status->mapTo(frame, QPoint(0, status->height())).y(), whole.height() - 2);
    EXPECT_TRUE(whole.save(QString::fromStdString((folder / ("frame-" + size + ".png")).string())));
    EXPECT_TRUE(picture.save(QString::fromStdString((folder / ("frame-view-" + size + ".png")).string())));
}

// The class menu of the type bar's new-object button, which stands at the frame's right edge, opens wholly on the
// screen, at 1920x1080 and at 1366x768 (its child run): it opened at the cursor and ran some 65 pixels past the
// right edge of the smaller screen, its second class cut off.
TEST_F(FrameScreensGl, TheTypeBarsClassMenuOpensOnTheScreen)
{
    MakeFrame();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const std::string size = std::to_string(screen.width()) + "x" + std::to_string(screen.height());
    vdbars::InstallFramePanels(*frame);
    frame->setGeometry(screen.adjusted(0, kTitle, 0, 0));
    QApplication::processEvents();
    OpenThroughMenu(ExampleCopy("fourbar.mlr"));
    QTest::qWait(100);
    vdbars::TypeBar* bar = vdbars::InstalledTypeBar();
    ASSERT_NE(bar, nullptr);
    QToolButton* bodies = bar->button(1012);
    QToolButton* create = bar->button(419);
    ASSERT_NE(bodies, nullptr);
    ASSERT_NE(create, nullptr);
    if (!bodies->isChecked())
        bodies->click();
    QApplication::processEvents();
    ASSERT_TRUE(create->isEnabled()) << size;
    // The user's pointer is on the button when it is clicked.
    QCursor::setPos(create->mapToGlobal(create->rect().center()));
    QApplication::processEvents();
    QRect placed;
    QImage picture;
    objmenu::SetPicturePopupHook([&](objmenu::PicturePopup& popup) {
        placed = QRect(popup.pos(), popup.size());
        popup.show();
        QTest::qWait(50);
        picture = popup.grab().toImage();
        return -1;
    });
    // The button opens the menu of the type's classes, as the program's object editor has it do.
    vdbars::SetNewObjectHandler([](int type) { objmenu::ShowObjectClassMenu(type, 0); });
    create->click();
    QApplication::processEvents();
    vdbars::SetNewObjectHandler({});
    objmenu::SetPicturePopupHook({});
    ASSERT_FALSE(placed.isNull()) << size << ": no class menu";
    EXPECT_TRUE(screen.contains(placed)) << size << ": the menu stands at " << placed.x() << "," << placed.y() << ", "
                                         << placed.width() << " x " << placed.height();
    // A picture of the menu with its class pictures in it.
    std::set<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 2)
        for (int x = 0; x < picture.width(); x += 2)
            colours.insert(picture.pixel(x, y));
    EXPECT_GE(colours.size(), 4u) << size;
    const std::filesystem::path folder = reviewFolder();
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(picture.save(QString::fromStdString((folder / ("type-bar-class-menu-" + size + ".png")).string())));
}

// When a modal dialog of the frame closes, the frame is the active window again and its keys reach it, also where
// no window manager gives the focus back (a bare X server): a key after the dialog reaches the frame's shortcut.
// The view's coordinates follow the unit system: chosen anew (6042), and when the project becomes active (6024)
// after a change made while another one was. They stayed in metres under a system of centimetres.
TEST_F(FrameScreensGl, TheViewsCoordinatesFollowTheUnitSystem)
{
    MakeFrame();
    ASSERT_TRUE(OpenGLAvailable()) << "no OpenGL context: run the gl tests under Xvfb with Mesa";
    vdbars::InstallFramePanels(*frame);
    OpenThroughMenu(ExampleCopy("fourbar.mlr"));
    auto* view = frame->findChild<SceneView*>();
    ASSERT_NE(view, nullptr);
    CS_StatusBar* bar = view->status_bar();
    ASSERT_NE(bar, nullptr);
    bar->set_point(-0.1401, 0.5, 0);
    EXPECT_EQ(bar->unit_text(0), QStringLiteral("[m]"));
    EXPECT_EQ(bar->value_text(0), QStringLiteral("-0.1401"));
    selectUnitSystem("CGS");
    shell->Broadcast(6042, 0, 0);
    EXPECT_EQ(bar->unit_text(0), QStringLiteral("[cm]"));
    EXPECT_EQ(bar->value_text(0), QStringLiteral("-14.01"));
    EXPECT_EQ(bar->value_text(1), QStringLiteral("50"));
    selectUnitSystem("SI");
    shell->Broadcast(6024, 1, 0);
    EXPECT_EQ(bar->unit_text(1), QStringLiteral("[m]"));
    EXPECT_EQ(bar->value_text(1), QStringLiteral("0.5"));
}

TEST_F(FrameScreensGl, TheFrameTakesTheKeysBackAfterAModalDialog)
{
    MakeFrame();
    frame->resize(1000, 700);
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    int heard = 0;
    auto* probe = new QAction(frame);
    probe->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_F12));
    probe->setShortcutContext(Qt::ApplicationShortcut);
    frame->addAction(probe);
    QObject::connect(probe, &QAction::triggered, [&heard] { ++heard; });

    QDialog dialog(frame);
    QTimer::singleShot(200, &dialog, [&dialog] { dialog.accept(); });
    dialog.exec();
    QTest::qWait(200);
    EXPECT_EQ(QApplication::activeWindow(), frame);
    ASSERT_NE(frame->windowHandle(), nullptr);
    EXPECT_TRUE(frame->windowHandle()->isActive());
    EXPECT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : frame, Qt::Key_F12,
                    Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(heard, 1);
}

// The same on a screen of 1366x768: a virtual screen of that size of its own runs the tests above (the frame and
// the type bar's class menu).
TEST(FrameScreensGlSmall, TheFrameFitsA1366x768Screen)
{
    if (std::getenv("MEKVORA_FRAME_SCREEN_CHILD"))
        GTEST_SKIP() << "inside the 1366x768 screen";
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MEKVORA_FRAME_SCREEN_CHILD"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("xvfb-run"),
                {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1366x768x24"), selfPath(),
                 QStringLiteral("--gtest_filter=FrameScreensGl.TheFrameFitsItsScreenAndItsViewIsFittedToTheModel:"
                                "FrameScreensGl.TheTypeBarsClassMenuOpensOnTheScreen")});
    ASSERT_TRUE(child.waitForStarted(10000)) << "xvfb-run did not start";
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 2 tests"))) << output.toStdString();
}

// Where OpenGL widgets get no surface (the offscreen platform on a machine that has a display), the frame opens a
// model with the notice in place of its 3-D view and paints it; it once crashed at the view's first paint.
TEST(FrameScreensGlSmall, OffscreenTheFrameShowsTheNoticeInPlaceOfTheView)
{
    if (std::getenv("MEKVORA_FRAME_SCREEN_CHILD"))
        GTEST_SKIP() << "a child run";
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MEKVORA_FRAME_SCREEN_CHILD"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(selfPath(), {QStringLiteral("--gtest_filter=FrameScreensOffscreen.*"),
                             QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

class FrameScreensOffscreen : public TreeFixture {};

// Run by the test above in a child process with the offscreen platform.
TEST_F(FrameScreensOffscreen, DISABLED_TheViewIsTheNotice)
{
    MakeFrame();
    EXPECT_FALSE(OpenGLAvailable());
    frame->resize(1366, 738);
    OpenThroughMenu(ExampleCopy("fourbar.mlr"));
    ASSERT_EQ(shell->DocumentCount(), 1u);
    auto* view = frame->findChild<SceneView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->viewport(), nullptr);
    EXPECT_NE(view->findChild<QLabel*>(QStringLiteral("NoOpenGLText")), nullptr);
    QTest::qWait(200);
    EXPECT_FALSE(frame->grab().isNull());
}
