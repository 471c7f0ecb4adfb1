// Cubic splines with a continuous second derivative; the two end conditions follow the extrapolation kind.
#include "solver/interpolation/SplineData.h"

using namespace spline_detail;

namespace {

// Slopes with the third derivative continuous at the second and the last but one knot.
Eigen::MatrixXd NotAKnotSlopes(const TableView& t)
{
    const Eigen::Index n = t.x.size();
    const Eigen::Index m = t.y.cols();
    const Eigen::Index size = n - 2;  // unknowns s_1 .. s_{n-2}
    Eigen::VectorXd l = Eigen::VectorXd::Zero(size), a(size), u = Eigen::VectorXd::Zero(size);
    Eigen::MatrixXd b(size, m);
    const auto& h = t.h;
    const auto& d = t.delta;
    for (Eigen::Index i = 1; i <= n - 2; ++i) {
        const Eigen::Index r = i - 1;
        // Equal second derivatives on both sides of knot i give this row. The shorter interval
        // weighs more: lengths 1 and 3 make lambda 0.25, so the left neighbour gets 0.75 and the
        // right one 0.25.
        const double lambda = h(i - 1) / (h(i - 1) + h(i));
        l(r) = 1 - lambda;
        a(r) = 2;
        u(r) = lambda;
        b.row(r) = 3 * ((1 - lambda) * d.row(i - 1) + lambda * d.row(i));
    }
    // The first row is replaced by one with s_0 eliminated through the end condition. For x
    // squared at 0, 1, 2, 3 it reads 2 * s_1 + s_2 = 0.5 * 1 + 2.5 * 3 = 8, met by the slopes 2
    // and 4.
    const double r0 = h(0) / h(1);
    const double lambda1 = h(0) / (h(0) + h(1));
    a(0) = 1 + r0;
    u(0) = r0;
    l(0) = 0;
    b.row(0) = (1 - lambda1) * d.row(0) + lambda1 * d.row(1) + 2 * r0 * d.row(1);
    // Mirror image of the first row, with s_{n-1} eliminated. With at least four points the two
    // replaced rows are different ones.
    const double rn = h(n - 2) / h(n - 3);
    const double lambdaN = h(n - 3) / (h(n - 3) + h(n - 2));
    l(size - 1) = rn;
    a(size - 1) = 1 + rn;
    u(size - 1) = 0;
    b.row(size - 1) = (1 - lambdaN) * d.row(n - 3) + lambdaN * d.row(n - 2) + 2 * rn * d.row(n - 3);
    SolveTridiagonal(l, a, u, b);

    Eigen::MatrixXd s(n, m);
    s.middleRows(1, size) = b;
    const double r2 = r0 * r0;
    // Recovers the eliminated slope from equal third derivatives in the first two intervals; in
    // the same example 4 + 2 * (1 - 3) = 0. It needs the solved s_1 and s_2.
    s.row(0) = r2 * s.row(2) + 2 * (d.row(0) - r2 * d.row(1)) - (1 - r2) * s.row(1);
    const double R2 = rn * rn;
    s.row(n - 1) = R2 * s.row(n - 3) + 2 * (d.row(n - 2) - R2 * d.row(n - 3)) - (1 - R2) * s.row(n - 2);
    return s;
}

// Slopes with both end slopes given: the chord slopes of the end intervals, or zero.
Eigen::MatrixXd ClampedSlopes(const TableView& t, bool chordEnds)
{
    const Eigen::Index n = t.x.size();
    const Eigen::Index m = t.y.cols();
    Eigen::VectorXd l = Eigen::VectorXd::Zero(n), a = Eigen::VectorXd::Constant(n, 2.0), u = Eigen::VectorXd::Zero(n);
    Eigen::MatrixXd b(n, m);
    for (Eigen::Index i = 1; i <= n - 2; ++i) {
        const double lambda = t.h(i - 1) / (t.h(i - 1) + t.h(i));
        l(i) = 1 - lambda;
        u(i) = lambda;
        b.row(i) = 3 * ((1 - lambda) * t.delta.row(i - 1) + lambda * t.delta.row(i));
    }
    // The end rows have diagonal 2 and no neighbour, so they fix the end slopes to the chord slope
    // or to zero. These are the slopes of the straight or constant extension, so the first
    // derivative stays continuous at the ends.
    if (chordEnds) {
        b.row(0) = 2 * t.delta.row(0);
        b.row(n - 1) = 2 * t.delta.row(n - 2);
    } else {
        b.row(0).setZero();
        b.row(n - 1).setZero();
    }
    SolveTridiagonal(l, a, u, b);
    return b;
}

// One period: s_{n-1} = s_0 and knot 0 joins its cyclic neighbours x_{n-2} and x_1. The cyclic system is
// solved by bordering with s_0.
Eigen::MatrixXd PeriodicSlopes(const TableView& t)
{
    const Eigen::Index n = t.x.size();
    const Eigen::Index m = t.y.cols();
    const Eigen::Index size = n - 2;  // s_1 .. s_{n-2}
    Eigen::VectorXd l = Eigen::VectorXd::Zero(size), a = Eigen::VectorXd::Constant(size, 2.0),
                    u = Eigen::VectorXd::Zero(size);
    // Each slope is a part from the data minus s_0 times a part from the extra column, so one
    // solve serves all value rows.
    Eigen::MatrixXd b = Eigen::MatrixXd::Zero(size, m + 1);  // last column: the column of s_0
    for (Eigen::Index i = 1; i <= n - 2; ++i) {
        const Eigen::Index r = i - 1;
        const double lambda = t.h(i - 1) / (t.h(i - 1) + t.h(i));
        if (r > 0)
            l(r) = 1 - lambda;
        if (r < size - 1)
            u(r) = lambda;
        b.row(r).head(m) = 3 * ((1 - lambda) * t.delta.row(i - 1) + lambda * t.delta.row(i));
    }
    // The coefficients of s_0 in the first row and of s_{n-1} = s_0 in the last, which the
    // tridiagonal matrix cannot hold.
    b(0, m) += 1 - t.h(0) / (t.h(0) + t.h(1));
    b(size - 1, m) += t.h(n - 3) / (t.h(n - 3) + t.h(n - 2));
    SolveTridiagonal(l, a, u, b);

    const double mu = t.h(n - 2) / (t.h(n - 2) + t.h(0));
    Eigen::MatrixXd s(n, m);
    // Putting s_1 and s_{n-2} into the equation of knot 0 leaves s_0 alone. The extra column's
    // entries stay below one half, so the denominator stays above 1.5.
    const double denominator = 2 - mu * b(0, m) - (1 - mu) * b(size - 1, m);
    for (Eigen::Index j = 0; j < m; ++j) {
        const double b0 = 3 * ((1 - mu) * t.delta(n - 2, j) + mu * t.delta(0, j));
        const double s0 = (b0 - mu * b(0, j) - (1 - mu) * b(size - 1, j)) / denominator;
        s(0, j) = s0;
        for (Eigen::Index i = 1; i <= n - 2; ++i)
            s(i, j) = b(i - 1, j) - b(i - 1, m) * s0;
        s(n - 1, j) = s0;
    }
    return s;
}

}  // namespace

bool PrepareCubicC2(const std::vector<double>& x, const InterpolationRows& rows, int ky, SplineData<1>& data)
{
    // Four points leave at least two inner unknowns, which the separate first and last rows of the
    // not-a-knot and periodic systems need.
    if (!KnotsUsable(x, rows, 4))
        return false;
    const TableView t = MakeTableView(x, rows);
    if (t.y.cols() == 0)
        return StartWithoutRows(data, t);
    Eigen::MatrixXd s;
    switch (ky) {
    case 0: s = PeriodicSlopes(t); break;
    case 1: s = NotAKnotSlopes(t); break;
    case 2: s = ClampedSlopes(t, true); break;
    default: s = ClampedSlopes(t, false); break;
    }
    // Sizes the coefficient matrices, so it has to come before the pieces are filled.
    StartData(data, t);
    FillHermiteCubic(data, t, s);
    return true;
}
