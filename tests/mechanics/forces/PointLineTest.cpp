// The line of a point-line element: the closest point on a straight and on a circular line, the zone
// shares, the balance of the spread reaction, the working range and the checks of the line's shape.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "base/CalcSettings.h"
#include "mechanics/forces/PointLineGeometry.h"
#include "solver/nlsolver/LocalMinimumSolver.h"

namespace {

std::vector<Vector3> Straight() { return {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}; }

// Quarter circle of radius 1 in 15 degree steps.
std::vector<Vector3> Arc()
{
    std::vector<Vector3> p;
    for (int k = 0; k <= 6; ++k) {
        const double a = k * M_PI / 12.0;
        p.push_back({std::cos(a), std::sin(a), 0.0});
    }
    return p;
}

void ExpectBalanced(const PointLineGeometry& g, const Vector3& p0, const std::vector<PointLineGeometry::Wrench>& w)
{
    Vector3 f = w[0].force, m = w[0].moment + cross(p0, w[0].force);
    for (std::size_t i = 0; i < g.points.size(); ++i) {
        f += w[i + 1].force;
        m += w[i + 1].moment + cross(g.points[i], w[i + 1].force);
    }
    EXPECT_NEAR(length(f), 0.0, 1e-12);
    EXPECT_NEAR(length(m), 0.0, 1e-12);
}

TEST(PointLineTest, StraightLineClosestPoint)
{
    PointLineGeometry g;
    ASSERT_TRUE(g.Build(Straight()));
    struct Case {
        Vector3 p0;
        double s;
    } cases[] = {{{1.3, 0.5, 0}, 1.3},
                 {{2.0, 0.0, 0}, 2.0},
                 {{0.2, 0, -0.7}, 0.2},
                 {{3.4, 0.3, 0}, 3.4},
                 {{-0.5, 0.2, 0.1}, -0.5}};
    for (const auto& c : cases) {
        ASSERT_TRUE(g.FindClosestPoint(c.p0)) << c.s;
        EXPECT_NEAR(g.s, c.s, 1e-9);
        EXPECT_NEAR(length(g.closest - Vector3{c.s, 0, 0}), 0.0, 1e-9);
    }
    // Farther than the shortest segment from every segment and from both ends.
    g.s = 7.0;
    EXPECT_FALSE(g.FindClosestPoint({1.5, 1.2, 0}));
    EXPECT_FALSE(g.FindClosestPoint({4.5, 0, 0}));
    EXPECT_DOUBLE_EQ(g.s, 7.0);
}

TEST(PointLineTest, CircularLineClosestPoint)
{
    PointLineGeometry g;
    ASSERT_TRUE(g.Build(Arc()));
    const double a = 40.0 * M_PI / 180.0;
    const Vector3 p0{1.1 * std::cos(a), 1.1 * std::sin(a), 0.0};
    ASSERT_TRUE(g.FindClosestPoint(p0));
    // The foot is where the line's tangent is normal to the offset, on the circle at the attached point's angle.
    EXPECT_NEAR(dot(g.closest - p0, g.TangentAt(g.s)), 0.0, 1e-9);
    EXPECT_NEAR(std::atan2(g.closest.y, g.closest.x), a, 1e-3);
    EXPECT_NEAR(length(g.closest), 1.0, 1e-3);
    EXPECT_NEAR(length(p0 - g.closest), 0.1, 1e-3);
    // An attached point on a line point takes that knot. The scan meets it within the shortest segment of line
    // point 2 first, so the refinement runs and stops once the distance's derivative is within geom_zero.
    ASSERT_TRUE(g.FindClosestPoint(Arc()[3]));
    EXPECT_NEAR(g.s, g.knots[3], geomZeroTolerance());
    EXPECT_NEAR(length(g.closest - Arc()[3]), 0.0, geomZeroTolerance());
}

// An arc of radius 1 from 0° to 240° in 15 degree steps and a point 0.4 from its centre on its axis of symmetry: the
// nearest line point is the middle knot at 120°, s = 8 · 2 sin(7.5°), C = (cos 120°, sin 120°, 0). On a circle the
// distance's derivative is 2ρ sin x at the angle x from the foot and its second derivative 2ρ cos x, so a plain
// Newton step moves x to x − tan x: from 70° off it lands 87.4° off on the other side, where the next step
// (tan 87.4° = 22) leaves the line. The damped search halves that first step and reaches the foot from either
// side; from 60° and 15° off it takes the plain steps.
TEST(PointLineTest, RefinementReachesTheFootFromFarOnACurvedLine)
{
    std::vector<Vector3> arc;
    for (int k = 0; k <= 16; ++k) {
        const double a = k * M_PI / 12.0;
        arc.push_back({std::cos(a), std::sin(a), 0.0});
    }
    PointLineGeometry g;
    ASSERT_TRUE(g.Build(arc));
    const double chord = 2.0 * std::sin(M_PI / 24.0);
    const double foot = 2.0 * M_PI / 3.0;
    const Vector3 p0{0.4 * std::cos(foot), 0.4 * std::sin(foot), 0.0};
    ASSERT_DOUBLE_EQ(g.knots[8], 8.0 * chord);
    for (double startDegrees : {190.0, 50.0, 180.0, 60.0, 135.0}) {
        SCOPED_TRACE(startDegrees);
        g.Refine(p0, startDegrees / 15.0 * chord);
        EXPECT_NEAR(g.s, 8.0 * chord, 2e-6);
        EXPECT_NEAR(length(g.closest - Vector3{std::cos(foot), std::sin(foot), 0.0}), 0.0, 2e-6);
        // Stationary to the geometric zero tolerance: |2 (C − P0) · C'| ≤ geom_zero.
        EXPECT_LE(std::fabs(2.0 * dot(g.closest - p0, g.TangentAt(g.s))), geomZeroTolerance());
    }
}

// The search's record as the refinement makes it: the geometric zero tolerance on the residual, a damping factor
// down to 1e-4, at most 100 steps, and the callbacks on the first variable alone.
TEST(PointLineTest, RefinementSolverRecordStartsAsGiven)
{
    LocalMinimumSolver solver(geomZeroTolerance());
    EXPECT_EQ(solver.system.tolerance, 1e-6);
    EXPECT_EQ(solver.residual, 0.0);
    EXPECT_EQ(solver.minStep, 1e-4);
    EXPECT_EQ(solver.maxIterations, 100);
    EXPECT_TRUE(solver.blockMode);
    solver.SetProviders(
        nullptr, [](void*, DoubleArray&) { return true; }, [](void*, DoubleArray&) { return true; });
    EXPECT_FALSE(solver.blockMode);
}

TEST(PointLineTest, ZoneSharesAddUpAndReactionBalances)
{
    const Vector3 force{0.3, -2.0, 1.0};
    const double mag = length(force);
    struct Case {
        bool arc;
        Vector3 p0;
        double b;
        std::vector<double> expected;  // share of |R| per line point, empty: check the sum only
    } cases[] = {
        {false, {1.3, 0.5, 0}, 0.2, {0, 1, 0, 0}},         // zone inside one cell
        {false, {1.45, 0.5, 0}, 0.2, {0, 0.75, 0.25, 0}},  // zone across a cell boundary
        {false, {2.95, 0.5, 0}, 0.2, {0, 0, 0, 1}},        // zone past the line's end
        {false, {0.05, 0.5, 0}, 0.4, {1, 0, 0, 0}},        // and before its start
        {false, {1.3, 0.5, 0}, 0.0, {0, 1, 0, 0}},         // no zone: the cell's point takes all
        {true, {0.7, 0.8, 0.05}, 0.3, {}},
        {true, {0.9, 0.2, -0.1}, 0.5, {}},
    };
    for (const auto& c : cases) {
        PointLineGeometry g;
        ASSERT_TRUE(g.Build(c.arc ? Arc() : Straight()));
        ASSERT_TRUE(g.FindClosestPoint(c.p0));
        std::vector<PointLineGeometry::Wrench> w;
        std::vector<double> shares;
        ASSERT_TRUE(g.Distribute(c.p0, force, c.b, w, shares));
        double sum = 0.0;
        for (std::size_t i = 0; i < shares.size(); ++i) {
            sum += shares[i];
            if (!c.expected.empty()) {
                EXPECT_NEAR(shares[i], c.expected[i] * mag, 1e-9) << i;
            }
        }
        EXPECT_NEAR(sum, mag, 1e-9);
        ExpectBalanced(g, c.p0, w);
    }
}

TEST(PointLineTest, LeavingTheRangeSwitchesAtTheThresholds)
{
    const double gz = geomZeroTolerance();
    PointLineGeometry g;
    ASSERT_TRUE(g.Build(Straight()));
    // s / s_end against -100 geom_zero and 1 + 100 geom_zero, the line being 3 m long.
    struct Case {
        double x;
        bool leaves;
    } cases[] = {{1.5, false},
                 {-3 * 50 * gz, false},
                 {-3 * 150 * gz, true},
                 {3 * (1 + 50 * gz), false},
                 {3 * (1 + 150 * gz), true},
                 {3.5, true}};
    for (const auto& c : cases) {
        ASSERT_TRUE(g.FindClosestPoint({c.x, 0.3, 0}));
        EXPECT_EQ(g.LeavesRange(), c.leaves) << c.x;
    }
    g.closedLine = true;
    EXPECT_FALSE(g.LeavesRange());
}

TEST(PointLineTest, LineShapeChecks)
{
    PointLineGeometry g;
    EXPECT_FALSE(g.Build({{0, 0, 0}}));
    EXPECT_EQ(g.MinSegmentLength(), std::numeric_limits<double>::max());
    ASSERT_TRUE(g.Build({{0, 0, 0}, {1, 0, 0}, {5, 0, 0}}));
    EXPECT_TRUE(g.CheckSpacing());
    ASSERT_TRUE(g.Build({{0, 0, 0}, {1, 0, 0}, {5.1, 0, 0}}));
    EXPECT_FALSE(g.CheckSpacing());
    g.points = {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}};
    EXPECT_FALSE(g.CheckSpacing());
    const auto turn = [](double deg) {
        const double a = deg * M_PI / 180.0;
        return std::vector<Vector3>{{0, 0, 0}, {1, 0, 0}, {1 + std::cos(a), std::sin(a), 0}};
    };
    g.points = turn(29.9);
    EXPECT_TRUE(g.CheckSegmentAngles());
    g.points = turn(30.1);
    EXPECT_FALSE(g.CheckSegmentAngles());
}

}  // namespace
