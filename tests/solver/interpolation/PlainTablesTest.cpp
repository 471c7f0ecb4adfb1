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

// An integral's nodes on an axis the owner declares strictly increasing are found by walking from the node
// before: every rule gives the plain search's result to the bit, over one interval or many, either way round,
// and from nodes on the points themselves.
TEST(Table1D, IncreasingAxesWalkToThePlainSearchsIntervals)
{
    Table1D plain = MakeTable({0, 0.013, 0.02, 0.0475, 0.05, 0.081, 0.09, 0.1, 0.135},
                              {2.2, 2.2, 2.0, 1.8, 1.6, 1.2, 1.0, 0.6, 0.2});
    plain.gridKind = kGridIrregular;
    plain.closedFormSearch = false;
    Table1D walked = plain;
    walked.strictlyIncreasing = true;
    std::mt19937 random(5);
    std::uniform_real_distribution<double> ends(-0.02, 0.16);
    std::vector<std::pair<double, double>> spans = {
        {0.0, 0.135}, {0.135, 0.0}, {0.02, 0.05}, {0.05, 0.02}, {-0.01, 0.2}, {0.09, 0.09}, {0.0475, 0.0475 + 1e-17}};
    for (int k = 0; k < 2000; ++k)
        spans.emplace_back(ends(random), ends(random));
    for (const auto& [to, from] : spans) {
        double a = 0, b = 0;
        EXPECT_EQ(walked.integral(to, from, a), plain.integral(to, from, b)) << to << " " << from;
        EXPECT_EQ(walked.integralTimesX(to, from, a), plain.integralTimesX(to, from, b)) << to << " " << from;
        EXPECT_EQ(walked.integralTimesXSquared(to, from, a), plain.integralTimesXSquared(to, from, b));
    }
    double a = 0, b = 0;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::isnan(walked.integral(nan, 0.0, a)));
    EXPECT_TRUE(std::isnan(plain.integral(nan, 0.0, b)));
    // Reordering the arguments takes the declaration back.
    walked.xValues = {0.1, 0.0, 0.05};
    walked.yValues = {1, 2, 3};
    walked.pointCount = 3;
    walked.sortByArgument();
    EXPECT_FALSE(walked.strictlyIncreasing);
}

