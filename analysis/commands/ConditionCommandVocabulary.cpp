// The maker of the command sequence, the condition change and the position trace.
#include "analysis/commands/ConditionCommandVocabulary.h"

#include "analysis/commands/dmsComCondChange.h"
#include "analysis/commands/dmsComList.h"
#include "analysis/commands/dmsComPosTrace.h"
#include "model/vocabulary/dmsCodes.h"

dmsPassport* CreateConditionCommand(int methodCode)
{
    switch (methodCode) {
    case dmsMethod::TRACE_POS: return new dmsComPosTraceUser();
    case dmsMethod::CONDITION_CHANGE: return new dmsComCondChangeUser();
    case dmsMethod::LIST_COMMAND: return new dmsComList();
    case dmsMethod::CONDITION_CHANGE_PROGRAMM: return new dmsComCondChangeProgramm();
    default: return nullptr;
    }
}
