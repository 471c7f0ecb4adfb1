// The local minimisers and their set: simplex geometry, clamping, failure handling, the refinement rule,
// and the chain against GSL's own minimisers on smooth distance objectives.
#include "contact/numerics/ContactMinimizers.h"

#include "base/CalcSettings.h"

#include <gsl/gsl_multimin.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace {

using namespace Mekvora::Contact::Numerics;

constexpr double pi = std::numbers::pi;

ParameterRange Bounded(double lo, double hi) { return {1, lo, hi}; }
ParameterRange Periodic(double lo, double hi) { return {2, lo, hi}; }
ParameterRange Unbounded() { return {3, -INFINITY, INFINITY}; }

// Records every point it is called with; the value is the distance to a fixed target.
template <int N>
struct Recorder {
    std::vector<Parameters<N>> calls;
    Parameters<N> target = Parameters<N>::Zero();
    double operator()(const Parameters<N>& x)
    {
        calls.push_back(x);
        return (x - target).norm();
    }
};

TEST(Minimizers, AbsoluteValueReachesItsKink)
{
    ContactMinimizers<1> set;
    const ParameterRange range[] = {Bounded(0, 1)};
    set.SetUp(range);
    auto f = [](const Parameters<1>& x) { return std::abs(x[0] - 0.3); };
    Parameters<1> x;
    EXPECT_TRUE(set.Minimize(f, Parameters<1>(0.9), x));
    EXPECT_NEAR(x[0], 0.3, 1e-6);
}

template <int N>
void ExpectRegularInitialSimplex(double h)
{
    std::vector<ParameterRange> ranges(N, Unbounded());
    SimplexMinimizer<N> simplex(ranges);
    simplex.initialStep = h;
    simplex.tolerance = -1.0;  // never converges: the first N + 1 calls are the initial vertices
    simplex.evaluationLimit = 0;
    Recorder<N> f;
    f.target.setConstant(7.0);
    const Parameters<N> start = Parameters<N>::LinSpaced(0.1, 0.4);
    simplex.Minimize(f, start);
    ASSERT_GE(f.calls.size(), static_cast<std::size_t>(N + 1));
    EXPECT_EQ(f.calls[0], start);
    for (int i = 0; i <= N; ++i) {
        for (int j = i + 1; j <= N; ++j)
            EXPECT_NEAR((f.calls[i] - f.calls[j]).norm(), h, 1e-12) << "n = " << N << ", edge " << i << j;
    }
}

TEST(Minimizers, InitialSimplexIsRegularWithEdgeH)
{
    ExpectRegularInitialSimplex<1>(0.1);
    ExpectRegularInitialSimplex<2>(0.1);
    ExpectRegularInitialSimplex<3>(0.25);
    ExpectRegularInitialSimplex<4>(0.05);
}

TEST(Minimizers, StartOnUpperBoundBuildsDownwardsPeriodicUpwards)
{
    const ParameterRange ranges[] = {Bounded(0, 1), Periodic(0, 2 * pi)};
    SimplexMinimizer<2> simplex(ranges);
    simplex.initialStep = 0.1;
    simplex.tolerance = -1.0;
    simplex.evaluationLimit = 0;
    Recorder<2> f;
    simplex.Minimize(f, Parameters<2>(1.0, 2 * pi));
    // The evaluations see clamped copies: the bounded parameter went below 1, the periodic one above 2 pi
    // and came back by one period.
    for (int k = 1; k <= 2; ++k) {
        EXPECT_LT(f.calls[k][0], 1.0);
        EXPECT_GT(f.calls[k][1], 0.0);
        EXPECT_LT(f.calls[k][1], 0.1);
    }
}

TEST(Minimizers, ClampShiftsAPeriodicParameterByOnePeriodOnly)
{
    const ParameterRange ranges[] = {Periodic(1, 3), Bounded(0, 1), {0, 0, 1}};
    MinimizerBase<3> base(ranges);
    Parameters<3> x(1 - 1.5 * 2, -2, 5);
    base.ClampParameters(x);
    EXPECT_DOUBLE_EQ(x[0], 1 - 0.5 * 2);  // still outside
    EXPECT_DOUBLE_EQ(x[1], 0.0);
    EXPECT_DOUBLE_EQ(x[2], 5.0);  // kind 0 leaves it
}

TEST(Minimizers, ThrowingObjectiveWritesTheStartBack)
{
    ContactMinimizers<2> set;
    const ParameterRange ranges[] = {Bounded(0, 1), Bounded(0, 1)};
    set.SetUp(ranges);
    auto f = [](const Parameters<2>&) -> double { throw std::runtime_error("kernel"); };
    const Parameters<2> start(0.25, 0.75);
    Parameters<2> x(9, 9);
    EXPECT_FALSE(set.Minimize(f, start, x));
    EXPECT_EQ(x, start);
}

