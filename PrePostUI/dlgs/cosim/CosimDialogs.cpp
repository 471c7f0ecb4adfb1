/*
 * Installs the handlers that join a co-simulation object or a frame command to its dialog,
 * choosing the dialog by method code and the list's filter by command number.
 */
#include "PrePostUI/dlgs/cosim/CosimDialogs.h"

#include "PrePostUI/dlgs/cosim/CosimulationListDialog.h"
#include "PrePostUI/dlgs/cosim/EngeeDialog.h"
#include "PrePostUI/dlgs/cosim/FlowVisionDialog.h"
#include "PrePostUI/dlgs/legacy/SimulinkDialog.h"
#include "cosim/objects/CosimInterface.h"
#include "cosim/objects/dmsCosimulation.h"
#include "shell/platform/FrameCommandDispatch.h"

namespace vd::window {

void installCosimulationDialogs()
{
    // An object whose method code is neither 5573 nor 5577 opens nothing here.
    SetCosimDialogOpener([](dmsCosimulation& object) {
        if (object.MethodCode() == 5573)
            openFlowVisionDialog(&object);
        else if (object.MethodCode() == 5577)
            openEngeeDialog(&object);
    });
    installSimulinkDialog();
    // The frame's lists of the project's flow-solver and Engee co-simulations.
    for (int command : {3054, 3063})
        InstallFrameCommandHandler(
            command, [command](vdFrameWindow&) { openCosimulationList(cosimulationListFilter(command)); });
}

}  // namespace vd::window
