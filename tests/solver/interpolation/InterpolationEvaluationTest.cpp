// Evaluation: placement of the argument on the table, the extrapolation kinds, the periodic shift, and the
// agreement of the one-row and all-rows operations.
#include "solver/interpolation/Interpolation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

// Builds and prepares an interpolator, recording a failure when either step is refused. It uses
// EXPECT because the fatal ASSERT macros need a function returning void; p is tested again in the
// second check so that a null result is reported there instead of being dereferenced.
std::shared_ptr<Interpolation> Prepared(int kx, int ky, const std::vector<double>& x,
                                        const std::vector<std::vector<double>>& rows)
{
    auto p = CreateInterpolation(kx, ky, x, rows);
    EXPECT_TRUE(p);
    EXPECT_TRUE(p && p->EnsurePrepared());
    return p;
}

// One argument with its extrapolation kind and the expected value, first derivative and integral.
// The integral starts at the knot that opens the interval used, not at the start of the table.
struct ChordCase {
    int ky;
    double x;
    double value, d1, fromKnot;
};

// The chord table (0, 0), (1, 10), (2, 30).
TEST(InterpolationEvaluation, ChordTableWithEveryExtrapolationKind)
{
    // Kind 1 at x = 3 continues the last chord, so the integral runs from knot 1: 10 * 2 + 20 *
    // 2^2 / 2 = 60. Kind 2 at the same x starts a new piece at the last knot: 30 * 1 + 20 * 1 / 2
    // = 40. Kind 0 has period 2, so 2.5 and 6.5 both become 0.5, while 4 lands on the last knot
    // (value 30) and -2 on the first (value 0).
    const ChordCase cases[] = {
        {1, 1.0, 10, 10, 5},   {1, 1.5, 20, 20, 7.5},  {1, 3.0, 50, 20, 60},  {1, -1.0, -10, 10, 5},
        {1, 0.0, 0, 10, 0},    {1, 2.0, 30, 20, 20},   {3, -1.0, 0, 0, 0},    {3, 5.0, 30, 0, 90},
        {3, 0.5, 5, 10, 1.25}, {2, -1.0, -10, 10, 5},  {2, 3.0, 50, 20, 40},  {2, 2.0, 30, 20, 20},
        {0, 2.5, 5, 10, 1.25}, {0, -0.5, 20, 20, 7.5}, {0, 2.0, 30, 20, 20},  {0, 4.0, 30, 20, 20},
        {0, 0.0, 0, 10, 0},    {0, -2.0, 0, 10, 0},    {0, 6.5, 5, 10, 1.25},
    };
    for (const auto& c : cases) {
        auto p = Prepared(0, c.ky, {0, 1, 2}, {{0, 10, 30}});
        SCOPED_TRACE(testing::Message() << "extrapolation " << c.ky << " x " << c.x);
        EXPECT_DOUBLE_EQ(p->Value(c.x, 0), c.value);
        EXPECT_DOUBLE_EQ(p->Derivative1(c.x, 0), c.d1);
        // The pieces are straight lines, so the higher derivatives must be exactly zero, without
        // rounding, inside and outside the table.
        EXPECT_EQ(p->Derivative2(c.x, 0), 0.0);
        EXPECT_EQ(p->Derivative3(c.x, 0), 0.0);
        EXPECT_DOUBLE_EQ(p->IntegralFromKnot(c.x, 0), c.fromKnot);
    }
}