// A run of integrals that keeps its interval from one span to the next (span by span or all in one call), and
// the three moments from one set of look-ups, give the single integrals' values to the bit: spans stepping across the
// points in both directions, jumping, reaching beyond both ends, on the points themselves and NaN, on an increasing
// axis that is walked, one that is searched and a growing grid.
TEST(Table1D, KeptIntervalsAndMomentsGiveTheSingleIntegrals)
{
    Table1D walked = MakeTable({0, 0.013, 0.02, 0.0475, 0.05, 0.081, 0.09, 0.1, 0.135},
                               {2.2, 2.2, 2.0, 1.8, 1.6, 1.2, 1.0, 0.6, 0.2});
    walked.gridKind = kGridIrregular;
    walked.closedFormSearch = false;
    walked.strictlyIncreasing = true;
    Table1D searched = walked;
    searched.strictlyIncreasing = false;
    Table1D grown;
    grown.setGrid(0, 0.135, 1e-2, true);
    for (const double x : grown.xValues)
        grown.yValues.push_back(std::cos(20 * x));
    std::mt19937 random(11);
    std::uniform_real_distribution<double> step(-0.012, 0.012), ends(-0.03, 0.17), width(0.0, 0.01);
    std::vector<std::pair<double, double>> spans;
    double middle = 0.13;
    for (int k = 0; k < 3000; ++k) {
        middle = k % 53 == 0 ? ends(random) : middle + step(random);
        const double half = width(random);
        spans.emplace_back(middle + half, middle - half);
    }
    for (const double x : walked.xValues)
        spans.insert(spans.end(), {{x, x}, {x + 0.003, x}, {x, x - 0.003}, {std::nextafter(x, 1.0), x}});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    spans.insert(spans.end(), {{nan, 0.0}, {0.05, 0.04}, {0.5, -0.5}, {-0.5, 0.5}});
    for (const Table1D* t : {&walked, &searched, &grown}) {
        std::uint64_t interval = t->xValues.size() + 7;  // past the end: clamped, never read
        for (const auto& [to, from] : spans) {
            double single = 0, kept = 0, i0 = 0, i1 = 0, i2 = 0, x1 = 0, x2 = 0;
            t->integral(to, from, single);
            t->integral(to, from, kept, interval);
            t->moments(to, from, i0, i1, i2);
            t->integralTimesX(to, from, x1);
            t->integralTimesXSquared(to, from, x2);
            if (std::isnan(single)) {
                EXPECT_TRUE(std::isnan(kept) && std::isnan(i0) && std::isnan(i1) && std::isnan(i2));
                continue;
            }
            EXPECT_EQ(kept, single) << to << " " << from;
            EXPECT_EQ(i0, single) << to << " " << from;
            EXPECT_EQ(i1, x1) << to << " " << from;
            EXPECT_EQ(i2, x2) << to << " " << from;
            EXPECT_LT(interval + 1, t->xValues.size());
        }
    }
    // The same spans as one run give the single integrals too and leave the interval where the kept run
    // leaves it, on tables of one point and of none as well.
    std::vector<double> tos, froms;
    for (const auto& [to, from] : spans) {
        tos.push_back(to);
        froms.push_back(from);
    }
    const Table1D one = MakeTable({0.05}, {1.5}), none;
    for (const Table1D* t : std::initializer_list<const Table1D*>{&walked, &searched, &grown, &one, &none}) {
        std::uint64_t kept = t->xValues.size() + 7, run = kept;
        std::vector<double> areas(spans.size(), -1.0);
        t->integrals(spans.size(), tos.data(), froms.data(), areas.data(), run);
        for (std::size_t s = 0; s < spans.size(); ++s) {
            double single = 0, keptArea = 0;
            t->integral(tos[s], froms[s], single);
            t->integral(tos[s], froms[s], keptArea, kept);
            if (std::isnan(single)) {
                EXPECT_TRUE(std::isnan(areas[s])) << tos[s] << " " << froms[s];
            } else {
                EXPECT_EQ(areas[s], single) << tos[s] << " " << froms[s];
            }
        }
        EXPECT_EQ(run, kept);
    }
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

// A caller's kept cell serves only points well inside it: along a path of small steps, jumps across many
// cells, points on and a rounding beside the grid lines, outside the axes, NaN and a cell kept from a larger
// table, the look-up with the hint gives the plain look-up's value to the bit; so does a pass over the table,
// which keeps the same cells.
TEST(Table2D, KeptCellsGiveThePlainLookUpsValue)
{
    Table2D grown;
    grown.setAxisGrid(true, 0, 0.1, 5e-4, true);
    grown.setAxisGrid(false, 0, 0.02, 5e-4, false);
    grown.zValues.assign(grown.xValues.size(), std::vector<double>(grown.yValues.size()));
    for (std::size_t i = 0; i < grown.xValues.size(); ++i)
        for (std::size_t k = 0; k < grown.yValues.size(); ++k)
            grown.zValues[i][k] = std::sin(40 * grown.xValues[i]) * std::cos(90 * grown.yValues[k]) + 1e-3 * i * k;
    Table2D irregular = grown;
    irregular.gridKindX = irregular.gridKindY = kGridIrregular;
    std::mt19937 random(17);
    std::uniform_real_distribution<double> step(-2e-4, 2e-4), unit(0, 1);
    std::vector<std::pair<double, double>> points;
    double x = 0.05, y = 0.01;
    for (int k = 0; k < 4000; ++k) {
        if (k % 97 == 0) {  // a jump anywhere, the axes' ends included
            x = -0.01 + 0.12 * unit(random);
            y = -0.002 + 0.024 * unit(random);
        } else {
            x += step(random);
            y += 0.2 * step(random);
        }
        points.emplace_back(x, y);
    }
    for (std::size_t i = 0; i < grown.xValues.size(); i += 3)
        for (std::size_t k = 0; k < grown.yValues.size(); k += 5) {
            const double gx = grown.xValues[i], gy = grown.yValues[k];
            for (const double px : {gx, std::nextafter(gx, -1.0), std::nextafter(gx, 1.0)})
                for (const double py : {gy, std::nextafter(gy, -1.0), std::nextafter(gy, 1.0)})
                    points.emplace_back(px, py);
        }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    points.insert(points.end(), {{nan, 0.01}, {0.05, nan}, {0.05, 0.01}, {-1, -1}, {1, 1}, {0.1, 0.02}});
    Table2DHint hint, irregularHint, passHint, irregularPassHint;
    const Table2DPass pass(grown), irregularPass(irregular);
    for (const auto& [px, py] : points) {
        const double plain = grown.value(px, py), kept = grown.value(px, py, hint);
        const double passed = pass.value(px, py, passHint);
        if (std::isnan(plain)) {
            EXPECT_TRUE(std::isnan(kept)) << px << " " << py;
            EXPECT_TRUE(std::isnan(passed)) << px << " " << py;
        } else {
            EXPECT_EQ(kept, plain) << px << " " << py;
            EXPECT_EQ(passed, plain) << px << " " << py;
        }
        EXPECT_EQ(passHint.i, hint.i) << px << " " << py;
        EXPECT_EQ(passHint.k, hint.k) << px << " " << py;
        const double scanned = irregular.value(px, py), scannedKept = irregular.value(px, py, irregularHint);
        const double scannedPassed = irregularPass.value(px, py, irregularPassHint);
        if (!std::isnan(scanned)) {
            EXPECT_EQ(scannedKept, scanned) << px << " " << py;
            EXPECT_EQ(scannedPassed, scanned) << px << " " << py;
        }
    }
    Table2DHint far{grown.xValues.size() + 40, grown.yValues.size() + 40};
    EXPECT_EQ(grown.value(0.05, 0.01, far), grown.value(0.05, 0.01));
    EXPECT_LT(far.i + 1, grown.xValues.size());
    EXPECT_EQ(Table2D().value(0.05, 0.01, far), 0.0);
}

// A pass whose kept cell is a neighbour of the point's (or far from it) finds the point's cell as the plain
// look-up does: points a rounding, half the margin and twice the margin inside each grid line, from a hint kept
// in the cell before, the cell after, or three cells off, on both axes; and points at and beyond the ends.
TEST(Table2D, APassFromANeighbouringCellFindsThePlainLookUpsCell)
{
    Table2D t;
    t.setAxisGrid(true, 0, 0.1, 5e-4, true);
    t.setAxisGrid(false, 0, 0.02, 5e-4, false);
    t.zValues.assign(t.xValues.size(), std::vector<double>(t.yValues.size()));
    for (std::size_t i = 0; i < t.xValues.size(); ++i)
        for (std::size_t k = 0; k < t.yValues.size(); ++k)
            t.zValues[i][k] = std::cos(30 * t.xValues[i]) + std::sin(70 * t.yValues[k]) * t.xValues[i];
    const Table2DPass pass(t);
    const std::uint64_t nx = t.xValues.size(), ny = t.yValues.size();
    auto check = [&](double x, double y, Table2DHint from) {
        Table2DHint fresh;
        const double plain = t.value(x, y, fresh);
        const double passed = pass.value(x, y, from);
        EXPECT_EQ(passed, plain) << x << " " << y;
        EXPECT_EQ(from.i, fresh.i) << x << " " << y;
        EXPECT_EQ(from.k, fresh.k) << x << " " << y;
    };
    for (std::uint64_t i = 1; i + 1 < nx; i += 2) {
        const double a = t.xValues[i], h = t.xValues[i + 1] - a, before = a - t.xValues[i - 1];
        for (const double x : {std::nextafter(a, 1.0), a + 0.5e-6 * h, a + 2e-6 * h, std::nextafter(a, -1.0),
                               a - 0.5e-6 * before, a - 2e-6 * before})
            for (const std::uint64_t kept : {i - 1, i, i + 1, i + 3})
                check(x, 0.011, {kept, ny / 2});
    }
    for (std::uint64_t k = 1; k + 1 < ny; k += 2) {
        const double a = t.yValues[k], h = t.yValues[k + 1] - a;
        for (const double y : {std::nextafter(a, 1.0), a + 0.5e-6 * h, a + 2e-6 * h, a - 2e-6 * h})
            for (const std::uint64_t kept : {k - 1, k, k + 1})
                check(0.043, y, {nx / 2, kept});
    }
    for (const double x : {-1.0, 0.0, 0.1, 2.0})
        for (const double y : {-1.0, 0.0, 0.02, 2.0})
            for (const Table2DHint from : {Table2DHint{}, Table2DHint{0, 0}, Table2DHint{nx - 2, ny - 2},
                                           Table2DHint{1, 1}, Table2DHint{nx - 3, ny - 3}})
                check(x, y, from);
}

// A pass over a table whose counts disagree with its vectors reads only the values that exist, as the table's
// own look-up does: rows cut short, fewer rows than points, counts beyond the axes, the last row alone one
// value short, and no points.
TEST(Table2D, APassReadsOnlyTheValuesThatExist)
{
    Table2D full;
    full.setAxisGrid(true, 0.0, 1.0, 5e-3, true);
    full.setAxisGrid(false, 0.0, 2.0, 5e-3, true);
    Fill(full);
    Table2D shortRows = full, fewRows = full, longCounts = full, lastRowShort = full;
    for (std::size_t i = 0; i < shortRows.zValues.size(); i += 2)
        shortRows.zValues[i].resize(shortRows.zValues[i].size() / 2);
    fewRows.zValues.resize(fewRows.zValues.size() / 3);
    longCounts.countX += 5;
    longCounts.countY += 7;
    lastRowShort.zValues.back().pop_back();
    for (const Table2D* t : {&full, &shortRows, &fewRows, &longCounts, &lastRowShort}) {
        const Table2DPass pass(*t);
        Table2DHint kept, passed;
        for (int k = 0; k <= 400; ++k) {
            // Forward, back and across, to both ends and past them.
            const double x = -0.1 + 1.2 * std::abs(std::sin(0.05 * k)), y = -0.2 + 2.4 * (k % 37) / 36.0;
            EXPECT_EQ(pass.value(x, y, passed), t->value(x, y, kept)) << x << " " << y;
            EXPECT_EQ(passed.i, kept.i);
            EXPECT_EQ(passed.k, kept.k);
        }
    }
    Table2DHint hint;
    EXPECT_EQ(Table2DPass(Table2D()).value(0.5, 0.5, hint), 0.0);
}

// A fresh hint keeps no cell: on axes that start above zero, points below, inside and beyond both axes, met
// with a hint just made (or one kept from another table), give the plain look-up's value.
TEST(Table2D, AFreshHintKeepsNoCell)
{
    Table2D t;
    t.setAxisGrid(true, 1.0, 2.0, 5e-4, true);
    t.setAxisGrid(false, 3.0, 4.0, 5e-4, true);
    Fill(t);
    for (const double x : {0.5, 0.999, 1.0, 1.5, 2.0, 2.5})
        for (const double y : {2.5, 3.0, 3.5, 4.0, 4.5}) {
            Table2DHint fresh;
            EXPECT_EQ(t.value(x, y, fresh), t.value(x, y)) << x << " " << y;
            EXPECT_LT(fresh.i + 1, t.xValues.size());
            EXPECT_LT(fresh.k + 1, t.yValues.size());
            Table2DHint stale{~std::uint64_t{0} - 1, ~std::uint64_t{0} - 1};
            EXPECT_EQ(t.value(x, y, stale), t.value(x, y)) << x << " " << y;
        }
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

// A range that is a whole number of steps only up to the rounding of the division keeps that number of steps:
// no second last argument equal to the last, whose empty cell gave no number beyond the end of the axis.
TEST(UniformTable2D, AWholeNumberOfStepsUpToRoundingMakesNoEmptyLastCell)
{
    UniformTable2D t;
    t.setAxisGrid(true, 0, 2.1, true, 0.3);  // 2.1 / 0.3 is 7.000000000000001 in doubles
    t.setAxisGrid(false, 0, 0.14, true, 0.02);
    ASSERT_EQ(t.countX, 8u);
    ASSERT_EQ(t.countY, 8u);
    EXPECT_EQ(t.xValues.back(), 2.1);
    EXPECT_LT(t.xValues[6], 2.0);
    EXPECT_LT(t.yValues[6], 0.13);
    Fill(t);
    for (double x : {1.9, 2.1, 2.2, 2.5})
        for (double y : {0.05, 0.14, 0.2})
            EXPECT_NEAR(t.value(x, y), Bilinear(x, y), 1e-12) << x << " " << y;
    // A range one step in a hundred millions longer still gets its short last interval.
    t.setAxisGrid(true, 0, 2.1 + 3e-8, true, 0.3);
    EXPECT_EQ(t.countX, 9u);
}

}  // namespace

namespace {

Table2D Grid(std::vector<double> xs, std::vector<double> ys)
{
    Table2D t;
    t.countX = xs.size();
    t.countY = ys.size();
    t.xValues = std::move(xs);
    t.yValues = std::move(ys);
    t.zValues.assign(t.countX, std::vector<double>(t.countY));
    return t;
}

template <class F>
Table2D Sampled(std::vector<double> xs, std::vector<double> ys, F f)
{
    Table2D t = Grid(std::move(xs), std::move(ys));
    for (std::size_t i = 0; i < t.countX; ++i)
        for (std::size_t j = 0; j < t.countY; ++j)
            t.zValues[i][j] = f(t.xValues[i], t.yValues[j]);
    return t;
}

}  // namespace

TEST(Table2D, InvertingAlongAnAxisSolvesForThatArgument)
{
    // source(x, y) = x + 2y: along the second axis this(x, z) = (z - x) / 2.
    const Table2D byRows = Sampled({0, 1, 2}, {0, 1, 2, 3}, [](double x, double y) { return x + 2 * y; });
    Table2D inverse = Grid({}, {2, 3, 4, 5.5});
    inverse.countX = 7;  // taken from the source with its arguments
    inverse.gridKindX = 1;
    inverse.invertAlongAxis(false, byRows);
    ASSERT_EQ(inverse.countX, 3u);
    EXPECT_EQ(inverse.xValues, byRows.xValues);
    EXPECT_EQ(inverse.gridKindX, kGridIrregular);
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 4; ++j)
            EXPECT_NEAR(inverse.zValues[i][j], (inverse.yValues[j] - inverse.xValues[i]) / 2, 1e-12) << i << j;

    // source(x, y) = 3x + y: along the first axis this(z, y) = (z - y) / 3.
    const Table2D byColumns = Sampled({0, 0.5, 1, 2}, {0, 1}, [](double x, double y) { return 3 * x + y; });
    Table2D columns = Grid({1, 2, 3, 4.5}, {});
    columns.invertAlongAxis(true, byColumns);
    ASSERT_EQ(columns.countY, 2u);
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 2; ++j)
            EXPECT_NEAR(columns.zValues[i][j], (columns.xValues[i] - columns.yValues[j]) / 3, 1e-12) << i << j;

    // A decreasing line inverts too: source(x, y) = 10 - y.
    const Table2D falling = Sampled({0, 1}, {0, 1, 2, 4}, [](double, double y) { return 10 - y; });
    Table2D back = Grid({}, {6.5, 8, 9.25});
    back.invertAlongAxis(false, falling);
    for (std::size_t j = 0; j < 3; ++j)
        EXPECT_NEAR(back.zValues[1][j], 10 - back.yValues[j], 1e-12);
}

