// The command dialogs as editors of their command classes, in the form the frame's editor registry takes: a
// factory that shows the dialog for the command and reports its closing (accepted or not).
#pragma once

#include <functional>
#include <string_view>
#include <utility>
#include <vector>

class dmsCommand;

namespace vd::window {

using CommandDialogFactory = std::function<bool(dmsCommand& command, std::function<void(bool accepted)> closed)>;

// The command class and the factory of every command dialog built so far.
std::vector<std::pair<std::string_view, CommandDialogFactory>> commandDialogFactories();

// Shows the normal-modes dialog for the command, modeless; closed (when given) hears whether it was accepted.
bool editNormalModesCommand(dmsCommand& command, std::function<void(bool accepted)> closed);
// The dialog of a dynamics command of a fixed method, modeless.
bool editDynamicsCommand(dmsCommand& command, std::function<void(bool accepted)> closed);
// The integration settings of the system dynamics command, modal: closed hears the answer before the call returns.
bool editSystemDynamicsCommand(dmsCommand& command, std::function<void(bool accepted)> closed);
// The settings dialogs of the identification and sensitivity commands, modeless.
bool editIdentificationCommand(dmsCommand& command, std::function<void(bool accepted)> closed);
bool editSensitivityCommand(dmsCommand& command, std::function<void(bool accepted)> closed);
bool editSensitivityHCCommand(dmsCommand& command, std::function<void(bool accepted)> closed);

}  // namespace vd::window
