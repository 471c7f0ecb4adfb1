#include "shell/FrameProjects.h"

#include "base/PathSettings.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <istream>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "model/commands/RunServices.h"
#include "model/commands/dmsCommand.h"
#include "model/core/DrawServices.h"
#include "model/core/RealTimePacing.h"
#include "model/core/StoreDisposal.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/dmsSymbolTF.h"
#include "model/loading/ModelLoading.h"
#include "model/values/ModelValues.h"
#include "project/ProjectFilePath.h"
#include "project/ProjectFolder.h"
#include "project/ProjectDirectory.h"
#include "model/sources/ModelSource.h"
#include "project/PathText.h"
#include "shell/BackgroundTask.h"
#include "shell/BatchRun.h"
#include "shell/CommandLine.h"
#include "shell/MekvoraDoc.h"
#include "shell/ProjectLife.h"
#include "shell/UpdateSection.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"

namespace {

struct OpenedProject {
    vdManager_5s* manager;
    std::unique_ptr<dmsObjectStore> store;
    // The user was asked about the project's changes and let them go (the frame's close, answered No).
    bool changesLetGo = false;
};

std::vector<OpenedProject>& projects()
{
    static std::vector<OpenedProject> list;
    return list;
}

dmsCommand* g_runInProgress = nullptr;

// The store a project's file is being read into while the project opens. A correction of the file at the
// reader's report reads the model into a store of its own that takes the project's place; the store given up is
// kept here until the reading that still works in it has returned.
dmsObjectStore* g_storeBeingRead = nullptr;
std::unique_ptr<dmsObjectStore> g_storeGivenUp;

std::function<void(RunPhase)>& runObserver()
{
    static std::function<void(RunPhase)> observer;
    return observer;
}

void logWithPath(int group, int code, const std::string& path)
{
    logError(group, code);
    addMessageArg(path);
}

// Whether the file opens for reading and its first byte reads (an empty file reads as its end, not as an error).
bool fileCanBeRead(const std::filesystem::path& file)
{
    std::ifstream probe(file, std::ios::binary);
    if (!probe)
        return false;
    probe.get();
    return !probe.bad();
}

// Drops the manager's document and then its store: the manager lets its results go while the store exists.
void closeProject(vdManager_5s* manager)
{
    vdShell_0E* frame = vdShell_0E::Instance();
    auto& list = projects();
    const auto it = std::find_if(list.begin(), list.end(), [manager](const auto& p) { return p.manager == manager; });
    manager->EndCalculation();
    manager->CloseResults();
    std::unique_ptr<dmsObjectStore> store;
    if (it != list.end()) {
        store = std::move(it->store);
        list.erase(it);
    }
    if (frame)
        frame->CloseDocument(frame->FindDocument(manager));
    // An old store of the project may still be going on the worker.
    JoinStoreDisposal();
    const Mekvora::Graphics::SceneLeaveBatch drawingsLeave;
    store.reset();
}

}  // namespace

// Whether two project names name one file: byte for byte, or as files that are one on the disk (a ".." step, a
// doubled slash or a link in either). Library names are names, not files.
bool SameProjectFile(const std::string& open, const std::string& named)
{
    if (open == named)
        return true;
    if (open.empty() || named.empty() || open.front() == ':' || named.front() == ':')
        return false;
    std::error_code error;
    return std::filesystem::equivalent(projectstorage::AnsiToPath(open), projectstorage::AnsiToPath(named), error) &&
           !error;
}

void AdoptProjectStore(vdManager_5s* manager, std::unique_ptr<dmsObjectStore> store)
{
    projects().push_back(OpenedProject{manager, std::move(store)});
}

