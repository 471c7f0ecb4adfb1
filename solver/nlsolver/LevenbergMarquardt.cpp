#include "solver/nlsolver/LevenbergMarquardt.h"

#include <cmath>

namespace Mekvora::NLSolver {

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
            if (!(det - kMargin > 0.0))
                return {false, NLSolverMessages::ZeroHessianDeterminant, x0, e};
            x = xp - lu.solve(gp);
            v = Evaluate(f, x, scale);
            ++i;
            if (v < vp - kMargin) {
                lambda *= dampingDecrease;
                break;
            }
            lambda *= dampingIncrease;
            if (evaluationCount > maxEvaluations || i == 100) {
                return {false, NLSolverMessages::ZeroHessianDeterminant, x0, e};
            }
        }
        std::tie(g, v) = Gradient(f, x, scale);
        e = g.norm();
        const Eigen::VectorXd s = x - xp;
        const Eigen::VectorXd y = g - gp;
        const Eigen::VectorXd Bs = B * s;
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
