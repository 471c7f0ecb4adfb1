// Whole counts taken from model values, which are doubles: a count the integer type cannot hold stands for the
// largest one it holds, never for a value converted out of its range (undefined) or wrapped round.
#pragma once

#include <cmath>
#include <limits>

namespace Mekvora {

// The largest count below which a double holds every whole number exactly (2^53). It is beyond any memory too:
// a larger count may stand for it, and then fails as an allocation.
inline constexpr double kLargestExactCount = 9007199254740992.0;

// The whole part of a value: 0 for a negative value or NaN, the type's largest value from there on.
template <class Int>
Int WholeCount(double value)
{
    constexpr double kTop = static_cast<double>(std::numeric_limits<Int>::max());
    if (!(value >= 0))
        return 0;
    return value < kTop ? static_cast<Int>(std::floor(value)) : std::numeric_limits<Int>::max();
}

}  // namespace Mekvora