void ReplaceProjectStore(vdManager_5s* manager, std::unique_ptr<dmsObjectStore> store)
{
    std::unique_ptr<dmsObjectStore> old;
    bool found = false;
    for (auto& project : projects()) {
        if (project.manager == manager) {
            old = std::move(project.store);
            project.store = std::move(store);
            found = true;
            break;
        }
    }
    if (!found)
        projects().push_back(OpenedProject{manager, std::move(store)});
    if (old && old.get() == g_storeBeingRead)
        g_storeGivenUp = std::move(old);
    dmsObjectStore* current = ProjectStore(manager);
    manager->SetStore(current);
    if (old)
        manager->CountStoreReplacement();
    if (current)
        current->MakeCurrent();
    // The windows drop what they hold of the old objects before those go. A model read in place of one fixed for
    // research (an update from the calculation form) is not fixed: the project leaves research mode, and the
    // windows of research mode (the object manager's buttons, boards, monitors) let the old objects go with it.
    const bool researchLeft = old && old->IsFixed() && !(current && current->IsFixed());
    if (researchLeft)
        manager->resultsView = false;
    if (vdShell_0E* frame = vdShell_0E::Instance()) {
        frame->Broadcast(6024, 0, 0);
        if (researchLeft)
            frame->Broadcast(6029, 0, 0);
    }
    {
        // The old objects' drawings leave the scene together, here; the objects and their kernel bodies go on
        // the disposal worker.
        const Mekvora::Graphics::SceneLeaveBatch drawingsLeave;
        DisposeStore(std::move(old));
    }
    if (current)
        current->MakeCurrent();
}

dmsObjectStore* ProjectStore(const vdManager_5s* manager)
{
    for (const auto& project : projects())
        if (project.manager == manager)
            return project.store.get();
    return nullptr;
}

bool ReadModelIntoProject(vdManager_5s& manager, const std::string& source, bool projectFile)
{
    dmsObjectStore* old = manager.Store();
    dmsObjectStore* const held = ProjectStore(&manager);
    const int sourceMode = projectFile && old && old->Root() ? old->Root()->sourceMode : 0;
    const std::string projectPath = manager.projectFileText;
    auto fresh = std::make_unique<dmsObjectStore>();
    fresh->MakeCurrent();
    manager.SetStore(fresh.get());
    bool loaded = false;
    try {
        loaded = LoadRootModel(*fresh, source, sourceMode, projectFile ? &manager.Directory() : nullptr);
    } catch (const std::exception& problem) {
        logUtf8Message("E: @1");
        addMessageArg(fromUtf8(problem.what()));
    }
    flushMessages();
    manager.projectFileText = projectPath;
    // A refused text corrected at the reader's report was read into the project by the correction itself; the
    // reading that was given up at the error holds no model, and the corrected one stays.
    // Its settings are the ones in force again: the reading given up published its own on the way out.
    if (loaded && ProjectStore(&manager) != held) {
        fresh.reset();
        dmsObjectStore* current = ProjectStore(&manager);
        manager.SetStore(current);
        if (current) {
            current->MakeCurrent();
            current->PublishActiveSettings();
        }
        manager.MakeCurrent();
        return current && current->Root();
    }
    if (!loaded || !fresh->Root()) {
        fresh.reset();
        manager.SetStore(old);
        if (old)
            old->MakeCurrent();
        manager.MakeCurrent();
        return false;
    }
    if (!projectPath.empty())
        fresh->Root()->sourcePath = projectPath;
    ReplaceProjectStore(&manager, std::move(fresh));
    manager.MakeCurrent();
    return true;
}

bool ReloadProjectModel(const std::string& textPath)
{
    vdShell_0E* frame = vdShell_0E::Instance();
    vdManager_5s* manager = vdManager_5s::Current();
    if (!frame || !manager || frame->IsCalculating() || g_runInProgress || !ProjectStore(manager))
        return false;
    const std::string projectPath = manager->projectFileText;
    const std::string source = textPath.empty() ? projectPath : textPath;
    if (source.empty())
        return false;
    {
        // An editor's temporary copy of the project's model is read in its place: the reader's messages name
        // the project's file, the one the user opened and wrote in, not a file the user never saw.
        const bool copy =
            source != projectPath && !projectPath.empty() && projectstorage::AnsiToPath(source).extension() == ".tmp";
        const ShownSourceName shown(source, copy ? projectPath : source);
        if (!ReadModelIntoProject(*manager, source, source == projectPath))
            return false;
    }
    // The project keeps its own file whatever text the model was read from.
    const bool otherText = source != projectPath;
    dmsObjectStore* store = manager->Store();
    if (otherText && !projectPath.empty())
        if (auto* name = dynamic_cast<dmsStringDef*>(store->Root()->GetParamRaw(0)))
            name->SetText(projectPath);
    manager->readFromOtherText = otherText;
    manager->SetModified(true);
    frame->Broadcast(wm::ModelChanged, 0, 0);
    store->MakeCurrent();
    return true;
}

