// What the frame answers besides its commands: the frame menu mirrored by a right click on the empty MDI
// client area (never over a child window), the help topic of F1 without an active child, and 6060.
#include "FrameFixture.h"

#include <QContextMenuEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <QDockWidget>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>

#include "base/MessageLog.h"
#include "model/core/EditingServices.h"
#include "model/core/dmsPassport.h"
#include "shell/FrameCommands.h"
#include "shell/platform/FrameCommandDispatch.h"
#include "shell/platform/FrameMessages.h"
#include "shell/platform/ProgressWindow.h"

namespace {

class FrameMessagesTest : public FrameFixture {
protected:
    void TearDown() override
    {
        SetFramePopupHook(nullptr);
        FrameFixture::TearDown();
    }
    // A right click at the point of the MDI client's viewport, as the window system delivers it.
    void RightClick(const QPoint& at)
    {
        QWidget* viewport = frame->mdiClient()->viewport();
        QWidget* target = viewport->childAt(at) ? viewport->childAt(at) : viewport;
        QContextMenuEvent event(QContextMenuEvent::Mouse, target->mapFrom(viewport, at), viewport->mapToGlobal(at));
        QApplication::sendEvent(target, &event);
    }
};

TEST_F(FrameMessagesTest, ARightClickOnTheEmptyClientAreaOffersTheFrameMenu)
{
    MakeFrame();
    frame->resize(1000, 700);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    std::vector<QString> shown;
    std::vector<QMenu*> submenus;
    SetFramePopupHook([&](QMenu& menu) {
        for (QAction* item : menu.actions()) {
            shown.push_back(item->text());
            submenus.push_back(item->menu());
        }
    });
    std::vector<QString> expected;
    std::vector<QMenu*> expectedMenus;
    for (QAction* item : frame->menuBar()->actions())
        if (item->menu()) {
            expected.push_back(item->text().left(49));
            expectedMenus.push_back(item->menu());
        }
    ASSERT_FALSE(expected.empty());
    RightClick(QPoint(20, 20));
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(submenus, expectedMenus);
    // The bar keeps its menus.
    for (QMenu* menu : expectedMenus)
        EXPECT_NE(frame->menuBar()->actions().indexOf(menu->menuAction()), -1);

    // Over a child window nothing is mirrored.
    shown.clear();
    auto* child = frame->mdiClient()->addSubWindow(new QWidget);
    child->setGeometry(0, 0, 300, 200);
    child->show();
    QApplication::processEvents();
    RightClick(child->geometry().center());
    EXPECT_TRUE(shown.empty());
}

TEST_F(FrameMessagesTest, HelpWithoutAnActiveChildAndThePendingMessages)
{
    MakeFrame();
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    frame->activateWindow();
    SetHelpTopicKey({});
    QTest::keyClick(frame, Qt::Key_F1);
    EXPECT_EQ(HelpTopicKey(), "!#@HELP_INTERFACE@#!");

    // 6060 shows what was logged in the box.
    logUtf8Message("I: Проверочное сообщение");
    shell->Broadcast(6060, 0, 0);
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().find("Проверочное сообщение"), std::string::npos);
}

// The frame cannot be made smaller than its visible bars: the command bar, a docked output window and the
// status bar with a border above and below, at least the system's minimum height while the type bar is
// hidden; a visible reference book beside the type bar sets the smallest width.
TEST_F(FrameMessagesTest, TheFrameStopsShrinkingAtItsBars)
{
    MakeFrame();
    frame->resize(1000, 700);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    QApplication::processEvents();
    // The bars' heights as they stand.
    auto barHeights = [this] {
        auto visibleHeight = [this](const QWidget* widget) {
            return widget && widget->isVisibleTo(frame) ? widget->height() : 0;
        };
        int command = 0;
        for (QToolBar* bar : frame->findChildren<QToolBar*>())
            if (bar->isVisibleTo(frame) && frame->toolBarArea(bar) == Qt::TopToolBarArea)
                command = std::max(command, bar->height());
        const auto* output = frame->findChild<QDockWidget*>(QStringLiteral("MekvoraDockWindow"));
        const int outputHeight = output && !output->isFloating() ? visibleHeight(output) : 0;
        return visibleHeight(frame->findChild<QStatusBar*>()) + 2 + outputHeight + command;
    };
    const int sum = barHeights();
    ASSERT_GT(sum, 2);
    // What the windows inside need besides.
    const QSize inside = frame->layout()->minimumSize();
    const QSize expected = QSize(kMinTrackWidth, std::max(sum, kMinTrackHeight)).expandedTo(inside);
    EXPECT_EQ(FrameMinimumSize(*frame), expected);
    // Dragged smaller, the frame stops there.
    frame->resize(20, 10);
    QApplication::processEvents();
    EXPECT_EQ(frame->size(), expected);
    // A taller docked output window: its height holds the frame up beyond what the windows inside need.
    frame->resize(1000, 700);
    QApplication::processEvents();
    if (auto* output = frame->findChild<QDockWidget*>(QStringLiteral("MekvoraDockWindow"));
        output && output->isVisibleTo(frame) && !output->isFloating()) {
        frame->resizeDocks({output}, {450}, Qt::Vertical);
        QApplication::processEvents();
        const int taller = barHeights();
        ASSERT_GT(taller, frame->layout()->minimumSize().height());
        frame->resize(20, 10);
        QApplication::processEvents();
        EXPECT_EQ(frame->height(), taller);
    }

    // With the type bar shown the system's minimum no longer applies; the book adds the bar's width.
    frame->resize(1000, 700);
    QApplication::processEvents();
    auto* typeBar = new QWidget(frame);
    typeBar->setObjectName(QString::fromLatin1(kTypeBarHostName));
    typeBar->setGeometry(0, 0, 60, 100);
    typeBar->show();
    EXPECT_EQ(FrameMinimumSize(*frame).height(), std::max(barHeights(), frame->layout()->minimumSize().height()));
    EXPECT_EQ(FrameMinimumSize(*frame).width(), std::max(kMinTrackWidth, frame->layout()->minimumSize().width()));
    auto* book = new QMdiSubWindow;
    book->setObjectName(QStringLiteral("RefBookMDI"));
    frame->mdiClient()->addSubWindow(book);
    book->setGeometry(0, 0, 300, 200);
    book->show();
    EXPECT_EQ(FrameMinimumSize(*frame).width(), std::max(300 + 2 + 60, frame->layout()->minimumSize().width()));
    book->hide();
    EXPECT_EQ(FrameMinimumSize(*frame).width(), std::max(kMinTrackWidth, frame->layout()->minimumSize().width()));
}

