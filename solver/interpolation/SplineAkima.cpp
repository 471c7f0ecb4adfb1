// Akima interpolations: knot slopes (and for the quintic kind second-order coefficients) estimated from
// neighbouring chord slopes, so that a changed value changes only the pieces near it.
#include "solver/interpolation/SplineData.h"

#include <vector>

using namespace spline_detail;

namespace {

// A sequence indexed from a negative first index.
struct Extended {
    long first = 0;
    std::vector<double> v;
    Extended(long from, long to) : first(from), v(static_cast<std::size_t>(to - from + 1), 0.0) {}
    double& operator[](long i) { return v[static_cast<std::size_t>(i - first)]; }
    double operator[](long i) const { return v[static_cast<std::size_t>(i - first)]; }
};

long Cyclic(long i, long period) { return ((i % period) + period) % period; }

// Estimates of the n knots from the n-1 interval quantities q (chord slopes or slope quotients) when the
// ends take their own values (lines or constants outside): knots 1 and n-2 take the mean of their two
// intervals, the end knots the given values.
std::vector<double> EstimateWithEnds(const std::vector<double>& q, double first, double last)
{
    const long n = static_cast<long>(q.size()) + 1;
    std::vector<double> out(static_cast<std::size_t>(n));
    out[0] = first;
    out[n - 1] = last;
    out[1] = (q[0] + q[1]) / 2;
    out[n - 2] = (q[n - 3] + q[n - 2]) / 2;
    for (long i = 2; i <= n - 3; ++i)
        out[i] = AkimaEstimate(q[i - 2], q[i - 1], q[i], q[i + 1]);
    return out;
}

// Estimates over one period: the n-1 interval quantities repeat cyclically.
std::vector<double> EstimatePeriodic(const std::vector<double>& q)
{
    const long intervals = static_cast<long>(q.size());
    const long n = intervals + 1;
    std::vector<double> out(static_cast<std::size_t>(n));
    auto at = [&](long i) { return q[static_cast<std::size_t>(Cyclic(i, intervals))]; };
    for (long i = 0; i < n; ++i)
        out[i] = AkimaEstimate(at(i - 2), at(i - 1), at(i), at(i + 1));
    return out;
}

// Akima's own end extension: two more chord slopes at each end continue the differences linearly.
std::vector<double> EstimateExtended(const std::vector<double>& d)
{
    const long n = static_cast<long>(d.size()) + 1;
    Extended e(-2, n);
    for (long i = 0; i <= n - 2; ++i)
        e[i] = d[i];
    e[-1] = 2 * e[0] - e[1];
    e[-2] = 2 * e[-1] - e[0];
    e[n - 1] = 2 * e[n - 2] - e[n - 3];
    e[n] = 2 * e[n - 1] - e[n - 2];
    std::vector<double> out(static_cast<std::size_t>(n));
    for (long i = 0; i < n; ++i)
        out[i] = AkimaEstimate(e[i - 2], e[i - 1], e[i], e[i + 1]);
    return out;
}

// Half the slope quotient of an interval, an estimate of the second-order coefficient (half the second
// derivative) in it. The weighted estimate is homogeneous in its four quantities, so the estimate at a knot
// from these halves is the second-order coefficient there, the one the quintic pieces take as coef2: estimated
// from the whole quotients, the pieces would bend twice as much at the knots as the data (a parabola would
// come out with twice its curvature at every knot and half of it between).
double HalfSlopeQuotient(double slopeBefore, double slopeAfter, double length)
{
    return (slopeAfter - slopeBefore) / length * 0.5;
}

std::vector<double> ColumnOf(const Eigen::MatrixXd& m, Eigen::Index j)
{
    return std::vector<double>(m.col(j).data(), m.col(j).data() + m.rows());
}

std::vector<double> KnotSlopes(const std::vector<double>& d, int ky)
{
    const std::size_t last = d.size() - 1;
    switch (ky) {
    case 0: return EstimatePeriodic(d);
    case 1: return EstimateExtended(d);
    case 2: return EstimateWithEnds(d, d[0], d[last]);
    default: return EstimateWithEnds(d, 0.0, 0.0);
    }
}

// Slopes and second-order coefficients of one row with the table continued by four ghost intervals at each
// end, whose chord slopes carry the third divided differences of the end points on as a straight line.
void GhostEstimates(const Eigen::VectorXd& xs, const std::vector<double>& d, std::vector<double>& s,
                    std::vector<double>& c)
{
    const long n = static_cast<long>(xs.size());
    Extended X(-4, n + 3);
    for (long i = 0; i < n; ++i)
        X[i] = xs(i);
    const double P = xs(4) - xs(0);
    for (long i = 0; i < 4; ++i)
        X[i - 4] = xs(i) - P;
    const double Q = xs(n - 1) - xs(n - 5);
    for (long i = 0; i < 4; ++i)
        X[n + i] = xs(n - 4 + i) + Q;

    Extended delta(-4, n + 2), D2(-4, n + 1), D3(-4, n);
    for (long i = 0; i <= n - 2; ++i)
        delta[i] = d[i];
    auto second = [&](long k) { D2[k] = (delta[k + 1] - delta[k]) / (X[k + 2] - X[k]); };
    auto third = [&](long k) { D3[k] = (D2[k + 1] - D2[k]) / (X[k + 3] - X[k]); };
    for (long k = 0; k <= 2; ++k)
        second(k);
    third(0);
    third(1);
    for (long k = n - 5; k <= n - 3; ++k)
        second(k);
    third(n - 5);
    third(n - 4);
    for (long k = -1; k >= -4; --k) {
        D3[k] = 2 * D3[k + 1] - D3[k + 2];
        D2[k] = D2[k + 1] - (X[k + 3] - X[k]) * D3[k];
        delta[k] = delta[k + 1] - (X[k + 2] - X[k]) * D2[k];
    }
    for (long k = n - 3; k <= n; ++k) {
        D3[k] = 2 * D3[k - 1] - D3[k - 2];
        D2[k + 1] = D2[k] + (X[k + 3] - X[k]) * D3[k];
        delta[k + 2] = delta[k + 1] + (X[k + 3] - X[k + 1]) * D2[k + 1];
    }
    Extended slope(-2, n + 1);
    for (long i = -2; i <= n + 1; ++i)
        slope[i] = AkimaEstimate(delta[i - 2], delta[i - 1], delta[i], delta[i + 1]);
    Extended e(-2, n);
    for (long k = -2; k <= n; ++k)
        e[k] = HalfSlopeQuotient(slope[k], slope[k + 1], X[k + 1] - X[k]);
    s.assign(static_cast<std::size_t>(n), 0.0);
    c.assign(static_cast<std::size_t>(n), 0.0);
    for (long i = 0; i < n; ++i) {
        s[i] = slope[i];
        c[i] = AkimaEstimate(e[i - 2], e[i - 1], e[i], e[i + 1]);
    }
}

}  // namespace

