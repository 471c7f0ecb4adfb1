/*
 * Finds the smallest width in a range list and reads the distance tolerance and iteration limit
 * from the settings at each call.
 */
#include "contact/numerics/ParameterRanges.h"

#include "base/CalcSettings.h"

#include <algorithm>
#include <limits>

namespace Mekvora::Contact::Numerics {

namespace {

// A negative count setting must not become a huge unsigned count.
std::uint64_t Count(std::int32_t setting) { return static_cast<std::uint64_t>(std::max<std::int32_t>(setting, 0)); }

}  // namespace

double SmallestRangeWidth(RangeSpan ranges)
{
    // Stays infinite, and is returned so, for an empty list or one with only unbounded ranges.
    double width = std::numeric_limits<double>::infinity();
    for (const ParameterRange& r : ranges) {
        if (width - 1e-8 > r.hi - r.lo)
            width = r.hi - r.lo;
    }
    return width;
}

double DistanceTolerance() { return calcSettings().distance_tolerance; }

std::uint64_t DistanceMaxIterations() { return Count(calcSettings().distance_max_iter); }

}  // namespace Mekvora::Contact::Numerics
