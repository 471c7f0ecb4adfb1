// What the frame answers besides its commands: the frame menu mirrored by a right click on the empty MDI
// client area (never over a child window), the help topic of F1 without an active child, and 6060.
#include "FrameFixture.h"

#include <QContextMenuEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "base/MessageLog.h"
#include "shell/FrameCommands.h"
#include "shell/platform/FrameMessages.h"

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

}  // namespace
