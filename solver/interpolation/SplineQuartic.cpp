// Splines of fourth degree with continuous first to third derivatives: not-a-knot at the middle knot and one
// condition per end from the extrapolation kind, or closed over one period.
#include "solver/interpolation/SplineData.h"

#include <utility>
#include <vector>

using namespace spline_detail;

namespace {

// One equation on the knot slopes: a few (column, coefficient) entries and one right-hand side per value row.
struct SlopeRow {
    std::vector<std::pair<long, double>> entries;
    Eigen::RowVectorXd rhs;

    double At(long col) const
    {
        for (const auto& [c, v] : entries)
            if (c == col)
                return v;
        return 0.0;
    }

    // This row minus f times other, where f removes the column `eliminated` exactly.
    SlopeRow ReducedBy(const SlopeRow& other, long eliminated) const
    {
        const double f = At(eliminated) / other.At(eliminated);
        SlopeRow out{entries, rhs - f * other.rhs};
        for (const auto& [c, v] : other.entries) {
            bool found = false;
            for (auto& [oc, ov] : out.entries) {
                if (oc == c) {
                    ov -= f * v;
                    found = true;
                }
            }
            if (!found)
                out.entries.emplace_back(c, -f * v);
        }
        std::erase_if(out.entries, [eliminated](const auto& e) { return e.first == eliminated; });
        return out;
    }
};

// Interval lengths and chord slopes addressed cyclically (periodic tables) or directly.
struct Intervals {
    const TableView& t;
    long count;  // number of intervals
    bool cyclic;
    long Wrap(long i) const { return cyclic ? ((i % count) + count) % count : i; }
    double h(long i) const { return t.h(Wrap(i)); }
};

// Interval row of interval k: the third derivative continuous at x_{k+1} with the second derivative
// continuous at x_k and x_{k+1}. d holds the chord slopes of intervals k-1, k, k+1.
SlopeRow IntervalRow(const Intervals& iv, long k, const Eigen::RowVectorXd& dPrev, const Eigen::RowVectorXd& d,
                     const Eigen::RowVectorXd& dNext)
{
    const double hp = iv.h(k - 1), h = iv.h(k), hn = iv.h(k + 1);
    SlopeRow row;
    row.entries = {{iv.Wrap(k - 1), 1 / (hp * (hp + h))},
                   {iv.Wrap(k), (3 / hp + 2 / h + 1 / (h + hn)) / h},
                   {iv.Wrap(k + 1), (3 / hn + 2 / h + 1 / (hp + h)) / h},
                   {iv.Wrap(k + 2), 1 / (hn * (h + hn))}};
    row.rhs = 4 * (dPrev / (hp * (hp + h)) + (d / h) * (1 / (hp + h) + 1 / h + 1 / (h + hn)) + dNext / (hn * (h + hn)));
    return row;
}

SlopeRow IntervalRow(const Intervals& iv, long k)
{
    const auto& d = iv.t.delta;
    return IntervalRow(iv, k, d.row(iv.Wrap(k - 1)), d.row(iv.Wrap(k)), d.row(iv.Wrap(k + 1)));
}

// Not-a-knot row at knot k: the fourth derivative continuous there.
SlopeRow NotAKnotRow(const Intervals& iv, long k)
{
    const double a = iv.h(k - 1), b = iv.h(k);
    SlopeRow row;
    row.entries = {
        {k - 1, (a + b) / (a * a)}, {k, 3 * (a + b) / (a * b) + b / (a * a) + a / (b * b)}, {k + 1, (a + b) / (b * b)}};
    row.rhs = 2 * iv.t.delta.row(k - 1) * (b / a + 2) / a + 2 * iv.t.delta.row(k) * (a / b + 2) / b;
    return row;
}

SlopeRow FixedSlopeRow(long col, const Eigen::RowVectorXd& value) { return SlopeRow{{{col, 1.0}}, value}; }

Eigen::MatrixXd SolveBanded(const std::vector<SlopeRow>& rows, long size, long m)
{
    Eigen::VectorXd l = Eigen::VectorXd::Zero(size), a = Eigen::VectorXd::Zero(size), u = Eigen::VectorXd::Zero(size);
    Eigen::MatrixXd b(size, m);
    for (long r = 0; r < size; ++r) {
        l(r) = r > 0 ? rows[r].At(r - 1) : 0.0;
        a(r) = rows[r].At(r);
        u(r) = r + 1 < size ? rows[r].At(r + 1) : 0.0;
        b.row(r) = rows[r].rhs;
    }
    SolveTridiagonal(l, a, u, b);
    return b;
}

Eigen::MatrixXd OpenSlopes(const TableView& t, int ky)
{
    const long n = t.x.size();
    const long m = t.y.cols();
    const Intervals iv{t, n - 1, false};
    const long mid = (n - 1) / 2;
    std::vector<SlopeRow> rows(static_cast<std::size_t>(n));
    rows[mid] = NotAKnotRow(iv, mid);
    for (long k = mid - 1; k >= 1; --k)
        rows[k] = IntervalRow(iv, k).ReducedBy(rows[k + 1], k + 2);
    for (long k = mid; k <= n - 3; ++k)
        rows[k + 1] = IntervalRow(iv, k).ReducedBy(rows[k], k - 1);
    if (ky == 1) {
        rows[0] = NotAKnotRow(iv, 1).ReducedBy(rows[1], 2);
        rows[n - 1] = NotAKnotRow(iv, n - 2).ReducedBy(rows[n - 2], n - 3);
    } else if (ky == 2) {
        rows[0] = FixedSlopeRow(0, t.delta.row(0));
        rows[n - 1] = FixedSlopeRow(n - 1, t.delta.row(n - 2));
    } else {
        rows[0] = FixedSlopeRow(0, Eigen::RowVectorXd::Zero(m));
        rows[n - 1] = FixedSlopeRow(n - 1, Eigen::RowVectorXd::Zero(m));
    }
    return SolveBanded(rows, n, m);
}

// Slopes s_0 .. s_N of a closed table of N intervals (N odd), s_N = s_0. The cyclic system is reduced to a
// tridiagonal block with the two border variables s_{N-2} and s_{N-1}.
Eigen::MatrixXd PeriodicSlopes(const TableView& t)
{
    const long N = t.x.size() - 1;
    const long m = t.y.cols();
    const Intervals iv{t, N, true};
    const auto& d = t.delta;
    // The rows that wrap round see one value at the joint: y_0 at the end of the last interval for the row of
    // interval N-1, y_N at the start of the first interval for the row of interval 0.
    const Eigen::RowVectorXd lastToFirst = (t.y.row(0) - t.y.row(N - 1)) / t.h(N - 1);
    const Eigen::RowVectorXd endToSecond = (t.y.row(1) - t.y.row(N)) / t.h(0);
    std::vector<SlopeRow> rows(static_cast<std::size_t>(N));
    rows[0] = IntervalRow(iv, N - 1, d.row(N - 2), lastToFirst, d.row(0));
    rows[1] = IntervalRow(iv, 0, d.row(N - 1), endToSecond, d.row(1));
    for (long l = 2; l <= N - 3; ++l)
        rows[l] = IntervalRow(iv, l - 1).ReducedBy(rows[l - 1], l - 2);
    rows[N - 2] = IntervalRow(iv, N - 3).ReducedBy(rows[N - 3], N - 4);
    rows[N - 1] = IntervalRow(iv, N - 2).ReducedBy(rows[N - 2], N - 3);

    const long size = N - 2;  // the tridiagonal block in s_0 .. s_{N-3}
    Eigen::VectorXd l = Eigen::VectorXd::Zero(size), a(size), u = Eigen::VectorXd::Zero(size);
    Eigen::MatrixXd b(size, m + 2);  // right-hand sides, then the columns of s_{N-1} and s_{N-2}
    for (long r = 0; r < size; ++r) {
        l(r) = r > 0 ? rows[r].At(r - 1) : 0.0;
        a(r) = rows[r].At(r);
        u(r) = r + 1 < size ? rows[r].At(r + 1) : 0.0;
        b.row(r).head(m) = rows[r].rhs;
        b(r, m) = rows[r].At(N - 1);
        b(r, m + 1) = rows[r].At(N - 2);
    }
    SolveTridiagonal(l, a, u, b);
    const auto z1 = b.col(m);      // coefficients of s_{N-1}
    const auto z2 = b.col(m + 1);  // coefficients of s_{N-2}

    const SlopeRow& p = rows[N - 2];
    const SlopeRow& q = rows[N - 1];
    const double alpha = p.At(N - 3);
    const double a11 = p.At(N - 2) - alpha * z2(N - 3), a12 = p.At(N - 1) - alpha * z1(N - 3);
    const double eps = q.At(0);
    const double a21 = q.At(N - 2) - eps * z2(0), a22 = q.At(N - 1) - eps * z1(0);
    const double det = a11 * a22 - a12 * a21;

    Eigen::MatrixXd s(N + 1, m);
    for (long j = 0; j < m; ++j) {
        const double r1 = p.rhs(j) - alpha * b(N - 3, j);
        const double r2 = q.rhs(j) - eps * b(0, j);
        const double sA = (r1 * a22 - a12 * r2) / det;  // s_{N-2}
        const double sB = (a11 * r2 - r1 * a21) / det;  // s_{N-1}
        for (long i = 0; i < size; ++i)
            s(i, j) = b(i, j) - sA * z2(i) - sB * z1(i);
        s(N - 2, j) = sA;
        s(N - 1, j) = sB;
        s(N, j) = s(0, j);
    }
    return s;
}

// Pieces from the knot slopes: third-order coefficients from the last interval down, then the rest.
void FillQuartic(SplineData<2>& data, const TableView& t, const Eigen::MatrixXd& s)
{
    const long L = t.x.size() - 2;  // last interval
    const auto& h = t.h;
    const auto& d = t.delta;
    for (long j = 0; j < t.y.cols(); ++j) {
        double q = (4 * d(L - 1, j) / h(L - 1) + 4 * d(L, j) / h(L) - (s(L - 1, j) + 3 * s(L, j)) / h(L - 1) -
                    (3 * s(L, j) + s(L + 1, j)) / h(L)) /
                   (h(L - 1) + h(L));
        for (long i = L; i >= 0; --i) {
            if (i < L)
                q = 2 * (s(i, j) + s(i + 1, j)) / (h(i) * h(i)) - 4 * d(i, j) / (h(i) * h(i)) - q;
            const double c2 = (4 * d(i, j) - 3 * s(i, j) - s(i + 1, j) - h(i) * h(i) * q) / (2 * h(i));
            data.coef[1](i, j) = s(i, j);
            data.coef[2](i, j) = c2;
            data.coef[3](i, j) = q;
            data.coef[4](i, j) = (((d(i, j) - s(i, j)) / h(i) - c2) / h(i) - q) / h(i);
        }
    }
}

}  // namespace