bool PrepareAkimaC1(const std::vector<double>& x, const InterpolationRows& rows, int ky, SplineData<1>& data)
{
    if (!KnotsUsable(x, rows, 3))
        return false;
    const TableView t = MakeTableView(x, rows);
    if (t.y.cols() == 0)
        return StartWithoutRows(data, t);
    const Eigen::Index n = t.x.size();
    Eigen::MatrixXd s(n, t.y.cols());
    for (Eigen::Index j = 0; j < t.y.cols(); ++j) {
        const std::vector<double> slopes = KnotSlopes(ColumnOf(t.delta, j), ky);
        s.col(j) = Eigen::Map<const Eigen::VectorXd>(slopes.data(), n);
    }
    StartData(data, t);
    FillHermiteCubic(data, t, s);
    return true;
}

bool PrepareAkimaC2(const std::vector<double>& x, const InterpolationRows& rows, int ky, SplineData<3>& data)
{
    if (!KnotsUsable(x, rows, 5))
        return false;
    const TableView t = MakeTableView(x, rows);
    if (t.y.cols() == 0)
        return StartWithoutRows(data, t);
    const Eigen::Index n = t.x.size();
    const Eigen::Index m = t.y.cols();
    StartData(data, t);
    std::vector<double> s, c, e(static_cast<std::size_t>(n - 1));
    for (Eigen::Index j = 0; j < m; ++j) {
        const std::vector<double> d = ColumnOf(t.delta, j);
        if (ky == 1) {
            GhostEstimates(t.x, d, s, c);
        } else {
            s = KnotSlopes(d, ky);
            for (Eigen::Index i = 0; i + 1 < n; ++i)
                e[i] = HalfSlopeQuotient(s[i], s[i + 1], t.h(i));
            c = ky == 0 ? EstimatePeriodic(e) : EstimateWithEnds(e, 0.0, 0.0);
        }
        for (Eigen::Index i = 0; i + 1 < n; ++i) {
            const double h = t.h(i);
            const double di = d[i];
            data.coef[1](i, j) = s[i];
            data.coef[2](i, j) = c[i];
            data.coef[3](i, j) = (10 * di - 6 * s[i] - 4 * s[i + 1] + (c[i + 1] - 3 * c[i]) * h) / (h * h);
            data.coef[4](i, j) = (8 * s[i] + 7 * s[i + 1] - 15 * di + (3 * c[i] - 2 * c[i + 1]) * h) / (h * h * h);
            data.coef[5](i, j) = (6 * di - 3 * (s[i] + s[i + 1]) + (c[i + 1] - c[i]) * h) / (h * h * h * h);
        }
    }
    return true;
}
