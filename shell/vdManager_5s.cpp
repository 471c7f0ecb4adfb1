#include "shell/vdManager_5s.h"

#include <chrono>
#include <limits>
#include <optional>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <vector>

#include "base/MessageLog.h"
#include "base/PathSettings.h"
#include "base/ProductTitle.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "base/VisualSettings.h"
#include "model/commands/RunServices.h"
#include "model/core/CoreServices.h"
#include "model/core/DrawServices.h"
#include "model/core/EditingServices.h"
#include "model/core/RealTimePacing.h"
#include "model/core/ModelUnits.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/values/ModelValues.h"
#include "model/writer/ModelTextWriter.h"
#include "project/ProjectFilePath.h"
#include "model/loading/SubModelFile.h"
#include "model/sources/ResultsSnapshot.h"
#include "project/ActiveProjectFile.h"
#include "project/PathText.h"
#include "project/AbandonedCaches.h"
#include "project/ResultsHistory.h"
#include "project/SafeFiles.h"
#include "project/StepProjectFile.h"
#include "shell/FrameProjects.h"
#include "shell/FrameSwitches.h"
#include "shell/ProjectLife.h"
#include "shell/StoreHistoryModel.h"
#include "shell/vdShell_0E.h"
#include "shell/UpdateSection.h"
#include "solver/core/RunDriver.h"

namespace {

vdManager_5s* g_current = nullptr;

// The current project manager as the model core sees it.
class ShellModelManager : public ModelManager {
public:
    bool HasTestedProjectPath() const override
    {
        auto* manager = vdManager_5s::Current();
        return manager && !manager->testedProjectPath.empty();
    }
    void SetModified(bool flag) override
    {
        if (auto* manager = vdManager_5s::Current())
            manager->SetModified(flag);
    }
    ProjectDirectory* Directory() override
    {
        auto* manager = vdManager_5s::Current();
        return manager ? &manager->Directory() : nullptr;
    }
    bool IsArchiveMode() const override
    {
        auto* manager = vdManager_5s::Current();
        return manager && manager->archiveMode;
    }
    void SetArchiveMode(bool archive, const std::string& modelEntry) override
    {
        if (auto* manager = vdManager_5s::Current()) {
            manager->archiveMode = archive;
            if (archive)
                manager->archiveModelEntry = modelEntry;
        }
    }
    void SetProjectFile(const std::string& path) override
    {
        if (auto* manager = vdManager_5s::Current())
            manager->projectFileText = path;
    }
    bool OpenStoredResults() override
    {
        auto* manager = vdManager_5s::Current();
        if (!manager || !manager->Store() || !manager->AttachStoredResults(std::string()))
            return false;
        dmsObjectStore* store = manager->Store();
        if (store->IsFixed())
            return true;
        // The stored frames give the state; the model is fixed for them, not prepared for a calculation.
        manager->resultsView = true;
        const bool fixed = store->FixModel();
        manager->resultsView = false;
        if (!fixed)
            manager->CloseResults();
        return fixed;
    }
    std::uint32_t DefaultColor(int typeCode) const override
    {
        if (auto* manager = vdManager_5s::Current())
            return manager->DefaultColor(typeCode);
        return ModelManager::DefaultColor(typeCode);
    }
    bool PrepareCalculation() override
    {
        if (auto* manager = vdManager_5s::Current())
            return manager->PrepareCalculation();
        return ModelManager::PrepareCalculation();
    }
    void EndCalculation() override
    {
        if (auto* manager = vdManager_5s::Current())
            manager->EndCalculation();
        else
            ModelManager::EndCalculation();
    }
};

ShellModelManager& modelManager()
{
    static ShellModelManager manager;
    return manager;
}

}  // namespace

namespace {
vdManager_5s::WorkbenchFactory& workbenchFactory()
{
    static vdManager_5s::WorkbenchFactory factory;
    return factory;
}
}  // namespace

void vdManager_5s::SetWorkbenchFactory(WorkbenchFactory factory) { workbenchFactory() = std::move(factory); }

vdManager_5s::vdManager_5s()
{
    // An autosave that waited for a dialog or a text editor is made once the model is free again.
    SetModalReleaseObserver([] {
        if (g_current && g_current->autosaveWaiting_) {
            g_current->autosaveWaiting_ = false;
            g_current->Autosave(false);
        }
    });
    UpdateSection::Create();
    if (workbenchFactory())
        workbench_ = workbenchFactory()();
}

vdManager_5s::~vdManager_5s()
{
    // The section goes with the last manager.
    UpdateSection::Destroy();
    CloseResults();
    if (g_current == this) {
        g_current = nullptr;
        SetHostManager(nullptr);
    }
    // Last: the draw objects that outlive it (the store goes later) forget it.
    workbench_.reset();
}

