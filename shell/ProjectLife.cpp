#include "shell/ProjectLife.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "model/core/EditingServices.h"
#include "model/core/RealTimePacing.h"
#include "model/core/ModelUnits.h"
#include "model/core/DefaultObjects.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/values/ModelValues.h"
#include "project/PathText.h"
#include "project/ProjectFilePath.h"
#include "project/ResultsHistory.h"
#include "project/SafeFiles.h"
#include "shell/FrameProjects.h"
#include "shell/MekvoraDoc.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"
#include "solver/core/Integrator.h"
#include "solver/core/RunDriver.h"

namespace fs = std::filesystem;

namespace {

// Exactly one of the three mode buttons is pressed.
void markMode(vdShell_0E& frame, int id)
{
    for (int mode : {1201, 1210, 1213})
        frame.CheckCommandButton(mode, mode == id);
}

// The manager's model can be fixed: a store with a root model.
bool hasUsableModel(const vdManager_5s* manager) { return manager && manager->Store() && manager->Store()->Root(); }

}  // namespace

int ProjectStateCode(const vdManager_5s* manager)
{
    vdShell_0E* frame = vdShell_0E::Instance();
    if (!manager)
        manager = vdManager_5s::Current();
    if (!frame || !manager || frame->DocumentCount() == 0)
        return 0;
    const dmsObjectStore* store = manager->Store();
    if (!store || !store->IsFixed())
        return 1;
    if (manager->resultsView)
        return 4;
    return frame->RunState() == 1 ? 2 : 3;
}

bool ClosingProjectHolds(const dmsObjectStore* store)
{
    const vdManager_5s* closing = vdManager_5s::Current();
    return !(closing && closing->Store() && closing->Store() != store);
}

bool BuildNewProject(vdManager_5s& manager, dmsObjectStore& store)
{
    manager.projectFileText.clear();
    manager.ClearModified();
    manager.SetStore(&store);
    store.MakeCurrent();
    auto* root = new assembly2(0);
    auto* name = new dmsStringDef();
    auto* flag = new dmsFLAG(1);
    flag->SetFlag(8);
    name->ClearName(true);
    flag->ClearName(true);
    root->SetParam(0, name);
    root->SetParam(root->SlotCount() - 1, flag);
    store.objectList.Insert(name);
    // The model's own coordinate system at the origin, listed after the text.
    if (Nodes().MakeNodeSystem) {
        root->nodeSystem = Nodes().MakeNodeSystem(root);
        if (root->nodeSystem)
            root->SetParam(1, root->nodeSystem);
    }
    store.objectList.Insert(flag);
    store.objectList.Insert(root);
    if (!root->EnsureModelNameTable())
        return false;
    // The system's commands, "PI", "time" and the reference geometry, which a model read from a file gets
    // with its name table: without them the new model could not be run.
    if (!root->FindChild("PI"))
        CreateDefaultObjects(*root, nullptr);
    store.SetRoot(root);
    manager.MakeCurrent();
    return true;
}

bool NewProjectFromMenu()
{
    vdShell_0E* frame = vdShell_0E::Instance();
    if (!frame)
        return false;
    if (!frame->CanEditModel()) {
        logError(4, 95);
        showMessageBox(0, nullptr);
        return false;
    }
    MekvoraDoc* document = frame->CreateDocument();
    if (!document)
        return false;
    vdManager_5s* manager = document->Manager();
    auto store = std::make_unique<dmsObjectStore>();
    dmsObjectStore* raw = store.get();
    AdoptProjectStore(manager, std::move(store));
    if (!BuildNewProject(*manager, *raw)) {
        CloseAllProjects();
        return false;
    }
    frame->ShowProjectMenu();
    frame->SetRunState(0);
    markMode(*frame, 1210);
    logError(3, 95);
    flushMessages();
    return true;
}

