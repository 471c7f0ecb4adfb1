#include "model/core/PosTraceCheck.h"

#include <fmt/format.h>

#include "base/MessageLog.h"
#include "base/Unit.h"
#include "model/core/CoreServices.h"
#include "model/core/dmsPassport.h"

namespace {
UnitTextFormatter g_formatter = nullptr;

}  // namespace

void SetUnitTextFormatter(UnitTextFormatter formatter) { g_formatter = formatter; }
std::string UnitText(const ModelUnit& unit) { return g_formatter ? g_formatter(unit) : unitToString(unit); }

bool CheckPosTraceParameters(dmsPassport& command, PosTraceParameters& record)
{
    record.points = command.GetParam(0);
    record.stateConditions = command.GetParam(1);
    const ModelUnit expected;  // the unit of the empty text: dimensionless
    if (!record.points) {
        // Nothing to read a unit from: the command cannot be checked.
        logError(5, 103);
        addMessageArg("");
        addMessageArg(FullDottedName(&command));
        addMessageArg(UnitText(expected));
        addMessageArg("");
        return false;
    }
    ModelUnit actual;
    if (!record.points->GetUnit(actual))
        actual = ModelUnit{};  // an object without a unit counts as a pure number
    if (actual.sameDimension(expected))
        return true;
    logError(5, 103);
    addMessageArg(FullDottedName(record.points));
    addMessageArg(FullDottedName(&command));
    addMessageArg(UnitText(expected));
    addMessageArg(UnitText(actual));
    return false;
}
