// The sliding-tolerance optimiser driven through its exported C functions on problems with known optima.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "optimization/SlideTolerance.h"
#include "tests/support/CaseName.h"

namespace {

// A host model: objective and constraint values at x; false when it cannot be evaluated there.
struct Model {
    std::size_t equalities = 0;
    std::size_t inequalities = 0;
    std::function<double(const std::vector<double>&)> objective;
    std::function<void(const std::vector<double>&, double*)> equality;
    std::function<void(const std::vector<double>&, double*)> inequality;
    std::function<bool(const std::vector<double>&)> defined;
};

const Model* currentModel = nullptr;
int callCount = 0;
bool nullArraysSeen = true;
std::vector<std::vector<double>> evaluatedPoints;

bool Evaluate(uint64_t n, const double* x, double* objective, uint64_t mEq, double* eq, uint64_t mIneq, double* ineq)
{
    ++callCount;
    const Model& m = *currentModel;
    std::vector<double> v(x, x + n);
    evaluatedPoints.push_back(v);
    if ((mEq == 0) != (eq == nullptr) || (mIneq == 0) != (ineq == nullptr))
        nullArraysSeen = false;
    if (m.defined && !m.defined(v))
        return false;
    *objective = m.objective(v);
    if (mEq)
        m.equality(v, eq);
    if (mIneq)
        m.inequality(v, ineq);
    return true;
}

struct Settings {
    bool minimise = true;
    uint64_t maxIterations = 3000;
    double epsilon = 1e-5;
    double size = 0.05;
    double reflection = 1.3;
    double contraction = 0.5;
    double expansion = 2.0;
};

struct Outcome {
    int16_t prev = 0;
    int16_t last = 0;
    int steps = 0;
    std::vector<double> x;
    double objective = 0.0;
    double violation = 0.0;
    std::vector<double> objectives;  // reported after every step
    std::vector<double> violations;
    std::vector<std::vector<double>> points;
};

void Init(const Model& model, const std::vector<double>& lower, const std::vector<double>& upper, const Settings& s)
{
    currentModel = &model;
    const std::vector<double> eqScale(model.equalities, 1.0);
    const std::vector<double> ineqScale(model.inequalities, 1.0);
    SlideToleranceInit(lower.size(), s.minimise, lower.data(), upper.data(), &Evaluate, model.equalities,
                       model.equalities ? eqScale.data() : nullptr, model.inequalities,
                       model.inequalities ? ineqScale.data() : nullptr, s.maxIterations, s.epsilon, s.reflection,
                       s.contraction, s.expansion);
}

// Runs Step until it stops reporting 0 (or a safety cap well above the iteration limit).
Outcome Solve(const Model& model, const std::vector<double>& lower, const std::vector<double>& upper,
              const std::vector<double>& start, const Settings& s = {})
{
    Init(model, lower, upper, s);
    Outcome o;
    o.x.assign(lower.size(), std::nan(""));
    o.prev = SlideTolerancePrev(start.data(), s.size);
    if (o.prev != 0)
        return o;
    do {
        o.last = SlideToleranceStep(o.x.data(), &o.objective, &o.violation, nullptr, nullptr);
        ++o.steps;
        o.objectives.push_back(o.objective);
        o.violations.push_back(o.violation);
        o.points.push_back(o.x);
    } while (o.last == 0 && o.steps < 100000);
    return o;
}

double Sq(double v) { return v * v; }

Model InequalityQuadratic()
{
    Model m;
    m.inequalities = 1;
    m.objective = [](const std::vector<double>& x) { return Sq(x[0] - 2) + Sq(x[1] - 1); };
    m.inequality = [](const std::vector<double>& x, double* g) { g[0] = 2 - x[0] - x[1]; };
    return m;
}

Model RosenSuzuki()
{
    Model m;
    m.inequalities = 3;
    m.objective = [](const std::vector<double>& x) {
        return x[0] * x[0] + x[1] * x[1] + 2 * x[2] * x[2] + x[3] * x[3] - 5 * x[0] - 5 * x[1] - 21 * x[2] + 7 * x[3];
    };
    m.inequality = [](const std::vector<double>& x, double* g) {
        g[0] = 8 - x[0] * x[0] - x[1] * x[1] - x[2] * x[2] - x[3] * x[3] - x[0] + x[1] - x[2] + x[3];
        g[1] = 10 - x[0] * x[0] - 2 * x[1] * x[1] - x[2] * x[2] - 2 * x[3] * x[3] + x[0] + x[3];
        g[2] = 5 - 2 * x[0] * x[0] - x[1] * x[1] - x[2] * x[2] - 2 * x[0] + x[1] + x[3];
    };
    return m;
}

// Hock and Schittkowski's problem 35: a convex quadratic of three unknowns with x1 + x2 + 2 x3 <= 3.
Model HockSchittkowski35()
{
    Model m;
    m.inequalities = 1;
    m.objective = [](const std::vector<double>& x) {
        return 9 - 8 * x[0] - 6 * x[1] - 4 * x[2] + 2 * Sq(x[0]) + 2 * Sq(x[1]) + Sq(x[2]) + 2 * x[0] * x[1] +
               2 * x[0] * x[2];
    };
    m.inequality = [](const std::vector<double>& x, double* g) { g[0] = 3 - x[0] - x[1] - 2 * x[2]; };
    return m;
}

struct OptimumCase {
    std::string name;
    Model model;
    std::vector<double> lower, upper, start;
    Settings settings;
    std::vector<double> expectedX;
    double expectedObjective;
    double xTolerance;
    double objectiveTolerance;
};

std::vector<OptimumCase> OptimumCases()
{
    std::vector<OptimumCase> cases;
    const Model quad = InequalityQuadratic();
    // Projection of (2, 1) onto x + y = 2.
    cases.push_back({"InequalityFeasibleStart", quad, {-5, -5}, {5, 5}, {0, 0}, {}, {1.5, 0.5}, 0.5, 2e-3, 2e-3});
    cases.push_back({"InequalityInfeasibleStart", quad, {-5, -5}, {5, 5}, {4, 4}, {}, {1.5, 0.5}, 0.5, 2e-3, 2e-3});

    Model eq;
    eq.equalities = 1;
    eq.objective = [](const std::vector<double>& x) { return x[0] * x[0] + x[1] * x[1]; };
    eq.equality = [](const std::vector<double>& x, double* h) { h[0] = x[0] + x[1] - 1; };
    Settings es;
    es.epsilon = 1e-4;
    es.size = 0.1;
    cases.push_back({"Equality", eq, {-2, -2}, {2, 2}, {1.5, -1}, es, {0.5, 0.5}, 0.5, 5e-3, 5e-3});

    // min x + y on the unit disk: (-1/sqrt2, -1/sqrt2), f = -sqrt2. Reflected points outside the disk are
    // restored before they are compared; a far-infeasible vertex used to lead the polyhedron round in a cycle.
    Model disk;
    disk.inequalities = 1;
    disk.objective = [](const std::vector<double>& x) { return x[0] + x[1]; };
    disk.inequality = [](const std::vector<double>& x, double* g) { g[0] = 1 - Sq(x[0]) - Sq(x[1]); };
    Settings ds;
    ds.reflection = 1.0;
    ds.epsilon = 1e-8;
    ds.size = 0.1;
    const double r = 1 / std::sqrt(2.0);
    cases.push_back(
        {"LinearObjectiveOnADisk", disk, {-2, -2}, {2, 2}, {0, 0}, ds, {-r, -r}, -std::sqrt(2.0), 2e-3, 1e-5});

    // (1, 2, 3) projected onto x + y + z = 3: (0, 1, 2), f = 3.
    Model plane;
    plane.equalities = 1;
    plane.objective = [](const std::vector<double>& x) { return Sq(x[0] - 1) + Sq(x[1] - 2) + Sq(x[2] - 3); };
    plane.equality = [](const std::vector<double>& x, double* h) { h[0] = x[0] + x[1] + x[2] - 3; };
    Settings ps;
    ps.reflection = 1.0;
    ps.epsilon = 1e-6;
    ps.size = 0.1;
    cases.push_back(
        {"EqualityInThreeVariables", plane, {-5, -5, -5}, {5, 5, 5}, {0, 0, 0}, ps, {0, 1, 2}, 3.0, 1e-2, 1e-3});

    Model rosenbrock;
    rosenbrock.objective = [](const std::vector<double>& x) { return 100 * Sq(x[1] - x[0] * x[0]) + Sq(1 - x[0]); };
    Settings rs;
    rs.epsilon = 1e-9;
    cases.push_back({"Rosenbrock", rosenbrock, {-2, -2}, {2, 2}, {-1.2, 1}, rs, {1, 1}, 0.0, 2e-2, 1e-3});

    // The host's objective is reported in its own sign, and the search climbs to its maximum.
    Model hill;
    hill.objective = [](const std::vector<double>& x) { return 3 - Sq(x[0] - 1) - Sq(x[1] + 0.5); };
    Settings maxi;
    maxi.minimise = false;
    cases.push_back({"Maximisation", hill, {-4, -4}, {4, 4}, {-3, 3}, maxi, {1, -0.5}, 3.0, 2e-3, 1e-5});

    // The unconstrained optimum x = 5 lies outside the box; the search ends on the upper bound.
    Model line;
    line.objective = [](const std::vector<double>& x) { return Sq(x[0] - 5); };
    cases.push_back({"OneDimensionalBound", line, {0}, {2}, {0.3}, {}, {2}, 9.0, 1e-4, 1e-3});

    // The optimum in a box is the unconstrained minimiser (3, 0.3, -0.2) projected onto [-1, 1]^3: the first
    // bound is active, the other coordinates are free. Expanded points clamped onto the corner edge used to
    // flatten the polyhedron there, so that it converged at (1, 0.3, -1) with f = 4.64.
    Model ball;
    ball.objective = [](const std::vector<double>& x) { return Sq(x[0] - 3) + Sq(x[1] - 0.3) + Sq(x[2] + 0.2); };
    Settings bs;
    bs.reflection = 1.0;
    bs.epsilon = 1e-6;
    cases.push_back(
        {"OneBoundActiveOfThree", ball, {-1, -1, -1}, {1, 1, 1}, {0, 0, 0}, bs, {1, 0.3, -0.2}, 4.0, 1e-3, 1e-5});

    // Hock and Schittkowski's problem 71: an equality, an inequality and a bound active together at the published
    // optimum (1, 4.7429994, 3.8211503, 1.3794082), f = 17.0140173.
    Model hs71;
    hs71.equalities = 1;
    hs71.inequalities = 1;
    hs71.objective = [](const std::vector<double>& x) { return x[0] * x[3] * (x[0] + x[1] + x[2]) + x[2]; };
    hs71.equality = [](const std::vector<double>& x, double* h) {
        h[0] = Sq(x[0]) + Sq(x[1]) + Sq(x[2]) + Sq(x[3]) - 40;
    };
    hs71.inequality = [](const std::vector<double>& x, double* g) { g[0] = x[0] * x[1] * x[2] * x[3] - 25; };
    Settings hs;
    hs.reflection = 1.0;
    hs.epsilon = 1e-8;
    hs.size = 0.1;
    hs.maxIterations = 20000;
    cases.push_back({"HockSchittkowski71",
                     hs71,
                     {1, 1, 1, 1},
                     {5, 5, 5, 5},
                     {1, 5, 5, 1},
                     hs,
                     {1, 4.7429994, 3.8211503, 1.3794082},
                     17.0140173,
                     2e-3,
                     1e-5});

    // Hock and Schittkowski's problem 6: min (1 - x1)^2 with 10 (x2 - x1^2) = 0, from (-1.2, 1); published
    // optimum (1, 1), f = 0. The box only has to hold the path.
    Model hs6;
    hs6.equalities = 1;
    hs6.objective = [](const std::vector<double>& x) { return Sq(1 - x[0]); };
    hs6.equality = [](const std::vector<double>& x, double* h) { h[0] = 10 * (x[1] - Sq(x[0])); };
    Settings h6;
    h6.epsilon = 1e-8;
    h6.size = 0.1;
    h6.maxIterations = 20000;
    cases.push_back({"HockSchittkowski6", hs6, {-3, -3}, {3, 3}, {-1.2, 1}, h6, {1, 1}, 0.0, 1e-2, 1e-4});

    // Hock and Schittkowski's problem 21: min 0.01 x1^2 + x2^2 - 100 with 10 x1 - x2 - 10 >= 0, 2 <= x1 <= 50,
    // -50 <= x2 <= 50, from (-1, -1) (outside the box and infeasible); published optimum (2, 0), f = -99.96, on
    // the bound x1 = 2.
    Model hs21;
    hs21.inequalities = 1;
    hs21.objective = [](const std::vector<double>& x) { return 0.01 * Sq(x[0]) + Sq(x[1]) - 100; };
    hs21.inequality = [](const std::vector<double>& x, double* g) { g[0] = 10 * x[0] - x[1] - 10; };
    Settings h21;
    h21.epsilon = 1e-8;
    cases.push_back({"HockSchittkowski21", hs21, {2, -50}, {50, 50}, {-1, -1}, h21, {2, 0}, -99.96, 1e-3, 1e-5});

    // Hock and Schittkowski's problem 35: a convex quadratic with x1 + x2 + 2 x3 <= 3 active at the published
    // optimum (4/3, 7/9, 4/9), f = 1/9; x >= 0 (the upper bounds only close the box).
    Model hs35 = HockSchittkowski35();
    Settings h35;
    h35.epsilon = 1e-8;
    h35.size = 0.1;
    cases.push_back({"HockSchittkowski35",
                     hs35,
                     {0, 0, 0},
                     {3, 3, 3},
                     {0.5, 0.5, 0.5},
                     h35,
                     {4.0 / 3, 7.0 / 9, 4.0 / 9},
                     1.0 / 9,
                     2e-3,
                     1e-5});

    // Hock and Schittkowski's problem 14: an equality and an inequality both active at the published optimum
    // ((sqrt7 - 1) / 2, (sqrt7 + 1) / 4), f = 9 - 2.875 sqrt7; from (2, 2), in a box that only holds the path.
    Model hs14;
    hs14.equalities = 1;
    hs14.inequalities = 1;
    hs14.objective = [](const std::vector<double>& x) { return Sq(x[0] - 2) + Sq(x[1] - 1); };
    hs14.equality = [](const std::vector<double>& x, double* h) { h[0] = x[0] - 2 * x[1] + 1; };
    hs14.inequality = [](const std::vector<double>& x, double* g) { g[0] = 1 - Sq(x[0]) / 4 - Sq(x[1]); };
    Settings h14;
    h14.epsilon = 1e-8;
    cases.push_back({"HockSchittkowski14",
                     hs14,
                     {-10, -10},
                     {10, 10},
                     {2, 2},
                     h14,
                     {(std::sqrt(7.0) - 1) / 2, (std::sqrt(7.0) + 1) / 4},
                     9 - 2.875 * std::sqrt(7.0),
                     1e-5,
                     1e-6});

    // Hock and Schittkowski's problem 48: five variables under two linear equalities, from (3, 5, -3, 2, -2);
    // published optimum (1, 1, 1, 1, 1), f = 0.
    Model hs48;
    hs48.equalities = 2;
    hs48.objective = [](const std::vector<double>& x) { return Sq(x[0] - 1) + Sq(x[1] - x[2]) + Sq(x[3] - x[4]); };
    hs48.equality = [](const std::vector<double>& x, double* h) {
        h[0] = x[0] + x[1] + x[2] + x[3] + x[4] - 5;
        h[1] = x[2] - 2 * (x[3] + x[4]) + 3;
    };
    Settings h48;
    h48.epsilon = 1e-8;
    h48.reflection = 1.0;
    cases.push_back({"HockSchittkowski48",
                     hs48,
                     std::vector<double>(5, -10),
                     std::vector<double>(5, 10),
                     {3, 5, -3, 2, -2},
                     h48,
                     std::vector<double>(5, 1),
                     0.0,
                     1e-5,
                     1e-8});

    // Rosenbrock's function with x1 <= 0.5: f >= (1 - x1)^2 >= 0.25, reached only at (0.5, 0.25).
    cases.push_back(
        {"RosenbrockWithABound", rosenbrock, {-2, -2}, {0.5, 2}, {-1.2, 1}, rs, {0.5, 0.25}, 0.25, 2e-3, 1e-5});

    // Twenty variables: the sum of (x_i - c_i)^2 with c_i = i / 10 - 1 in [-1.5, 1.5]^20, minimum 0 at c.
    Model bowl;
    bowl.objective = [](const std::vector<double>& x) {
        double f = 0;
        for (std::size_t i = 0; i < x.size(); ++i)
            f += Sq(x[i] - (static_cast<double>(i) / 10 - 1));
        return f;
    };
    std::vector<double> bowlCentre(20);
    for (std::size_t i = 0; i < 20; ++i)
        bowlCentre[i] = static_cast<double>(i) / 10 - 1;
    Settings b20;
    b20.epsilon = 1e-8;
    b20.size = 0.1;
    b20.reflection = 1.0;
    b20.maxIterations = 200000;
    cases.push_back({"TwentyVariables", bowl, std::vector<double>(20, -1.5), std::vector<double>(20, 1.5),
                     std::vector<double>(20, 0.0), b20, bowlCentre, 0.0, 1e-5, 1e-8});

    // A linear objective over a triangle has its optimum at a vertex of the feasible set: min -x - 2y with
    // x + y <= 1, x, y >= 0 ends at (0, 1), f = -2.
    Model triangle;
    triangle.inequalities = 1;
    triangle.objective = [](const std::vector<double>& x) { return -x[0] - 2 * x[1]; };
    triangle.inequality = [](const std::vector<double>& x, double* g) { g[0] = 1 - x[0] - x[1]; };
    Settings ts;
    ts.epsilon = 1e-8;
    cases.push_back({"LinearObjectiveAtAVertex", triangle, {0, 0}, {2, 2}, {0.2, 0.2}, ts, {0, 1}, -2.0, 2e-3, 2e-3});
    return cases;
}

class OptimumTest : public testing::TestWithParam<OptimumCase> {};

TEST_P(OptimumTest, ReachesKnownOptimumWithinBoundsAndNearFeasible)
{
    const OptimumCase& c = GetParam();
    const Outcome o = Solve(c.model, c.lower, c.upper, c.start, c.settings);
    ASSERT_EQ(o.prev, 0);
    EXPECT_EQ(o.last, 1) << "after " << o.steps << " steps";
    for (std::size_t i = 0; i < c.expectedX.size(); ++i)
        EXPECT_NEAR(o.x[i], c.expectedX[i], c.xTolerance) << "coordinate " << i;
    EXPECT_NEAR(o.objective, c.expectedObjective, c.objectiveTolerance);
    EXPECT_LT(o.violation, 1e-2);
    for (const auto& p : o.points)
        for (std::size_t i = 0; i < p.size(); ++i) {
            EXPECT_GE(p[i], c.lower[i]);
            EXPECT_LE(p[i], c.upper[i]);
        }
}

INSTANTIATE_TEST_SUITE_P(Problems, OptimumTest, testing::ValuesIn(OptimumCases()),
                         [](const testing::TestParamInfo<OptimumCase>& info) {
                             return mekvora::test::caseName(info.param.name);
                         });

TEST(SlideTolerance, RosenSuzukiReportsOnlyNearFeasiblePointsAndReachesOptimum)
{
    const Model m = RosenSuzuki();
    Settings s;
    s.epsilon = 1e-7;
    s.size = 0.1;
    const double initialCriterion = 2.0 * 1 * s.size;  // 2 (m_eq + 1) t, which never grows
    const Outcome o = Solve(m, {-3, -3, -3, -3}, {3, 3, 3, 3}, {0, 0, 0, 0}, s);
    ASSERT_EQ(o.prev, 0);
    ASSERT_GE(o.steps, 1);
    for (double v : o.violations)
        EXPECT_LE(v, initialCriterion + s.epsilon / 2);
    // The known optimum is -44 at (0, 1, 2, -1).
    EXPECT_LE(o.objective, -43.0);
    EXPECT_GE(o.objective, -44.0 - 1e-2);
    EXPECT_LE(o.steps, 3000);
    EXPECT_NEAR(o.x[2], 2.0, 0.2);
}

// Convex quadratics a (x - cx)^2 + 2 b (x - cx)(y - cy) + d (y - cy)^2 whose minimum lies beyond one face of
// the box [-1, 1]^2. On the way there a trial point is clamped into the box and the polyhedron is left flat,
// its three vertices on one line; it then converged at the minimum along that line, far from the optimum,
// and reported it as converged. The optimum lies on the face, where the slope along it vanishes.
TEST(SlideTolerance, APolyhedronFlattenedByClampingDoesNotEndAsConverged)
{
    struct Case {
        double a, b, d, cx, cy;
        bool onY;  // the optimum lies on the face y = -1 (else on x = -1)
    };
    const Case cases[] = {
        {0.4912, -0.0418, 0.7489, 0.0600, -1.6706, true},
        {0.8670, -0.0113, 0.9298, 0.2860, -1.2351, true},
        {0.0972, 0.0056, 0.1573, -1.4225, 0.2442, false},
    };
    for (const Case& c : cases) {
        Model m;
        m.objective = [c](const std::vector<double>& x) {
            const double dx = x[0] - c.cx, dy = x[1] - c.cy;
            return c.a * dx * dx + 2 * c.b * dx * dy + c.d * dy * dy;
        };
        // On y = -1: 2 a (x - cx) + 2 b (-1 - cy) = 0; on x = -1: 2 b (-1 - cx) + 2 d (y - cy) = 0.
        const std::vector<double> optimum = c.onY ? std::vector<double>{c.cx - c.b * (-1 - c.cy) / c.a, -1}
                                                  : std::vector<double>{-1, c.cy - c.b * (-1 - c.cx) / c.d};
        const double best = m.objective(optimum);
        Settings s;
        s.epsilon = 1e-6;
        const Outcome o = Solve(m, {-1, -1}, {1, 1}, {0, 0}, s);
        ASSERT_EQ(o.prev, 0) << c.a;
        EXPECT_EQ(o.last, 1) << c.a << " after " << o.steps << " steps";
        EXPECT_NEAR(o.x[0], optimum[0], 1e-3) << c.a;
        EXPECT_NEAR(o.x[1], optimum[1], 1e-3) << c.a;
        EXPECT_NEAR(o.objective, best, 1e-6) << c.a;
    }
}

// Convex quadratics under one linear equality gx x + gy y = gb, whose optimum lies where the line meets a
// face of the box [-1, 1]^2. The vertices were clamped together onto the nearby corner, which misses the line,
// and the search reported that corner as converged with the equality violated by some hundredths.
TEST(SlideTolerance, ConvergenceWithEveryVertexInfeasibleIsNoAnswer)
{
    struct Case {
        double a, b, d, cx, cy, gx, gy, gb;
        bool onX;  // the optimum lies on the face x = 1 (else on y = 1)
        double size;
    };
    const Case cases[] = {
        {0.4837, -0.0165, 0.7265, 0.9927, 1.1198, -0.8879, 0.9862, 0.0849, true, 0.05},
        {0.6721, -0.0254, 0.5579, 1.0132, 1.8412, -0.5475, 0.5368, 0.0242, false, 0.1},
    };
    for (const Case& c : cases) {
        Model m;
        m.equalities = 1;
        m.objective = [c](const std::vector<double>& x) {
            const double dx = x[0] - c.cx, dy = x[1] - c.cy;
            return c.a * dx * dx + 2 * c.b * dx * dy + c.d * dy * dy;
        };
        m.equality = [c](const std::vector<double>& x, double* h) { h[0] = c.gx * x[0] + c.gy * x[1] - c.gb; };
        // Where the line meets the face.
        const std::vector<double> optimum =
            c.onX ? std::vector<double>{1, (c.gb - c.gx) / c.gy} : std::vector<double>{(c.gb - c.gy) / c.gx, 1};
        Settings s;
        s.epsilon = 1e-6;
        s.size = c.size;
        s.maxIterations = 5000;
        const Outcome o = Solve(m, {-1, -1}, {1, 1}, {0, 0}, s);
        ASSERT_EQ(o.prev, 0) << c.a;
        EXPECT_EQ(o.last, 1) << c.a << " after " << o.steps << " steps";
        EXPECT_LT(o.violation, 1e-4) << c.a;
        EXPECT_NEAR(o.x[0], optimum[0], 2e-3) << c.a;
        EXPECT_NEAR(o.x[1], optimum[1], 2e-3) << c.a;
    }
}

TEST(SlideTolerance, StartOutsideTheBoxIsProjectedIntoIt)
{
    Model m;
    m.objective = [](const std::vector<double>& x) { return Sq(x[0] - 0.5) + Sq(x[1] - 0.5); };
    callCount = 0;
    evaluatedPoints.clear();
    const Outcome o = Solve(m, {0, 0}, {1, 1}, {7, -3});
    ASSERT_EQ(o.prev, 0);
    ASSERT_FALSE(evaluatedPoints.empty());
    EXPECT_EQ(evaluatedPoints.front(), (std::vector<double>{1, 0}));
    for (const auto& p : evaluatedPoints)
        for (double v : p) {
            EXPECT_GE(v, 0.0);
            EXPECT_LE(v, 1.0);
        }
    EXPECT_EQ(o.last, 1);
    EXPECT_NEAR(o.x[0], 0.5, 1e-3);
}

TEST(SlideTolerance, UnconstrainedProblemPassesNullValueArrays)
{
    Model m;
    m.objective = [](const std::vector<double>& x) { return Sq(x[0]) + Sq(x[1]); };
    nullArraysSeen = true;
    const Outcome o = Solve(m, {-1, -1}, {1, 1}, {0.5, 0.5});
    EXPECT_TRUE(nullArraysSeen);
    EXPECT_EQ(o.violation, 0.0);
}

TEST(SlideTolerance, UndefinedRegionIsAvoidedByPullingPointsBack)
{
    // The model cannot be evaluated where x + y > 1.2; the optimum (1, 1) of the objective lies there, so
    // the search must settle on the edge of the defined region, at (0.6, 0.6).
    Model m;
    m.objective = [](const std::vector<double>& x) { return Sq(x[0] - 1) + Sq(x[1] - 1); };
    m.defined = [](const std::vector<double>& x) { return x[0] + x[1] <= 1.2; };
    const Outcome o = Solve(m, {0, 0}, {2, 2}, {0.1, 0.1});
    ASSERT_EQ(o.prev, 0);
    EXPECT_NE(o.last, -1);
    EXPECT_NEAR(o.x[0] + o.x[1], 1.2, 1e-2);
    EXPECT_NEAR(o.x[0], 0.6, 5e-2);
}

struct NanCase {
    std::string name;
    Model model;
    int16_t prev;  // expected status of Prev
};

TEST(SlideTolerance, NanFromTheModelCountsAsNotEvaluated)
{
    // min (x - 1)^2 on [0, 1], with the model giving NaN (in its objective or in a constraint value) where
    // x > 0.5: the search settles on the edge of the defined part, x = 0.5, f = 0.25, violation 0. NaN
    // everywhere cannot be started. A NaN inequality must never pass as satisfied.
    const auto nanAbove = [](const std::vector<double>& x) {
        return x[0] > 0.5 ? std::numeric_limits<double>::quiet_NaN() : 1.0;
    };
    std::vector<NanCase> cases;
    Model objective;
    objective.objective = [nanAbove](const std::vector<double>& x) { return nanAbove(x) * Sq(x[0] - 1); };
    cases.push_back({"objective", objective, 0});
    Model inequality;
    inequality.inequalities = 1;
    inequality.objective = [](const std::vector<double>& x) { return Sq(x[0] - 1); };
    inequality.inequality = [nanAbove](const std::vector<double>& x, double* g) { g[0] = nanAbove(x); };
    cases.push_back({"inequality", inequality, 0});
    Model equality = inequality;
    equality.inequalities = 0;
    equality.equalities = 1;
    equality.equality = [nanAbove](const std::vector<double>& x, double* h) { h[0] = 0.0 * nanAbove(x); };
    cases.push_back({"equality", equality, 0});
    Model everywhere = inequality;
    everywhere.inequality = [](const std::vector<double>&, double* g) {
        g[0] = std::numeric_limits<double>::quiet_NaN();
    };
    cases.push_back({"inequality everywhere", everywhere, -1});
    Model objectiveEverywhere;
    objectiveEverywhere.objective = [](const std::vector<double>&) { return std::numeric_limits<double>::quiet_NaN(); };
    cases.push_back({"objective everywhere", objectiveEverywhere, -1});

    for (const NanCase& c : cases) {
        Settings s;
        s.reflection = 1.0;
        const Outcome o = Solve(c.model, {0}, {1}, {0.1}, s);
        ASSERT_EQ(o.prev, c.prev) << c.name;
        if (c.prev != 0)
            continue;
        EXPECT_EQ(o.last, 1) << c.name;
        EXPECT_LE(o.x[0], 0.5) << c.name;
        EXPECT_NEAR(o.x[0], 0.5, 1e-3) << c.name;
        EXPECT_NEAR(o.objective, 0.25, 1e-3) << c.name;
        EXPECT_EQ(o.violation, 0.0) << c.name;
    }
}

TEST(SlideTolerance, StartWhereTheCallbackFailsIsReportedAsFailure)
{
    Model m;
    m.objective = [](const std::vector<double>&) { return 0.0; };
    m.defined = [](const std::vector<double>&) { return false; };
    const Outcome o = Solve(m, {0}, {1}, {0.5});
    EXPECT_EQ(o.prev, -1);
    double x = 0, f = 0, t = 0;
    EXPECT_EQ(SlideToleranceStep(&x, &f, &t, nullptr, nullptr), -1);
}

TEST(SlideTolerance, IterationLimitGivesStatusTwoAndRepeatsIt)
{
    Model m;
    m.objective = [](const std::vector<double>& x) { return 100 * Sq(x[1] - x[0] * x[0]) + Sq(1 - x[0]); };
    Settings s;
    s.maxIterations = 5;
    s.epsilon = 1e-12;
    const Outcome o = Solve(m, {-2, -2}, {2, 2}, {-1.2, 1}, s);
    EXPECT_EQ(o.last, 2);
    EXPECT_EQ(o.steps, 5);
    double x[2], f, t;
    EXPECT_EQ(SlideToleranceStep(x, &f, &t, nullptr, nullptr), 2);
    // A restart keeps counting from Init, so the limit covers both runs.
    const double start[2] = {0, 0};
    ASSERT_EQ(SlideTolerancePrev(start, 0.2), 0);
    EXPECT_EQ(SlideToleranceStep(x, &f, &t, nullptr, nullptr), 2);
}

TEST(SlideTolerance, NonPositiveEpsilonNeverConverges)
{
    Model m;
    m.objective = [](const std::vector<double>& x) { return Sq(x[0]) + Sq(x[1]); };
    Settings s;
    s.epsilon = 0.0;
    s.maxIterations = 300;
    const Outcome o = Solve(m, {-1, -1}, {1, 1}, {0.5, 0.5}, s);
    EXPECT_EQ(o.last, 2);
    EXPECT_EQ(o.steps, 300);
}

TEST(SlideTolerance, TinyStartSizeConvergesOnTheFirstStepWithoutMoving)
{
    // 2 (m_eq + 1) t < epsilon: the first Step converges at once and reports the best vertex of the initial
    // polyhedron: the start 5 (u = 0.5) steps up to 5.001 and down to 4.999, the best.
    Model m;
    m.objective = [](const std::vector<double>& x) { return Sq(x[0] - 3); };
    Settings s;
    s.epsilon = 1e-3;
    s.size = 1e-4;
    const Outcome o = Solve(m, {0}, {10}, {5}, s);
    ASSERT_EQ(o.prev, 0);
    EXPECT_EQ(o.last, 1);
    EXPECT_EQ(o.steps, 1);
    EXPECT_NEAR(o.x[0], 4.999, 1e-12);
    EXPECT_NEAR(o.objective, 1.999 * 1.999, 1e-12);

    // A size of at most epsilon / 100 builds no polyhedron.
    s.size = 1e-5;
    EXPECT_EQ(Solve(m, {0}, {10}, {5}, s).prev, -1);
}

TEST(SlideTolerance, FlatObjectiveGivesFinitePoints)
{
    Model m;
    m.objective = [](const std::vector<double>&) { return 1.0; };
    Settings s;
    s.maxIterations = 50;
    const Outcome o = Solve(m, {-1, -1, -1}, {1, 1, 1}, {0.2, 0.3, -0.4}, s);
    ASSERT_EQ(o.prev, 0);
    EXPECT_NE(o.last, -1);
    for (const auto& p : o.points)
        for (double v : p)
            EXPECT_TRUE(std::isfinite(v));
    for (const auto& p : evaluatedPoints)
        for (double v : p)
            EXPECT_TRUE(std::isfinite(v));
}

TEST(SlideTolerance, ObjectiveDifferencesBelowTheExpansionSlackStillConverge)
{
    // Near the optimum all vertices lie within 1e-8 of each other in objective; a reflected point that is
    // worse than the worst vertex must still be refused there, or the polyhedron drifts off the optimum.
    Model m;
    m.objective = [](const std::vector<double>& x) { return 1e-6 * (Sq(x[0] - 0.3) + Sq(x[1] + 0.2)); };
    Settings s;
    s.epsilon = 1e-7;
    const Outcome o = Solve(m, {-1, -1}, {1, 1}, {0.9, 0.9}, s);
    ASSERT_EQ(o.prev, 0);
    EXPECT_EQ(o.last, 1);
    EXPECT_NEAR(o.x[0], 0.3, 1e-3);
    EXPECT_NEAR(o.x[1], -0.2, 1e-3);
    for (std::size_t i = 1; i < o.objectives.size(); ++i)
        EXPECT_LE(o.objectives[i], o.objectives[i - 1]) << "step " << i;
}

TEST(SlideTolerance, ConstraintWithAJumpIsRestoredAndTheSearchEnds)
{
    // The violation jumps from 1 to 0 across x + y = 2, so the boundary estimate from a parabola through
    // squared violations has no usable root: restoration must still end, on the feasible side.
    // Started on the feasible side: from deep inside the jump the violation is flat and cannot be restored.
    Model m;
    m.inequalities = 1;
    m.objective = [](const std::vector<double>& x) { return Sq(x[0] - 2) + Sq(x[1] - 1); };
    m.inequality = [](const std::vector<double>& x, double* g) { g[0] = x[0] + x[1] <= 2 ? 1.0 : -1.0; };
    Settings s;
    s.maxIterations = 2000;
    const Outcome o = Solve(m, {-5, -5}, {5, 5}, {0, 0}, s);
    ASSERT_EQ(o.prev, 0);
    EXPECT_NE(o.last, -1);
    EXPECT_EQ(o.violation, 0.0);
    EXPECT_LE(o.x[0] + o.x[1], 2.0);
    EXPECT_NEAR(o.objective, 0.5, 0.05);
}

// Started inside a region where the constraint reports a flat, large shortfall. A shortfall beyond 1e154 was
// squared to infinity, every point of the region then had the same infinite violation, and the restoration
// failed though the feasible region lies next to the start. Its minimum (1, 0) lies inside x + y >= 0.5.
TEST(SlideTolerance, HugeConstraintValuesStillGuideTheRestoration)
{
    for (const double depth : {1.0, 1e160, 1e300}) {
        Model m;
        m.inequalities = 1;
        m.objective = [](const std::vector<double>& x) { return Sq(x[0] - 1) + Sq(x[1]); };
        m.inequality = [depth](const std::vector<double>& x, double* g) { g[0] = x[0] + x[1] < 0.5 ? -depth : 1.0; };
        Settings s;
        s.epsilon = 1e-8;
        s.size = 0.1;
        s.reflection = 1.0;
        const Outcome o = Solve(m, {-1, -1}, {2, 2}, {0, 0}, s);
        ASSERT_EQ(o.prev, 0) << depth;
        EXPECT_EQ(o.last, 1) << depth;
        EXPECT_NEAR(o.x[0], 1.0, 1e-3) << depth;
        EXPECT_NEAR(o.x[1], 0.0, 1e-3) << depth;
        EXPECT_EQ(o.violation, 0.0) << depth;
    }
}

TEST(SlideTolerance, StepBeforeAnyPrevFails)
{
    Model m;
    m.objective = [](const std::vector<double>& x) { return x[0]; };
    Init(m, {0}, {1}, {});
    callCount = 0;
    double x = 42, f = 42, t = 42;
    EXPECT_EQ(SlideToleranceStep(&x, &f, &t, nullptr, nullptr), -1);
    EXPECT_EQ(callCount, 0);
}

TEST(SlideTolerance, SecondInitReleasesTheFirstCallback)
{
    Model first;
    first.objective = [](const std::vector<double>& x) { return x[0]; };
    Init(first, {0}, {1}, {});
    const double start = 0.5;
    ASSERT_EQ(SlideTolerancePrev(&start, 0.2), 0);

    // Re-initialised with an invalid set-up: nothing of the first problem may be used any more.
    const double lower = 1, upper = 1;
    SlideToleranceInit(1, true, &lower, &upper, &Evaluate, 0, nullptr, 0, nullptr, 10, 1e-6, 1, 0.5, 2);
    callCount = 0;
    double x, f, t;
    EXPECT_EQ(SlideToleranceStep(&x, &f, &t, nullptr, nullptr), -1);
    EXPECT_EQ(SlideTolerancePrev(&start, 0.2), -1);
    EXPECT_EQ(callCount, 0);
}

struct InvalidInit {
    std::string name;
    uint64_t n;
    const double* lower;
    const double* upper;
    EvaluationCallback callback;
    uint64_t equalities;
    const double* equalityScale;
    uint64_t inequalities;
    const double* inequalityScale;
};

TEST(SlideTolerance, InvalidSetUpIsRememberedAndPrevFails)
{
    static const double lo[2] = {0, 0};
    static const double hi[2] = {1, 1};
    static const double flat[2] = {0, 1};  // first variable has a zero range
    static const double scales[3] = {1, 1, 1};
    static const double zeroScale[2] = {1, 0};
    static const double inf[2] = {1, std::numeric_limits<double>::infinity()};
    const std::vector<InvalidInit> cases = {
        {"no variables", 0, lo, hi, &Evaluate, 0, nullptr, 0, nullptr},
        {"zero range", 2, lo, flat, &Evaluate, 0, nullptr, 0, nullptr},
        {"infinite range", 2, lo, inf, &Evaluate, 0, nullptr, 0, nullptr},
        {"null lower", 2, nullptr, hi, &Evaluate, 0, nullptr, 0, nullptr},
        {"null upper", 2, lo, nullptr, &Evaluate, 0, nullptr, 0, nullptr},
        {"null callback", 2, lo, hi, nullptr, 0, nullptr, 0, nullptr},
        {"null equality scale", 2, lo, hi, &Evaluate, 1, nullptr, 0, nullptr},
        {"null inequality scale", 2, lo, hi, &Evaluate, 0, nullptr, 1, nullptr},
        {"zero equality scale", 2, lo, hi, &Evaluate, 2, zeroScale, 0, nullptr},
        {"zero inequality scale", 2, lo, hi, &Evaluate, 0, nullptr, 2, zeroScale},
        {"more equalities than variables", 2, lo, hi, &Evaluate, 3, scales, 0, nullptr},
    };
    // Only the valid set-up at the end evaluates, with two equalities: the callback fills exactly two.
    Model m;
    m.equalities = 2;
    m.inequalities = 2;
    m.objective = [](const std::vector<double>&) { return 0.0; };
    m.equality = [](const std::vector<double>&, double* h) { h[0] = h[1] = 0; };
    m.inequality = [](const std::vector<double>&, double* g) { g[0] = g[1] = 0; };
    currentModel = &m;
    const double start[2] = {0.5, 0.5};
    for (const InvalidInit& c : cases) {
        SlideToleranceInit(c.n, true, c.lower, c.upper, c.callback, c.equalities, c.equalityScale, c.inequalities,
                           c.inequalityScale, 100, 1e-6, 1, 0.5, 2);
        callCount = 0;
        EXPECT_EQ(SlideTolerancePrev(start, 0.2), -1) << c.name;
        double x[2], f, t;
        EXPECT_EQ(SlideToleranceStep(x, &f, &t, nullptr, nullptr), -1) << c.name;
        EXPECT_EQ(callCount, 0) << c.name;
    }

    // The same problem with valid arguments starts: the refusals above were the set-up's fault.
    SlideToleranceInit(2, true, lo, hi, &Evaluate, 2, scales, 2, scales, 100, 1e-6, 1, 0.5, 2);
    EXPECT_EQ(SlideTolerancePrev(start, 0.2), 0);
}

TEST(SlideTolerance, FailingCallbackDuringTheSearchGivesMinusOne)
{
    // Evaluable only for the first few calls: the search must stop with -1, not run on stale values.
    Model m;
    static int allowed;
    allowed = 0;
    m.objective = [](const std::vector<double>& x) { return Sq(x[0] - 0.9) + Sq(x[1] - 0.9); };
    m.defined = [](const std::vector<double>&) { return allowed-- > 0; };
    allowed = 3;  // the start and the two other vertices
    const Outcome o = Solve(m, {0, 0}, {1, 1}, {0.1, 0.1});
    ASSERT_EQ(o.prev, 0);
    EXPECT_EQ(o.last, -1);
    EXPECT_EQ(o.steps, 1);
    // Outputs are written even on failure: the best vertex of the polyhedron.
    EXPECT_TRUE(std::isfinite(o.x[0]));
}

// x + y >= 1 and x + y <= 0 leave no feasible point; the least violation, 1/sqrt(2), is at x + y = 0.5. From a
// small start size the start cannot be made near-feasible and Prev fails; from a large one the tolerance
// criterion first admits the infeasible start, then shrinks below its violation, and the search must fail
// then rather than report an infeasible point as converged.
TEST(SlideTolerance, EmptyFeasibleSetIsAFailure)
{
    Model m;
    m.inequalities = 2;
    m.objective = [](const std::vector<double>& x) { return Sq(x[0]) + Sq(x[1]); };
    m.inequality = [](const std::vector<double>& x, double* g) {
        g[0] = x[0] + x[1] - 1;
        g[1] = -x[0] - x[1];
    };
    for (double size : {0.05, 0.45}) {
        for (const std::vector<double>& start : {std::vector<double>{0.2, 0.2}, std::vector<double>{1.5, 1.5}}) {
            Settings s;
            s.size = size;
            s.maxIterations = 2000;
            const Outcome o = Solve(m, {-2, -2}, {2, 2}, start, s);
            if (o.prev == 0) {
                EXPECT_EQ(o.last, -1) << size << " " << start[0];
                EXPECT_GE(o.violation, 1 / std::sqrt(2.0) - 1e-12) << size << " " << start[0];
            } else {
                EXPECT_EQ(o.prev, -1) << size << " " << start[0];
            }
        }
    }
}

}  // namespace