bool ManagerEnterResearchMode(vdManager_5s& manager)
{
    vdShell_0E* frame = vdShell_0E::Instance();
    dmsObjectStore* store = manager.Store();
    if (!frame || !store || !store->Root())
        return false;
    frame->Broadcast(6027, 0, 0);
    logError(2, 82);
    flushMessages();
    // The initial conditions are solved at this project's time as well (the start, for a model not yet run): at
    // the time a run of another project left, a motion given over time put the model where it cannot assemble.
    if (!store->IsFixed()) {
        const Integrator* integrator = store->runDriver ? store->runDriver->GetIntegrator() : nullptr;
        currentModelTime = integrator ? integrator->t : 0.0;
    }
    bool fixed = store->IsFixed() || store->FixModel();
    if (fixed) {
        logError(2, 101);
        flushMessages();
        // Recording starts and the initial conditions are solved as for any calculation.
        logError(2, 83);
        flushMessages();
        fixed = manager.PrepareCalculation();
        if (!fixed) {
            logError(2, 42);
            manager.EndCalculation();
            manager.CloseResults();
        }
    }
    if (!fixed) {
        logError(2, 86);
        flushMessages();
        markMode(*frame, 1210);
        frame->DisableCommand(1213);
        return false;
    }
    // The model's time is this project's: its runs go on from where its integrator stands (the start, for a new
    // one), not from the time a run of another project left.
    if (store->runDriver) {
        const Integrator* integrator = store->runDriver->GetIntegrator();
        currentModelTime = integrator ? integrator->t : 0.0;
    }
    frame->SetRunState(1);
    logError(2, 85);
    flushMessages();
    markMode(*frame, 1201);
    // The commands whose availability follows the mode (the model forms, saving, the results view) first.
    frame->UpdateCommandStates();
    frame->Broadcast(6028, 0, 0);
    return true;
}

void ManagerLeaveResearchMode(vdManager_5s& manager, bool quiet)
{
    vdShell_0E* frame = vdShell_0E::Instance();
    logError(2, 115);
    flushMessages();
    manager.EndCalculation();
    manager.CloseResults();
    manager.resultsView = false;
    if (dmsObjectStore* store = manager.Store(); store && !quiet)
        store->CollectModelLists();
    if (frame) {
        frame->SetRunState(0);
        markMode(*frame, 1210);
        frame->UpdateCommandStates();
        frame->Broadcast(6029, 0, 0);
    }
}

bool LeaveResultsView(vdManager_5s& manager)
{
    vdShell_0E* frame = vdShell_0E::Instance();
    if (frame && frame->RunState() != 1)
        frame->StopCalculation();
    if (ResultsHistory* history = manager.History(); history && history->FrameCount() > 0) {
        const std::uint64_t last = history->FrameCount() - 1;
        // The model goes back to where the run left it: the last frame, reached from the one before it.
        if (history->currentFrame != last) {
            std::int32_t viewKind = 0;
            if (last > 0) {
                history->SeekFrame(last - 1);
                if (!history->ShowFrame(viewKind))
                    return false;
            }
            history->SeekFrame(last);
            if (!history->ShowFrame(viewKind))
                return false;
        }
        // The next run goes on from the shown frame's time: the integrator stands where the last run ended (or at
        // 0 s in a model fixed again) and a frame chosen in the view's journal handed its own time.
        if (dmsObjectStore* store = manager.Store(); store && store->runDriver)
            store->runDriver->ContinueFromFrame(currentModelTime);
        if (frame)
            frame->Broadcast(6035, static_cast<std::intptr_t>(last), 0);
    }
    manager.resultsView = false;
    if (frame)
        frame->SetRunState(1);
    return true;
}

bool ReopenProjectFromFile(vdManager_5s& manager)
{
    vdShell_0E* frame = vdShell_0E::Instance();
    if (!frame || manager.projectFileText.empty())
        return false;
    frame->BeginWaitCursor();
    ManagerLeaveResearchMode(manager, true);
    const bool read = ReadModelIntoProject(manager, manager.projectFileText);
    // Edit mode was asked for: the stored results a packed project opens with are put aside again.
    if (read && manager.Store() && manager.Store()->IsFixed())
        ManagerLeaveResearchMode(manager, true);
    if (read)
        manager.ClearModified();
    frame->EndWaitCursor();
    frame->ShowProjectMenu();
    markMode(*frame, manager.Store() && manager.Store()->IsFixed() ? 1201 : 1210);
    return read;
}

