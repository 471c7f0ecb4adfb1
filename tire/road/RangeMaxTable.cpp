#include "tire/road/RangeMaxTable.h"

#include <algorithm>

namespace Mekvora::Road::Geometry {

namespace {

std::vector<std::uint8_t> FloorLog2Table(std::size_t n)
{
    std::vector<std::uint8_t> lg(n + 1, 0);
    for (std::size_t k = 2; k < lg.size(); ++k)
        lg[k] = static_cast<std::uint8_t>(lg[k / 2] + 1);
    return lg;
}

}  // namespace

RangeMaxTable::RangeMaxTable(std::vector<double> heights)
{
    const std::size_t n = heights.size();
    lg_ = FloorLog2Table(n);
    if (n == 0)
        return;
    levels_.push_back(std::move(heights));
    for (unsigned k = 1; k <= lg_[n]; ++k) {
        const std::vector<double>& previous = levels_[k - 1];
        const std::size_t half = std::size_t{1} << (k - 1);
        std::vector<double> level(n - (std::size_t{1} << k) + 1);
        for (std::size_t p = 0; p < level.size(); ++p)
            level[p] = std::max(previous[p], previous[p + half]);
        levels_.push_back(std::move(level));
    }
}

double RangeMaxTable::Max(std::size_t lo, std::size_t hi) const
{
    const unsigned k = lg_[hi - lo + 1];
    const std::vector<double>& level = levels_[k];
    return std::max(level[lo], level[hi + 1 - (std::size_t{1} << k)]);
}

RangeMaxTable2D::RangeMaxTable2D(std::size_t rows, std::size_t columns, const std::vector<double>& heights)
    : rows_(rows), columns_(columns)
{
    lg_ = FloorLog2Table(std::max(rows, columns));
    if (rows == 0 || columns == 0)
        return;
    levelsX_ = lg_[rows] + 1u;
    levelsY_ = lg_[columns] + 1u;
    levels_.resize(std::size_t{levelsX_} * levelsY_);
    // Level (kx, 0) from (kx - 1, 0) along the rows, then every (kx, ky) from (kx, ky - 1) along the
    // columns: each level holds the maxima of its windows.
    for (unsigned kx = 0; kx < levelsX_; ++kx) {
        for (unsigned ky = 0; ky < levelsY_; ++ky) {
            Level& level = levels_[kx * levelsY_ + ky];
            level.rows = rows - (std::size_t{1} << kx) + 1;
            level.columns = columns - (std::size_t{1} << ky) + 1;
            level.values.resize(level.rows * level.columns);
            if (kx == 0 && ky == 0) {
                level.values = heights;
                continue;
            }
            if (ky == 0) {
                const Level& previous = At(kx - 1, 0);
                const std::size_t half = std::size_t{1} << (kx - 1);
                for (std::size_t i = 0; i < level.rows; ++i)
                    for (std::size_t j = 0; j < level.columns; ++j)
                        level.values[i * level.columns + j] =
                            std::max(previous.values[i * previous.columns + j],
                                     previous.values[(i + half) * previous.columns + j]);
                continue;
            }
            const Level& previous = At(kx, ky - 1);
            const std::size_t half = std::size_t{1} << (ky - 1);
            for (std::size_t i = 0; i < level.rows; ++i)
                for (std::size_t j = 0; j < level.columns; ++j)
                    level.values[i * level.columns + j] = std::max(previous.values[i * previous.columns + j],
                                                                   previous.values[i * previous.columns + j + half]);
        }
    }
}

double RangeMaxTable2D::Max(std::size_t ilo, std::size_t ihi, std::size_t jlo, std::size_t jhi) const
{
    const unsigned kx = lg_[ihi - ilo + 1];
    const unsigned ky = lg_[jhi - jlo + 1];
    const Level& level = At(kx, ky);
    const std::size_t i2 = ihi + 1 - (std::size_t{1} << kx);
    const std::size_t j2 = jhi + 1 - (std::size_t{1} << ky);
    const std::size_t c = level.columns;
    return std::max(std::max(level.values[ilo * c + jlo], level.values[i2 * c + jlo]),
                    std::max(level.values[ilo * c + j2], level.values[i2 * c + j2]));
}

}  // namespace Mekvora::Road::Geometry
