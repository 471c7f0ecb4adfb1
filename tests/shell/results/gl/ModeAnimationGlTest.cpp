// The mode animation in the 3-D view (on a real OpenGL context, label gl): the pendulum's mode turns the link,
// so the view's pictures at phases 0 and π differ, and the picture after closing is the one before opening.
#include <gtest/gtest.h>

#include <QtWidgets>
#include <QMdiSubWindow>
#include <QOpenGLWidget>
#include <QTest>

#include <filesystem>

#include "analysis/commands/dmsComNormalModes.h"
#include "graphics/SceneView.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "shell/journal/PictureComposer.h"
#include "shell/results/ModeAnimation.h"
#include "shell/results/ResultCommands.h"
#include "shell/vdManager_5s.h"
#include "solver/atoms/Part.h"
#include "tests/shell/platform/FrameFixture.h"

namespace {

using Mekvora::Graphics::SceneView;
using vdjournal::PictureOf;

// Pixels that differ inside the rectangle (the scene, without the view's tool bars that follow the run state).
int Differing(const QImage& a, const QImage& b, const QRect& scene)
{
    if (a.size() != b.size())
        return -1;
    int n = 0;
    for (int y = scene.top(); y <= scene.bottom(); ++y)
        for (int x = scene.left(); x <= scene.right(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return n;
}

class ModeAnimationGl : public FrameFixture {};

TEST_F(ModeAnimationGl, TheModeTurnsTheLinkInTheView)
{
    MakeFrame();
    vdresults::InstallResultCommands();
    const auto copy = dir.path() / "pendulum-board.mlr";
    std::filesystem::copy_file(std::filesystem::path(RESULTS_TEST_DATA) / "pendulum-board.mlr", copy,
                               std::filesystem::copy_options::overwrite_existing);
    OpenThroughMenu(fromUtf8(copy.string()));
    ASSERT_NE(vdManager_5s::Current(), nullptr) << OutputText();
    auto* view = frame->findChild<SceneView*>();
    ASSERT_NE(view, nullptr);
    QMdiSubWindow* sub = nullptr;
    for (QMdiSubWindow* window : frame->mdiClient()->subWindowList())
        if (window->widget() == view || window->isAncestorOf(view))
            sub = window;
    ASSERT_NE(sub, nullptr);
    frame->resize(1366, 768);
    sub->showMaximized();
    QApplication::processEvents();
    QTest::qWait(100);

    assembly* root = vdManager_5s::Current()->Store()->Root();
    auto* modes = dynamic_cast<dmsComNormalModesUser*>(static_cast<dmsPassport*>(root)->FindChild("comNormalModes"));
    ASSERT_NE(modes, nullptr);
    frame->action(1201)->trigger();
    ASSERT_TRUE(shell->RunCommand(*modes, modes->MethodCode())) << OutputText();
    ASSERT_TRUE(modes->HasResults());
    QApplication::processEvents();
    QTest::qWait(50);
    const QImage before = PictureOf(sub);
    auto* gl = view->findChild<QOpenGLWidget*>();
    ASSERT_NE(gl, nullptr);
    const QRect scene = QRect(gl->mapTo(sub->widget(), QPoint(0, 0)), gl->size()).intersected(before.rect());
    ASSERT_GT(scene.height(), 100);

    ASSERT_TRUE(modes->ShowModeAnimation());
    vdresp::dlgViewFreqResults* dialog = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<vdresp::dlgViewFreqResults*>(widget))
            dialog = found;
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->prepared()) << OutputText();
    EXPECT_EQ(shell->RunState(), 7);
    QApplication::processEvents();
    QTest::qWait(50);
    const QImage phase0 = PictureOf(sub);
    auto* arm = dynamic_cast<Part*>(static_cast<dmsPassport*>(root)->FindChild("arm"));
    ASSERT_NE(arm, nullptr);
    const Vector3 atZero = arm->globalFrame().origin;
    // Frames 1 .. 12 of 24, stepped here without the timer: the last is phase π.
    for (int k = 0; k < 12; ++k)
        dialog->nextFrame();
    QApplication::processEvents();
    QTest::qWait(50);
    const QImage phasePi = PictureOf(sub);
    // The link swings through the hinge: at phase π its centre lies on the other side.
    EXPECT_GT(length(arm->globalFrame().origin - atZero), 0.1) << atZero.x << " " << arm->globalFrame().origin.x;
    EXPECT_GT(Differing(phase0, phasePi, scene), 50);
    std::filesystem::create_directories(MEKVORA_SCREENS_DIR);
    phase0.save(QString::fromStdString((std::filesystem::path(MEKVORA_SCREENS_DIR) / "mode-phase-0.png").string()));
    phasePi.save(QString::fromStdString((std::filesystem::path(MEKVORA_SCREENS_DIR) / "mode-phase-pi.png").string()));

    // The same phase at the larger screen size.
    frame->resize(1920, 1080);
    QApplication::processEvents();
    QTest::qWait(100);
    dialog->nextFrame();
    QApplication::processEvents();
    QTest::qWait(50);
    PictureOf(sub).save(
        QString::fromStdString((std::filesystem::path(MEKVORA_SCREENS_DIR) / "mode-1920x1080.png").string()));
    frame->resize(1366, 768);
    QApplication::processEvents();
    QTest::qWait(100);
    before.save(QString::fromStdString((std::filesystem::path(MEKVORA_SCREENS_DIR) / "mode-before.png").string()));
    dialog->close();
    QApplication::processEvents();
    QTest::qWait(50);
    EXPECT_EQ(shell->RunState(), 1);
    EXPECT_TRUE(modes->HasResults());
    const QImage after = PictureOf(sub);
    after.save(QString::fromStdString((std::filesystem::path(MEKVORA_SCREENS_DIR) / "mode-after.png").string()));
    EXPECT_EQ(Differing(before, after, scene), 0);
}

}  // namespace
