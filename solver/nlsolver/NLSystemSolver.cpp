/*
 * Solves a nonlinear system by repeatedly solving a linear one for the step and subtracting it
 * from the current point. Residuals are obtained through one gate, which polls for a stop request
 * and moves the point onto its bounds before calling the user's function. Newton rebuilds the
 * Jacobian in each iteration, while the quasi-Newton variant computes it once and then corrects it
 * from observed changes. Exceptions from the residual function or a stop request are not caught
 * here and leave Solve.
 */
#include "solver/nlsolver/NLSystemSolver.h"

#include <cmath>

namespace Mekvora::NLSolver {
namespace {
constexpr double kInfinity = std::numeric_limits<double>::infinity();
}

NLJacobian::NLJacobian(NLSystemSolver* solver, int kind)
    : kind(kind), solver(solver), matrix(Eigen::MatrixXd::Zero(solver->equationCount, solver->variableCount))
{
}

// Takes one residual at x and one per shifted variable, so a call costs variableCount + 1
// evaluations. The first also puts x on its bounds, so the shifts start from the corrected point.
void NumericalJacobian::Compute(Eigen::VectorXd& x)
{
    Eigen::VectorXd F0, F1;
    solver->EvaluateResidual(x, F0);
    for (Eigen::Index i = 0; i < solver->variableCount; ++i) {
        Eigen::VectorXd xp = x;
        xp[i] += step;
        solver->EvaluateResidual(xp, F1);
        matrix.col(i) = (F1.head(matrix.rows()) - F0.head(matrix.rows())) / step;
    }
}

std::unique_ptr<NLSystemSolver> CreateNLSystemSolver(int kind, int linearSolverKind, const ResidualFunction& residual,
                                                     int variableCount, int equationCount)
{
    if (linearSolverKind < 0 || linearSolverKind > 5)
        return nullptr;
    switch (kind) {
    case 0: return std::make_unique<NLSNewton>(0, linearSolverKind, residual, variableCount, equationCount);
    case 1: return std::make_unique<NLSQuasiNewton>(1, linearSolverKind, residual, variableCount, equationCount);
    default: return nullptr;
    }
}

NLSystemSolver::NLSystemSolver(int kind, int linearSolverKind, const ResidualFunction& residual,
                               std::int64_t variableCount, std::int64_t equationCount)
    : kind(kind), residualFunction(residual), linearSolver(CreateLinearSystemSolver(linearSolverKind)),
      variableCount(variableCount), equationCount(equationCount)
{
    // Built in the body because the Jacobian sizes its matrix from both counts, which are declared
    // after it and would still be unset in the initialiser list.
    jacobian = std::make_unique<NumericalJacobian>(this);
    bounds.resize(static_cast<std::size_t>(variableCount));
}

void NLSystemSolver::ApplyBounds(Eigen::VectorXd& x) const { ApplyVariableBounds(bounds, x); }

// The stop test comes first, so a stop request costs no further evaluation. The caller's x is
// changed in place and afterwards is the point F belongs to.
void NLSystemSolver::EvaluateResidual(Eigen::VectorXd& x, Eigen::VectorXd& F)
{
    if (callbackStop && callbackStop())
        throw StopException();
    ApplyBounds(x);
    residualFunction(x, F);
}

void NLSystemSolver::ReportProgress(const Eigen::VectorXd& x, const Eigen::VectorXd& F, double residualNorm,
                                    double stepNorm) const
{
    // The callback gets its own copies of both vectors. It must be set, which the solvers test
    // before calling.
    callbackData(std::vector<double>(x.data(), x.data() + x.size()), std::vector<double>(F.data(), F.data() + F.size()),
                 residualNorm, stepNorm);
}

std::pair<bool, NLSolverMessages::Message> NLSystemSolver::CheckConvergence(double residualNorm, double stepNorm) const
{
    // Fails only when both norms are too large: a residual norm of 5 with a step norm of 0 still
    // counts as success.
    if (tolerance < residualNorm - kMargin && stepTolerance < stepNorm - kMargin)
        return {false, NLSolverMessages::SystemAccuracyNotReached};
    return {true, NLSolverMessages::Success};
}

OptimizerResult NLSystemSolver::Finish(bool success, NLSolverMessages::Message message, const Eigen::VectorXd& x,
                                       double r)
{
    // Comparisons with NaN are false, so the convergence tests alone would report success for it.
    if (std::isnan(r) || !x.allFinite())
        return {false, NLSolverMessages::ResidualFunctionFailed, x, r};
    return {success, message, x, r};
}

OptimizerResult NLSNewton::Solve(const Eigen::VectorXd& x0)
{
    if (!linearSolver)
        return {false, NLSolverMessages::SystemAccuracyNotReached, x0, kInfinity};
    Eigen::VectorXd x = x0, xp = x0, F;
    EvaluateResidual(xp, F);
    double r = F.norm();
    if (callbackData)
        ReportProgress(x, F, r, kInfinity);
    double s = kInfinity;
    if (tolerance < r - kMargin) {
        for (std::int64_t i = 0; i < maxIterations;) {
            xp = x;
            jacobian->Compute(xp);
            // Solves J d = F, hence the subtraction below. For F = x² - 4 at x = 3, F is 5 and the
            // slope about 6, so d is about 0.83 and x becomes about 2.17.
            const Eigen::VectorXd d = linearSolver->Solve(jacobian->matrix, F);
            x = xp - d;
            ApplyBounds(x);
            EvaluateResidual(x, F);
            // Measures the movement left after the bounds were applied, which can be shorter than
            // d.
            s = (x - xp).norm();
            r = F.norm();
            if (callbackData)
                ReportProgress(x, F, r, s);
            // Written as a negation so that a NaN norm also leaves the loop.
            if (!(tolerance < r - kMargin))
                break;
            ++i;
            if (!(s - kMargin > stepTolerance))
                break;
        }
    }
    const bool failed = tolerance < r - kMargin && stepTolerance < s - kMargin;
    return Finish(!failed, failed ? NLSolverMessages::SystemAccuracyNotReached : NLSolverMessages::Success, x, r);
}

OptimizerResult NLSQuasiNewton::Solve(const Eigen::VectorXd& x0)
{
    if (!linearSolver)
        return {false, NLSolverMessages::SystemAccuracyNotReached, x0, kInfinity};
    Eigen::VectorXd x = x0, xp = x0, F, Fp;
    EvaluateResidual(xp, F);
    ApplyBounds(xp);
    double r = F.norm();
    if (callbackData)
        ReportProgress(x, F, r, kInfinity);
    if (!(r - kMargin > tolerance))
        return Finish(true, NLSolverMessages::Success, x, r);
    jacobian->Compute(xp);
    Eigen::MatrixXd B = jacobian->matrix;
    // Infinite so that the step test cannot end the loop before a first step exists.
    double s = kInfinity;
    for (std::int64_t i = 0; i < maxIterations && tolerance < r - kMargin && stepTolerance < s - kMargin; ++i) {
        xp = x;
        Fp = F;
        const Eigen::VectorXd d = linearSolver->Solve(B, Fp);
        x = xp - d;
        ApplyBounds(x);
        EvaluateResidual(x, F);
        const Eigen::VectorXd dx = x - xp;
        const Eigen::VectorXd dF = F - Fp;
        r = F.norm();
        s = dx.norm();
        if (callbackData)
            ReportProgress(x, F, r, s);
        // Broyden's rank-one update: the smallest change to B after which B * dx equals dF. With
        // one variable, B = 2, dx = 1 and dF = 3 give B = 3, the secant slope. It needs no further
        // residual evaluations.
        B += (dF - B * dx) * dx.transpose() / dx.squaredNorm();
    }
    const auto [ok, message] = CheckConvergence(r, s);
    return Finish(ok, message, x, r);
}

}  // namespace Mekvora::NLSolver
