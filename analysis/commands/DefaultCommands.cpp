/*
 * Matches a default name exactly, case included, and builds a new command object on every
 * successful call, keeping no copy. RegisterDefaultCommands places this function in the shared
 * default-object makers, so it has to run before a command is requested through them.
 */
#include "analysis/commands/DefaultCommands.h"

#include "analysis/commands/dmsComCondChangeSys.h"
#include "analysis/commands/dmsComDynamics.h"
#include "analysis/commands/dmsComStatics.h"
#include "analysis/commands/dmsComNormalModes.h"
#include "model/core/DefaultObjects.h"

dmsPassport* CreateDefaultCommand(std::string_view name)
{
    if (name == "comDynamics")
        return new dmsComDynamicsSys();
    if (name == "comStartingLine")
        return new dmsComStartingLine();
    if (name == "comStaticEquilibrium")
        return new dmsComEquilibrium();
    if (name == "comForceAndAccelerate")
        return new dmsComForceAndAcc();
    if (name == "comConditionChange")
        return new dmsComCondChangeSys();
    if (name == "comNormalModes")
        return new dmsComNormalModesSys();
    return nullptr;
}

void RegisterDefaultCommands() { DefaultMakers().command = &CreateDefaultCommand; }
