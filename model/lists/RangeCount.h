// How many elements a range list generates: the grid points from the start, the last one counted when it lies on
// the grid up to rounding (0.3 / 0.1 is a hair under 3).
#pragma once

#include <cmath>
#include <cstddef>

// `steps` is the span divided by the step (or, for a logarithmic list, the decades times the points per decade);
// a value within a relative 1e-9 below a whole number counts as that number.
inline std::size_t rangeElementCount(double steps)
{
    constexpr double kRelative = 1e-9;
    return static_cast<std::size_t>(std::floor(steps * (1.0 + kRelative) + kRelative)) + 1;
}