vdManager_5s* vdManager_5s::Current() { return g_current; }

void vdManager_5s::MakeCurrent()
{
    SetCurrentRaw(this);
    if (const UnitSystem* system = ModelUnitSystem())
        setCurrentUnitSystem(*system);
    else
        selectUnitSystem("SI");
}

void vdManager_5s::SetCurrentRaw(vdManager_5s* manager)
{
    g_current = manager;
    if (manager && manager->workbench_)
        Mekvora::Graphics::SetCurrentWorkbench(manager->workbench_.get());
    SetHostManager(manager ? &modelManager() : nullptr);
    SetActiveProjectFileSource(manager ? +[]() { return g_current ? g_current->projectFileText : std::string(); }
                                       : nullptr);
    SetActiveResultsHistorySource(manager ? +[]() { return g_current ? g_current->History() : nullptr; } : nullptr);
    // The model code works on the current store: it must be the current project's.
    if (manager && manager->store_)
        manager->store_->MakeCurrent();
}

bool vdManager_5s::CanDeactivate() const
{
    const vdShell_0E* frame = vdShell_0E::Instance();
    int refusal = 0;
    if (inTransition && frame && frame->RunState() == 10)
        refusal = 322;
    else if (calculationDepth_ > 0)
        refusal = 321;
    if (refusal == 0)
        return true;
    std::string text;
    if (frame)
        frame->LoadMessage(refusal, text, projectFileText);
    vdShell_0E::MessageBoxWithCaption(text, kBoxOk, 44);
    return false;
}

std::string vdManager_5s::ProjectPath() const
{
    // A root model named by a library name has no file of its own to save into.
    if (projectFileText.empty() || projectFileText.front() == ':')
        return {};
    return projectFileText;
}

std::uint32_t vdManager_5s::DefaultColor(int typeCode) const
{
    // The base manager's own table: the same answers the model core gives without a manager.
    return ModelManager{}.DefaultColor(typeCode);
}

const UnitSystem* vdManager_5s::ModelUnitSystem() const
{
    const dmsObjectStore* store = store_;
    const assembly* root = store ? store->Root() : nullptr;
    return root ? ModelUnitSystemOf(*root) : nullptr;
}

bool vdManager_5s::IsFileNameInUse(const std::string& fileName) const
{
    const dmsObjectStore* store = store_;
    if (!store || fileName.empty())
        return false;
    // Saving the project over a file that one of its sub-models reads would destroy that sub-model.
    for (dmsPassport* object : store->objectList.ToVector()) {
        auto* model = dynamic_cast<assembly*>(object);
        if (!model || model == store->Root())
            continue;
        if (modelfiles::UsesFile(*model, fileName) ||
            (!model->sourcePath.empty() &&
             modelfiles::CanonicalModelPath(model->sourcePath) == modelfiles::CanonicalModelPath(fileName))) {
            logErrorArg(4, 67, fileName);
            return true;
        }
    }
    return false;
}

// ---- result recording ----

namespace fs = std::filesystem;

namespace {

// The name of the cache's one project folder: the project file's stem when it makes a safe name.
std::string CacheFolderName(const std::string& projectPath)
{
    const std::string stem = projectstorage::PathToAnsi(projectstorage::AnsiToPath(projectPath).stem());
    if (stem.empty() || stem.find_first_of("/\\:") != std::string::npos || stem == "." || stem == "..")
        return "model";
    return stem;
}

// Writes the model as it stands (its text and the files it names, or the name of a built-in model) into the
// results folder as the folder's project, so that a results file opens again as a project; false when it
// cannot be written.
bool WriteModelSnapshot(ProjectFolder& folder, dmsObjectStore* store)
{
    ResultsSnapshot snapshot;
    snapshot.Describe(store, defaultFileFolder());
    std::vector<SnapshotEntry> entries;
    std::string mainFile;
    if (!snapshot.modelPath.empty() && snapshot.modelPath.front() == ':') {
        mainFile = snapshot.modelPath;
    } else {
        if (!snapshot.BuildEntries(entries, false))
            return false;
        mainFile = snapshot.ModelSnapshotName();
    }
    // Files stored as they stand on disk are copied by blocks; each text is held once.
    std::vector<SectionFile> files;
    for (auto& entry : entries) {
        files.push_back({entry.name, ByteVector(entry.bytes.begin(), entry.bytes.end()), entry.copiedFrom});
        std::string().swap(entry.bytes);
    }
    const bool stored = !files.empty();
    return (!stored || folder.AddFileSources(std::move(files))) && folder.WriteProjectInfo(mainFile, stored);
}

}  // namespace

