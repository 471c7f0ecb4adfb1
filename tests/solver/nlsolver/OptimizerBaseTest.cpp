/*
 * Checks the optimiser base class, the constraint handlers, the line searches and the factory on
 * problems small enough to work out by hand. A minimal optimiser stands in for a real algorithm,
 * and recording or counting objectives show which points are evaluated and how often. Points
 * travel in scaled coordinates and are multiplied by the scale before the objective sees them. The
 * evaluation counter is static and shared by every optimiser, so a test that asserts it first sets
 * it to zero.
 */
#include "solver/nlsolver/ConstraintHandler.h"
#include "solver/nlsolver/InteriorPoint.h"
#include "solver/nlsolver/LineSearch.h"
#include "solver/nlsolver/OptimizerFactory.h"
#include "tests/solver/nlsolver/TestProblems.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Mekvora::NLSolver {
namespace {

using Triple = std::tuple<double, std::vector<double>, std::vector<double>>;
constexpr double kInf = std::numeric_limits<double>::infinity();

// A bare algorithm slot that evaluates once, so the base's entry points can be observed on their own.
class OneEvaluation : public Optimizer {
public:
    using Optimizer::Optimizer;
    // Hands back its own start with success and a measure of 0, so whatever verdict
    // UnconstrainedMinimize then gives comes from the base class and not from an algorithm.
    OptimizerResult MinimizeScaled(const ScaledObjective& f, const Eigen::VectorXd& start) override
    {
        Evaluate(f, start, scale);
        return {true, NLSolverMessages::OptimumFound, start, 0.0};
    }
};

// Logs each point as the objective receives it, after scaling. The vector is captured by reference
// and must outlive the optimiser that holds the returned function.
ObjectiveData Recording(std::vector<Eigen::VectorXd>& seen, double (*f)(const Eigen::VectorXd&))
{
    return [&seen, f](const Eigen::VectorXd& x) {
        seen.push_back(x);
        return Triple{f(x), {}, {}};
    };
}

double Square0(const Eigen::VectorXd& x) { return x[0] * x[0]; }
// Gradient (6x + y, x + 4y - 1) and constant Hessian [[6, 1], [1, 4]], the source of the expected
// derivatives below.
double Quadratic2(const Eigen::VectorXd& x) { return 3 * x[0] * x[0] + x[0] * x[1] + 2 * x[1] * x[1] - x[1]; }

TEST(OptimizerBase, BoundsClampShiftOnceOrLeaveFree)
{
    std::vector<Eigen::VectorXd> seen;
    OneEvaluation opt(0, true, Recording(seen, &Square0), 1, 0, 0);
    struct Case {
        VariableBound bound;
        double in, out;
    };
    // Bound kind 1 clamps to the range. Kind 2 shifts by one period at most: 370 - 360 = 10 and
    // -30 + 360 = 330, but 800 - 360 = 440 stays above the upper limit. Kinds 3 and 7 leave the
    // value alone.
    const Case cases[] = {{{2, 0, 360}, 370, 10}, {{2, 0, 360}, -30, 330}, {{2, 0, 360}, 800, 440},
                          {{1, -1, 2}, 5, 2},     {{1, -1, 2}, -3, -1},    {{3, -1, 2}, 5, 5},
                          {{7, -1, 2}, 5, 5},     {{1, -1, 2}, 0.5, 0.5}};
    for (const Case& c : cases) {
        opt.bounds[0] = c.bound;
        Eigen::VectorXd x = Eigen::VectorXd::Constant(1, c.in);
        opt.ApplyBounds(x);
        EXPECT_EQ(x[0], c.out) << c.in;
    }
}

TEST(OptimizerBase, ViolationCountsEveryResidual)
{
    struct Case {
        std::vector<double> h, g;
        double expected;
    };
    // Equality residuals count by absolute value, inequality residuals only where positive. The
    // third case gives 0.25 + 0 + 2 = 2.25; a satisfied inequality such as -1 must not offset a
    // violated one.
    const Case cases[] = {{{1, -1}, {}, 2.0}, {{}, {0.5, -1}, 0.5}, {{-0.25}, {0.0, 2.0}, 2.25}, {{}, {}, 0.0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(Optimizer::ConstraintViolation(c.h, c.g), c.expected);
}

TEST(OptimizerBase, GradientIsWithRespectToTheScaledVariable)
{
    std::vector<Eigen::VectorXd> seen;
    OneEvaluation opt(0, true, Recording(seen, &Square0), 1, 0, 0);
    // With x = 2y the objective is 4y², so at y = 1 the value is 4 and the slope in y is 8. The
    // slope in x would be 4, which is how a missing chain-rule factor would show.
    opt.scale[0] = 2.0;
    const ScaledObjective f = [&](const Eigen::VectorXd& x) { return std::get<0>(opt.objectiveData(x)); };
    Optimizer::evaluationCount = 0;
    const auto [g, f0] = opt.Gradient(f, Eigen::VectorXd::Constant(1, 1.0), opt.scale);
    EXPECT_NEAR(g[0], 8.0, 1e-4);
    EXPECT_EQ(f0, 4.0);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0][0], 2.0);
    // The difference step of 1e-6 is taken in the scaled variable, so the objective sees it
    // doubled.
    EXPECT_NEAR(seen[1][0], 2.0 + 2e-6, 1e-15);
    EXPECT_EQ(Optimizer::evaluationCount, 2u);
}

TEST(OptimizerBase, SecondDerivativesAndTheirCost)
{
    std::vector<Eigen::VectorXd> seen;
    OneEvaluation opt(0, true, Recording(seen, &Quadratic2), 2, 0, 0);
    // Second differences divide by the square of the step. At 1e-4 that is 1e-8, which keeps
    // round-off in the values well below the tolerances here; at 1e-6 the same round-off would
    // weigh ten thousand times more.
    opt.differenceStep = 1e-4;
    const ScaledObjective f = [&](const Eigen::VectorXd& x) { return std::get<0>(opt.objectiveData(x)); };
    const Eigen::VectorXd y(Eigen::Vector2d(0.5, -1));
    const auto [f0, g, H] = opt.GradientAndHessian(f, y, opt.scale);
    // One base point, two points for each of the two variables, and one more for the mixed pair.
    // The gradient reuses the points on both sides: a one-sided difference would be off by 1e-4 *
    // 6 / 2 = 3e-4 and miss the 1e-7 tolerance.
    EXPECT_EQ(seen.size(), 1u + 4u + 1u);
    EXPECT_NEAR(g[0], 6 * 0.5 - 1, 1e-7);
    EXPECT_NEAR(g[1], 0.5 - 4 - 1, 1e-7);
    EXPECT_NEAR(H(0, 0), 6, 1e-5);
    EXPECT_NEAR(H(0, 1), 1, 1e-4);
    EXPECT_NEAR(H(1, 0), 1, 1e-4);
    EXPECT_NEAR(H(1, 1), 4, 1e-5);

    // The same scheme over the objective and every constraint at once.
    int calls = 0;
    OneEvaluation withConstraints(
        0, true,
        [&](const Eigen::VectorXd& x) {
            ++calls;
            return Triple{Quadratic2(x), {x[0] * x[1]}, {x[0] * x[0] - 1, 2 * x[1]}};
        },
        2, 1, 2);
    withConstraints.differenceStep = 1e-4;
    const auto [f1, df, d2f, dh, d2h, dg, d2g] =
        withConstraints.ObjectiveDataSecondDerivatives(withConstraints.objectiveData, y, withConstraints.scale);
    // Still six calls, because each call returns the objective and all constraints together.
    // Differencing every function on its own would multiply the cost by four.
    EXPECT_EQ(calls, 6);
    ASSERT_EQ(dh.size(), 1u);
    ASSERT_EQ(dg.size(), 2u);
    EXPECT_NEAR(d2f(1, 1), 4, 1e-5);
    // At y = (0.5, -1) the equality x0 * x1 has gradient (-1, 0.5). The first inequality has slope
    // 2 * 0.5 = 1 and curvature 2; the second is linear, so its Hessian must vanish up to
    // round-off.
    EXPECT_NEAR(dh[0][0], -1, 1e-7);
    EXPECT_NEAR(d2h[0](0, 1), 1, 1e-4);
    EXPECT_NEAR(dg[0][0], 1, 1e-7);
    EXPECT_NEAR(d2g[0](0, 0), 2, 1e-4);
    EXPECT_NEAR(dg[1][1], 2, 1e-7);
    EXPECT_NEAR(d2g[1].norm(), 0, 1e-3);

    calls = 0;
    const auto [f2, gf, h, jh, gv, jg] =
        withConstraints.ObjectiveDataGradients(withConstraints.objectiveData, y, withConstraints.scale);
    // First derivatives alone take the base point and one forward point per variable. The
    // one-sided error, 1e-4 for x0² - 1, is why the tolerances are looser than above.
    EXPECT_EQ(calls, 3);
    EXPECT_NEAR(jh[0][1], 0.5, 1e-3);
    EXPECT_NEAR(jg[0][0], 1, 1e-3);
}

TEST(OptimizerBase, VerdictOrder)
{
    OneEvaluation opt(0, true, Problems::Unconstrained(&Square0), 1, 0, 0);
    struct Case {
        double step, violation;
        bool ok;
        NLSolverMessages::Message message;
    };
    // The order of the rows is the point. The first passes although both measures lie 0.9e-8 above
    // 0.001, so the limits carry a small margin. When both measures are too large, the constraint
    // message wins. Values that are not a number need a test of their own, since every ordered
    // comparison with them is false and they could slip through as converged.
    const Case cases[] = {{0.001 + 0.9e-8, 0.001 + 0.9e-8, true, NLSolverMessages::OptimumFound},
                          {1.0, 1.0, false, NLSolverMessages::ConstraintAccuracyNotReached},
                          {1.0, 0.0, false, NLSolverMessages::ParameterAccuracyNotReached},
                          {std::nan(""), 0.0, false, NLSolverMessages::ObjectiveFunctionFailed},
                          {0.0, std::nan(""), false, NLSolverMessages::ObjectiveFunctionFailed}};
    for (const Case& c : cases) {
        const auto [ok, message] = opt.CheckConvergence(c.step, c.violation);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(message, c.message);
    }
}

TEST(OptimizerBase, NoOuterIterationGivesBoundedStartAndInfiniteStep)
{
    for (const double offset : {0.0, 1.0}) {
        OneEvaluation opt(
            0, true,
            [offset](const Eigen::VectorXd& x) {
                return Triple{x[0], {offset}, {}};
            },
            1, 1, 0);
        // With no outer iteration no step is ever measured. The step stays infinite, so it cannot
        // pass a tolerance, and the verdict rests on the constraint: offset 0 is feasible and
        // blames the parameters, offset 1 blames the constraint. The start 3 still comes back
        // clamped to 1.
        opt.maxOuterIterations = 0;
        opt.bounds[0] = {1, 0, 1};
        const auto [ok, message, x, step] = opt.UnconstrainedMinimize(Eigen::VectorXd::Constant(1, 3.0));
        EXPECT_FALSE(ok);
        EXPECT_EQ(message, offset == 0.0 ? NLSolverMessages::ParameterAccuracyNotReached
                                         : NLSolverMessages::ConstraintAccuracyNotReached);
        EXPECT_EQ(x[0], 1.0);
        EXPECT_TRUE(std::isinf(step));
    }
}

// Residuals of opposite sign used to cancel and let an infeasible point pass as converged.
TEST(OptimizerBase, OppositeResidualsDoNotMakeAPointFeasible)
{
    OneEvaluation opt(
        0, true,
        [](const Eigen::VectorXd& x) {
            return Triple{x[0], {1.0, -1.0}, {}};
        },
        1, 2, 0);
    const auto [ok, message, x, step] = opt.UnconstrainedMinimize(Eigen::VectorXd::Constant(1, 0.0));
    EXPECT_FALSE(ok);
    EXPECT_EQ(message, NLSolverMessages::ConstraintAccuracyNotReached);
    // |1| + |-1| = 2, where a signed sum would give 0.
    EXPECT_DOUBLE_EQ(opt.constraintViolation, 2.0);
}

TEST(OptimizerBase, StopsAndFailuresReturnTheStartPoint)
{
    struct Case {
        int kind;
        // For stop cases the number counts polls of callbackStop instead of objective calls.
        int failAtCall;  // 1-based call of the objective that fails; 0 = stop request at that call
        bool stop;
        NLSolverMessages::Message message;
    };
    const Case cases[] = {{10, 1, true, NLSolverMessages::StoppedByUser},
                          {10, 1, false, NLSolverMessages::ObjectiveFunctionFailed},
                          {1, 2, true, NLSolverMessages::StoppedByUser},  // inside the first gradient
                          {4, 5, true, NLSolverMessages::StoppedByUser},  // inside the Hessian
                          {12, 1, false, NLSolverMessages::ObjectiveFunctionFailed}};
    const Eigen::VectorXd start(Eigen::Vector2d(-1.2, 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        int calls = 0;
        auto opt = CreateOptimizer(
            c.kind,
            [&](const Eigen::VectorXd& x) {
                ++calls;
                if (!c.stop && calls == c.failAtCall)
                    throw ObjectiveFunctionException();
                return Triple{Problems::Rosenbrock(x), {}, {x[0] - 10}};
            },
            2, 0, 1);
        int asked = 0;
        if (c.stop)
            opt->callbackStop = [&] { return ++asked == c.failAtCall; };
        int reports = 0;
        opt->callbackData = [&](std::vector<double>, double, double, double) { ++reports; };
        const auto [ok, message, x, measure] = c.kind == 12 ? opt->UnconstrainedMinimize(start) : opt->Minimize(start);
        EXPECT_FALSE(ok);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(x, start);
        EXPECT_EQ(measure, 0.0);
        if (c.stop) {
            // The stop callback is polled before each evaluation, so a stop at poll 5 leaves four
            // evaluations made.
            EXPECT_EQ(calls, c.failAtCall - 1);
        }
        if (c.failAtCall == 1) {
            EXPECT_EQ(reports, 0);
        }
    }
}

TEST(OptimizerBase, OtherExceptionsReachTheCaller)
{
    // An empty std::function throws std::bad_function_call when called. Only the objective's own
    // failure exception becomes a message; this one must pass through Minimize unchanged.
    auto opt = CreateOptimizer(10, ObjectiveData(), 1, 0, 0);
    EXPECT_THROW(opt->Minimize(Eigen::VectorXd::Zero(1)), std::bad_function_call);
}

TEST(ConstraintHandler, ModifiedObjectives)
{
    const ObjectiveData data = [](const Eigen::VectorXd& x) { return Triple{1.0, {}, {x[0]}}; };
    const ObjectiveData none = [](const Eigen::VectorXd&) { return Triple{1.5, {}, {}}; };
    auto at = [](double v) { return Eigen::VectorXd::Constant(1, v); };

    auto quadratic = CreateConstraintHandler(1, data);
    quadratic->Init(0, 1);
    // The starting penalty factor is 10, so a violation of 0.5 adds 10 * 0.25 = 2.5. At -0.5 the
    // constraint holds and nothing is added.
    EXPECT_DOUBLE_EQ(quadratic->ModifyObjectiveFunction()(at(0.5)), 1.0 + 2.5);
    EXPECT_DOUBLE_EQ(quadratic->ModifyObjectiveFunction()(at(-0.5)), 1.0);
    auto plain = CreateConstraintHandler(1, none);
    plain->Init(0, 0);
    // Without constraints, repeated updates must leave the objective's value untouched.
    for (int k = 0; k < 3; ++k) {
        EXPECT_DOUBLE_EQ(plain->ModifyObjectiveFunction()(at(0.0)), 1.5);
        plain->Update({}, {});
    }

    auto extended = CreateConstraintHandler(2, data);
    extended->Init(0, 1);
    // This method already charges feasible points: 0.1 at g = -1, rising to 0.3 at g = 0, where a
    // plain reciprocal barrier would divide by zero.
    EXPECT_NEAR(extended->ModifyObjectiveFunction()(at(-1.0)), 1.0 + 0.1, 1e-15);
    EXPECT_NEAR(extended->ModifyObjectiveFunction()(at(0.0)), 1.0 + 0.3, 1e-15);
    const double eps = -0.2 / std::sqrt(10.0);
    // Two points 1e-7 apart around eps, about -0.063, must give nearly equal values; a jump there
    // would mislead a difference gradient.
    EXPECT_NEAR(extended->ModifyObjectiveFunction()(at(eps - 1e-9)),
                extended->ModifyObjectiveFunction()(at(eps + 1e-7)), 1e-4);

    auto augmented = CreateConstraintHandler(3, [](const Eigen::VectorXd& x) {
        return Triple{2.0, {x[0] - 1}, {x[0]}};
    });
    augmented->Init(1, 1);
    // The multipliers start at zero, leaving only the penalty terms: h = -0.5 and g = 0.5 each
    // contribute 0.25.
    EXPECT_DOUBLE_EQ(augmented->ModifyObjectiveFunction()(at(0.5)), 2.0 + 10 * (0.25 + 0.25));
    auto* lagrangian = static_cast<AugmentedLagrangianMethod*>(augmented.get());
    // An inequality multiplier is held at zero or above, so a residual of -5 cannot drive it
    // negative.
    augmented->Update({0.0}, {-5.0});
    EXPECT_EQ(lagrangian->inequalityMultipliers[0], 0.0);
    // Init restores the penalty to 10 and clears the multipliers. The update then adds twice the
    // penalty times the residual, 20 * 0.1 = 2 and 20 * 0.5 = 10, and only afterwards raises the
    // penalty tenfold. Had the earlier update's 100 remained, the results would be ten times
    // larger.
    augmented->Init(1, 1);
    augmented->Update({0.5}, {0.1});
    EXPECT_DOUBLE_EQ(lagrangian->inequalityMultipliers[0], 2.0);
    EXPECT_DOUBLE_EQ(lagrangian->equalityMultipliers[0], 10.0);
    EXPECT_DOUBLE_EQ(augmented->penalty, 100.0);

    EXPECT_FALSE(CreateConstraintHandler(0, data));
    EXPECT_FALSE(CreateConstraintHandler(4, data));
}

TEST(LineSearch, ApproximateBacktracksByInterpolation)
{
    OneEvaluation opt(1, true, Problems::Unconstrained(&Square0), 1, 0, 0);
    opt.lineSearch = CreateLineSearch(1, 2);
    const ScaledObjective f = [](const Eigen::VectorXd& x) { return x[0] * x[0]; };
    Optimizer::evaluationCount = 0;
    // The full step lands on -1, where the value is again 1 and nothing is gained. The parabola
    // through both values with starting slope 2 * -2 = -4 has its minimum at 4 / (2 * 4) = 0.5 of
    // the step, which is exactly x = 0.
    const auto [x, v] =
        opt.SearchAlongDirection(f, Eigen::VectorXd::Constant(1, 1.0), opt.scale, Eigen::VectorXd::Constant(1, -2.0),
                                 1.0, Eigen::VectorXd::Constant(1, 2.0));
    EXPECT_DOUBLE_EQ(x[0], 0.0);
    EXPECT_DOUBLE_EQ(v, 0.0);
    EXPECT_EQ(Optimizer::evaluationCount, 4u);  // two trials, each counted twice

    Optimizer::evaluationCount = 0;
    // A zero direction must end after a single trial, with point and value unchanged.
    const auto [still, value] = opt.SearchAlongDirection(f, Eigen::VectorXd::Constant(1, 1.5), opt.scale,
                                                         Eigen::VectorXd::Zero(1), 2.25, Eigen::VectorXd::Zero(1));
    EXPECT_EQ(still[0], 1.5);
    EXPECT_EQ(value, 2.25);
    EXPECT_EQ(Optimizer::evaluationCount, 2u);
}

TEST(LineSearch, ApproximateEndsOnValuesThatAreNotNumbers)
{
    OneEvaluation opt(1, true, Problems::Unconstrained(&Square0), 1, 0, 0);
    opt.lineSearch = CreateLineSearch(1, 2);
    const ScaledObjective f = [](const Eigen::VectorXd& x) { return x[0] < 0.9 ? std::nan("") : x[0] * x[0]; };
    // The first trial, at -1, is already not a number. The search must still terminate, and the
    // interpolation must not carry that value into the returned point.
    const auto [x, v] =
        opt.SearchAlongDirection(f, Eigen::VectorXd::Constant(1, 1.0), opt.scale, Eigen::VectorXd::Constant(1, -2.0),
                                 1.0, Eigen::VectorXd::Constant(1, 2.0));
    EXPECT_TRUE(x.allFinite());
}

TEST(LineSearch, ExactFindsTheMinimumAlongTheRay)
{
    for (int minimizer : {0, 1, 2}) {
        OneEvaluation opt(0, true, Problems::Unconstrained(&Square0), 1, 0, 0);
        opt.lineSearch = std::make_unique<LineSearchExact>(minimizer, 1e-4);
        const ScaledObjective f = [](const Eigen::VectorXd& x) { return (x[0] - 3) * (x[0] - 3); };
        // The value passed, 0, is not f(0) = 9, and the gradient is empty: the exact search has to
        // find the minimum at step 3 without relying on either.
        const auto [x, v] = opt.SearchAlongDirection(f, Eigen::VectorXd::Zero(1), opt.scale, Eigen::VectorXd::Ones(1),
                                                     0.0, Eigen::VectorXd());
        EXPECT_NEAR(x[0], 3.0, 1e-3) << minimizer;
    }
    EXPECT_FALSE(CreateLineSearch(2, 2));
}

TEST(OptimizerFactory, KindsGetTheirPartsAndUnknownKindsNothing)
{
    const ObjectiveData data = Problems::Unconstrained(&Square0);
    for (int kind = 0; kind <= 12; ++kind) {
        auto opt = CreateOptimizer(kind, data, 1, 0, 0);
        ASSERT_TRUE(opt) << kind;
        EXPECT_EQ(opt->kind, kind);
        EXPECT_EQ(static_cast<bool>(opt->constraintHandler), kind != 12) << kind;
        // Kind 0 gets the exact search, kinds 1 to 6 and 12 the approximate one, and 7 to 11 none,
        // written as -1. Kind 12 alone has no constraint handler.
        const int expectedSearch = kind == 0 ? 0 : (kind <= 6 || kind == 12 ? 1 : -1);
        EXPECT_EQ(opt->lineSearch ? opt->lineSearch->kind : -1, expectedSearch) << kind;
        EXPECT_FALSE(opt->constrained);
    }
    EXPECT_FALSE(CreateOptimizer(13, data, 1, 0, 0));
    EXPECT_FALSE(CreateOptimizer(-1, data, 1, 0, 0));
    // The constrained flag follows the declared counts: this data returns no inequality values,
    // yet a count of 2 sets it.
    EXPECT_TRUE(CreateOptimizer(3, data, 1, 0, 2)->constrained);
}

}  // namespace
}  // namespace Mekvora::NLSolver
