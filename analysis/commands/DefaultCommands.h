// The system commands every model holds without declaring them. The starting line, static
// equilibrium, dynamics and force-and-acceleration commands are built; the makers of the condition
// change and normal modes commands answer nothing yet, so a model holds no object of those names.
#pragma once

#include <string_view>

class dmsPassport;

// The system command of that default name, unnamed and unplaced; null for one not built.
dmsPassport* CreateDefaultCommand(std::string_view name);

// Installs CreateDefaultCommand as the default-object maker of commands.
void RegisterDefaultCommands();