namespace {

std::function<void()>& groundChooser()
{
    static std::function<void()> chooser;
    return chooser;
}

// A model with bodies needs its ground before its structure can be built: the user chooses it, unless the
// project's file cannot be edited ((2,90)).
void askForGround(vdManager_5s& manager)
{
    dmsObjectStore* store = manager.Store();
    store->CollectModelLists();
    if (store->modelLists.GetGround() || store->modelLists.bodies.empty())
        return;
    if (ProjectFilePath(manager.projectFileText).IsReadOnlyKind()) {
        logError(2, 90);
        flushMessages();
        return;
    }
    if (groundChooser())
        groundChooser()();
}

}  // namespace

void SetGroundChooser(std::function<void()> chooser) { groundChooser() = std::move(chooser); }

namespace {

std::function<bool(vdManager_5s&)>& storedResultsOpener()
{
    static std::function<bool(vdManager_5s&)> opener;
    return opener;
}

}  // namespace

void SetStoredResultsOpener(std::function<bool(vdManager_5s&)> opener) { storedResultsOpener() = std::move(opener); }

bool EnterResearchModeFromMenu()
{
    vdShell_0E* frame = vdShell_0E::Instance();
    vdManager_5s* manager = vdManager_5s::Current();
    if (!frame)
        return false;
    if (!hasUsableModel(manager)) {
        markMode(*frame, 1210);
        return false;
    }
    dmsObjectStore* store = manager->Store();
    if (store->IsFixed()) {
        if (manager->resultsView) {
            frame->BeginWaitCursor();
            const bool left = LeaveResultsView(*manager);
            frame->EndWaitCursor();
            if (!left) {
                showMessageBox(0, nullptr);
                markMode(*frame, 1213);
                return false;
            }
            markMode(*frame, 1201);
            frame->Broadcast(6028, 0, 0);
        }
        return true;
    }
    if (IsModalActive()) {
        logError(6, 10);
        showMessageBox(0, nullptr);
        markMode(*frame, 1210);
        return false;
    }
    askForGround(*manager);
    if (manager->IsModified() && manager->testedProjectPath.empty()) {
        std::string question;
        frame->LoadMessage(21, question);
        if (question.empty())
            question = fromUtf8("Сохранить изменения в проекте?");
        const int answer = vdShell_0E::MessageBoxWithCaption(question, kBoxYesNoCancel | kBoxIconQuestion, 0);
        if (answer == kAnswerCancel) {
            markMode(*frame, 1210);
            return false;
        }
        if (answer == kAnswerYes) {
            if (MekvoraDoc* document = frame->FindDocument(manager))
                document->Save(true);
        }
    }
    // A results file named for the project opens its stored results in place of a calculation.
    if (!manager->resultsFileToOpen.empty() && storedResultsOpener()) {
        frame->BeginWaitCursor();
        const bool opened = storedResultsOpener()(*manager);
        frame->EndWaitCursor();
        if (!opened && !(manager->Store() && manager->Store()->IsFixed()))
            markMode(*frame, 1210);
        return opened;
    }
    frame->BeginWaitCursor();
    const bool entered = ManagerEnterResearchMode(*manager);
    frame->EndWaitCursor();
    return entered;
}

