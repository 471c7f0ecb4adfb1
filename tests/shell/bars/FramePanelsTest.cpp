// The frame as the program makes it, with the reference book, the project bar and the type bar put in:
// their places at the two screen sizes (pictures kept for review) and the commands routed to them.
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "shell/bars/FramePanels.h"
#include "shell/bars/ProjectBar.h"
#include "shell/bars/TypeBar.h"
#include "shell/platform/vdMenuItem.h"
#include "shell/tree/ReferenceBook.h"
#include "shell/tree/ReferenceTree.h"
#include "tests/shell/tree/TreeFixture.h"

using namespace vdbars;

class FramePanels : public TreeFixture {
protected:
    void TearDown() override
    {
        vdtree::ReferenceBook::instance().Detach();
        TreeFixture::TearDown();
    }
};

TEST_F(FramePanels, PanelsStandBesideEachOtherAtBothSizes)
{
    VisualSettings::instance().refbook_show = true;
    VisualSettings::instance().refbook_docked = true;
    MakeFrame();
    InstallFramePanels(*frame);
    OpenThroughMenu(ExampleCopy("fourbar.mlr"));
    shell->AddBroadcastListener(&listener);
    vdtree::ReferenceBook& book = vdtree::ReferenceBook::instance();
    ASSERT_TRUE(book.isOpen());
    ASSERT_NE(InstalledProjectBar(), nullptr);
    EXPECT_EQ(InstalledProjectBar()->barType(), 1);
    // The book shows every object of the opened model.
    vdtree::ReferenceTree* tree = book.selector()->tree();
    ASSERT_NE(tree->topLevelItem(0), nullptr);
    EXPECT_NE(tree->LocateObjectItem(dmsObjectStore::Current()->FindByName("crank")), nullptr);

    const char* review = std::getenv("MEKVORA_REVIEW_DIR");
    const std::filesystem::path folder = review && *review ? review : MEKVORA_SCREENS_DIR;
    std::filesystem::create_directories(folder);
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        frame->showNormal();
        frame->resize(size);
        QApplication::processEvents();
        const QRect bookPlace(book.dockHost()->mapTo(frame, QPoint(0, 0)), book.dockHost()->size());
        const QWidget* typeHost = frame->findChild<TypeBarHost*>();
        ASSERT_NE(typeHost, nullptr);
        const QRect typePlace(typeHost->mapTo(frame, QPoint(0, 0)), typeHost->size());
        EXPECT_FALSE(bookPlace.intersects(typePlace));
        EXPECT_LT(bookPlace.center().x(), typePlace.center().x());
        EXPECT_TRUE(frame->rect().contains(typePlace)) << size.width();
        EXPECT_EQ(InstalledTypeBar()->width(), TypeBarWidth(InstalledTypeBar()->columns()));
        const QImage picture = frame->grab().toImage();
        const QString file = QString::fromStdString(
            (folder / ("panels-" + std::to_string(size.width()) + "x" + std::to_string(size.height()) + ".png"))
                .string());
        EXPECT_TRUE(picture.save(file));
        std::set<QRgb> colours;
        for (int y = 0; y < picture.height(); y += 7)
            for (int x = 0; x < picture.width(); x += 7)
                colours.insert(picture.pixel(x, y));
        EXPECT_GT(colours.size(), 8u);
    }

    // The frame's commands reach the book and the type bar.
    frame->action(2206)->trigger();
    EXPECT_NE(book.mdiHost(), nullptr);
    frame->action(2206)->trigger();
    EXPECT_NE(book.dockHost(), nullptr);
    EXPECT_TRUE(frame->action(2205)->isChecked());
    frame->action(2205)->trigger();
    EXPECT_FALSE(book.isOpen());
    EXPECT_FALSE(frame->action(2205)->isChecked());
    frame->action(2205)->trigger();
    EXPECT_TRUE(book.isOpen());
    EXPECT_TRUE(frame->action(2205)->isChecked());
    const bool typeShown = InstalledTypeBar()->isVisible();
    frame->action(1318)->trigger();
    EXPECT_NE(InstalledTypeBar()->isVisible(), typeShown);
    // The mass-property dialogs are not there yet: the command says so.
    const std::size_t before = OutputText().size();
    frame->action(1429)->trigger();
    EXPECT_NE(OutputText().find("недоступен", before), std::string::npos);
}

// The type bar's height is the frame's to give: a frame made large (maximised on a large screen) can be made
// small again, its smallest height stays well under a 768-pixel screen with the window manager's title, and the
// status bar stays inside it. The bar once fixed its height to the frame's, so that the frame could only grow.
TEST_F(FramePanels, TheFrameFitsTheSmallerScreenAfterTheLargerOne)
{
    MakeFrame();
    InstallFramePanels(*frame);
    OpenThroughMenu(ExampleCopy("fourbar.mlr"));
    frame->action(1201)->trigger();
    QStatusBar* status = frame->statusBar();
    ASSERT_NE(status, nullptr);
    for (const QSize size : {QSize(1920, 1050), QSize(1366, 738), QSize(1920, 1050), QSize(1000, 600)}) {
        frame->resize(size);
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_EQ(frame->size(), size);
        EXPECT_LE(frame->minimumSize().height(), 600) << size.width();
        EXPECT_LE(frame->minimumSizeHint().height(), 600) << size.width();
        const QRect statusPlace(status->mapTo(frame, QPoint(0, 0)), status->size());
        EXPECT_TRUE(status->isVisible());
        EXPECT_TRUE(frame->rect().contains(statusPlace)) << size.width();
        // The bar lays itself out for the height its host shows.
        const auto* host = frame->findChild<TypeBarHost*>();
        ASSERT_NE(host, nullptr);
        EXPECT_EQ(InstalledTypeBar()->columns(),
                  TypeBarColumns(host->viewport()->height(), InstalledTypeBar()->list()));
    }
}