// Moving through the menus brings back the idle hint while a project whose model may be edited is open.
TEST_F(FrameMessagesTest, MenuSelectionBringsBackTheIdleHint)
{
    MakeFrame();
    ProgressWindow* progress = ProgressWindow::instance();
    ASSERT_NE(progress, nullptr);
    QMenu* menu = nullptr;
    for (QAction* top : frame->menuBar()->actions())
        if (top->menu() && !top->menu()->actions().isEmpty())
            menu = top->menu();
    ASSERT_NE(menu, nullptr);
    const QString idle = QString::fromStdString(toUtf8(shell->LoadResourceString(127)));
    ASSERT_FALSE(idle.isEmpty());
    progress->part(0)->setText(QStringLiteral("x"));
    emit menu->hovered(menu->actions().front());
    EXPECT_EQ(progress->part(0)->text(), QStringLiteral("x"));  // no project

    OpenThroughMenu(ExampleCopy("fourbar.mlr"));
    for (QAction* top : frame->menuBar()->actions())
        if (top->menu() && !top->menu()->actions().isEmpty())
            menu = top->menu();
    progress->part(0)->setText(QStringLiteral("x"));
    emit menu->hovered(menu->actions().front());
    EXPECT_EQ(progress->part(0)->text(), idle);
}

// The program's file dialogs open centred on the screen.
TEST_F(FrameMessagesTest, FileDialogsOpenCentredOnTheScreen)
{
    startQt();
    QDialog dialog;
    dialog.resize(300, 200);
    CenterFileDialog(dialog);
    dialog.show();
    const QRect screen = dialog.screen()->geometry();
    EXPECT_EQ(dialog.pos(), QPoint(screen.x() + (screen.width() - 300) / 2, screen.y() + (screen.height() - 200) / 2));
}

// An edit request for an object that refers to another asks which to open; a body is opened directly.
TEST_F(FrameMessagesTest, AnEditRequestForALinkedObjectAsks)
{
    MakeFrame();
    dmsPassport target(1011, 1, 0, std::string("target"), nullptr);
    dmsPassport link(1011, 1, 0, std::string("link"), nullptr);
    link.SetTarget(&target);
    dmsPassport body(1012, 1, 0, std::string("bodyLink"), nullptr);
    body.SetTarget(&target);
    dmsPassport plain(1011, 1, 0, std::string("plain"), nullptr);
    int asked = 0;
    int answer = QMessageBox::Yes;
    vdwin::setModalHook([&](QDialog& dialog) {
        if (qobject_cast<QMessageBox*>(&dialog))
            ++asked;
        return answer;
    });
    EXPECT_EQ(EditRequestTarget(nullptr), nullptr);
    EXPECT_EQ(EditRequestTarget(&plain), &plain);
    EXPECT_EQ(EditRequestTarget(&body), &body);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(EditRequestTarget(&link), &target);
    answer = QMessageBox::No;
    EXPECT_EQ(EditRequestTarget(&link), &link);
    EXPECT_EQ(asked, 2);
    // Nothing opens while a modal dialog is active.
    SetModalFlag(true);
    EXPECT_EQ(EditRequestTarget(&link), nullptr);
    SetModalFlag(false);
}

}  // namespace

// The shared brushes take the button face and shadow colours of the palette, and follow a palette change.
TEST_F(FrameMessagesTest, TheSharedBrushesFollowThePalette)
{
    MakeFrame();
    const QPalette original = QApplication::palette();
    EXPECT_EQ(FrameSharedBrushes().face.color(), original.color(QPalette::Button));
    EXPECT_EQ(FrameSharedBrushes().shadow.color(), original.color(QPalette::Shadow));
    QPalette changed = original;
    changed.setColor(QPalette::Button, QColor(0x12, 0x34, 0x56));
    changed.setColor(QPalette::Shadow, QColor(0x65, 0x43, 0x21));
    QApplication::setPalette(changed);
    QApplication::processEvents();
    EXPECT_EQ(FrameSharedBrushes().face.color(), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(FrameSharedBrushes().shadow.color(), QColor(0x65, 0x43, 0x21));
    QApplication::setPalette(original);
    QApplication::processEvents();
    EXPECT_EQ(FrameSharedBrushes().face.color(), original.color(QPalette::Button));
}