// An infinite value is a value: an objective of +inf where x > 0.5 is simply worse than every finite one, and
// the search of min (x - 1)^2 settles on the edge of the finite part, x = 0.5, f = 0.25. An inequality of -inf
// there is a violated constraint: the same edge, with no violation reported. An objective of -inf at the
// start would be better than every finite value; the start there is kept.
TEST(SlideTolerance, InfiniteValuesFromTheModel)
{
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<NanCase> cases;
    Model objective;
    objective.objective = [inf](const std::vector<double>& x) { return x[0] > 0.5 ? inf : Sq(x[0] - 1); };
    cases.push_back({"objective", objective, 0});
    Model inequality;
    inequality.inequalities = 1;
    inequality.objective = [](const std::vector<double>& x) { return Sq(x[0] - 1); };
    inequality.inequality = [inf](const std::vector<double>& x, double* g) { g[0] = x[0] > 0.5 ? -inf : 1.0; };
    cases.push_back({"inequality", inequality, 0});
    for (const NanCase& c : cases) {
        Settings s;
        s.reflection = 1.0;
        const Outcome o = Solve(c.model, {0}, {1}, {0.1}, s);
        ASSERT_EQ(o.prev, c.prev) << c.name;
        EXPECT_EQ(o.last, 1) << c.name;
        EXPECT_NEAR(o.x[0], 0.5, 1e-3) << c.name;
        EXPECT_NEAR(o.objective, 0.25, 1e-3) << c.name;
        EXPECT_EQ(o.violation, 0.0) << c.name;
        for (double f : o.objectives)
            EXPECT_TRUE(std::isfinite(f)) << c.name;
    }
}

