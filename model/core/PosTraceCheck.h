// The unit check at the start of the position-trace command's verification: the number of points
// must be a pure number.
#pragma once

#include <string>

#include "model/core/ModelUnit.h"
#include "model/core/Semantic.h"

class dmsPassport;

struct PosTraceParameters {
    dmsPassport* points = nullptr;           // parameter 0 resolved
    dmsPassport* stateConditions = nullptr;  // parameter 1 resolved
};

// Texts of units in messages (the units layer installs the real formatter).
using UnitTextFormatter = std::string (*)(const ModelUnit& unit);
void SetUnitTextFormatter(UnitTextFormatter formatter);
std::string UnitText(const ModelUnit& unit);

// Fills the record from the command's parameters 0 and 1 and checks that parameter 0 is
// dimensionless; false after logging (5,103).
bool CheckPosTraceParameters(dmsPassport& command, PosTraceParameters& record);

// The check as the operation of a command's mix-in: the command derives from it and calls
// CheckParameters first in its verification.
template <class Command>
struct PosTraceSemantic {
    bool CheckParameters(PosTraceParameters& record)
    {
        return CheckPosTraceParameters(static_cast<Command&>(*this), record);
    }
};

class dmsComPosTraceUser;

template <>
struct Mekvora::Semantic<dmsComPosTraceUser> : PosTraceSemantic<dmsComPosTraceUser> {
};
