// Definite integrals: closed-form results of small tables, the periodic bookkeeping of whole periods, and
// agreement with a quadrature of the interpolated curve for every pair of kinds.
#include "InterpolationTestSupport.h"

#include <cmath>

using namespace interpolation_test;

namespace {

TEST(InterpolationIntegral, SmallTablesInClosedForm)
{
    // A constant table continues as the same constant under all four extrapolation kinds, so each
    // integral is simply the length of the range.
    for (int ky = 0; ky < 4; ++ky) {
        auto one = Prepared(0, ky, {0, 1}, {{1, 1}});
        EXPECT_DOUBLE_EQ(one->Integral(0, 2, 0), 2.0) << ky;
        EXPECT_DOUBLE_EQ(one->Integral(-1, 0, 0), 1.0) << ky;
    }
    // The table is y = x on [0, 1]. Kind 2 extends the line, so -2 to 3 gives (9 - 4) / 2 = 2.5.
    // Kind 3 holds 0 on the left and 1 on the right, so 0.5 to 3 gives 0.375 inside plus 2
    // outside.
    const struct {
        int ky;
        double a, b, expected;
    } cases[] = {
        {2, 1, 2, 1.5},   {2, -1, 0, -0.5}, {3, 1, 2, 1.0},     {3, -1, 0, 0.0}, {3, 2, 5, 3.0},
        {3, -4, -2, 0.0}, {2, -2, 3, 2.5},  {3, 0.5, 3, 2.375}, {1, -1, 2, 1.5},
    };
    for (const auto& c : cases) {
        auto p = Prepared(0, c.ky, {0, 1}, {{0, 1}});
        EXPECT_DOUBLE_EQ(p->Integral(c.a, c.b, 0), c.expected) << c.ky << " " << c.a << " " << c.b;
    }
}

TEST(InterpolationIntegral, EqualLimitsGiveZeroAndExchangedLimitsNegate)
{
    const std::vector<double> x = {0, 0.3, 1.0, 1.4, 2.2, 3.0};
    const std::vector<double> y = {1, -2, 0.5, 3, 1, 1};
    for (int kx = 0; kx < 5; ++kx)
        for (int ky = 0; ky < 4; ++ky) {
            auto p = Prepared(kx, ky, x, {y});
            // The limits cover knots, inner points and both outsides, several periods away for
            // kind 0. The comparisons are exact: exchanging the limits may change the sign but not
            // the rounding.
            for (double a : {-7.5, -0.2, 0.0, 0.65, 3.0, 11.1}) {
                EXPECT_EQ(p->Integral(a, a, 0), 0.0) << kx << ky << " " << a;
                for (double b : {-3.0, 0.3, 2.0, 4.4, 9.0})
                    EXPECT_EQ(p->Integral(a, b, 0), -p->Integral(b, a, 0)) << kx << ky << " " << a << " " << b;
            }
        }
}

TEST(InterpolationIntegral, PeriodicRangesReduceToOnePeriod)
{
    // The period is 1 and the end values agree. Five points are enough for each kind, so none
    // falls back to a simpler one.
    const std::vector<double> x = {0, 0.2, 0.45, 0.7, 1.0};
    const std::vector<double> y = {0.5, 2, -1, 1, 0.5};
    for (int kx = 0; kx < 5; ++kx) {
        auto p = Prepared(kx, 0, x, {y});
        const auto I = [&](double a, double b) { return p->Integral(a, b, 0); };
        const double whole = I(0, 1);
        SCOPED_TRACE(kx);
        EXPECT_NEAR(I(0, 3), 3 * whole, 1e-12);
        // This range crosses a period end and splits there; 1.2 becomes 0.2 in the next period.
        EXPECT_NEAR(I(0.8, 1.2), I(0.8, 1) + I(0, 0.2), 1e-12);
        EXPECT_NEAR(I(1.2, 1.8), I(0.2, 0.8), 1e-12);
        EXPECT_NEAR(I(-0.5, 0), I(0.5, 1), 1e-12);
        EXPECT_NEAR(I(1.8, 1.2), -I(0.2, 0.8), 1e-12);
        // The lower limit -2.3 becomes 0.7 and is followed by the rest of its period up to -2,
        // then six whole periods up to 4, then 0.1 of the next.
        EXPECT_NEAR(I(-2.3, 4.1), I(0.7, 1) + 6 * whole + I(0, 0.1), 1e-11);
        // Limits on inner knots: the sum of the whole intervals between them.
        EXPECT_NEAR(I(0.2, 0.7), I(0.2, 0.45) + I(0.45, 0.7), 1e-14);
    }
}

// Gauss-Legendre with five points on each stretch between breakpoints is exact for the pieces (degree <= 5).
double Quadrature(const Interpolation& p, double a, double b, std::vector<double> breaks)
{
    // The nodes and weights belong to [-1, 1], where the weights add up to 2; hence the scaling by
    // half the length of each stretch.
    const double nodes[] = {-0.9061798459386640, -0.5384693101056831, 0.0, 0.5384693101056831, 0.9061798459386640};
    const double weights[] = {0.2369268850561891, 0.4786286704993665, 0.5688888888888889, 0.4786286704993665,
                              0.2369268850561891};
    const double sign = a <= b ? 1 : -1;
    const double lo = std::min(a, b), hi = std::max(a, b);
    // The limits become breakpoints too, so that a stretch may end between knots. The vector is a
    // copy, which leaves the caller's list unchanged for the next pair of limits.
    breaks.push_back(lo);
    breaks.push_back(hi);
    std::sort(breaks.begin(), breaks.end());
    double sum = 0;
    for (std::size_t i = 0; i + 1 < breaks.size(); ++i) {
        const double u = std::max(lo, breaks[i]), v = std::min(hi, breaks[i + 1]);
        // Stretches outside the range are clipped to zero or negative length and repeated
        // breakpoints give zero length; both are skipped.
        if (!(v > u))
            continue;
        const double half = (v - u) / 2, mid = (u + v) / 2;
        for (int k = 0; k < 5; ++k)
            sum += half * weights[k] * p.Value(mid + half * nodes[k], 0);
    }
    return sign * sum;
}

TEST(InterpolationIntegral, AgreesWithQuadratureForEveryPairOfKinds)
{
    const std::vector<double> x = {-1.0, -0.4, 0.3, 0.5, 1.6, 2.0, 2.9, 3.5};
    const std::vector<double> y = {2, 0.5, -1, 1.5, 2.5, 0, -0.5, 1};
    // Ranges inside, across and wholly outside the table, one longer than two periods of 4.5, and
    // one with exchanged limits.
    const std::pair<double, double> limits[] = {{-1, 3.5},  {-0.2, 0.4}, {0.3, 2.9},  {-3, -1.5}, {-2.5, 1.0},
                                                {2.2, 6.0}, {4.0, 5.0},  {-4.0, 7.5}, {3.0, -2.0}};
    for (int kx = 0; kx < 5; ++kx)
        for (int ky = 0; ky < 4; ++ky) {
            auto p = Prepared(kx, ky, x, {y});
            std::vector<double> breaks;
            const double period = x.back() - x.front();
            // Periodic curves have breaks at the knots of each period, so copies from -4 to 4
            // periods are added, which reach beyond all the limits. The other kinds need the
            // table's own knots alone.
            for (int k = ky == 0 ? -4 : 0; k <= (ky == 0 ? 4 : 0); ++k)
                for (double knot : x)
                    breaks.push_back(knot + k * period);
            for (const auto& [a, b] : limits) {
                // The quadrature uses nothing but Value, which makes it an independent check of
                // the integral code. Its nodes lie strictly inside each stretch, so a jump at a
                // period end does no harm.
                const double expected = Quadrature(*p, a, b, breaks);
                EXPECT_NEAR(p->Integral(a, b, 0), expected, 1e-9 * Scale(expected))
                    << "kind " << kx << " extrapolation " << ky << " from " << a << " to " << b;
            }
        }
}

}  // namespace
