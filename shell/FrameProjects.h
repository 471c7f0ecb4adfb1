// The projects of the windowed frame: opening a project file into a new document with its own object store,
// closing it, switching it to research mode and the direct dynamics run of the menu (1204) with its stop
// (1212). The windows follow through the frame's broadcasts (6024, 6025, 6028, 6029).
#pragma once

#include <functional>
#include <memory>
#include <string>

class dmsCommand;
class dmsObjectStore;
class vdManager_5s;

// Opens the file as a new project and makes it current; false, with the reason logged and no document
// left behind, when it does not exist or does not read.
// The texts of a packed project are read from the current project manager's archive (model sources); the
// program installs this at start.
void InstallPackedProjectSources();

bool OpenProjectFile(const std::string& path);
// Whether two project names name one file: byte for byte, or as files that are one on the disk (a ".." step, a
// doubled slash or a link in either). Library names (a leading ':') are compared as names.
bool SameProjectFile(const std::string& open, const std::string& named);
// Closes the current project without asking; false without one or while a calculation runs.
bool CloseCurrentProject();
// Closes every project (at shut-down). A project whose changes are not saved and were not let go by the user
// (LetChangesGo) is named in the log as closed without them.
void CloseAllProjects();
// The user answered that the project's changes may go (the frame's close question answered No).
void LetChangesGo(const vdManager_5s* manager);
// The project as the user knows it: its file, or the text of a project that has none yet.
std::string ProjectNameForUser(const vdManager_5s& manager);
// The store of a project made elsewhere (a new project) is kept and dropped with its project here.
void AdoptProjectStore(vdManager_5s* manager, std::unique_ptr<dmsObjectStore> store);
// The manager's project takes the store in place of its old one, which goes (after the windows were told
// through 6024 to refill); the manager's store pointer follows.
void ReplaceProjectStore(vdManager_5s* manager, std::unique_ptr<dmsObjectStore> store);
// The object store of a manager opened here; null for others.
dmsObjectStore* ProjectStore(const vdManager_5s* manager);
// Reads the manager's model from `source` into a fresh store: as the project's own file (the root model's source
// mode and the project's storage, as it was opened) or, with `projectFile` false, as a plain model text. On success
// the fresh store takes the project's place (ReplaceProjectStore) and the project keeps its own file name; on
// failure the old store stays current, untouched. The messages are flushed.
bool ReadModelIntoProject(vdManager_5s& manager, const std::string& source, bool projectFile = true);
// Reads the current project's model again, from `textPath` when it is given (the project keeps its own file
// and the manager marks the model as read from another text), else from the project file. The model is read
// into a new store: only when it reads does it replace the old one (the windows are told with 6032); a text
// that does not read leaves the old model as it was. False without a project opened here, while a
// calculation runs, or when the text does not read.
bool ReloadProjectModel(const std::string& textPath);

// 1201: fixes the model for calculation ((2,82), then (2,85) or (2,86)) and broadcasts 6028.
bool EnterResearchMode();
// 1210: releases the fixed model ((2,115)) and broadcasts 6029.
bool EnterEditMode();

// 1204: runs the root model's "comDynamics" as the run in progress with run state 6, through a background
// task; an exception of the run is caught here and logged. False when there is no such command or the run
// failed. While the research bar stands, the run first reads the bar's fields (its length, output step and
// initial step) into the current project, and the command runs with them; a field the bar refuses (its message
// shown) starts no run and leaves run state 1. With the project bar's switch set (the bar's own run button), the
// typed length serves this run only: the command keeps its own.
bool RunDefaultDynamics();
// What reading the research bar's fields found: no bar with fields, a field refused, the fields taken into the
// current project (vdManager_5s::SetRunFields). The bar layer installs the reader.
enum class RunFieldsReading { NoFields, Refused, Taken };
void SetRunFieldsReader(std::function<RunFieldsReading()> reader);
// The process-wide project-bar switch, set by the bar around its own start of the default dynamics run.
void SetProjectBarSwitch(bool on);
bool ProjectBarSwitch();
// The command of the direct run in progress; null when none.
dmsCommand* RunInProgress();
// The phases of a direct run that the windows follow.
enum class RunPhase { Starting, Completed, Ended };
// Called around a run: before it starts, when it reached its end normally (before the run state changes back),
// and after it ended; the windowed frame installs it.
void SetRunObserver(std::function<void(RunPhase phase)> observer);