// Outside the table: lines keep value and slope of the ends with no curvature; constants keep the value.
TEST(InterpolationEvaluation, LinesAndConstantsOutsideForEverySplineKind)
{
    const std::vector<double> x = {0, 0.4, 1.1, 1.5, 2.6, 3.0, 3.9};
    const std::vector<double> y = {1, 2, 0.5, -1, 0, 2, 4};
    for (int kx = 0; kx < 5; ++kx) {
        auto lines = Prepared(kx, 2, x, {y});
        auto constants = Prepared(kx, 3, x, {y});
        // With kind 2 the outside lines take the slopes of the first and last chords, whatever the
        // spline kind does between the knots.
        const double left = (y[1] - y[0]) / (x[1] - x[0]);
        const double right = (y[6] - y[5]) / (x[6] - x[5]);
        SCOPED_TRACE(kx);
        EXPECT_DOUBLE_EQ(lines->Value(-2, 0), 1 - 2 * left);
        EXPECT_DOUBLE_EQ(lines->Derivative1(-2, 0), left);
        EXPECT_DOUBLE_EQ(lines->Value(5, 0), 4 + 1.1 * right);
        // The argument 5 lies 1.1 beyond the last knot 3.9, and the integral starts at that knot:
        // the end value 4 times 1.1 plus the triangle under the slope.
        EXPECT_DOUBLE_EQ(lines->IntegralFromKnot(5, 0), 4 * 1.1 + right * 1.1 * 1.1 / 2);
        EXPECT_EQ(lines->Derivative2(5, 0), 0.0);
        EXPECT_EQ(lines->Derivative3(-2, 0), 0.0);
        EXPECT_EQ(constants->Value(-2, 0), 1.0);
        EXPECT_EQ(constants->Value(5, 0), 4.0);
        EXPECT_EQ(constants->Derivative1(5, 0), 0.0);
        // Left of the table the integral runs backwards from the first knot, so the constant 1
        // over a distance of 2 gives -2.
        EXPECT_DOUBLE_EQ(constants->IntegralFromKnot(-2, 0), -2.0);
        // The ends count as inside.
        for (int ky = 0; ky < 4; ++ky) {
            // Periodic tables are included although the end values 1 and 4 differ: the last knot
            // must keep its own value and not wrap to the first. The first knot has offset zero in
            // its interval and is compared exactly; the last is reached across a whole interval
            // and may carry rounding.
            auto p = Prepared(kx, ky, x, {y});
            EXPECT_EQ(p->Value(x.front(), 0), y.front());
            EXPECT_NEAR(p->Value(x.back(), 0), y.back(), 1e-13);
        }
    }
}

// The periodic shift is one remainder step: the same as stepping period by period for ordinary arguments,
// and it ends for huge and infinite arguments.
TEST(InterpolationEvaluation, PeriodicShiftMatchesWholePeriodsAndEnds)
{
    const std::vector<double> x = {0.5, 0.9, 1.6, 2.0, 2.7, 3.0};
    const std::vector<double> y = {1, 3, -1, 2, 0, 1};
    const double period = 2.5;
    for (int kx = 0; kx < 5; ++kx) {
        auto p = Prepared(kx, 0, x, {y});
        SCOPED_TRACE(kx);
        for (double inside : {0.7, 1.3, 2.2, 2.95}) {
            for (int k : {-7, -1, 1, 3, 40}) {
                // For example, 0.7 with k = -1 gives -1.8, which must be shifted back to 0.7. The
                // tolerances leave room for the rounding of the shift.
                const double shifted = inside + k * period;
                EXPECT_NEAR(p->Value(shifted, 0), p->Value(inside, 0), 1e-11) << shifted;
                EXPECT_NEAR(p->Derivative1(shifted, 0), p->Derivative1(inside, 0), 1e-9) << shifted;
            }
        }
        // The last knot is not shifted; a whole number of periods right of it lands on it again.
        EXPECT_NEAR(p->Value(3.0, 0), 1.0, 1e-13);
        EXPECT_NEAR(p->Value(3.0 + 2 * period, 0), 1.0, 1e-12);
        EXPECT_NEAR(p->Value(0.5 - 2 * period, 0), 1.0, 1e-12);
        // At 1e17 neighbouring doubles are 16 apart, more than six periods, so the position within
        // the period means nothing and a finite result is all that can be asked.
        for (double far : {1e300, -1e300, 1e17})
            EXPECT_TRUE(std::isfinite(p->Value(far, 0))) << far;
        // Infinity has no remainder, so the expected answer is NaN; a loop subtracting one period
        // at a time would never finish here.
        const double inf = std::numeric_limits<double>::infinity();
        EXPECT_TRUE(std::isnan(p->Value(inf, 0)));
        EXPECT_TRUE(std::isnan(p->Integral(0.0, inf, 0)));
        EXPECT_TRUE(std::isfinite(p->Integral(-1e300, 1e300, 0)));
    }
}

