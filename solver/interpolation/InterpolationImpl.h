// The twenty interpolator classes, one per pair of spline kind kx (0..4) and extrapolation kind ky (0..3):
// preparation by the routines of the spline kind, evaluation and integrals by the degree of its pieces.
#pragma once

#include "solver/interpolation/Interpolation.h"
#include "solver/interpolation/SplineData.h"

#include <cmath>
#include <cstdint>
#include <utility>

// Moves x into [start, end] by whole periods in one step and counts them (positive when x lay right of the
// table). x equal to end stays, as stepping one period at a time would leave it.
inline double ShiftIntoPeriod(double x, double start, double end, double period, double& steps)
{
    // With a table from 0 to 2, x = 5 becomes 1 with 2 steps, and x = -1 becomes 1 with -1 step.
    // In each case the returned argument plus steps times the period gives x back, which
    // IntegrateRows relies on. A NaN argument fails both comparisons and is returned as it came.
    steps = 0;
    if (x > end) {
        const double d = x - start;
        const double r = std::fmod(d, period);
        // d - r is a whole multiple of the period up to rounding error, so rounding the quotient
        // gives an exact count.
        const double q = std::round((d - r) / period);
        // A whole number of periods lands on end, not start, with one step fewer: in a table from
        // 0 to 2, x = 6 has q = 3 and becomes 2 with 2 steps.
        if (r == 0) {
            steps = q - 1;
            return end;
        }
        steps = q;
        return start + r;
    }
    if (x < start) {
        const double d = x - start;
        const double r = std::fmod(d, period);
        const double q = std::round((d - r) / period);
        // From the left a whole multiple lands on start: in the same table x = -4 has q = -2 and
        // becomes 0 with -2 steps.
        if (r == 0) {
            steps = q;
            return start;
        }
        // fmod keeps the sign of d, so r is negative here; one more period brings the result
        // inside and the count drops by one to match.
        steps = q - 1;
        return start + period + r;
    }
    return x;
}

// Joins the coefficients of one spline kind with the end data of one extrapolation kind. Both are
// chosen at compile time, so a branch may use members that exist for its own ky only, such as the
// slopes of kind 2.
template <int kx, int ky>
class SplineType : public SplineData<SplineDataKind(kx)>, public ExtrapolationData<ky> {
public:
    using Data = SplineData<SplineDataKind(kx)>;
    static constexpr int D = Data::degree;

    std::int64_t RowCount() const { return Data::rowCount; }

    // The chords take no ky, since their slopes do not depend on what lies outside the table; the
    // other kinds pass it on to choose their end conditions.
    bool PrepareTable(const std::vector<double>& x, const InterpolationRows& rows)
    {
        bool ok = false;
        if constexpr (kx == 0)
            ok = PrepareChords(x, rows, *this);
        else if constexpr (kx == 1)
            ok = PrepareCubicC2(x, rows, ky, *this);
        else if constexpr (kx == 2)
            ok = PrepareQuarticC3(x, rows, ky, *this);
        else if constexpr (kx == 3)
            ok = PrepareAkimaC1(x, rows, ky, *this);
        else
            ok = PrepareAkimaC2(x, rows, ky, *this);
        // The end data is taken from the knots and coef[0] just written, so it must follow a
        // successful preparation.
        if (ok)
            ExtrapolationData<ky>::Prepare(this->coef[0], this->knots);
        return ok;
    }

    // Piece of row j on interval i at t = x - x_i: the value or the derivative of the given order.
    template <int order>
    double Piece(std::size_t i, std::int64_t j, double t) const
    {
        const auto c = [&](int p) { return this->coef[p](static_cast<Eigen::Index>(i), j); };
        double r = 0;
        // Horner's scheme over the differentiated terms; powers below the order vanish and are
        // left out. For the second derivative of a cubic the factors are 6 and 2, giving 6 * c3 *
        // t + 2 * c2.
        for (int p = D; p >= order; --p) {
            double factor = 1;
            for (int f = 0; f < order; ++f)
                factor *= p - f;
            r = r * t + factor * c(p);
        }
        return r;
    }

    // Antiderivative of piece i of row j from its own knot.
    double PieceIntegral(std::size_t i, std::int64_t j, double t) const
    {
        // Entry p is 1 / (p + 1), the factor from integrating t^p; six entries cover the quintic
        // pieces.
        static constexpr double inverse[] = {1.0, 0.5, 1.0 / 3, 0.25, 0.2, 1.0 / 6};
        double r = 0;
        for (int p = D; p >= 0; --p)
            r = r * t + this->coef[p](static_cast<Eigen::Index>(i), j) * inverse[p];
        // The last factor t raises each power by one and makes the integral zero at the knot.
        // Coefficients 2 and 3 at t = 2 give (1.5 * 2 + 2) * 2 = 10.
        return r * t;
    }