bool vdManager_5s::StartResultRecording()
{
    // Stored results that were opened are never recorded into: a run gets a cache of its own.
    if (history_ && !storedOpened_)
        return true;
    if (storedOpened_)
        CloseResults();
    if (!VisualSettings::instance().write_cache || !store_)
        return false;
    const std::string project = ProjectPath();
    fs::path folder = project.empty() ? fs::path() : projectstorage::AnsiToPath(project).parent_path();
    if (project.empty())
        folder = projectstorage::AnsiToPath(defaultFileFolder());
    else if (folder.empty())
        folder = fs::current_path();
    std::error_code ec;
    const fs::path temp = fs::temp_directory_path(ec);
    const bool hasTemp = !ec;
    // A cache that a killed run left locked takes back the frames it wrote and loses its lock.
    RecoverAbandonedCaches(folder);
    if (hasTemp && !fs::equivalent(folder, temp, ec))
        RecoverAbandonedCaches(temp);
    flushMessages();
    const auto paths = NewCachePaths(folder, hasTemp ? temp : folder);
    if (!paths)
        return false;  // no name: the warning is logged already
    std::vector<fs::path> places = {paths->first};
    if (hasTemp)
        places.push_back(paths->second);
    auto cache = std::make_unique<ProjectDirectory>();
    ProjectFolder* results = nullptr;
    const std::string folderName = CacheFolderName(project);
    for (const fs::path& path : places) {
        const std::string text = projectstorage::PathToAnsi(path);
        try {
            if (cache->Open(text, 2) && cache->AddFolder(folderName))
                results = cache->GetFolder(folderName);
        } catch (const fs::filesystem_error&) {
            results = nullptr;
        }
        if (results) {
            // Every block of frames goes into the file beside the model as it is written: a run that is killed
            // leaves a cache that reads whole.
            cache->KeepWhole();
            cachePath_ = text;
            if (path != places.front()) {
                // The project's folder took no cache: the user must know where this run's results are.
                logUtf8Message("W: Папка @1 недоступна для записи: результаты расчёта записываются в @2",
                               {projectstorage::PathToAnsi(places.front().parent_path()), text});
                flushMessages();
            }
            break;
        }
        cache->CloseAndDelete();
        cache = std::make_unique<ProjectDirectory>();
    }
    if (results && !WriteModelSnapshot(*results, store_)) {
        cache->CloseAndDelete();
        results = nullptr;
    }
    if (!results) {
        const char* text = "W: Не удалось создать буфер для записи результатов";
        logUtf8Message(text);
        flushMessages();
        Frame().ShowMessageBox(fromUtf8(text), 0, 0);
        return false;
    }
    if (!store_->IsFixed())
        store_->CollectModelLists();
    historyModel_ = std::make_unique<StoreHistoryModel>(*store_);
    history_ = std::make_unique<ResultsHistory>(*historyModel_, *results);
    history_->stopRequested = [] { return CurrentRunServices().StopRequested(true); };
    cache_ = std::move(cache);
    resultsSaved_ = false;
    if (!history_->LoadFromStore(1)) {
        CloseResults();
        return false;
    }
    return true;
}

bool vdManager_5s::PrepareCalculation()
{
    if (!store_)
        return ModelManager{}.PrepareCalculation();
    // An open time machine paces the run by its scale: a scale it refuses refuses the run.
    if (!batchMode && !ReadTimeScaleForRun())
        return false;
    if (!store_->IsFixed() && !store_->FixModel())
        return false;
    // A step of a series records into a project of its own; without one, or when it cannot be made,
    // the run records into the project's cache.
    if (parked_)
        EndStepRecording(true);
    pointFileName = CurrentStepProjectFile();
    if (pointFileName && !BeginStepRecording(*pointFileName))
        pointFileName.reset();
    // A project without a cache still runs; it only keeps no frames. The recording is tried once for the
    // prepared model: the commands of the run do not try again (nor warn again).
    recordingRefused_ = false;
    if (!pointFileName)
        recordingRefused_ = VisualSettings::instance().write_cache && !StartResultRecording();
    // The model's initial conditions are solved before the calculation runs.
    auto solveInitial = RunModels().SolveInitialConditions;
    if (store_->runDriver && solveInitial && !solveInitial(*store_->runDriver)) {
        // A run that never started leaves no step project.
        if (parked_)
            EndStepRecording(false);
        return false;
    }
    return true;
}

void vdManager_5s::EndCalculation()
{
    recordingRefused_ = false;
    if (parked_)
        EndStepRecording(true);
    if (store_ && store_->IsFixed())
        store_->ReleaseModel();
}