TEST(Table2D, ComposingTakesTheInnerTablesGrid)
{
    // f bilinear, so its interpolation is exact: f(x, u) = x u + 1, g(x, y) = x + y.
    const Table2D f = Sampled({0, 1, 2, 3}, {0, 2, 4, 6}, [](double x, double u) { return x * u + 1; });
    const Table2D g = Sampled({0, 1.5, 3}, {0, 1, 3}, [](double x, double y) { return x + y; });
    Table2D bySecond;
    bySecond.composeAlongAxis(false, f, g);
    ASSERT_EQ(bySecond.countX, 3u);
    ASSERT_EQ(bySecond.countY, 3u);
    EXPECT_EQ(bySecond.yValues, g.yValues);
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j) {
            const double x = g.xValues[i], y = g.yValues[j];
            EXPECT_NEAR(bySecond.zValues[i][j], x * (x + y) + 1, 1e-12) << x << " " << y;
        }
    // Along the first axis f(g(x, y), y), with f(u, y) = u y + 1 over u 0..6 and y 0..3.
    const Table2D h = Sampled({0, 2, 4, 6}, {0, 1, 2, 3}, [](double u, double y) { return u * y + 1; });
    Table2D byFirst = g;  // composing into the inner table itself
    byFirst.composeAlongAxis(true, h, byFirst);
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j) {
            const double x = g.xValues[i], y = g.yValues[j];
            EXPECT_NEAR(byFirst.zValues[i][j], (x + y) * y + 1, 1e-12) << x << " " << y;
        }
}

