// The diagram record a result table may carry: the axis units and their texts, which follow the
// table's columns (column 0 gives the x axis, the others the y axis).
#pragma once

#include <string>

#include "base/Unit.h"

struct DiagramSettings {
    Unit xAxisUnit;
    Unit yAxisUnit;
    std::string xAxisUnitText;
    std::string yAxisUnitText;
};
