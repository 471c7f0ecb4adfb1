// Plane and micro-profile road geometries, grid axes, range-maximum tables and the cell test. Expected
// values come from closed forms and from a brute-force search over every element written here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <random>
#include <vector>

#include "tire/road/MicroProfileRoad.h"
#include "tire/road/PlaneRoad.h"
#include "tests/tire/road/RoadBruteForce.h"

namespace {

namespace rg = Mekvora::Road::Geometry;

TEST(RoadGeometryTest, PlaneRoadAnswersTheRaysOfItsRectangle)
{
    const CoordinateFrame frame;
    rg::PlaneRoad road(&frame, 4.0, 2.0);
    double t = -1.0;
    EXPECT_TRUE(road.IntersectRay({2, 0, 1}, {0, 0, -1}, 0.0, 2.0, t));
    EXPECT_DOUBLE_EQ(t, 1.0);
    EXPECT_FALSE(road.IntersectRay({4.5, 0, 1}, {0, 0, -1}, 0.0, 2.0, t));
    EXPECT_FALSE(road.IntersectRay({2, 0, 1}, {0, 0, -1e-9}, 0.0, 2e9, t));
    EXPECT_FALSE(road.IntersectRay({2, 0, 1}, {0, 0, -1}, 0.0, 0.5, t));  // the plane lies beyond tMax
    EXPECT_DOUBLE_EQ(road.BoundingRadius(), std::sqrt(4.0 + 1.0));

    CoordinateFrame moved;
    moved.origin = {1, 2, 3};
    rg::PlaneRoad raised(&moved, 4.0, 2.0);
    raised.height = 0.5;
    const Vector3 centre = raised.BoundingCenter();
    EXPECT_DOUBLE_EQ(centre.x, 3.0);
    EXPECT_DOUBLE_EQ(centre.y, 2.0);
    EXPECT_DOUBLE_EQ(centre.z, 3.5);
}

TEST(RoadGeometryTest, GridAxesCoverTheirRangeWithStepsNoLongerThanAsked)
{
    struct Case {
        double a, b, s;
        std::uint64_t count;
        double step, end;
    };
    for (const Case& c : {Case{0, 0.05, 0.02, 3, 0.05 / 3, 0.05}, Case{0, 0.04, 0.02, 2, 0.02, 0.04},
                          Case{-1, 1, 0.02, 100, 0.02, 1}, Case{0, 100, 0.55, 182, 100.0 / 182, 100},
                          Case{-2, 2, 0.275, 15, 4.0 / 15, 2}, Case{0, 10, 0.02, 500, 0.02, 10}}) {
        const rg::GridAxis axis = rg::makeGridAxis(c.a, c.b, c.s);
        EXPECT_EQ(axis.count, c.count) << c.a << ' ' << c.b << ' ' << c.s;
        EXPECT_NEAR(axis.step, c.step, 1e-12);
        EXPECT_NEAR(axis.end, c.end, 1e-9);
        EXPECT_DOUBLE_EQ(axis.lowerBound, c.a - 1e-6);
        EXPECT_DOUBLE_EQ(axis.upperBound, axis.end + 1e-6);
    }
}

TEST(RoadGeometryTest, AnAxisOfMoreIntervalsThanAnyTableHoldsKeepsItsCountInRange)
{
    // 1e300 m at 2 cm and an infinite range: the count stays at 2^53 for the size checks to refuse, instead of a
    // conversion out of the integer's range; a NaN range gets one interval.
    EXPECT_EQ(rg::makeGridAxis(0, 1e300, 0.02).count, std::uint64_t{1} << 53);
    EXPECT_EQ(rg::makeGridAxis(0, std::numeric_limits<double>::infinity(), 0.02).count, std::uint64_t{1} << 53);
    EXPECT_EQ(rg::makeGridAxis(0, std::numeric_limits<double>::quiet_NaN(), 0.02).count, 1u);
}

TEST(RoadGeometryTest, CoordinatesOutsideAnAxisFallInItsBorderCells)
{
    const rg::GridAxis axis = rg::makeGridAxis(0.0, 1.0, 0.1);
    EXPECT_EQ(rg::CellOfCoordinate(axis, -5.0), 0u);
    EXPECT_EQ(rg::CellOfCoordinate(axis, 0.55), 5u);
    EXPECT_EQ(rg::CellOfCoordinate(axis, 7.0), 9u);
    EXPECT_EQ(rg::CellOfCoordinate(axis, 1e300), 9u);
    EXPECT_EQ(rg::CellOfCoordinate(axis, -std::numeric_limits<double>::infinity()), 0u);
    EXPECT_EQ(rg::CellOfCoordinate(axis, std::numeric_limits<double>::quiet_NaN()), 0u);
}

// At and around every border of a cell (the border worked out both ways, and the doubles a few units in the last
// place either side), the cell is the one of the division floor((x - start) * count / (end - start)).
TEST(RoadGeometryTest, CoordinatesAtCellBordersFallInTheCellOfTheDivision)
{
    struct Case {
        double a, b, s;
    };
    for (const Case& c : {Case{0, 60, 0.02}, Case{-1.2, 1.2, 0.02}, Case{0, 0.05, 0.02}, Case{-2, 2, 0.275},
                          Case{0, 100, 0.55}, Case{-0.5, 0.5, 0.0123}, Case{1000, 1007.3, 0.01}, Case{0, 200, 0.02}}) {
        const rg::GridAxis axis = rg::makeGridAxis(c.a, c.b, c.s);
        const double n = static_cast<double>(axis.count), span = axis.end - axis.start;
        auto divided = [&](double x) {
            const double cell = std::floor((x - axis.start) * n / span);
            return !(cell > 0.0) ? std::size_t{0} : cell >= n - 1 ? axis.count - 1 : static_cast<std::size_t>(cell);
        };
        std::uint64_t checked = 0;
        for (std::uint64_t k = 0; k <= axis.count; ++k) {
            const double kd = static_cast<double>(k);
            for (double border : {axis.start + kd * axis.step, axis.start + kd * span / n}) {
                double below = border, above = border;
                for (int ulp = 0; ulp < 4; ++ulp) {
                    ASSERT_EQ(rg::CellOfCoordinate(axis, below), divided(below)) << c.a << ' ' << c.b << ' ' << below;
                    ASSERT_EQ(rg::CellOfCoordinate(axis, above), divided(above)) << c.a << ' ' << c.b << ' ' << above;
                    below = std::nextafter(below, -std::numeric_limits<double>::infinity());
                    above = std::nextafter(above, std::numeric_limits<double>::infinity());
                    checked += 2;
                }
            }
        }
        EXPECT_EQ(checked, 16 * (axis.count + 1));
    }
}

TEST(RoadGeometryTest, RangeMaximaMatchAScanOfEveryWindow)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    const std::size_t rows = 13, columns = 6;
    std::vector<double> heights(rows * columns);
    for (double& h : heights)
        h = value(random);
    const rg::RangeMaxTable2D table(rows, columns, heights);
    const rg::RangeMaxTable line(std::vector<double>(heights.begin(), heights.begin() + rows));
    for (std::size_t ilo = 0; ilo < rows; ++ilo)
        for (std::size_t ihi = ilo; ihi < rows; ++ihi) {
            EXPECT_EQ(line.Max(ilo, ihi), *std::max_element(heights.begin() + ilo, heights.begin() + ihi + 1));
            for (std::size_t jlo = 0; jlo < columns; ++jlo)
                for (std::size_t jhi = jlo; jhi < columns; ++jhi) {
                    double expected = -2.0;
                    for (std::size_t i = ilo; i <= ihi; ++i)
                        for (std::size_t j = jlo; j <= jhi; ++j)
                            expected = std::max(expected, heights[i * columns + j]);
                    ASSERT_EQ(table.Max(ilo, ihi, jlo, jhi), expected) << ilo << ihi << jlo << jhi;
                }
        }
}

