/*
 * Brings an angle into a parameter range and gives a search finite bounds where a range has none.
 */
#include "contact/numerics/PointProjections.h"

#include <cmath>
#include <numbers>

namespace Mekvora::Contact::Numerics {

double WrapAngleIntoRange(double angle, const ParameterRange& range)
{
    constexpr double twoPi = 2.0 * std::numbers::pi;
    constexpr double slack = 1e-8;
    if (!(angle > 0.0))
        angle += twoPi;
    if (!(angle < range.lo - slack) && !(angle - slack > range.hi))
        return angle;
    double toLo = std::abs(angle - range.lo);
    double toHi = std::abs(angle - range.hi);
    // The shorter way round counts: for [1, 2] and angle 6, toLo 5 becomes 1.28 and toHi 4 becomes
    // 2.28, giving lo.
    if (toLo - slack > std::numbers::pi)
        toLo = std::abs(toLo - twoPi);
    if (toHi - slack > std::numbers::pi)
        toHi = std::abs(toHi - twoPi);
    return toHi < toLo - slack ? range.hi : range.lo;
}

ParameterRange SearchableRange(const ParameterRange& range, const ParameterRange& fallback)
{
    if (std::isfinite(range.lo) && std::isfinite(range.hi))
        return range;
    // One infinite bound is enough to replace both.
    return {range.kind, fallback.lo, fallback.hi};
}

}  // namespace Mekvora::Contact::Numerics
