// "comConditionChange": the condition-change command every model holds. At fixation it takes the
// conditions of the active condition-change settings command; it has no dialog of its own.
#pragma once

#include "analysis/commands/dmsComCondChange.h"

class dmsComCondChangeSys : public dmsComCondChange {
public:
    dmsComCondChangeSys();

    // Copies the conditions of the active settings command (and, unless it is this command, the map of
    // their elements); the output flags stay this command's own. True.
    bool Fixation() override;
    // Nothing to edit.
    bool Edit() override { return true; }
};
