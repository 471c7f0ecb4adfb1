/*
 * Spaces an axis so that its steps grow as i or i², by sizing the grid from the first step
 * fraction and then placing points by normalised partial sums.
 */
#include "solver/interpolation/TableGrid.h"

#include "base/CalcSettings.h"

#include <cmath>

void buildGrowingGrid(std::vector<double>& arguments, std::uint64_t& count, double from, double to, double firstStep,
                      bool linearGrowth)
{
    const double range = to - from;
    // A non-positive step fraction would ask for infinitely many points.
    if (std::abs(range) <= zeroTolerance() || !(firstStep > 0) || !std::isfinite(range)) {
        arguments.clear();
        count = 0;
        return;
    }
    const double c = firstStep;
    double m = 0;
    if (linearGrowth) {
        // Smallest m with 2 / (m(m - 1)) <= c: c = 0.1 gives 5 points, at fractions 0, 0.1, 0.3,
        // 0.6 and 1.
        m = std::ceil((std::sqrt(8 / c + 1) + 1) * 0.5);
    } else {
        const double l = std::cbrt((std::sqrt(11664 - 3 * c * c) + 108) / (72 * c));
        m = std::ceil(l + 1 / (12 * l) + 0.5);
    }
    // Written negated so that a NaN, from the root of a negative number at large c, also gives two
    // points.
    if (!(m >= 2))
        m = 2;
    const auto points = static_cast<std::uint64_t>(m);
    arguments.resize(points);
    const double mm = static_cast<double>(points);
    for (std::uint64_t i = 1; i + 1 < points; ++i) {
        const double di = static_cast<double>(i);
        const double fraction = linearGrowth ? di * (di + 1) / (mm * (mm - 1))
                                             : di * (di + 1) * (2 * di + 1) / ((mm - 1) * mm * (2 * mm - 1));
        arguments[i] = from + range * fraction;
    }
    // Set directly, so both ends are exact despite rounding.
    arguments.front() = from;
    arguments.back() = to;
    count = points;
}
