/*
 * Turns a command id into the action behind it and brings the frame's menus into line with the
 * project just before they open. DispatchFrameCommand tries recent files, open project numbers,
 * installed handlers and the command table in that order, and hands an id unknown to all of them
 * to the active MDI child. PrepareFrameMenu rebuilds the recent-file and open-project entries,
 * whose clicks come back through the frame's OnFrameCommand with the id given to the item. Two
 * flags outlive a single call, one marking a running replay and one holding the project commands
 * grey, and both influence the menu states.
 */
#include "shell/platform/FrameCommandDispatch.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>

#include "base/MessageLog.h"
#include "base/PathSettings.h"
#include "base/TextCodec.h"
#include "base/VisualSettings.h"
#include "model/commands/dmsCommand.h"
#include "model/core/assembly.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsObjectStore.h"
#include "project/ProjectFilePath.h"
#include "project/ResultsHistory.h"
#include "shell/FrameCommands.h"
#include "shell/FrameProjects.h"
#include "shell/FrameSwitches.h"
#include "shell/MekvoraDoc.h"
#include "shell/ProjectLife.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/MenuLookup.h"
#include "shell/platform/OutputWindow.h"
#include "shell/platform/WorkbenchWindows.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"

namespace {

QString qtText(const std::string& codePageText) { return QString::fromStdString(toUtf8(codePageText)); }

void notAvailable(vdShell_0E& shell)
{
    WarningBeep();
    std::string text = shell.LoadResourceString(170);
    vdShell_0E::MessageBoxWithCaption(text, kBoxOk | kBoxIconWarning, 44);
}

// The editing check of the commands that change the project list. Edits in the text editor that are not
// applied count as editing in progress: closing the project would drop them unasked.
bool editingAllowed(vdShell_0E& shell)
{
    // Both conditions must hold: the shell permits editing and the text editor has nothing
    // unapplied. On refusal the message is logged and shown here, so a caller only has to return.
    if (shell.CanEditModel() && !vdShell_0E::ModelTextHoldsUnappliedEdits())
        return true;
    logError(4, 95);
    showMessageBox(0, nullptr);
    return false;
}

bool openRecentFile(vdFrameWindow& frame, int id)
{
    // The list is copied, so a change to the settings' list while the file is being opened cannot
    // disturb the path that was passed on.
    const std::vector<std::string> files = PathSettings::instance().recent_files;
    const auto index = RecentFileIndex(id, files.size());
    // An id without an entry (it cannot come from the menu) is ignored.
    if (!index)
        return true;
    // The windows are opened only after a successful open. The result is true either way, because
    // the id belongs to the recent-file range and must not be tried as anything else.
    if (OpenProjectFile(files[*index]))
        frame.OpenNewProjectWindows();
    return true;
}

void closeProject(vdFrameWindow& frame, vdShell_0E& shell)
{
    // The project is tested first, so closing with nothing open is silent, while a refused edit
    // check shows its message.
    if (!vdManager_5s::Current() || !editingAllowed(shell))
        return;
    // Run state 1 alone does not block closing; a state above 1, a run in progress or a
    // calculation does, and then the beep is the only answer.
    if (shell.RunState() > 1 || RunInProgress() || shell.IsCalculating()) {
        WarningBeep();
        return;
    }
    // After a successful close the output window is hidden only when no document is left. If the
    // project stays open, the keyboard focus goes back to the frame.
    if (CloseCurrentProjectAsking()) {
        if (shell.DocumentCount() == 0 && frame.output())
            frame.output()->Show(false);
    } else {
        frame.setFocus();
    }
}

void saveProject(vdShell_0E& shell, bool withChoice)
{
    vdManager_5s* manager = vdManager_5s::Current();
    MekvoraDoc* document = manager ? shell.FindDocument(manager) : nullptr;
    if (!document)
        return;
    // The model is written as it is; edits in the text editor that were not applied would be left out of
    // the file while the save looks done. They are applied (or dropped) first.
    if (vdShell_0E::ModelTextHoldsUnappliedEdits()) {
        logError(4, 95);
        showMessageBox(0, nullptr);
        return;
    }
    // In research mode with the results of a run recorded, the save commands save those results: the
    // packed project with the model and its results (a packed project itself saves in place).
    const ResultsHistory* history = manager->History();
    // All of these must hold before a save means saving results: the store is fixed, the history
    // has at least one frame, and the results were not themselves opened from storage. With a
    // fixed model but zero recorded frames, for example, the ordinary project save below is used.
    const bool recorded = manager->Store() && manager->Store()->IsFixed() && history && history->FrameCount() > 0 &&
                          !manager->HasOpenedStoredResults();
    if (recorded) {
        std::string name;
        if (withChoice)
            document->SaveResultsAs(name);
        else
            document->SaveResults(name);
    } else if (withChoice) {
        std::string name;
        manager->SaveProjectAsWithDialog(name, 3, false);
    } else {
        document->Save(false);
    }
    // The title is set again after every kind of save, since saving under a chosen name can change
    // what the manager reports.
    if (vdShell_0E* frame = vdShell_0E::Instance(); frame && frame->WindowHooks().setTitle)
        frame->WindowHooks().setTitle(manager->Title());
}

// The direct runs of the menu that are not the dynamics run: the root model's command by name.
void runNamedCommand(vdShell_0E& shell, const char* name, int runState)
{
    // Each link from manager to store to root to command may be absent. The chain then ends in a
    // null command, nothing is executed, and only the message flush at the end still happens.
    vdManager_5s* manager = vdManager_5s::Current();
    dmsObjectStore* store = manager ? manager->Store() : nullptr;
    assembly* root = store ? store->Root() : nullptr;
    auto* command = root ? dynamic_cast<dmsCommand*>(root->FindChild(name)) : nullptr;
    if (command) {
        // The state is remembered only to tell zero from non-zero. With runState 5, a shell that
        // was at 0 returns to 0, while one that was at 1 or 3 ends at 1. A runState of 0, as 3010
        // passes, leaves the shell's state untouched on both sides of the call.
        const int before = shell.RunState();
        if (runState)
            shell.SetRunState(runState);
        command->Execute();
        if (runState)
            shell.SetRunState(before == 0 ? 0 : 1);
    }
    flushMessages();
}

void sendToActiveChild(vdFrameWindow& frame, int id)
{
    QMdiSubWindow* active = frame.mdiClient() ? frame.mdiClient()->activeSubWindow() : nullptr;
    if (!active)
        return;
    // The target is the widget inside the MDI subwindow, not the subwindow itself. A child that
    // does not implement FrameCommandTarget is skipped, and the answer of one that does is not
    // passed on.
    if (auto* target = dynamic_cast<FrameCommandTarget*>(active->widget()))
        target->OnFrameCommand(id);
}

std::map<int, FrameCommandHandler>& installedHandlers()
{
    // Created on first use, so a handler can be installed at any point, even from another file's
    // static initialisation.
    static std::map<int, FrameCommandHandler> handlers;
    return handlers;
}

}  // namespace

