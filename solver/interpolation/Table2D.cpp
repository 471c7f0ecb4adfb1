#include "solver/interpolation/Table2D.h"

#include "solver/interpolation/Table1D.h"

#include "base/CalcSettings.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

std::optional<std::uint64_t> ScanIndex(const std::vector<double>& axis, std::uint64_t count, double v)
{
    for (std::uint64_t i = 0; i + 1 < count; ++i)
        if (axis[i] <= v && v < axis[i + 1])
            return i;
    return std::nullopt;
}

// Interval of v on an axis of at least two points: clamped at the ends, in closed form on a growing grid, by
// a scan otherwise; false when the scan finds none.
bool AxisInterval(const std::vector<double>& axis, std::uint64_t count, std::int16_t kind, double v,
                  std::uint64_t& index)
{
    if (Table2DCells::ClampedAtEnd(axis.data(), count, v, index))
        return true;
    if (kind == kGridLinearGrowth || kind == kGridQuadraticGrowth) {
        index = growingGridInterval(kind, axis[0], axis[1], v, count);
        return true;
    }
    const std::optional<std::uint64_t> scanned = ScanIndex(axis, count, v);
    if (!scanned)
        return false;
    index = *scanned;
    return true;
}

// Counts may be set apart from the vectors by the owners: a cell is used only when every value it reads
// exists.
bool CellInside(const std::vector<double>& xs, const std::vector<double>& ys, const std::vector<std::vector<double>>& z,
                std::uint64_t i, std::uint64_t k)
{
    return i + 1 < xs.size() && k + 1 < ys.size() && i + 1 < z.size() && k + 1 < z[i].size() && k + 1 < z[i + 1].size();
}

// Interval of an evenly spaced axis by one division, clamped to the table.
std::uint64_t UniformIndex(double v, double first, double step, std::uint32_t count)
{
    const double index = std::floor((v - first) / step);
    if (!(index > 0))
        return 0;
    const double last = static_cast<double>(count) - 2;
    return index > last ? count - 2 : static_cast<std::uint64_t>(index);
}

// Relative difference below which a range counts as a whole number of steps.
constexpr double kWholeStepsTolerance = 1e-9;

// An evenly spaced axis from `from` to `to`, by step or by number of points; the last step may be shorter.
void BuildUniformAxis(std::vector<double>& arguments, std::uint32_t& count, double& step, double from, double to,
                      bool byStep, double stepOrCount)
{
    if (from == to) {
        arguments.clear();
        count = 0;
        return;
    }
    if (from > to)
        return;
    double points = 0;
    double h = 0;
    if (byStep) {
        h = stepOrCount;
        // A step that divides the range up to the rounding of the division (2.1 by 0.3 gives 7.000000000000001)
        // leaves no last interval: rounded up, the last two arguments would coincide and the cell beyond them
        // divide by zero.
        const double steps = (to - from) / stepOrCount;
        const double whole = std::round(steps);
        points = (std::abs(steps - whole) <= kWholeStepsTolerance * whole ? whole : std::ceil(steps)) + 1;
    } else {
        h = (to - from) / (stepOrCount - 1);
        points = std::trunc(stepOrCount);
    }
    // A zero, negative or huge step or point count would ask for no or endless points.
    if (!(points >= 2) || !(points <= 4294967295.0) || !(h > 0))
        return;
    step = h;
    count = static_cast<std::uint32_t>(points);
    arguments.resize(count);
    for (std::uint32_t i = 1; i + 1 < count; ++i)
        arguments[i] = from + i * step;
    arguments.front() = from;
    arguments.back() = to;
}

}  // namespace

void Table2D::setAxisGrid(bool firstAxis, double from, double to, double firstStep, bool linearGrowth)
{
    if (!(from < to))
        return;
    const std::int16_t kind = linearGrowth ? kGridLinearGrowth : kGridQuadraticGrowth;
    if (firstAxis) {
        buildGrowingGrid(xValues, countX, from, to, firstStep, linearGrowth);
        gridKindX = kind;
    } else {
        buildGrowingGrid(yValues, countY, from, to, firstStep, linearGrowth);
        gridKindY = kind;
    }
}

