// The frame's command dispatch and the state of its menus as they open.
#pragma once

#include <functional>

class QMenu;
class vdFrameWindow;

// An MDI child that takes the commands the frame has no row for.
class FrameCommandTarget {
public:
    virtual ~FrameCommandTarget() = default;
    // The command as the frame received it; true when the child handled it.
    virtual bool OnFrameCommand(int id) = 0;
    // A menu of the frame is about to open: the active child brings the items it answers up to date, after
    // the frame has set its own.
    virtual void OnInitFrameMenu(QMenu* /*menu*/) {}
};

// Runs the id as the frame's command table says: ids of the MDI window list (45000 and up) are left to
// the MDI client, recent files (1131-1180) open their file, open-project entries make their project
// current, ids of the table run their handler (ids whose window is not built yet warn), any other id goes
// to the active MDI child. False for the table's window commands that the frame window runs itself.
bool DispatchFrameCommand(vdFrameWindow& frame, int id);

// The handler of a command whose window lives outside the frame's own files (an editor, a journal, a
// dialog). Installed handlers run before the frame's table, so a command the table still answers with
// "not available" is answered by its window once that window's code installs it. A later install for
// the same id replaces the earlier one; an empty handler removes it.
using FrameCommandHandler = std::function<void(vdFrameWindow&)>;
void InstallFrameCommandHandler(int id, FrameCommandHandler handler);
bool HasFrameCommandHandler(int id);

// Brings a menu of the frame up to date before it opens: command states by the project's state, the
// marked mode, the recent-files submenu and the list of open projects after 1699 of the project menu.
// The frame's lock is lifted meanwhile and restored afterwards.
void PrepareFrameMenu(vdFrameWindow& frame, QMenu* menu);
// Whether the shell records results for the current project (a results history was prepared for it), and
// whether a running calculation may be stopped now (a project recording results, its model fixed, not in
// the results view, a run going on).
bool ShellRecordsResults();
bool ShellStopAllowed();
// The replay of the recorded results (1206) marks itself running here; meanwhile the stored-results
// commands are grey.
void SetResultsReplayRunning(bool running);
bool ResultsReplayRunning();
// While a result display holds the model (the mode animation), the file, model and calculation commands of
// the frame's bar and its Exit item are grey, also when a menu opens; enabling gives back those available.
void DisableProjectCommands();
void EnableProjectCommands();
bool ProjectCommandsHeld();
// The time machine window names itself so; 1322 is marked while such a window exists.
inline constexpr const char* kTimeMachineWindowName = "TimeMachine";
// The type bar's host in the frame names itself so; 1318 is marked while it is visible.
inline constexpr const char* kTypeBarHostName = "TypeBarHost";
// The recent-files submenu of the project menu, rebuilt from the list (newest first, at most 50).
void RebuildRecentFiles(vdFrameWindow& frame, QMenu* menu);

// The program's warning beep, unless switched off (1423).
void WarningBeep();
