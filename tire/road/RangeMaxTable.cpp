#include "tire/road/RangeMaxTable.h"

#include <algorithm>
#include <limits>

namespace Mekvora::Road::Geometry {

namespace {

constexpr double kLowest = -std::numeric_limits<double>::infinity();

// The count of blocks of `block` elements that cover n elements.
std::size_t blocksOf(std::size_t n, std::size_t block) { return (n + block - 1) / block; }

}  // namespace

RangeMaxTable::RangeMaxTable(std::vector<double> heights)
{
    if (heights.empty())
        return;
    levels_.push_back(std::move(heights));
    // A level is of use only while a range of it can hold two whole blocks.
    while (levels_.back().size() >= 2 * kBlock) {
        const std::vector<double>& fine = levels_.back();
        std::vector<double> coarse(blocksOf(fine.size(), kBlock));
        for (std::size_t b = 0; b < coarse.size(); ++b) {
            const auto first = fine.begin() + static_cast<std::ptrdiff_t>(b * kBlock);
            const auto last = fine.begin() + static_cast<std::ptrdiff_t>(std::min(fine.size(), (b + 1) * kBlock));
            coarse[b] = *std::max_element(first, last);
        }
        levels_.push_back(std::move(coarse));
    }
}

double RangeMaxTable::Max(std::size_t lo, std::size_t hi) const
{
    double best = kLowest;
    for (std::size_t k = 0;; ++k) {
        const std::vector<double>& level = levels_[k];
        if (hi - lo + 1 < 2 * kBlock || k + 1 == levels_.size()) {
            for (std::size_t p = lo; p <= hi; ++p)
                best = std::max(best, level[p]);
            return best;
        }
        // The ragged ends here, the whole blocks between them one level up.
        const std::size_t a = blocksOf(lo, kBlock) * kBlock, b = (hi + 1) / kBlock * kBlock;
        for (std::size_t p = lo; p < a; ++p)
            best = std::max(best, level[p]);
        for (std::size_t p = b; p <= hi; ++p)
            best = std::max(best, level[p]);
        lo = a / kBlock;
        hi = b / kBlock - 1;
    }
}

std::size_t RangeMaxTable::bytes() const
{
    std::size_t total = sizeof(*this);
    for (const auto& level : levels_)
        total += level.capacity() * sizeof(double) + sizeof(level);
    return total;
}

RangeMaxTable2D::RangeMaxTable2D(std::size_t rows, std::size_t columns, std::vector<double> heights)
    : rows_(rows), columns_(columns)
{
    if (rows == 0 || columns == 0)
        return;
    std::vector<std::size_t> rowCounts{rows}, columnCounts{columns};
    while (rowCounts.back() >= 2 * kBlock)
        rowCounts.push_back(blocksOf(rowCounts.back(), kBlock));
    while (columnCounts.back() >= 2 * kBlock)
        columnCounts.push_back(blocksOf(columnCounts.back(), kBlock));
    levelsX_ = static_cast<unsigned>(rowCounts.size());
    levelsY_ = static_cast<unsigned>(columnCounts.size());
    levels_.resize(std::size_t{levelsX_} * levelsY_);
    // Level (kx, 0) from (kx - 1, 0) along the rows, then every (kx, ky) from (kx, ky - 1) along the columns.
    for (unsigned kx = 0; kx < levelsX_; ++kx) {
        for (unsigned ky = 0; ky < levelsY_; ++ky) {
            Level& level = levels_[kx * levelsY_ + ky];
            level.rows = rowCounts[kx];
            level.columns = columnCounts[ky];
            if (kx == 0 && ky == 0) {
                level.values = std::move(heights);
                continue;
            }
            level.values.assign(level.rows * level.columns, kLowest);
            if (ky == 0) {
                const Level& fine = At(kx - 1, 0);
                for (std::size_t i = 0; i < fine.rows; ++i) {
                    double* out = level.values.data() + (i / kBlock) * level.columns;
                    const double* in = fine.values.data() + i * fine.columns;
                    for (std::size_t j = 0; j < level.columns; ++j)
                        out[j] = std::max(out[j], in[j]);
                }
                continue;
            }
            const Level& fine = At(kx, ky - 1);
            for (std::size_t i = 0; i < level.rows; ++i) {
                double* out = level.values.data() + i * level.columns;
                const double* in = fine.values.data() + i * fine.columns;
                for (std::size_t j = 0; j < fine.columns; ++j)
                    out[j / kBlock] = std::max(out[j / kBlock], in[j]);
            }
        }
    }
}

double RangeMaxTable2D::MaxAcross(unsigned kx, std::size_t i0, std::size_t i1, std::size_t j0, std::size_t j1) const
{
    double best = kLowest;
    for (unsigned ky = 0;; ++ky) {
        const Level& level = At(kx, ky);
        auto scan = [&](std::size_t c0, std::size_t c1) {
            for (std::size_t i = i0; i <= i1; ++i) {
                const double* row = level.values.data() + i * level.columns;
                for (std::size_t j = c0; j <= c1; ++j)
                    best = std::max(best, row[j]);
            }
        };
        if (j1 - j0 + 1 < 2 * kBlock || ky + 1 == levelsY_) {
            scan(j0, j1);
            return best;
        }
        const std::size_t a = blocksOf(j0, kBlock) * kBlock, b = (j1 + 1) / kBlock * kBlock;
        if (a > j0)
            scan(j0, a - 1);
        if (b <= j1)
            scan(b, j1);
        j0 = a / kBlock;
        j1 = b / kBlock - 1;
    }
}

double RangeMaxTable2D::Max(std::size_t ilo, std::size_t ihi, std::size_t jlo, std::size_t jhi) const
{
    double best = kLowest;
    for (unsigned kx = 0;; ++kx) {
        if (ihi - ilo + 1 < 2 * kBlock || kx + 1 == levelsX_)
            return std::max(best, MaxAcross(kx, ilo, ihi, jlo, jhi));
        const std::size_t a = blocksOf(ilo, kBlock) * kBlock, b = (ihi + 1) / kBlock * kBlock;
        if (a > ilo)
            best = std::max(best, MaxAcross(kx, ilo, a - 1, jlo, jhi));
        if (b <= ihi)
            best = std::max(best, MaxAcross(kx, b, ihi, jlo, jhi));
        ilo = a / kBlock;
        ihi = b / kBlock - 1;
    }
}

std::size_t RangeMaxTable2D::bytes() const
{
    std::size_t total = sizeof(*this);
    for (const auto& level : levels_)
        total += level.values.capacity() * sizeof(double) + sizeof(level);
    return total;
}

}  // namespace Mekvora::Road::Geometry