// Flattened: the tire models look values up in their inner loops.
[[gnu::flatten]] double Table2D::value(double x, double y) const
{
    const std::uint64_t nx = std::min<std::uint64_t>(countX, xValues.size());
    const std::uint64_t ny = std::min<std::uint64_t>(countY, yValues.size());
    if (nx < 2 || ny < 2)
        return 0.0;
    std::uint64_t i = 0, k = 0;
    if (!AxisInterval(xValues, nx, gridKindX, x, i) || !AxisInterval(yValues, ny, gridKindY, y, k) ||
        !CellInside(xValues, yValues, zValues, i, k))
        return 0.0;
    return Table2DCells::CellValue(xValues.data(), yValues.data(), zValues[i].data(), zValues[i + 1].data(), countX,
                                   countY, i, k, x, y, zeroTolerance());
}

[[gnu::flatten]] double Table2D::value(double x, double y, Table2DHint& hint) const
{
    // The tolerance first: nothing is live yet across the call.
    const double tolerance = zeroTolerance();
    const std::uint64_t nx = std::min<std::uint64_t>(countX, xValues.size());
    const std::uint64_t ny = std::min<std::uint64_t>(countY, yValues.size());
    if (nx < 2 || ny < 2)
        return 0.0;
    const double* const xs = xValues.data();
    const double* const ys = yValues.data();
    const bool growingX = gridKindX == kGridLinearGrowth || gridKindX == kGridQuadraticGrowth;
    const bool growingY = gridKindY == kGridLinearGrowth || gridKindY == kGridQuadraticGrowth;
    std::uint64_t i = hint.i, k = hint.k;
    if (!(growingX && Table2DCells::InsideKeptInterval(xs, nx, x, i)) && !AxisInterval(xValues, nx, gridKindX, x, i))
        return 0.0;
    if (!(growingY && Table2DCells::InsideKeptInterval(ys, ny, y, k)) && !AxisInterval(yValues, ny, gridKindY, y, k))
        return 0.0;
    hint = {i, k};
    // i + 1 < nx and k + 1 < ny: only the rows may be short.
    if (i + 1 >= zValues.size())
        return 0.0;
    const std::vector<double>& z0 = zValues[i];
    const std::vector<double>& z1 = zValues[i + 1];
    if (k + 1 >= z0.size() || k + 1 >= z1.size())
        return 0.0;
    return Table2DCells::CellValue(xs, ys, z0.data(), z1.data(), countX, countY, i, k, x, y, tolerance);
}

bool Table2D::axisInterval(bool firstAxis, std::uint64_t count, double v, std::uint64_t& index) const
{
    return firstAxis ? AxisInterval(xValues, count, gridKindX, v, index)
                     : AxisInterval(yValues, count, gridKindY, v, index);
}

Table2DPass::Table2DPass(const Table2D& table)
    : table_(&table), xs_(table.xValues.data()), ys_(table.yValues.data()), rows_(table.zValues.data()),
      rowCount_(table.zValues.size()), nx_(std::min<std::uint64_t>(table.countX, table.xValues.size())),
      ny_(std::min<std::uint64_t>(table.countY, table.yValues.size())), countX_(table.countX), countY_(table.countY),
      tolerance_(zeroTolerance()), usable_(nx_ >= 2 && ny_ >= 2),
      growingX_(table.gridKindX == kGridLinearGrowth || table.gridKindX == kGridQuadraticGrowth),
      growingY_(table.gridKindY == kGridLinearGrowth || table.gridKindY == kGridQuadraticGrowth),
      rowsWhole_(rowCount_ >= nx_)
{
    // The shortest row, found without a test and branch a row: a pass is set up at every evaluation of the tire
    // models, whose tables' rows are all whole, so the scan that stopped at the first short row went through
    // them all anyway.
    if (!rowsWhole_)
        return;
    std::uint64_t shortest = ~std::uint64_t{0};
#pragma GCC unroll 4
    for (std::uint64_t i = 0; i < nx_; ++i)
        shortest = std::min<std::uint64_t>(shortest, rows_[i].size());
    rowsWhole_ = shortest >= ny_;
}