TEST(Minimizers, LimitStopsWithTheBestVertexUnclamped)
{
    const ParameterRange range[] = {Bounded(0, 1)};
    SimplexMinimizer<1> simplex(range);
    simplex.initialStep = 0.1;
    simplex.tolerance = 0.0;
    simplex.evaluationLimit = 3;
    // Least at the lower bound: the reflection from 0.05 lands at -0.05, evaluated as 0.
    auto f = [](const Parameters<1>& x) { return x[0]; };
    const MinimizationResult<1> r = simplex.Minimize(f, Parameters<1>(0.05));
    EXPECT_FALSE(r.converged);
    EXPECT_NEAR(r.parameters[0], -0.05, 1e-15);  // outside the range, as the vertex is
}

TEST(Minimizers, LineSearchAlongAnAscentDirectionReturnsTheStart)
{
    const ParameterRange range[] = {Unbounded()};
    MinimizerBase<1> base(range);
    auto f = [](const Parameters<1>& x) { return x[0] * x[0]; };
    const Parameters<1> x0(1.0);
    const Parameters<1> g(2.0);
    const Parameters<1> x = BacktrackingLineSearch{}.Search(f, base, x0, Parameters<1>(1.0), g, 1.0);
    EXPECT_EQ(x, x0);
}

// Started on the upper end of a bounded range, the quasi-Newton method reaches a minimum just inside it: the
// slope there is taken backwards (forwards it would read the clamped value, a slope of zero, and stop at once).
TEST(Minimizers, QuasiNewtonLeavesAnUpperBoundForAMinimumInside)
{
    const ParameterRange range1[] = {Bounded(0, 1)};
    QuasiNewtonMinimizer<1> line(range1);
    line.evaluationLimit = 1000;
    auto bowl = [](const Parameters<1>& x) { return (x[0] - 0.9) * (x[0] - 0.9) + 1.0; };
    const MinimizationResult<1> r1 = line.Minimize(bowl, Parameters<1>(1.0));
    EXPECT_TRUE(r1.converged);
    EXPECT_NEAR(r1.parameters[0], 0.9, 1e-5);

    // Two parameters, the first on its upper end, in a long narrow valley about (0.95, 0.3) across that bound.
    const ParameterRange range2[] = {Bounded(0, 1), Bounded(-1, 1)};
    QuasiNewtonMinimizer<2> plane(range2);
    plane.evaluationLimit = 1000;
    auto elongated = [](const Parameters<2>& x) {
        const double a = x[0] - 0.95, b = x[1] - 0.3;
        return 1.0 + (a + b) * (a + b) + 0.01 * (a - b) * (a - b);
    };
    Parameters<2> start;
    start << 1.0, 0.5;
    const MinimizationResult<2> r2 = plane.Minimize(elongated, start);
    EXPECT_TRUE(r2.converged);
    EXPECT_NEAR(r2.parameters[0], 0.95, 1e-3);
    EXPECT_NEAR(r2.parameters[1], 0.3, 1e-3);
}

// Started less than one difference step short of the upper end, where the values fall towards the bound, the
// quasi-Newton method goes on to the bound: a minimum on the bound is met exactly, not up to one step short of
// it. Each case: the start, and the objective's slope along each parameter (the minimum lies on the upper
// bounds of the parameters whose slope is negative).
TEST(Minimizers, QuasiNewtonReachesAMinimumOnTheUpperBoundFromJustInside)
{
    const ParameterRange ranges[] = {Bounded(0, 1), Bounded(-1, 2)};
    struct Case {
        double s, t;
        double xMin, yMin;
    } cases[] = {
        {1.0 - 5e-7, 0.3, 1.0, 0.5},         // a slope of -1 along s, a bowl along t
        {1.0 - 1e-9, 2.0 - 4e-7, 1.0, 2.0},  // both parameters on their upper ends
        {1.0 - 9e-7, 0.5, 1.0, 0.5},
    };
    for (const Case& k : cases) {
        QuasiNewtonMinimizer<2> qn(ranges);
        qn.evaluationLimit = 1000;
        // Values fall along s to its bound; along t a bowl about 0.5, or, in the second case, a fall to t = 2.
        const bool tOnBound = k.yMin == 2.0;
        auto f = [tOnBound](const Parameters<2>& x) {
            const double bowl = tOnBound ? 3.0 - x[1] : (x[1] - 0.5) * (x[1] - 0.5);
            return 5.0 - x[0] + bowl;
        };
        Parameters<2> start;
        start << k.s, k.t;
        const MinimizationResult<2> r = qn.Minimize(f, start);
        EXPECT_TRUE(r.converged);
        EXPECT_EQ(r.parameters[0], k.xMin) << k.s;
        if (tOnBound)
            EXPECT_EQ(r.parameters[1], k.yMin);
        else
            EXPECT_NEAR(r.parameters[1], k.yMin, 1e-6);
    }
}

