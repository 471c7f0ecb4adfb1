#include "geometry/StartPointSearch.h"

#include "base/CalcSettings.h"

namespace Mekvora::Contact::Geometry {

StartPointSearch::StartPointSearch(std::uint64_t branchCount, std::uint64_t levelCount,
                                   std::span<const ParameterRange> ranges)
    : tolerance(calcSettings().distance_tolerance), parameterCount(ranges.size()), branchCount(branchCount),
      levelCount(levelCount)
{
    // A fifth range takes heap storage; when that fails the vector releases what it took and the failure passes on.
    this->ranges.assign(ranges.begin(), ranges.end());
}

StartPointSearch StartPointSearch::FromSettings(std::span<const ParameterRange> ranges)
{
    const CalcSettings& settings = calcSettings();
    return StartPointSearch(SearchCountOfSetting(settings.start_n_branches),
                            SearchCountOfSetting(settings.start_n_tree_iterations), ranges);
}

}  // namespace Mekvora::Contact::Geometry
