#include "PrePostUI/dlgs/cosim/CosimDialogs.h"

#include "PrePostUI/dlgs/cosim/EngeeDialog.h"
#include "PrePostUI/dlgs/cosim/FlowVisionDialog.h"
#include "PrePostUI/dlgs/legacy/SimulinkDialog.h"
#include "cosim/objects/CosimInterface.h"
#include "cosim/objects/dmsCosimulation.h"

namespace vd::window {

void installCosimulationDialogs()
{
    SetCosimDialogOpener([](dmsCosimulation& object) {
        if (object.MethodCode() == 5573)
            openFlowVisionDialog(&object);
        else if (object.MethodCode() == 5577)
            openEngeeDialog(&object);
    });
    installSimulinkDialog();
}

}  // namespace vd::window