bool OpenProjectFile(const std::string& path)
{
    vdShell_0E* frame = vdShell_0E::Instance();
    if (!frame)
        return false;
    if (!frame->CanEditModel()) {
        logError(4, 95);
        flushMessages();
        return false;
    }
    // A file that is open already, however it is named: its project becomes current, nothing is read again.
    for (MekvoraDoc* document : frame->Documents())
        if (document->Manager() && SameProjectFile(document->Manager()->projectFileText, path))
            return ActivateProject(document->Number());
    // A model of the library (":" built in, "::" the user library) is found by its name, not as a file.
    const ProjectFilePath named(path);
    const std::filesystem::path file = projectstorage::AnsiToPath(path);
    std::error_code error;
    const bool found =
        named.isLibraryName ? named.Exists() && !named.IsDirectory() : std::filesystem::is_regular_file(file, error);
    if (!found) {
        logUtf8Message("E: Файл не существует");
        logWithPath(3, 90, path);
        flushMessages();
        return false;
    }
    // A file the program may not read (no permission, or its reading fails) would load as nothing and go
    // without a word: it is said here, before a document is made for it.
    if (!named.isLibraryName && !fileCanBeRead(file)) {
        logWithPath(40, 6, path);
        flushMessages();
        return false;
    }
    MekvoraDoc* document = frame->CreateDocument();
    if (!document)
        return false;
    vdManager_5s* manager = document->Manager();
    auto store = std::make_unique<dmsObjectStore>();
    store->MakeCurrent();
    manager->SetStore(store.get());
    manager->MakeCurrent();
    projects().push_back(OpenedProject{manager, std::move(store)});
    logWithPath(3, 93, path);
    flushMessages();
    bool loaded = false;
    dmsObjectStore* const outerRead = std::exchange(g_storeBeingRead, ProjectStore(manager));
    try {
        loaded = LoadRootModel(*g_storeBeingRead, path, 0, nullptr);
    } catch (const std::exception& problem) {
        logUtf8Message("E: @1");
        addMessageArg(fromUtf8(problem.what()));
    }
    g_storeBeingRead = outerRead;
    if (g_storeGivenUp && !g_storeBeingRead) {
        const Mekvora::Graphics::SceneLeaveBatch drawingsLeave;
        DisposeStore(std::move(g_storeGivenUp));
        // The settings in force are the corrected model's, not those the reading given up published.
        if (dmsObjectStore* current = ProjectStore(manager)) {
            current->MakeCurrent();
            current->PublishActiveSettings();
        }
    }
    flushMessages();
    if (!loaded) {
        closeProject(manager);
        flushMessages();
        // The manager is gone; the project opened before becomes current again.
        if (frame->DocumentCount() > 0 && !vdManager_5s::Current())
            ActivateProject(frame->Documents().back()->Number());
        return false;
    }
    manager->SetProjectFileName(path);
    // An opened file is a recent one as much as a saved one; the file dialogs start in its folder.
    addRecentFile(path);
    frame->ShowProjectMenu();
    // A packed project with stored results opens in research mode with them: the commands, bars and windows
    // take research mode, the results of the last run among them.
    if (const dmsObjectStore* store = manager->Store(); store && store->IsFixed()) {
        frame->SetRunState(1);
        frame->CheckCommandButton(1210, false);
        frame->CheckCommandButton(1201, true);
        frame->Broadcast(6028, 0, 0);
    }
    return true;
}

