/*
 * Fixes the tolerance and evaluation limit at construction, so later changes to the settings reach
 * only finders built afterwards.
 */
#include "contact/geometry/BroydenRootFinder.h"

#include "base/CalcSettings.h"

namespace Mekvora::Contact::Geometry {

BroydenRootFinder::BroydenRootFinder(std::span<const ParameterRange> ranges)
    : ranges(ranges.begin(), ranges.end()), parameterCount(static_cast<std::int64_t>(ranges.size())),
      iterationLimit(calcSettings().distance_max_iter), tolerance(calcSettings().zero)
{
}

}  // namespace Mekvora::Contact::Geometry