// The same problem and start give the same answer, the same reports and the same evaluated points again.
TEST(SlideTolerance, SameProblemTwiceGivesTheSameRun)
{
    const Model m = RosenSuzuki();
    Settings s;
    s.epsilon = 1e-7;
    s.size = 0.1;
    evaluatedPoints.clear();
    const Outcome first = Solve(m, {-3, -3, -3, -3}, {3, 3, 3, 3}, {0, 0, 0, 0}, s);
    const auto firstPoints = evaluatedPoints;
    evaluatedPoints.clear();
    const Outcome second = Solve(m, {-3, -3, -3, -3}, {3, 3, 3, 3}, {0, 0, 0, 0}, s);
    EXPECT_EQ(first.last, second.last);
    EXPECT_EQ(first.steps, second.steps);
    EXPECT_EQ(first.points, second.points);
    EXPECT_EQ(first.objectives, second.objectives);
    EXPECT_EQ(first.violations, second.violations);
    EXPECT_EQ(firstPoints, evaluatedPoints);
}

// Prev without a start point, or with a size that gives no polyhedron, fails without calling the model. Step
// accepts null outputs and still iterates.
TEST(SlideTolerance, NullPointersAndEmptySizesThroughTheExports)
{
    Model m;
    m.objective = [](const std::vector<double>& x) { return Sq(x[0] - 0.25) + Sq(x[1] - 0.75); };
    Init(m, {0, 0}, {1, 1}, {});
    const double start[2] = {0.5, 0.5};
    callCount = 0;
    EXPECT_EQ(SlideTolerancePrev(nullptr, 0.1), -1);
    EXPECT_EQ(callCount, 0);
    for (const double size : {0.0, -0.1, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(SlideTolerancePrev(start, size), -1) << size;

    ASSERT_EQ(SlideTolerancePrev(start, 0.1), 0);
    int16_t status = 0;
    int steps = 0;
    while (status == 0 && steps < 10000) {
        status = SlideToleranceStep(nullptr, nullptr, nullptr, nullptr, nullptr);
        ++steps;
    }
    EXPECT_EQ(status, 1);
    // One more step on the converged polyhedron reports its best point.
    double x[2], f, t;
    SlideToleranceStep(x, &f, &t, nullptr, nullptr);
    EXPECT_NEAR(x[0], 0.25, 1e-3);
    EXPECT_NEAR(x[1], 0.75, 1e-3);
}

// A flat objective under a constraint: every reflected point is as good as the best vertex and is taken, so
// the polyhedron never shrinks and the tolerance never falls below epsilon. The search runs to the iteration
// limit and says so; every point it reports stays within the starting tolerance 2 t of the constraint.
TEST(SlideTolerance, FlatObjectiveUnderAConstraintRunsToTheLimitNearFeasible)
{
    Model m;
    m.inequalities = 1;
    m.objective = [](const std::vector<double>&) { return 2.0; };
    m.inequality = [](const std::vector<double>& x, double* g) { g[0] = 0.5 - x[0] - x[1]; };
    for (const std::vector<double>& start : {std::vector<double>{0.9, 0.9}, std::vector<double>{-0.5, 0.9}}) {
        Settings s;
        s.maxIterations = 500;
        const Outcome o = Solve(m, {-1, -1}, {1, 1}, start, s);
        ASSERT_EQ(o.prev, 0) << start[0];
        EXPECT_EQ(o.last, 2) << start[0];
        EXPECT_EQ(o.steps, 500) << start[0];
        EXPECT_EQ(o.objective, 2.0) << start[0];
        for (double t : o.violations)
            EXPECT_LE(t, 2 * s.size + s.epsilon / 2) << start[0];
    }
}

// The first moves on one variable in [0, 8] from x = 4 with t = 1/8 (one unit of x), alpha 1, beta 1/2,
// gamma 2, worked by hand from the method's formulas; every value is exact in binary. The polyhedron is the
// start, one step toward the farther bound (x = 5) and one to the other side (x = 3). The centroid of all but
// the worst vertex is shifted toward the better one by its share of the key range:
// c = (u_b + u_s + (u_b - u_s)(k_s - k_b) / (k_max - k_min)) / 2.
TEST(SlideTolerance, FirstMovesFollowTheWeightedCentroid)
{
    struct Case {
        std::string name;
        std::function<double(double)> f;
        std::vector<double> evaluated;  // host coordinates, in the order the model sees them
        double reported;                // the best point after the first Step
    };
    const std::vector<Case> cases = {
        // f = x: c = (3 + 4 + (3 - 4)(4 - 3) / 2) / 2 = 3.25; reflected 3.25 + (3.25 - 5) = 1.5 is the best, so
        // it is expanded to 3.25 + 2 (1.5 - 3.25) = -0.25, clamped onto the bound 0, and taken.
        {"reflect and expand onto a bound", [](double x) { return x; }, {4, 5, 3, 1.5, 0}, 0},
        // f = (x - 3.5)^2: 4 and 3 tie, c = 3.5; reflected 2 is as bad as the worst (2.25), so the worst itself is
        // contracted to 3.5 + (5 - 3.5) / 2 = 4.25 (f = 0.5625), which replaces it; the best stays x = 4.
        {"reflect and contract", [](double x) { return Sq(x - 3.5); }, {4, 5, 3, 2, 4.25}, 4},
    };
    for (const Case& c : cases) {
        Model m;
        m.objective = [&c](const std::vector<double>& x) { return c.f(x[0]); };
        Settings s;
        s.reflection = 1.0;
        s.contraction = 0.5;
        s.expansion = 2.0;
        s.size = 0.125;
        s.epsilon = 1e-6;
        Init(m, {0}, {8}, s);
        evaluatedPoints.clear();
        const double start = 4;
        ASSERT_EQ(SlideTolerancePrev(&start, s.size), 0) << c.name;
        double x = -1, f = -1, t = -1;
        EXPECT_EQ(SlideToleranceStep(&x, &f, &t, nullptr, nullptr), 0) << c.name;
        std::vector<double> seen;
        for (const auto& p : evaluatedPoints)
            seen.push_back(p[0]);
        EXPECT_EQ(seen, c.evaluated) << c.name;
        EXPECT_EQ(x, c.reported) << c.name;
        EXPECT_EQ(f, c.f(c.reported)) << c.name;
        EXPECT_EQ(t, 0.0) << c.name;
    }
}

// As many equality constraints as variables leave one feasible point: x + y = 1 and x - y = 0.5 meet at
// (0.75, 0.25), whatever the objective; with one variable, x^3 = 0.125 has the one root 0.5.
TEST(SlideTolerance, AsManyEqualitiesAsVariables)
{
    Model two;
    two.equalities = 2;
    two.objective = [](const std::vector<double>& x) { return Sq(x[0]) + Sq(x[1] - 1); };
    two.equality = [](const std::vector<double>& x, double* h) {
        h[0] = x[0] + x[1] - 1;
        h[1] = x[0] - x[1] - 0.5;
    };
    Model one;
    one.equalities = 1;
    one.objective = [](const std::vector<double>& x) { return x[0]; };
    one.equality = [](const std::vector<double>& x, double* h) { h[0] = x[0] * x[0] * x[0] - 0.125; };
    Settings s;
    s.epsilon = 1e-7;
    s.size = 0.1;
    s.maxIterations = 5000;
    const Outcome a = Solve(two, {-2, -2}, {2, 2}, {0, 0}, s);
    ASSERT_EQ(a.prev, 0);
    EXPECT_EQ(a.last, 1) << a.steps;
    EXPECT_NEAR(a.x[0], 0.75, 1e-4);
    EXPECT_NEAR(a.x[1], 0.25, 1e-4);
    EXPECT_LT(a.violation, 1e-4);
    const Outcome b = Solve(one, {-1}, {1}, {-0.5}, s);
    ASSERT_EQ(b.prev, 0);
    EXPECT_EQ(b.last, 1) << b.steps;
    EXPECT_NEAR(b.x[0], 0.5, 1e-4);
    EXPECT_LT(b.violation, 1e-4);
}

// Hock and Schittkowski's problem 71 from inside the box. A shrink of the polyhedron toward its best vertex
// moved the other vertices off the sphere of the equality by far more than the tolerance; beside them every
// restored trial point looked worse than the worst vertex, so the polyhedron shrank again at every move and
// converged within 30 iterations at points such as f = 70.3 and 63.5, where the objective still falls along
// the sphere. Shrunk vertices beyond the tolerance are now restored as every other new point is.
TEST(SlideTolerance, ShrunkVerticesBeyondTheToleranceAreRestored)
{
    Model hs71;
    hs71.equalities = 1;
    hs71.inequalities = 1;
    hs71.objective = [](const std::vector<double>& x) { return x[0] * x[3] * (x[0] + x[1] + x[2]) + x[2]; };
    hs71.equality = [](const std::vector<double>& x, double* h) {
        h[0] = Sq(x[0]) + Sq(x[1]) + Sq(x[2]) + Sq(x[3]) - 40;
    };
    hs71.inequality = [](const std::vector<double>& x, double* g) { g[0] = x[0] * x[1] * x[2] * x[3] - 25; };
    struct Case {
        std::vector<double> start;
        double size;
    };
    const Case cases[] = {{{3, 3, 4, 3}, 0.2}, {{3, 4, 3, 2}, 0.1}};
    // The published optimum.
    const std::vector<double> optimum = {1, 4.7429994, 3.8211503, 1.3794082};
    for (const Case& c : cases) {
        Settings s;
        s.reflection = 1.0;
        s.epsilon = 1e-8;
        s.size = c.size;
        s.maxIterations = 20000;
        const Outcome o = Solve(hs71, {1, 1, 1, 1}, {5, 5, 5, 5}, c.start, s);
        ASSERT_EQ(o.prev, 0) << c.start[1];
        EXPECT_EQ(o.last, 1) << c.start[1];
        EXPECT_NEAR(o.objective, 17.0140173, 2e-5) << c.start[1];
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(o.x[i], optimum[i], 5e-3) << c.start[1] << " coordinate " << i;
        EXPECT_LT(o.violation, 1e-6) << c.start[1];
    }
}

// Converged, the tolerance criterion is below epsilon and a reported point violates the constraints by at most
// epsilon + epsilon / 2. A search rebuilt at its best point that found nothing better ended with the best
// vertex of its polyhedron in place of that point: a vertex of lower objective beyond the tolerance, reported
// with a violation up to 2.1 epsilon on Hock and Schittkowski's problem 35 (optimum (4/3, 7/9, 4/9), f = 1/9).
TEST(SlideTolerance, AConfirmedAnswerIsTheConfirmedPoint)
{
    Model hs35 = HockSchittkowski35();
    const std::vector<double> optimum = {4.0 / 3, 7.0 / 9, 4.0 / 9};
    const std::vector<double> starts[] = {{0.5, 1.5, 2}, {0.5, 0.5, 2}, {1.5, 0.5, 1}};
    for (const std::vector<double>& start : starts) {
        Settings s;
        s.reflection = 1.0;
        s.epsilon = 1e-4;
        s.size = 0.2;
        const Outcome o = Solve(hs35, {0, 0, 0}, {3, 3, 3}, start, s);
        ASSERT_EQ(o.prev, 0) << start[1] << " " << start[2];
        EXPECT_EQ(o.last, 1) << start[1] << " " << start[2];
        EXPECT_LE(o.violation, 1.5 * s.epsilon) << start[1] << " " << start[2];
        EXPECT_NEAR(o.objective, 1.0 / 9, 1e-4) << start[1] << " " << start[2];
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(o.x[i], optimum[i], 5e-3) << start[1] << " " << start[2] << " coordinate " << i;
    }
}

// The initial polyhedron steps along each coordinate toward its farther bound (upward from u = 0.5, downward
// from u = 0.75), by the start size t, halved while the step leaves the box; with one variable its third
// vertex lies on the other side. Box [0, 8] per variable, so u = x / 8 and every value is exact.
TEST(SlideTolerance, InitialPolyhedronStepsTowardTheFartherBound)
{
    struct Case {
        std::string name;
        std::vector<double> start;
        double size;
        std::vector<std::vector<double>> vertices;  // in the order the model sees them
    };
    const std::vector<Case> cases = {
        {"two variables", {4, 6}, 0.125, {{4, 6}, {5, 6}, {4, 5}}},
        // 4 + 6 and 4 - 6 leave the box and are refused before they are evaluated; half the step, 3, fits on
        // both sides.
        {"one variable, halved", {4}, 0.75, {{4}, {7}, {1}}},
    };
    Model m;
    m.objective = [](const std::vector<double>& x) { return Sq(x[0] - 3); };
    for (const Case& c : cases) {
        const std::vector<double> lower(c.start.size(), 0.0), upper(c.start.size(), 8.0);
        Init(m, lower, upper, {});
        evaluatedPoints.clear();
        ASSERT_EQ(SlideTolerancePrev(c.start.data(), c.size), 0) << c.name;
        EXPECT_EQ(evaluatedPoints, c.vertices) << c.name;
    }
}

// min (x - 1)^2 on [0, 1] with a constraint that reports an infinite shortfall where x > 0.5 (for the
// inequality g = -inf, for the equality h = +inf; h = 0 elsewhere). An infinite violation could not be ordered
// or measured, and every restoration near that region ran its whole iteration limit: 513,267 evaluations for
// 29 steps. It now runs exactly as with the largest finite shortfall, and ends on the edge x = 0.5.
TEST(SlideTolerance, InfiniteShortfallRunsAsTheLargestFiniteOne)
{
    struct Case {
        std::string name;
        bool equality;
    };
    for (const Case& c : {Case{"inequality", false}, Case{"equality", true}}) {
        Outcome outcomes[2];
        std::vector<std::vector<double>> points[2];
        int calls[2];
        const double shortfalls[2] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::max()};
        for (int k = 0; k < 2; ++k) {
            const double shortfall = shortfalls[k];
            Model m;
            m.objective = [](const std::vector<double>& x) { return Sq(x[0] - 1); };
            if (c.equality) {
                m.equalities = 1;
                m.equality = [shortfall](const std::vector<double>& x, double* h) {
                    h[0] = x[0] > 0.5 ? shortfall : 0.0;
                };
            } else {
                m.inequalities = 1;
                m.inequality = [shortfall](const std::vector<double>& x, double* g) {
                    g[0] = x[0] > 0.5 ? -shortfall : 1.0;
                };
            }
            Settings s;
            s.reflection = 1.0;
            callCount = 0;
            evaluatedPoints.clear();
            outcomes[k] = Solve(m, {0}, {1}, {0.1}, s);
            calls[k] = callCount;
            points[k] = evaluatedPoints;
        }
        ASSERT_EQ(outcomes[0].prev, 0) << c.name;
        EXPECT_EQ(outcomes[0].last, 1) << c.name;
        EXPECT_NEAR(outcomes[0].x[0], 0.5, 1e-3) << c.name;
        EXPECT_EQ(outcomes[0].violation, 0.0) << c.name;
        EXPECT_EQ(calls[0], calls[1]) << c.name;
        EXPECT_EQ(points[0], points[1]) << c.name;
    }
}

// Hock and Schittkowski's problem 35 with a model that cannot be evaluated where x1 + x2 + x3 > 2.7: the
// optimum (4/3, 7/9, 4/9), sum 2.56, lies in the part that can, and the search pulls its points back from the
// part that cannot while it restores them to the constraint.
TEST(SlideTolerance, UndefinedRegionBesideAnActiveConstraint)
{
    Model m = HockSchittkowski35();
    m.defined = [](const std::vector<double>& x) { return x[0] + x[1] + x[2] <= 2.7; };
    for (const std::vector<double>& start : {std::vector<double>{0.5, 0.5, 0.5}, std::vector<double>{2, 0.2, 0.2}}) {
        Settings s;
        s.reflection = 1.0;
        s.epsilon = 1e-6;
        s.size = 0.1;
        evaluatedPoints.clear();
        const Outcome o = Solve(m, {0, 0, 0}, {3, 3, 3}, start, s);
        ASSERT_EQ(o.prev, 0) << start[0];
        EXPECT_EQ(o.last, 1) << start[0];
        EXPECT_NEAR(o.objective, 1.0 / 9, 1e-5) << start[0];
        EXPECT_NEAR(o.x[0], 4.0 / 3, 5e-3) << start[0];
        EXPECT_NEAR(o.x[1], 7.0 / 9, 5e-3) << start[0];
        EXPECT_NEAR(o.x[2], 4.0 / 9, 5e-3) << start[0];
        EXPECT_LE(o.violation, 1.5 * s.epsilon) << start[0];
        // The search did try the part that cannot be evaluated.
        EXPECT_TRUE(std::any_of(evaluatedPoints.begin(), evaluatedPoints.end(), [](const std::vector<double>& x) {
            return x[0] + x[1] + x[2] > 2.7;
        })) << start[0];
    }
}
