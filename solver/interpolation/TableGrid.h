// Axes of the plain tables whose spacing grows from the first point, and the closed-form search on them.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

// Grid kinds of a table axis.
constexpr std::int16_t kGridIrregular = -1;
constexpr std::int16_t kGridLinearGrowth = 1;
constexpr std::int16_t kGridQuadraticGrowth = 2;

// Fills `arguments` with the fewest points from `from` to `to` whose first step is at most firstStep times the
// range, the steps growing linearly or quadratically; empty when the range is within the zero tolerance.
void buildGrowingGrid(std::vector<double>& arguments, std::uint64_t& count, double from, double to, double firstStep,
                      bool linearGrowth);

// Interval of x on a grid of kind 1 or 2 with first points x0 and x1, found in closed form and
// clamped to 0 .. count-2 so that rounding never points past the table.
// Inline: the table look-ups of the tire models call it in their inner loops.
inline std::uint64_t growingGridInterval(std::int16_t gridKind, double x0, double x1, double x, std::uint64_t count)
{
    if (count < 2)
        return 0;
    const double h = x1 - x0;
    // The interval is the floor of q, clamped to 0 .. count-2: below 1 (NaN included) that is 0, from
    // count-1 up the last interval, and in between the truncation of q is its floor.
    double q = 0;
    if (gridKind == kGridLinearGrowth) {
        q = (std::sqrt(8 * (x - x0) / h + 1) - 1) * 0.5;
    } else if (x >= x1) {
        const double r = 6 * (x - x0) / h;
        const double g = std::cbrt(3 * std::sqrt(324 * r * r - 3) + 54 * r);
        q = g / 6 + 1 / (2 * g) - 0.5;
    }
    if (!(q >= 1))
        return 0;
    if (q >= static_cast<double>(count - 1))
        return count - 2;
    return static_cast<std::uint64_t>(q);
}

// y0 + (x - x0) * (y1 - y0) / (x1 - x0).
inline double linearInterpolate(double x0, double x1, double y0, double y1, double x)
{
    return y0 + (x - x0) * (y1 - y0) / (x1 - x0);
}