void Table2D::invertAlongAxis(bool alongFirst, const Table2D& source)
{
    Table1D work;
    if (alongFirst) {
        countY = source.countY;
        yValues = source.yValues;
        gridKindY = source.gridKindY;
    } else {
        countX = source.countX;
        xValues = source.xValues;
        gridKindX = source.gridKindX;
    }
    const std::uint64_t nx = std::min<std::uint64_t>(countX, xValues.size());
    const std::uint64_t ny = std::min<std::uint64_t>(countY, yValues.size());
    zValues.resize(nx);
    for (auto& row : zValues)
        row.resize(ny);
    const std::uint64_t lines = alongFirst ? ny : nx;
    for (std::uint64_t line = 0; line < lines; ++line) {
        // The source's line as a one-argument table, then inverted.
        if (alongFirst) {
            const std::uint64_t n = std::min<std::uint64_t>(
                {source.countX, source.xValues.size(), static_cast<std::uint64_t>(source.zValues.size())});
            work.xValues.assign(source.xValues.begin(), source.xValues.begin() + static_cast<long>(n));
            work.yValues.resize(n);
            for (std::uint64_t i = 0; i < n; ++i)
                work.yValues[i] = line < source.zValues[i].size() ? source.zValues[i][line] : 0.0;
            work.pointCount = n;
        } else {
            const std::vector<double> empty;
            const std::vector<double>& row = line < source.zValues.size() ? source.zValues[line] : empty;
            const std::uint64_t n =
                std::min<std::uint64_t>({source.countY, source.yValues.size(), static_cast<std::uint64_t>(row.size())});
            work.xValues.assign(source.yValues.begin(), source.yValues.begin() + static_cast<long>(n));
            work.yValues.assign(row.begin(), row.begin() + static_cast<long>(n));
            work.pointCount = n;
        }
        work.gridKind = kGridIrregular;
        work.closedFormSearch = false;
        work.makeInverse(work);
        if (alongFirst) {
            for (std::uint64_t i = 0; i < nx; ++i)
                zValues[i][line] = work.value(xValues[i]);
        } else {
            for (std::uint64_t j = 0; j < ny; ++j)
                zValues[line][j] = work.value(yValues[j]);
        }
    }
}

void Table2D::composeAlongAxis(bool alongFirst, const Table2D& f, const Table2D& g)
{
    const Table2D inner = g;  // this table may be g itself
    countX = inner.countX;
    countY = inner.countY;
    xValues = inner.xValues;
    yValues = inner.yValues;
    gridKindX = inner.gridKindX;
    gridKindY = inner.gridKindY;
    const std::uint64_t nx = std::min<std::uint64_t>(countX, xValues.size());
    const std::uint64_t ny = std::min<std::uint64_t>(countY, yValues.size());
    zValues.resize(nx);
    for (std::uint64_t i = 0; i < nx; ++i) {
        zValues[i].resize(ny);
        for (std::uint64_t j = 0; j < ny; ++j) {
            const double inside = inner.value(xValues[i], yValues[j]);
            zValues[i][j] = alongFirst ? f.value(inside, yValues[j]) : f.value(xValues[i], inside);
        }
    }
}

