// What the optimisers hand back when a run ends: the optimum where the stop test truly holds, and the best
// point reached (never a worse one) where it ends early.
#include "solver/nlsolver/InteriorPoint.h"
#include "solver/nlsolver/LevenbergMarquardt.h"
#include "solver/nlsolver/OptimizerFactory.h"
#include "solver/nlsolver/RandomSource.h"
#include "tests/solver/nlsolver/TestProblems.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Mekvora::NLSolver {
namespace {

using Triple = std::tuple<double, std::vector<double>, std::vector<double>>;
using Problems::Unconstrained;

struct KnownMinimum {
    const char* name;
    double (*f)(const Eigen::VectorXd&);
    Eigen::VectorXd start;
    Eigen::VectorXd answer;  // closed form
};

// The damped steps used to need a decrease of 1e-8 in absolute terms; once the value itself fell below that,
// every trial was refused and the run returned its start point as a failure.
TEST(LevenbergMarquardt, ReachesKnownMinimaAtATightTolerance)
{
    Eigen::VectorXd woodStart(4), woodAnswer(4);
    woodStart << -3, -1, -3, -1;
    woodAnswer << 1, 1, 1, 1;
    const KnownMinimum cases[] = {
        {"himmelblau", &Problems::Himmelblau, Eigen::Vector2d(3.5, 2.5), Eigen::Vector2d(3, 2)},
        {"beale", &Problems::Beale, Eigen::Vector2d(1, 1), Eigen::Vector2d(3, 0.5)},
        {"wood", &Problems::Wood, woodStart, woodAnswer},
    };
    for (const KnownMinimum& c : cases) {
        SCOPED_TRACE(c.name);
        LevenbergMarquardt lm(Unconstrained(c.f), c.start.size(), 0, 0);
        lm.tolerance = 1e-4;
        lm.maxEvaluations = 100000;
        lm.maxIterations = 10000;
        const auto [ok, message, x, measure] = lm.Minimize(c.start);
        EXPECT_TRUE(ok);
        EXPECT_EQ(message, NLSolverMessages::OptimumFound);
        EXPECT_LT((x - c.answer).norm(), 1e-3);
        EXPECT_LE(measure, 1e-4 + kMargin);
    }
}

// A tolerance below what forward differences can reach: close to the minimum the trials stop lowering the
// value, and the evaluation budget runs out inside the trial loop. The run must fail there, with the point it
// reached rather than its start.
TEST(LevenbergMarquardt, FailureKeepsTheBestPointReached)
{
    LevenbergMarquardt lm(Unconstrained(&Problems::Booth), 2, 0, 0);
    lm.tolerance = 1e-14;
    lm.maxEvaluations = 1000;
    lm.maxIterations = 10000;
    const Eigen::Vector2d start(-4, 6);
    const auto [ok, message, x, measure] = lm.Minimize(start);
    EXPECT_FALSE(ok);
    EXPECT_EQ(message, NLSolverMessages::ZeroHessianDeterminant);
    EXPECT_LT((x - Eigen::Vector2d(1, 3)).norm(), 1e-3);
}

// Minimum 0 at 0.3, with a corner there.
double Corner(const Eigen::VectorXd& x) { return 5 * std::abs(x[0] - 0.3); }

// Hessian [[4, 1], [1, 2]], minimum 3 at (1, -2).
double TiltedBowl(const Eigen::VectorXd& x)
{
    const double a = x[0] - 1, b = x[1] + 2;
    return 3 + 2 * a * a + a * b + b * b;
}

// A flat valley along x = y: 100 (x - y)^2 + 1e-4 (x + y - 2)^2, minimum 0 at (1, 1).
double FlatValley(const Eigen::VectorXd& x)
{
    return 100 * std::pow(x[0] - x[1], 2) + 1e-4 * std::pow(x[0] + x[1] - 2, 2);
}

// The forward-difference gradient cannot fall within a tolerance of 1e-6 at these minima: at the corner it is
// the slope of one side, 5, and at the bowl's minimum it is h f''/2 = (2e-6, 1e-6), of norm 2.2e-6. The
// methods stood at the minimum, their steps no longer moving the point, until the iteration limit, and
// reported the parameters unsettled. At such a stand-still the gradient is taken by central differences.
TEST(Optimizers, SlopeMethodsStandingAtTheMinimumSucceed)
{
    struct Case {
        const char* name;
        double (*f)(const Eigen::VectorXd&);
        Eigen::VectorXd start, answer;
        std::vector<int> kinds;
        double accuracy;
    };
    const Case cases[] = {
        {"corner", &Corner, Eigen::VectorXd::Constant(1, 2.0), Eigen::VectorXd::Constant(1, 0.3), {1, 2, 6, 7}, 1e-6},
        {"bowl", &TiltedBowl, Eigen::Vector2d(-3, 4), Eigen::Vector2d(1, -2), {1, 2, 4, 5, 6, 7}, 1e-5},
    };
    for (const Case& c : cases) {
        for (int kind : c.kinds) {
            SCOPED_TRACE(testing::Message() << c.name << " kind " << kind);
            auto opt = CreateOptimizer(kind, Unconstrained(c.f), c.start.size(), 0, 0);
            opt->maxEvaluations = 200000;
            opt->maxIterations = 20000;
            opt->tolerance = opt->stepTolerance = opt->spreadTolerance = 1e-6;
            const auto [ok, message, x, measure] = opt->Minimize(c.start);
            EXPECT_TRUE(ok);
            EXPECT_EQ(message, NLSolverMessages::OptimumFound);
            EXPECT_LT((x - c.answer).norm(), c.accuracy) << x.transpose();
            EXPECT_LT(Optimizer::iterationCount, 20000u);
        }
    }
}

// Along the bottom of a flat valley the forward difference's error of h f''/2 = 1e-4 per variable is as large
// as the slope along the valley, and the methods stand still or creep 0.1 to 0.6 from (1, 1). They may fail
// there, but not report an optimum: neither where they stand, nor where the error cancels the slope and the
// forward-difference norm passes the tolerance (quasi-Newton stopped at (0.75, 0.75), 0.35 from the minimum).
TEST(Optimizers, NoOptimumShortOfTheMinimumOfAFlatValley)
{
    for (int kind : {1, 2, 3, 4, 5, 6, 7}) {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        auto opt = CreateOptimizer(kind, Unconstrained(&FlatValley), 2, 0, 0);
        opt->maxEvaluations = 20000;
        opt->maxIterations = 5000;
        opt->tolerance = opt->stepTolerance = opt->spreadTolerance = 1e-6;
        const auto [ok, message, x, measure] = opt->Minimize(Eigen::Vector2d(-1, 2));
        if (ok) {
            EXPECT_LT((x - Eigen::Vector2d(1, 1)).norm(), 1e-3) << x.transpose();
        }
    }
}

// (x - 2)^2 + (y - 1)^2 under x + y = 1: 2 (x - 2) = 2 (y - 1) = mu gives (1, 0); under x + y <= 1 the same
// point with the multiplier 2 >= 0; under x + y <= 5 the constraint is inactive at the free minimum (2, 1). At
// the commands' precision 1e-6 the augmented Lagrangian's subproblems, whose curvature grows with the penalty,
// left the forward difference short of the tolerance: the iterates crept by 1e-13 a step (an inactive
// inequality included) or stood, and every run ended at its limit with the start point.
TEST(Optimizers, SlopeMethodsSolveConstrainedQuadraticsAtATightTolerance)
{
    const auto objective = [](const Eigen::VectorXd& x) { return std::pow(x[0] - 2, 2) + std::pow(x[1] - 1, 2); };
    struct Case {
        const char* name;
        ObjectiveData data;
        std::int64_t equalities, inequalities;
        Eigen::VectorXd start, answer;
    };
    const Case cases[] = {
        {"equality",
         [objective](const Eigen::VectorXd& x) {
             return Triple{objective(x), {x[0] + x[1] - 1}, {}};
         },
         1, 0, Eigen::Vector2d(0, 0), Eigen::Vector2d(1, 0)},
        {"active inequality",
         [objective](const Eigen::VectorXd& x) {
             return Triple{objective(x), {}, {x[0] + x[1] - 1}};
         },
         0, 1, Eigen::Vector2d(0, 0), Eigen::Vector2d(1, 0)},
        {"inactive inequality",
         [objective](const Eigen::VectorXd& x) {
             return Triple{objective(x), {}, {x[0] + x[1] - 5}};
         },
         0, 1, Eigen::Vector2d(0, 0), Eigen::Vector2d(2, 1)},
        {"infeasible start",
         [objective](const Eigen::VectorXd& x) {
             return Triple{objective(x), {}, {x[0] + x[1] - 1}};
         },
         0, 1, Eigen::Vector2d(3, 3), Eigen::Vector2d(1, 0)},
    };
    for (const Case& c : cases) {
        for (int kind = 1; kind <= 7; ++kind) {
            SCOPED_TRACE(testing::Message() << c.name << " kind " << kind);
            auto opt = CreateOptimizer(kind, c.data, 2, c.equalities, c.inequalities);
            opt->maxEvaluations = 200000;
            opt->maxIterations = 20000;
            opt->tolerance = opt->stepTolerance = opt->spreadTolerance = opt->constraintTolerance = 1e-6;
            const auto [ok, message, x, step] = opt->UnconstrainedMinimize(c.start);
            EXPECT_TRUE(ok);
            EXPECT_EQ(message, NLSolverMessages::OptimumFound);
            EXPECT_LT((x - c.answer).norm(), 1e-5) << x.transpose();
            const auto [f, h, g] = c.data(x);
            EXPECT_LE(Optimizer::ConstraintViolation(h, g), 1e-6 + kMargin);
        }
    }
}

const Eigen::Vector2d kHimmelblauMinima[] = {
    {3, 2}, {-2.805118, 3.131312}, {-3.779310, -3.283186}, {3.584428, -1.848126}};

double DistanceToAHimmelblauMinimum(const Eigen::VectorXd& x)
{
    double nearest = std::numeric_limits<double>::infinity();
    for (const Eigen::Vector2d& m : kHimmelblauMinima)
        nearest = std::min(nearest, (x - m).norm());
    return nearest;
}

// A trial step had to lower the value by 1e-8 (relative only below 1). Near a minimum whose value is 1 or
// more a damped step can lower it by far less long before the gradient norm is within a tight tolerance:
// every trial was refused, the damping doubled a hundred times, and the run failed next to the minimum.
TEST(LevenbergMarquardt, MinimaOfNonZeroValueAtATightTolerance)
{
    Eigen::VectorXd woodStart(4), woodAnswer(4);
    woodStart << -3, -1, -3, -1;
    woodAnswer << 1, 1, 1, 1;
    struct Case {
        const char* name;
        double (*f)(const Eigen::VectorXd&);
        double offset;  // added to the value; the minimiser is the same
        Eigen::VectorXd start, answer;
        double tolerance;
    };
    const Case cases[] = {
        {"wood + 2", &Problems::Wood, 2, woodStart, woodAnswer, 1e-3},
        {"rosenbrock + 1", &Problems::Rosenbrock, 1, Eigen::Vector2d(-1.2, 1), Eigen::Vector2d(1, 1), 1e-4},
        {"himmelblau + 1", &Problems::Himmelblau, 1, Eigen::Vector2d(-1, 0.5), kHimmelblauMinima[1], 1e-4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto f = c.f;
        const double offset = c.offset;
        LevenbergMarquardt lm(
            [f, offset](const Eigen::VectorXd& x) {
                return Triple{f(x) + offset, {}, {}};
            },
            c.start.size(), 0, 0);
        lm.tolerance = c.tolerance;
        lm.maxEvaluations = 20000;
        lm.maxIterations = 5000;
        const auto [ok, message, x, measure] = lm.Minimize(c.start);
        EXPECT_TRUE(ok);
        EXPECT_EQ(message, NLSolverMessages::OptimumFound);
        EXPECT_LT((x - c.answer).norm(), 1e-3) << x.transpose();
        EXPECT_LE(measure, c.tolerance + kMargin);
    }
}

// Without a curvature guard a secant pair with y.s <= 0 made the approximation indefinite and the next
// determinant test ended the run far from any minimum. From these starts Himmelblau's curved valleys give
// such pairs.
TEST(LevenbergMarquardt, SecantUpdateKeepsTheApproximationPositive)
{
    for (const Eigen::Vector2d& start : {Eigen::Vector2d(-4, 0), Eigen::Vector2d(2.5, 0), Eigen::Vector2d(0, -1),
                                         Eigen::Vector2d(0, 2.5), Eigen::Vector2d(-2, 1)}) {
        SCOPED_TRACE(testing::Message() << start.transpose());
        LevenbergMarquardt lm(Unconstrained(&Problems::Himmelblau), 2, 0, 0);
        lm.tolerance = 1e-3;
        lm.maxEvaluations = 100000;
        lm.maxIterations = 10000;
        const auto [ok, message, x, measure] = lm.Minimize(start);
        EXPECT_TRUE(ok);
        EXPECT_EQ(message, NLSolverMessages::OptimumFound);
        EXPECT_LT(DistanceToAHimmelblauMinimum(x), 1e-3) << x.transpose();
    }
}

// Himmelblau's minima lie inside the box [-5, 5]^2. The iterate used to leave the box; every evaluation was
// then clamped to the corner, the differences came out zero, and the zero step passed for convergence.
TEST(InteriorPoint, SuccessOnlyWhereTheStopTestHoldsInsideTheBounds)
{
    const ObjectiveData boxed = [](const Eigen::VectorXd& x) {
        return Triple{Problems::Himmelblau(x), {}, {x[0] - 5, -5 - x[0], x[1] - 5, -5 - x[1]}};
    };
    struct Case {
        const char* name;
        bool clampBounds;
        std::int64_t inequalities;
        Eigen::Vector2d start;
    };
    const Case cases[] = {
        {"clamp bounds only", true, 0, {0, 0}},
        {"clamp bounds only, from a corner", true, 0, {-5, -5}},
        {"clamp bounds only, from the far corner", true, 0, {5, 5}},
        {"inequalities and clamp bounds", true, 4, {0, 0}},
        {"inequalities", false, 4, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InteriorPoint ip(c.inequalities == 0 ? Unconstrained(&Problems::Himmelblau) : boxed, 2, 0, c.inequalities);
        if (c.clampBounds) {
            for (auto& b : ip.bounds)
                b = {1, -5, 5};
        }
        ip.tolerance = ip.stepTolerance = ip.constraintTolerance = 1e-4;
        ip.maxEvaluations = 100000;
        ip.maxOuterIterations = 50;
        const auto [ok, message, x, step] = ip.UnconstrainedMinimize(c.start);
        const double nearest = DistanceToAHimmelblauMinimum(x);
        // Kept inside the box, the iterates find one of the minima; success anywhere else is the fault.
        EXPECT_TRUE(ok);
        EXPECT_EQ(message, NLSolverMessages::OptimumFound);
        EXPECT_LT(nearest, 1e-2) << x.transpose();
        EXPECT_LE(x.cwiseAbs().maxCoeff(), 5.0);
    }
}

// Reports of the objective and the point it failed at, so that the test can name the best finite point.
struct Recorder {
    Eigen::VectorXd best;
    double bestValue = std::numeric_limits<double>::infinity();
    void See(const Eigen::VectorXd& x, double v)
    {
        if (std::isfinite(v) && v < bestValue) {
            bestValue = v;
            best = x;
        }
    }
};

// A bowl whose floor lies in a region where the objective is not a number: every method walks into that
// region and ends with message 9, and each must hand back the best finite point it saw, or the start.
TEST(Optimizers, NotANumberEndsAtTheBestFinitePoint)
{
    SeedRandomSource(4, 9);
    for (int kind = 0; kind <= 12; ++kind) {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        Recorder seen;
        const ObjectiveData data = [&seen, kind](const Eigen::VectorXd& x) {
            const double v = x[0] > 1.0 ? std::nan("") : std::pow(x[0] - 3, 2) + std::pow(x[1] - 3, 2);
            seen.See(x, v);
            return Triple{v, {}, kind == 12 ? std::vector<double>{x[1] - 10} : std::vector<double>{}};
        };
        auto opt = CreateOptimizer(kind, data, 2, 0, kind == 12 ? 1 : 0);
        for (auto& b : opt->bounds)
            b = {1, -4, 4};
        opt->maxEvaluations = 5000;
        opt->maxIterations = 1000;
        const Eigen::Vector2d start(0, 0);
        const auto [ok, message, x, measure] = kind == 12 ? opt->UnconstrainedMinimize(start) : opt->Minimize(start);
        if (message != NLSolverMessages::ObjectiveFunctionFailed)
            continue;  // a method that never stepped into the region has nothing to show here
        EXPECT_FALSE(ok);
        ASSERT_TRUE(x.allFinite());
        if (kind == 12) {
            // The interior-point method judges its iterates, not its difference probes.
            const double value = std::get<0>(data(x));
            EXPECT_TRUE(std::isfinite(value));
            EXPECT_LE(value, 18.0);  // the value at the start
        } else {
            EXPECT_LT((x - seen.best).norm(), 1e-12) << x.transpose() << " best " << seen.best.transpose();
        }
    }
}

// Every evaluation fails: the start point comes back.
TEST(Optimizers, NotANumberEverywhereEndsAtTheStart)
{
    SeedRandomSource(2, 3);
    auto nan = [](const Eigen::VectorXd& x) { return Triple{std::nan(""), {}, {x[0] - 10}}; };
    for (int kind = 0; kind <= 12; ++kind) {
        SCOPED_TRACE(kind);
        auto opt = CreateOptimizer(kind, nan, 2, 0, 1);
        for (auto& b : opt->bounds)
            b = {1, -1, 1};
        const Eigen::Vector2d start(0.25, -0.5);
        const auto [ok, message, x, measure] = kind == 12 ? opt->UnconstrainedMinimize(start) : opt->Minimize(start);
        EXPECT_EQ(message, NLSolverMessages::ObjectiveFunctionFailed);
        EXPECT_EQ(x, Eigen::VectorXd(start));
    }
}

// sqrt(x - 1) + (y - 1)^2, not a number for x < 1. At (1, 0.5) the slope along y is 2 (y - 1) = -1: no optimum.
// Every trial step leaves the domain along x and is refused; the central difference there takes f at x - h,
// outside, and is not a number. The trials then shrink until they no longer move the point, which must not be
// reported as an optimum confirmed by that difference.
double EdgeOfDomain(const Eigen::VectorXd& x) { return std::sqrt(x[0] - 1) + (x[1] - 1) * (x[1] - 1); }

TEST(LevenbergMarquardt, CentralDifferenceWithoutANumberConfirmsNoOptimum)
{
    LevenbergMarquardt lm(Unconstrained(&EdgeOfDomain), 2, 0, 0);
    lm.tolerance = lm.stepTolerance = 1e-6;
    lm.maxEvaluations = 100000;
    lm.maxIterations = 10000;
    const auto [ok, message, x, measure] = lm.Minimize(Eigen::Vector2d(1, 0.5));
    EXPECT_FALSE(ok);
    EXPECT_NE(message, NLSolverMessages::OptimumFound);
    EXPECT_EQ(x, Eigen::Vector2d(1, 0.5));
}

}  // namespace
}  // namespace Mekvora::NLSolver
