#include "PrePostUI/dlgs/commands/CommandEditors.h"

#include <QDialog>

#include "PrePostUI/dlgs/commands/NormalModesDialog.h"
#include "PrePostUI/dlgs/settings/DynamicsDialog.h"
#include "PrePostUI/dlgs/settings/IdentificationDialog.h"
#include "PrePostUI/dlgs/settings/SensitivityDialogs.h"
#include "PrePostUI/dlgs/settings/IntegratorDialog.h"
#include "analysis/commands/dmsComDynamics.h"
#include "model/commands/dmsCommand.h"
#include "shell/platform/QtBridge.h"

namespace vd::window {

std::vector<std::pair<std::string_view, CommandDialogFactory>> commandDialogFactories()
{
    return {{"dmsComNormalModesUser", &editNormalModesCommand}, {"dmsComDynamicsVariant", &editDynamicsCommand},
            {"dmsComDynamicsSys", &editSystemDynamicsCommand},  {"dmsComIdentification", &editIdentificationCommand},
            {"dmsComSensitivity", &editSensitivityCommand},     {"dmsComSensitivityHC", &editSensitivityHCCommand}};
}

bool editNormalModesCommand(dmsCommand& command, std::function<void(bool accepted)> closed)
{
    dlgCommandNormalModes* dialog = openNormalModesDialog(&command);
    if (closed)
        QObject::connect(dialog, &QDialog::finished, dialog,
                         [closed](int result) { closed(result == QDialog::Accepted); });
    return true;
}

bool editDynamicsCommand(dmsCommand& command, std::function<void(bool accepted)> closed)
{
    auto* dynamics = dynamic_cast<dmsComDynamics*>(&command);
    if (!dynamics)
        return false;
    auto* dialog = new DynamicsDialog(dynamics, frameWidget());
    if (closed)
        QObject::connect(dialog, &QDialog::finished, dialog,
                         [closed](int result) { closed(result == QDialog::Accepted); });
    dialog->show();
    return true;
}

bool editSystemDynamicsCommand(dmsCommand& command, std::function<void(bool accepted)> closed)
{
    auto* system = dynamic_cast<dmsComDynamicsSys*>(&command);
    if (!system)
        return false;
    const bool accepted = openIntegratorParametersDialog(system);
    if (closed)
        closed(accepted);
    return true;
}

namespace {
// A modeless settings dialog for the command; closed (when given) hears whether it was accepted.
template <class D>
bool showSettingsDialog(dmsCommand& command, std::function<void(bool accepted)> closed)
{
    auto* dialog = new D(&command, frameWidget());
    if (closed)
        QObject::connect(dialog, &QDialog::finished, dialog,
                         [closed](int result) { closed(result == QDialog::Accepted); });
    dialog->show();
    return true;
}
}  // namespace

bool editIdentificationCommand(dmsCommand& command, std::function<void(bool accepted)> closed)
{
    return showSettingsDialog<IdentificationDialog>(command, std::move(closed));
}

bool editSensitivityCommand(dmsCommand& command, std::function<void(bool accepted)> closed)
{
    return showSettingsDialog<SensitivityDialog>(command, std::move(closed));
}

bool editSensitivityHCCommand(dmsCommand& command, std::function<void(bool accepted)> closed)
{
    return showSettingsDialog<SensitivityHCDialog>(command, std::move(closed));
}

}  // namespace vd::window
