// Prepared data of the interpolators: knots and piece coefficients per data kind, the data of the
// extrapolation kinds, the interval search and the preparation routines of the spline kinds.
#pragma once

#include <Eigen/Core>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

using InterpolationRows = std::vector<std::vector<double>>;

// Degree of the piece polynomials of each data kind (0 chords, 1 cubic, 2 quartic, 3 quintic).
constexpr int DataKindDegree(int dataKind) { return dataKind == 0 ? 1 : dataKind == 1 ? 3 : dataKind == 2 ? 4 : 5; }

// Data kind of each spline kind (0 chords, 1 cubic C2, 2 quartic C3, 3 Akima C1, 4 Akima C2).
constexpr int SplineDataKind(int splineKind)
{
    return splineKind == 0 ? 0 : splineKind == 2 ? 2 : splineKind == 4 ? 3 : 1;
}

// Interval i = 0 .. n-2 that holds x: 0 at or left of the first knot, n-2 at or right of the last, otherwise
// the interval that ends at the first knot not below x (an interior knot belongs to the interval before it).
std::size_t LocateInterval(const Eigen::VectorXd& knots, double x);

template <int k>
struct SplineData {
    static constexpr int degree = DataKindDegree(k);

    Eigen::VectorXd knots;
    // coef[0] has one row per knot, coef[1..degree] one row per interval; one column per value row. Piece i of
    // row j is the sum of coef[p](i, j) * t^p with t = x - knots(i).
    std::array<Eigen::MatrixXd, degree + 1> coef;
    std::int64_t rowCount = 0;

    // Value of piece i of a row at x, and of every row into out.
    double PieceValue(std::size_t i, double x, std::int64_t row) const
    {
        const double t = x - knots(static_cast<Eigen::Index>(i));
        double r = 0;
        for (int p = degree; p >= 0; --p)
            r = r * t + coef[p](static_cast<Eigen::Index>(i), row);
        return r;
    }
    void PieceValues(std::size_t i, double x, double* out) const
    {
        for (std::int64_t j = 0; j < rowCount; ++j)
            out[j] = PieceValue(i, x, j);
    }

    // Last interval found; sorted sweeps then find their interval without a search. Relaxed atomics keep
    // concurrent evaluations of one prepared interpolator safe.
    mutable std::atomic<std::size_t> lastInterval{0};

    std::size_t Locate(double x) const
    {
        const Eigen::Index n = knots.size();
        if (!(x > knots(0)))
            return 0;  // also a NaN argument
        if (x >= knots(n - 1))
            return static_cast<std::size_t>(n - 2);
        std::size_t i = lastInterval.load(std::memory_order_relaxed);
        if (i + 1 < static_cast<std::size_t>(n)) {
            if (knots(i) < x && x <= knots(i + 1))
                return i;
            if (i + 2 < static_cast<std::size_t>(n) && knots(i + 1) < x && x <= knots(i + 2)) {
                lastInterval.store(i + 1, std::memory_order_relaxed);
                return i + 1;
            }
        }
        i = LocateInterval(knots, x);
        lastInterval.store(i, std::memory_order_relaxed);
        return i;
    }
};

template <int ky>
struct ExtrapolationData;

// Periodic: the table repeats with the period periodEnd - periodStart.
template <>
struct ExtrapolationData<0> {
    double period = 0;
    double periodStart = 0;
    double periodEnd = 0;
    void Prepare(const Eigen::MatrixXd&, const Eigen::VectorXd& knots)
    {
        periodStart = knots(0);
        periodEnd = knots(knots.size() - 1);
        period = periodEnd - periodStart;
    }
};

// The end pieces continue: nothing to keep.
template <>
struct ExtrapolationData<1> {
    void Prepare(const Eigen::MatrixXd&, const Eigen::VectorXd&) {}
};

// The end points of the table, which both extensions beyond it start from.
struct ExtrapolationEnds {
    Eigen::VectorXd leftValues, rightValues;
    double leftArgument = 0;
    double rightArgument = 0;
    std::int64_t rowCount = 0;
    void PrepareEnds(const Eigen::MatrixXd& values, const Eigen::VectorXd& knots);
};

// Straight lines through the end values with the chord slopes of the end intervals.
template <>
struct ExtrapolationData<2> : ExtrapolationEnds {
    Eigen::VectorXd leftSlopes, rightSlopes;
    void Prepare(const Eigen::MatrixXd& values, const Eigen::VectorXd& knots);
};

// Constant end values.
template <>
struct ExtrapolationData<3> : ExtrapolationEnds {
    void Prepare(const Eigen::MatrixXd& values, const Eigen::VectorXd& knots) { PrepareEnds(values, knots); }
};

// True when the table has at least minCount points and strictly increasing finite arguments. Equal or
// decreasing neighbours would divide by a zero or negative interval and leave non-finite coefficients.
bool KnotsUsable(const std::vector<double>& x, const InterpolationRows& rows, std::size_t minCount);

// The preparation routines; each checks KnotsUsable first and writes nothing when it fails.
bool PrepareChords(const std::vector<double>& x, const InterpolationRows& rows, SplineData<0>& data);
bool PrepareCubicC2(const std::vector<double>& x, const InterpolationRows& rows, int ky, SplineData<1>& data);
bool PrepareAkimaC1(const std::vector<double>& x, const InterpolationRows& rows, int ky, SplineData<1>& data);
bool PrepareAkimaC2(const std::vector<double>& x, const InterpolationRows& rows, int ky, SplineData<3>& data);
bool PrepareQuarticC3(const std::vector<double>& x, const InterpolationRows& rows, int ky, SplineData<2>& data);

// Helpers shared by the preparation routines (SplinePrepareCommon.cpp).
namespace spline_detail {

// Table as matrices: knots (n), values n x m, interval lengths (n-1) and chord slopes (n-1) x m.
struct TableView {
    Eigen::VectorXd x;
    Eigen::MatrixXd y;
    Eigen::VectorXd h;
    Eigen::MatrixXd delta;
};
TableView MakeTableView(const std::vector<double>& x, const InterpolationRows& rows);

// Sizes the knots and coefficient matrices and writes knots and coef[0].
template <int k>
void StartData(SplineData<k>& data, const TableView& t)
{
    const Eigen::Index n = t.x.size();
    const Eigen::Index m = t.y.cols();
    data.rowCount = m;
    data.knots = t.x;
    data.coef[0] = t.y;
    for (int p = 1; p <= SplineData<k>::degree; ++p)
        data.coef[p].resize(n - 1, m);
    data.lastInterval.store(0, std::memory_order_relaxed);
}

// A table without ordinate rows has nothing to fit: the knots are kept and every coefficient matrix has no
// columns. The row arithmetic is skipped, since each row of an empty matrix starts from its null data.
template <int k>
bool StartWithoutRows(SplineData<k>& data, const TableView& t)
{
    StartData(data, t);
    return true;
}

// Cubic Hermite pieces from the knot slopes s (n x m).
void FillHermiteCubic(SplineData<1>& data, const TableView& t, const Eigen::MatrixXd& s);

// Solves a tridiagonal system (lower l, diagonal a, upper u) for every column of b, without pivoting.
void SolveTridiagonal(Eigen::VectorXd l, Eigen::VectorXd a, const Eigen::VectorXd& u, Eigen::MatrixXd& b);

// The weighted slope estimate at the knot between q and r of four consecutive quantities.
double AkimaEstimate(double p, double q, double r, double t);

}  // namespace spline_detail
