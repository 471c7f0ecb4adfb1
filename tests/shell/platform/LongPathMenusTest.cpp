// The open projects of the project menu and the window list of the window menu with a project whose path is
// 300 characters long and whose file's name alone is longer than a small screen is wide, with the frame on a
// 1366 x 768 screen and on a 1920 x 1080 one: each menu fits its screen, the long entry shortened in its middle
// with the project's whole path in its tip and status text, and the entry still does its work.
#include "FrameFixture.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QWindow>

#include <cstdlib>

#include "shell/MekvoraDoc.h"
#include "shell/objmenu/PictureMenu.h"
#include "shell/platform/FrameCommandDispatch.h"
#include "shell/platform/MenuLookup.h"
#include "shell/vdManager_5s.h"
#include "tests/support/TwoScreens.h"

namespace {

namespace fs = std::filesystem;

const bool kScreensConfigured = testscreens::UseTwoOffscreenScreens("long-path-menus");

QMenu* projectMenuOf(vdFrameWindow& frame)
{
    for (QAction* top : frame.menuBar()->actions())
        if (top->menu() && FindMenuWithItem(top->menu(), 1102, true))
            return top->menu();
    return nullptr;
}

QAction* itemWithData(QMenu* menu, int data)
{
    for (QAction* item : menu->actions())
        if (!item->isSeparator() && item->data().toInt() == data)
            return item;
    return nullptr;
}

int documentNumber(vdShell_0E& shell, const vdManager_5s* manager)
{
    for (MekvoraDoc* document : shell.Documents())
        if (document->Manager() == manager)
            return document->Number();
    return -1;
}

// The menu popped up at the left edge of the screen: it lies inside the screen's available area, and its
// picture is saved for a look (MEKVORA_REVIEW_DIR, else the build's screens).
void CheckPopup(QMenu* menu, const QRect& area, const std::string& name)
{
    EXPECT_LE(menu->sizeHint().width(), area.width()) << name;
    menu->popup(area.topLeft() + QPoint(0, 24));
    QApplication::processEvents();
    EXPECT_TRUE(area.contains(menu->geometry())) << name << ": " << menu->geometry().x() << "," << menu->geometry().y()
                                                 << " " << menu->width() << "x" << menu->height();
    const char* review = std::getenv("MEKVORA_REVIEW_DIR");
    const fs::path pictures = review && *review ? review : MEKVORA_SCREENS_DIR;
    fs::create_directories(pictures);
    menu->grab().save(QString::fromStdString(
        (pictures / (name + "-" + std::to_string(area.width()) + "x" + std::to_string(area.height()) + ".png"))
            .string()));
    menu->hide();
}

}  // namespace