// Constant, so the primary converges on its initial simplex; throws at the secondary's first call when told.
struct SecondaryBreaker {
    int calls = 0;
    bool breakSecondary = true;
    double operator()(const Parameters<1>&)
    {
        if (++calls == 3 && breakSecondary)
            throw std::runtime_error("secondary");
        return 1.0;
    }
};

TEST(Minimizers, TenSecondaryFailuresInARowSwitchRefinementOff)
{
    ContactMinimizers<1> set;
    const ParameterRange range[] = {Bounded(0, 1)};
    set.SetUp(range);
    const double tolerance = calcSettings().distance_tolerance;
    auto run = [&set](bool breakSecondary) {
        SecondaryBreaker f;
        f.breakSecondary = breakSecondary;
        Parameters<1> x;
        return set.Minimize(f, Parameters<1>(0.5), x);
    };
    for (int i = 0; i < 9; ++i)
        EXPECT_TRUE(run(true));
    EXPECT_EQ(set.failures, 9u);
    EXPECT_TRUE(set.refine);
    EXPECT_DOUBLE_EQ(set.primary->tolerance, 50 * tolerance);
    EXPECT_TRUE(run(false));  // one success resets the count
    EXPECT_EQ(set.failures, 0u);
    for (int i = 0; i < 9; ++i)
        run(true);
    EXPECT_TRUE(set.refine);
    run(true);
    EXPECT_EQ(set.failures, 10u);
    EXPECT_FALSE(set.refine);
    EXPECT_DOUBLE_EQ(set.primary->tolerance, tolerance);  // fine from now on
}

TEST(Minimizers, CreatorsTakeSettingsAndSmallestWidth)
{
    ContactMinimizers<2> set;
    const ParameterRange ranges[] = {Bounded(0, 2), Bounded(0, 2 - 5e-9), Bounded(0, 1)};
    set.SetUp(std::span(ranges, 2));  // widths within 1e-8: the first stays the smallest
    EXPECT_DOUBLE_EQ(set.primary->initialStep, 0.2);
    set.CreateFinePrimary(ranges);
    EXPECT_DOUBLE_EQ(set.primary->initialStep, 5e-5);
    EXPECT_EQ(set.primary->evaluationLimit, 1000u);
    EXPECT_EQ(set.tree->record.branchCount, 2u);
    EXPECT_EQ(set.tree->record.levelCount, 10u);
}

// ---- Against GSL on smooth bounded objectives -------------------------------------------------------------

// Distance from the point (3, 2) to the ellipse (2 cos t, sin t).
double EllipseDistance(double t) { return std::hypot(2 * std::cos(t) - 3, std::sin(t) - 2); }

// Two skew circles: unit circle in z = 0 about the origin, and a circle of radius 0.8 in the plane y = 0.3
// about (1.2, 0.3, 0.4).
double CirclesDistance(double s, double t)
{
    const double ax = std::cos(s), ay = std::sin(s), az = 0;
    const double bx = 1.2 + 0.8 * std::cos(t), by = 0.3, bz = 0.4 + 0.8 * std::sin(t);
    return std::sqrt((ax - bx) * (ax - bx) + (ay - by) * (ay - by) + (az - bz) * (az - bz));
}

struct GslProblem {
    int n;
    double (*f)(const gsl_vector*, void*);
};

double GslEllipse(const gsl_vector* x, void*) { return EllipseDistance(gsl_vector_get(x, 0)); }
double GslCircles(const gsl_vector* x, void*) { return CirclesDistance(gsl_vector_get(x, 0), gsl_vector_get(x, 1)); }

// Central differences of a smooth objective, for GSL's BFGS.
void GslGradient(double (*f)(const gsl_vector*, void*), const gsl_vector* x, gsl_vector* g)
{
    gsl_vector* y = gsl_vector_alloc(x->size);
    for (std::size_t i = 0; i < x->size; ++i) {
        gsl_vector_memcpy(y, x);
        const double h = 1e-7;
        gsl_vector_set(y, i, gsl_vector_get(x, i) + h);
        const double fp = f(y, nullptr);
        gsl_vector_set(y, i, gsl_vector_get(x, i) - h);
        const double fm = f(y, nullptr);
        gsl_vector_set(g, i, (fp - fm) / (2 * h));
    }
    gsl_vector_free(y);
}

