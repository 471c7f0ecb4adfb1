// Plain tables of two arguments, interpolated bilinearly: Table2D on axes that may grow from the first point,
// UniformTable2D on evenly spaced axes. Kept by value by the tire, road and soil models.
#pragma once

#include "solver/interpolation/TableGrid.h"

#include "base/DoublePair.h"

#include <cmath>
#include <cstdint>
#include <vector>

// The cell a caller found last, kept by the caller between look-ups that lie near one another.
struct Table2DHint {
    std::uint64_t i = ~std::uint64_t{0};
    std::uint64_t k = ~std::uint64_t{0};
};

struct Table2D {
    std::uint64_t countX = 0;
    std::uint64_t countY = 0;
    std::vector<double> xValues;
    std::vector<double> yValues;
    std::vector<std::vector<double>> zValues;  // zValues[i][k] at (xValues[i], yValues[k])
    std::int16_t gridKindX = kGridIrregular;
    std::int16_t gridKindY = kGridIrregular;

    Table2D() = default;
    void setAxisGrid(bool firstAxis, double from, double to, double firstStep, bool linearGrowth);
    // 0 where no cell holds the point.
    double value(double x, double y) const;
    // value(x, y) to the bit; a point well inside the cell kept in hint (on growing axes) is not searched for
    // again. The hint takes the cell found.
    double value(double x, double y, Table2DHint& hint) const;
    // The interval of v on the first axis (or the second) of count >= 2 points as value(x, y) finds it; false
    // where it finds none.
    bool axisInterval(bool firstAxis, std::uint64_t count, double v, std::uint64_t& index) const;

    // Along the first axis means along X (down each column), along the second along Y (across each row).
    // This table becomes the inverse of source with respect to one argument: the axis being inverted keeps the
    // grid this table already has (chosen by the caller over source's values), the other comes from source.
    // Along the second axis this(X[i], z) is the y at which source(X[i], y) = z.
    void invertAlongAxis(bool alongFirst, const Table2D& source);
    // Takes g's grid; the values f(X, g(X, Y)) (along the second axis) or f(g(X, Y), Y) (along the first).
    void composeAlongAxis(bool alongFirst, const Table2D& f, const Table2D& g);
    // Makes every line along the axis strictly increasing or decreasing: a break is bridged by interpolation to
    // the next value that restores the order, or, when none does, extrapolated from the two values before it.
    // False when a line breaks at its second value with nothing after it to bridge to (the lines repaired so
    // far stay repaired).
    bool makeMonotone(bool alongFirst, bool increasing);
    // No points, no arguments, irregular axes.
    void clear();
};

