/*
 * Ties command numbers and shared hooks to the functions that do the work. InstallFilesCommands
 * sets the file chooser, the results opener, the form hooks and the command handlers, while
 * InstallFilesStart leaves the drop targets and the welcome dialog to be set up later. The
 * handlers keep no project state: those that need the shell, manager or store fetch it when they
 * run, because the current project can change between two commands. The check mark of 1421 is the
 * one thing that follows the project by broadcast.
 */
#include "shell/files/FilesCommands.h"

#include <QDockWidget>
#include <QMdiSubWindow>
#include <QTreeWidget>

#include "base/MessageLog.h"
#include "shell/FrameProjects.h"
#include "shell/ProjectLife.h"
#include "shell/ModelFormHook.h"
#include "shell/files/DropTargets.h"
#include "shell/files/FileTypes.h"
#include "shell/files/FrameTools.h"
#include "shell/files/ModelReload.h"
#include "shell/files/MonitorDrops.h"
#include "shell/files/StoredResults.h"
#include "PrePostUI/dlgs/forms/FormListener.h"
#include "model/core/dmsObjectStore.h"
#include "project/ui/AssemblyForms.h"
#include "shell/files/WelcomeDialog.h"
#include "shell/platform/FrameCommandDispatch.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/WindowedStart.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"

namespace {

// Commands that change the project wait while an object is being edited ((4,95)).
bool editingAllowed()
{
    // Without a shell there is nothing to refuse, so the answer is yes; a caller that needs the
    // shell tests for it itself, as openWithChooser does.
    vdShell_0E* shell = vdShell_0E::Instance();
    if (shell && !shell->CanEditModel()) {
        logError(4, 95);
        flushMessages();
        return false;
    }
    return true;
}

void openWithChooser(vdFrameWindow& frame)
{
    vdShell_0E* shell = vdShell_0E::Instance();
    if (!shell || !editingAllowed())
        return;
    // Mode 1 is the project-opening kind of ChooseFileByKind. An empty path means that nothing was
    // chosen, and the current project stays untouched.
    const std::string path = shell->ChooseFile({}, {}, 1, {});
    // A failed open has removed what it made and given the previous project back.
    if (!path.empty() && OpenProjectFile(path))
        frame.OpenNewProjectWindows();
}

// The check of 1421 follows the project that becomes current.
class PositionCheckFollower : public BroadcastListener {
public:
    void OnBroadcast(unsigned message, std::intptr_t, std::intptr_t) override
    {
        vdShell_0E* shell = vdShell_0E::Instance();
        vdManager_5s* manager = vdManager_5s::Current();
        // 6024 tells that another store has taken its place. The manager is fetched at that
        // moment, so the button shows the flag of the project that is current now.
        if (message == 6024 && shell && manager)
            shell->CheckCommandButton(1421, manager->positionVerification);
    }
};

}  // namespace

void InstallFilesCommands()
{
    // Static, because the shell is handed its address and this function returns; the lookup by
    // name keeps a second call from registering it again.
    static PositionCheckFollower follower;
    if (vdShell_0E* shell = vdShell_0E::Instance(); shell && !shell->FindModelessWindow("FilesPositionCheck"))
        shell->AddModelessWindow(&follower, "FilesPositionCheck");
    // Just the proposed name and the mode are passed on; the other two arguments are ignored.
    setFileChooserHook([](std::string_view fileName, std::string_view, int mode, std::string_view) {
        return ChooseFileByKind(fileName, mode);
    });
    SetStoredResultsOpener([](vdManager_5s& manager) { return OpenResults(manager); });
    InstallFrameCommandHandler(1101, openWithChooser);
    InstallFrameCommandHandler(1182, openWithChooser);
    InstallFrameCommandHandler(1106, [](vdFrameWindow&) { OpenExamplesBrowser(); });
    InstallFrameCommandHandler(1117, [](vdFrameWindow&) { LaunchShapeBridge(); });
    InstallFrameCommandHandler(1124, [](vdFrameWindow&) { CopyProjectFiles(); });
    // The root model's own Designer form when it brings one, else the parameter block of its text.
    InstallFrameCommandHandler(1127, [](vdFrameWindow&) {
        // The project is tested first, so that without one the command ends silently instead of
        // logging (4,95).
        if (!vdManager_5s::Current() || !editingAllowed())
            return;
        dmsObjectStore* store = dmsObjectStore::Current();
        if (store && vd::window::hasEditForm(store->Root()))
            vd::window::openEditForm(store->Root());
        else
            EditModelForm(nullptr);
    });
    InstallFrameCommandHandler(1183, [](vdFrameWindow&) {
        if (dmsObjectStore* store = dmsObjectStore::Current(); store && vdManager_5s::Current())
            vd::window::openCalcForm(store->Root());
    });
    SetModelFormAvailability([] {
        const dmsObjectStore* store = dmsObjectStore::Current();
        // Mirrors the choice made by 1127: either kind of form makes the command available, so the
        // two conditions must change together.
        return HasModelForm(nullptr) || (store && vd::window::hasEditForm(store->Root()));
    });
    SetCalcFormAvailability([] {
        const dmsObjectStore* store = dmsObjectStore::Current();
        return store && vd::window::hasCalcForm(store->Root());
    });
    vd::window::setFormProjectUpdater([] {
        vdManager_5s* manager = vdManager_5s::Current();
        bool done = false;
        // Runs without the save question and the rebuild messages. UpdateProjectModel also answers
        // true for a model it leaves alone, such as a binary or CAD project; done would tell the
        // cases apart but is not passed on.
        return manager && UpdateProjectModel(*manager, done, false);
    });
    InstallFrameCommandHandler(1187, [](vdFrameWindow&) { RecoverResults(); });
    InstallFrameCommandHandler(1421, [](vdFrameWindow&) { TogglePositionVerification(); });
    InstallFrameCommandHandler(1422, [](vdFrameWindow&) { EditPositionVerification(); });
}

void InstallFilesStart()
{
    // The frame is looked up inside the extension, not at installation, when it need not exist
    // yet.
    AddFrameExtension([] {
        InstallFrameDropTarget(vdFrameWindow::instance());
        if (vdFrameWindow* frame = vdFrameWindow::instance())
            InstallMonitorDrops(frame->mdiClient());
    });
    SetStartWithoutFile([] { ShowWelcomeDialog(); });
}