bool CloseCurrentProject()
{
    vdShell_0E* frame = vdShell_0E::Instance();
    vdManager_5s* manager = vdManager_5s::Current();
    if (!frame || !manager || frame->IsCalculating() || g_runInProgress)
        return false;
    const std::string path = manager->projectFileText;
    // The project's windows (monitors, views, editors) close while it is still the current project: a
    // broadcast reaches only the windows of the current project, and the document's closing ends that. Inside
    // an update section this thread holds, the broadcast is not held back either: after the closing it would
    // reach the windows of the project that remains, and the closed project's windows would still hold its
    // objects.
    {
        const UpdateSection::DeliverNow now;
        frame->Broadcast(6025, 0, 0);
    }
    closeProject(manager);
    if (!path.empty())
        logWithPath(3, 94, path);
    else
        logError(40, 191);
    flushMessages();
    if (frame->DocumentCount() == 0) {
        frame->ShowNoProjectMenu();
        // With no project left the model time and the run state start afresh: the status bar shows no time of
        // the closed model and no research mode.
        currentModelTime = 0;
        frame->SetRunState(0);
    }
    return true;
}

void CloseAllProjects()
{
    // Changes nobody was asked about (the program ends by a signal, or after a failed start) are lost: the log
    // names each project that goes with them.
    for (const OpenedProject& project : projects()) {
        if (!project.manager || !project.manager->IsModified() || project.changesLetGo)
            continue;
        logUtf8Message("W: Проект @1 закрыт без сохранения изменений");
        addMessageArg(ProjectNameForUser(*project.manager));
    }
    flushMessages();
    while (!projects().empty())
        closeProject(projects().back().manager);
    JoinStoreDisposal();
}

void LetChangesGo(const vdManager_5s* manager)
{
    for (OpenedProject& project : projects())
        if (project.manager == manager)
            project.changesLetGo = true;
}

std::string ProjectNameForUser(const vdManager_5s& manager)
{
    if (!manager.projectFileText.empty())
        return manager.projectFileText;
    const vdShell_0E* frame = vdShell_0E::Instance();
    const std::string name = frame ? frame->LoadResourceString(manager.resultsView ? 523 : 45) : std::string();
    return name.empty() ? manager.Title() : name;
}

bool EnterResearchMode()
{
    vdShell_0E* frame = vdShell_0E::Instance();
    vdManager_5s* manager = vdManager_5s::Current();
    if (!frame || !manager || !manager->Store())
        return false;
    if (manager->Store()->IsFixed())
        return true;
    logError(2, 82);
    flushMessages();
    const bool fixed = manager->PrepareCalculation();
    logError(2, fixed ? 85 : 86);
    flushMessages();
    if (fixed)
        frame->Broadcast(6028, 0, 0);
    return fixed;
}

bool EnterEditMode()
{
    vdShell_0E* frame = vdShell_0E::Instance();
    vdManager_5s* manager = vdManager_5s::Current();
    if (!frame || !manager || !manager->Store() || frame->IsCalculating())
        return false;
    manager->EndCalculation();
    manager->resultsView = false;
    logError(2, 115);
    flushMessages();
    frame->Broadcast(6029, 0, 0);
    return true;
}

dmsCommand* RunInProgress() { return g_runInProgress; }

void SetRunObserver(std::function<void(RunPhase phase)> observer) { runObserver() = std::move(observer); }

namespace {
std::function<RunFieldsReading()>& runFieldsReader()
{
    static std::function<RunFieldsReading()> reader;
    return reader;
}
bool g_projectBarSwitch = false;
}  // namespace

void SetRunFieldsReader(std::function<RunFieldsReading()> reader) { runFieldsReader() = std::move(reader); }
void SetProjectBarSwitch(bool on) { g_projectBarSwitch = on; }
bool ProjectBarSwitch() { return g_projectBarSwitch; }

