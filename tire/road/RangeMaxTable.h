// Tables that answer "the greatest height over a range of elements"; the ray queries reject whole spans of
// a road with them. Each holds the heights and a pyramid of block maxima (blocks of kBlock elements along
// each axis, then blocks of those blocks, ...), so that its memory stays a small multiple of the heights'
// whatever the counts. A query reads the elements of the range's ragged ends and the blocks between them:
// a short range is read whole, a long one costs the blocks along its border at each level.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Mekvora::Road::Geometry {

class RangeMaxTable {
public:
    static constexpr std::size_t kBlock = 16;

    RangeMaxTable() = default;
    explicit RangeMaxTable(std::vector<double> heights);
    // The largest height of elements lo..hi (inclusive, lo <= hi < size).
    double Max(std::size_t lo, std::size_t hi) const;
    std::size_t size() const { return levels_.empty() ? 0 : levels_[0].size(); }
    // Bytes held by the table.
    std::size_t bytes() const;

private:
    std::vector<std::vector<double>> levels_;  // level k holds the maxima of blocks of kBlock^k elements
};

class RangeMaxTable2D {
public:
    static constexpr std::size_t kBlock = 8;

    RangeMaxTable2D() = default;
    // heights row-major: row i (0 .. rows - 1) holds columns 0 .. columns - 1.
    RangeMaxTable2D(std::size_t rows, std::size_t columns, std::vector<double> heights);
    // The largest height over rows ilo..ihi and columns jlo..jhi (inclusive).
    double Max(std::size_t ilo, std::size_t ihi, std::size_t jlo, std::size_t jhi) const;
    std::size_t rows() const { return rows_; }
    std::size_t columns() const { return columns_; }
    // The height of element (i, j) itself (i < rows, j < columns).
    double Height(std::size_t i, std::size_t j) const { return levels_[0].values[i * columns_ + j]; }
    // Bytes held by the table.
    std::size_t bytes() const;

private:
    struct Level {
        std::size_t rows = 0, columns = 0;
        std::vector<double> values;  // row-major
    };
    // Level (kx, ky): maxima of blocks of kBlock^kx rows by kBlock^ky columns.
    const Level& At(unsigned kx, unsigned ky) const { return levels_[kx * levelsY_ + ky]; }
    // The largest value over rows i0..i1 and columns j0..j1 of level (kx, 0), coarsening along the columns.
    double MaxAcross(unsigned kx, std::size_t i0, std::size_t i1, std::size_t j0, std::size_t j1) const;

    std::size_t rows_ = 0, columns_ = 0;
    unsigned levelsX_ = 0, levelsY_ = 0;
    std::vector<Level> levels_;
};

}  // namespace Mekvora::Road::Geometry