// On a 1366 x 768 screen the type bar's three columns need more height than the frame gives it beside the output
// window: every type button can be scrolled into sight and pressed, the bodies, joints, forces and sensors as
// well (they were left out below the frame's foot), and the bar with its scroll bar stays inside the frame.
TEST_F(FramePanels, EveryTypeButtonCanBeReachedOnTheSmallerScreen)
{
    MakeFrame();
    InstallFramePanels(*frame);
    OpenThroughMenu(ExampleCopy("fourbar.mlr"));
    frame->showNormal();
    frame->resize(1366, 738);
    QApplication::processEvents();
    QApplication::processEvents();
    auto* host = frame->findChild<TypeBarHost*>();
    ASSERT_NE(host, nullptr);
    TypeBar* bar = InstalledTypeBar();
    ASSERT_EQ(host->bar(), bar);
    EXPECT_TRUE(frame->rect().contains(QRect(host->mapTo(frame, QPoint(0, 0)), host->size())));
    EXPECT_GE(host->width(), bar->width()) << "the scroll bar stands beside the columns, not over them";
    const QRect shown(QPoint(0, 0), host->viewport()->size());
    int reached = 0;
    for (int code : bar->list()) {
        QToolButton* b = code >= 1000 && code <= 1054 ? bar->button(code) : nullptr;
        if (!b)
            continue;
        host->ensureWidgetVisible(b, 0, 0);
        QApplication::processEvents();
        const QRect place(b->mapTo(host->viewport(), QPoint(0, 0)), b->size());
        EXPECT_TRUE(b->isVisible()) << code;
        EXPECT_TRUE(shown.contains(place)) << code;
        ++reached;
    }
    EXPECT_GT(reached, 30);
    // The joint's button, far down the bar, chooses its type.
    QToolButton* joint = bar->button(1013);
    ASSERT_NE(joint, nullptr);
    host->ensureWidgetVisible(joint, 0, 0);
    QTest::mouseClick(joint, Qt::LeftButton);
    EXPECT_EQ(bar->CurrentType(), 1013);
}

TEST_F(FramePanels, BarButtonsAndMenusShowThePicturesOfTheBarsImageIndexes)
{
    MakeFrame();
    InstallFramePanels(*frame);
    OpenThroughMenu(ExampleCopy("fourbar.mlr"));
    ProjectBar* bar = InstalledProjectBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->barType(), 1);
    // Picture buttons of 32 x 32, the text as tooltip.
    EXPECT_EQ(bar->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(bar->iconSize(), QSize(32, 32));
    const QImage strip = QImage(QStringLiteral(":/bmp/209.png")).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(strip.size(), QSize(41 * 32, 32));
    for (const BarButton& b : ProjectBarButtons(1)) {
        if (b.command == 0)
            continue;
        QAction* action = bar->buttonAction(b.command);
        ASSERT_NE(action, nullptr) << b.command;
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
        ASSERT_NE(button, nullptr) << b.command;
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly) << b.command;
        EXPECT_FALSE(action->toolTip().isEmpty()) << b.command;
        const QImage shown =
            action->icon().pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // The same pixels as the strip's cell (the images may differ in their colour space only).
        const QImage cell = strip.copy(b.image * 32, 0, 32, 32);
        ASSERT_EQ(shown.size(), cell.size()) << b.command;
        int differing = 0;
        for (int y = 0; y < cell.height(); ++y)
            for (int x = 0; x < cell.width(); ++x)
                differing += cell.pixel(x, y) != shown.pixel(x, y);
        EXPECT_EQ(differing, 0) << b.command;
    }
    // New project has a picture of its own, not that of the open command.
    EXPECT_NE(strip.copy(0, 0, 32, 32), strip.copy(32, 0, 32, 32));

    // The menus take the cell of the bar button of the same command from strip 239.
    std::map<int, int> images;
    std::function<void(QMenu*)> walk = [&](QMenu* menu) {
        for (QAction* item : menu->actions()) {
            if (item->menu())
                walk(item->menu());
            if (const auto* picture = dynamic_cast<const vdMenuItemBitmap*>(vdMenuItem::Of(item)))
                if (picture->HasImage())
                    images[item->data().toInt()] = picture->imageIndex();
        }
    };
    for (QAction* top : frame->menuBar()->actions())
        if (top->menu())
            walk(top->menu());
    const std::map<int, int> expected = {{1102, 0}, {1101, 1}, {2201, 3}, {1311, 7}, {1312, 8}, {1407, 11}};
    for (const auto& [command, image] : expected) {
        ASSERT_TRUE(images.count(command)) << command;
        EXPECT_EQ(images[command], image) << command;
    }
}
