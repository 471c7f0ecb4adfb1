#include "analysis/commands/DefaultCommands.h"

#include "analysis/commands/dmsComDynamics.h"
#include "model/core/DefaultObjects.h"

dmsPassport* CreateDefaultCommand(std::string_view name)
{
    if (name == "comDynamics")
        return new dmsComDynamicsSys();
    return nullptr;
}

void RegisterDefaultCommands() { DefaultMakers().command = &CreateDefaultCommand; }
