// The limits every iterating method tests before each of its iterations, and an inequality that is active at
// the optimum, through the augmented Lagrangian.
#include "solver/nlsolver/OptimizerFactory.h"
#include "solver/nlsolver/RandomSource.h"
#include "tests/solver/nlsolver/TestProblems.h"

#include <gtest/gtest.h>

namespace Mekvora::NLSolver {
namespace {

using Triple = std::tuple<double, std::vector<double>, std::vector<double>>;

// The methods that count iterations in the process-wide counter: coordinate search, the three gradient and
// three Newton-type methods, Levenberg-Marquardt, the covariance-adapting search and Nelder-Mead.
constexpr int iteratingKinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10};

// The iteration limit is tested as "more than maxIterations" before each iteration, so from a counter of 0
// exactly maxIterations + 1 iterations run before the run ends with the parameter accuracy not reached.
TEST(OptimizerLimits, IterationLimitAllowsOneMoreIterationThanItsValue)
{
    SeedRandomSource(5, 8);
    for (int kind : iteratingKinds) {
        for (std::uint64_t limit : {0u, 3u}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " limit " << limit);
            auto opt = CreateOptimizer(kind, Problems::Unconstrained(&Problems::Rosenbrock), 2, 0, 0);
            opt->maxEvaluations = 1000000;
            opt->maxIterations = limit;
            opt->tolerance = opt->stepTolerance = opt->spreadTolerance = 1e-12;
            const auto [ok, message, x, measure] = opt->Minimize(Eigen::Vector2d(-1.2, 1));
            EXPECT_FALSE(ok);
            EXPECT_EQ(message, NLSolverMessages::ParameterAccuracyNotReached);
            EXPECT_EQ(Optimizer::iterationCount, limit + 1);
            EXPECT_TRUE(x.allFinite());
        }
    }
}

// The evaluation limit is tested in the same place: the run ends in the first iteration that starts with more
// than maxEvaluations evaluations made, and never before the budget is spent.
TEST(OptimizerLimits, EvaluationLimitEndsTheRunOnceExceeded)
{
    SeedRandomSource(5, 8);
    for (int kind : iteratingKinds) {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        auto opt = CreateOptimizer(kind, Problems::Unconstrained(&Problems::Rosenbrock), 2, 0, 0);
        opt->maxEvaluations = 50;
        opt->maxIterations = 1000000;
        opt->tolerance = opt->stepTolerance = opt->spreadTolerance = 1e-12;
        const auto [ok, message, x, measure] = opt->Minimize(Eigen::Vector2d(-1.2, 1));
        EXPECT_FALSE(ok);
        EXPECT_EQ(message, NLSolverMessages::ParameterAccuracyNotReached);
        EXPECT_GT(Optimizer::evaluationCount, 50u);
        EXPECT_LT(Optimizer::iterationCount, 1000000u);
    }
}

// min x² + y² subject to x + y >= 1: by Lagrange, 2x = 2y = λ and x + y = 1 give (0.5, 0.5), value 0.5, with
// the constraint active. The start (2, 2) is feasible, as the interior-point method needs.
TEST(OptimizerLimits, ActiveInequalityThroughTheConstraintHandler)
{
    SeedRandomSource(3, 5);
    const ObjectiveData data = [](const Eigen::VectorXd& x) { return Triple{x.squaredNorm(), {}, {1 - x[0] - x[1]}}; };
    // Left out: gradient descent and the two Newton methods, where at the penalty of the third subproblem
    // the error of the forward-difference gradient, h/2 times the curvature 2 + 2r, exceeds the tolerance;
    // Hooke-Jeeves, whose coordinate moves cannot follow the penalty's narrow diagonal valley at this step
    // tolerance; the tree search, whose grid is coarser than the tolerance.
    for (int kind : {0, 2, 3, 6, 7, 8, 10, 12}) {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        auto opt = CreateOptimizer(kind, data, 2, 0, 1);
        ASSERT_TRUE(opt->constrained);
        opt->tolerance = opt->stepTolerance = opt->spreadTolerance = opt->constraintTolerance = 1e-3;
        opt->maxEvaluations = 200000;
        opt->maxIterations = 50000;
        const auto [ok, message, x, step] = opt->UnconstrainedMinimize(Eigen::Vector2d(2, 2));
        EXPECT_TRUE(ok);
        EXPECT_EQ(message, NLSolverMessages::OptimumFound);
        EXPECT_LT((x - Eigen::Vector2d(0.5, 0.5)).norm(), 1e-3) << x.transpose();
        EXPECT_GE(x[0] + x[1], 1 - 1e-3);
    }
}

}  // namespace
}  // namespace Mekvora::NLSolver