bool vdManager_5s::BeginCommandRecord(const dmsPassport* command)
{
    // A run started without the research mode records as well, when recording is on; a model prepared for the
    // calculation has had its try.
    if (!history_ && recordingRefused_ && store_ && store_->IsFixed())
        return true;
    if ((!history_ || storedOpened_) && !StartResultRecording())
        return true;
    HistoryCommand record;
    if (command) {
        record.fullName = FullDottedName(command);
        record.ownName = command->GetName();
        record.type = command->MethodCode();
        record.object = command;
    }
    return history_->BeginCommand(record);
}

bool vdManager_5s::RecordFrame() { return !history_ || history_->RecordFrame(); }

bool vdManager_5s::EndCommandRecord() { return !history_ || history_->EndCommand(); }

void vdManager_5s::PrepareResultsName(const std::string& fileName)
{
    resultsSourcePath = fileName.empty() ? projectFileText : fileName;
    resultsSourceName = projectstorage::PathToAnsi(projectstorage::AnsiToPath(resultsSourcePath).filename());
    // A model prepared for a calculation without a history gets one, unless its recording was refused already.
    if (store_ && store_->IsFixed() && !history_ && !recordingRefused_)
        StartResultRecording();
}

bool vdManager_5s::SaveResults(const std::string& fileName)
{
    if (!history_) {
        PrepareResultsName(fileName);
        return true;
    }
    if (!cache_ || storedOpened_)
        return false;
    // A results file that could not be written (a folder or file nobody may write, a full disk) is said so; what
    // was there before stays.
    const auto notWritten = [] {
        logError(3, 6);
        flushMessages();
        return false;
    };
    if (!history_->Flush() || !history_->SaveToStore() || !cache_->Save())
        return notWritten();
    resultsSaved_ = true;
    if (fileName.empty() || fileName == cachePath_)
        return true;
    std::error_code ec;
    const fs::path target = projectstorage::AnsiToPath(fileName);
    if (fs::equivalent(target, projectstorage::AnsiToPath(cachePath_), ec))
        return true;
    if (!fs::exists(target, ec)) {
        if (cache_->SaveCopyAs(fileName))
            return true;
        fs::remove(target, ec);
        return notWritten();
    }
    // A file of that name is replaced, but only by a complete copy: the copy is written beside it first. A file
    // its user may not change is not replaced.
    if (!projectstorage::IsWritableFile(target))
        return notWritten();
    fs::path temporary = target;
    temporary += ".saving~";
    fs::remove(temporary, ec);
    if (!cache_->SaveCopyAs(projectstorage::PathToAnsi(temporary))) {
        fs::remove(temporary, ec);
        return notWritten();
    }
    fs::rename(temporary, target, ec);
    if (ec) {
        fs::remove(temporary, ec);
        return notWritten();
    }
    return true;
}

void vdManager_5s::CloseResults()
{
    if (parked_)
        EndStepRecording(true);
    history_.reset();
    historyModel_.reset();
    if (cache_) {
        if (resultsSaved_)
            cache_->Close(false);
        else
            cache_->CloseAndDelete();
    }
    cache_.reset();
    cachePath_.clear();
    resultsSaved_ = false;
    storedOpened_ = false;
}

bool vdManager_5s::AttachStoredResults(const std::string& fileName)
{
    if (!store_)
        return false;
    CloseResults();
    const bool own = fileName.empty() || (archiveMode && fileName == projectFileText);
    std::unique_ptr<ProjectDirectory> file;
    ProjectFolder* folder = nullptr;
    if (own) {
        if (archiveMode && directory_.IsOpen() && !directory_.folderNames.empty())
            folder = directory_.GetFolder(*directory_.folderNames.begin());
    } else {
        std::error_code ec;
        if (fs::is_regular_file(projectstorage::AnsiToPath(fileName), ec)) {
            file = std::make_unique<ProjectDirectory>();
            try {
                if (file->Open(fileName, 1) && !file->folderNames.empty())
                    folder = file->GetFolder(*file->folderNames.begin());
            } catch (const fs::filesystem_error&) {
                folder = nullptr;
            }
        }
    }
    if (folder && !store_->IsFixed())
        store_->CollectModelLists();
    if (folder) {
        historyModel_ = std::make_unique<StoreHistoryModel>(*store_);
        history_ = std::make_unique<ResultsHistory>(*historyModel_, *folder);
        history_->stopRequested = [] { return CurrentRunServices().StopRequested(true); };
        if (!history_->LoadFromStore(1)) {
            history_.reset();
            historyModel_.reset();
            folder = nullptr;
        }
    }
    if (!folder) {
        if (file)
            file->Close(false);
        logUtf8Message("E: Файл результатов <@1> не удалось открыть");
        addMessageArg(own ? projectFileText : fileName);
        return false;
    }
    cache_ = std::move(file);
    storedOpened_ = true;
    // Stored already: closing keeps the file.
    resultsSaved_ = true;
    return true;
}

