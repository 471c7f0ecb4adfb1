// The windows that host a project's workbench in the frame: one service window ("MessageHandling") per
// workbench that takes the frame's broadcasts on its behalf (selection, highlight, refreshes), and the project
// view windows ("ProjectView") that show its scene in a scene view. The workbench's shared record counts the
// views and the visible ones; the service window lives while a view does.
#pragma once

#include <QMdiSubWindow>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>

#include "shell/vdShell_0E.h"

namespace Mekvora::Graphics {
class GraphicsWorkbench;
class SceneView;
}  // namespace Mekvora::Graphics

class QMdiArea;
class ServiceWindow;

// The workbench's record of its windows.
struct WindowsInfo {
    std::int64_t window_count = 0;
    std::int64_t visible_count = 0;
    ServiceWindow* service_window = nullptr;
};

// What the host windows keep of one project's workbench: the windows' record, the selected and highlighted
// object, the selection mode of its callbacks and how often the scene was brought up to date and redrawn.
struct WorkbenchState {
    std::shared_ptr<WindowsInfo> windows_info = std::make_shared<WindowsInfo>();
    const void* selected_object = nullptr;
    const void* highlighted = nullptr;
    int selection_mode = 1;
    int callbacks_installed = 0;
    int scene_updates = 0;  // update_draw_objects of the scene
    int redraws = 0;
    // The project's graphics workbench (null when the manager has none).
    Mekvora::Graphics::GraphicsWorkbench* graphics = nullptr;
};

// The workbench state of a project manager (made on first use, dropped with ForgetWorkbench).
WorkbenchState& WorkbenchOf(const vdManager_5s* manager);
void ForgetWorkbench(const vdManager_5s* manager);

// Once the loop comes back, fits the current project's views the user has not yet turned, moved or zoomed to where
// the run that just ended left the model: a body that swung out of the window opened on it is seen again.
void FitUntouchedViewsAfterRun();

class ServiceWindow : public FrameChildWindow, public vdWindow {
public:
    ServiceWindow(QMdiArea* client, WorkbenchState& workbench);
    ~ServiceWindow() override;
    const MessageTableEntry* MessageMap() const override;
    const vdWindow* NativeWindow() const override { return this; }
    bool IsHiddenOrMinimised() const override;
    void OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override;
    QMdiSubWindow* window() const { return window_; }
    // The answer of the last message handled (0 or 1, as its table gives).
    std::intptr_t lastResult() const { return lastResult_; }

private:
    QPointer<QMdiSubWindow> window_;
    bool windowGone_ = false;
    WorkbenchState& workbench_;
    std::intptr_t lastResult_ = 0;
};

class ProjectViewWindow : public FrameChildWindow, public vdWindow {
public:
    ProjectViewWindow(QMdiArea* client, const std::string& title);
    ~ProjectViewWindow() override;
    const MessageTableEntry* MessageMap() const override;
    int WindowKind() const override { return 0; }
    const vdWindow* NativeWindow() const override { return this; }
    bool IsHiddenOrMinimised() const override;
    void OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override;
    QMdiSubWindow* window() const { return window_; }
    // The project manager whose project the view shows.
    const vdManager_5s* manager() const { return manager_; }
    // The scene view shown, or null when the project has no graphics workbench.
    Mekvora::Graphics::SceneView* sceneView() const;
    bool minimized() const { return minimized_; }
    // The frame tells the view of its window's minimised and restored states.
    void OnSize(bool minimise);

private:
    void FirstVisibleRefresh();

    QPointer<QMdiSubWindow> window_;
    bool windowGone_ = false;  // the window is being destroyed (its pointer is not cleared yet)
    const vdManager_5s* manager_;
    QMdiArea* client_;
    std::shared_ptr<WindowsInfo> windows_info_;
    WorkbenchState& workbench_;
    bool minimized_ = false;
    class StateFilter;
    StateFilter* filter_ = nullptr;
    std::weak_ptr<Mekvora::Graphics::SceneView> view_;
};
