#include "solver/nlsolver/CovarianceMatrixAdaptation.h"
#include "solver/nlsolver/DirectSearch.h"
#include "solver/nlsolver/InteriorPoint.h"
#include "solver/nlsolver/LevenbergMarquardt.h"
#include "solver/nlsolver/NelderMead.h"
#include "solver/nlsolver/OptimizerFactory.h"
#include "solver/nlsolver/RandomSource.h"
#include "solver/nlsolver/TreeSearch.h"
#include "tests/solver/nlsolver/TestProblems.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Mekvora::NLSolver {
namespace {

using Triple = std::tuple<double, std::vector<double>, std::vector<double>>;
using Problems::Unconstrained;

void Configure(Optimizer& opt, double tolerance)
{
    opt.maxEvaluations = 200000;
    opt.maxIterations = 50000;
    opt.tolerance = tolerance;
    opt.stepTolerance = 1e-6;
    opt.spreadTolerance = 1e-7;  // below the 1e-8 margin of the comparisons nothing could settle
}

struct UnconstrainedCase {
    const char* name;
    double (*f)(const Eigen::VectorXd&);
    Eigen::VectorXd start;
    std::vector<int> kinds;
    double tolerance;  // of the optimiser
    double accuracy;   // allowed distance from the GSL minimum
};

TEST(Optimizers, EachKindReachesTheMinimumGslFinds)
{
    SeedRandomSource(7, 11);
    const UnconstrainedCase cases[] = {
        {"rosenbrock", &Problems::Rosenbrock, Eigen::Vector2d(-1.2, 1), {0, 1, 2, 3, 4, 5, 6, 7, 8, 10}, 1e-3, 5e-3},
        {"booth", &Problems::Booth, Eigen::Vector2d(0, 0), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 1e-4, 1e-3},
        {"powell", &Problems::PowellSingular, Eigen::Vector4d(3, -1, 0, 1), {2, 4, 5, 6, 7, 8, 10}, 1e-4, 0.05},
    };
    for (const UnconstrainedCase& c : cases) {
        const Eigen::VectorXd reference = Problems::GslMinimum(c.f, c.start);
        ASSERT_LT(c.f(reference), 1e-6) << c.name;
        for (int kind : c.kinds) {
            SCOPED_TRACE(testing::Message() << c.name << " kind " << kind);
            auto opt = CreateOptimizer(kind, Unconstrained(c.f), c.start.size(), 0, 0);
            Configure(*opt, c.tolerance);
            const auto [ok, message, x, measure] = opt->Minimize(c.start);
            EXPECT_TRUE(ok);
            EXPECT_EQ(message, NLSolverMessages::OptimumFound);
            EXPECT_LT((x - reference).norm(), c.accuracy);
        }
    }
}

// A secant pair without positive curvature used to make the approximation indefinite, and the next
// determinant test then threw the whole run away at its start point.
TEST(Optimizers, QuasiNewtonKeepsItsApproximationPositive)
{
    for (int n : {4, 10}) {
        Eigen::VectorXd start(n);
        for (int i = 0; i < n; ++i)
            start[i] = i % 2 == 0 ? -1.2 : 1.0;
        auto opt = CreateOptimizer(6, Unconstrained(&Problems::Rosenbrock), n, 0, 0);
        opt->maxEvaluations = 100000;
        opt->maxIterations = 10000;
        const auto [ok, message, x, measure] = opt->Minimize(start);
        EXPECT_TRUE(ok) << n;
        EXPECT_EQ(message, NLSolverMessages::OptimumFound);
        EXPECT_LT((x - Eigen::VectorXd::Ones(n)).norm(), 0.01);
    }
}

TEST(Optimizers, NewtonStepsReportASingularHessian)
{
    // The quadratic part of Powell's function has rank two, so its Hessian at the minimiser is singular.
    const Eigen::VectorXd start = Eigen::VectorXd::Zero(4);
    for (int kind : {4, 5}) {
        auto opt = CreateOptimizer(kind, Unconstrained(&Problems::PowellSingular), 4, 0, 0);
        opt->tolerance = 1e-9;
        const auto [ok, message, x, measure] = opt->Minimize(start);
        EXPECT_FALSE(ok);
        EXPECT_EQ(message, NLSolverMessages::ZeroHessianDeterminant) << kind;
        EXPECT_EQ(x, start);
    }
}

TEST(Optimizers, NewtonStepsOnASaddleStopAtOnce)
{
    auto saddle = [](const Eigen::VectorXd& x) { return Triple{x[0] * x[0] - x[1] * x[1] + x[0], {}, {}}; };
    for (int kind : {4, 5}) {
        auto opt = CreateOptimizer(kind, saddle, 2, 0, 0);
        const Eigen::VectorXd start(Eigen::Vector2d(0.3, 0.2));
        const auto [ok, message, x, measure] = opt->Minimize(start);
        EXPECT_EQ(message, NLSolverMessages::ZeroHessianDeterminant);
        EXPECT_EQ(x, start);
        EXPECT_EQ(Optimizer::iterationCount, 0u);
    }
}

TEST(Optimizers, ModifiedNewtonSolvesAQuadraticInOneStep)
{
    auto opt = CreateOptimizer(4, Unconstrained(&Problems::Booth), 2, 0, 0);
    opt->differenceStep = 1e-4;  // central differences of a quadratic are then exact to rounding
    const auto [ok, message, x, measure] = opt->Minimize(Eigen::Vector2d(-4, 6));
    EXPECT_TRUE(ok);
    EXPECT_EQ(Optimizer::iterationCount, 1u);
    EXPECT_LT((x - Eigen::Vector2d(1, 3)).norm(), 1e-4);
}

struct ConstrainedCase {
    const char* name;
    ObjectiveData data;
    std::int64_t n, equalities, inequalities;
    Eigen::VectorXd start, answer;
};

TEST(Optimizers, ConstrainedProblemsReachTheirKnownOptimum)
{
    SeedRandomSource(3, 5);
    const ConstrainedCase cases[] = {
        {"equality",
         [](const Eigen::VectorXd& x) {
             return Triple{x.squaredNorm(), {x[0] + x[1] - 1}, {}};
         },
         2, 1, 0, Eigen::Vector2d(0, 0), Eigen::Vector2d(0.5, 0.5)},
        {"bound",
         [](const Eigen::VectorXd& x) {
             return Triple{(x[0] - 2) * (x[0] - 2), {}, {x[0] - 1}};
         },
         1, 0, 1, Eigen::VectorXd::Zero(1), Eigen::VectorXd::Ones(1)},
    };
    for (const ConstrainedCase& c : cases) {
        for (int kind : {0, 8, 9, 10, 12}) {
            SCOPED_TRACE(testing::Message() << c.name << " kind " << kind);
            auto opt = CreateOptimizer(kind, c.data, c.n, c.equalities, c.inequalities);
            ASSERT_TRUE(opt->constrained);
            Configure(*opt, 1e-3);
            opt->stepTolerance = 1e-4;
            opt->spreadTolerance = 1e-6;
            opt->constraintTolerance = 1e-4;
            const auto [ok, message, x, step] = opt->UnconstrainedMinimize(c.start);
            EXPECT_TRUE(ok);
            EXPECT_EQ(message, NLSolverMessages::OptimumFound);
            EXPECT_LT((x - c.answer).norm(), 5e-3);
        }
    }
}

// The optimisation commands set the three tolerances to one precision; the gradient-type methods then
// solve the constrained problems through the augmented Lagrangian as well.
TEST(Optimizers, GradientMethodsSolveConstrainedProblemsAtTheCommandsPrecision)
{
    const ObjectiveData equality = [](const Eigen::VectorXd& x) {
        return Triple{x.squaredNorm(), {x[0] + x[1] - 1}, {}};
    };
    const ObjectiveData bound = [](const Eigen::VectorXd& x) {
        return Triple{(x[0] - 2) * (x[0] - 2), {}, {x[0] - 1}};
    };
    for (int kind : {1, 2, 6, 7}) {
        SCOPED_TRACE(kind);
        auto eq = CreateOptimizer(kind, equality, 2, 1, 0);
        auto in = CreateOptimizer(kind, bound, 1, 0, 1);
        for (Optimizer* opt : {eq.get(), in.get()}) {
            opt->tolerance = opt->stepTolerance = opt->spreadTolerance = 1e-3;
            opt->maxEvaluations = 100000;
            opt->maxIterations = 10000;
        }
        const auto [ok1, m1, x1, s1] = eq->UnconstrainedMinimize(Eigen::Vector2d(0, 0));
        EXPECT_TRUE(ok1);
        EXPECT_LT((x1 - Eigen::Vector2d(0.5, 0.5)).norm(), 1e-3);
        const auto [ok2, m2, x2, s2] = in->UnconstrainedMinimize(Eigen::VectorXd::Zero(1));
        EXPECT_TRUE(ok2);
        EXPECT_NEAR(x2[0], 1.0, 1e-3);
    }
}

TEST(Optimizers, InteriorPointCases)
{
    auto bound = [](const Eigen::VectorXd& x) { return Triple{(x[0] - 2) * (x[0] - 2), {}, {x[0] - 1}}; };
    struct Case {
        double start;
        NLSolverMessages::Message message;
    };
    for (const Case& c :
         {Case{1.0 + 5e-9, NLSolverMessages::OptimumFound}, Case{1.0 + 2e-8, NLSolverMessages::InfeasibleStartPoint}}) {
        InteriorPoint ip(bound, 1, 0, 1);
        const auto [ok, message, x, step] = ip.UnconstrainedMinimize(Eigen::VectorXd::Constant(1, c.start));
        EXPECT_EQ(message, c.message) << c.start;
        if (message == NLSolverMessages::InfeasibleStartPoint) {
            EXPECT_EQ(x[0], c.start);
        }
    }
    // Without constraints the plain path refuses.
    InteriorPoint plain(Unconstrained(&Problems::Booth), 2, 0, 0);
    EXPECT_EQ(std::get<1>(plain.Minimize(Eigen::Vector2d(0, 0))), NLSolverMessages::ConstraintsRequired);
    // A linear objective has no second derivatives to step with.
    InteriorPoint linear([](const Eigen::VectorXd& x) { return Triple{x[0], {}, {-x[0]}}; }, 1, 0, 1);
    linear.useExactHessian = true;
    EXPECT_EQ(std::get<1>(linear.UnconstrainedMinimize(Eigen::VectorXd::Ones(1))),
              NLSolverMessages::ZeroHessianDeterminant);
    // The bounds act on the result as on every other entry point.
    InteriorPoint bounded(
        [](const Eigen::VectorXd& x) {
            return Triple{x.squaredNorm(), {x[0] + x[1] - 1}, {}};
        },
        2, 1, 0);
    bounded.bounds[0] = {1, 0.6, 2.0};
    const auto [ok, message, x, step] = bounded.UnconstrainedMinimize(Eigen::Vector2d(0, 0));
    EXPECT_GE(x[0], 0.6);
    // The exact-Hessian mode reaches the same optimum.
    InteriorPoint exact(
        [](const Eigen::VectorXd& x) {
            return Triple{x.squaredNorm(), {x[0] + x[1] - 1}, {}};
        },
        2, 1, 0);
    exact.useExactHessian = true;
    const auto [eok, emessage, ex, estep] = exact.UnconstrainedMinimize(Eigen::Vector2d(0, 0));
    EXPECT_TRUE(eok);
    EXPECT_LT((ex - Eigen::Vector2d(0.5, 0.5)).norm(), 1e-4);
}

// Full Newton steps used to carry the slacks through zero: the run then settled on a point that violates
// an inequality, or its secant update went indefinite on a curved constraint and the run was lost.
TEST(Optimizers, InteriorPointStaysOnTheFeasibleSide)
{
    const ObjectiveData polygon = [](const Eigen::VectorXd& x) {
        return Triple{std::pow(x[0] - 2, 2) + std::pow(x[1] - 1, 2), {}, {x[0] - 1, x[1] - 0.5, x[0] + x[1] - 1.2}};
    };
    const ObjectiveData parabola = [](const Eigen::VectorXd& x) {
        return Triple{std::pow(x[0] - 2, 2) + std::pow(x[1] - 1, 2), {x[0] - x[1] * x[1]}, {x[0] + x[1] - 1.2}};
    };
    const double yStar = (-1 + std::sqrt(5.8)) / 2;  // on x = y^2 with x + y = 1.2 active
    struct Case {
        const ObjectiveData* data;
        std::int64_t equalities, inequalities;
        Eigen::Vector2d start, answer;
    };
    const Case cases[] = {{&polygon, 0, 3, {0, 0}, {1, 0.2}},
                          {&polygon, 0, 3, {-3, -4}, {1, 0.2}},
                          {&parabola, 1, 1, {0, 0}, {yStar * yStar, yStar}}};
    for (const Case& c : cases) {
        for (bool exact : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.start.transpose() << " exact " << exact);
            InteriorPoint ip(*c.data, 2, c.equalities, c.inequalities);
            ip.useExactHessian = exact;
            ip.maxOuterIterations = 30;
            ip.maxEvaluations = 100000;
            ip.stepTolerance = 1e-5;
            ip.constraintTolerance = 1e-5;
            const auto [ok, message, x, step] = ip.UnconstrainedMinimize(c.start);
            EXPECT_TRUE(ok);
            EXPECT_EQ(message, NLSolverMessages::OptimumFound);
            EXPECT_LT((x - c.answer).norm(), 1e-3);
        }
    }
}

