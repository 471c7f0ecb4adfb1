// The recent-files submenu of the project menu with a path far longer than the screen is wide: the item fits the
// screen, shortened in its middle, the whole path in its tip and status text, and it still opens the file.
#include "FrameFixture.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>

#include <cstdlib>

#include "base/PathSettings.h"
#include "shell/platform/FrameCommandDispatch.h"
#include "shell/platform/MenuLookup.h"
#include "shell/vdManager_5s.h"

namespace {

namespace fs = std::filesystem;

QMenu* projectMenuOf(vdFrameWindow& frame)
{
    for (QAction* top : frame.menuBar()->actions())
        if (top->menu() && FindMenuWithItem(top->menu(), 1102, true))
            return top->menu();
    return nullptr;
}

}  // namespace

TEST_F(FrameFixture, ARecentFileOfAVeryLongPathFitsTheScreenAndStillOpens)
{
    MakeFrame();
    // Folders of 60 letters each under the test's folder, until the model's path is 300 characters or more.
    fs::path folder = dir.path();
    const std::string model = "pendulum.mlr";
    while (fromUtf8((folder / model).string()).size() < 300)
        folder /= std::string(60, 'd');
    fs::create_directories(folder);
    const fs::path file = folder / model;
    fs::copy_file(fs::path(MEKVORA_EXAMPLES) / model, file);
    const QString full = QString::fromStdString(file.string());
    ASSERT_GE(full.size(), 300);
    PathSettings::instance().recent_files = {fromUtf8(file.string())};

    QMenu* projectMenu = projectMenuOf(*frame);
    ASSERT_NE(projectMenu, nullptr);
    PrepareFrameMenu(*frame, projectMenu);
    QMenu* recentMenu = FindMenuWithItem(projectMenu, 1131, true);
    ASSERT_NE(recentMenu, nullptr);
    ASSERT_EQ(recentMenu->actions().size(), 1);
    QAction* item = recentMenu->actions().front();
    const int screenWidth = frame->screen()->availableGeometry().width();
    EXPECT_LE(recentMenu->sizeHint().width(), screenWidth) << item->text().toStdString();
    // Both ends of the path are kept: where it starts and the file's name.
    EXPECT_TRUE(item->text().startsWith(full.left(4))) << item->text().toStdString();
    EXPECT_TRUE(item->text().endsWith(QString::fromStdString(model))) << item->text().toStdString();
    EXPECT_EQ(item->toolTip(), full);
    EXPECT_EQ(item->statusTip(), full);
    EXPECT_TRUE(recentMenu->toolTipsVisible());

    // The picture of the menu at the screen's width, for a look (MEKVORA_REVIEW_DIR, else the build's screens).
    const char* review = std::getenv("MEKVORA_REVIEW_DIR");
    const fs::path pictures = review && *review ? review : MEKVORA_SCREENS_DIR;
    fs::create_directories(pictures);
    recentMenu->popup(QPoint(0, 0));
    QApplication::processEvents();
    recentMenu->grab().save(
        QString::fromStdString((pictures / ("recent-files-" + std::to_string(screenWidth) + ".png")).string()));
    recentMenu->hide();

    item->trigger();
    ASSERT_NE(vdManager_5s::Current(), nullptr) << OutputText();
    EXPECT_EQ(vdManager_5s::Current()->projectFileText, fromUtf8(file.string()));
    PathSettings::instance().recent_files.clear();
}
