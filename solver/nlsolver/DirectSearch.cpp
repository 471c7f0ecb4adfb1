#include "solver/nlsolver/DirectSearch.h"

#include <cmath>

namespace Mekvora::NLSolver {

OptimizerResult CoordinateSearch::MinimizeScaled(const ScaledObjective& f, const Eigen::VectorXd& start)
{
    const double infinity = std::numeric_limits<double>::infinity();
    Eigen::VectorXd current = start;
    double previousValue = 0.0;
    double measure = infinity;
    if (!(tolerance < infinity))
        return {true, NLSolverMessages::OptimumFound, start, infinity};
    for (;;) {
        if (LimitsReached())
            return {false, NLSolverMessages::ParameterAccuracyNotReached, current, measure};
        const Eigen::VectorXd sweepStart = current;
        double value = 0.0;
        for (Eigen::Index i = 0; i < current.size(); ++i) {
            // On a clamping bound the first step of the bracket would land on the bound again, and the search
            // would take the flat side for downhill; it looks inwards instead.
            const Eigen::VectorXd e = InwardSign(i, current[i], 0.01, scale) * Eigen::VectorXd::Unit(current.size(), i);
            std::tie(current, value) = SearchAlongDirection(f, current, scale, e, 0.0, Eigen::VectorXd());
        }
        if (std::isnan(value))
            return {false, NLSolverMessages::ObjectiveFunctionFailed, current, value};
        const double change = std::abs(value - previousValue);
        const double travel = (current - sweepStart).norm();
        // A sweep that neither moves nor changes the value has settled: 0/0 is taken as no change, so that
        // only a value that is not a number can make the measure one.
        measure = (change == 0.0 && travel == 0.0) ? 0.0 : change / travel;
        if (callbackData)
            ReportProgress(current, value, measure, constraintViolation);
        ++iterationCount;
        if (std::isnan(measure))
            return {false, NLSolverMessages::ObjectiveFunctionFailed, current, measure};
        if (!(measure - kMargin > tolerance))
            return {true, NLSolverMessages::OptimumFound, current, measure};
        previousValue = value;
    }
}

OptimizerResult HookeJeeves::MinimizeScaled(const ScaledObjective& f, const Eigen::VectorXd& start)
{
    const Eigen::Index n = start.size();
    Eigen::VectorXd best = start;
    Eigen::VectorXd base = start;
    double bestValue = Evaluate(f, start, scale);
    Eigen::VectorXd h = Eigen::VectorXd::Constant(n, 0.1);
    double stepSize = n == 0 ? 0.0 : h.maxCoeff();
    // A start value that is not a finite number is never improved on when no other point is finite, and
    // the halving steps would end as if settled.
    auto settled = [&]() -> OptimizerResult {
        if (!std::isfinite(bestValue))
            return {false, NLSolverMessages::ObjectiveFunctionFailed, best, stepSize};
        return {true, NLSolverMessages::OptimumFound, best, stepSize};
    };
    if (callbackData)
        ReportProgress(start, bestValue, stepSize, constraintViolation);
    if (!(stepSize - kMargin > stepTolerance))
        return settled();
    for (std::uint64_t k = 1; k < maxSearchIterations;) {
        if (evaluationCount > maxEvaluations)
            return {false, NLSolverMessages::ParameterAccuracyNotReached, best, stepSize};
        base = best;
        bool improved = false;
        for (Eigen::Index j = 0; j < n; ++j) {
            for (double sign : {-1.0, 1.0}) {
                Eigen::VectorXd trial = best;
                trial[j] = base[j] + sign * h[j];
                // A trial beyond a clamping bound is evaluated on the bound: it is taken there, so that the
                // best point never lies where the objective is flat and the search could not come back.
                ClampScaled(trial, scale);
                const double v = Evaluate(f, trial, scale);
                if (v < bestValue - kMargin) {
                    best = trial;
                    bestValue = v;
                    improved = true;
                }
            }
        }
        if (improved) {
            for (;;) {
                Eigen::VectorXd trial = 2.0 * best - base;
                ClampScaled(trial, scale);
                const double v = Evaluate(f, trial, scale);
                if (!(v < bestValue - kMargin))
                    break;
                best = trial;
                bestValue = v;
            }
        } else {
            h *= 0.5;
            stepSize = n == 0 ? 0.0 : h.maxCoeff();
        }
        if (callbackData)
            ReportProgress(best, bestValue, stepSize, constraintViolation);
        ++k;
        if (!(stepSize - kMargin > stepTolerance))
            return settled();
    }
    // Running out of search iterations leaves the step above its tolerance: the search did not settle.
    return {false, NLSolverMessages::ParameterAccuracyNotReached, best, stepSize};
}

}  // namespace Mekvora::NLSolver
