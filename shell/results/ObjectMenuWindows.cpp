#include "shell/results/ObjectMenuWindows.h"

#include <filesystem>
#include <string>
#include <vector>

#include "PrePostUI/dlgs/cosim/ExportCosimulationDialog.h"
#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/core/dmsPassport.h"
#include "shell/editors/LegacyEditor.h"
#include "shell/files/ModelReload.h"
#include "shell/monitors/window/Monitor.h"
#include "shell/objmenu/ObjectCommands.h"
#include "shell/results/Board.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"

namespace vdresp {

namespace {

// The method of a flow-solver co-simulation.
constexpr int kFlowSolverCosimulation = 5573;

}  // namespace

void InstallObjectMenuWindows()
{
    // The board and the monitor find their sensors again by name, so they are handed the full dotted names.
    objmenu::SetSensorWindowOpener([](int command, const std::string& title, const std::vector<dmsPassport*>& sensors) {
        std::vector<std::string> names;
        names.reserve(sensors.size());
        for (dmsPassport* sensor : sensors)
            if (sensor)
                names.push_back(FullDottedName(sensor));
        if (command == 10027)
            return vdmon::OpenObjectsMonitor(names, title) != nullptr;
        return vdboard::OpenObjectsBoard(names, title) != nullptr;
    });
    // A table file named by a string is edited in the text editor as a modal window; when the model reads it,
    // the project is read again: from its file when it holds no edits, else from its own text, so that no
    // edit is lost.
    objmenu::SetTableFileEditor(
        [](const std::filesystem::path& path) { return legacy::EditTextFileModal(path.string()); });
    objmenu::SetProjectRereader([] {
        vdManager_5s* manager = vdManager_5s::Current();
        if (!manager)
            return;
        vdShell_0E* frame = vdShell_0E::Instance();
        if (frame)
            frame->BeginWaitCursor();
        bool done = false;
        const bool read = ReloadOrUpdateAfterChange(*manager, done, false, true);
        if (frame)
            frame->EndWaitCursor();
        if (!read)
            flushMessages();
    });
    objmenu::SetCommandSeam(10063, [](int, dmsPassport* object) {
        return object && object->MethodCode() == kFlowSolverCosimulation &&
               vd::window::openExportCosimulationDialog(object) != nullptr;
    });
}

}  // namespace vdresp
