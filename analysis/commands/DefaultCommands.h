// The system commands every model holds without declaring them. Of the six only "comDynamics" is
// built; the makers of the starting line, static equilibrium, force-and-acceleration, condition
// change and normal modes commands answer nothing yet, so a model holds no object of those names.
#pragma once

#include <string_view>

class dmsPassport;

// The system command of that default name, unnamed and unplaced; null for one not built.
dmsPassport* CreateDefaultCommand(std::string_view name);

// Installs CreateDefaultCommand as the default-object maker of commands.
void RegisterDefaultCommands();
