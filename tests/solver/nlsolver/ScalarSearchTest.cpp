#include "solver/nlsolver/Bracketing.h"
#include "solver/nlsolver/NLEqSolver.h"
#include "solver/nlsolver/UnivarMinimizer.h"
#include "tests/solver/nlsolver/TestProblems.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace Mekvora::NLSolver {
namespace {

double Cubic(double x) { return x * x * x - 2 * x - 5; }
double CosMinusX(double x) { return std::cos(x) - x; }
double Quartic(double x) { return std::pow(x - 1.3, 4) + 0.5 * std::pow(x - 1.3, 2) - std::sin(x); }

TEST(Bracketing, MinimumOfParabolaInOneParabolicPass)
{
    int calls = 0;
    const MinimumBracket b = BracketMinimum(
        [&](double t) {
            ++calls;
            return (t - 1) * (t - 1);
        },
        0.0, 0.01);
    const double phi = (1 + std::sqrt(5.0)) / 2;
    const double c = 0.01 + 0.01 * phi;
    EXPECT_NEAR(b.x2, c, 1e-12);
    EXPECT_NEAR(b.x1, 1.0, 1e-12);
    EXPECT_NEAR(b.x0, 1 + phi * (1 - c), 1e-12);
    EXPECT_NEAR(b.f1, 0.0, 1e-20);
}

TEST(Bracketing, IncreasingFunctionIsSearchedTowardsNegativeValues)
{
    const MinimumBracket b = BracketMinimum([](double t) { return std::exp(t) + (t + 3) * (t + 3); }, 0.0, 0.01);
    EXPECT_LT(b.x0, b.x1);
    EXPECT_LT(b.x1, b.x2);
    EXPECT_LE(b.f1, b.f0);
    EXPECT_LE(b.f1, b.f2);
}

TEST(Bracketing, RootOfLineAfterSixExpansions)
{
    int calls = 0;
    const RootBracket r = BracketRoot(
        [&](double t) {
            ++calls;
            return t - 5;
        },
        0.0, 0.01, 2.0);
    ASSERT_TRUE(r.found);
    EXPECT_DOUBLE_EQ(r.a, 0.0);
    EXPECT_NEAR(r.b, 7.29, 1e-12);
    EXPECT_EQ(calls, 2 + 6);
}

TEST(Bracketing, RootCases)
{
    // A zero end is not a sign change: that end moves outward first.
    const RootBracket atZero = BracketRoot([](double t) { return t; }, 0.0, 0.01, 2.0);
    ASSERT_TRUE(atZero.found);
    EXPECT_NEAR(atZero.a, -0.02, 1e-15);
    const RootBracket none = BracketRoot([](double t) { return 1 + t * t; }, 0.0, 0.01, 2.0);
    EXPECT_FALSE(none.found);
}

TEST(UnivarMinimizer, AllKindsFindTheMinimumGslFinds)
{
    const double reference = Problems::GslScalarMinimum(&Quartic, 1.0, -1.0, 3.0);
    for (int kind : {0, 1, 2}) {
        SCOPED_TRACE(kind);
        auto m = CreateUnivarMinimizer(kind, &Quartic, 1e-6);
        ASSERT_TRUE(m);
        const MinimumBracket b = BracketMinimum(&Quartic, 0.0, 0.01);
        const UnivarMinimum r = m->FindMinimum(b);
        EXPECT_TRUE(r.converged);
        EXPECT_NEAR(r.x, reference, 1e-4);
        EXPECT_NEAR(r.value, Quartic(r.x), 1e-15);
    }
    EXPECT_FALSE(CreateUnivarMinimizer(3, &Quartic, 1e-6));
    EXPECT_FALSE(CreateUnivarMinimizer(-1, &Quartic, 1e-6));
}

TEST(UnivarMinimizer, BrentNeverEvaluatesTheBracketPoints)
{
    std::vector<double> seen;
    auto m = CreateUnivarMinimizer(
        2,
        [&](double x) {
            seen.push_back(x);
            return (x - 0.3) * (x - 0.3);
        },
        1e-8);
    const MinimumBracket b{1.0, 0.5, 0.0, 0.49, 0.04, 0.09};
    const UnivarMinimum r = m->FindMinimum(b);
    EXPECT_TRUE(r.converged);
    EXPECT_NEAR(r.x, 0.3, 1e-6);
    for (double x : seen) {
        EXPECT_NE(x, 1.0);
        EXPECT_NE(x, 0.5);
        EXPECT_NE(x, 0.0);
    }
}

// A search cut short by its iteration limit must still answer with the best point it found, for every
// kind, and never with the origin.
TEST(UnivarMinimizer, IterationLimitKeepsTheBestPoint)
{
    for (int kind : {0, 1, 2}) {
        SCOPED_TRACE(kind);
        auto f = [](double x) { return (x - 7) * (x - 7) + 0.3 * std::pow(x - 7, 4) + 3; };
        auto m = CreateUnivarMinimizer(kind, f, 1e-14);
        m->maxIterations = 3;
        const MinimumBracket b{10.0, 6.0, 1.0, f(10.0), f(6.0), f(1.0)};
        const UnivarMinimum r = m->FindMinimum(b);
        EXPECT_FALSE(r.converged);
        EXPECT_GT(r.x, 1.0);
        EXPECT_LT(r.x, 10.0);
        EXPECT_LE(r.value, f(6.0));
        EXPECT_DOUBLE_EQ(r.value, f(r.x));
    }
}

TEST(UnivarMinimizer, QuadraticFitLandsOnTheVertexAndHandlesAscendingBrackets)
{
    auto f = [](double x) { return 2 * (x - 0.4) * (x - 0.4) + 1; };
    // Both orders of the same bracket: the rules must not throw away the half that holds the minimum.
    const MinimumBracket descending{1.0, 0.5, 0.0, f(1.0), f(0.5), f(0.0)};
    const MinimumBracket ascending{0.0, 0.5, 1.0, f(0.0), f(0.5), f(1.0)};
    for (const MinimumBracket& b : {descending, ascending}) {
        int calls = 0;
        auto m = CreateUnivarMinimizer(
            1,
            [&](double x) {
                ++calls;
                return f(x);
            },
            1e-6);
        const UnivarMinimum r = m->FindMinimum(b);
        EXPECT_TRUE(r.converged);
        EXPECT_NEAR(r.x, 0.4, 1e-9);
        EXPECT_LE(calls, 2);
    }
}

TEST(UnivarMinimizer, QuadraticFitSurvivesCollinearValues)
{
    // f is linear on the three points (zero denominator) and has its minimum between them.
    auto f = [](double x) { return std::abs(x - 0.55); };
    const MinimumBracket b{1.0, 0.5, 0.0, f(1.0), f(0.5), f(0.0)};
    auto m = CreateUnivarMinimizer(1, f, 1e-6);
    const UnivarMinimum r = m->FindMinimum(b);
    EXPECT_TRUE(std::isfinite(r.x));
    EXPECT_NEAR(r.x, 0.55, 1e-3);
}

TEST(UnivarMinimizer, GoldenSectionLimitReportsNotConverged)
{
    auto m = CreateUnivarMinimizer(
        0, [](double x) { return x * x; }, 1e-12);
    m->maxIterations = 5;
    const UnivarMinimum r = m->FindMinimum({1.0, 0.1, -2.0, 1.0, 0.01, 4.0});
    EXPECT_FALSE(r.converged);
    EXPECT_LT(std::abs(r.x), 1.0);
}

struct RootCase {
    double (*f)(double);
    double a, b;
};

TEST(NLEqSolver, RootsAgreeWithGsl)
{
    const RootCase cases[] = {{&Cubic, 2.0, 3.0}, {&CosMinusX, 0.0, 1.0}};
    for (const RootCase& c : cases) {
        const double reference = Problems::GslScalarRoot(c.f, c.a, c.b);
        for (int kind : {0, 1, 2}) {
            SCOPED_TRACE(kind);
            std::unique_ptr<NLEqSolver> solver(CreateNLEqSolver(kind, c.f, nullptr, 1e-10));
            ASSERT_TRUE(solver);
            const auto inInterval = solver->Solve(c.a, c.b);
            ASSERT_TRUE(inInterval.has_value());
            EXPECT_NEAR(*inInterval, reference, 1e-7);
            const auto fromStart = solver->SolveFrom(c.a);
            ASSERT_TRUE(fromStart.has_value());
            EXPECT_NEAR(*fromStart, reference, 1e-7);
        }
    }
    EXPECT_EQ(CreateNLEqSolver(3, &Cubic, nullptr, 1e-6), nullptr);
}

TEST(NLEqSolver, BisectionOrdersTheInterval)
{
    std::unique_ptr<NLEqSolver> solver(CreateNLEqSolver(
        0, [](double x) { return x - 0.3; }, nullptr, 1e-6));
    const auto forward = solver->Solve(0.0, 1.0);
    const auto reversed = solver->Solve(1.0, 0.0);
    ASSERT_TRUE(forward && reversed);
    EXPECT_NEAR(*forward, 0.3, 1e-6);
    EXPECT_NEAR(*reversed, 0.3, 1e-6);
}

TEST(NLEqSolver, IntervalCases)
{
    for (int kind : {0, 1}) {
        int calls = 0;
        std::unique_ptr<NLEqSolver> solver(CreateNLEqSolver(
            kind,
            [&](double x) {
                ++calls;
                return x * x + 1;
            },
            nullptr, 1e-6));
        EXPECT_FALSE(solver->Solve(-1.0, 1.0).has_value());
        EXPECT_EQ(calls, 2);
    }
    // An end within 1e-8 of zero is the root, the lower end first.
    std::unique_ptr<NLEqSolver> bisection(CreateNLEqSolver(
        0, [](double x) { return x * (x - 1); }, nullptr, 1e-6));
    EXPECT_EQ(bisection->Solve(0.0, 1.0), 0.0);
}

TEST(NLEqSolver, NewtonCases)
{
    std::unique_ptr<NLEqSolver> newton(CreateNLEqSolver(
        2, [](double x) { return x * x - 2; }, [](double x) { return 2 * x; }, 1e-10));
    const auto root = newton->SolveFrom(1.0);
    ASSERT_TRUE(root);
    EXPECT_NEAR(*root, std::sqrt(2.0), 1e-12);
    newton->lower = 0.0;
    EXPECT_FALSE(newton->SolveFrom(-1.0).has_value());
    // A stationary start gives no step.
    std::unique_ptr<NLEqSolver> flat(CreateNLEqSolver(
        2, [](double x) { return x * x + 1; }, [](double x) { return 2 * x; }, 1e-10));
    EXPECT_FALSE(flat->SolveFrom(0.0).has_value());
}

// At a root of multiplicity m Newton's step is (x - r) / m and the slope m (x - r)^(m - 1) falls into the
// dead band of 1e-8 before the step falls within a tolerance of 1e-9: for (x - 1)^2 once |x - 1| < 5e-9, for
// (x - 1)^3 once |x - 1| < 5.8e-5 (with the difference slope, whose step 1e-5 adds 3e-5 (x - 1), once
// |x - 1| < 3e-4). The search gave up there as at a stationary point, though the value was below 1e-10; it now
// takes the point when its value passes the start's test, tolerance > |f|.
TEST(NLEqSolver, NewtonReachesMultipleRoots)
{
    struct Case {
        const char* name;
        double (*f)(double);
        double (*df)(double);  // null: the difference slope
        double accuracy;       // |x - 1| where |f| < 1e-9: (1e-9)^(1/m)
    };
    const Case cases[] = {
        {"double", [](double x) { return (x - 1) * (x - 1); }, [](double x) { return 2 * (x - 1); }, 3.2e-5},
        {"triple", [](double x) { return (x - 1) * (x - 1) * (x - 1); }, [](double x) { return 3 * (x - 1) * (x - 1); },
         1e-3},
        {"triple by differences", [](double x) { return (x - 1) * (x - 1) * (x - 1); }, nullptr, 1e-3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<NLEqSolver> newton(CreateNLEqSolver(2, c.f, c.df ? ScalarFunction(c.df) : nullptr, 1e-9));
        for (double start : {3.0, -0.5}) {
            const auto root = newton->SolveFrom(start);
            ASSERT_TRUE(root.has_value()) << start;
            EXPECT_NEAR(*root, 1.0, c.accuracy) << start;
            EXPECT_LT(std::abs(c.f(*root)), 1e-9) << start;
        }
    }
    // A stationary point that is no root still gives none.
    std::unique_ptr<NLEqSolver> bowl(CreateNLEqSolver(
        2, [](double x) { return (x - 1) * (x - 1) + 0.5; }, [](double x) { return 2 * (x - 1); }, 1e-9));
    EXPECT_FALSE(bowl->SolveFrom(3.0).has_value());
}

// A function that fails or gives no number must end every method with no root, never with a point.
TEST(NLEqSolver, FailuresAndValuesThatAreNotNumbersGiveNoRoot)
{
    auto nanPastOne = [](double x) { return x > 0.6 ? std::nan("") : x - 2.0; };
    auto throwsPastOne = [](double x) -> double {
        if (x > 0.6)
            throw std::runtime_error("model");
        return x - 2.0;
    };
    for (int kind : {0, 1, 2}) {
        SCOPED_TRACE(kind);
        for (const ScalarFunction& f : {ScalarFunction(nanPastOne), ScalarFunction(throwsPastOne)}) {
            std::unique_ptr<NLEqSolver> solver(CreateNLEqSolver(kind, f, nullptr, 1e-9));
            RootBracket bracket{3.0, 0.0, 1.0, -2.0, true};
            EXPECT_FALSE(solver->SolveInBracket(bracket).has_value());
        }
        std::unique_ptr<NLEqSolver> solver(CreateNLEqSolver(
            kind, [](double) { return std::nan(""); }, nullptr, 1e-9));
        EXPECT_FALSE(solver->SolveInBracket({1.0, 0.0, std::nan(""), std::nan(""), true}).has_value());
    }
}

TEST(NLEqSolver, IterationLimitGivesNoRoot)
{
    std::unique_ptr<NLEqSolver> solver(CreateNLEqSolver(
        0, [](double x) { return x - 0.3; }, nullptr, 1e-12));
    solver->maxIterations = 5;
    EXPECT_FALSE(solver->Solve(0.0, 1.0).has_value());
}

// Once the bracket was narrower than 1e-8, a minimal step of Brent's method had no sign and left the
// iterate where it was, so every fine tolerance cost an evaluation per stalled step: the cubic below took
// 35 evaluations at 1e-12 where GSL's Brent solver needs 6 iterations besides the two end values.
TEST(NLEqSolver, BrentKeepsItsFastFinishBelowTheMargin)
{
    for (double tolerance : {1e-9, 1e-12}) {
        int calls = 0;
        std::unique_ptr<NLEqSolver> solver(CreateNLEqSolver(
            1,
            [&](double x) {
                ++calls;
                return Cubic(x);
            },
            nullptr, tolerance));
        const auto root = solver->Solve(2.0, 3.0);
        ASSERT_TRUE(root.has_value()) << tolerance;
        EXPECT_NEAR(*root, Problems::GslScalarRoot(&Cubic, 2.0, 3.0), 1e-9);
        EXPECT_LE(calls, 10) << tolerance;  // the two ends, GSL's six iterations and two to spare
    }
}

// The test for a sign change compared the product of the end values with the 1e-8 margin, so two ends
// of one sign whose values are small (lengths in metres, forces in kilonewtons) passed for a bracket and
// the interval methods answered with a point where the function is not zero.
TEST(NLEqSolver, SmallEndValuesOfOneSignAreNoBracket)
{
    struct Case {
        double (*f)(double);
        double a, b;
    };
    const Case cases[] = {
        {[](double x) { return 1e-5 * (x * x + 1); }, -1.0, 1.0},  // no root at all, fa = fb = 2e-5
        {[](double x) { return x - 3e-4; }, 3.1e-4, 4e-4},         // the root lies left of the interval
        {[](double x) { return 2e-3 - x * x; }, -0.02, 0.02},      // fa = fb = 1.6e-3, roots outside
    };
    for (int kind : {0, 1}) {
        for (const Case& c : cases) {
            std::unique_ptr<NLEqSolver> solver(CreateNLEqSolver(kind, c.f, nullptr, 1e-12));
            EXPECT_FALSE(solver->Solve(c.a, c.b).has_value()) << kind << " [" << c.a << ", " << c.b << "]";
        }
        // Small values of opposite signs still bracket their root.
        std::unique_ptr<NLEqSolver> solver(CreateNLEqSolver(
            kind, [](double x) { return x - 3e-4; }, nullptr, 1e-12));
        const auto root = solver->Solve(2e-4, 4e-4);
        ASSERT_TRUE(root.has_value()) << kind;
        EXPECT_NEAR(*root, 3e-4, 1e-8) << kind;
    }
}

}  // namespace
}  // namespace Mekvora::NLSolver