    double FullInterval(std::size_t i, std::int64_t j) const
    {
        return PieceIntegral(i, j,
                             this->knots(static_cast<Eigen::Index>(i) + 1) - this->knots(static_cast<Eigen::Index>(i)));
    }

    // Evaluation of derivative `order` (0 value, 4 integral from the knot) for the rows j0 .. j1-1.
    template <int order>
    void Evaluate(double x, std::int64_t j0, std::int64_t j1, double* out) const
    {
        const Eigen::Index last = this->knots.size() - 1;
        if constexpr (ky == 0) {
            // The step count is dropped: values and derivatives repeat, and the integral runs from
            // the knot inside the table, without whole periods.
            double steps = 0;
            x = ShiftIntoPeriod(x, this->periodStart, this->periodEnd, this->period, steps);
        } else if constexpr (ky == 2 || ky == 3) {
            const bool left = x < this->knots(0);
            // The comparisons are strict, so the end knots themselves are evaluated by the end
            // pieces. Orders 2 and 3 outside the table keep r = 0.
            if (left || x > this->knots(last)) {
                // s is negative on the left, so the integral from the end knot changes sign there.
                // On the right, value 4, slope 2 and s = 3 give the value 10 and the integral 12 +
                // 9 = 21.
                const double s = x - (left ? this->leftArgument : this->rightArgument);
                const auto& values = left ? this->leftValues : this->rightValues;
                for (std::int64_t j = j0; j < j1; ++j) {
                    double slope = 0;
                    if constexpr (ky == 2)
                        slope = left ? this->leftSlopes(j) : this->rightSlopes(j);
                    double r = 0;
                    if constexpr (order == 0)
                        r = values(j) + slope * s;
                    else if constexpr (order == 1)
                        r = slope;
                    else if constexpr (order == 4)
                        r = values(j) * s + slope * s * s * 0.5;
                    out[j - j0] = r;
                }
                return;
            }
        }
        // Locate gives an interior knot to the interval before it, so there t is the full interval
        // length, derivatives come from the left piece and order 4 gives the integral of that
        // whole interval. With ky = 1 an outside x gets an end piece, which simply continues.
        const std::size_t i = this->Locate(x);
        const double t = x - this->knots(static_cast<Eigen::Index>(i));
        for (std::int64_t j = j0; j < j1; ++j) {
            if constexpr (order == 4)
                out[j - j0] = PieceIntegral(i, j, t);
            else
                out[j - j0] = Piece<order>(i, j, t);
        }
    }

    // Integral over [u, v], u <= v, added with the given sign to out for the rows j0 .. j1-1.
    void AddInterior(double u, double v, double sign, std::int64_t j0, std::int64_t j1, double* out) const
    {
        // Since u <= v, i never exceeds h. For ky = 1 a limit may lie outside the table, where tu
        // is negative or tv longer than the interval.
        const std::size_t i = this->Locate(u);
        const std::size_t h = this->Locate(v);
        const double tu = u - this->knots(static_cast<Eigen::Index>(i));
        const double tv = v - this->knots(static_cast<Eigen::Index>(h));
        for (std::int64_t j = j0; j < j1; ++j) {
            double sum;
            if (i == h) {
                sum = PieceIntegral(i, j, tv) - PieceIntegral(i, j, tu);
            } else {
                // The rest of the first piece, the start of the last one and the whole intervals
                // between. With knots 0, 1, 2, 3 and limits 0.5 and 2.5, only interval 1 is added
                // whole.
                sum = FullInterval(i, j) - PieceIntegral(i, j, tu);
                sum += PieceIntegral(h, j, tv);
                for (std::size_t q = i + 1; q < h; ++q)
                    sum += FullInterval(q, j);
            }
            out[j - j0] += sign * sum;
        }
    }

