// Telling the model's internal-variable objects about the run's steps.
#pragma once

#include <vector>

#include "solver/equations/InternalVariable.h"

class dmsPassport;

// Tells every enabled internal variable object among the objects, in their order.
void NotifyInternalVariables(const std::vector<dmsPassport*>& objects, bool beforeOutput);
// The same for objects already known to be internal variable objects (a run's list, taken once when the run
// is prepared: the cross-cast from a passport costs more than many notifications).
void NotifyInternalVariables(const std::vector<Mekvora::InternalVariable::InternalVariableObject*>& variables,
                             bool beforeOutput);
