/*
 * Looks up, smooths, inverts, sorts and integrates a table of points joined by straight lines.
 * Look-ups and integrals meet in valueOver, which chooses an interval and interpolates there; an
 * integral samples it at three Gauss nodes and hands the interval found at one node to the next.
 * The grid kind and the two search flags decide how valueOver searches, so they have to agree with
 * the arguments whenever these change. Counts are first limited to what both vectors hold, and
 * tables with fewer than two points are dealt with before valueOver is reached.
 */
#include "solver/interpolation/Table1D.h"

#include "base/CalcSettings.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// An absolute distance, used both for offsets from the chord in smoothing and for the gap between
// neighbouring arguments in duplicate removal.
constexpr double kDeadZone = 1e-8;
// std::sqrt(3.0 / 5.0), to the bit.
constexpr double kGaussNode = 0.7745966692414834;

bool withinZero(double d) { return std::abs(d) <= zeroTolerance(); }

}  // namespace

void Table1D::clear()
{
    pointCount = 0;
    xValues.clear();
    yValues.clear();
    gridKind = kGridIrregular;
    closedFormSearch = true;
    strictlyIncreasing = false;
}

void Table1D::setGrid(double from, double to, double firstStep, bool linearGrowth)
{
    closedFormSearch = true;
    // Written as a negation so that NaN bounds are refused too; the arguments and the grid kind
    // then stay as they were.
    if (!(from < to))
        return;
    buildGrowingGrid(xValues, pointCount, from, to, firstStep, linearGrowth);
    gridKind = linearGrowth ? kGridLinearGrowth : kGridQuadraticGrowth;
}

double Table1D::value(double x) const
{
    const std::uint64_t n = usableCount();
    if (n == 0)
        return 0.0;
    // A single point acts as a constant, since valueOver needs a second one to form an interval.
    if (n == 1)
        return yValues[0];
    std::uint64_t interval = 0;
    return valueOver(x, n, zeroTolerance(), interval);
}

// Inlined into the look-ups and the integrals, which call it once per node.
[[gnu::always_inline]] inline double Table1D::valueOver(double x, std::uint64_t n, double tolerance,
                                                        std::uint64_t& interval) const
{
    const double* const xs = xValues.data();
    const double* const ys = yValues.data();
    std::uint64_t i = 0;
    // Arguments outside the axis select an end interval and are not clamped: the line is extended.
    // Points (0, 0) and (1, 2) give 4 at x = 2.
    if (x <= xs[0]) {
        i = 0;
    } else if (x >= xs[n - 1]) {
        i = n - 2;
    } else if (closedFormSearch && (gridKind == kGridLinearGrowth || gridKind == kGridQuadraticGrowth)) {
        i = growingGridInterval(gridKind, xs[0], xs[1], x, n);
    } else if (strictlyIncreasing && x > xs[0] && x < xs[n - 1]) {
        // Inside the axis (so not NaN) exactly one interval holds x: the one the plain search finds.
        i = interval < n - 1 ? interval : n - 2;
        // The start was limited to n - 2 because the caller's interval may exceed this table.
        // Intervals are closed on the left: on 0, 1, 2, 3, 4 a walk from interval 0 stops at 2 for
        // both x = 2 and x = 2.5.
        while (i > 0 && x < xs[i])
            --i;
        while (i + 2 < n && x >= xs[i + 1])
            ++i;
    } else {
        // Without an interval (unsorted arguments, NaN) the first interval is used.
        for (std::uint64_t k = 0; k + 1 < n; ++k) {
            if (xs[k] <= x && x < xs[k + 1]) {
                i = k;
                break;
            }
        }
    }
    interval = i;
    // Besides returning the stored value at a point, this avoids 0 / 0 when x sits on two
    // coinciding arguments.
    if (std::abs(x - xs[i]) <= tolerance)
        return ys[i];
    return ys[i] + (ys[i + 1] - ys[i]) * (x - xs[i]) / (xs[i + 1] - xs[i]);
}

void Table1D::smooth(std::uint64_t maxPasses, double factor)
{
    // Stops early once a pass treats no point. A factor of 0 still reports treated points, so it
    // runs through all passes.
    for (std::uint64_t pass = 0; pass < maxPasses; ++pass) {
        bool changed = false;
        smoothPass(factor, changed, 0.0);
        if (!changed)
            break;
    }
}

