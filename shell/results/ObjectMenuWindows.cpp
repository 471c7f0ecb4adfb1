#include "shell/results/ObjectMenuWindows.h"

#include <string>
#include <vector>

#include "PrePostUI/dlgs/cosim/ExportCosimulationDialog.h"
#include "model/core/CoreServices.h"
#include "model/core/dmsPassport.h"
#include "shell/monitors/window/Monitor.h"
#include "shell/objmenu/ObjectCommands.h"
#include "shell/results/Board.h"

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
    objmenu::SetCommandSeam(10063, [](int, dmsPassport* object) {
        return object && object->MethodCode() == kFlowSolverCosimulation &&
               vd::window::openExportCosimulationDialog(object) != nullptr;
    });
}

}  // namespace vdresp