bool PrepareQuarticC3(const std::vector<double>& x, const InterpolationRows& rows, int ky, SplineData<2>& data)
{
    if (!KnotsUsable(x, rows, 5))
        return false;
    if (ky != 0 || x.size() % 2 == 0) {
        const TableView t = MakeTableView(x, rows);
        if (t.y.cols() == 0)
            return StartWithoutRows(data, t);
        const Eigen::MatrixXd s = ky == 0 ? PeriodicSlopes(t) : OpenSlopes(t, ky);
        StartData(data, t);
        FillQuartic(data, t, s);
        return true;
    }
    // A closed spline needs an odd number of intervals: a knot goes into the middle of the middle interval.
    const std::size_t k = x.size() / 2;
    std::vector<double> xs(x);
    xs.insert(xs.begin() + static_cast<long>(k) + 1, (x[k] + x[k + 1]) / 2);
    InterpolationRows ys(rows);
    for (auto& row : ys)
        row.insert(row.begin() + static_cast<long>(k) + 1, (row[k] + row[k + 1]) / 2);
    const TableView t = MakeTableView(xs, ys);
    if (t.y.cols() == 0)
        return StartWithoutRows(data, t);
    const Eigen::MatrixXd s = PeriodicSlopes(t);
    StartData(data, t);
    FillQuartic(data, t, s);
    return true;
}