bool vdManager_5s::ConfirmRunMethod(const dmsPassport* /*command*/, int methodIndex)
{
    if (methodIndex < 0 || !store_)
        return true;
    const bool explicitMethod = methodIndex < 3;
    bool& kinematic = store_->kinematicJoints;
    const bool before = kinematic;
    if (explicitMethod && !kinematic) {
        logError(6, 34);
        if (batchMode || Frame().AskYesNo(lastMessageText(false)))
            kinematic = true;
    } else if (!explicitMethod && kinematic) {
        if (AskBeforeForceConnections()) {
            logError(6, 33);
            if (batchMode || Frame().AskYesNo(lastMessageText(false)))
                kinematic = false;
        } else {
            kinematic = false;
        }
    }
    // The switch marks the joints for the run, but the dynamic run keeps them exactly whatever the mark: the
    // implicit methods solve with them as constraints, as the explicit ones do.
    if (kinematic != before && batchMode && (explicitMethod || AskBeforeForceConnections()))
        logUtf8Message(explicitMethod ? "I: Пакетный запуск: связи без вопроса отмечены как кинематические"
                                      : "I: Пакетный запуск: связи без вопроса отмечены как силовые; неявный "
                                        "метод выдерживает их точно, как кинематические");
    flushMessages();
    // A model prepared for the other kind of links is prepared again.
    if (kinematic != before && store_->runDriver && store_->runDriver->prepared)
        store_->runDriver->Release();
    return true;
}

// ---- the project of every run of a series ----

struct vdManager_5s::ParkedResults {
    std::unique_ptr<ProjectDirectory> cache;
    std::unique_ptr<StoreHistoryModel> historyModel;
    std::unique_ptr<ResultsHistory> history;
    std::string cachePath;
    bool resultsSaved = false;
};

bool vdManager_5s::BeginStepRecording(const std::string& path)
{
    if (!store_ || !VisualSettings::instance().write_cache)
        return false;
    const fs::path file = projectstorage::AnsiToPath(path);
    std::error_code ec;
    fs::remove(file, ec);
    auto step = std::make_unique<ProjectDirectory>();
    ProjectFolder* folder = nullptr;
    try {
        if (step->Open(path, 2) && step->AddFolder(CacheFolderName(ProjectPath())))
            folder = step->GetFolder(CacheFolderName(ProjectPath()));
    } catch (const fs::filesystem_error&) {
        folder = nullptr;
    }
    // The step's project holds the model as it stands for this run.
    if (!folder || !WriteModelSnapshot(*folder, store_)) {
        step->CloseAndDelete();
        return false;
    }
    auto parked = std::make_unique<ParkedResults>();
    parked->cache = std::move(cache_);
    parked->historyModel = std::move(historyModel_);
    parked->history = std::move(history_);
    parked->cachePath = cachePath_;
    parked->resultsSaved = resultsSaved_;
    parked_ = std::move(parked);
    if (!store_->IsFixed())
        store_->CollectModelLists();
    historyModel_ = std::make_unique<StoreHistoryModel>(*store_);
    history_ = std::make_unique<ResultsHistory>(*historyModel_, *folder);
    history_->stopRequested = [] { return CurrentRunServices().StopRequested(true); };
    cache_ = std::move(step);
    cachePath_ = path;
    resultsSaved_ = false;
    if (!history_->LoadFromStore(1)) {
        EndStepRecording(false);
        return false;
    }
    return true;
}

bool vdManager_5s::EndStepRecording(bool keep)
{
    bool written = false;
    if (cache_) {
        written = keep && history_ && history_->Flush() && history_->SaveToStore() && cache_->Save();
        history_.reset();
        historyModel_.reset();
        if (written)
            cache_->Close(false);
        else
            cache_->CloseAndDelete();
    }
    if (keep && !written && pointFileName) {
        logUtf8Message("E: Проект шага расчёта не удалось записать: @1", {*pointFileName});
    }
    if (parked_) {
        cache_ = std::move(parked_->cache);
        historyModel_ = std::move(parked_->historyModel);
        history_ = std::move(parked_->history);
        cachePath_ = parked_->cachePath;
        resultsSaved_ = parked_->resultsSaved;
        parked_.reset();
    }
    pointFileName.reset();
    return written;
}

