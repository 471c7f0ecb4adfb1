// Telling the model's internal-variable objects about the run's steps.
#pragma once

#include <vector>

#include "solver/equations/InternalVariable.h"

class dmsPassport;

// Tells every enabled internal variable object among the objects, in their order.
void NotifyInternalVariables(const std::vector<dmsPassport*>& objects, bool beforeOutput);
