// The windows that host a project's workbench: the views' counts and the service window that lives while a
// view does, the scene brought up to date once when the first view shows again, hiding and showing by
// broadcast, and the selection the service window keeps.
#include "FrameFixture.h"

#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include "base/TextCodec.h"
#include "graphics/DrawObjects.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/commands/RunServices.h"
#include "model/values/dmsImage.h"
#include "graphics/ConstructionDrawObjects.h"
#include "graphics/ForceDrawing.h"
#include "model/core/assembly.h"
#include "shell/platform/WorkbenchWindows.h"
#include "shell/vdManager_5s.h"

namespace {

struct Object : dmsPassport {
    explicit Object(int type) : dmsPassport(type, 0) {}
};

class WorkbenchWindowsTest : public FrameFixture {
protected:
    void Open()
    {
        MakeFrame();
        OpenThroughMenu(ExampleCopy("fourbar.mlr"));
        ASSERT_NE(vdManager_5s::Current(), nullptr);
        workbench = &WorkbenchOf(vdManager_5s::Current());
    }
    QMdiSubWindow* View() const
    {
        for (QMdiSubWindow* window : frame->mdiClient()->subWindowList())
            if (window->objectName() == QStringLiteral("ProjectView"))
                return window;
        return nullptr;
    }
    WorkbenchState* workbench = nullptr;
};

}  // namespace

TEST_F(WorkbenchWindowsTest, MinimisedViewsCostNothingAndTheFirstVisibleOneRefreshesOnce)
{
    Open();
    WindowsInfo& info = *workbench->windows_info;
    EXPECT_EQ(info.window_count, 1);
    EXPECT_EQ(info.visible_count, 1);
    ASSERT_NE(info.service_window, nullptr);
    EXPECT_EQ(info.service_window->window()->windowTitle(), QStringLiteral("Сервисное окно"));
    EXPECT_EQ(info.service_window->window()->size(), QSize(1, 1));

    QMdiSubWindow* view = View();
    ASSERT_NE(view, nullptr);
    view->showMinimized();
    QApplication::processEvents();
    EXPECT_EQ(info.visible_count, 0);
    const int updates = workbench->scene_updates;
    shell->Broadcast(6034, 0, 0);
    EXPECT_EQ(workbench->scene_updates, updates);
    view->showNormal();
    QApplication::processEvents();
    EXPECT_EQ(info.visible_count, 1);
    EXPECT_EQ(workbench->scene_updates, updates + 1);
    shell->Broadcast(6034, 0, 0);
    EXPECT_EQ(workbench->scene_updates, updates + 2);
}

// A monitor makes a run broadcast every output step (6034): during the run the view draws them at its own pace, at
// most one picture a pause of 40 ms, never 200 pictures for 200 frames; outside a run each one is drawn.
TEST_F(WorkbenchWindowsTest, ARunsFramesAreDrawnAtTheViewsPace)
{
    Open();
    QTest::qWait(100);
    const int before = workbench->scene_updates;
    qint64 elapsed = 0;
    // The run's frames come while it calculates.
    CurrentRunServices().SetCalculating(true);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 200; ++i)
        shell->Broadcast(6034, 0, 0);
    elapsed = clock.elapsed();
    CurrentRunServices().SetCalculating(false);
    const int during = workbench->scene_updates - before;
    EXPECT_LE(during, 1 + elapsed / 40);
    EXPECT_LT(during, 200);
    const int after = workbench->scene_updates;
    shell->Broadcast(6034, 0, 0);
    shell->Broadcast(6034, 0, 0);
    EXPECT_EQ(workbench->scene_updates, after + 2);
}

TEST_F(WorkbenchWindowsTest, HideAndShowByBroadcastAndTheLastViewTakesTheServiceWindow)
{
    Open();
    WindowsInfo& info = *workbench->windows_info;
    QMdiSubWindow* view = View();
    ServiceWindow* service = info.service_window;
    shell->Broadcast(6026, 0, 0);
    EXPECT_FALSE(view->isVisible());
    EXPECT_FALSE(service->window()->isVisible());
    EXPECT_EQ(info.window_count, 1);  // hidden, not destroyed
    shell->Broadcast(6024, 1, 0);
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(service->window()->isVisible());

    workbench->selection_mode = 3;
    view->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(info.window_count, 0);
    EXPECT_EQ(info.service_window, nullptr);
    const int callbacks = workbench->callbacks_installed;
    frame->action(1303)->trigger();
    ASSERT_NE(info.service_window, nullptr);
    EXPECT_EQ(workbench->selection_mode, 1);
    EXPECT_EQ(workbench->callbacks_installed, callbacks + 1);
}

