// Plain tables of two arguments, interpolated bilinearly: Table2D on axes that may grow from the first point,
// UniformTable2D on evenly spaced axes. Kept by value by the tire, road and soil models.
#pragma once

#include "solver/interpolation/TableGrid.h"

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
