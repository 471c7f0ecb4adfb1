// The plain tables of one and two arguments: lookups (closed-form on growing grids, clamped), smoothing,
// inversion, duplicate removal, sorting and Gauss-Legendre integrals.
#include "solver/interpolation/Table1D.h"
#include "solver/interpolation/Table2D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

Table1D MakeTable(std::vector<double> x, std::vector<double> y)
{
    Table1D t;
    t.pointCount = x.size();
    t.xValues = std::move(x);
    t.yValues = std::move(y);
    return t;
}

TEST(Table1D, LooksUpLinearlyAndExtendsTheEndChords)
{
    const Table1D one = MakeTable({2}, {7});
    for (double x : {-5.0, 2.0, 100.0})
        EXPECT_EQ(one.value(x), 7.0);
    const Table1D t = MakeTable({0, 1, 3}, {0, 10, 20});
    const std::pair<double, double> cases[] = {{1, 10}, {2, 15}, {-1, -10}, {5, 30}, {0, 0}, {3, 20}, {0.5, 5}};
    for (const auto& [x, expected] : cases)
        EXPECT_DOUBLE_EQ(t.value(x), expected) << x;
    EXPECT_EQ(Table1D().value(1.0), 0.0);
    // A count larger than the vectors never reads past them.
    Table1D wrong = t;
    wrong.pointCount = 50;
    EXPECT_DOUBLE_EQ(wrong.value(2.0), 15.0);
    EXPECT_TRUE(std::isnan(t.value(std::numeric_limits<double>::quiet_NaN())));
}