namespace {

// One line of values v at arguments t, made strictly monotone in place; false on a break at the second value
// that nothing after it bridges.
template <class Value, class Argument>
bool MonotoneLine(std::uint64_t n, Value v, Argument t, bool increasing)
{
    const auto ordered = [increasing](double before, double after) {
        return increasing ? after > before : after < before;
    };
    for (std::uint64_t k = 1; k < n; ++k) {
        if (ordered(v(k - 1), v(k)))
            continue;
        std::uint64_t l = k + 1;
        while (l < n && !ordered(v(k - 1), v(l)))
            ++l;
        if (l < n) {
            for (std::uint64_t m = k; m < l; ++m)
                v(m) = linearInterpolate(t(k - 1), t(l), v(k - 1), v(l), t(m));
        } else if (k == 1) {
            return false;
        } else {
            const double t0 = t(k - 2), t1 = t(k - 1), v0 = v(k - 2), v1 = v(k - 1);
            for (std::uint64_t m = k; m < n; ++m)
                v(m) = linearInterpolate(t0, t1, v0, v1, t(m));
        }
    }
    return true;
}

}  // namespace

bool Table2D::makeMonotone(bool alongFirst, bool increasing)
{
    const std::uint64_t nx = std::min<std::uint64_t>({countX, xValues.size(), zValues.size()});
    const std::uint64_t ny = std::min<std::uint64_t>(countY, yValues.size());
    if (alongFirst) {
        for (std::uint64_t j = 0; j < ny; ++j) {
            std::uint64_t n = nx;
            for (std::uint64_t i = 0; i < nx; ++i)
                if (zValues[i].size() <= j)
                    n = std::min(n, i);
            auto v = [&](std::uint64_t i) -> double& { return zValues[i][j]; };
            auto t = [&](std::uint64_t i) { return xValues[i]; };
            if (!MonotoneLine(n, v, t, increasing))
                return false;
        }
    } else {
        for (std::uint64_t i = 0; i < nx; ++i) {
            const std::uint64_t n = std::min<std::uint64_t>(ny, zValues[i].size());
            auto v = [&](std::uint64_t j) -> double& { return zValues[i][j]; };
            auto t = [&](std::uint64_t j) { return yValues[j]; };
            if (!MonotoneLine(n, v, t, increasing))
                return false;
        }
    }
    return true;
}

void Table2D::clear()
{
    countX = 0;
    countY = 0;
    xValues.clear();
    yValues.clear();
    zValues.clear();
    gridKindX = kGridIrregular;
    gridKindY = kGridIrregular;
}

void UniformTable2D::clear()
{
    countX = 0;
    countY = 0;
    xValues.clear();
    yValues.clear();
    zValues.clear();
}

void UniformTable2D::setAxisGrid(bool firstAxis, double from, double to, bool byStep, double stepOrCount)
{
    if (firstAxis)
        BuildUniformAxis(xValues, countX, stepX, from, to, byStep, stepOrCount);
    else
        BuildUniformAxis(yValues, countY, stepY, from, to, byStep, stepOrCount);
}

double UniformTable2D::value(double x, double y) const
{
    const std::uint32_t nx = static_cast<std::uint32_t>(std::min<std::uint64_t>(countX, xValues.size()));
    const std::uint32_t ny = static_cast<std::uint32_t>(std::min<std::uint64_t>(countY, yValues.size()));
    if (nx < 2 || ny < 2)
        return 0.0;
    std::uint64_t i = 0, k = 0;
    if (x <= xValues[0])
        i = 0;
    else if (x >= xValues[nx - 1])
        i = nx - 2;
    else
        i = UniformIndex(x, xValues[0], stepX, nx);
    if (y <= yValues[0])
        k = 0;
    else if (y >= yValues[ny - 1])
        k = ny - 2;
    else
        k = UniformIndex(y, yValues[0], stepY, ny);
    if (!CellInside(xValues, yValues, zValues, i, k))
        return 0.0;
    return Table2DCells::CellValue(xValues.data(), yValues.data(), zValues[i].data(), zValues[i + 1].data(), countX,
                                   countY, i, k, x, y, zeroTolerance());
}