TEST_F(FrameFixture, LongPathsInTheOpenProjectsAndTheWindowListFitTheScreen)
{
    ASSERT_TRUE(kScreensConfigured);
    MakeFrame();
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    // A file's name of 230 characters (a timed autosave copy still has a name the file system takes) in folders of
    // 60 letters each, until the whole path is 300 characters or more.
    std::string model;
    while (model.size() < 226)
        model += "pendulum-with-a-long-name-";
    model = model.substr(0, 226) + ".mlr";
    fs::path folder = dir.path();
    while (fromUtf8((folder / model).string()).size() < 300)
        folder /= std::string(60, 'd');
    fs::create_directories(folder);
    const fs::path file = folder / model;
    fs::copy_file(fs::path(MEKVORA_EXAMPLES) / "pendulum.mlr", file);
    const QString full = QString::fromStdString(file.string());
    ASSERT_GE(full.size(), 300);
    OpenThroughMenu(fromUtf8(file.string()));
    vdManager_5s* longProject = vdManager_5s::Current();
    ASSERT_NE(longProject, nullptr) << OutputText();
    OpenThroughMenu(ExampleCopy("fourbar.mlr"));
    vdManager_5s* fourbar = vdManager_5s::Current();
    ASSERT_NE(fourbar, nullptr);
    ASSERT_NE(fourbar, longProject);
    const int longNumber = documentNumber(*shell, longProject);
    const int fourbarNumber = documentNumber(*shell, fourbar);

    for (const QRect& screen : {QRect(0, 0, 1366, 768), QRect(1366, 0, 1920, 1080)}) {
        const std::string where = std::to_string(screen.width()) + "x" + std::to_string(screen.height());
        SCOPED_TRACE(where);
        frame->showNormal();
        frame->setGeometry(screen.adjusted(40, 40, -40, -40));
        QApplication::processEvents();
        QScreen* shown = QGuiApplication::screenAt(screen.center());
        ASSERT_NE(shown, nullptr);
        const QRect area = shown->availableGeometry();

        // The open projects: the long one fits, shortened in its middle, its path in its tip and status text.
        QMenu* projectMenu = projectMenuOf(*frame);
        ASSERT_NE(projectMenu, nullptr);
        // Popped up, the menu makes its list anew.
        PrepareFrameMenu(*frame, projectMenu);
        CheckPopup(projectMenu, area, "open-projects");
        QAction* entry = itemWithData(projectMenu, longNumber);
        ASSERT_NE(entry, nullptr);
        ASSERT_NE(itemWithData(projectMenu, fourbarNumber), nullptr);
        EXPECT_TRUE(entry->text().startsWith(QString::fromStdString(model.substr(0, 8))))
            << entry->text().toStdString();
        EXPECT_TRUE(entry->text().endsWith(QStringLiteral("]"))) << entry->text().toStdString();
        EXPECT_EQ(entry->toolTip().toStdString(), full.toStdString());
        EXPECT_EQ(entry->statusTip().toStdString(), full.toStdString());
        entry->showStatusText(frame);
        EXPECT_EQ(frame->statusBar()->currentMessage().toStdString(), full.toStdString());
        // The entry still makes its project the current one, with its view in front.
        ASSERT_TRUE(entry->isEnabled()) << entry->text().toStdString();
        entry->trigger();
        QApplication::processEvents();
        ASSERT_EQ(vdManager_5s::Current(), longProject);

        // The window list: the long project's view fits, named by the end of its file's name.
        QMenu* windowMenu = frame->windowMenu();
        ASSERT_NE(windowMenu, nullptr);
        CheckPopup(windowMenu, area, "window-list");
        emit windowMenu->aboutToShow();
        QAction* view = nullptr;
        for (QAction* item : windowMenu->actions())
            if (item->data().toInt() >= 45000 && item->statusTip() == full)
                view = item;
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->text().startsWith(QStringLiteral("&"))) << view->text().toStdString();
        EXPECT_TRUE(view->text().endsWith(QStringLiteral(".mlr"))) << view->text().toStdString();
        EXPECT_EQ(view->toolTip().toStdString(), full.toStdString());
        // The entry still brings its window to the front.
        QMdiArea* client = frame->mdiClient();
        QMdiSubWindow* target = client->subWindowList().value(view->data().toInt() - 45000);
        ASSERT_NE(target, nullptr);
        client->setActiveSubWindow(nullptr);
        view->trigger();
        QApplication::processEvents();
        EXPECT_EQ(client->activeSubWindow(), target);

        // Back to the four-bar for the other screen.
        PrepareFrameMenu(*frame, projectMenu);
        ASSERT_NE(itemWithData(projectMenu, fourbarNumber), nullptr);
        itemWithData(projectMenu, fourbarNumber)->trigger();
        QApplication::processEvents();
        ASSERT_EQ(vdManager_5s::Current(), fourbar);
    }
}

// A picture menu placed above its anchor near the top of the second screen (its corner above that screen, on no
// screen at all) stays on the second screen, moved down just onto it; it came up on the first.
TEST_F(FrameFixture, APictureMenuAboveItsAnchorAtTheTopOfTheSecondScreenStaysOnIt)
{
    ASSERT_TRUE(kScreensConfigured);
    MakeFrame();
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    const QRect second = QGuiApplication::screens()[1]->availableGeometry();
    std::vector<objmenu::PictureEntry> entries;
    for (int i = 0; i < 13; ++i)
        entries.push_back(objmenu::PictureEntry{i, QStringLiteral("class %1").arg(i), false, {}});
    objmenu::PicturePopup popup(entries, 13);
    popup.adjustSize();
    ASSERT_GT(popup.height(), 60);
    const QPoint at(second.left() + 400, second.top() - 60);
    QRect shown;
    QTimer::singleShot(50, &popup, [&] {
        const QMargins margins = popup.windowHandle() ? popup.windowHandle()->frameMargins() : QMargins();
        shown = QRect(popup.pos() - QPoint(margins.left(), margins.top()), popup.size());
        popup.choose(-1);
    });
    popup.exec(at);
    ASSERT_FALSE(shown.isNull());
    EXPECT_TRUE(second.contains(shown)) << shown.x() << "," << shown.y() << " " << shown.width() << " x "
                                        << shown.height();
    EXPECT_EQ(shown.left(), at.x());
    EXPECT_EQ(shown.top(), second.top());
}