// Grids large enough for the tables' coarser levels, with counts that are no multiple of their blocks: random
// windows of every size, whole rows and columns and the whole grid, against a scan of the window.
TEST(RoadGeometryTest, RangeMaximaOfLargeGridsMatchAScanOfTheWindow)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    const std::size_t rows = 613, columns = 203;
    std::vector<double> heights(rows * columns);
    for (double& h : heights)
        h = value(random);
    const rg::RangeMaxTable2D table(rows, columns, heights);
    const rg::RangeMaxTable line(heights);
    auto scan = [&](std::size_t ilo, std::size_t ihi, std::size_t jlo, std::size_t jhi) {
        double expected = -2.0;
        for (std::size_t i = ilo; i <= ihi; ++i)
            for (std::size_t j = jlo; j <= jhi; ++j)
                expected = std::max(expected, heights[i * columns + j]);
        return expected;
    };
    std::uniform_int_distribution<std::size_t> row(0, rows - 1), column(0, columns - 1), cell(0, heights.size() - 1);
    auto ordered = [](std::size_t a, std::size_t b) { return std::pair{std::min(a, b), std::max(a, b)}; };
    for (int k = 0; k < 3000; ++k) {
        auto [ilo, ihi] = ordered(row(random), row(random));
        auto [jlo, jhi] = ordered(column(random), column(random));
        if (k % 3 == 1)  // short windows, which the finest level answers alone
            ihi = std::min(rows - 1, ilo + k % 20);
        if (k % 3 == 2)
            jhi = std::min(columns - 1, jlo + k % 20);
        ASSERT_EQ(table.Max(ilo, ihi, jlo, jhi), scan(ilo, ihi, jlo, jhi))
            << ilo << ' ' << ihi << ' ' << jlo << ' ' << jhi;
        auto [lo, hi] = ordered(cell(random), cell(random));
        if (k % 2)
            hi = std::min(heights.size() - 1, lo + k % 50);
        ASSERT_EQ(line.Max(lo, hi), *std::max_element(heights.begin() + lo, heights.begin() + hi + 1))
            << lo << ' ' << hi;
    }
    EXPECT_EQ(table.Max(0, rows - 1, 0, columns - 1), *std::max_element(heights.begin(), heights.end()));
    EXPECT_EQ(line.Max(0, heights.size() - 1), *std::max_element(heights.begin(), heights.end()));
    for (std::size_t i = 0; i < rows; i += 37)
        EXPECT_EQ(table.Max(i, i, 0, columns - 1), scan(i, i, 0, columns - 1));
    for (std::size_t j = 0; j < columns; j += 17)
        EXPECT_EQ(table.Max(0, rows - 1, j, j), scan(0, rows - 1, j, j));
}

