#include "solver/nlsolver/LinearSystemSolver.h"
#include "solver/nlsolver/NLSystemSolver.h"
#include "tests/solver/nlsolver/TestProblems.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Mekvora::NLSolver {
namespace {

using Msg = NLSolverMessages::Message;

TEST(LinearSystemSolver, EveryKindSolvesAWellConditionedSpdSystem)
{
    Eigen::MatrixXd A(3, 3);
    A << 4, 1, 0.5, 1, 3, 0.2, 0.5, 0.2, 2;
    const Eigen::VectorXd x(Eigen::Vector3d(1, -2, 0.5));
    const Eigen::VectorXd b = A * x;
    for (int kind = 0; kind <= 5; ++kind) {
        auto solver = CreateLinearSystemSolver(kind);
        ASSERT_TRUE(solver);
        EXPECT_EQ(solver->kind, kind);
        EXPECT_LT((solver->Solve(A, b) - x).norm(), 1e-12) << kind;
    }
    EXPECT_FALSE(CreateLinearSystemSolver(6));
    EXPECT_FALSE(CreateLinearSystemSolver(-1));
}

TEST(LinearSystemSolver, SvdGivesLeastSquaresAndMinimumNorm)
{
    auto svd = CreateLinearSystemSolver(5);
    Eigen::MatrixXd over(3, 2);
    over << 1, 0, 0, 1, 1, 1;
    const Eigen::VectorXd rhs(Eigen::Vector3d(1, 2, 4));
    const Eigen::VectorXd expected = (over.transpose() * over).ldlt().solve(over.transpose() * rhs);
    EXPECT_LT((svd->Solve(over, rhs) - expected).norm(), 1e-12);
    Eigen::MatrixXd singular(2, 2);
    singular << 1, 1, 1, 1;
    const Eigen::VectorXd minNorm = svd->Solve(singular, Eigen::Vector2d(2, 2));
    EXPECT_NEAR(minNorm[0], 1.0, 1e-12);
    EXPECT_NEAR(minNorm[1], 1.0, 1e-12);
}

void RosenbrockSystem(const Eigen::VectorXd& x, Eigen::VectorXd& F)
{
    F.resize(2);
    F << 10 * (x[1] - x[0] * x[0]), 1 - x[0];
}

void PowellBadlyScaled(const Eigen::VectorXd& x, Eigen::VectorXd& F)
{
    F.resize(2);
    F << x[0] * x[1] - 1, x[0] * x[0] + x[1] * x[1] - 4;
}

TEST(NLSystemSolver, BothKindsReachTheRootGslFinds)
{
    struct Case {
        void (*F)(const Eigen::VectorXd&, Eigen::VectorXd&);
        Eigen::VectorXd start;
    };
    const Case cases[] = {{&RosenbrockSystem, Eigen::Vector2d(-1.2, 1)}, {&PowellBadlyScaled, Eigen::Vector2d(2, 0.3)}};
    for (const Case& c : cases) {
        const Eigen::VectorXd reference = Problems::GslRoot(c.F, c.start);
        for (int kind : {0, 1}) {
            for (int linear : {0, 5}) {
                SCOPED_TRACE(testing::Message() << kind << " " << linear);
                auto solver = CreateNLSystemSolver(kind, linear, c.F, 2, 2);
                ASSERT_TRUE(solver);
                solver->tolerance = 1e-10;
                solver->stepTolerance = 1e-12;
                solver->maxIterations = 100;
                const auto [ok, message, x, r] = solver->Solve(c.start);
                EXPECT_TRUE(ok);
                EXPECT_EQ(message, NLSolverMessages::Success);
                EXPECT_LT((x - reference).norm(), 1e-6);
                EXPECT_LE(r, 1e-10 + 1e-8);
            }
        }
    }
    EXPECT_FALSE(CreateNLSystemSolver(2, 5, &RosenbrockSystem, 2, 2));
    EXPECT_FALSE(CreateNLSystemSolver(0, 6, &RosenbrockSystem, 2, 2));
    int calls = 0;
    NLSQuasiNewton direct(
        1, 7,
        [&](const Eigen::VectorXd& x, Eigen::VectorXd& F) {
            ++calls;
            RosenbrockSystem(x, F);
        },
        2, 2);
    EXPECT_EQ(std::get<1>(direct.Solve(Eigen::Vector2d(0, 0))), NLSolverMessages::SystemAccuracyNotReached);
    EXPECT_EQ(calls, 0);
}

TEST(NLSystemSolver, NewtonSolvesALinearSystemInOneIteration)
{
    Eigen::MatrixXd A(3, 3);
    A << 2, 1, 0, 1, 3, 1, 0, 1, 4;
    const Eigen::VectorXd b(Eigen::Vector3d(1, 2, 3));
    int evaluations = 0;
    std::vector<double> stepNorms;
    auto solver = CreateNLSystemSolver(
        0, 1,
        [&](const Eigen::VectorXd& x, Eigen::VectorXd& F) {
            ++evaluations;
            F = A * x - b;
        },
        3, 3);
    solver->callbackData = [&](std::vector<double>, std::vector<double>, double, double s) { stepNorms.push_back(s); };
    const auto [ok, message, x, r] = solver->Solve(Eigen::Vector3d::Zero());
    EXPECT_TRUE(ok);
    EXPECT_LT((A * x - b).norm(), 1e-5);
    EXPECT_EQ(evaluations, 1 + 4 + 1);
    ASSERT_EQ(stepNorms.size(), 2u);
    EXPECT_TRUE(std::isinf(stepNorms[0]));
}

TEST(NLSystemSolver, StartWithinToleranceIsReturnedUnchanged)
{
    for (int kind : {0, 1}) {
        int evaluations = 0;
        auto solver = CreateNLSystemSolver(
            kind, 5,
            [&](const Eigen::VectorXd& x, Eigen::VectorXd& F) {
                ++evaluations;
                F = Eigen::VectorXd::Constant(1, x[0] - 1.001);
            },
            1, 1);
        solver->bounds[0] = {1, 0.0, 1.0};
        const auto [ok, message, x, r] = solver->Solve(Eigen::VectorXd::Constant(1, 5.0));
        EXPECT_TRUE(ok);
        EXPECT_EQ(message, NLSolverMessages::Success);
        EXPECT_EQ(x[0], 5.0);  // outside its bounds, but untouched; the residual was taken at the clamped copy
        EXPECT_NEAR(r, 0.001, 1e-12);
        EXPECT_EQ(evaluations, 1);
    }
}

TEST(NLSystemSolver, IterationLimitZero)
{
    for (int kind : {0, 1}) {
        int evaluations = 0;
        auto solver = CreateNLSystemSolver(
            kind, 5,
            [&](const Eigen::VectorXd& x, Eigen::VectorXd& F) {
                ++evaluations;
                RosenbrockSystem(x, F);
            },
            2, 2);
        solver->maxIterations = 0;
        const Eigen::VectorXd start(Eigen::Vector2d(-1.2, 1));
        const auto [ok, message, x, r] = solver->Solve(start);
        EXPECT_FALSE(ok);
        EXPECT_EQ(message, NLSolverMessages::SystemAccuracyNotReached);
        EXPECT_EQ(x, start);
        EXPECT_EQ(evaluations, kind == 0 ? 1 : 1 + 3);
    }
}

// A residual that is not a number fails every tolerance comparison; it must not pass for a solution.
TEST(NLSystemSolver, ResidualThatIsNotANumberIsAFailure)
{
    for (int kind : {0, 1}) {
        auto solver = CreateNLSystemSolver(
            kind, 5,
            [](const Eigen::VectorXd& x, Eigen::VectorXd& F) {
                F = Eigen::VectorXd::Constant(1, x[0] > 0.5 ? std::nan("") : x[0] - 2);
            },
            1, 1);
        for (const double start : {0.0, 1.0}) {
            const auto [ok, message, x, r] = solver->Solve(Eigen::VectorXd::Constant(1, start));
            EXPECT_FALSE(ok);
            EXPECT_EQ(message, NLSolverMessages::ResidualFunctionFailed);
        }
    }
}

// x + y = c1 and x + y = c2 with the least-squares steps of the SVD: from (x0, y0) the first step lands on
// the projection of the start onto the line x + y = (c1 + c2) / 2, and the next step is zero. With c1 = c2
// that is a root; with c1 = 2, c2 = 3 it is the least-squares point, residual |c1 - c2| / 2 = 1/sqrt(2).
// Both end on the short step with message 5: only the residual norm tells them apart, so it must be the
// true norm at the returned point.
TEST(NLSystemSolver, SingularSystemEndsAtTheLeastSquaresPointWithItsResidual)
{
    struct Case {
        double c1, c2;
    };
    const Eigen::Vector2d start(3, 0);
    for (const Case c : {Case{2, 2}, Case{2, 3}}) {
        const double mean = (c.c1 + c.c2) / 2;
        const Eigen::Vector2d expected = start - (start.sum() - mean) / 2 * Eigen::Vector2d::Ones();
        const double residual = std::fabs(c.c1 - c.c2) / 2 * std::sqrt(2.0);
        for (int kind : {0, 1}) {
            SCOPED_TRACE(testing::Message() << kind << " " << c.c2);
            auto solver = CreateNLSystemSolver(
                kind, 5,
                [&](const Eigen::VectorXd& x, Eigen::VectorXd& F) {
                    F.resize(2);
                    F << x[0] + x[1] - c.c1, x[0] + x[1] - c.c2;
                },
                2, 2);
            const auto [ok, message, x, r] = solver->Solve(start);
            EXPECT_TRUE(ok);
            EXPECT_EQ(message, NLSolverMessages::Success);
            EXPECT_LT((x - expected).norm(), 1e-6);
            EXPECT_NEAR(r, residual, 1e-6);
        }
    }
}

TEST(NLSystemSolver, StopAndResidualExceptionsLeaveSolve)
{
    auto solver = CreateNLSystemSolver(1, 5, &RosenbrockSystem, 2, 2);
    int asked = 0;
    solver->callbackStop = [&] { return ++asked == 3; };
    EXPECT_THROW(solver->Solve(Eigen::Vector2d(-1.2, 1)), StopException);
    auto failing = CreateNLSystemSolver(
        0, 5, [](const Eigen::VectorXd&, Eigen::VectorXd&) { throw ResidualFunctionException(); }, 2, 2);
    EXPECT_THROW(failing->Solve(Eigen::Vector2d(0, 0)), ResidualFunctionException);
}

TEST(NumericalJacobian, ColumnsFollowTheBounds)
{
    Eigen::MatrixXd A(2, 3);
    A << 1, 2, 3, 4, 5, 6;
    auto solver = CreateNLSystemSolver(
        0, 5, [&](const Eigen::VectorXd& x, Eigen::VectorXd& F) { F = A * x + Eigen::Vector2d(1, -1); }, 3, 2);
    solver->bounds[1] = {1, -1.0, 1.0};
    solver->bounds[2] = {2, 0.0, 360.0};
    Eigen::VectorXd x(Eigen::Vector3d(0.5, 3.0, 360.0 - 1e-7));
    solver->jacobian->Compute(x);
    const Eigen::MatrixXd& J = solver->jacobian->matrix;
    EXPECT_NEAR(J(0, 0), 1.0, 1e-6);
    EXPECT_NEAR(J(1, 0), 4.0, 1e-6);
    EXPECT_EQ(J.col(1).norm(), 0.0);  // clamped at its upper end: the perturbation is clamped away
    EXPECT_NEAR(J(0, 2), -3.0 * 360.0 / 1e-6 + 3.0, 1e-3 * 360.0 / 1e-6);  // across the wrap
    EXPECT_EQ(x[1], 1.0);                                                  // the point comes back bounded
}

}  // namespace
}  // namespace Mekvora::NLSolver