TEST(Optimizers, ClampedBoundIsActiveAtTheOptimum)
{
    SeedRandomSource(1, 1);
    auto f = [](const Eigen::VectorXd& x) { return Triple{(x[0] - 2) * (x[0] - 2), {}, {}}; };
    for (int kind : {0, 8, 9, 10, 11}) {
        auto opt = CreateOptimizer(kind, f, 1, 0, 0);
        Configure(*opt, 1e-4);
        opt->bounds[0] = {1, -3.0, 1.0};
        const auto [ok, message, x, measure] = opt->Minimize(Eigen::VectorXd::Zero(1));
        EXPECT_TRUE(ok) << kind;
        EXPECT_NEAR(x[0], 1.0, 0.05) << kind;
    }
}

// Values that are not numbers pass every "not above the tolerance" test; no optimiser may take that for
// convergence.
TEST(Optimizers, ValuesThatAreNotNumbersEndInFailure)
{
    SeedRandomSource(2, 2);
    auto nan = [](const Eigen::VectorXd& x) { return Triple{std::nan(""), {}, {x[0] - 10}}; };
    for (int kind = 0; kind <= 12; ++kind) {
        SCOPED_TRACE(kind);
        auto opt = CreateOptimizer(kind, nan, 2, 0, 1);
        for (auto& b : opt->bounds)
            b = {1, -1, 1};
        const auto [ok, message, x, measure] =
            kind == 12 ? opt->UnconstrainedMinimize(Eigen::Vector2d(0, 0)) : opt->Minimize(Eigen::Vector2d(0, 0));
        EXPECT_FALSE(ok);
        EXPECT_EQ(message, NLSolverMessages::ObjectiveFunctionFailed);
    }
}

