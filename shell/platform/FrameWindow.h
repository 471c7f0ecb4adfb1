// The frame window of the program ("mekvoraShell"): the menu bar of the frame's current menu, the project bar,
// the MDI client with the documents' windows, the docked output strip, the dock with the tree of the project's
// objects by type and the status bar. One QAction per command id serves the menus, the bar and the keys; its
// state follows the frame's command states.
#pragma once

#include <QAction>
#include <QDockWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QRect>
#include <QTreeWidget>

#include <functional>
#include <map>
#include <memory>

#include "shell/ElementList.h"
#include "shell/platform/WorkbenchWindows.h"
#include "shell/vdShell_0E.h"

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QToolBar;
class OutputWindow;
class ProgressWindow;

// The registration record of one MDI child window class: its name, menu and the rest of the table of classes.
struct WindowChild : listElement {
    WindowChild(std::string className, int menuIdValue, int windowSubmenu, int iconIdValue, int cursorValue,
                unsigned styleValue)
        : listElement(std::move(className)), menuId(menuIdValue), windowSubmenuPosition(windowSubmenu),
          iconId(iconIdValue), cursor(cursorValue), style(styleValue)
    {
    }
    int menuId;
    int windowSubmenuPosition;
    int iconId;
    int cursor;
    unsigned style;
};

// The left dock: the current project's named objects grouped by their type.
class ObjectTreeDock : public FrameChildWindow {
public:
    explicit ObjectTreeDock(QMainWindow* frame);
    ~ObjectTreeDock() override;
    void Fill();
    void OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override;
    QDockWidget* dock() const { return dock_; }
    QTreeWidget* tree() const { return tree_; }

private:
    QPointer<QDockWidget> dock_;
    QPointer<QTreeWidget> tree_;
};

class vdFrameWindow : public QMainWindow {
    Q_OBJECT
public:
    vdFrameWindow();
    ~vdFrameWindow() override;

    // The command's one action (made on first use).
    QAction* action(int id);
    // Builds the menu bar of a menu id of the resource library.
    void BuildMenu(int menuId);
    // Gives the menus the pictures of the commands they share with the project bar the panels install (none
    // before it is made); the bar calls it again after it changed its buttons.
    void AttachMenuPictures();
    // Runs a command as the menus, the bar and the keys do.
    void OnFrameCommand(int id);
    // Sees each command before it runs; answering true keeps it from running (tests watch the keys so).
    void SetCommandObserver(std::function<bool(int id)> observer) { observer_ = std::move(observer); }

    QMdiArea* mdiClient() const { return client_; }
    QToolBar* projectBar() const { return bar_; }
    OutputWindow* output() const { return output_.get(); }
    ProgressWindow* progress() const { return progress_.get(); }
    ObjectTreeDock* objectTree() const { return tree_.get(); }
    ElementList& childClasses() { return childClasses_; }
    // Opens the current project's windows: its project view, filling the MDI client, when the settings show
    // the 3-D view and the project has no view yet.
    void OpenNewProjectWindows();
    // A new project view of the current project (1303): at the MDI client's default place, or filling it.
    void CreateProjectView(bool fill);
    // Closes the project views of the manager's project (its project is closing).
    void CloseProjectViews(const vdManager_5s* manager);
    // Closing is allowed (no edit in progress, no calculation, every project closed); sets the closing flag.
    bool CanCloseFrame();
    bool closing() const { return closing_; }

    static vdFrameWindow* instance();
    // The window menu (the menu of 1521) lists the MDI children after its own items: one checkable item each,
    // numbered from 1 in the client's order, with the window's title, the active one checked, ids 45000 + i;
    // choosing one activates its window. Made again each time the menu opens; the check follows the active child.
    void RefreshWindowMenu();
    QMenu* windowMenu() const { return windowMenu_; }
    // Brings an action in line with the frame's state of its command.
    void UpdateAction(int id);
    // Keeps the frame's place and its maximised state in the visual settings for the next start: at every end
    // of the frame, whether its close was asked for or a signal ended the program.
    void KeepPlace() const;

signals:
    // The frame was closed (the message loop ends).
    void frameClosed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void NotAvailable();
    void InstallShellHooks();

    QMdiArea* client_ = nullptr;
    QToolBar* bar_ = nullptr;
    QPointer<QMenu> windowMenu_;
    std::vector<QPointer<QAction>> windowListItems_;
    std::map<int, QAction*> actions_;
    std::unique_ptr<ProgressWindow> progress_;
    std::unique_ptr<OutputWindow> output_;
    std::unique_ptr<ObjectTreeDock> tree_;
    std::vector<std::unique_ptr<ProjectViewWindow>> views_;
    ElementList childClasses_;
    std::function<bool(int)> observer_;
    bool closing_ = false;
    bool minimised_ = false;
};

// The frame's place from the saved geometry: left and top below 1 become 0, width and height below 501
// become 500.
QRect SavedFramePlacement(int left, int top, int width, int height);
// The frame's place on a screen whose free area is `area`: no larger than the area less `titleRoom` pixels of
// height for the window manager's title, and moved inside it with the title's room above it (a place saved on a
// larger screen, or the default size on a small one, would put the status bar below the screen's edge).
QRect FramePlacementOnScreen(const QRect& place, const QRect& area, int titleRoom = 32);

// Creates the frame (Qt, resources, the frame window, its bars and the child classes) and shows it with the
// show command (0 hidden, else shown); false, after its message boxes, when a start-up step failed.
bool CreateMainFrame(int showCommand);
// Brings the current project's drawing up to date with its model and repaints its views; the throttled form
// does so at most every 40 ms, and less often when a frame takes long to draw (during a run).
void RefreshScene();
void RefreshSceneThrottled();
// The same after a run moved the model: the views keep their trace images, so that the moving bodies leave
// their trails (an edit of the model or a change of the view clears them).
void RefreshRunScene();
// Whether a picture of a run's scene is due now, by the throttle above (true takes the turn). The windows that
// follow a run draw the scene only then: a run's frames come faster than a view paints them.
bool SceneRefreshDue();
// Draws a picture of a run (draw brings the scene up to date and asks for the repaint) and shows it at once; the
// time it all took paces the next one.
void DrawRunPicture(const std::function<void()>& draw);
// While a run goes on, the frame is put on the screen at the pace of the run's pictures (a frame with a 3-D view
// is composed whole on every showing); the frame installs it on itself.
void InstallRunFlushPacer(QWidget& frame);
// When a modal dialog closes, the frame is made the active window again (and given the focus when none of its
// widgets holds it) unless another window of the program is active.
void InstallModalFocusReturn(QWidget& frame);
// The status bar's idle hint comes back as the pointer moves over the frame's windows.
void InstallPointerHint(QWidget& frame);
// The folder of the resource files (empty: the program's folder).
void SetResourceFolder(const std::string& folder);
// Tears down what CreateMainFrame made; the steps added here run first, once the projects are closed.
void ShutdownMainFrame();
void AddFrameShutdownStep(std::function<void()> step);
// The start-up failure counter: 0 before the first frame, 1 after a good start, 2 or more after a failure.
int StartupFailureCount();
// Runs the frame's loop until the frame window is closed or hidden; the exit code.
int MessageLoop();
