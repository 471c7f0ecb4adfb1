/*
 * Puts stored results onto the manager's model and switches the frame to showing them. Both
 * openers go through openStored, which attaches the source, fixes the model if needed, then calls
 * EnterResultsView and, when that succeeds, OnResultsOpened. The steps share the manager's
 * history, its resultsView flag and its source path, so their order matters. PrepareResults and
 * RefreshResultsState bring the commands and title in line with the manager outside that path.
 */
#include "shell/files/StoredResults.h"

#include "base/MessageLog.h"
#include "model/core/dmsObjectStore.h"
#include "project/PathText.h"
#include "project/ResultsHistory.h"
#include "shell/platform/ProgressWindow.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"

namespace {

// The three mode buttons act as one group: id 1213 checks 1213 and unchecks 1201 and 1210.
void markMode(vdShell_0E& frame, int id)
{
    for (int mode : {1201, 1210, 1213})
        frame.CheckCommandButton(mode, mode == id);
}

// The title hook is optional; calling it unset would throw, hence the test.
void showTitle(vdShell_0E& frame, const vdManager_5s& manager)
{
    if (frame.WindowHooks().setTitle)
        frame.WindowHooks().setTitle(manager.Title());
}

void showLoadingText(vdShell_0E& frame)
{
    if (ProgressWindow* progress = ProgressWindow::instance())
        progress->ShowStatusText(frame.LoadResourceString(132), false);
}

std::string fileNamePart(const std::string& path)
{
    return projectstorage::PathToAnsi(projectstorage::AnsiToPath(path).filename());
}

// Opens the file's results into the manager and shows them; the file is the manager's results source.
bool openStored(vdManager_5s& manager, const std::string& source)
{
    vdShell_0E* frame = vdShell_0E::Instance();
    dmsObjectStore* store = manager.Store();
    if (!frame || !store || !store->Root())
        return false;
    // The history of a calculation that runs is still written to.
    if (frame->RunState() > 1 || frame->IsCalculating())
        return false;
    // Runs before the source fields change, so the title and commands are settled while the
    // earlier history is still attached.
    if (manager.History())
        RefreshResultsState(manager);
    // In transition until the stored results are shown or given up.
    struct Transition {
        vdManager_5s& manager;
        // The destructor clears the flag on every return below. It writes false, not the former
        // value, so two of these must not be nested on one manager.
        explicit Transition(vdManager_5s& m) : manager(m) { manager.inTransition = true; }
        ~Transition() { manager.inTransition = false; }
    } transition(manager);
    // The fallback serves only the displayed source; AttachStoredResults still receives the empty
    // string. Both fields are set before the attach and keep the new source when it fails.
    manager.resultsSourcePath = source.empty() ? manager.projectFileText : source;
    manager.resultsSourceName = fileNamePart(manager.resultsSourcePath);
    if (!manager.AttachStoredResults(source)) {
        showMessageBox(0, nullptr);
        flushMessages();
        return false;
    }
    showLoadingText(*frame);
    if (!store->IsFixed()) {
        // The flag is on only around FixModel and drops even after success; EnterResultsView sets
        // it again once a history is there.
        manager.resultsView = true;
        const bool fixed = store->FixModel();
        manager.resultsView = false;
        if (!fixed) {
            flushMessages();
            frame->ShowProjectMenu();
            frame->SetRunState(0);
            return false;
        }
    }
    if (!EnterResultsView(manager))
        return false;
    // Comes last because EnterResultsView updates all command states, which could undo the single
    // commands set here.
    OnResultsOpened(manager, manager.History());
    return true;
}

}  // namespace

bool OpenResults(vdManager_5s& manager) { return openStored(manager, manager.resultsFileToOpen); }

bool OpenResultsFile(vdManager_5s& manager, const std::string& name)
{
    // An empty name would make openStored fall back to the project file, so it is refused here.
    if (name.empty())
        return false;
    return openStored(manager, name);
}

bool EnterResultsView(vdManager_5s& manager)
{
    vdShell_0E* frame = vdShell_0E::Instance();
    if (!frame)
        return false;
    ResultsHistory* history = manager.History();
    if (!history) {
        markMode(*frame, 1201);
        logError(6, 12);
        showMessageBox(0, nullptr);
        return false;
    }
    manager.resultsView = true;
    // A history without frames skips the seek and still enters the view with true.
    if (history->FrameCount() > 0) {
        history->SeekFrame(0);
        std::int32_t viewKind = 0;
        if (!history->ShowFrame(viewKind)) {
            // The reader of a damaged frame logs nothing itself: the box must not show an older message. The
            // view stays with what it could show.
            logUtf8Message("E: Кадр @1 результатов расчёта <@2> не удалось прочитать");
            // The arguments fill @1 and @2 in the order they are added: frame number, then source
            // path.
            addMessageArg("0");
            addMessageArg(manager.resultsSourcePath);
            showMessageBox(0, nullptr);
            flushMessages();
            return false;
        }
        history->SeekFrame(0);
    }
    frame->SetRunState(1);
    frame->UpdateCommandStates();
    showTitle(*frame, manager);
    // The command states of research mode, then those of the results shown.
    frame->Broadcast(6028, 0, 0);
    frame->DisableCommand(1103);
    frame->Broadcast(6030, 0, 0);
    frame->Broadcast(6035, 0, 0);
    markMode(*frame, 1213);
    return true;
}

void OnResultsOpened(vdManager_5s& manager, const ResultsHistory* history)
{
    vdShell_0E* frame = vdShell_0E::Instance();
    if (!frame)
        return;
    if (!manager.Directory().IsOpen()) {
        frame->DisableCommand(1311);
        frame->DisableCommand(1312);
    }
    // A null history is treated like one without entries.
    if (history && !history->entries.empty()) {
        frame->EnableCommandIfAvailable(1206);
        frame->EnableCommandIfAvailable(1115);
    } else {
        logError(3, 13);
        frame->DisableCommand(1206);
        frame->DisableCommand(1115);
        frame->EnableCommandIfAvailable(1204);
    }
    flushMessages();
}

bool PrepareResults(vdManager_5s& manager)
{
    vdShell_0E* frame = vdShell_0E::Instance();
    // A history already present is kept, and recording is not started again.
    if (!manager.History())
        manager.StartResultRecording();
    if (frame) {
        frame->UpdateCommandStates();
        showTitle(*frame, manager);
    }
    return true;
}

bool RefreshResultsState(vdManager_5s& manager)
{
    // Read before the frame calls, so the choice below rests on the state at entry.
    const bool resultsShown = manager.resultsView;
    if (vdShell_0E* frame = vdShell_0E::Instance()) {
        frame->UpdateCommandStates();
        showTitle(*frame, manager);
    }
    // Outside the results view the run commands take the states they have after a run.
    if (!resultsShown) {
        manager.BeginOperation(true);
        manager.EndOperation(true);
    }
    return true;
}