TEST(RoadGeometryTest, ASineProfileAlongTheLengthIsSampledEveryTwoCentimetres)
{
    const CoordinateFrame frame;
    rg::MicroProfileRoad<0> road([](double x, double) { return std::optional<double>(0.1 * std::sin(x)); }, &frame,
                                 10.0, 2.0, std::numeric_limits<double>::infinity());
    ASSERT_TRUE(road.BuildProfile());
    EXPECT_EQ(road.points.size(), 501u);
    EXPECT_EQ(road.elements.size(), 500u);
    double t = 0.0;
    ASSERT_TRUE(road.IntersectRay({std::numbers::pi / 2, 0.3, 1.0}, {0, 0, -1}, 0.0, 2.0, t));
    EXPECT_NEAR(t, 0.9, 1e-4);  // the chord under the crest lies within 0.1 (0.01)^2 / 2 of it
    EXPECT_FALSE(road.IntersectRay({std::numbers::pi / 2, 1.2, 1.0}, {0, 0, -1}, 0.0, 2.0, t));  // off the width
    EXPECT_FALSE(road.IntersectRay({12.0, 0.0, 1.0}, {0, 0, -1}, 0.0, 2.0, t));  // beyond the end: clamped, missed
    // "Smax" not given: the length stands for the vertical extent.
    EXPECT_DOUBLE_EQ(road.BoundingRadius(), std::sqrt(25.0 + 1.0 + 100.0));
}

TEST(RoadGeometryTest, AProfileOfTheSecondArgumentVariesAcrossTheWidth)
{
    // f(x, y) = 0.1 y: sampled along x at y = 0 it would be a flat road at height 0.
    const CoordinateFrame frame;
    rg::MicroProfileRoad<1> road([](double, double y) { return std::optional<double>(0.1 * y); }, &frame, 10.0, 2.0,
                                 0.2);
    ASSERT_TRUE(road.BuildProfile(true));
    EXPECT_EQ(road.points.size(), 101u);
    double t = 0.0;
    for (const double x : {0.0, 3.7, 10.0}) {
        ASSERT_TRUE(road.IntersectRay({x, 0.5, 1.0}, {0, 0, -1}, 0.0, 2.0, t)) << x;
        EXPECT_NEAR(t, 0.95, 1e-12);
    }
    EXPECT_FALSE(road.IntersectRay({10.5, 0.5, 1.0}, {0, 0, -1}, 0.0, 2.0, t));  // beyond the length
}

