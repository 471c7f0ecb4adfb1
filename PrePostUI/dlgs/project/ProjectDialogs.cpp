/*
 * Connects the mass, filter, density and settings dialogs to the shell by registering callbacks
 * under command numbers or in one table of functions. No dialog opens during installation; each
 * opens when its callback is run.
 */
#include "PrePostUI/dlgs/project/ProjectDialogs.h"

#include "PrePostUI/dlgs/project/FilterSettingsDialog.h"
#include "PrePostUI/dlgs/project/MassInertiaDialogs.h"
#include "base/TextCodec.h"
#include "PrePostUI/dlgs/project/DensityDialog.h"
#include "PrePostUI/dlgs/settings/CalcSettingsDialog.h"
#include "PrePostUI/dlgs/settings/ProgramSettingsDialog.h"
#include "PrePostUI/dlgs/settings/UnitSystemDialog.h"
#include "shell/objmenu/ObjectCommands.h"
#include "shell/platform/FrameCommandDispatch.h"
#include "shell/tree/MassDialogCommands.h"

namespace vd::window {

void InstallProjectDialogs()
{
    vdtree::MassDialogs dialogs;
    dialogs.objectDialog = [](const vdtree::TreeFill& fill, const std::string& select) {
        // The command names the object in the model's code page; the tree holds UTF-8.
        runObjectMassInertiaDialog([&fill](objectItem* root) { fill(*root); }, QString::fromStdString(toUtf8(select)));
    };
    dialogs.projectDialog = [](const std::function<void(MassInertia&)>& compute) {
        runProjectMassInertiaDialog(compute);
    };
    // The wrapper holds fill by reference, so it is valid only until this call returns and must
    // not be stored. The settings are the caller's own object, so edits made through the reference
    // reach the caller.
    dialogs.filterDialog = [](const vdtree::TreeFill& fill, vdtree::FilterSettings& settings) {
        runFilterSettingsDialog([&fill](objectItem* root) { fill(*root); }, settings);
    };
    // The table is moved from here, so its three entries must be set before this call.
    vdtree::SetMassDialogs(std::move(dialogs));
    // Both commands share one handler that ignores the number; a null dialog pointer becomes
    // false.
    for (int command : {10064, 10065})
        objmenu::SetCommandSeam(command, [](int, dmsPassport* object) { return openDensityDialog(object) != nullptr; });
    InstallFrameCommandHandler(1424, [](vdFrameWindow&) { ShowProgramSettings(); });
    InstallFrameCommandHandler(1425, [](vdFrameWindow&) { onCalcSettingsCommand(); });
    InstallFrameCommandHandler(1407, [](vdFrameWindow&) { ShowUnitSystemDialog(); });
}

}  // namespace vd::window
