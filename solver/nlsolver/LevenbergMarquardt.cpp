#include "solver/nlsolver/LevenbergMarquardt.h"

#include <algorithm>
#include <cmath>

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
    auto [g, v] = Gradient(f, x, scale);
    double e = g.norm();
    if (callbackData)
        ReportProgress(x, v, e, constraintViolation);
    while (tolerance < e - kMargin) {
        if (LimitsReached())
            return {false, NLSolverMessages::ParameterAccuracyNotReached, x, e};
        const double vp = v;
        const Eigen::VectorXd xp = x;
        const Eigen::VectorXd gp = g;
        for (int i = 0;;) {
            const Eigen::MatrixXd K = B + lambda * I;
            const Eigen::PartialPivLU<Eigen::MatrixXd> lu(K);
            const double det = n == 0 ? 1.0 : lu.determinant();
            // Every failure of the trial loop keeps the last accepted point: each accepted step lowered the
            // value, so it is the best point reached, and throwing it away for the start loses the run's work.
            if (!(det - kMargin > 0.0))
                return {false, NLSolverMessages::ZeroHessianDeterminant, xp, e};
            const Eigen::VectorXd d = lu.solve(gp);
            x = xp - d;
            v = Evaluate(f, x, scale);
            ++i;
            // Where the damped model itself expects less than the required decrease (close to a minimum whose
            // value is not near zero, an optimum on a bound for one) no trial could meet it and every one would
            // be refused; a step that achieves half of what the model expects is as good as the model can make.
            const double predicted = gp.dot(d) - 0.5 * d.dot(B * d);
            const double required = RequiredDecrease(vp);
            if (v < vp - required || (predicted < required && vp - v >= 0.5 * predicted && v < vp)) {
                lambda *= dampingDecrease;
                break;
            }
            lambda *= dampingIncrease;
            if (evaluationCount > maxEvaluations || i == 100) {
                return {false, NLSolverMessages::ZeroHessianDeterminant, xp, e};
            }
        }
        std::tie(g, v) = Gradient(f, x, scale);
        e = g.norm();
        const Eigen::VectorXd s = x - xp;
        const Eigen::VectorXd y = g - gp;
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