void InstallFrameCommandHandler(int id, FrameCommandHandler handler)
{
    // An empty handler is never stored, so HasFrameCommandHandler reporting true means there is
    // something callable, and the dispatcher can call what it finds without testing it.
    if (handler)
        installedHandlers()[id] = std::move(handler);
    else
        installedHandlers().erase(id);
}

bool HasFrameCommandHandler(int id) { return installedHandlers().count(id) != 0; }

void WarningBeep()
{
    if (WarningBeepEnabled())
        QApplication::beep();
}

// True means the id needs nothing more from the caller, even if it was ignored or refused. False
// is reached only for an id the table marks as Handled and the second switch has no case for.
bool DispatchFrameCommand(vdFrameWindow& frame, int id)
{
    vdShell_0E* shell = vdShell_0E::Instance();
    // Without a shell nothing below can work, so every id is swallowed.
    if (!shell || id >= 45000)
        return true;
    if (id >= 1131 && id <= 1181)
        return openRecentFile(frame, id);
    // Open projects are matched by their document number before handlers and table are asked, so a
    // number in use as a project wins over a command with the same id. The comma expression drops
    // the result of ActivateProject.
    for (MekvoraDoc* document : shell->Documents()) {
        if (document->Number() == id)
            return ActivateProject(id), true;
    }
    if (auto installed = installedHandlers().find(id); installed != installedHandlers().end()) {
        // A copy: the handler may install or remove handlers while it runs.
        const FrameCommandHandler handler = installed->second;
        handler(frame);
        return true;
    }
    const FrameCommandRow* row = FindFrameCommand(id);
    if (!row) {
        sendToActiveChild(frame, id);
        return true;
    }
    // Only rows of kind Handled go on to the switch over ids; the other kinds are answered here.
    // An installed handler has already been tried, so it takes precedence over a "not available"
    // row.
    switch (row->kind) {
    case FrameCommandKind::NoAction: return true;
    case FrameCommandKind::NotAvailable:
    case FrameCommandKind::Awaiting: notAvailable(*shell); return true;
    case FrameCommandKind::Handled: break;
    }
    vdManager_5s* manager = vdManager_5s::Current();
    switch (id) {
    case 1102:
        if (NewProjectFromMenu())
            frame.OpenNewProjectWindows();
        return true;
    case 1111: closeProject(frame, *shell); return true;
    case 1104:
    case 1128: saveProject(*shell, false); return true;
    case 1105:
    case 1129: saveProject(*shell, true); return true;
    case 1121: DeleteResultsAsking(); return true;
    case 1201: EnterResearchModeFromMenu(); return true;
    case 1210: EnterEditModeFromMenu(); return true;
    case 1213: ShowLastResultsFromMenu(); return true;
    case 1204:
        // The commands are disabled before the run and enabled after it, so a return added between
        // the two calls would leave them disabled. The scene is refreshed before the views are
        // fitted to it, and the beep comes once the commands are back.
        DisableCommandsForRun();
        RunDefaultDynamics();
        // The drawing shows where the run left the model.
        RefreshRunScene();
        FitUntouchedViewsAfterRun();
        EnableCommandsAfterRun();
        WarningBeep();
        return true;
    case 1203:
        DisableCommandsForRun();
        // Same frame around the run as for 1204, but the root's command is called by name and the
        // shell is put into run state 5 while it executes.
        runNamedCommand(*shell, "comForceAndAccelerate", 5);
        RefreshRunScene();
        FitUntouchedViewsAfterRun();
        EnableCommandsAfterRun();
        WarningBeep();
        return true;
    case 3010: runNamedCommand(*shell, "comStartingLine", 0); return true;
    case 1211:
        if (!manager || !manager->Store())
            return true;
        // The store's position-trace command runs; without one (4,53) says so.
        for (dmsPassport* object : manager->Store()->objectList.Objects()) {
            // The first object that has this method code and is also a command is executed. One
            // with the right code but another type does not end the search, so the error below
            // appears only after the whole list has been gone through.
            if (object && object->MethodCode() == 5561) {
                if (auto* command = dynamic_cast<dmsCommand*>(object)) {
                    command->Execute();
                    flushMessages();
                    return true;
                }
            }
        }
        logError(4, 53);
        showMessageBox(0, nullptr);
        return true;
    case 1403:
        // The new value is the opposite of what SyncSelectionEnabled reports for the present Ctrl
        // key state, not simply the stored switch inverted. The shell is then told the same value,
        // so the switch and the mirroring stay in step.
        FrameSwitches().autoHighlight = !SyncSelectionEnabled(QApplication::keyboardModifiers() & Qt::ControlModifier);
        shell->SetSelectionMirroring(FrameSwitches().autoHighlight);
        return true;
    case 1416: {
        VisualSettings& settings = VisualSettings::instance();
        settings.repeat_journal = !settings.repeat_journal;
        return true;
    }
    case 1423: SetWarningBeepEnabled(!WarningBeepEnabled()); return true;
    case 1606: SetHelpTopicKey("!#@HELP_FILE_CONTENTS1@#!"); return true;
    case 1607: SetHelpTopicKey("!#@HELP_FILE_OBJECT@#!"); return true;
    case 1426:
    case 1427:
        if (manager && manager->Store()) {
            // Both ids report the counts and bring up the output window; 1427 collects the lists
            // first, so its figures are fresh, while 1426 reports what is already there.
            if (id == 1427)
                manager->Store()->CollectModelLists();
            manager->Store()->modelLists.ReportCounts();
            flushMessages();
            if (frame.output())
                frame.output()->Show(true);
        }
        return true;
    default: return false;
    }
}