void Table1D::smoothPass(double factor, bool& changed, double threshold)
{
    changed = false;
    const std::uint64_t n = usableCount();
    if (n < 3)
        return;
    // Offsets are taken for the whole table before any value moves, so the result of a pass does
    // not depend on the order in which its runs are treated.
    std::vector<double> predicted(n, 0.0), offset(n, 0.0);
    std::vector<int> sign(n, 0);
    for (std::uint64_t k = 1; k + 1 < n; ++k) {
        // Height at this argument of the chord joining the two neighbours. For (0, 0), (1, 3), (2,
        // 0) it is 0 and the offset 3; a factor of 0.5 then lowers the middle value to 1.5.
        predicted[k] = yValues[k - 1] + (yValues[k + 1] - yValues[k - 1]) * (xValues[k] - xValues[k - 1]) /
                                            (xValues[k + 1] - xValues[k - 1]);
        offset[k] = yValues[k] - predicted[k];
        if (withinZero(offset[k]) || std::abs(offset[k]) <= kDeadZone)
            sign[k] = 0;
        else
            sign[k] = offset[k] > 0 ? 1 : -1;
    }
    std::uint64_t start = 1;
    while (start + 1 < n) {
        std::uint64_t end = start;
        // A run is a stretch of inner points on the same side of their chords. The bound keeps end
        // at n - 2 or below, so the first and last points never move.
        while (end + 2 < n && sign[end + 1] == sign[start])
            ++end;
        // Longer runs count as the curve's shape and stay: x * x at six evenly spaced points lies
        // below its chords at all four inner points and is left alone.
        if (sign[start] != 0 && end - start + 1 <= 3) {
            for (std::uint64_t k = start; k <= end; ++k) {
                if (std::abs(predicted[k] - yValues[k]) > threshold) {
                    yValues[k] += (predicted[k] - yValues[k]) * factor;
                    changed = true;
                }
            }
        }
        start = end + 1;
    }
}

void Table1D::makeInverse(const Table1D& original)
{
    const Table1D other = original;  // the table may be inverted in place
    const std::uint64_t n = other.usableCount();
    xValues.assign(other.yValues.begin(), other.yValues.begin() + static_cast<long>(n));
    yValues.assign(other.xValues.begin(), other.xValues.begin() + static_cast<long>(n));
    // The sort below reads the count through usableCount, so it has to be set by now.
    pointCount = n;
    // With an irregular kind valueOver does not consult closedFormSearch, so that flag needs no
    // change here.
    gridKind = kGridIrregular;
    strictlyIncreasing = false;
    sortByArgument();
    if (n == 0)
        return;
    std::vector<double> xs{xValues[0]}, ys{yValues[0]};
    double reference = xValues[0];
    const double tolerance = geomZeroTolerance();
    for (std::uint64_t k = 1; k < n; ++k) {
        // The distance is measured from the last point kept, not from the one before. With
        // tolerance t, arguments 0, 0.6t and 1.2t keep the first and the third. Of a close group
        // the first in sorted order survives.
        if (std::abs(xValues[k] - reference) <= tolerance)
            continue;
        reference = xValues[k];
        xs.push_back(xValues[k]);
        ys.push_back(yValues[k]);
    }
    xValues = std::move(xs);
    yValues = std::move(ys);
    pointCount = xValues.size();
}

void Table1D::removeDuplicateArgs()
{
    const std::uint64_t n = usableCount();
    // Cutting both vectors to the usable length lets the vector size serve as the count during the
    // removal.
    xValues.resize(n);
    yValues.resize(n);
    std::uint64_t k = 0;
    while (k + 1 < xValues.size()) {
        const double d = xValues[k] - xValues[k + 1];
        // Only neighbours are compared, so equal arguments that stand apart in an unsorted table
        // remain. The earlier point of a close pair goes and k stays put, because the next point
        // has moved into its place; a chain of close points thus shrinks to its last.
        if (d >= -kDeadZone && d <= kDeadZone) {
            xValues.erase(xValues.begin() + static_cast<long>(k));
            yValues.erase(yValues.begin() + static_cast<long>(k));
        } else {
            ++k;
        }
    }
    pointCount = xValues.size();
    strictlyIncreasing = false;
}

void Table1D::sortByArgument()
{
    const std::uint64_t n = usableCount();
    // An axis already in order returns here with its grid kind and search flags intact, so a
    // growing grid keeps its closed-form search.
    if (std::is_sorted(xValues.begin(), xValues.begin() + static_cast<long>(n)))
        return;
    std::vector<std::uint64_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    // Sorting indices lets both vectors follow one permutation; being stable, it leaves points
    // with equal arguments in their former order.
    std::stable_sort(order.begin(), order.end(), [&](auto a, auto b) { return xValues[a] < xValues[b]; });
    std::vector<double> xs(n), ys(n);
    for (std::uint64_t k = 0; k < n; ++k) {
        xs[k] = xValues[order[k]];
        ys[k] = yValues[order[k]];
    }
    // Only the usable points are written back; entries beyond them keep their places.
    std::copy(xs.begin(), xs.end(), xValues.begin());
    std::copy(ys.begin(), ys.end(), yValues.begin());
    gridKind = kGridIrregular;
    strictlyIncreasing = false;
}

