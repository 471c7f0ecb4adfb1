// Inner steps of the sliding-tolerance method on hand-made polyhedra: cases where a host cannot steer
// the search into the step, but where the step must still end.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "optimization/Polyhedron.h"

namespace {

using vdopt::Polyhedron;
using vdopt::TrialPoint;

// A hook on two variables with a violation given as a function of u; throws once it has been called
// far more often than any bounded step needs, so that an endless loop fails instead of hanging.
struct ViolationHook {
    double (*violation)(const std::vector<double>&);
    int* calls;
    bool operator()(TrialPoint& p) const
    {
        if (++*calls > 100000)
            throw std::runtime_error("evaluation loop does not end");
        for (double& v : p.u)
            v = std::clamp(v, 0.0, 1.0);
        p.violation = violation(p.u);
        p.objective = p.u[0];
        return true;
    }
};

Polyhedron MakeInner()
{
    Polyhedron q;
    q.variableCount = 2;
    q.equalityCount = 0;
    q.inequalityCount = 1;
    return q;
}

TrialPoint Point(double u0, double u1)
{
    TrialPoint p(2, 0, 1, true);
    p.u = {u0, u1};
    return p;
}

TEST(PolyhedronSteps, BoundaryEstimateWithoutARootBacksOffToTheFeasibleVertex)
{
    // Feasible but for 3e-9 up to u0 = 0.5, then a violation rising as 2 (u0 - 0.5). From the start at 0.5
    // the squared violations at 0, 1/2 and 1 of the way to the infeasible vertex (3e-9, 0.25, 0.5) give a
    // parabola without a real root: the boundary estimate must fall back, not walk on with NaN.
    int calls = 0;
    const ViolationHook hook{[](const std::vector<double>& u) { return u[0] <= 0.5 ? 3e-9 : 2.0 * (u[0] - 0.5); },
                             &calls};
    Polyhedron q = MakeInner();
    TrialPoint start = Point(0.5, 0.5);
    ASSERT_TRUE(hook(start));
    start.evaluated = true;
    TrialPoint result = Point(0, 0);
    const double criterion = 1e-3;
    ASSERT_TRUE(q.MinimizeViolation(hook, 0, 1, 0.0, 1.0, 0.5, 2.0, 100, start, 0.25, criterion, result));
    EXPECT_TRUE(result.evaluated);
    EXPECT_LE(result.violation, criterion);
    EXPECT_DOUBLE_EQ(result.u[0], 0.5);
    EXPECT_LT(calls, 100);
}

TEST(PolyhedronSteps, GoldenSectionWithZeroToleranceEnds)
{
    struct Case {
        double x0;
        double expected;
    };
    // A violation with its minimum inside the interval, and one that is zero over a range that holds the
    // point's own coordinate (the search keeps the part with that coordinate).
    const Case cases[] = {{0.9, 0.3}, {0.1, 0.3}};
    for (const Case& c : cases) {
        int calls = 0;
        const ViolationHook hook{[](const std::vector<double>& u) { return std::fabs(u[0] - 0.3); }, &calls};
        Polyhedron q = MakeInner();
        q.byObjective = false;
        q.evaluate = hook;
        TrialPoint v = q.NewPoint();
        v.u = {c.x0, 0.5};
        TrialPoint out = q.NewPoint();
        ASSERT_TRUE(q.GoldenSectionSearch(v, 0, 0.0, 1.0, 0.0, out));
        EXPECT_NEAR(out.u[0], c.expected, 1e-7) << c.x0;
        EXPECT_LT(calls, 1000) << c.x0;
    }

    int calls = 0;
    const ViolationHook flat{[](const std::vector<double>& u) { return u[0] < 0.6 ? 0.0 : u[0] - 0.6; }, &calls};
    Polyhedron q = MakeInner();
    q.byObjective = false;
    q.evaluate = flat;
    TrialPoint v = q.NewPoint();
    v.u = {0.05, 0.5};
    TrialPoint out = q.NewPoint();
    ASSERT_TRUE(q.GoldenSectionSearch(v, 0, 0.0, 1.0, 0.0, out));
    EXPECT_NEAR(out.u[0], 0.05, 1e-6);
    EXPECT_LT(calls, 1000);
}

}  // namespace