void RebuildRecentFiles(vdFrameWindow& frame, QMenu* menu)
{
    vdShell_0E* shell = vdShell_0E::Instance();
    std::string caption = shell ? shell->LoadResourceString(532) : std::string();
    if (caption.empty())
        caption = fromUtf8("Последние файлы");
    const QString title = qtText(caption);
    // The submenu is recognised by its object name among the menu's direct children, so later
    // openings reuse it instead of adding a second one.
    QMenu* submenu = menu->findChild<QMenu*>(QStringLiteral("RecentFiles"), Qt::FindDirectChildrenOnly);
    const auto items = RecentFileItems(PathSettings::instance().recent_files);
    if (items.empty()) {
        if (submenu) {
            // With no files left the submenu is taken out and deleted; the next opening with a
            // non-empty list creates it again.
            menu->removeAction(submenu->menuAction());
            delete submenu;
        }
        return;
    }
    if (!submenu) {
        submenu = new QMenu(title, menu);
        submenu->setObjectName(QStringLiteral("RecentFiles"));
        QAction* before = nullptr;
        // The preferred place is directly before item 1128. Failing that, the submenu goes after
        // the first of 1182, 1126 and 1101 that is present. If that item is at position 4, the
        // action at position 5 becomes the insertion point; if it is the last, the pointer stays
        // null and Qt appends the submenu.
        for (QAction* action : menu->actions())
            if (!action->menu() && action->data().toInt() == 1128) {
                before = action;
                break;
            }
        if (!before) {
            const QList<QAction*> actions = menu->actions();
            for (int candidate : {1182, 1126, 1101}) {
                const int position = MenuItemPosition(menu, candidate);
                if (position >= 0) {
                    before = position + 1 < actions.size() ? actions[position + 1] : nullptr;
                    break;
                }
            }
        }
        menu->insertMenu(before, submenu);
    }
    // Clearing also deletes the old entries the submenu owns, together with their connections, so
    // nothing accumulates from one opening to the next.
    submenu->clear();
    // The entries follow the state of the open command 1101, which is why PrepareFrameMenu must
    // set 1101 before it calls this method.
    const bool openAllowed = frame.action(1101)->isEnabled();
    // A long path is shortened in its middle, where its folders are, keeping the drive and the file's name; the
    // whole path is the item's tip and its status text.
    submenu->setToolTipsVisible(true);
    const int widest = MenuItemTextWidth(frame);
    for (const auto& [id, path] : items) {
        const QString full = qtText(path);
        QAction* item = submenu->addAction(FittedMenuText(full, *submenu, widest));
        item->setToolTip(full);
        item->setStatusTip(full);
        item->setData(id);
        item->setEnabled(openAllowed);
        // The id is copied into the lambda by an initialiser, and the frame is the connection's
        // context object, so the connection ends when the frame is destroyed.
        QObject::connect(item, &QAction::triggered, &frame, [&frame, id = id] { frame.OnFrameCommand(id); });
    }
}