    void IntegrateRows(double a, double b, std::int64_t j0, std::int64_t j1, double* out) const
    {
        // The parts below are added to out, so it has to start from zero.
        for (std::int64_t j = j0; j < j1; ++j)
            out[j - j0] = 0;
        double sign = 1;
        if (a > b) {
            std::swap(a, b);
            sign = -1;
        }
        if constexpr (ky == 1) {
            AddInterior(a, b, sign, j0, j1, out);
        } else if constexpr (ky == 0) {
            double ca = 0, cb = 0;
            a = ShiftIntoPeriod(a, this->periodStart, this->periodEnd, this->period, ca);
            b = ShiftIntoPeriod(b, this->periodStart, this->periodEnd, this->period, cb);
            // With a table from 0 to 2, limits 1 and 4.5 become 1 and 0.5 with 2 periods between
            // them. A row of constant 1 gives 2 * 2 - 0.5 = 3.5.
            const double periods = cb - ca;
            if (periods != 0) {
                for (std::int64_t j = j0; j < j1; ++j) {
                    double whole = 0;
                    for (Eigen::Index q = 0; q + 1 < this->knots.size(); ++q)
                        whole += FullInterval(q, j);
                    out[j - j0] += sign * periods * whole;
                }
            }
            // Shifting can reverse the limits, while AddInterior needs them ascending. The sign
            // may change only now, after the whole periods were added with the old one.
            if (a > b) {
                std::swap(a, b);
                sign = -sign;
            }
            AddInterior(a, b, sign, j0, j1, out);
        } else {
            const double first = this->knots(0);
            const double last = this->knots(this->knots.size() - 1);
            // Adds the integral of the outside line from the end knot to a limit at distance s;
            // factor is 1 for the upper limit and -1 for the lower.
            auto outer = [&](bool left, double s, double factor) {
                const auto& values = left ? this->leftValues : this->rightValues;
                for (std::int64_t j = j0; j < j1; ++j) {
                    double slope = 0;
                    if constexpr (ky == 2)
                        slope = left ? this->leftSlopes(j) : this->rightSlopes(j);
                    out[j - j0] += sign * factor * (values(j) * s + slope * s * s * 0.5);
                }
            };
            // Each limit outside is accounted for and then moved to the end knot. If both lie on
            // one side, the two outer parts leave just the stretch between them and the interior
            // part is zero: a constant 2 left of 0 from -3 to -1 gives 6 - 2 = 4.
            if (a < first) {
                outer(true, a - this->leftArgument, -1);
                a = first;
            }
            if (b < first) {
                outer(true, b - this->leftArgument, 1);
                b = first;
            }
            if (b > last) {
                outer(false, b - this->rightArgument, 1);
                b = last;
            }
            if (a > last) {
                outer(false, a - this->rightArgument, -1);
                a = last;
            }
            AddInterior(a, b, sign, j0, j1, out);
        }
    }
};

// Binds the virtual interface to one spline type. The inherited arguments and rows are only the
// input of Prepare; evaluation reads the prepared coefficients, so a changed table takes effect
// after another Prepare.
template <int kx, int ky>
class InterpolationImpl final : public Interpolation, public SplineType<kx, ky> {
public:
    using Spline = SplineType<kx, ky>;

    bool Prepare() override { return Spline::PrepareTable(arguments, rows); }
    int SmoothnessOrder() const override { return kSmoothness[kx]; }
    int MinPointCount() const override { return kMinPoints[kx]; }
    int SplineKind() const override { return splineKind; }
    int ExtrapolationKind() const override { return extrapolationKind; }

    double Value(double x, std::uint64_t row) const override { return One<0>(x, row); }
    void Values(double x, InterpolationOut out) const override { All<0>(x, out); }
    double Derivative1(double x, std::uint64_t row) const override { return One<1>(x, row); }
    void Derivatives1(double x, InterpolationOut out) const override { All<1>(x, out); }
    double Derivative2(double x, std::uint64_t row) const override { return One<2>(x, row); }
    void Derivatives2(double x, InterpolationOut out) const override { All<2>(x, out); }
    double Derivative3(double x, std::uint64_t row) const override { return One<3>(x, row); }
    void Derivatives3(double x, InterpolationOut out) const override { All<3>(x, out); }
    double IntegralFromKnot(double x, std::uint64_t row) const override { return One<4>(x, row); }
    void IntegralsFromKnot(double x, InterpolationOut out) const override { All<4>(x, out); }

    double Integral(double a, double b, std::uint64_t row) const override
    {
        // One row is the range j to j + 1 written to a single double; row is used directly as a
        // column index and must be below RowCount().
        double r = 0;
        const auto j = static_cast<std::int64_t>(row);
        Spline::IntegrateRows(a, b, j, j + 1, &r);
        return r;
    }
    void Integrals(double a, double b, InterpolationOut out) const override
    {
        Spline::IntegrateRows(a, b, 0, this->RowCount(), out.data());
    }

    const int splineKind = kx;
    const int extrapolationKind = ky;

private:
    static constexpr int kSmoothness[] = {0, 2, 3, 1, 2};
    // The cubic and both Akima entries, 4, 3 and 5, equal the counts their preparation routines
    // pass to KnotsUsable; change them together.
    static constexpr int kMinPoints[] = {2, 4, 5, 3, 5};

    template <int order>
    double One(double x, std::uint64_t row) const
    {
        double r = 0;
        const auto j = static_cast<std::int64_t>(row);
        // Straight pieces have no second or third derivative, so the interval search is skipped.
        if constexpr (kx == 0 && (order == 2 || order == 3))
            return 0.0;
        this->template Evaluate<order>(x, j, j + 1, &r);
        return r;
    }
    template <int order>
    void All(double x, InterpolationOut out) const
    {
        // The zeros must still be written, because out may hold earlier results.
        if constexpr (kx == 0 && (order == 2 || order == 3)) {
            for (std::int64_t j = 0; j < this->RowCount(); ++j)
                out[static_cast<std::size_t>(j)] = 0.0;
        } else {
            this->template Evaluate<order>(x, 0, this->RowCount(), out.data());
        }
    }
};