// A profile that rises beyond "Smax" (0.01 m given for a ramp 1 m long that climbs to 2.5 m), or beyond the length
// when "Smax" is not given, stays inside the bounding sphere: the tire asks a road nothing whose sphere it does not
// reach, and a wheel on the high end of the ramp would fall through it.
TEST(RoadGeometryTest, TheBoundingSphereHoldsAProfileThatRisesBeyondItsGivenDeviation)
{
    CoordinateFrame frame;
    frame.origin = {3.0, -1.0, 0.5};
    auto ramp = [](double x, double y) { return std::optional<double>(2.5 * x + 0.1 * y); };
    auto holds = [&](const auto& road) {
        const Vector3 c = road.BoundingCenter();
        double farthest = 0.0;
        for (const Vector3& p : road.points)
            farthest = std::max(farthest, length(frame.origin + frame.axes * p - c));
        return farthest <= road.BoundingRadius();
    };
    for (const double smax : {0.01, std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(smax);
        rg::MicroProfileRoad<0> along(ramp, &frame, 1.0, 0.4, smax);
        ASSERT_TRUE(along.BuildProfile());
        EXPECT_TRUE(holds(along));
        rg::MicroProfileRoad<1> across(ramp, &frame, 1.0, 0.4, smax);
        ASSERT_TRUE(across.BuildProfile(true));
        EXPECT_TRUE(holds(across));
        rg::MicroProfileRoad<2> grid(ramp, &frame, 1.0, 0.4, smax);
        ASSERT_TRUE(grid.BuildGrid());
        EXPECT_TRUE(holds(grid));
    }
    // Within "Smax" the sphere is the one "Smax" gives.
    rg::MicroProfileRoad<0> low(ramp, &frame, 1.0, 0.4, 3.0);
    ASSERT_TRUE(low.BuildProfile());
    EXPECT_DOUBLE_EQ(low.BoundingRadius(), std::sqrt(0.25 + 0.04 + 9.0));
}

TEST(RoadGeometryTest, AProfileWithoutAValueFailsTheBuild)
{
    const CoordinateFrame frame;
    auto partial = [](double x, double) { return x < 5.0 ? std::optional<double>(0.0) : std::nullopt; };
    rg::MicroProfileRoad<0> line(partial, &frame, 10.0, 2.0, 1.0);
    EXPECT_FALSE(line.BuildProfile());
    rg::MicroProfileRoad<2> grid(partial, &frame, 10.0, 2.0, 1.0);
    EXPECT_FALSE(grid.BuildGrid());
}

// Several cells met by one ray: the nearest wins, whatever the scan order.
TEST(RoadGeometryTest, TheNearestCellIsTheHitNotTheFirstInScanOrder)
{
    std::vector<Vector3> points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                   {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    const std::vector<rg::RoadQuad> cells = {rg::RoadQuad(&points, 0, 1, 2, 3), rg::RoadQuad(&points, 4, 5, 6, 7)};
    double t = 0.0;
    ASSERT_TRUE(rg::IntersectQuads({0, 0, 0, 1}, cells, 2, {0.5, 0.5, 2.0}, {0, 0, -1}, 0.0, 3.0, t));
    EXPECT_DOUBLE_EQ(t, 1.0);
}

// Cells of a centimetre have |e1 x e2|^2 = 1e-8 m^4: they are met like any other.
TEST(RoadGeometryTest, CentimetreCellsAreHitNotFallenThrough)
{
    for (const double size : {0.01, 0.005, 1e-3}) {
        std::vector<Vector3> points = {{0, 0, 0}, {size, 0, 0}, {size, size, 0}, {0, size, 0}};
        const std::vector<rg::RoadQuad> cells = {rg::RoadQuad(&points, 0, 1, 2, 3)};
        double t = 0.0;
        ASSERT_TRUE(rg::IntersectQuads({0, 0, 0, 0}, cells, 1, {size / 2, size / 2, 1.0}, {0, 0, -1}, 0.0, 2.0, t))
            << size;
        EXPECT_DOUBLE_EQ(t, 1.0);
    }
}

TEST(RoadGeometryTest, RandomRaysOverAGridRoadFindTheNearestCell)
{
    const CoordinateFrame frame;
    auto bumps = [](double x, double y) {
        return std::optional<double>(0.05 * std::sin(3 * x) * std::cos(2 * y) + 0.02 * std::sin(17 * x + 5 * y));
    };
    rg::MicroProfileRoad<2> road(bumps, &frame, 1.0, 0.6, 0.1);
    ASSERT_TRUE(road.BuildGrid());
    ASSERT_EQ(road.elements.size(), 50u * 30u);
    const double top = road.heights.Max(0, 49, 0, 29);
    std::mt19937 random(11);
    std::uniform_real_distribution<double> x(-0.1, 1.1), y(-0.4, 0.4), slope(-1.5, 1.5), tMax(0.2, 1.0);
    int hits = 0;
    for (int k = 0; k < 400; ++k) {
        const Vector3 origin{x(random), y(random), 0.3};
        const Vector3 direction{slope(random) * 0.2, slope(random) * 0.2, -1.0};
        const double limit = tMax(random);
        double t = 0.0;
        const std::optional<double> expected = BruteForceNearestQuad(road.elements, origin, direction, 0.0, limit);
        const bool hit = road.IntersectRay(origin, direction, 0.0, limit, t);
        ASSERT_EQ(hit, expected.has_value()) << k;
        if (hit) {
            EXPECT_NEAR(t, *expected, 1e-12) << k;
            ++hits;
        }
        // Handed the road's highest point as the bound, the test finds the same hit.
        double below = 0.0;
        ASSERT_EQ(road.IntersectRayBelow(origin, direction, 0.0, limit, top, below), expected.has_value()) << k;
        if (expected) {
            EXPECT_NEAR(below, *expected, 1e-12) << k;
        }
    }
    EXPECT_GT(hits, 100);
}

// Short steep rays, as a tire casts them, mostly stay over one cell: one cache of cell planes handed to every
// ray, over cells that repeat and cells that change, finds each ray's nearest hit as the search over every cell.
TEST(RoadGeometryTest, ShortRaysOverAGridRoadShareTheCachedPlanesOfTheirCell)
{
    const CoordinateFrame frame;
    auto bumps = [](double x, double y) {
        return std::optional<double>(0.02 * std::sin(9 * x) * std::cos(4 * y) + 0.004 * std::sin(53 * x - 31 * y));
    };
    rg::MicroProfileRoad<2> road(bumps, &frame, 1.0, 0.6, 0.1);
    ASSERT_TRUE(road.BuildGrid());
    const double top = road.heights.Max(0, 49, 0, 29);
    std::mt19937 random(23);
    std::uniform_real_distribution<double> jump(-0.03, 0.03), tilt(-0.05, 0.05), from(0.0, 0.04);
    rg::GridCellPlanes cache;
    Vector3 origin{0.5, 0.0, 0.06};
    int hits = 0, cached = 0;
    for (int k = 0; k < 600; ++k) {
        // Mostly a few millimetres from the ray before, now and then a jump to another cell.
        origin.x = std::clamp(origin.x + (k % 7 == 0 ? jump(random) : 0.1 * jump(random)), 0.05, 0.95);
        origin.y = std::clamp(origin.y + (k % 11 == 0 ? jump(random) : 0.1 * jump(random)), -0.25, 0.25);
        const Vector3 direction{tilt(random), tilt(random), -1.0};
        const double start = from(random), limit = 0.1;
        const std::optional<double> expected = BruteForceNearestQuad(road.elements, origin, direction, start, limit);
        const std::size_t before = cache.cell;
        double t = 0.0;
        ASSERT_EQ(road.IntersectRayBelow(origin, direction, start, limit, top, t, &cache), expected.has_value()) << k;
        if (expected) {
            EXPECT_NEAR(t, *expected, 1e-12) << k;
            ++hits;
        }
        cached += before == cache.cell ? 1 : 0;
    }
    EXPECT_GT(hits, 500);
    EXPECT_GT(cached, 100);
    EXPECT_LT(cached, 590);
}

// Longer rays cross several cells. Handed one table of cell planes for every ray, filled as the walks go and
// with cells sixteen apart sharing a slot, each ray finds the nearest hit of the search over every cell, and
// the very value the test without any table gives; a second round over the same rays reads the planes the
// first one left.
TEST(RoadGeometryTest, RaysOverSeveralCellsShareATableOfCellPlanes)
{
    const CoordinateFrame frame;
    auto bumps = [](double x, double y) {
        return std::optional<double>(0.05 * std::sin(3 * x) * std::cos(2 * y) + 0.02 * std::sin(17 * x + 5 * y));
    };
    rg::MicroProfileRoad<2> road(bumps, &frame, 1.0, 0.6, 0.1);
    ASSERT_TRUE(road.BuildGrid());
    const double top = road.heights.Max(0, 49, 0, 29);
    std::vector<rg::GridCellPlanes> table(rg::kGridCellSlotSide * rg::kGridCellSlotSide);
    rg::GridCellPlanes cache;
    int hits = 0;
    for (int round = 0; round < 2; ++round) {
        std::mt19937 random(41);
        std::uniform_real_distribution<double> x(-0.1, 1.1), y(-0.4, 0.4), slope(-1.5, 1.5), start(0.0, 0.2);
        for (int k = 0; k < 500; ++k) {
            const Vector3 origin{x(random), y(random), 0.3};
            const Vector3 direction{slope(random) * 0.2, slope(random) * 0.2, -1.0};
            const double from = start(random), limit = 0.6;
            const std::optional<double> expected = BruteForceNearestQuad(road.elements, origin, direction, from, limit);
            double plain = 0.0, t = 0.0;
            const bool alone = road.IntersectRay(origin, direction, from, limit, plain);
            const bool hit = road.IntersectRayBelow(origin, direction, from, limit, top, t, &cache, table.data());
            ASSERT_EQ(hit, expected.has_value()) << round << " " << k;
            ASSERT_EQ(alone, hit) << round << " " << k;
            if (hit) {
                EXPECT_NEAR(t, *expected, 1e-12) << round << " " << k;
                EXPECT_EQ(t, plain) << round << " " << k;
                ++hits;
            }
        }
    }
    EXPECT_GT(hits, 400);
    // The walks filled slots of the table, not only the cache of single cells.
    EXPECT_GT(std::count_if(table.begin(), table.end(),
                            [](const rg::GridCellPlanes& p) { return p.cell != rg::GridCellPlanes::kNone; }),
              30);
}

// A cell folded sharply along its diagonal (a ridge or a valley by the sign): rays that start on one side of the
// diagonal and cross it, or run along it a hair to either side, find the nearest of the two triangles' hits.
TEST(RoadGeometryTest, RaysNearTheDiagonalOfAFoldedCellFindTheNearerTriangle)
{
    const CoordinateFrame frame;
    for (const double fold : {0.01, -0.01}) {
        // The samples at the diagonal's ends of the cell at (0.10, 0) lift by fold; the other corners stay.
        auto roof = [fold](double x, double y) {
            const double u = std::round((x - 0.10) / 0.02), v = std::round(y / 0.02);
            return std::optional<double>((u == 0 && v == 0) || (u == 1 && v == 1) ? fold : 0.0);
        };
        rg::MicroProfileRoad<2> road(roof, &frame, 0.2, 0.2, 0.1);
        ASSERT_TRUE(road.BuildGrid());
        rg::GridCellPlanes cache;
        std::mt19937 random(5);
        std::uniform_real_distribution<double> along(0.002, 0.018), across(-0.004, 0.004), tilt(-0.3, 0.3);
        int hits = 0;
        for (int k = 0; k < 2000; ++k) {
            // Offsets across the diagonal from a few millimetres down to below the road's tolerance.
            const double s = along(random), d = across(random) * std::pow(10.0, -static_cast<double>(k % 7));
            const Vector3 origin{0.10 + s + d, s - d, 0.05};
            const Vector3 direction{tilt(random) * 0.1, tilt(random) * 0.1, -1.0};
            const std::optional<double> expected = BruteForceNearestQuad(road.elements, origin, direction, 0.0, 0.1);
            double t = 0.0;
            ASSERT_EQ(road.IntersectRayBelow(origin, direction, 0.0, 0.1, 0.02, t, &cache), expected.has_value())
                << fold << " " << k;
            if (expected) {
                EXPECT_NEAR(t, *expected, 1e-12) << fold << " " << k;
                ++hits;
            }
        }
        EXPECT_GT(hits, 1900);
    }
}

// A cliff of 100 km between two samples 2 cm apart: the first triangle of the cell at (0.48, 0), from the foot
// to the cliff's top edge, is a sliver (the sine of its angle at the foot about 2e-7, below the facet test's
// 1e-6) and refuses every ray; the second, from the foot along the cell's far side, is whole and takes the ray
// over its half at the height of its plane z = 1e5 (x - 0.48) / 0.02, whether the cell's planes are kept in a
// cache or not.
TEST(RoadGeometryTest, ASliverTriangleOfAGridCellRefusesTheRaysOverIt)
{
    const CoordinateFrame frame;
    auto cliff = [](double x, double) { return std::optional<double>(x < 0.49 ? 0.0 : 1e5); };
    rg::MicroProfileRoad<2> road(cliff, &frame, 1.0, 0.2, std::numeric_limits<double>::infinity());
    ASSERT_TRUE(road.BuildGrid());
    const Vector3 down{0.0, 0.0, -1.0};
    // Over the sliver (u = 0.5 above v = 0.25) and over the whole triangle (v = 0.75), from 60 km down to 40 km.
    const Vector3 overSliver{0.49, 0.005, 6e4}, overWhole{0.49, 0.015, 6e4};
    double t = -1.0;
    EXPECT_FALSE(road.IntersectRay(overSliver, down, 0.0, 2e4, t));
    ASSERT_TRUE(road.IntersectRay(overWhole, down, 0.0, 2e4, t));
    EXPECT_NEAR(t, 1e4, 1e-6);
    rg::GridCellPlanes cache;
    std::vector<rg::GridCellPlanes> table(rg::kGridCellSlotSide * rg::kGridCellSlotSide);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        t = -1.0;
        ASSERT_TRUE(road.IntersectRayBelow(overWhole, down, 0.0, 2e4, 1e5, t, &cache, table.data()));
        EXPECT_NEAR(t, 1e4, 1e-6);
        EXPECT_FALSE(road.IntersectRayBelow(overSliver, down, 0.0, 2e4, 1e5, t, &cache, table.data()));
    }
}

TEST(RoadGeometryTest, RandomRaysOverAProfileFindTheNearestSegment)
{
    const CoordinateFrame frame;
    auto wave = [](double x, double) { return std::optional<double>(0.1 * std::sin(7 * x) + 0.03 * std::sin(41 * x)); };
    rg::MicroProfileRoad<0> road(wave, &frame, 3.0, 1.0, 0.2);
    ASSERT_TRUE(road.BuildProfile());
    std::mt19937 random(5);
    std::uniform_real_distribution<double> x(-0.2, 3.2), y(-0.45, 0.45), slope(-3.0, 3.0), tMax(0.1, 1.0);
    int hits = 0;
    for (int k = 0; k < 400; ++k) {
        const Vector3 origin{x(random), y(random), 0.3};
        const Vector3 direction{slope(random) * 0.2, 0.0, -1.0};
        const double limit = tMax(random);
        double t = 0.0;
        std::optional<double> expected;
        // Every segment in turn: the crossing of the ray's line with the segment's line in the X-Z plane.
        for (std::size_t i = 0; i + 1 < road.points.size(); ++i) {
            const Vector3& p = road.points[i];
            const Vector3& q = road.points[i + 1];
            const double ex = q.x - p.x, ez = q.z - p.z;
            const double det = direction.x * (-ez) - direction.z * (-ex);
            if (std::abs(det) < 1e-15)
                continue;
            const double rx = p.x - origin.x, rz = p.z - origin.z;
            const double s = (rx * (-ez) - rz * (-ex)) / det;
            const double u = (direction.x * rz - direction.z * rx) / det;
            if (u >= -1e-9 && u <= 1 + 1e-9 && s >= 0.0 && s <= limit && (!expected || s < *expected))
                expected = s;
        }
        const bool hit = road.IntersectRay(origin, direction, 0.0, limit, t);
        ASSERT_EQ(hit, expected.has_value()) << k;
        if (hit) {
            EXPECT_NEAR(t, *expected, 1e-12) << k;
            ++hits;
        }
    }
    EXPECT_GT(hits, 100);
}

}  // namespace
