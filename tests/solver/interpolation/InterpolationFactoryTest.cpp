// The factory: kinds, fallbacks to simpler kinds, checks of the table, and preparation refusing tables that
// cannot carry a spline.
#include "solver/interpolation/Interpolation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

std::vector<double> Ramp(int n)
{
    std::vector<double> x;
    for (int i = 0; i < n; ++i)
        x.push_back(i * 1.5);
    return x;
}

struct FallbackCase {
    int asked;
    int points;
    int built;  // -1: no interpolator
};

TEST(InterpolationFactory, FallsBackToSimplerKindsWithTooFewPoints)
{
    const FallbackCase cases[] = {
        {2, 5, 2}, {2, 4, 1},  {2, 3, 3},  {2, 2, 0},  {2, 1, -1},  {1, 4, 1},    {1, 3, 3},
        {1, 2, 0}, {4, 5, 4},  {4, 4, 3},  {4, 3, 3},  {4, 2, 0},   {3, 3, 3},    {3, 2, 0},
        {0, 2, 0}, {0, 1, -1}, {0, 0, -1}, {3, 0, -1}, {5, 10, -1}, {-1, 10, -1},
    };
    for (const auto& c : cases) {
        const auto x = Ramp(c.points);
        const auto p = CreateInterpolation(c.asked, 1, x, {x});
        SCOPED_TRACE(testing::Message() << "kind " << c.asked << " points " << c.points);
        if (c.built < 0) {
            EXPECT_FALSE(p);
            continue;
        }
        ASSERT_TRUE(p);
        EXPECT_EQ(p->SplineKind(), c.built);
        EXPECT_EQ(p->ExtrapolationKind(), 1);
        EXPECT_FALSE(p->prepared);
        // The constants answer before any preparation.
        const int smoothness[] = {0, 2, 3, 1, 2};
        const int minimum[] = {2, 4, 5, 3, 5};
        EXPECT_EQ(p->SmoothnessOrder(), smoothness[c.built]);
        EXPECT_EQ(p->MinPointCount(), minimum[c.built]);
        EXPECT_TRUE(p->EnsurePrepared());
    }
}

TEST(InterpolationFactory, RefusesUnknownExtrapolationKinds)
{
    const auto x = Ramp(6);
    for (int ky : {-1, 4, 100})
        EXPECT_FALSE(CreateInterpolation(1, ky, x, {x})) << ky;
    for (int ky = 0; ky < 4; ++ky) {
        const auto p = CreateInterpolation(1, ky, x, {x});
        ASSERT_TRUE(p);
        EXPECT_EQ(p->ExtrapolationKind(), ky);
    }
}

TEST(InterpolationFactory, ChecksArgumentOrderWithAnAbsoluteTolerance)
{
    const struct {
        std::vector<double> x;
        bool accepted;
    } cases[] = {
        {{0, 1, 1, 2}, true},         {{0, 1, 1 - 1e-15, 2}, false},
        {{0, 1, 1 - 1e-16, 2}, true}, {{0, 1000, 1000 - 1e-13, 2000}, false},
        {{3, 2, 1, 0}, false},
    };
    for (const auto& c : cases) {
        const std::vector<double> y(c.x.size(), 1.0);
        EXPECT_EQ(static_cast<bool>(CreateInterpolation(0, 1, c.x, {y})), c.accepted) << c.x[2];
    }
}

TEST(InterpolationFactory, ChecksRowLengthsAndCopiesTheTable)
{
    std::vector<double> x = Ramp(5);
    EXPECT_FALSE(CreateInterpolation(1, 1, x, {x, std::vector<double>(6, 0.0)}));
    EXPECT_FALSE(CreateInterpolation(1, 1, x, {std::vector<double>(4, 0.0)}));
    auto p = CreateInterpolation(1, 1, x, {x, x});
    ASSERT_TRUE(p);
    x[0] = 99;
    EXPECT_EQ(p->arguments[0], 0.0);
    EXPECT_EQ(p->rows.size(), 2u);

    // A table without rows is prepared and its all-rows operations write nothing.
    auto empty = CreateInterpolation(2, 3, Ramp(7), {});
    ASSERT_TRUE(empty);
    ASSERT_TRUE(empty->EnsurePrepared());
    double sentinel[2] = {7, 7};
    empty->Values(1.0, {sentinel, 2});
    empty->Integrals(0.0, 3.0, {sentinel, 2});
    EXPECT_EQ(sentinel[0], 7);
}