std::string vdManager_5s::Title() const
{
    if (projectFileText.empty()) {
        // No project: the program's title alone. A new project that has no file yet is named so.
        if (!store_)
            return std::string(ProductTitle());
        std::string name;
        std::string kind;
        if (const vdShell_0E* frame = vdShell_0E::Instance()) {
            frame->LoadMessage(8, name);
            frame->LoadMessage(inTransition ? 523 : 45, kind);
        }
        if (name.empty())
            name = fromUtf8("<новый>");
        if (kind.empty())
            kind = fromUtf8(inTransition ? "переход" : "проект");
        return name + " [" + kind + "] - " + std::string(ProductTitle());
    }
    // The kind of the project's file, in the core's code page: a packed project shows its results, a CAD file
    // its geometry.
    const ProjectFilePath file(projectFileText);
    const std::string kind = fromUtf8(archiveMode || file.kind == filekind::MPP ? "результаты"
                                      : file.IsCadKind()                        ? "CAD-геометрия"
                                                                                : "проект");
    // The file's name without its folder (a library model's name after its last '/').
    std::string title = projectFileText;
    if (const auto slash = title.find_last_of("/\\"); slash != std::string::npos)
        title.erase(0, slash + 1);
    if (modified_)
        title += '*';
    title += " [" + kind + "] - ";
    title += ProductTitle();
    return title;
}

// ---- modified mark, saving and autosave ----