bool ShellRecordsResults()
{
    const vdManager_5s* manager = vdManager_5s::Current();
    return manager && manager->History() != nullptr;
}

namespace {
// Atomic, so it can be set and read from different threads without a lock.
std::atomic<bool> g_replayRunning{false};
}  // namespace

bool ShellStopAllowed()
{
    const vdManager_5s* manager = vdManager_5s::Current();
    const vdShell_0E* shell = vdShell_0E::Instance();
    if (!manager || !shell)
        return false;
    // A replay of the recorded frames (in the results view too, and in a loop without end) stops as a run does:
    // a menu that opens meanwhile must not grey the only way to end it.
    if (g_replayRunning.load() && shell->RunState() > 1)
        return true;
    // Apart from a replay, stopping needs a history, a fixed store, a view that is not the results
    // view, and a run state other than 1.
    return ShellRecordsResults() && manager->Store() && manager->Store()->IsFixed() && !manager->resultsView &&
           shell->RunState() != 1;
}

void SetResultsReplayRunning(bool running) { g_replayRunning.store(running); }
bool ResultsReplayRunning() { return g_replayRunning.load(); }

namespace {

bool g_projectCommandsHeld = false;

// Descends into submenus at any depth. An action without data converts to 0 and is left out, while
// recent files and open projects carry their ids as data and are therefore collected too.
void collectIds(const QMenu* menu, std::vector<int>& ids)
{
    for (const QAction* action : menu->actions()) {
        if (action->menu())
            collectIds(action->menu(), ids);
        else if (!action->isSeparator() && action->data().toInt() > 0)
            ids.push_back(action->data().toInt());
    }
}

// The commands of the bar's file, model and calculation menus (known by an item each holds).
std::vector<int> projectCommandIds()
{
    // The ids are gathered afresh on each call because entries of these menus come and go. A menu
    // that holds more than one of the three marker items is still collected only once.
    std::vector<int> ids;
    vdFrameWindow* frame = vdFrameWindow::instance();
    if (!frame)
        return ids;
    for (const QAction* top : frame->menuBar()->actions())
        if (const QMenu* menu = top->menu())
            if (MenuItemPosition(menu, 1101) >= 0 || MenuItemPosition(menu, 1301) >= 0 ||
                MenuItemPosition(menu, 1201) >= 0)
                collectIds(menu, ids);
    return ids;
}

void greyProjectCommands()
{
    vdShell_0E* shell = vdShell_0E::Instance();
    if (!shell)
        return;
    for (int id : projectCommandIds())
        shell->DisableCommand(id);
    shell->EnableClose(false);
}

}  // namespace