int EnterEditModeFromMenu()
{
    vdShell_0E* frame = vdShell_0E::Instance();
    vdManager_5s* manager = vdManager_5s::Current();
    if (!frame || !manager || !manager->Store() || !manager->Store()->IsFixed())
        return 1;
    if (frame->IsCalculating()) {
        markMode(*frame, manager->resultsView ? 1213 : 1201);
        return 0;
    }
    // A packed project with recorded results: its model is the one the results were made with. The results
    // of a test of another project stay as they are; otherwise edit mode reads the project's file again.
    const ResultsHistory* history = manager->History();
    if (ProjectFilePath(manager->projectFileText).kind == filekind::MPP && history && history->FrameCount() > 0) {
        std::string text;
        if (!manager->testedProjectPath.empty()) {
            frame->LoadMessage(542, text, manager->projectFileText);
            vdShell_0E::MessageBoxWithCaption(text, kBoxOk | kBoxIconWarning, 44);
        } else {
            frame->LoadMessage(440, text, manager->projectFileText);
            if (vdShell_0E::MessageBoxWithCaption(text, kBoxYesNo | kBoxIconWarning, 44) == kAnswerYes)
                return ReopenProjectFromFile(*manager) ? 1 : 0;
        }
        markMode(*frame, manager->resultsView ? 1213 : 1201);
        return 0;
    }
    frame->BeginWaitCursor();
    ManagerLeaveResearchMode(*manager, false);
    frame->EndWaitCursor();
    if (manager->Store()->IsFixed())
        markMode(*frame, 1201);
    return 1;
}

int ShowLastResultsFromMenu()
{
    vdShell_0E* frame = vdShell_0E::Instance();
    vdManager_5s* manager = vdManager_5s::Current();
    if (!frame || !manager || !manager->Store())
        return 1;
    frame->BeginWaitCursor();
    if (!manager->Store()->IsFixed())
        EnterResearchModeFromMenu();
    ResultsHistory* history = manager->History();
    if (!manager->Store()->IsFixed()) {
        // Research mode was refused; its own messages said why.
    } else if (!history || history->FrameCount() == 0) {
        markMode(*frame, 1201);
        logError(6, 12);
        showMessageBox(0, nullptr);
    } else {
        manager->resultsView = true;
        history->SeekFrame(0);
        std::int32_t viewKind = 0;
        if (!history->ShowFrame(viewKind)) {
            // The view stays with what it could show; the reader's messages say why.
            showMessageBox(0, nullptr);
        } else {
            // The frame shown is the current one.
            history->SeekFrame(0);
            frame->SetRunState(1);
            frame->Broadcast(6028, 0, 0);
            // The windows show that frame: the 3-D view draws the model where frame 0 puts it (it went on
            // showing the run's last state under a time of 0 s), the monitors mark frame 0.
            frame->Broadcast(6035, 0, 0);
            // The mode buttons show the results view; marked after the research mode's commands, which press
            // the research button.
            markMode(*frame, 1213);
            // The recorded run may be played back and its journal opened, as stored results may.
            if (!history->entries.empty()) {
                frame->EnableCommandIfAvailable(1206);
                frame->EnableCommandIfAvailable(1115);
            }
        }
    }
    frame->EndWaitCursor();
    return 1;
}

bool CloseCurrentProjectAsking()
{
    vdManager_5s* manager = vdManager_5s::Current();
    if (!manager)
        return false;
    if (!manager->AskAndSave(true))
        return false;
    if (!CloseCurrentProject())
        return false;
    // The project opened last before becomes the current one.
    vdShell_0E* frame = vdShell_0E::Instance();
    if (frame && frame->DocumentCount() > 0 && !vdManager_5s::Current())
        ActivateProject(frame->Documents().back()->Number());
    return true;
}

