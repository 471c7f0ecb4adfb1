/*
 * Connects numbered frame commands to the journal, picture composer, font and remark functions by
 * registering a handler for each number. It also registers an observer that passes the start and
 * end of a run hold to the journal, and installs the hooks of the table views.
 */
#include "shell/journal/JournalCommands.h"

#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "shell/FrameSwitches.h"
#include "shell/journal/FontChoice.h"
#include "shell/journal/JournalWindow.h"
#include "shell/journal/PictureComposer.h"
#include "shell/journal/TableEditor.h"
#include "shell/journal/TextDialogs.h"
#include "shell/platform/FrameCommandDispatch.h"
#include "shell/vdManager_5s.h"

namespace vdjournal {

void InstallJournalCommands()
{
    InstallFrameCommandHandler(1115, [](vdFrameWindow&) { ToggleJournalWindow(); });
    InstallFrameCommandHandler(546, [](vdFrameWindow&) { GoToFirstJournalFrame(); });
    InstallFrameCommandHandler(547, [](vdFrameWindow&) { GoToLastJournalFrame(); });
    SetRunHoldObserver([](bool held) { JournalCalculationHeld(held); });
    InstallFrameCommandHandler(1209, [](vdFrameWindow&) { RunPictureComposer(); });
    InstallFrameCommandHandler(1410, [](vdFrameWindow&) { ChooseDrawingFont(); });
    // The manager, its store and the store's root can each be null, and the command then does
    // nothing.
    InstallFrameCommandHandler(1414, [](vdFrameWindow&) {
        vdManager_5s* manager = vdManager_5s::Current();
        dmsObjectStore* store = manager ? manager->Store() : nullptr;
        if (assembly* root = store ? store->Root() : nullptr)
            RunRemarkDialog(RemarkTarget{root, false});
    });
    InstallTableViewHooks();
}

}  // namespace vdjournal
