// Properties of the spline kinds that no outside reference defines: interpolation of the points, continuity
// at the knots, exact reproduction of polynomials, the end conditions and the locality of the Akima kinds.
#include "InterpolationTestSupport.h"

#include <cmath>

using namespace interpolation_test;

namespace {

// Ten unevenly spaced knots, enough for every kind without a fallback; tests that need fewer
// points take the leading ones.
const std::vector<double> kX = {-0.4, 0.1, 0.35, 1.2, 1.5, 2.6, 2.9, 4.0, 4.2, 5.5};

// Samples a curve that is not a polynomial, so a test cannot pass merely because a kind reproduces
// its input exactly.
std::vector<double> Wiggle(const std::vector<double>& x)
{
    std::vector<double> y;
    for (double v : x)
        y.push_back(std::sin(2.1 * v) + 0.5 * std::cos(5.0 * v) + 0.2 * v);
    return y;
}

TEST(InterpolationProperty, PassesThroughThePointsAndIsSmoothAtTheKnots)
{
    const std::vector<double> y = Wiggle(kX);
    for (int kx = 0; kx < 5; ++kx) {
        for (int ky = 0; ky < 4; ++ky) {
            auto p = Prepared(kx, ky, kX, {y});
            SCOPED_TRACE(testing::Message() << "kind " << kx << " extrapolation " << ky);
            for (std::size_t i = 0; i < kX.size(); ++i)
                EXPECT_NEAR(p->Value(kX[i], 0), y[i], 1e-13 * Scale(y[i])) << i;
            // The order comes from the interpolator itself. For the chord kind it is 0 and the
            // loop does not run, since its slopes may jump.
            const int order = p->SmoothnessOrder();
            for (std::size_t i = 1; i + 1 < kX.size(); ++i) {
                for (int k = 1; k <= order; ++k) {
                    const double left = Derivative(*p, kX[i], k);  // end of the interval before the knot
                    // RightDerivative looks at the interval that starts at the knot, whereas
                    // evaluating at the knot uses the interval that ends there; the two together
                    // give both sides.
                    const double right = RightDerivative(*p, i, 0, k);
                    EXPECT_NEAR(left, right, 1e-9 * Scale(right)) << "order " << k << " at knot " << i;
                }
            }
        }
    }
}

TEST(InterpolationProperty, PeriodicSplinesCloseSmoothlyOverThePeriod)
{
    std::vector<double> y = Wiggle(kX);
    y.back() = y.front();
    // Both parities matter because the periodic quartic kind inserts a knot for some counts: 7
    // points become 8 knots, while 8 stay 8.
    for (std::size_t n : {kX.size(), kX.size() - 1}) {  // odd and even point counts
        const std::vector<double> x(kX.begin(), kX.begin() + static_cast<long>(n));
        std::vector<double> yy(y.begin(), y.begin() + static_cast<long>(n));
        // Cutting the table makes another point the last one, so the end values must be made equal
        // again; without that even order 0 could not close.
        yy.back() = yy.front();
        for (int kx = 1; kx < 5; ++kx) {
            auto p = Prepared(kx, 0, x, {yy});
            SCOPED_TRACE(testing::Message() << "kind " << kx << " points " << n);
            for (int k = 0; k <= p->SmoothnessOrder(); ++k) {
                // The last knot is not shifted to the first, so this is the end of the last
                // interval, compared with the start of the first.
                const double end = Derivative(*p, x.back(), k);
                const double start = RightDerivative(*p, 0, 0, k);
                EXPECT_NEAR(end, start, 1e-9 * Scale(start)) << "order " << k;
            }
        }
    }
}

// Names the spline and extrapolation kinds, the degree of the sampled polynomial and how many
// leading knots of kX are used.
struct PolynomialCase {
    int kx;
    int ky;
    int degree;
    std::size_t points;
};

// Splines reproduce the polynomials of their degree from any spacing, also outside the table when the end
// pieces continue.
TEST(InterpolationProperty, ReproducesPolynomialsOfItsDegree)
{
    // Kind 1 is held to cubics and kind 2 to quartics, starting from the fewest points each
    // accepts. With extrapolation 2 the degree is 1 throughout, because the end slopes are then
    // chord slopes, which are exact for straight lines but not for curved polynomials.
    const PolynomialCase cases[] = {
        {0, 1, 1, 2}, {0, 1, 1, 6}, {1, 1, 3, 4},  {1, 1, 3, 5}, {1, 1, 3, 10}, {2, 1, 4, 5},
        {2, 1, 4, 6}, {2, 1, 4, 7}, {2, 1, 4, 10}, {3, 1, 1, 3}, {3, 1, 1, 8},  {4, 1, 1, 5},
        {4, 1, 1, 9}, {4, 2, 1, 9}, {3, 2, 1, 7},  {1, 2, 1, 6}, {2, 2, 1, 8},
    };
    const double coefficients[] = {0.7, -1.3, 0.45, 0.8, -0.35};
    // Evaluates a derivative by Horner's scheme, from the highest power down; f is the factor that
    // differentiation brings down. For degree 3 and order 2 the factors are 6 and 2, giving 4.8 *
    // x + 0.9.
    auto poly = [&](double x, int degree, int order) {
        double r = 0;
        for (int p = degree; p >= order; --p) {
            double f = 1;
            for (int k = 0; k < order; ++k)
                f *= p - k;
            r = r * x + f * coefficients[p];
        }
        return r;
    };
    for (const auto& c : cases) {
        const std::vector<double> x(kX.begin(), kX.begin() + static_cast<long>(c.points));
        std::vector<double> y;
        for (double v : x)
            y.push_back(poly(v, c.degree, 0));
        auto p = Prepared(c.kx, c.ky, x, {y});
        // A fallback to a simpler kind would make the degree expected below meaningless, so it
        // stops the test.
        ASSERT_EQ(p->SplineKind(), c.kx);
        SCOPED_TRACE(testing::Message() << "kind " << c.kx << " extrapolation " << c.ky << " points " << c.points);
        const double from = c.ky == 1 ? x.front() - 1 : x.front();
        const double to = c.ky == 1 ? x.back() + 1 : x.back();
        for (int s = 0; s <= 40; ++s) {
            const double at = from + (to - from) * s / 40.0;
            for (int order = 0; order <= 3; ++order) {
                const double expected = order > c.degree ? 0.0 : poly(at, c.degree, order);
                EXPECT_NEAR(Derivative(*p, at, order), expected, 1e-9 * Scale(expected)) << at << " order " << order;
            }
        }
    }
}

// On evenly spaced knots the chord slopes of a parabola change by equal steps, so every Akima weight is the same
// and each estimate is the mean of its two neighbours: the slopes (and for the quintic kind the second-order
// coefficients, half the second derivative) are the parabola's own, and both kinds give the parabola, also
// beyond the ends where the end pieces continue.
TEST(InterpolationProperty, AkimaKindsReproduceAParabolaOnEvenKnots)
{
    std::vector<double> x, y;
    for (int i = 0; i < 9; ++i) {
        x.push_back(-1.0 + 0.5 * i);
        // With a step of 0.5 the chord slopes rise by 0.75 from one interval to the next.
        y.push_back(0.75 * x.back() * x.back() - 1.5 * x.back() + 2.0);
    }
    for (int kx : {3, 4}) {
        auto p = Prepared(kx, 1, x, {y});
        SCOPED_TRACE(testing::Message() << "kind " << kx);
        for (int s = 0; s <= 60; ++s) {
            // The sweep runs from -2 to 4, one unit beyond each end of the table.
            const double at = -2.0 + 6.0 * s / 60.0;
            EXPECT_NEAR(p->Value(at, 0), 0.75 * at * at - 1.5 * at + 2.0, 1e-12) << at;
            EXPECT_NEAR(p->Derivative1(at, 0), 1.5 * at - 1.5, 1e-11) << at;
            EXPECT_NEAR(p->Derivative2(at, 0), 1.5, 1e-10) << at;
            EXPECT_NEAR(p->Derivative3(at, 0), 0.0, 1e-9) << at;
        }
        // The antiderivative is 0.25 x^3 - 0.75 x^2 + 2 x, so the integral over the whole table is
        // 7 - 6 + 8 = 9.
        EXPECT_NEAR(p->Integral(-1.0, 3.0, 0), 0.25 * (27 + 1) - 0.75 * (9 - 1) + 2.0 * 4, 1e-12);
    }
}

TEST(InterpolationProperty, EndSlopesFollowTheExtrapolationKind)
{
    const std::vector<double> y = Wiggle(kX);
    const double first = (y[1] - y[0]) / (kX[1] - kX[0]);
    const double second = (y[2] - y[1]) / (kX[2] - kX[1]);
    const std::size_t n = kX.size();
    const double last = (y[n - 1] - y[n - 2]) / (kX[n - 1] - kX[n - 2]);
    for (int kx = 1; kx < 5; ++kx) {
        SCOPED_TRACE(kx);
        auto lines = Prepared(kx, 2, kX, {y});
        auto constants = Prepared(kx, 3, kX, {y});
        // The slope at the first knot is compared exactly, but at the last knot it is the result
        // of evaluating the piece across its full width, hence the tolerance there.
        EXPECT_EQ(RightDerivative(*lines, 0, 0, 1), first);
        EXPECT_NEAR(lines->Derivative1(kX.back(), 0), last, 1e-11);
        EXPECT_EQ(RightDerivative(*constants, 0, 0, 1), 0.0);
        EXPECT_NEAR(constants->Derivative1(kX.back(), 0), 0.0, 1e-11);
        if (kx == 3 || kx == 4) {
            // The slope at the second knot is the plain mean of its two chord slopes, not weighted
            // by the interval widths, which are 0.5 and 0.25 here.
            EXPECT_EQ(RightDerivative(*lines, 1, 0, 1), (first + second) / 2);
        }
        // The quintic kind also has second derivatives to fix at the ends; they are zero for lines
        // and constants alike.
        if (kx == 4) {
            for (const auto& p : {lines, constants}) {
                EXPECT_EQ(RightDerivative(*p, 0, 0, 2), 0.0);
                EXPECT_NEAR(p->Derivative2(kX.back(), 0), 0.0, 1e-9);
            }
        }
    }
}

// A changed value moves the Akima slopes of the two knots on either side only.
TEST(InterpolationProperty, AkimaChangesStayLocal)
{
    const std::vector<double> y = Wiggle(kX);
    const std::size_t k = 5;
    std::vector<double> changed = y;
    changed[k] += 0.7;
    for (int ky = 1; ky < 4; ++ky) {
        auto before = Prepared(3, ky, kX, {y});
        auto after = Prepared(3, ky, kX, {changed});
        for (std::size_t i = 0; i + 1 < kX.size(); ++i) {
            // Interval i depends on the slopes at knots i and i + 1. With k = 5 the slopes at
            // knots 3 to 7 move, so intervals 2 to 7 may change and 0, 1 and 8 must stay identical
            // to the last bit.
            const bool touched = i + 3 >= k && i <= k + 2;
            for (int order = 1; order <= 3; ++order) {
                const double a = RightDerivative(*before, i, 0, order), b = RightDerivative(*after, i, 0, order);
                if (!touched) {
                    EXPECT_EQ(a, b) << "extrapolation " << ky << " interval " << i;
                }
            }
            // The first derivative at the start of interval i is the slope at knot i itself, so
            // here the range begins at 3, one later than the touched intervals.
            if (i >= k - 2 && i <= k + 2) {
                EXPECT_NE(RightDerivative(*before, i, 0, 1), RightDerivative(*after, i, 0, 1));
            }
        }
    }
}

TEST(InterpolationProperty, QuinticAkimaRowsAreIndependent)
{
    const std::vector<double> a = Wiggle(kX);
    std::vector<double> b;
    for (double v : kX)
        b.push_back(v * v - 3 * std::cos(v));
    for (int ky = 0; ky < 4; ++ky) {
        auto both = Prepared(4, ky, kX, {a, b});
        auto alone = Prepared(4, ky, kX, {b});
        for (std::size_t i = 0; i + 1 < kX.size(); ++i)
            for (int order = 1; order <= 5; ++order) {
                double x = 0, y = 0;
                // Coefficients are indexed by interval and then by row: row 1 of the pair must
                // equal row 0 of the table that holds b alone, exactly and for each power.
                WithData(*both, [&](const auto& d) { x = d.coef[order](static_cast<Eigen::Index>(i), 1); });
                WithData(*alone, [&](const auto& d) { y = d.coef[order](static_cast<Eigen::Index>(i), 0); });
                EXPECT_EQ(x, y) << ky << " " << i << " " << order;
            }
    }
    // Five points: both ghost extensions come from the same points.
    const std::vector<double> x5(kX.begin(), kX.begin() + 5), y5(a.begin(), a.begin() + 5);
    auto five = Prepared(4, 1, x5, {y5});
    for (double at = -2; at < 4; at += 0.1)
        EXPECT_TRUE(std::isfinite(five->Value(at, 0)));
}

TEST(InterpolationProperty, QuarticNotAKnotAtAlternateKnotsAndPeriodicMidpoint)
{
    const std::vector<double> x(kX.begin(), kX.begin() + 7);
    const std::vector<double> y(Wiggle(x));
    auto p = Prepared(2, 1, x, {y});
    auto jump = [&](std::size_t i) {  // fourth derivative across knot i
        double r = 0;
        WithData(*p, [&](const auto& d) {
            // WithData hands over the data of whichever kind is held, so the fourth-power
            // coefficient is read in a branch compiled for degree 4 alone.
            if constexpr (std::decay_t<decltype(d)>::degree == 4) {
                const auto k = static_cast<Eigen::Index>(i);
                // The fourth derivative of a quartic piece is 4! = 24 times its leading
                // coefficient, so it is constant on each interval.
                r = 24 * (d.coef[4](k, 0) - d.coef[4](k - 1, 0));
            }
        });
        return r;
    };
    // The kind is already smooth up to order 3, so a zero jump here means that the intervals on
    // both sides carry one and the same quartic. The jumps at knots 2 and 4 show that the check is
    // not met trivially.
    for (std::size_t i : {1u, 3u, 5u})
        EXPECT_NEAR(jump(i), 0.0, 1e-8) << i;
    for (std::size_t i : {2u, 4u})
        EXPECT_GT(std::abs(jump(i)), 1e-3) << i;

    auto periodic = Prepared(2, 0, x, {y});
    WithData(*periodic, [&](const auto& d) {
        // Seven points gain a knot halfway between x[3] = 1.2 and x[4] = 1.5, at 1.35, with the
        // mean of the two ordinates as its value. The eight points below gain none, so both tables
        // end with seven intervals.
        ASSERT_EQ(d.knots.size(), 8);
        EXPECT_EQ(d.knots(4), (x[3] + x[4]) / 2);
        EXPECT_EQ(d.coef[0](4, 0), (y[3] + y[4]) / 2);
    });
    auto even = Prepared(2, 0, std::vector<double>(kX.begin(), kX.begin() + 8),
                         {Wiggle(std::vector<double>(kX.begin(), kX.begin() + 8))});
    WithData(*even, [&](const auto& d) { EXPECT_EQ(d.knots.size(), 8); });
}

// A refused preparation leaves the coefficients of the last good one.
TEST(InterpolationProperty, RefusedPreparationKeepsThePreviousData)
{
    const std::vector<double> y = Wiggle(kX);
    for (int kx = 0; kx < 5; ++kx) {
        auto p = Prepared(kx, 1, kX, {y});
        Eigen::MatrixXd before;
        WithData(*p, [&](const auto& d) { before = d.coef[1]; });
        // The first table has too few points. The second has six, enough for each kind, so its
        // repeated knot is what gets it refused.
        for (const auto& x : {std::vector<double>{0}, std::vector<double>{0, 1, 1, 2, 3, 4}}) {
            // The table is replaced directly in the members, without the factory's checks, and the
            // rows get the matching length so that a length mismatch is not the cause of the
            // refusal.
            p->arguments = x;
            p->rows = {std::vector<double>(x.size(), 1.0)};
            EXPECT_FALSE(p->Prepare()) << kx;
            WithData(*p, [&](const auto& d) {
                EXPECT_EQ(d.knots.size(), static_cast<Eigen::Index>(kX.size()));
                EXPECT_EQ(d.coef[1], before);
            });
            // Evaluation still answers from the old coefficients, although arguments and rows now
            // hold the refused table.
            EXPECT_NEAR(p->Value(kX[3], 0), y[3], 1e-13);
        }
    }
}

}  // namespace