// Places the three nodes symmetrically about the middle of the span: from 0 to 2, h is 1 and they
// lie near 0.225, 1 and 1.775. If to is below from, h is negative and the integral changes sign.
[[gnu::always_inline]] inline Table1D::GaussNodes
Table1D::gaussNodesOver(double to, double from, std::uint64_t n, double tolerance, std::uint64_t& interval) const
{
    const double node = kGaussNode;
    const double h = (to - from) / 2;
    GaussNodes g{h, {from + (1 - node) * h, from + h, from + (1 + node) * h}, {0.0, 0.0, 0.0}};
    for (int k = 0; k < 3; ++k)
        g.values[k] = valueOver(g.xs[k], n, tolerance, interval);
    return g;
}

[[gnu::always_inline]] inline Table1D::GaussNodes Table1D::gaussNodes(double to, double from,
                                                                      std::uint64_t& interval) const
{
    const std::uint64_t n = usableCount();
    if (n > 1)
        return gaussNodesOver(to, from, n, zeroTolerance(), interval);
    const double node = kGaussNode;
    const double h = (to - from) / 2;
    // The node positions are needed even without an interpolation, because the x and x * x weights
    // read them. The values stay 0 for an empty table.
    GaussNodes g{h, {from + (1 - node) * h, from + h, from + (1 + node) * h}, {0.0, 0.0, 0.0}};
    if (n == 1)
        g.values[0] = g.values[1] = g.values[2] = yValues[0];
    return g;
}

namespace {

// The weights add up to 2, so multiplying by the half length gives the whole span: a constant 3
// over [0, 2] yields 6. Within one table interval even the x * x integral is exact, its integrand
// being a cubic; a table point inside the span makes the result approximate.
constexpr double kGaussWeights[3] = {5.0 / 9.0, 8.0 / 9.0, 5.0 / 9.0};

// h times the weighted sum of f times weight(x) over the nodes, summed from the first.
template <class Weight>
double GaussSum(const double h, const double (&xs)[3], const double (&values)[3], Weight weight)
{
    double sum = 0;
    for (int k = 0; k < 3; ++k)
        sum += kGaussWeights[k] * values[k] * weight(xs[k]);
    return h * sum;
}

double One(double) { return 1.0; }
double Identity(double x) { return x; }
double Square(double x) { return x * x; }

}  // namespace

// Flattened: the tire's contact patch integrates its width table over every bristle.
[[gnu::flatten]] double Table1D::integral(double to, double from, double& out) const
{
    std::uint64_t interval = 0;
    const GaussNodes g = gaussNodes(to, from, interval);
    return out = GaussSum(g.h, g.xs, g.values, One);
}

[[gnu::flatten]] double Table1D::integral(double to, double from, double& out, std::uint64_t& interval) const
{
    // The caller's interval is both the starting point and the result, so it should be passed on
    // unchanged to the next span.
    const GaussNodes g = gaussNodes(to, from, interval);
    return out = GaussSum(g.h, g.xs, g.values, One);
}

[[gnu::flatten]] void Table1D::integrals(std::size_t count, const double* to, const double* from, double* out,
                                         std::uint64_t& interval) const
{
    const std::uint64_t n = usableCount();
    // valueOver reads a second point, so short tables take the single-span route, which supplies a
    // constant or zero.
    if (n < 2) {
        for (std::size_t s = 0; s < count; ++s)
            integral(to[s], from[s], out[s], interval);
        return;
    }
    const double tolerance = zeroTolerance();
    for (std::size_t s = 0; s < count; ++s) {
        // The interval carries over from span to span, so spans listed in order along the axis
        // keep the walks short.
        const GaussNodes g = gaussNodesOver(to[s], from[s], n, tolerance, interval);
        out[s] = GaussSum(g.h, g.xs, g.values, One);
    }
}

[[gnu::flatten]] double Table1D::integralTimesX(double to, double from, double& out) const
{
    std::uint64_t interval = 0;
    const GaussNodes g = gaussNodes(to, from, interval);
    // Only f is interpolated; the factor x is taken exactly at each node.
    return out = GaussSum(g.h, g.xs, g.values, Identity);
}

[[gnu::flatten]] double Table1D::integralTimesXSquared(double to, double from, double& out) const
{
    std::uint64_t interval = 0;
    const GaussNodes g = gaussNodes(to, from, interval);
    return out = GaussSum(g.h, g.xs, g.values, Square);
}

[[gnu::flatten]] void Table1D::moments(double to, double from, double& i0, double& i1, double& i2) const
{
    std::uint64_t interval = 0;
    // All three sums share these nodes. A table that is 1 throughout gives 2, 2 and 8/3 over [0,
    // 2].
    const GaussNodes g = gaussNodes(to, from, interval);
    i0 = GaussSum(g.h, g.xs, g.values, One);
    i1 = GaussSum(g.h, g.xs, g.values, Identity);
    i2 = GaussSum(g.h, g.xs, g.values, Square);
}
