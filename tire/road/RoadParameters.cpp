#include "tire/road/RoadParameters.h"

#include <cmath>

#include "base/MessageLog.h"
#include "geometry/construction/Node.h"
#include "model/core/CoreServices.h"
#include "model/variables/ValueSource.h"
#include "model/variables/dmsBaseVariable.h"

namespace RoadParameters {

namespace {
constexpr double kSmallestValue = 1e-8;
}

Unit LengthUnit()
{
    Unit metre;
    metre.exponents[kLength] = 1;
    metre.quantityCode = 1;
    return metre;
}

bool ReadRectangle(dmsPassport& road, dmsNode*& node)
{
    dmsPassport* base = road.GetParam(0);
    node = base ? dynamic_cast<dmsNode*>(base->GetTarget()) : nullptr;
    if (!node)
        return false;
    for (int slot : {1, 2}) {
        dmsBaseVariable* scalar = AsVariable(road.GetParam(slot));
        if (scalar && !checkParamDimension(&road, scalar, "m"))
            return false;
    }
    return true;
}

bool CheckScalars(dmsPassport& road, std::initializer_list<ScalarEntry> entries)
{
    for (const ScalarEntry& entry : entries) {
        dmsPassport* parameter = road.GetParam(entry.slot);
        if (!parameter || (parameter->IsInternal() && parameter->IsUnnamed()))
            continue;
        const Unit expected = entry.unit == kLength ? LengthUnit() : Unit{};
        dmsBaseVariable* scalar = AsVariable(parameter);
        // A number written without a unit takes the expected one, in the model's unit system.
        if (!scalar || !scalar->MatchUnit(expected)) {
            logError(26, 132);
            addMessageArg(FullDottedName(parameter));
            addMessageArg(FullDottedName(&road));
            addMessageArg(unitToString(expected));
            return false;
        }
        double value = 0.0;
        if (!scalar->Value(value))
            return false;
        *entry.target = value;
        if (!(value > kSmallestValue)) {
            logError(26, 133);
            addMessageArg(FullDottedName(parameter));
            addMessageArg(FullDottedName(&road));
            return false;
        }
    }
    return true;
}

std::uint64_t GridCount(double count)
{
    const double whole = std::floor(count);
    if (!(whole >= 0.0))
        return 0;
    return whole > 1e9 ? std::uint64_t{1000000000} : static_cast<std::uint64_t>(whole);
}

}  // namespace RoadParameters
