// Plain tables of two arguments, interpolated bilinearly: Table2D on axes that may grow from the first point,
// UniformTable2D on evenly spaced axes. Kept by value by the tire, road and soil models.
#pragma once

#include "solver/interpolation/TableGrid.h"

#include <cstdint>
#include <vector>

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