// The momentum step searches from the point shifted by 0.8 of the last move; where no point along the
// direction was better than the previous iterate, the search handed back the shifted point itself. The
// iterates then swung ever wider, up to 1e10, until the forward difference was lost in rounding and the
// vanished gradient ended the run as "optimum found".
TEST(Momentum, StepsNeverEndAboveThePreviousValue)
{
    const ObjectiveData boundedQuadratic = [](const Eigen::VectorXd& x) {
        return Triple{(x[0] - 2) * (x[0] - 2) + (x[1] - 1) * (x[1] - 1), {}, {}};
    };
    const ObjectiveData halfPlane = [](const Eigen::VectorXd& x) {
        return Triple{x.squaredNorm(), {}, {1 - x[0] - x[1]}};
    };
    struct Case {
        const char* name;
        const ObjectiveData* data;
        std::int64_t inequalities;
        Eigen::Vector2d start, answer;
    };
    const Case cases[] = {{"bound x <= 1", &boundedQuadratic, 0, {0, 0}, {1, 1}},
                          {"x + y >= 1", &halfPlane, 1, {2, 2}, {0.5, 0.5}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto opt = CreateOptimizer(3, *c.data, 2, 0, c.inequalities);
        opt->bounds[0] = {1, -3.0, 1.0};
        if (c.inequalities > 0)
            opt->bounds[0] = VariableBound{};
        opt->tolerance = opt->stepTolerance = opt->spreadTolerance = 1e-3;
        opt->maxEvaluations = 100000;
        opt->maxIterations = 10000;
        double worst = 0.0;
        opt->callbackData = [&](std::vector<double> x, double, double, double) {
            worst = std::max(worst, std::abs(x[0]) + std::abs(x[1]));
        };
        const auto [ok, message, x, measure] =
            c.inequalities > 0 ? opt->UnconstrainedMinimize(c.start) : opt->Minimize(c.start);
        EXPECT_TRUE(ok);
        EXPECT_LT((x - c.answer).norm(), 2e-3);
        EXPECT_LT(worst, 10.0);
    }
}

// An objective that is infinite everywhere (a model that cannot be assembled anywhere in the box) has no
// optimum; the pattern search never improved on its start and ended there as "optimum found".
TEST(Optimizers, ObjectiveInfiniteEverywhereIsNoOptimum)
{
    SeedRandomSource(4, 4);
    const double inf = std::numeric_limits<double>::infinity();
    auto wall = [inf](const Eigen::VectorXd& x) { return Triple{inf, {}, {x[0] - 10}}; };
    for (int kind = 0; kind <= 12; ++kind) {
        SCOPED_TRACE(kind);
        auto opt = CreateOptimizer(kind, wall, 2, 0, 1);
        for (auto& b : opt->bounds)
            b = {1, -1, 1};
        const auto [ok, message, x, measure] =
            kind == 12 ? opt->UnconstrainedMinimize(Eigen::Vector2d(0, 0)) : opt->Minimize(Eigen::Vector2d(0, 0));
        EXPECT_FALSE(ok);
        EXPECT_NE(message, NLSolverMessages::OptimumFound);
    }
}

// The design variables of the optimisation commands are clamped to their bounds. A line search or a
// pattern move that overshot a bound left the iterate beyond it, where the clamped objective is flat in
// that variable: the forward difference there (and on the upper bound itself) was zero, and the run ended
// as "optimum found" on the bound although the minimum of these convex quadratics lies inside the box.
TEST(Optimizers, IteratesComeBackFromClampingBounds)
{
    struct Case {
        double a, b, d;  // the matrix [[a, b], [b, d]] of f(x) = (x - c)' A (x - c)
        Eigen::Vector2d c, start;
    };
    const Case cases[] = {
        {1.2016, -0.04796, 0.05249, {-0.4854, 0.2319}, {0.5878, -0.7319}},
        {0.9161, -0.08065, 0.09059, {-0.3430, -0.2850}, {0.6211, 0.6045}},
        {0.5131, 0.2777, 0.3670, {-0.3270, -0.4710}, {0.8644, -0.6590}},
        {0.3302, 0.3256, 0.5519, {0.3615, -0.0321}, {-0.6375, -0.7902}},
    };
    for (const Case& c : cases) {
        Eigen::Matrix2d A;
        A << c.a, c.b, c.b, c.d;
        const Eigen::Vector2d centre = c.c;
        const ObjectiveData quadratic = [A, centre](const Eigen::VectorXd& x) {
            const Eigen::Vector2d d = x - centre;
            return Triple{d.dot(A * d), {}, {}};
        };
        for (int kind : {0, 1, 2, 3, 4, 5, 6, 7, 9}) {
            SCOPED_TRACE(testing::Message() << "minimum " << centre.transpose() << " kind " << kind);
            auto opt = CreateOptimizer(kind, quadratic, 2, 0, 0);
            for (VariableBound& b : opt->bounds)
                b = {1, -1.0, 1.0};
            // Forward differences of step 1e-6 leave an error of about 1e-6 in the gradient norm.
            opt->tolerance = opt->stepTolerance = opt->spreadTolerance = 1e-5;
            opt->maxEvaluations = 100000;
            opt->maxIterations = 10000;
            const auto [ok, message, x, measure] = opt->Minimize(c.start);
            EXPECT_TRUE(ok) << message;
            EXPECT_LT((x - centre).norm(), 1e-3);
        }
    }
}

// The interior-point step is projected onto the clamping bounds; the part of the step that a bound cut off
// also held back the free variable coupled with it, the step came out zero and the run ended as "optimum
// found" with that variable short of its optimum on the face of the box.
TEST(InteriorPoint, NoSuccessWhileAFreeVariableStillHasASlope)
{
    struct Case {
        double a, b, d;  // f = (x - c)' [[a, b], [b, d]] (x - c), minimum outside the box [-1, 1]^2
        Eigen::Vector2d c, start, scale;
        int fixed;  // the variable on its bound at the optimum
        double bound;
    };
    const Case cases[] = {
        {0.7624, -0.14536, 0.96647, {-1.4815, 0.18778}, {0.020562, -0.51698}, {-3, 0.5}, 0, -1.0},
        {1.0961, 0.173, 0.53839, {-0.1617, 1.2091}, {0.58587, -0.84311}, {1, 0.5}, 1, 1.0},
    };
    for (const Case& c : cases) {
        Eigen::Matrix2d A;
        A << c.a, c.b, c.b, c.d;
        const Eigen::Vector2d centre = c.c;
        // On the face x_k = bound the other variable j minimises A_jj (x_j - c_j) + A_jk (bound - c_k) = 0.
        const int j = 1 - c.fixed;
        Eigen::Vector2d answer;
        answer[c.fixed] = c.bound;
        answer[j] = centre[j] - A(j, c.fixed) * (c.bound - centre[c.fixed]) / A(j, j);
        const ObjectiveData data = [A, centre](const Eigen::VectorXd& x) {
            const Eigen::Vector2d d = x - centre;
            return Triple{d.dot(A * d), {}, {x[0] + x[1] - 50}};
        };
        InteriorPoint ip(data, 2, 0, 1);
        for (VariableBound& b : ip.bounds)
            b = {1, -1.0, 1.0};
        ip.scale = c.scale;
        ip.tolerance = ip.stepTolerance = ip.spreadTolerance = 1e-5;
        ip.maxEvaluations = 100000;
        const auto [ok, message, x, step] = ip.UnconstrainedMinimize(c.start);
        if (ok) {
            EXPECT_LT((x - answer).norm(), 1e-3) << "ended at " << x.transpose() << ", optimum " << answer.transpose();
        } else {
            EXPECT_EQ(message, NLSolverMessages::ParameterAccuracyNotReached);
        }
    }
}

TEST(CoordinateSearch, InfiniteToleranceEvaluatesNothing)
{
    int calls = 0;
    auto opt = CreateOptimizer(
        0,
        [&](const Eigen::VectorXd& x) {
            ++calls;
            return Triple{Problems::Booth(x), {}, {}};
        },
        2, 0, 0);
    opt->tolerance = std::numeric_limits<double>::infinity();
    const Eigen::VectorXd start(Eigen::Vector2d(4, -1));
    const auto [ok, message, x, measure] = opt->Minimize(start);
    EXPECT_TRUE(ok);
    EXPECT_EQ(x, start);
    EXPECT_TRUE(std::isinf(measure));
    EXPECT_EQ(calls, 0);
}

TEST(HookeJeeves, ExactCourseOnAOneDimensionalQuadratic)
{
    int calls = 0;
    HookeJeeves hj(
        [&](const Eigen::VectorXd& x) {
            ++calls;
            return Triple{(x[0] - 0.25) * (x[0] - 0.25), {}, {}};
        },
        1, 0, 0);
    std::vector<double> steps;
    hj.callbackData = [&](std::vector<double>, double, double step, double) { steps.push_back(step); };
    const auto [ok, message, x, step] = hj.Minimize(Eigen::VectorXd::Zero(1));
    EXPECT_TRUE(ok);
    // 1 start + (2 explore + 2 pattern) + 2 + (2 + 1) + 2 + 5 halvings of 2 each.
    EXPECT_EQ(calls, 22);
    EXPECT_EQ(Optimizer::evaluationCount, 22u);
    EXPECT_NEAR(x[0], 0.25, 1e-12);
    EXPECT_DOUBLE_EQ(step, 0.1 / 128);
    EXPECT_EQ(steps.size(), 10u);  // the start and nine iterations
}

TEST(HookeJeeves, PatternMovesDoubleFromTheBase)
{
    std::vector<double> seen;
    HookeJeeves hj(
        [&](const Eigen::VectorXd& x) {
            seen.push_back(x[0]);
            return Triple{-x[0], {}, {}};
        },
        1, 0, 0);
    hj.maxSearchIterations = 2;
    hj.Minimize(Eigen::VectorXd::Zero(1));
    // start, explore -0.1 and +0.1, then pattern moves to 0.2, 0.4, 0.8, ... from base 0.
    ASSERT_GE(seen.size(), 6u);
    EXPECT_NEAR(seen[3], 0.2, 1e-15);
    EXPECT_NEAR(seen[4], 0.4, 1e-15);
    EXPECT_NEAR(seen[5], 0.8, 1e-15);
}

TEST(HookeJeeves, LimitsAreNotSuccess)
{
    auto make = [] { return HookeJeeves(Unconstrained(&Problems::Rosenbrock), 2, 0, 0); };
    HookeJeeves searchLimit = make();
    searchLimit.maxSearchIterations = 5;
    const auto [ok1, m1, x1, s1] = searchLimit.Minimize(Eigen::Vector2d(-1.2, 1));
    EXPECT_FALSE(ok1);
    EXPECT_EQ(m1, NLSolverMessages::ParameterAccuracyNotReached);
    EXPECT_LT(Problems::Rosenbrock(x1), 24.2);

    HookeJeeves evaluationLimit = make();
    evaluationLimit.maxEvaluations = 10;
    const auto [ok2, m2, x2, s2] = evaluationLimit.Minimize(Eigen::Vector2d(-1.2, 1));
    EXPECT_FALSE(ok2);
    EXPECT_EQ(m2, NLSolverMessages::ParameterAccuracyNotReached);

    HookeJeeves coarse = make();
    coarse.stepTolerance = 0.1;
    const auto [ok3, m3, x3, s3] = coarse.Minimize(Eigen::Vector2d(-1.2, 1));
    EXPECT_TRUE(ok3);
    EXPECT_EQ(Optimizer::evaluationCount, 1u);
    EXPECT_DOUBLE_EQ(s3, 0.1);
}

TEST(TreeSearch, CartesianProductOrder)
{
    const auto product = cartesianProduct({{0, 1}, {10, 11, 12}, {7}});
    ASSERT_EQ(product.size(), 6u);
    EXPECT_EQ(product[0], (std::vector<double>{1, 12, 7}));
    EXPECT_EQ(product[5], (std::vector<double>{0, 10, 7}));
    const auto three = cartesianProduct({{0, 1}, {0, 1}, {0, 1}});
    ASSERT_EQ(three.size(), 8u);
    EXPECT_EQ(three[0], (std::vector<double>{1, 1, 0}));
    EXPECT_EQ(three[1], (std::vector<double>{1, 1, 1}));
    EXPECT_EQ(three[7], (std::vector<double>{0, 0, 1}));
    EXPECT_EQ(cartesianProduct({{3, 4}}), (std::vector<std::vector<double>>{{3}, {4}}));
}

TEST(TreeSearch, CostsLevelsTimesGridAndIgnoresTheStart)
{
    for (std::int64_t n : {1, 2, 3}) {
        auto opt = CreateOptimizer(
            11,
            [](const Eigen::VectorXd& x) {
                return Triple{(x.array() - 0.3).square().sum(), {}, {}};
            },
            n, 0, 0);
        for (auto& b : opt->bounds)
            b = {1, -1, 1};
        const auto [ok, message, x, measure] = opt->Minimize(Eigen::VectorXd::Constant(n, 0.9));
        const auto [ok2, message2, x2, measure2] = opt->Minimize(Eigen::VectorXd::Constant(n, -0.7));
        EXPECT_TRUE(ok);
        EXPECT_EQ(Optimizer::evaluationCount, static_cast<std::uint64_t>(3 * std::pow(5, n)));
        EXPECT_EQ(x, x2);
        EXPECT_LT((x.array() - 0.3).abs().maxCoeff(), 2.0 / 125);
    }
}

TEST(TreeSearch, InfiniteBoundsAreRefusedAndTheGridFollowsTheScale)
{
    int calls = 0;
    auto data = [&](const Eigen::VectorXd& x) {
        ++calls;
        return Triple{(x[0] - 7) * (x[0] - 7), {}, {}};
    };
    auto free = CreateOptimizer(11, data, 1, 0, 0);
    const auto [ok, message, x, measure] = free->Minimize(Eigen::VectorXd::Zero(1));
    EXPECT_FALSE(ok);
    EXPECT_EQ(calls, 0);

    auto scaled = CreateOptimizer(11, data, 1, 0, 0);
    scaled->bounds[0] = {3, 0.0, 10.0};
    scaled->scale[0] = 4.0;
    std::vector<double> evaluated;
    scaled->objectiveData = [&](const Eigen::VectorXd& x) {
        evaluated.push_back(x[0]);
        return data(x);
    };
    const auto [sok, smessage, sx, smeasure] = scaled->Minimize(Eigen::VectorXd::Zero(1));
    EXPECT_TRUE(sok);
    EXPECT_NEAR(sx[0], 7.0, 0.1);
    for (double v : evaluated) {
        EXPECT_GE(v, 0.0);
        EXPECT_LE(v, 10.0);
    }
}

TEST(NelderMead, EqualValuesEndAtTheStart)
{
    int calls = 0;
    NelderMead nm(
        [&](const Eigen::VectorXd&) {
            ++calls;
            return Triple{4.0, {}, {}};
        },
        3, 0, 0);
    const Eigen::VectorXd start(Eigen::Vector3d(1, 2, 3));
    const auto [ok, message, x, spread] = nm.Minimize(start);
    EXPECT_TRUE(ok);
    EXPECT_EQ(x, start);
    EXPECT_EQ(spread, 0.0);
    EXPECT_EQ(calls, 4);
}

// With one variable the simplex is two points, and its steps from 0 (multiples of 0.1) can straddle a
// minimum at 2 with 1.9 and 2.1: equal values, no spread, and the run ended there as "optimum found".
TEST(NelderMead, EqualValuesAroundAMinimumAreNoConvergence)
{
    for (double minimum : {2.0, 0.3, -1.5, 6.4}) {
        for (double precision : {1e-3, 1e-6}) {
            auto opt = CreateOptimizer(
                10,
                [minimum](const Eigen::VectorXd& x) {
                    return Triple{(x[0] - minimum) * (x[0] - minimum), {}, {}};
                },
                1, 0, 0);
            opt->tolerance = opt->stepTolerance = opt->spreadTolerance = precision;
            const auto [ok, message, x, spread] = opt->Minimize(Eigen::VectorXd::Zero(1));
            EXPECT_TRUE(ok) << minimum;
            // A spread of values below the precision p puts the vertices within sqrt(p) of the minimum.
            EXPECT_LT(std::abs(x[0] - minimum), 2 * std::sqrt(precision)) << minimum << " precision " << precision;
        }
    }
}

TEST(NelderMead, InitialSimplexIsRegularAndTurnsAwayFromAnUpperBound)
{
    std::vector<Eigen::VectorXd> seen;
    NelderMead nm(
        [&](const Eigen::VectorXd& x) {
            seen.push_back(x);
            return Triple{x.sum(), {}, {}};
        },
        2, 0, 0);
    nm.maxIterations = 0;
    nm.maxEvaluations = 0;
    nm.bounds[1] = {1, -10, 1.0};
    nm.Minimize(Eigen::Vector2d(0, 0.95));
    ASSERT_GE(seen.size(), 3u);
    for (int a = 0; a < 3; ++a) {
        for (int b = a + 1; b < 3; ++b)
            EXPECT_NEAR((seen[a] - seen[b]).norm(), 0.1, 1e-12);
    }
    EXPECT_GT(seen[1][0], 0.0);
    EXPECT_LT(seen[1][1], 0.95);
    EXPECT_LT(seen[2][1], 0.95);
}

TEST(LevenbergMarquardt, StartAtTheOptimumCostsOneGradient)
{
    int calls = 0;
    int reports = 0;
    LevenbergMarquardt lm(
        [&](const Eigen::VectorXd& x) {
            ++calls;
            return Triple{Problems::Booth(x), {}, {}};
        },
        2, 0, 0);
    lm.callbackData = [&](std::vector<double>, double, double, double) { ++reports; };
    const Eigen::VectorXd start(Eigen::Vector2d(1, 3));
    const auto [ok, message, x, e] = lm.Minimize(start);
    EXPECT_TRUE(ok);
    EXPECT_EQ(x, start);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(reports, 1);
}

TEST(CovarianceMatrixAdaptation, SeededRunsRepeat)
{
    auto run = [] {
        SeedRandomSource(42, 4242);
        CovarianceMatrixAdaptation cma(Unconstrained(&Problems::Rosenbrock), 2, 0, 0);
        Configure(cma, 1e-6);
        return cma.Minimize(Eigen::Vector2d(-1.2, 1));
    };
    const auto first = run();
    const std::uint64_t evaluations = Optimizer::evaluationCount;
    const auto second = run();
    EXPECT_EQ(std::get<2>(first), std::get<2>(second));
    EXPECT_EQ(Optimizer::evaluationCount, evaluations);
    EXPECT_EQ(evaluations % 14, 0u);  // whole generations of 12 + floor(3 ln 2) samples
}

// An infinite value among the samples makes the mean value infinite and the spread, infinity minus
// infinity, not a number, which passed the convergence test: a run ended as "optimum found" at the mean
// of its first few generations, and an objective infinite everywhere ended at a random point.
TEST(CovarianceMatrixAdaptation, InfiniteValuesAreNoConvergence)
{
    const double inf = std::numeric_limits<double>::infinity();
    const ObjectiveData wall = [inf](const Eigen::VectorXd& x) {
        return Triple{x[0] > 2.5 ? inf : std::pow(x[0] - 2, 2) + std::pow(x[1] - 1, 2), {}, {}};
    };
    const ObjectiveData nowhere = [inf](const Eigen::VectorXd&) { return Triple{inf, {}, {}}; };
    for (std::uint64_t seed = 1; seed <= 5; ++seed) {
        SeedRandomSource(seed, 17);
        auto opt = CreateOptimizer(8, wall, 2, 0, 0);
        Configure(*opt, 1e-4);
        const auto [ok, message, x, sigma] = opt->Minimize(Eigen::Vector2d(0, 0));
        EXPECT_TRUE(ok) << seed;
        EXPECT_LT((x - Eigen::Vector2d(2, 1)).norm(), 0.01) << seed;

        auto lost = CreateOptimizer(8, nowhere, 2, 0, 0);
        const auto [lostOk, lostMessage, lostX, lostSigma] = lost->Minimize(Eigen::Vector2d(0, 0));
        EXPECT_FALSE(lostOk) << seed;
        EXPECT_NE(lostMessage, NLSolverMessages::OptimumFound) << seed;
    }
}

TEST(CovarianceMatrixAdaptation, WithoutVariablesTheStartIsTheOptimum)
{
    CovarianceMatrixAdaptation none([](const Eigen::VectorXd&) { return Triple{1.0, {}, {}}; }, 0, 0, 0);
    Configure(none, 1e-6);
    const auto [ok, message, x, sigma] = none.Minimize(Eigen::VectorXd(0));
    EXPECT_TRUE(ok);
    EXPECT_EQ(x.size(), 0);
    EXPECT_EQ(Optimizer::evaluationCount, 0u);
}

TEST(CovarianceMatrixAdaptation, EarlyEndsAndGenerationSize)
{
    CovarianceMatrixAdaptation infinite(Unconstrained(&Problems::Booth), 1, 0, 0);
    infinite.tolerance = std::numeric_limits<double>::infinity();
    const auto [ok, message, x, sigma] = infinite.Minimize(Eigen::VectorXd::Constant(1, 2.0));
    EXPECT_TRUE(ok);
    EXPECT_EQ(sigma, 0.5);
    EXPECT_EQ(Optimizer::evaluationCount, 0u);

    CovarianceMatrixAdaptation budget([](const Eigen::VectorXd& x) { return Triple{x[0] * x[0], {}, {}}; }, 1, 0, 0);
    budget.maxEvaluations = 0;
    budget.tolerance = 1e-12;
    const auto [bok, bmessage, bx, bsigma] = budget.Minimize(Eigen::VectorXd::Constant(1, 2.0));
    EXPECT_FALSE(bok);
    EXPECT_EQ(bmessage, NLSolverMessages::ParameterAccuracyNotReached);
    EXPECT_EQ(Optimizer::evaluationCount, 12u);
}

TEST(CovarianceMatrixAdaptation, SampleClampFollowsTheScale)
{
    SeedRandomSource(9, 9);
    std::vector<double> evaluated;
    CovarianceMatrixAdaptation cma(
        [&](const Eigen::VectorXd& x) {
            evaluated.push_back(x[0]);
            return Triple{-x[0], {}, {}};
        },
        1, 0, 0);
    cma.bounds[0] = {3, -2.0, 2.0};  // free for the evaluation, so only the sampler's clamp acts
    cma.scale[0] = 10.0;
    cma.maxEvaluations = 100;
    cma.Minimize(Eigen::VectorXd::Constant(1, 1.0));
    ASSERT_FALSE(evaluated.empty());
    for (double v : evaluated) {
        EXPECT_GE(v, -2.0 - 1e-12);
        EXPECT_LE(v, 2.0 + 1e-12);
    }
}

// A periodic variable's range is one period, not a limit: f = 100 (1 - cos(x - 355°)) has its minimum 0 at
// 355, reached from 10 across the wrap (-5 is 355). Clamping the samples to [0, 360] held the mean at 0, where
// f = 100 (1 - cos 5°) = 0.38, and the run ended there as an optimum.
TEST(CovarianceMatrixAdaptation, PeriodicVariablesAreNotClamped)
{
    const ObjectiveData data = [](const Eigen::VectorXd& x) {
        return Triple{100 * (1 - std::cos((x[0] - 355) * M_PI / 180)) + (x[1] - 1) * (x[1] - 1), {}, {}};
    };
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        SeedRandomSource(seed, seed + 1);
        CovarianceMatrixAdaptation cma(data, 2, 0, 0);
        cma.bounds[0] = {2, 0.0, 360.0};
        cma.bounds[1] = {1, -5.0, 5.0};
        cma.maxEvaluations = 100000;
        cma.maxIterations = 10000;
        cma.tolerance = cma.stepTolerance = cma.spreadTolerance = 1e-4;
        const auto [ok, message, x, measure] = cma.Minimize(Eigen::Vector2d(10, 0));
        EXPECT_TRUE(ok);
        EXPECT_EQ(message, NLSolverMessages::OptimumFound);
        EXPECT_NEAR(x[0], 355.0, 0.05);
        EXPECT_NEAR(x[1], 1.0, 0.01);
    }
}

}  // namespace
}  // namespace Mekvora::NLSolver