bool ActivateProject(int documentNumber)
{
    vdShell_0E* frame = vdShell_0E::Instance();
    if (!frame || !frame->ActivateDocument(documentNumber))
        return false;
    vdManager_5s* manager = vdManager_5s::Current();
    if (manager && manager->Store())
        manager->Store()->MakeCurrent();
    // A model fixed for calculation comes back in research mode: the windows hear that it is prepared (its views,
    // commands and bars take research mode), an editable one that a project became active.
    const dmsObjectStore* store = manager ? manager->Store() : nullptr;
    const bool fixed = store && store->IsFixed();
    // The idle state is the project's own: research (1) for a fixed model, as entering research mode leaves it,
    // editing (0) otherwise; the status bar and the commands of the mode follow it.
    if (fixed && frame->RunState() == 0)
        frame->SetRunState(1);
    else if (!fixed && frame->RunState() == 1)
        frame->SetRunState(0);
    frame->Broadcast(fixed ? 6028 : 6024, 1, 0);
    if (manager && frame->WindowHooks().projectActivated)
        frame->WindowHooks().projectActivated(manager);
    // The windows that list objects by type show the activated project's objects of the type chosen.
    frame->Broadcast(6039, frame->SelectedTypeCode(), -1);
    return true;
}

bool AskToSaveAllProjects()
{
    vdShell_0E* frame = vdShell_0E::Instance();
    if (!frame)
        return true;
    vdManager_5s* current = vdManager_5s::Current();
    std::vector<vdManager_5s*> letGo;
    for (vdManager_5s* manager : frame->Managers()) {
        if (!manager->IsModified())
            continue;
        manager->SetCurrent();
        const bool agreed = manager->AskAndSave(true, true);
        if (!agreed) {
            if (current)
                current->SetCurrent();
            return false;
        }
        if (manager->IsModified())
            letGo.push_back(manager);
    }
    // Only a close that goes ahead lets the changes go: after a Cancel every project keeps its question.
    for (vdManager_5s* manager : letGo)
        LetChangesGo(manager);
    if (current)
        current->SetCurrent();
    return true;
}

void DeleteResultsAsking()
{
    vdManager_5s* manager = vdManager_5s::Current();
    if (!manager)
        return;
    logError(4, 98);
    if (showMessageBox(0x10 | 0x80, nullptr) == kAnswerNo)
        return;
    if (ResultsHistory* history = manager->History())
        history->ClearResults();
}

bool EnsurePackedExtension(std::string& name)
{
    if (name.empty())
        return false;
    const auto dot = name.find_last_of('.');
    const auto slash = name.find_last_of("/\\");
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    if (hasExtension && name.substr(dot + 1) == "mpp")
        return true;
    name += ".mpp";
    return true;
}

bool SavePackedProject(vdManager_5s& manager, const std::string& name)
{
    std::string target = name;
    if (!EnsurePackedExtension(target)) {
        logError(3, 80);
        addMessageArg(name);
        flushMessages();
        return false;
    }
    if (!manager.History())
        return true;
    const fs::path targetPath = fs::absolute(projectstorage::AnsiToPath(target));
    std::error_code error;
    const bool ownArchive = !manager.CachePath().empty() &&
                            fs::equivalent(targetPath, projectstorage::AnsiToPath(manager.CachePath()), error);
    // The packed project this project was opened from holds its own lock: saving over it is no clash.
    const ProjectDirectory& opened = manager.Directory();
    const bool ownPacked = !manager.IsUnpackedProject() && opened.IsOpen() && !opened.archive.path.empty() &&
                           fs::equivalent(targetPath, projectstorage::AnsiToPath(opened.archive.path), error);
    fs::path lock = targetPath;
    lock += ".lock";
    if (!ownArchive && !ownPacked && fs::exists(lock, error))
        return false;
    if (ownArchive)
        return manager.SaveResults(target);
    // The old file stays until the new one is complete; a file its user may not change stays as it is.
    if (fs::exists(targetPath, error) && !projectstorage::IsWritableFile(targetPath)) {
        logError(3, 6);
        flushMessages();
        return false;
    }
    fs::path temporary = targetPath;
    temporary += ".saving~";
    fs::remove(temporary, error);
    if (!manager.SaveResults(projectstorage::PathToAnsi(temporary))) {
        fs::remove(temporary, error);
        return false;
    }
    fs::rename(temporary, targetPath, error);
    if (error) {
        logError(3, 6);
        flushMessages();
        fs::remove(temporary, error);
        return false;
    }
    return true;
}
