// The life of a project in the frame: a new project, the switches between edit mode, research mode and
// the recorded results, saving and closing with the question when it holds changes, and deleting its
// results. These run on the frame's thread from the frame's commands; texts go to the log.
#pragma once

#include <functional>
#include <string>

class dmsObjectStore;
class vdManager_5s;

// A project closes while it is the current one, and its windows hear 6025 then: whether the closing project is the
// one of the store (a window opened over another project's object stays). True when the current project has no
// store to tell them apart.
bool ClosingProjectHolds(const dmsObjectStore* store);

// A new empty project in the store: the root model with its file-name text, its coordinate system at
// the origin and its flag (8) as parameters, four objects in all, listed in that order with the root
// last. The manager gets no file; its title and path stay empty.
bool BuildNewProject(vdManager_5s& manager, dmsObjectStore& store);
// 1102: after the editing check ((4,95)), a new document with a new project, logged "I: Создание нового
// проекта", made current; false when editing is under way.
bool NewProjectFromMenu();

// The manager's switch into research mode: (2,82), the model fixed, (2,101), recording started, (2,83),
// the initial conditions solved, then (2,85) with run state 1 and 6028; or (2,86) and the model left as it
// was (button 1210 pressed, 1213 greyed).
bool ManagerEnterResearchMode(vdManager_5s& manager);
// The manager's way back: (2,115), recording ended, the model released, run state 0, 6029.
void ManagerLeaveResearchMode(vdManager_5s& manager, bool quiet);

// Leaves the view of recorded results for research mode: a run in progress is stopped, the model shows the last
// frame again (unless it shows it already) and the windows hear 6035 with its index. False when a frame cannot be
// shown (its messages are pending); the results view stays then.
bool LeaveResultsView(vdManager_5s& manager);
// Reads the project's model again from its file, after leaving research mode (the packed project with
// results that goes back to edit mode). False when the file does not read; the old model then stays.
bool ReopenProjectFromFile(vdManager_5s& manager);
// The dialog that lets the user choose the model's ground; 1201 opens it for a model with bodies and no
// ground (a project whose file cannot be edited gets (2,90) instead).
void SetGroundChooser(std::function<void()> chooser);

// What opens the stored results of a manager's "results file to open" (installed with the project-file
// commands); the research command calls it in place of preparing a calculation.
void SetStoredResultsOpener(std::function<bool(vdManager_5s&)> opener);

// 1201: without a usable project 1210 is pressed back. A project with changes is first offered to be
// saved (Yes saves, Cancel stays in edit mode). In the results view the results view is left.
bool EnterResearchModeFromMenu();
// 1210: 1 when edit mode is settled, 0 when research mode stays.
int EnterEditModeFromMenu();
// 1213: the recorded results of the last run; without a history (6,12) and 1201 pressed back.
int ShowLastResultsFromMenu();

// 1111 (after the frame's checks): asks to save a modified project, then closes it; false when the user
// cancelled or the save failed (the project stays open).
bool CloseCurrentProjectAsking();
// Makes the numbered document's project current (manager, store, unit system) and tells the windows
// (6024); false when there is no such document.
bool ActivateProject(int documentNumber);
// The frame's close: every open project with changes is asked for in turn; false when one of them was
// kept open (nothing is closed then).
bool AskToSaveAllProjects();

// 1121: asks (4,98); unless the answer is No the results history is emptied.
void DeleteResultsAsking();

// The name of a packed project: kept when its extension is exactly "mpp", else ".mpp" is appended to the
// whole name. False for an empty name.
bool EnsurePackedExtension(std::string& name);
// Saves the project with its results as a packed project: refused (false, the target untouched) when
// another instance holds the target (a ".lock" beside it that is not this project's own); written into a
// temporary file that then takes the target's place.
bool SavePackedProject(vdManager_5s& manager, const std::string& name);

// The project state code of the manager (null: the current one): 0 no project, 1 edit mode, 2 research
// mode idle, 3 calculating, 4 recorded results shown.
int ProjectStateCode(const vdManager_5s* manager = nullptr);