TEST(Table2D, MonotoneLinesAreBridgedOrExtrapolated)
{
    struct Case {
        std::vector<double> values;
        bool increasing;
        bool result;
        std::vector<double> repaired;
    };
    const Case cases[] = {
        {{1, 3, 2, 4}, true, true, {1, 3, 3.5, 4}},
        {{1, 3, 2}, true, true, {1, 3, 5}},
        {{3, 2, 1}, true, false, {3, 2, 1}},
        {{1, 2, 2, 5}, true, true, {1, 2, 3.5, 5}},  // equal neighbours break the order
        {{1, 2, 3, 3}, true, true, {1, 2, 3, 4}},
        {{4, 3, 3.5, 1}, false, true, {4, 3, 2, 1}},
        {{4, 2, 2, 2, 1}, false, true, {4, 2, 2 - 1.0 / 3, 2 - 2.0 / 3, 1}},
        {{5, 4, 3}, false, true, {5, 4, 3}},
    };
    for (const Case& c : cases) {
        std::vector<double> ts(c.values.size());
        for (std::size_t k = 0; k < ts.size(); ++k)
            ts[k] = static_cast<double>(k);
        Table2D rows = Grid({7}, ts);
        rows.zValues[0] = c.values;
        EXPECT_EQ(rows.makeMonotone(false, c.increasing), c.result);
        Table2D columns = Grid(ts, {7});
        for (std::size_t k = 0; k < ts.size(); ++k)
            columns.zValues[k][0] = c.values[k];
        EXPECT_EQ(columns.makeMonotone(true, c.increasing), c.result);
        for (std::size_t k = 0; k < ts.size(); ++k) {
            EXPECT_DOUBLE_EQ(rows.zValues[0][k], c.repaired[k]) << k;
            EXPECT_DOUBLE_EQ(columns.zValues[k][0], c.repaired[k]) << k;
        }
    }
    // Uneven arguments: the bridge interpolates at each value's own argument.
    Table2D uneven = Grid({0}, {0, 1, 1.5, 4});
    uneven.zValues[0] = {0, 1, 0.5, 3};
    EXPECT_TRUE(uneven.makeMonotone(false, true));
    EXPECT_DOUBLE_EQ(uneven.zValues[0][2], 1 + 0.5 * 2 / 3);
}

TEST(Table2D, ClearingLeavesAnEmptyIrregularTable)
{
    Table2D t = Sampled({0, 1}, {0, 1}, [](double x, double y) { return x + y; });
    t.gridKindX = 1;
    t.gridKindY = 2;
    t.clear();
    EXPECT_EQ(t.countX, 0u);
    EXPECT_EQ(t.countY, 0u);
    EXPECT_TRUE(t.xValues.empty() && t.yValues.empty() && t.zValues.empty());
    EXPECT_EQ(t.gridKindX, kGridIrregular);
    EXPECT_EQ(t.gridKindY, kGridIrregular);
    EXPECT_EQ(t.value(0.5, 0.5), 0.0);
}
