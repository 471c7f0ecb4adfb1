// One axis of a regular grid (roads and soils share it) and the cell a coordinate falls in.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace Mekvora::Road::Geometry {

struct GridAxis {
    std::uint64_t count = 0;  // number of intervals
    double start = 0.0;
    double end = 0.0;
    double step = 0.0;
    double lowerBound = 0.0;  // start - 1e-6
    double upperBound = 0.0;  // end + 1e-6
    double scale = 0.0;       // count / (end - start): intervals per metre
};

// The smallest number of intervals of at most the wanted step that covers [start, end]; the step is
// shortened so that the grid ends at end unless count * step already ends within 1e-6 of it.
GridAxis makeGridAxis(double start, double end, double wantedStep);

// The interval of the axis that holds x: floor((x - start) * count / (end - start)), cut to
// [0, count - 1]. A coordinate far outside the axis, infinite or NaN lands in a border interval, so the
// answer is always a valid index (0 for an axis without intervals). The quotient is taken as a product
// with the axis's scale; only where that lands within rounding of a cell border is the division itself
// worked out, so that the cell is always the one the formula gives.
std::size_t CellOfCoordinate(const GridAxis& axis, double x);

// CellOfCoordinate from the floor of the quotient, cut to the axis's intervals.
inline std::size_t ClampedCell(const GridAxis& axis, double cell)
{
    if (axis.count == 0)
        return 0;
    // Written so that NaN takes the first branch: it never reaches the integer conversion.
    if (!(cell > 0.0))
        return 0;
    if (cell >= static_cast<double>(axis.count - 1))
        return static_cast<std::size_t>(axis.count - 1);
    return static_cast<std::size_t>(cell);
}
// The quotient of CellOfCoordinate by the division, for the coordinates near a cell border.
double DividedCell(const GridAxis& axis, double x);

inline std::size_t CellOfCoordinate(const GridAxis& axis, double x)
{
    const double q = (x - axis.start) * axis.scale;
    // Within the axis (counts stay below 2^53) the truncation is the floor. The product and the division
    // differ by a few units in the last place of the quotient: far from a border they fall in the same cell.
    // NaN, the coordinates off the axis and those near a border take the division.
    if (q >= 0.0 && q < static_cast<double>(static_cast<std::int64_t>(axis.count))) {
        const auto cell = static_cast<std::int64_t>(q);
        const double fraction = q - static_cast<double>(cell), margin = 1e-14 * q;
        if (fraction > margin && 1.0 - fraction > margin)
            return static_cast<std::size_t>(cell);
    }
    return ClampedCell(axis, DividedCell(axis, x));
}

}  // namespace Mekvora::Road::Geometry
