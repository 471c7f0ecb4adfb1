// Rules shared by every spline kind: the interval search, the extrapolation data, the table checks, the
// tridiagonal solver, the cubic Hermite pieces and the chord kind.
#include "solver/interpolation/SplineData.h"

#include <algorithm>
#include <cmath>

// lower_bound finds the first knot not less than x, so an inner knot belongs to the interval on
// its left: with knots 0, 1, 2 the argument 1 gives index 1 and interval 0. Arguments beyond the
// ends get the end intervals. At least two knots are needed, or n - 2 turns negative before the
// cast.
std::size_t LocateInterval(const Eigen::VectorXd& knots, double x)
{
    const Eigen::Index n = knots.size();
    if (x <= knots(0))
        return 0;
    if (x >= knots(n - 1))
        return static_cast<std::size_t>(n - 2);
    const double* first = knots.data();
    const double* k = std::lower_bound(first, first + n, x);
    const std::size_t index = static_cast<std::size_t>(k - first);
    // With sorted knots only a NaN arrives here with index 0, because it fails both end tests;
    // subtracting 1 would wrap the unsigned index.
    return index == 0 ? 0 : index - 1;
}

void ExtrapolationEnds::PrepareEnds(const Eigen::MatrixXd& values, const Eigen::VectorXd& knots)
{
    const Eigen::Index n = knots.size();
    rowCount = values.cols();
    leftArgument = knots(0);
    rightArgument = knots(n - 1);
    if (rowCount == 0) {
        // No rows: nothing to take, and a row of the empty matrix would start from a null pointer.
        leftValues.resize(0);
        rightValues.resize(0);
        return;
    }
    leftValues = values.row(0).transpose();
    rightValues = values.row(n - 1).transpose();
}

void ExtrapolationData<2>::Prepare(const Eigen::MatrixXd& values, const Eigen::VectorXd& knots)
{
    // Must come first: it sets the row count and the end arguments that the slopes below divide
    // by.
    PrepareEnds(values, knots);
    if (rowCount == 0) {
        leftSlopes.resize(0);
        rightSlopes.resize(0);
        return;
    }
    const Eigen::Index n = knots.size();
    leftSlopes = (values.row(1) - values.row(0)).transpose() / (knots(1) - leftArgument);
    rightSlopes = (values.row(n - 1) - values.row(n - 2)).transpose() / (rightArgument - knots(n - 2));
}

bool KnotsUsable(const std::vector<double>& x, const InterpolationRows& rows, std::size_t minCount)
{
    if (x.size() < minCount || x.size() < 2)
        return false;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (!std::isfinite(x[i]))
            return false;
        // Equal knots are refused as well, so every interval length later used as a divisor is
        // positive.
        if (i > 0 && !(x[i] > x[i - 1]))
            return false;
    }
    // An empty list of rows passes this test, which is why the preparation code handles tables
    // without value rows separately.
    for (const auto& row : rows)
        if (row.size() != x.size())
            return false;
    return true;
}

namespace spline_detail {

TableView MakeTableView(const std::vector<double>& x, const InterpolationRows& rows)
{
    const Eigen::Index n = static_cast<Eigen::Index>(x.size());
    const Eigen::Index m = static_cast<Eigen::Index>(rows.size());
    TableView t;
    t.x = Eigen::Map<const Eigen::VectorXd>(x.data(), n);
    // Each input row becomes a column, so one row of y holds all values at one knot.
    t.y.resize(n, m);
    for (Eigen::Index j = 0; j < m; ++j)
        t.y.col(j) = Eigen::Map<const Eigen::VectorXd>(rows[j].data(), n);
    t.h = t.x.tail(n - 1) - t.x.head(n - 1);
    t.delta.resize(n - 1, m);
    if (m == 0)
        return t;  // no rows: a row of the empty matrix would start from a null pointer
    for (Eigen::Index i = 0; i + 1 < n; ++i)
        t.delta.row(i) = (t.y.row(i + 1) - t.y.row(i)) / t.h(i);
    return t;
}

// Each piece is a cubic in the distance from its left knot, fixed by the values and slopes s at
// both ends. With h = 2, rise d = 4 and slopes 1 and 4 the coefficients are 1, 0 and 0.25: the
// rise is 2 + 0.25 * 8 = 4 and the end slope 1 + 3 * 0.25 * 4 = 4.
void FillHermiteCubic(SplineData<1>& data, const TableView& t, const Eigen::MatrixXd& s)
{
    const Eigen::Index n = t.x.size();
    for (Eigen::Index i = 0; i + 1 < n; ++i) {
        const double h = t.h(i);
        for (Eigen::Index j = 0; j < t.y.cols(); ++j) {
            const double d = t.y(i + 1, j) - t.y(i, j);
            data.coef[1](i, j) = s(i, j);
            data.coef[2](i, j) = (3 * d - 2 * h * s(i, j) - h * s(i + 1, j)) / (h * h);
            data.coef[3](i, j) = ((s(i, j) + s(i + 1, j)) * h - 2 * d) / (h * h * h);
        }
    }
}

// Elimination without row exchanges, so every pivot must stay nonzero. The diagonal is
// overwritten, hence the copy; b enters as the right-hand sides and leaves as the solution. l(0)
// and u(n - 1) are not read.
void SolveTridiagonal(Eigen::VectorXd l, Eigen::VectorXd a, const Eigen::VectorXd& u, Eigen::MatrixXd& b)
{
    const Eigen::Index n = a.size();
    for (Eigen::Index i = 1; i < n; ++i) {
        const double w = l(i) / a(i - 1);
        a(i) -= w * u(i - 1);
        b.row(i) -= w * b.row(i - 1);
    }
    b.row(n - 1) /= a(n - 1);
    for (Eigen::Index i = n - 2; i >= 0; --i)
        b.row(i) = (b.row(i) - u(i) * b.row(i + 1)) / a(i);
}

// Weighted mean of the two middle slopes, each weighted by the slope change on the opposite side.
// For 1, 1, 3, 5 the weights are 2 and 0, so the result is 1.
double AkimaEstimate(double p, double q, double r, double t)
{
    const double wq = std::abs(t - r);
    const double wr = std::abs(q - p);
    const double a = (wq * q + wr * r) / (wq + wr);
    // With p == q and r == t both weights vanish and 0 / 0 gives NaN; the plain mean replaces it.
    return std::isnan(a) ? (q + r) / 2 : a;
}

}  // namespace spline_detail

bool PrepareChords(const std::vector<double>& x, const InterpolationRows& rows, SplineData<0>& data)
{
    // A refused table leaves data untouched.
    if (!KnotsUsable(x, rows, 2))
        return false;
    const spline_detail::TableView t = spline_detail::MakeTableView(x, rows);
    spline_detail::StartData(data, t);
    data.coef[1] = t.delta;
    return true;
}
