// Axes of the plain tables whose spacing grows from the first point, and the closed-form search on them.
#pragma once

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
std::uint64_t growingGridInterval(std::int16_t gridKind, double x0, double x1, double x, std::uint64_t count);

// y0 + (x - x0) * (y1 - y0) / (x1 - x0).
double linearInterpolate(double x0, double x1, double y0, double y1, double x);