TEST_F(WorkbenchWindowsTest, TheServiceWindowKeepsTheSelection)
{
    Open();
    ServiceWindow* service = workbench->windows_info->service_window;
    Object body(1001), other(1001), event(1018);
    shell->Broadcast(6047, 0, reinterpret_cast<std::intptr_t>(&body));
    EXPECT_EQ(workbench->selected_object, &body);
    EXPECT_EQ(service->lastResult(), 1);
    shell->Broadcast(6033, 0, reinterpret_cast<std::intptr_t>(&other));
    EXPECT_EQ(workbench->selected_object, &body);
    shell->Broadcast(6033, 0, reinterpret_cast<std::intptr_t>(&body));
    EXPECT_EQ(workbench->selected_object, nullptr);
    // Playing back results, an event picked changes nothing.
    shell->Broadcast(6047, 0, reinterpret_cast<std::intptr_t>(&other));
    shell->SetRunState(10);
    shell->Broadcast(6047, 0, reinterpret_cast<std::intptr_t>(&event));
    EXPECT_EQ(workbench->selected_object, &other);
    shell->SetRunState(1);
    shell->Broadcast(6050, 0, 0);
    EXPECT_EQ(workbench->selected_object, nullptr);
    shell->Broadcast(6039, 2, 0);
    EXPECT_EQ(workbench->selection_mode, 2);
}

// A renamed object (from the tree, the desktop or a dialog, each of which announces the change) shows its new name
// in the scene: the labels kept the name they were made with until the object was built again.
TEST_F(WorkbenchWindowsTest, ARenamedObjectsLabelShowsItsNewName)
{
    Open();
    assembly* root = vdManager_5s::Current()->Store()->Root();
    for (const char* name : {"B", "crankPin", "holder"}) {
        SCOPED_TRACE(name);
        dmsPassport* object = root->FindChild(name);
        ASSERT_NE(object, nullptr);
        Mekvora::Graphics::DrawObjectBase* drawing = object->AsImage()->DrawObject();
        osgText::Text* label = nullptr;
        if (auto* point = dynamic_cast<Mekvora::Graphics::ConstructionDrawObject*>(drawing))
            label = point->label.get();
        else if (auto* joint = dynamic_cast<Mekvora::Graphics::LitDrawObject*>(drawing))
            label = joint->label.get();
        else if (auto* spring = dynamic_cast<Mekvora::Graphics::ForceDrawObject*>(drawing))
            label = spring->label.get();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getText().createUTF8EncodedString(), name);
        const std::string renamed = std::string(name) + "Переименован";
        ASSERT_TRUE(object->Rename(fromUtf8(renamed)));
        shell->Broadcast(6038, 0, reinterpret_cast<std::intptr_t>(object));
        EXPECT_EQ(label->getText().createUTF8EncodedString(), renamed);
        // A notice of another object leaves the label as it is.
        Object stranger(1001);
        ASSERT_TRUE(object->Rename(name));
        shell->Broadcast(6038, 0, reinterpret_cast<std::intptr_t>(&stranger));
        EXPECT_EQ(label->getText().createUTF8EncodedString(), renamed);
    }
}

TEST_F(WorkbenchWindowsTest, ASecondViewFromTheMenuTakesTheDefaultPlaceAndTheServiceWindowStays)
{
    Open();
    WindowsInfo& info = *workbench->windows_info;
    ASSERT_EQ(info.window_count, 1);
    QMdiSubWindow* first = View();
    ASSERT_NE(first, nullptr);
    // The view opened with the project fills the MDI client.
    EXPECT_TRUE(first->isMaximized());
    ServiceWindow* service = info.service_window;
    ASSERT_NE(service, nullptr);

    // Opening the project's windows again adds no view.
    frame->OpenNewProjectWindows();
    EXPECT_EQ(info.window_count, 1);

    // 1303: another view at the default place; the same service window serves both.
    first->showNormal();
    frame->action(1303)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(info.window_count, 2);
    EXPECT_EQ(info.service_window, service);
    int views = 0;
    for (QMdiSubWindow* window : frame->mdiClient()->subWindowList())
        if (window->objectName() == QStringLiteral("ProjectView")) {
            ++views;
            if (window != first) {
                EXPECT_FALSE(window->isMaximized());
            }
        }
    EXPECT_EQ(views, 2);
}

