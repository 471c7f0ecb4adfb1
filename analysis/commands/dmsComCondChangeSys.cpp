// The system condition-change command.
#include "analysis/commands/dmsComCondChangeSys.h"

#include "model/core/dmsObjectStore.h"
#include "model/vocabulary/dmsCodes.h"

dmsComCondChangeSys::dmsComCondChangeSys() : dmsComCondChange(dmsMethod::CONDITION_CHANGE_SYSTEM) {}

bool dmsComCondChangeSys::Fixation()
{
    auto* settings = dynamic_cast<dmsComCondChange*>(PublishedActiveSettings().conditionChange);
    // With no active settings command, or one of another type, the conditions and map from an
    // earlier fixation stay as they are and fixation still succeeds.
    if (!settings)
        return true;
    conditions = settings->conditions;
    if (settings != this)
        elementOf = settings->elementOf;
    return true;
}
