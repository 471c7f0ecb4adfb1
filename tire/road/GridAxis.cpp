#include "tire/road/GridAxis.h"

#include <cmath>

#include "base/WholeCount.h"

namespace Mekvora::Road::Geometry {

namespace {
constexpr double kAxisTolerance = 1e-6;
}

GridAxis makeGridAxis(double start, double end, double wantedStep)
{
    GridAxis axis;
    const double intervals = std::floor((end - start) / wantedStep - kAxisTolerance) + 1.0;
    // A degenerate or inverted range still gets one interval, never a wrapped unsigned count; a count beyond
    // what any table could hold stays at 2^53, which the size checks of the tables refuse, rather than being
    // converted out of the integer's range.
    using Mekvora::kLargestExactCount;
    axis.count = !(intervals >= 1.0)              ? 1
                 : intervals < kLargestExactCount ? static_cast<std::uint64_t>(intervals)
                                                  : static_cast<std::uint64_t>(kLargestExactCount);
    const double n = static_cast<double>(axis.count);
    const double e = start + n * wantedStep;
    axis.start = start;
    if (end < e - kAxisTolerance) {
        axis.end = end;
        axis.step = (end - start) / n;
    } else {
        axis.end = e;
        axis.step = wantedStep;
    }
    axis.lowerBound = start - kAxisTolerance;
    axis.upperBound = axis.end + kAxisTolerance;
    axis.scale = n / (axis.end - start);
    return axis;
}

double DividedCell(const GridAxis& axis, double x)
{
    return std::floor((x - axis.start) * static_cast<double>(axis.count) / (axis.end - axis.start));
}

}  // namespace Mekvora::Road::Geometry