// The all-rows operations give the one-row results and write nothing beyond the rows.
TEST(InterpolationEvaluation, AllRowsAgreeWithOneRow)
{
    const std::vector<double> x = {-1, -0.2, 0.3, 1.4, 1.9, 3.3, 4.0, 5.2};
    const std::vector<std::vector<double>> rows = {
        {1, 2, 0, -1, 3, 2, 1, 0}, {0, 0.1, 0.4, 0.9, 1.6, 2.5, 3.6, 4.9}, {5, -5, 5, -5, 5, -5, 5, -5}};
    const double points[] = {-3, -1, -0.5, 0.3, 1.0, 3.3, 4.5, 5.2, 9};
    for (int kx = 0; kx < 5; ++kx) {
        for (int ky = 0; ky < 4; ++ky) {
            auto p = Prepared(kx, ky, x, rows);
            SCOPED_TRACE(testing::Message() << kx << ky);
            for (double at : points) {
                // Three rows write into four slots; the 99 in the last one is set once per
                // argument and must survive each operation, even though the output is passed with
                // length 4.
                double out[4] = {0, 0, 0, 99};
                using One = double (Interpolation::*)(double, std::uint64_t) const;
                using All = void (Interpolation::*)(double, InterpolationOut) const;
                // Pairs each one-row operation with its all-rows counterpart, so that a single
                // loop can call both through member pointers and compare them exactly.
                const std::pair<One, All> ops[] = {
                    {&Interpolation::Value, &Interpolation::Values},
                    {&Interpolation::Derivative1, &Interpolation::Derivatives1},
                    {&Interpolation::Derivative2, &Interpolation::Derivatives2},
                    {&Interpolation::Derivative3, &Interpolation::Derivatives3},
                    {&Interpolation::IntegralFromKnot, &Interpolation::IntegralsFromKnot},
                };
                for (const auto& [one, all] : ops) {
                    ((*p).*all)(at, {out, 4});
                    for (std::uint64_t j = 0; j < 3; ++j)
                        EXPECT_EQ(out[j], ((*p).*one)(at, j)) << at;
                    EXPECT_EQ(out[3], 99);
                }
                // The lower limit lies inside the first interval, so the points -3 and -1 also
                // exercise exchanged limits.
                p->Integrals(-0.7, at, {out, 4});
                for (std::uint64_t j = 0; j < 3; ++j)
                    EXPECT_NEAR(out[j], p->Integral(-0.7, at, j), 1e-12);
                EXPECT_EQ(out[3], 99);
            }
        }
    }
}

// Sorted sweeps reuse the interval found last; the result must not depend on the order of the calls.
TEST(InterpolationEvaluation, ResultsDoNotDependOnTheOrderOfCalls)
{
    std::vector<double> x, y;
    for (int i = 0; i < 200; ++i) {
        // The sine moves neighbouring knots towards each other by at most 0.6, so they stay
        // strictly increasing, as preparation requires, while the spacing is uneven.
        x.push_back(i + 0.3 * std::sin(i));
        y.push_back(std::cos(0.1 * i));
    }
    auto swept = Prepared(1, 1, x, {y});
    std::vector<double> args;
    // The arguments run from -5 to 209.9 and so leave the table on both sides.
    for (int i = -50; i < 2100; ++i)
        args.push_back(i * 0.1);
    for (double xi : x)
        args.push_back(xi);  // knots: the interval that ends there
    // A fixed seed repeats the same random sequence on each run.
    std::mt19937 random(7);
    auto shuffled = args;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    for (const auto& sequence : {args, shuffled}) {
        for (double at : sequence) {
            // The new object has no earlier call to start its search from, while swept carries its
            // state through both sequences. The third derivative is constant on each cubic piece,
            // so it exposes a wrong choice of interval at a knot, where the values of both
            // neighbours agree.
            auto fresh = Prepared(1, 1, x, {y});
            ASSERT_EQ(swept->Value(at, 0), fresh->Value(at, 0)) << at;
            ASSERT_EQ(swept->Derivative3(at, 0), fresh->Derivative3(at, 0)) << at;
        }
    }
}

// An interior knot belongs to the interval that ends there.
TEST(InterpolationEvaluation, InteriorKnotUsesTheIntervalBefore)
{
    auto p = Prepared(1, 1, {0, 1, 2, 3, 4, 6}, {{0, 1, 0, 1, 0, 5}});
    // The third derivative of a cubic piece is constant and may jump at a knot, so it tells which
    // piece answered: it must match the left side and differ from the right.
    const double atKnot = p->Derivative3(2.0, 0);
    EXPECT_NEAR(atKnot, p->Derivative3(2.0 - 1e-9, 0), 1e-6);
    EXPECT_GT(std::abs(atKnot - p->Derivative3(2.0 + 1e-9, 0)), 1e-3);
    // The integral therefore covers the whole interval from 1 to 2; if the knot opened the next
    // interval, it would be zero.
    EXPECT_NEAR(p->IntegralFromKnot(2.0, 0), p->Integral(1.0, 2.0, 0), 1e-14);
}

}  // namespace