// The view opened with the project fills the work area; restored (here by a monitor maximised in front of it,
// which edit mode then hides) it takes three quarters of the area: it came back as small as its tool bar, its
// 3-D picture a strip of some 100 pixels.
TEST_F(WorkbenchWindowsTest, TheFirstViewRestoredTakesThreeQuartersOfTheWorkArea)
{
    MakeFrame();
    frame->resize(1366, 738);
    frame->show();
    QApplication::processEvents();
    OpenThroughMenu(ExampleCopy("fourbar.mlr"));
    QMdiSubWindow* view = View();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->isMaximized());
    auto* monitor = new QWidget;
    monitor->setWindowTitle(QStringLiteral("monitor"));
    QMdiSubWindow* front = frame->mdiClient()->addSubWindow(monitor);
    front->showMaximized();
    QApplication::processEvents();
    front->hide();
    QApplication::processEvents();
    frame->mdiClient()->setActiveSubWindow(view);
    QApplication::processEvents();
    const QSize area = frame->mdiClient()->viewport()->size();
    if (!view->isMaximized()) {
        EXPECT_GE(view->width(), area.width() * 3 / 4 - 1);
        EXPECT_GE(view->height(), area.height() * 3 / 4 - 1);
    }
}

// A view opened from the menu beside no maximised window takes the default size of a new window, three quarters
// of the work area, inside it: it opened as small as its tool bar allowed, its 3-D picture a strip of some 100
// pixels under the tool bar, and a view closed and opened again came back so.
TEST_F(WorkbenchWindowsTest, AViewOpenedFromTheMenuTakesThreeQuartersOfTheWorkArea)
{
    Open();
    frame->resize(1366, 738);
    frame->show();
    QApplication::processEvents();
    // The user closes every window (1525), then opens the view again.
    frame->OnFrameCommand(1525);
    QApplication::processEvents();
    ASSERT_EQ(View(), nullptr);
    frame->action(1303)->trigger();
    QApplication::processEvents();
    QMdiSubWindow* view = View();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->isMaximized());
    const QSize area = frame->mdiClient()->viewport()->size();
    EXPECT_GE(view->width(), area.width() * 3 / 4 - 1);
    EXPECT_GE(view->height(), area.height() * 3 / 4 - 1);
    EXPECT_TRUE(QRect(QPoint(0, 0), area).contains(view->geometry())) << "inside the work area";
    // Beside a maximised window the new view is maximised too, as the others are.
    view->showMaximized();
    frame->action(1303)->trigger();
    QApplication::processEvents();
    QMdiSubWindow* active = frame->mdiClient()->activeSubWindow();
    ASSERT_NE(active, nullptr);
    EXPECT_NE(active, view);
    EXPECT_TRUE(active->isMaximized());
}

// A second project opened beside the first gets its own view filling the work area, as the first one's did.
TEST_F(WorkbenchWindowsTest, TheViewOfASecondProjectFillsTheWorkArea)
{
    MakeFrame();
    frame->resize(1366, 738);
    frame->show();
    QApplication::processEvents();
    OpenThroughMenu(ExampleCopy("fourbar.mlr"));
    QMdiSubWindow* first = View();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->isMaximized());
    OpenThroughMenu(ExampleCopy("pendulum.mlr"));
    QApplication::processEvents();
    QMdiSubWindow* second = nullptr;
    for (QMdiSubWindow* window : frame->mdiClient()->subWindowList())
        if (window->objectName() == QStringLiteral("ProjectView") && window != first)
            second = window;
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isVisible());
    EXPECT_TRUE(second->isMaximized());
    EXPECT_EQ(second->size(), frame->mdiClient()->viewport()->size());
}
