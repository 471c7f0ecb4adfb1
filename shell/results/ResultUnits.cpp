#include "shell/results/ResultUnits.h"

#include <string>

#include "base/Unit.h"

namespace vdresp {

double convertFromSI(std::string_view unitText, double value)
{
    Unit unit;
    unit.factor = 1.0;
    if (!parseUnit(unit, unitText))
        unit.factor = 1.0;
    return unit.factor != 0 ? value / unit.factor : value;
}

double valueInCurrentUnitSystem(std::string_view unitText, double value)
{
    Unit stored;
    if (!parseUnit(stored, unitText))
        return value;
    std::string current;
    formatUnit(stored, current);
    Unit shown;
    if (!parseUnit(shown, current) || shown.factor == 0)
        return value;
    return value / shown.factor;
}

}  // namespace vdresp