namespace Table2DCells {

// On a growing axis the closed form finds the interval that holds v, up to its rounding near the interval's
// ends: a v well inside the kept interval, by a millionth of its length from either end, lies where the
// closed form finds that interval too (and not at or beyond the axis's ends, which are clamped). A kept
// interval that is not one of the axis's (a fresh hint's, or one from a larger table) is never used.
[[gnu::always_inline]] inline bool InsideKeptInterval(const double* axis, std::uint64_t count, double v,
                                                      std::uint64_t kept)
{
    if (kept >= count - 1)
        return false;
    const double a = axis[kept], b = axis[kept + 1];
    const double margin = 1e-6 * (b - a);
    return v > a + margin && v < b - margin;
}

// The first or last interval for a v at or beyond that end of an axis of at least two points; false, index kept as
// it was, for a v inside the axis (or not a number).
[[gnu::always_inline]] inline bool ClampedAtEnd(const double* axis, std::uint64_t count, double v, std::uint64_t& index)
{
    if (v <= axis[0]) {
        index = 0;
        return true;
    }
    if (v >= axis[count - 1]) {
        index = count - 2;
        return true;
    }
    return false;
}

// The interval AxisInterval finds for v on a growing axis, where it is plain without the closed form: well inside
// the kept interval or either neighbour of it (as InsideKeptInterval tells), or at or beyond the axis's ends,
// which are clamped. False, kept as it was, where the closed form is needed.
[[gnu::always_inline]] inline bool PlainInterval(const double* axis, std::uint64_t count, double v, std::uint64_t& kept)
{
    if (InsideKeptInterval(axis, count, v, kept) || ClampedAtEnd(axis, count, v, kept))
        return true;
    if (kept >= count - 1)
        return false;
    if (InsideKeptInterval(axis, count, v, kept + 1)) {
        kept = kept + 1;
        return true;
    }
    if (kept > 0 && InsideKeptInterval(axis, count, v, kept - 1)) {
        kept = kept - 1;
        return true;
    }
    return false;
}

// The value in cell (i, k) between rows z0 and z1 (those of i and i + 1); the indices are known to lie inside
// both axes and rows.
[[gnu::always_inline]] inline double CellValue(const double* xs, const double* ys, const double* z0, const double* z1,
                                               std::uint64_t countX, std::uint64_t countY, std::uint64_t i,
                                               std::uint64_t k, double x, double y, double tolerance)
{
    const bool onX = std::abs(x - xs[i]) <= tolerance;
    const bool onY = std::abs(y - ys[k]) <= tolerance;
    if (onX && onY)
        return z0[k];
    if (onX && k + 1 != countY)
        return linearInterpolate(ys[k], ys[k + 1], z0[k], z0[k + 1], y);
    if (onY && i + 1 != countX)
        return linearInterpolate(xs[i], xs[i + 1], z0[k], z1[k], x);
    // Along y on both rows at once, in the two lanes of one vector, each lane with linearInterpolate's own
    // operations in its order: the two divisions by the same width are one instruction.
    using Mekvora::DoublePair;
    using Mekvora::SplatPair;
    const DoublePair from{z0[k], z1[k]}, to{z0[k + 1], z1[k + 1]};
    const DoublePair alongY = from + SplatPair(y - ys[k]) * (to - from) / SplatPair(ys[k + 1] - ys[k]);
    return linearInterpolate(xs[i], xs[i + 1], alongY[0], alongY[1], x);
}

}  // namespace Table2DCells

// The hinted look-ups of one pass over a table that neither it nor the zero tolerance change during the pass:
// what value(x, y, hint) reads of the table and the tolerance are taken once, and the look-up is in line.
// value(x, y, hint) gives the table's own value(x, y, hint) to the bit, and leaves the same cell in the hint.
class Table2DPass {
public:
    explicit Table2DPass(const Table2D& table);

    [[gnu::always_inline]] double value(double x, double y, Table2DHint& hint) const
    {
        if (!usable_)
            return 0.0;
        std::uint64_t i = hint.i, k = hint.k;
        if (!(growingX_ && Table2DCells::PlainInterval(xs_, nx_, x, i)) && !table_->axisInterval(true, nx_, x, i))
            return 0.0;
        if (!(growingY_ && Table2DCells::PlainInterval(ys_, ny_, y, k)) && !table_->axisInterval(false, ny_, y, k))
            return 0.0;
        hint = {i, k};
        // i + 1 < nx and k + 1 < ny: only the rows may be short, unless the pass found them all whole.
        if (!rowsWhole_) {
            if (i + 1 >= rowCount_)
                return 0.0;
            if (k + 1 >= rows_[i].size() || k + 1 >= rows_[i + 1].size())
                return 0.0;
        }
        return Table2DCells::CellValue(xs_, ys_, rows_[i].data(), rows_[i + 1].data(), countX_, countY_, i, k, x, y,
                                       tolerance_);
    }

private:
    const Table2D* table_;
    const double* xs_;
    const double* ys_;
    const std::vector<double>* rows_;
    std::uint64_t rowCount_;
    std::uint64_t nx_, ny_, countX_, countY_;
    double tolerance_;
    bool usable_, growingX_, growingY_;
    bool rowsWhole_;  // nx rows or more, each of ny values or more
};

struct UniformTable2D {
    std::uint32_t countX = 0;
    std::uint32_t countY = 0;
    double stepX = 0;
    double stepY = 0;
    std::vector<double> xValues;
    std::vector<double> yValues;
    std::vector<std::vector<double>> zValues;

    UniformTable2D() = default;
    void clear();
    // With byStep the last argument is the step, otherwise the number of points.
    void setAxisGrid(bool firstAxis, double from, double to, bool byStep, double stepOrCount);
    double value(double x, double y) const;
};