// Every spline kind and extension with no ordinate rows, periodic quartic with an even point count
// included (it inserts a knot): preparation succeeds and the all-rows operations write nothing. The
// preparation once took rows of the empty value matrices from their null data (the sanitizer build shows it).
TEST(InterpolationFactory, EveryKindPreparesATableWithoutRows)
{
    for (int kind = 0; kind <= 4; ++kind) {
        for (int extension = 0; extension <= 3; ++extension) {
            for (int points : {6, 7}) {
                SCOPED_TRACE(testing::Message()
                             << "kind " << kind << " extension " << extension << " points " << points);
                auto empty = CreateInterpolation(kind, extension, Ramp(points), {});
                ASSERT_TRUE(empty);
                ASSERT_TRUE(empty->EnsurePrepared());
                double sentinel[2] = {7, 7};
                for (double x : {-1.0, 0.0, 2.0, 100.0}) {
                    empty->Values(x, {sentinel, 2});
                    empty->Derivatives1(x, {sentinel, 2});
                    empty->Derivatives2(x, {sentinel, 2});
                    empty->IntegralsFromKnot(x, {sentinel, 2});
                    empty->Integrals(0.0, x, {sentinel, 2});
                }
                EXPECT_EQ(sentinel[0], 7);
                EXPECT_EQ(sentinel[1], 7);
            }
        }
    }
}

// Equal knots (which the order check lets through), decreasing ones within the tolerance and non-finite ones
// would leave zero or negative intervals and non-finite coefficients: preparation refuses them for every kind.
TEST(InterpolationFactory, PreparationRefusesTablesWithoutStrictlyIncreasingFiniteKnots)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::vector<double>> tables = {
        {0, 1, 1, 2, 3, 4, 5},   {0, 1, 1 - 1e-16, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5, 5},
        {0, 1, nan, 3, 4, 5, 6}, {0, 1, 2, 3, 4, 5, inf},       {2, 2},
    };
    for (const auto& x : tables) {
        for (int kx = 0; kx < 5; ++kx) {
            for (int ky = 0; ky < 4; ++ky) {
                std::vector<double> y(x.size());
                for (std::size_t i = 0; i < y.size(); ++i)
                    y[i] = static_cast<double>(i * i);
                auto p = CreateInterpolation(kx, ky, x, {y});
                ASSERT_TRUE(p) << kx << ky;
                EXPECT_FALSE(p->EnsurePrepared()) << "kind " << kx << " extrapolation " << ky << " x2 " << x[2];
                EXPECT_FALSE(p->prepared);
                EXPECT_FALSE(p->EnsurePrepared());
            }
        }
    }
}

TEST(InterpolationFactory, WrappersResizeTheCallersVector)
{
    const std::vector<double> x = {0, 1, 2};
    auto p = CreateInterpolation(0, 1, x, {{0, 10, 30}, {1, 1, 1}, {0, -1, -2}});
    ASSERT_TRUE(p && p->EnsurePrepared());
    std::vector<double> out;
    EXPECT_EQ(p->ValuesAt(1.5, out), (std::vector<double>{20, 1, -1.5}));
    EXPECT_EQ(p->Derivatives1At(1.5, out), (std::vector<double>{20, 0, -1}));
    out.assign(10, 5.0);
    EXPECT_EQ(p->Derivatives2At(1.5, out), (std::vector<double>{0, 0, 0}));
}

}  // namespace
