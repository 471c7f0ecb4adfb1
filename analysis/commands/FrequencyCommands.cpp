/*
 * Picks the command class by method code and allocates a new object on each call; the raw pointer
 * goes to the caller and nothing is kept here.
 */
#include "analysis/commands/FrequencyCommands.h"

#include "analysis/commands/dmsComNonlinearVibration.h"
#include "analysis/commands/dmsComNormalModes.h"
#include "analysis/commands/dmsComVibration.h"
#include "model/core/TypeCodes.h"

dmsPassport* CreateFrequencyCommand(int methodCode)
{
    switch (methodCode) {
    case methodcode::NORMAL_MODES: return new dmsComNormalModes();
    case methodcode::VIBRATION: return new dmsComVibration();
    case methodcode::NONLINEAR_VIBRATION: return new dmsComNonlinearVibration();
    default: return nullptr;
    }
}
