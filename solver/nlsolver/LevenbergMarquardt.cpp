#include "solver/nlsolver/LevenbergMarquardt.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Mekvora::NLSolver {
namespace {

// The decrease a trial step must achieve: the absolute margin, or a relative one where the value itself is
// already below it (an absolute 1e-8 can never be met by values of 1e-10, and the run would end there).
double RequiredDecrease(double previousValue) { return kMargin * std::min(1.0, std::abs(previousValue)); }

}  // namespace

LevenbergMarquardt::LevenbergMarquardt(const ObjectiveData& objectiveData, std::int64_t variableCount,
                                       std::int64_t equalityCount, std::int64_t inequalityCount)
    : Optimizer(7, true, objectiveData, variableCount, equalityCount, inequalityCount)
{
}

OptimizerResult LevenbergMarquardt::MinimizeScaled(const ScaledObjective& f, const Eigen::VectorXd& x0)
{
    const Eigen::Index n = x0.size();
    const Eigen::MatrixXd I = Eigen::MatrixXd::Identity(n, n);
    double lambda = initialDamping;
    Eigen::MatrixXd B = I;
    Eigen::VectorXd x = x0;
    // g leaves out the slopes that push a variable out of the box at a clamping bound (the stop test and the
    // step follow it); slopes keeps them for the secant pairs, whose curvature they carry.
    Eigen::VectorXd slopes;
    auto [g, v] = Gradient(f, x, scale, &slopes);
    double e = g.norm();
    if (callbackData)
        ReportProgress(x, v, e, constraintViolation);
    while (tolerance < e - kMargin) {
        if (LimitsReached())
            return {false, NLSolverMessages::ParameterAccuracyNotReached, x, e};
        const double vp = v;
        const Eigen::VectorXd xp = x;
        const Eigen::VectorXd gp = g;
        const Eigen::VectorXd slopesp = slopes;
        // A variable held by its bound takes no part in the step: the damped system is solved for the others
        // alone, or their coupling with it in B would pull it off the bound, uphill, at every trial.
        const std::vector<Eigen::Index> free = FreeVariables(xp, slopesp, scale);
        const auto m = static_cast<Eigen::Index>(free.size());
        Eigen::MatrixXd BF;
        Eigen::VectorXd gF;
        if (m < n) {
            BF = B(free, free);
            gF = gp(free);
        }
        // The gradient the trial steps follow: the forward difference, or the central one once the steps
        // have shrunk within the tolerance without lowering the value (below).
        Eigen::VectorXd gStep = gp;
        bool central = false;
        double ec = e;
        const double settle = std::min(tolerance, stepTolerance);
        for (int i = 0;;) {
            double predicted = 0.0;  // the decrease the damped model expects of the trial step
            if (m == n) {
                const Eigen::MatrixXd K = B + lambda * I;
                const Eigen::PartialPivLU<Eigen::MatrixXd> lu(K);
                const double det = n == 0 ? 1.0 : lu.determinant();
                // Every failure of the trial loop keeps the last accepted point: each accepted step lowered
                // the value, so it is the best point reached, and throwing it away for the start loses the
                // run's work.
                if (!(det - kMargin > 0.0))
                    return {false, NLSolverMessages::ZeroHessianDeterminant, xp, e};
                const Eigen::VectorXd d = lu.solve(gStep);
                x = xp - d;
                predicted = gStep.dot(d) - 0.5 * d.dot(B * d);
            } else {
                const Eigen::MatrixXd K = BF + lambda * Eigen::MatrixXd::Identity(m, m);
                const Eigen::PartialPivLU<Eigen::MatrixXd> lu(K);
                const double det = m == 0 ? 1.0 : lu.determinant();
                if (!(det - kMargin > 0.0))
                    return {false, NLSolverMessages::ZeroHessianDeterminant, xp, e};
                const Eigen::VectorXd dF = m == 0 ? Eigen::VectorXd() : Eigen::VectorXd(lu.solve(gF));
                x = xp;
                if (m > 0)
                    x(free) -= dF;
                predicted = m == 0 ? 0.0 : gF.dot(dF) - 0.5 * dF.dot(BF * dF);
            }
            // Beyond a clamping bound the objective is flat in that variable: the gradient taken there would
            // see no slope and the secant pair no curvature, so the trial point is moved onto the bound.
            ClampScaled(x, scale);
            v = Evaluate(f, x, scale);
            ++i;
            // Where the model itself expects less than the required decrease (close to a minimum whose value
            // is not near zero, as on a bound) no trial could meet it and every one would be refused; a step
            // that achieves half of what the model expects is then as good as the model can make it.
            const double required = RequiredDecrease(vp);
            if (v < vp - required || (predicted < required && vp - v >= 0.5 * predicted && v < vp)) {
                lambda *= dampingDecrease;
                break;
            }
            lambda *= dampingIncrease;
            // A refused step no longer than the finer of the tolerances: the forward difference, off by
            // h f''/2 and at a corner of the objective the slope of one side, may point the wrong way. The
            // central difference is taken once; within the tolerance the point is the optimum, otherwise the
            // trials follow it, and where they shrink until they no longer move the point, no difference finds
            // a way down and the variables have settled.
            // A central difference that is not a number confirms nothing: the trials then follow the forward one
            // and the run ends as it would without it.
            if (central && !std::isnan(ec) && IdenticalPoints(x, xp))
                return {true, NLSolverMessages::OptimumFound, xp, ec};
            if (!central && !((x - xp).norm() - kMargin > settle)) {
                central = true;
                gStep = CentralGradient(f, xp, scale);
                ec = gStep.norm();
                if (std::isnan(ec))
                    gStep = gp;
                else if (!(ec - kMargin > tolerance))
                    return {true, NLSolverMessages::OptimumFound, xp, ec};
                if (m < n)
                    gF = gStep(free);
            }
            if (evaluationCount > maxEvaluations || i == 100) {
                return {false, NLSolverMessages::ZeroHessianDeterminant, xp, e};
            }
        }
        std::tie(g, v) = Gradient(f, x, scale, &slopes);
        e = g.norm();
        const Eigen::VectorXd s = x - xp;
        const Eigen::VectorXd y = slopes - slopesp;
        const Eigen::VectorXd Bs = B * s;
        // Without positive curvature (y.s > 0) the update makes B indefinite, and the determinant test then
        // ends the run; such a pair is skipped, as the quasi-Newton method does.
        if (y.dot(s) > 0.0 && s.dot(Bs) > 0.0)
            B = B + y * y.transpose() / y.dot(s) - Bs * Bs.transpose() / s.dot(Bs);
        ++iterationCount;
        if (callbackData)
            ReportProgress(x, v, e, constraintViolation);
    }
    // A gradient norm that is not a number leaves the loop as if it had converged.
    if (std::isnan(e))
        return {false, NLSolverMessages::ObjectiveFunctionFailed, x, e};
    return {true, NLSolverMessages::OptimumFound, x, e};
}

}  // namespace Mekvora::NLSolver