struct GslResult {
    double value;
    std::vector<double> x;
};

GslResult GslSimplex(const GslProblem& p, const std::vector<double>& start)
{
    gsl_multimin_function fn{p.f, static_cast<std::size_t>(p.n), nullptr};
    gsl_vector* x = gsl_vector_alloc(p.n);
    gsl_vector* step = gsl_vector_alloc(p.n);
    for (int i = 0; i < p.n; ++i)
        gsl_vector_set(x, i, start[i]);
    gsl_vector_set_all(step, 0.1);
    gsl_multimin_fminimizer* s = gsl_multimin_fminimizer_alloc(gsl_multimin_fminimizer_nmsimplex2, p.n);
    gsl_multimin_fminimizer_set(s, &fn, x, step);
    for (int it = 0; it < 20000; ++it) {
        if (gsl_multimin_fminimizer_iterate(s))
            break;
        if (gsl_multimin_test_size(gsl_multimin_fminimizer_size(s), 1e-12) == GSL_SUCCESS)
            break;
    }
    GslResult r{s->fval, {}};
    for (int i = 0; i < p.n; ++i)
        r.x.push_back(gsl_vector_get(s->x, i));
    gsl_multimin_fminimizer_free(s);
    gsl_vector_free(x);
    gsl_vector_free(step);
    return r;
}

GslProblem* currentProblem = nullptr;

GslResult GslBfgs(GslProblem& p, const std::vector<double>& start)
{
    currentProblem = &p;
    gsl_multimin_function_fdf fn;
    fn.n = p.n;
    fn.params = nullptr;
    fn.f = p.f;
    fn.df = [](const gsl_vector* x, void*, gsl_vector* g) { GslGradient(currentProblem->f, x, g); };
    fn.fdf = [](const gsl_vector* x, void*, double* f, gsl_vector* g) {
        *f = currentProblem->f(x, nullptr);
        GslGradient(currentProblem->f, x, g);
    };
    gsl_vector* x = gsl_vector_alloc(p.n);
    for (int i = 0; i < p.n; ++i)
        gsl_vector_set(x, i, start[i]);
    gsl_multimin_fdfminimizer* s = gsl_multimin_fdfminimizer_alloc(gsl_multimin_fdfminimizer_vector_bfgs2, p.n);
    gsl_multimin_fdfminimizer_set(s, &fn, x, 0.01, 0.1);
    for (int it = 0; it < 1000; ++it) {
        if (gsl_multimin_fdfminimizer_iterate(s))
            break;
        if (gsl_multimin_test_gradient(s->gradient, 1e-9) == GSL_SUCCESS)
            break;
    }
    GslResult r{s->f, {}};
    for (int i = 0; i < p.n; ++i)
        r.x.push_back(gsl_vector_get(s->x, i));
    gsl_multimin_fdfminimizer_free(s);
    gsl_vector_free(x);
    return r;
}

double AngleGap(double a, double b) { return std::abs(std::remainder(a - b, 2 * pi)); }

TEST(Minimizers, ChainMatchesGslOnPointToEllipse)
{
    ContactMinimizers<1> set;
    const ParameterRange range[] = {Periodic(0, 2 * pi)};
    set.SetUp(range);
    auto f = [](const Parameters<1>& x) { return EllipseDistance(x[0]); };
    const Parameters<1> start = set.tree->Search(f);
    Parameters<1> x;
    EXPECT_TRUE(set.Minimize(f, start, x));
    GslProblem p{1, GslEllipse};
    for (const GslResult& g : {GslSimplex(p, {start[0]}), GslBfgs(p, {start[0]})}) {
        EXPECT_NEAR(f(x), g.value, 1e-8);
        EXPECT_LT(AngleGap(x[0], g.x[0]), 1e-4);
    }
}

TEST(Minimizers, ChainMatchesGslOnTwoSkewCircles)
{
    ContactMinimizers<2> set;
    const ParameterRange ranges[] = {Periodic(0, 2 * pi), Periodic(0, 2 * pi)};
    set.SetUp(ranges);
    auto f = [](const Parameters<2>& x) { return CirclesDistance(x[0], x[1]); };
    const Parameters<2> start = set.tree->Search(f);
    Parameters<2> x;
    EXPECT_TRUE(set.Minimize(f, start, x));
    GslProblem p{2, GslCircles};
    for (const GslResult& g : {GslSimplex(p, {start[0], start[1]}), GslBfgs(p, {start[0], start[1]})}) {
        EXPECT_NEAR(f(x), g.value, 1e-8);
        EXPECT_LT(AngleGap(x[0], g.x[0]), 1e-4);
        EXPECT_LT(AngleGap(x[1], g.x[1]), 1e-4);
    }
}

}  // namespace