TEST(Table1D, GrowingGridsAndTheirClosedFormSearch)
{
    Table1D linear;
    linear.setGrid(0, 1, 0.1, true);
    EXPECT_EQ(linear.gridKind, 1);
    ASSERT_EQ(linear.pointCount, 5u);
    const double expectedLinear[] = {0, 0.1, 0.3, 0.6, 1};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(linear.xValues[i], expectedLinear[i], 1e-15);

    Table1D quadratic;
    quadratic.setGrid(0, 1, 0.1, false);
    EXPECT_EQ(quadratic.gridKind, 2);
    ASSERT_EQ(quadratic.pointCount, 4u);
    const double expectedQuadratic[] = {0, 1.0 / 14, 5.0 / 14, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(quadratic.xValues[i], expectedQuadratic[i], 1e-15);

    Table1D kept = MakeTable({0, 1}, {2, 3});
    kept.closedFormSearch = false;
    kept.setGrid(1, 1, 0.1, true);
    EXPECT_EQ(kept.pointCount, 2u);
    EXPECT_TRUE(kept.closedFormSearch);

    // On fine grids the closed form finds the interval the scan finds, also next to the knots and the end.
    std::mt19937 random(3);
    for (bool growth : {true, false}) {
        Table1D closed;
        closed.setGrid(-2, 3, 1e-4, growth);
        closed.yValues.resize(closed.pointCount);
        for (std::size_t i = 0; i < closed.pointCount; ++i)
            closed.yValues[i] = std::sin(3 * closed.xValues[i]) + i % 3;
        Table1D scanned = closed;
        scanned.closedFormSearch = false;
        std::uniform_real_distribution<double> in(-2, 3);
        std::vector<double> args = {3 - 1e-15, std::nextafter(3.0, 0.0), -2 + 1e-300};
        for (std::size_t i = 1; i < closed.pointCount; i += 7) {
            args.push_back(closed.xValues[i]);
            args.push_back(std::nextafter(closed.xValues[i], -10.0));
        }
        for (int k = 0; k < 2000; ++k)
            args.push_back(in(random));
        for (double x : args)
            EXPECT_NEAR(closed.value(x), scanned.value(x), 1e-9) << growth << " " << x;
    }
}

TEST(Table1D, RemovesDuplicatesSortsAndInverts)
{
    Table1D d = MakeTable({0, 1, 1 + 5e-9, 2}, {1, 2, 3, 4});
    d.removeDuplicateArgs();
    EXPECT_EQ(d.pointCount, 3u);
    EXPECT_EQ(d.xValues, (std::vector<double>{0, 1 + 5e-9, 2}));
    EXPECT_EQ(d.yValues, (std::vector<double>{1, 3, 4}));
    Table1D single = MakeTable({1}, {1});
    single.removeDuplicateArgs();
    EXPECT_EQ(single.pointCount, 1u);

    Table1D inverse;
    inverse.makeInverse(MakeTable({0, 1, 2, 3}, {5, 3, 3 + 1e-9, 9}));
    EXPECT_EQ(inverse.xValues, (std::vector<double>{3, 5, 9}));
    EXPECT_EQ(inverse.yValues, (std::vector<double>{1, 0, 3}));
    EXPECT_EQ(inverse.pointCount, 3u);
    EXPECT_EQ(inverse.gridKind, -1);
    Table1D inPlace = MakeTable({0, 1, 2}, {4, 2, 0});
    inPlace.makeInverse(inPlace);
    EXPECT_EQ(inPlace.xValues, (std::vector<double>{0, 2, 4}));
    EXPECT_EQ(inPlace.yValues, (std::vector<double>{2, 1, 0}));

    Table1D sorted;
    sorted.setGrid(0, 1, 0.1, true);
    sorted.yValues.assign(sorted.pointCount, 1.0);
    sorted.sortByArgument();
    EXPECT_EQ(sorted.gridKind, 1);
    Table1D unsorted = MakeTable({3, 1, 2, 1}, {30, 10, 20, 11});
    unsorted.gridKind = 1;
    unsorted.sortByArgument();
    EXPECT_EQ(unsorted.xValues, (std::vector<double>{1, 1, 2, 3}));
    EXPECT_EQ(unsorted.yValues, (std::vector<double>{10, 11, 20, 30}));  // equal arguments keep their order
    EXPECT_EQ(unsorted.gridKind, -1);
}

TEST(Table1D, SmoothsIsolatedBumpsOnly)
{
    Table1D bump = MakeTable({0, 1, 2, 3, 4}, {0, 0, 1, 0, 0});
    bool changed = false;
    bump.smoothPass(0.5, changed, 0.0);
    EXPECT_TRUE(changed);
    EXPECT_EQ(bump.yValues, (std::vector<double>{0, 0.25, 0.5, 0.25, 0}));

    // Four interior points bending the same way are real curvature.
    Table1D curve = MakeTable({0, 1, 2, 3, 4, 5}, {0, 1, 1.8, 2.4, 2.8, 3.0});
    const auto before = curve.yValues;
    curve.smoothPass(0.5, changed, 0.0);
    EXPECT_FALSE(changed);
    EXPECT_EQ(curve.yValues, before);

    Table1D twice = MakeTable({0, 1, 2, 3, 4}, {0, 0, 1, 0, 0});
    twice.smooth(2, 0.5);
    Table1D once = MakeTable({0, 1, 2, 3, 4}, {0, 0, 1, 0, 0});
    once.smoothPass(0.5, changed, 0.0);
    once.smoothPass(0.5, changed, 0.0);
    EXPECT_EQ(twice.yValues, once.yValues);
}

TEST(Table1D, GaussLegendreIntegrals)
{
    const Table1D f = MakeTable({0, 2}, {0, 2});
    double out = 0;
    EXPECT_NEAR(f.integral(2, 0, out), 2.0, 1e-14);
    EXPECT_NEAR(out, 2.0, 1e-14);
    EXPECT_NEAR(f.integralTimesX(2, 0, out), 8.0 / 3, 1e-14);
    EXPECT_NEAR(f.integralTimesXSquared(2, 0, out), 4.0, 1e-14);
    EXPECT_NEAR(f.integral(0, 2, out), -2.0, 1e-14);
    EXPECT_NEAR(out, -2.0, 1e-14);
}

// f(x, y) = 1 + 2x + 3y + 4xy is bilinear, so every cell and its extension reproduce it.
double Bilinear(double x, double y) { return 1 + 2 * x + 3 * y + 4 * x * y; }

template <class Table>
void Fill(Table& t)
{
    t.zValues.assign(t.xValues.size(), std::vector<double>(t.yValues.size()));
    for (std::size_t i = 0; i < t.xValues.size(); ++i)
        for (std::size_t k = 0; k < t.yValues.size(); ++k)
            t.zValues[i][k] = Bilinear(t.xValues[i], t.yValues[k]);
}

TEST(Table2D, BilinearInsideOnLinesAndOutside)
{
    Table2D t;
    t.xValues = {0, 1, 2.5, 4};
    t.yValues = {-1, 0, 2};
    t.countX = 4;
    t.countY = 3;
    Fill(t);
    t.zValues[1][1] = 100;  // a node keeps its stored value; lines through it interpolate to it
    EXPECT_EQ(t.value(1, 0), 100.0);
    EXPECT_DOUBLE_EQ(t.value(1, 1), (100 + Bilinear(1, 2)) / 2);
    EXPECT_DOUBLE_EQ(t.value(0.5, 0), (Bilinear(0, 0) + 100) / 2);
    Fill(t);
    for (double x : {-1.0, 0.3, 1.7, 3.9, 6.0})
        for (double y : {-3.0, -0.5, 1.1, 5.0})
            EXPECT_NEAR(t.value(x, y), Bilinear(x, y), 1e-12) << x << " " << y;
    t.countX = 9;  // counts beyond the vectors never read past them
    EXPECT_NEAR(t.value(1.7, 1.1), Bilinear(1.7, 1.1), 1e-12);
    t.zValues.pop_back();
    EXPECT_EQ(t.value(3.0, 1.1), 0.0);
    EXPECT_EQ(Table2D().value(1, 1), 0.0);
}

TEST(Table2D, GrowingAxesAgreeWithTheScan)
{
    Table2D grown;
    grown.setAxisGrid(true, 0, 10, 1e-3, true);
    grown.setAxisGrid(false, -1, 1, 1e-3, false);
    EXPECT_EQ(grown.gridKindX, 1);
    EXPECT_EQ(grown.gridKindY, 2);
    Fill(grown);
    Table2D scanned = grown;
    scanned.gridKindX = scanned.gridKindY = -1;
    std::mt19937 random(11);
    std::uniform_real_distribution<double> xs(-1, 11), ys(-2, 2);
    for (int k = 0; k < 3000; ++k) {
        const double x = xs(random), y = ys(random);
        EXPECT_NEAR(grown.value(x, y), scanned.value(x, y), 1e-9) << x << " " << y;
    }
    EXPECT_NEAR(grown.value(std::nextafter(10.0, 0.0), std::nextafter(1.0, 0.0)), Bilinear(10, 1), 1e-9);
}

TEST(UniformTable2D, BilinearOnEvenAxesWithClampedIndices)
{
    UniformTable2D t;
    t.setAxisGrid(true, 0, 1, true, 0.3);
    t.setAxisGrid(false, -2, 2, false, 5);
    ASSERT_EQ(t.countX, 5u);
    EXPECT_EQ(t.xValues, (std::vector<double>{0, 0.3, 0.6, 0.8999999999999999, 1}));
    EXPECT_DOUBLE_EQ(t.stepY, 1.0);
    ASSERT_EQ(t.countY, 5u);
    Fill(t);
    for (double x : {-0.5, 0.1, 0.45, 0.95, 2.0})
        for (double y : {-3.0, -1.5, 0.2, 1.9, 4.0})
            EXPECT_NEAR(t.value(x, y), Bilinear(x, y), 1e-12) << x << " " << y;
    // The last interval is shorter than the step: the division alone would point past the table.
    EXPECT_NEAR(t.value(0.95, 0.2), Bilinear(0.95, 0.2), 1e-12);
    t.stepX = 1e-3;  // a step that disagrees with the arguments still stays inside
    EXPECT_TRUE(std::isfinite(t.value(0.95, 0.2)));
    t.stepX = 0;
    EXPECT_TRUE(std::isfinite(t.value(0.5, 0.2)));

    // Steps or counts that would ask for no or endless points leave the axis as it was.
    const auto before = t.xValues;
    for (double bad : {0.0, -0.1, std::numeric_limits<double>::quiet_NaN()})
        t.setAxisGrid(true, 0, 1, true, bad);
    t.setAxisGrid(true, 0, 1, false, 1);
    t.setAxisGrid(true, 0, 1, false, 0);
    EXPECT_EQ(t.xValues, before);
    t.setAxisGrid(true, 1, 1, true, 0.1);
    EXPECT_TRUE(t.xValues.empty());
    EXPECT_EQ(t.countX, 0u);
    EXPECT_EQ(t.value(0.5, 0.5), 0.0);
    t.clear();
    EXPECT_EQ(t.countY, 0u);
    EXPECT_DOUBLE_EQ(t.stepY, 1.0);
}

}  // namespace