bool RunDefaultDynamics()
{
    vdShell_0E* frame = vdShell_0E::Instance();
    vdManager_5s* manager = vdManager_5s::Current();
    dmsObjectStore* store = manager ? manager->Store() : nullptr;
    assembly* root = store ? store->Root() : nullptr;
    dmsPassport* object = root ? root->FindChild("comDynamics") : nullptr;
    auto* command = dynamic_cast<dmsCommand*>(object);
    if (!frame || !command || g_runInProgress)
        return false;
    // The fields the user typed into the research bar: read here, on the interface thread, taken by the
    // command when it starts on the worker.
    const RunFieldsReading reading = runFieldsReader() ? runFieldsReader()() : RunFieldsReading::NoFields;
    if (reading == RunFieldsReading::Refused) {
        frame->SetRunState(1);
        return false;
    }
    RunServices& services = CurrentRunServices();
    services.takeRunFields = reading == RunFieldsReading::Taken;
    services.continuationRun = services.takeRunFields && g_projectBarSwitch;
    if (runObserver())
        runObserver()(RunPhase::Starting);
    SetStopRequested(false);
    g_runInProgress = command;
    manager->BeginOperation(true);
    frame->SetRunState(6);
    frame->DisableCommand(1204);
    ClearFailedFrameWrite(*manager);
    bool done = false;
    {
        BackgroundTask task([command](void*) {
            // Nothing a run throws may pass the task's edge: it is logged, the project stays as it was.
            try {
                SetRunningCommand(command);
                const bool ok = command->Execute();
                SetRunningCommand(nullptr);
                return ok;
            } catch (const std::exception& problem) {
                SetRunningCommand(nullptr);
                logUtf8Message("E: Расчёт прерван ошибкой: @1", {fromUtf8(problem.what())});
                return false;
            } catch (...) {
                SetRunningCommand(nullptr);
                logUtf8Message("E: Расчёт прерван ошибкой");
                return false;
            }
        });
        done = task.Run(nullptr, true);
    }
    // Frames the results cache would not take stopped the run short of its end: it failed, whatever the command
    // answered.
    if (FrameWriteFailed(*manager))
        done = false;
    // A run that never reached the command (refused before it) leaves nothing to take for a later one.
    services.takeRunFields = false;
    services.continuationRun = false;
    const bool stopped = StopRequested();
    if (done && !stopped && runObserver())
        runObserver()(RunPhase::Completed);
    g_runInProgress = nullptr;
    SetStopRequested(false);
    frame->SetRunState(1);
    manager->EndOperation(true);
    frame->EnableCommandIfAvailable(1204);
    // A run the user stopped ends where it was stopped: it is not said to be complete.
    if (!done) {
        logUtf8Message("E: Расчёт по команде @1 завершился неудачно");
        addMessageArg("comDynamics");
    } else if (stopped) {
        logUtf8Message("I: Расчёт по команде @1 остановлен");
        addMessageArg("comDynamics");
    } else {
        logUtf8Message("I: Расчёт по команде @1 завершён");
        addMessageArg("comDynamics");
    }
    flushMessages();
    if (runObserver())
        runObserver()(RunPhase::Ended);
    return done;
}

// The texts of a packed project are read from the current manager's archive: the project file's own name
// stands for the model file the project's information names.
void InstallPackedProjectSources()
{
    ModelSourceServices services = GetModelSourceServices();
    services.packedFile = [](const std::string& name) -> std::optional<std::string> {
        vdManager_5s* manager = vdManager_5s::Current();
        if (!manager || !manager->archiveMode || !manager->Directory().IsOpen())
            return std::nullopt;
        ProjectDirectory& directory = manager->Directory();
        if (directory.folderNames.empty())
            return std::nullopt;
        const ProjectFolder* folder = directory.GetFolder(*directory.folderNames.begin());
        const bool root = name == manager->projectFileText;
        const std::string& entry = root ? manager->archiveModelEntry : name;
        if (root && !entry.empty() && entry.front() == ':') {
            // The results of a model of the model library keep no model file: the library gives its text.
            std::unique_ptr<std::istream> source;
            OpenModelSource(false, source, entry, std::ios::in | std::ios::binary);
            if (!source)
                return std::nullopt;
            return std::string(std::istreambuf_iterator<char>(*source), {});
        }
        if (!folder || !folder->Contains(entry))
            return std::nullopt;
        const ByteVector bytes = folder->Read(entry);
        return std::string(bytes.begin(), bytes.end());
    };
    SetModelSourceServices(std::move(services));
}
