// The system commands every model holds without declaring them: the starting line, static
// equilibrium, dynamics, force-and-acceleration, condition-change and normal-modes commands.
#pragma once

#include <string_view>

class dmsPassport;

// The system command of that default name, unnamed and unplaced; null for one not built.
dmsPassport* CreateDefaultCommand(std::string_view name);

// Installs CreateDefaultCommand as the default-object maker of commands.
void RegisterDefaultCommands();
