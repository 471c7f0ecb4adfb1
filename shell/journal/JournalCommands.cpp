#include "shell/journal/JournalCommands.h"

#include "shell/journal/JournalWindow.h"
#include "shell/platform/FrameCommandDispatch.h"

namespace vdjournal {

void InstallJournalCommands()
{
    InstallFrameCommandHandler(1115, [](vdFrameWindow&) { ToggleJournalWindow(); });
    InstallFrameCommandHandler(546, [](vdFrameWindow&) { GoToFirstJournalFrame(); });
    InstallFrameCommandHandler(547, [](vdFrameWindow&) { GoToLastJournalFrame(); });
}

}  // namespace vdjournal