void DisableProjectCommands()
{
    // The flag is set before the greying, so the hold is in force even when there is no shell yet;
    // PrepareFrameMenu applies it the next time a menu opens.
    g_projectCommandsHeld = true;
    greyProjectCommands();
}

void EnableProjectCommands()
{
    // The hold is released first, otherwise the next menu to open would grey everything again. The
    // commands go through EnableCommandIfAvailable, so one that is unavailable for another reason
    // is not forced on.
    g_projectCommandsHeld = false;
    vdShell_0E* shell = vdShell_0E::Instance();
    if (!shell)
        return;
    for (int id : projectCommandIds())
        shell->EnableCommandIfAvailable(id);
    shell->EnableClose(true);
}

bool ProjectCommandsHeld() { return g_projectCommandsHeld; }

void PrepareFrameMenu(vdFrameWindow& frame, QMenu* menu)
{
    vdShell_0E* shell = vdShell_0E::Instance();
    if (!shell || !menu)
        return;
    // The lock is lifted so the state changes below take effect, and it is put back on the last
    // line. The only early return stands above this point; another one further down would leave
    // the shell unlocked.
    const bool wasLocked = shell->locked;
    shell->locked = false;
    shell->EnableClose(true);
    vdManager_5s* manager = vdManager_5s::Current();
    dmsObjectStore* store = manager ? manager->Store() : nullptr;
    assembly* root = store ? store->Root() : nullptr;
    const bool editable = shell->CanEditModel();
    const bool fixed = store && store->IsFixed();
    // Busy covers a fixed model as well as a run state above 1, so state 1 with an unfixed model
    // does not count as busy.
    const bool busy = fixed || shell->RunState() > 1;
    const ResultsHistory* history = manager ? manager->History() : nullptr;
    const bool results = history && history->FrameCount() > 0;
    const bool restricted = manager && manager->restricted;
    const bool stored = manager && manager->HasStoredResults();
    const bool rootIsModel = root && root->TypeCode() == typecode::ASSEMBLY;
    // Structure files (mct, rgk_xml) are read, not researched.
    const bool structureRoot = root && (root->sourceMode == 3 || root->sourceMode == 4);
    const bool readOnly = manager && ProjectFilePath(manager->projectFileText).IsReadOnlyKind();
    const bool modelEditable = root && root->IsEditable();
    auto set = [shell](int id, bool on) {
        if (on)
            shell->EnableCommandIfAvailable(id);
        else
            shell->DisableCommand(id);
    };
    // The output window sets the items it answers in its own menu.
    if (MenuItemPosition(menu, 2201) >= 0)
        if (const OutputWindow* output = OutputWindow::instance())
            output->UpdateOutputMenu(*menu);
    const bool projectMenu = FindMenuWithItem(menu, 1102, true) != nullptr;
    if (projectMenu) {
        set(1102, editable);
        set(1101, editable);
        // The position of this call matters: 1101 has just been set and decides whether the
        // entries are enabled, and 1126 and 1182, removed next, may still be needed to find the
        // submenu's place.
        RebuildRecentFiles(frame, menu);
        for (int gone : {1126, 1182})
            if (QMenu* holder = FindMenuWithItem(menu, gone, true))
                for (QAction* action : holder->actions())
                    if (!action->menu() && action->data().toInt() == gone)
                        holder->removeAction(action);
        for (int id : {1128, 1129, 1127, 1183})
            shell->EnableCommandIfAvailable(id);
        if (manager) {
            set(1111, editable && store && !restricted);
            set(1105, editable && store && !busy);
            // Importing and converting need a model of the user's to add to.
            const bool importable = editable && !fixed && rootIsModel;
            set(1185, importable);
            set(1117, importable);
            set(1124, editable && store && root && !manager->projectFileText.empty() && !fixed);
            set(1122, stored);
            set(1103, editable && rootIsModel && !busy);
            // This overrides the state just given to 1122. With stored results but no recorded
            // frames, 1122 is first switched on and then greyed here together with 1123 and 1121;
            // a restricted project or a running replay has the same effect.
            if (restricted || ResultsReplayRunning() || !results) {
                for (int id : {1122, 1123, 1121})
                    shell->DisableCommand(id);
            } else {
                if (stored)
                    shell->EnableCommandIfAvailable(1122);
                set(1123, true);
                set(1121, true);
            }
        } else {
            // Without a project there is nothing to close or save, while 1185 and 1117 then depend
            // on the edit permission alone.
            shell->DisableCommand(1111);
            shell->DisableCommand(1105);
            set(1185, editable);
            set(1117, editable);
        }
    }
    // The blocks below ask for a marker item first, so states are worked out only for the menu
    // that is opening.
    const auto holds = [menu](int id) { return FindMenuWithItem(menu, id, true) != nullptr; };
    // The co-simulation and optimisation commands change the model.
    for (int id : {3053, 3041})
        if (holds(id))
            set(id, !busy && editable && root && !readOnly && modelEditable);
    if (holds(1301) || holds(1304))
        for (int id : {1301, 1304})
            shell->EnableCommandIfAvailable(id);
    if (holds(1429))
        set(1429, !fixed);
    if (holds(1415))
        set(1415, editable && root && root->FilterParameter() && !fixed);
    if (holds(1314))
        set(1314, manager && ShellRecordsResults());
    if (holds(1417))
        set(1417, !readOnly && !busy);
    if (holds(1421))
        shell->CheckCommandButton(1421, manager && manager->positionVerification);
    if (holds(1318)) {
        shell->EnableCommandIfAvailable(1318);
        const auto* host = frame.findChild<QWidget*>(QString::fromLatin1(kTypeBarHostName));
        shell->CheckCommandButton(1318, host && host->isVisible());
    }
    if (holds(1322)) {
        bool shown = false;
        for (QWidget* window : QApplication::allWidgets())
            if (window->objectName() == QLatin1String(kTimeMachineWindowName)) {
                shown = true;
                break;
            }
        shell->CheckCommandButton(1322, shown);
    }
    if (holds(1326)) {
        // No store of this system carries an option object: both stay grey while nothing offers one.
        const bool options = false;
        set(1326, !restricted && store && options);
        set(1327, !restricted && store && options);
    }
    if (holds(1320))
        set(1320, store && editable && !busy && !readOnly);
    if (holds(1408)) {
        set(1407, store && rootIsModel && editable);
        set(1408, manager && !structureRoot);
    }
    if (holds(1522))
        for (int id : {1522, 1526, 1521})
            shell->EnableCommandIfAvailable(id);
    if (MenuItemPosition(menu, 1426) >= 0) {
        // Without a project all three are grey. With one, only 1427 and 1428 follow whether the
        // model is fixed, and 1426 keeps the state it had.
        if (!manager) {
            for (int id : {1426, 1427, 1428})
                shell->DisableCommand(id);
        } else if (fixed) {
            for (int id : {1427, 1428})
                shell->EnableCommandIfAvailable(id);
        } else {
            shell->DisableCommand(1427);
            shell->DisableCommand(1428);
        }
    }
    if (projectMenu && manager && shell->RunState() == 1) {
        set(1116, history != nullptr);
        set(1115, manager->resultsView);
    }
    if (holds(1201)) {
        if (structureRoot)
            shell->DisableCommand(1201);
        // Exactly one of the three modes is marked: 1210 while the model is not fixed, 1213 when
        // it is fixed and recorded results are on view, and 1201 in the remaining cases.
        const int marked = !fixed ? 1210 : (results && manager->resultsView ? 1213 : 1201);
        for (int mode : {1201, 1210, 1213})
            shell->CheckCommandButton(mode, mode == marked);
    }
    if (holds(1212))
        set(1212, ShellStopAllowed());
    // The open projects after 1699: the old list goes first.
    if (menu->actions().size() && MenuItemPosition(menu, 1699) >= 0 && MenuItemPosition(menu, 1102) >= 0) {
        const int last = MenuItemPosition(menu, 1699);
        const QList<QAction*> actions = menu->actions();
        // Runs from the end down to the item after 1699, over a copy of the action list. With 1699
        // at position 9 and 14 actions, positions 13 to 10 are removed. Only actions the menu owns
        // are deleted; others are merely taken out of it.
        for (int i = static_cast<int>(actions.size()) - 1; i > last; --i) {
            menu->removeAction(actions[i]);
            if (actions[i]->parent() == menu)
                delete actions[i];
        }
        if (manager) {
            menu->addSeparator();
            // A busy project normally blocks switching, but run state 1 is exempt, so a fixed
            // model in that state still lets the user change project.
            const bool greyed = !editable || !store || (busy && shell->RunState() != 1);
            // A long name is shortened in its middle to fit the screen; the project's whole path is the item's
            // tip and its status text.
            const int widest = MenuItemTextWidth(frame);
            for (MekvoraDoc* document : shell->Documents()) {
                vdManager_5s* owner = document->Manager();
                std::string name = owner->projectFileText;
                // Both kinds of slash are accepted, so "D:/work/crane" with the title "Edit" is
                // listed as "crane - [Edit]".
                if (const auto slash = name.find_last_of("/\\"); slash != std::string::npos)
                    name = name.substr(slash + 1);
                // An unnamed project says whether it is showing results.
                if (name.empty())
                    name = shell->LoadResourceString(owner->resultsView ? 523 : 45);
                const QString text = qtText(name + " - [" + owner->Title() + "]");
                QAction* item = menu->addAction(FittedMenuText(text, *menu, widest));
                const QString path = owner->projectFileText.empty() ? text : qtText(owner->projectFileText);
                item->setToolTip(path);
                item->setStatusTip(path);
                item->setData(document->Number());
                item->setCheckable(true);
                item->setChecked(owner == manager);
                item->setEnabled(!greyed);
                // The number is copied, so a click carries only the id and does not touch the
                // document, which may be gone by then. DispatchFrameCommand finds the project
                // again by this number.
                const int number = document->Number();
                QObject::connect(item, &QAction::triggered, &frame, [&frame, number] { frame.OnFrameCommand(number); });
            }
        }
    }
    // The active window sets the items it answers in the same menu.
    if (QMdiSubWindow* active = frame.mdiClient() ? frame.mdiClient()->activeSubWindow() : nullptr)
        if (auto* target = dynamic_cast<FrameCommandTarget*>(active->widget()))
            target->OnInitFrameMenu(menu);
    // A result display that holds the model keeps the project's commands grey whatever the state says.
    if (g_projectCommandsHeld)
        greyProjectCommands();
    shell->locked = wasLocked;
}
