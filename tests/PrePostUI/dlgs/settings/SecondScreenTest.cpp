// The settings dialogs open on the screen that shows the middle of the frame window: two offscreen screens side by
// side, the frame on the second one, then on neither.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QWidget>

#include "PrePostUI/dlgs/settings/CalcSettingsDialog.h"
#include "PrePostUI/dlgs/settings/ProgramSettingsDialog.h"
#include "PrePostUI/dlgs/settings/UnitSystemDialog.h"
#include "base/Unit.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"

#include "tests/support/TwoScreens.h"

namespace {

using namespace vd::window;

const QRect kFirst(0, 0, 1366, 768);
const QRect kSecond(1366, 0, 1920, 1080);

QApplication& App()
{
    static QApplication* app = [] {
        testscreens::UseTwoOffscreenScreens("two-screens");
        static int argc = 1;
        static char name[] = "test";
        static char* argv[] = {name};
        return new QApplication(argc, argv);
    }();
    return *app;
}

QPoint centreOf(QWidget& dialog) { return dialog.frameGeometry().center(); }

TEST(SettingsDialogsOnScreens, TheyOpenCentredOnTheScreenOfTheFrame)
{
    App();
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    ASSERT_EQ(QGuiApplication::screens()[1]->geometry(), kSecond);
    if (unitSystemList().empty())
        buildUnitSystems();
    vdShell_0E shell;
    vdManager_5s manager;
    manager.MakeCurrent();
    // The holder owns the frame and deletes it when it is replaced.
    auto* frame = new QWidget;
    frame->setGeometry(1500, 100, 800, 600);
    setFrameWidget(frame);
    const auto check = [](const QRect& screen, const char* where) {
        const auto near = [&](QWidget& dialog, const char* name) {
            const QPoint at = centreOf(dialog);
            EXPECT_LE((at - screen.center()).manhattanLength(), 2)
                << name << " " << where << ": " << at.x() << "," << at.y();
            EXPECT_TRUE(screen.contains(dialog.frameGeometry())) << name << " " << where;
        };
        {
            dlgCalcSettings dialog;
            near(dialog, "calculation");
        }
        {
            dlgSettings dialog;
            near(dialog, "program");
        }
        {
            dlgUnitSystem dialog;
            near(dialog, "units");
        }
    };
    check(kSecond, "second screen");
    // The middle of the frame on the first screen, the frame reaching into the second.
    frame->setGeometry(300, 100, 1200, 500);
    check(kFirst, "first screen");
    // The middle of the frame on no screen: the first screen.
    frame->setGeometry(4000, 2000, 800, 600);
    check(kFirst, "no screen");
    setFrameWidget(nullptr);
}

}  // namespace