namespace {

// The frame, when one is made (the batch form has one too; the windowed frame installs its hooks).
vdShell_0E* shellFrame() { return vdShell_0E::Instance(); }

// "<stem>_YYYY.MM.DD-hh.mm.ss.<ext>" in the folder of the base name, stamped with the local time now.
std::string timedAutosaveName(const std::string& baseName)
{
    const fs::path base = projectstorage::AnsiToPath(baseName);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[80];
    std::snprintf(stamp, sizeof stamp, "_%04d.%02d.%02d-%02d.%02d.%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    std::string extension = projectstorage::PathToAnsi(base.extension());
    fs::path name = projectstorage::AnsiToPath(projectstorage::PathToAnsi(base.stem()) + stamp + extension);
    return projectstorage::PathToAnsi(base.parent_path() / name);
}

// Writes the text into a temporary file beside the target and puts it in the target's place; the old
// file stays as it was when anything fails.
bool replaceFileWith(const fs::path& target, const std::string& text)
{
    fs::path temporary = target;
    temporary += ".saving~";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        if (!out) {
            out.close();
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code error;
    fs::rename(temporary, target, error);
    if (error) {
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

}  // namespace

void vdManager_5s::BeginOperation(bool calculation)
{
    vdShell_0E* frame = vdShell_0E::Instance();
    if (calculation) {
        ++calculationDepth_;
        calculationStarted_ = true;
        DisableCommandsForRun();
    } else {
        ++operationDepth_;
        if (frame)
            frame->EnableClose(false);
    }
}

void vdManager_5s::EndOperation(bool calculation)
{
    vdShell_0E* frame = vdShell_0E::Instance();
    if (calculation) {
        // An end without its begin changes nothing.
        if (calculationDepth_ == 0)
            return;
        calculationStarted_ = false;
        if (--calculationDepth_ == 0)
            EnableCommandsAfterRun();
    } else {
        if (operationDepth_ == 0)
            return;
        if (--operationDepth_ == 0 && frame)
            frame->EnableClose(true);
    }
}

vdManager_5s::RunFields vdManager_5s::GetRunFields() const
{
    const std::lock_guard<std::mutex> lock(runFieldsMutex_);
    return runFields_;
}

void vdManager_5s::SetRunFields(const RunFields& fields)
{
    const std::lock_guard<std::mutex> lock(runFieldsMutex_);
    runFields_ = fields;
}

void vdManager_5s::SetModified(bool modified)
{
    const bool changed = modified_ != modified;
    modified_ = modified;
    if (modified)
        Autosave(false);
    vdShell_0E* frame = shellFrame();
    if (changed && frame && g_current == this && frame->WindowHooks().setTitle)
        frame->WindowHooks().setTitle(Title());
}

void vdManager_5s::ClearModified()
{
    const bool changed = modified_;
    modified_ = false;
    vdShell_0E* frame = shellFrame();
    if (changed && frame && g_current == this && frame->WindowHooks().setTitle)
        frame->WindowHooks().setTitle(Title());
}

// The model writer reads the current store and unit system (and the current project's file for the names of
// included files): a project written while another one is current would be written from the other one's
// store and lose its objects. It is made current for the write, and everything given back after.
class vdManager_5s::CurrentWhileWriting {
public:
    explicit CurrentWhileWriting(vdManager_5s& manager)
        : previous_(g_current), previousStore_(dmsObjectStore::Current()),
          previousWorkbench_(Mekvora::Graphics::CurrentWorkbench())
    {
        if (previous_ == &manager && previousStore_ == manager.store_)
            return;
        if (const UnitSystem* units = currentUnitSystem())
            previousUnits_ = *units;
        manager.MakeCurrent();
        switched_ = true;
    }
    ~CurrentWhileWriting()
    {
        if (!switched_)
            return;
        SetCurrentRaw(previous_);
        if (previousStore_)
            previousStore_->MakeCurrent();
        Mekvora::Graphics::SetCurrentWorkbench(previousWorkbench_);
        if (previousUnits_)
            setCurrentUnitSystem(*previousUnits_);
    }
    CurrentWhileWriting(const CurrentWhileWriting&) = delete;
    CurrentWhileWriting& operator=(const CurrentWhileWriting&) = delete;

private:
    vdManager_5s* previous_;
    dmsObjectStore* previousStore_;
    Mekvora::Graphics::Workbench* previousWorkbench_;
    std::optional<UnitSystem> previousUnits_;
    bool switched_ = false;
};

void vdManager_5s::Autosave(bool timed)
{
    const VisualSettings& settings = VisualSettings::instance();
    vdShell_0E* frame = shellFrame();
    if (!settings.auto_save || batchMode || !modified_ || !store_ || !store_->Root())
        return;
    if (store_->IsFixed() || (frame && frame->RunState() > 1))
        return;
    // A dialog or a text editor holds the model: it is written when the hold ends (SetModalFlag false).
    if (frame && !frame->CanEditModel()) {
        autosaveWaiting_ = true;
        return;
    }
    assembly* root = store_->Root();
    const ProjectFilePath file(projectFileText);
    if (file.IsBinaryKind())
        return;
    if (timed) {
        // An interval of 0 switches the timed saves off (a save on every tick is not what it stores).
        if (settings.auto_save_interval == 0)
            return;
        const std::int64_t now =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count();
        // Counted in nanoseconds, an interval past about 292 years would wrap round to a negative one and save on
        // every tick: it stands for the longest interval the clock can hold.
        constexpr std::uint64_t kLongestSeconds = std::numeric_limits<std::int64_t>::max() / 1'000'000'000;
        const std::int64_t interval = settings.auto_save_interval > kLongestSeconds
                                          ? std::numeric_limits<std::int64_t>::max()
                                          : static_cast<std::int64_t>(settings.auto_save_interval) * 1'000'000'000;
        if (lastAutosaveNs_ != 0 && now - lastAutosaveNs_ < interval)
            return;
        lastAutosaveNs_ = now;
    }
    std::string baseName;
    if (file.isLibraryName || file.kind == filekind::MLT) {
        std::string stem = projectFileText;
        if (const auto slash = stem.find_last_of("/\\:"); slash != std::string::npos)
            stem = stem.substr(slash + 1);
        if (!file.isLibraryName)
            stem = projectstorage::PathToAnsi(projectstorage::AnsiToPath(stem).stem());
        baseName = projectstorage::PathToAnsi(projectstorage::AnsiToPath(defaultFileFolder()) /
                                              projectstorage::AnsiToPath(stem + ".mlt"));
    } else if (projectFileText.empty()) {
        baseName = projectstorage::PathToAnsi(projectstorage::AnsiToPath(defaultFileFolder()) / "autosave.mlr");
    } else if (file.IsCadKind()) {
        // A structure file is autosaved as model text, under the model text's extension.
        fs::path path = projectstorage::AnsiToPath(projectFileText);
        path.replace_extension(".mlr");
        baseName = projectstorage::PathToAnsi(path);
    } else {
        baseName = projectFileText;
    }
    if (autosavePath_.empty())
        autosavePath_ = timedAutosaveName(baseName);
    std::string text;
    bool written = false;
    {
        const CurrentWhileWriting own(*this);
        written = modeltext::WriteModelText(text, *root, false);
    }
    if (!written)
        return;
    const fs::path target = projectstorage::AnsiToPath(autosavePath_);
    if (replaceFileWith(target, text))
        return;
    if (frame && !batchMode) {
        std::string message;
        frame->LoadMessage(319, message, projectstorage::PathToAnsi(target.parent_path()));
        if (message.empty())
            message = fromUtf8("Не удалось записать файл автосохранения в папку ") +
                      projectstorage::PathToAnsi(target.parent_path());
        vdShell_0E::MessageBoxWithCaption(message, kBoxOk | kBoxIconWarning, 44);
    }
}

bool vdManager_5s::WriteProjectFile(const std::string& path)
{
    if (!store_ || !store_->Root() || path.empty())
        return false;
    const ProjectFilePath file(path);
    if (file.isLibraryName || file.IsBinaryKind() || file.IsCadKind()) {
        logUtf8Message("E: Проект нельзя записать как текст модели в файл <@1>");
        addMessageArg(path);
        flushMessages();
        return false;
    }
    vdShell_0E* frame = shellFrame();
    if (frame)
        frame->BeginWaitCursor();
    std::string text;
    bool written = false;
    {
        const CurrentWhileWriting own(*this);
        written = modeltext::WriteModelText(text, *store_->Root(), true);
    }
    if (written && !replaceFileWith(projectstorage::AnsiToPath(path), text)) {
        logUtf8Message("E: Не удалось записать файл <@1>");
        addMessageArg(path);
        written = false;
    }
    if (frame)
        frame->EndWaitCursor();
    flushMessages();
    if (!written)
        return false;
    addRecentFile(path);
    ClearModified();
    return true;
}

bool vdManager_5s::SaveAsCallback(const std::string& newName)
{
    if (newName.empty() || IsFileNameInUse(newName))
        return false;
    if (!WriteProjectFile(newName))
        return false;
    // The project takes the new name only now that its file is written.
    projectFileText = newName;
    if (store_ && store_->Root())
        if (auto* name = dynamic_cast<dmsStringDef*>(store_->Root()->GetParamRaw(0)))
            name->SetText(newName);
    addRecentFile(newName);
    if (vdShell_0E* frame = shellFrame(); frame && g_current == this && frame->WindowHooks().setTitle)
        frame->WindowHooks().setTitle(Title());
    return true;
}

int vdManager_5s::SaveFilterKind() const
{
    if (projectFileText.empty())
        return 3;
    const ProjectFilePath file(projectFileText);
    if (file.isLibraryName || file.kind == filekind::MLT)
        return 5;
    if (file.kind == filekind::MCT)
        return 6;
    if (file.kind == filekind::RGK_XML)
        return 7;
    return 3;
}

bool vdManager_5s::SaveProject(bool silent)
{
    const ProjectFilePath file(projectFileText);
    if (!projectFileText.empty() && !file.isLibraryName)
        return WriteProjectFile(projectFileText);
    std::string name;
    return SaveProjectAsWithDialog(name, SaveFilterKind(), silent);
}

namespace {

// Whether another open project holds the chosen file ((0,58) shown then); the project's own file passes.
bool heldByAnotherProject(const vdShell_0E* frame, const vdManager_5s* self, const std::string& chosen)
{
    if (!frame || chosen == self->projectFileText)
        return false;
    for (vdManager_5s* other : frame->Managers()) {
        if (other != self && SameProjectFile(other->projectFileText, chosen)) {
            logError(0, 58);
            addMessageArg(chosen);
            showMessageBox(0, nullptr);
            return true;
        }
    }
    return false;
}

}  // namespace

bool vdManager_5s::SaveResultsAsWithDialog(std::string& fileName)
{
    const vdShell_0E* frame = shellFrame();
    const std::string chosen = frame ? frame->ChooseFile({}, {}, 4, "Сохранить результаты расчёта") : std::string();
    if (chosen.empty() || heldByAnotherProject(frame, this, chosen) || !SavePackedProject(*this, chosen))
        return false;
    fileName = chosen;
    return true;
}

bool vdManager_5s::SaveProjectAsWithDialog(std::string& fileName, int kind, bool /*silent*/)
{
    vdShell_0E* frame = shellFrame();
    // The document asks with kind 1 (a project); the project's own file type decides the choice.
    const int filter = kind == 1 || kind == 3 ? SaveFilterKind() : kind;
    const std::string chosen = frame ? frame->ChooseFile({}, {}, filter) : std::string();
    if (chosen.empty() || heldByAnotherProject(frame, this, chosen))
        return false;
    if (!SaveAsCallback(chosen))
        return false;
    fileName = chosen;
    if (frame) {
        for (int id : {1128, 1129, 1127, 1183})
            frame->UpdateCommand(id);
        frame->Broadcast(6024, 0, 0);
    }
    return true;
}

bool vdManager_5s::AskAndSave(bool ask, bool nameProject)
{
    if (!ask || !modified_)
        return true;
    vdShell_0E* frame = shellFrame();
    std::string question;
    if (frame)
        frame->LoadMessage(21, question);
    if (question.empty())
        question = fromUtf8("Сохранить изменения в проекте?");
    if (nameProject)
        question += "\n\n" + ProjectNameForUser(*this);
    const int answer = vdShell_0E::MessageBoxWithCaption(question, kBoxYesNoCancel | kBoxIconQuestion, 0);
    if (answer == kAnswerNo)
        return true;
    if (answer == kAnswerYes && SaveProject(true))
        return true;
    flushMessages();
    return false;
}
